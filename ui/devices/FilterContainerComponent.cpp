#include "FilterContainerComponent.h"

#include "controller/core/SpeakerGroup.h"
#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"

FilterContainerComponent::FilterContainerComponent (MainController& c, SpeakerNode* n, SpeakerNode* paired)
    : controller (c), node (n), pairedNode (paired)
{
    BuildHeader();
    BuildRows();
    setSize (600, GetNaturalHeight());
}

FilterContainerComponent::FilterContainerComponent (MainController& c, SpeakerGroup* g)
    : controller (c), group (g)
{
    BuildHeader();
    qLabel.setVisible (false);
    BuildRows();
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

void FilterContainerComponent::BuildRows()
{
    if (node != nullptr)
    {
        auto* model = node->GetDeviceModel();
        const auto filters = model != nullptr ? model->GetFilters() : std::vector<FilterRecord>();
        for (int i : FilterRowRules::ColumnOrder (node->GetModelClassName(), (int) filters.size()))
            rows.push_back (std::make_unique<FilterControlComponent> (controller, node, pairedNode, filters[(size_t) i]));
    }
    else if (group != nullptr)
    {
        for (auto& f : group->GetProfileFilters())
            rows.push_back (std::make_unique<FilterControlComponent> (controller, group, f));
    }
    for (auto& row : rows)
        rowHolder.addAndMakeVisible (*row);
    rowView.setScrollBarsShown (true, false);
    rowView.setViewedComponent (&rowHolder, false);
    addAndMakeVisible (rowView);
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
