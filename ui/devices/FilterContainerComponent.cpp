#include "FilterContainerComponent.h"

FilterContainerComponent::FilterContainerComponent (const juce::String& className, const std::vector<FilterRecord>& filters)
{
    BuildHeader();
    for (int i : FilterRowRules::ColumnOrder (className, (int) filters.size()))
        rows.push_back (std::make_unique<FilterControlComponent> (className, filters[(size_t) i]));
    ShowRows();
    setSize (600, GetNaturalHeight());
}

FilterContainerComponent::FilterContainerComponent (const std::vector<FilterRecord>& profileShelves)
{
    BuildHeader();
    qLabel.setVisible (false);
    for (auto& f : profileShelves)
        rows.push_back (std::make_unique<FilterControlComponent> (f));
    ShowRows();
    setSize (400, GetNaturalHeight());
}

FilterContainerComponent::~FilterContainerComponent()
{
    rowView.setViewedComponent (nullptr, false);
    rows.clear();
}

void FilterContainerComponent::BuildHeader()
{
    const std::pair<juce::Label*, const char*> labels[] = {
        { &frequencyLabel, "Frequency (Hz)" }, { &gainLabel, "Gain (dB)" }, { &qLabel, "Q" } };
    for (auto& [label, text] : labels)
    {
        label->setText (juce::translate (text), juce::dontSendNotification);
        label->setFont (juce::Font (15.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        label->setBounds (0, 0, 150, 40);
        addAndMakeVisible (*label);
    }
}

void FilterContainerComponent::ShowRows()
{
    for (auto& row : rows)
        rowHolder.addAndMakeVisible (*row);
    rowView.setScrollBarsShown (true, false);
    rowView.setViewedComponent (&rowHolder, false);
    addAndMakeVisible (rowView);
}

void FilterContainerComponent::ShowProfileShelves (const std::vector<FilterRecord>& filters, bool underProfile)
{
    for (auto& row : rows)
        row->ShowProfileShelf (filters, underProfile);
}

FilterControlComponent* FilterContainerComponent::GetRowForIndex (int listIndex) const
{
    for (auto& row : rows)
        if (row->GetRecord().index == listIndex)
            return row.get();
    return nullptr;
}

void FilterContainerComponent::resized()
{
    const int w = getWidth();
    const int headerHeight = juce::jmin (getHeight(), kHeaderHeight);
    int x = FilterControlComponent::kLabelWidth;
    for (auto* label : { &frequencyLabel, &gainLabel, &qLabel })
    {
        label->setBounds (x, 0, juce::jlimit (0, FilterControlComponent::kBoxWidth, w - x), headerHeight);
        x += FilterControlComponent::kBoxWidth + 20;
    }
    rowView.setBounds (0, kHeaderHeight, w, juce::jmax (getHeight() - kHeaderHeight, 0));
    const int rowsHeight = kRowPitch * (int) rows.size();
    const bool scrolls = rowsHeight > rowView.getHeight();
    rowHolder.setSize (juce::jmax (w - (scrolls ? rowView.getScrollBarThickness() : 0), 0), rowsHeight);
    int y = 0;
    for (auto& row : rows)
    {
        row->setBounds (0, y, rowHolder.getWidth(), FilterControlComponent::kHeight);
        y += kRowPitch;
    }
}
