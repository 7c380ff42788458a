/*
 * Lays out filter rows in a scrolling view under headings that stay on top. Each constructor
 * builds the headings, then the rows, hands them to the view in ShowRows and sets the size last,
 * which runs resized. From then on resized and every scroll callback end in PlaceHeadings, which
 * keeps the headings above their columns. Whether the Q heading is visible also decides how wide
 * the rows must be.
 */
#include "FilterContainerComponent.h"

FilterContainerComponent::FilterContainerComponent (const juce::String& className, const std::vector<FilterRecord>& filters)
{
    BuildHeader();
    // ColumnOrder yields list positions, so the row on screen at i need not show filter i;
    // GetRowForIndex finds a row by its list position.
    for (int i : FilterRowRules::ColumnOrder (className, (int) filters.size()))
        rows.push_back (std::make_unique<FilterControlComponent> (className, filters[(size_t) i]));
    ShowRows();
    // Must follow the rows, since the natural height counts them: three rows give 24 + 3 * 35 =
    // 129.
    setSize (600, GetNaturalHeight());
}

FilterContainerComponent::FilterContainerComponent (const std::vector<FilterRecord>& profileShelves)
{
    BuildHeader();
    // Has to come after BuildHeader, which makes every heading visible.
    qLabel.setVisible (false);
    for (auto& f : profileShelves)
        rows.push_back (std::make_unique<FilterControlComponent> (f));
    ShowRows();
    setSize (400, GetNaturalHeight());
}

FilterContainerComponent::~FilterContainerComponent()
{
    // Detaches the holder while all members still exist; reverse destruction order would otherwise
    // destroy rowHolder before the view that shows it.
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
    rowView.setScrollBarsShown (true, true);
    // The false leaves ownership here: rowHolder is a member, so the view must not delete it.
    rowView.setViewedComponent (&rowHolder, false);
    rowView.onScrolled = [this] { PlaceHeadings(); };
    addAndMakeVisible (rowView);
}

int FilterContainerComponent::GetRowsWidth() const noexcept
{
    // The right edge of the last box: the Q box, or the gain box when the Q heading is hidden.
    return (qLabel.isVisible() ? FilterControlComponent::kQX : FilterControlComponent::kGainX) + FilterControlComponent::kBoxWidth;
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
    rowView.setBounds (0, kHeaderHeight, w, juce::jmax (getHeight() - kHeaderHeight, 0));
    // The rows keep the width their boxes need; a narrower column scrolls
    // them sideways (the bar below them takes its share of the height).
    const int bar = rowView.getScrollBarThickness();
    const int rowsHeight = kRowPitch * (int) rows.size();
    const bool sideways = GetRowsWidth() > w;
    // A sideways bar can itself force the vertical one: three rows need 105, which just fits a
    // view 105 high until the bar takes its share.
    const bool down = rowsHeight > rowView.getHeight() - (sideways ? bar : 0);
    rowHolder.setSize (juce::jmax (w - (down ? bar : 0), GetRowsWidth(), 0), rowsHeight);
    int y = 0;
    for (auto& row : rows)
    {
        row->setBounds (0, y, rowHolder.getWidth(), FilterControlComponent::kHeight);
        y += kRowPitch;
    }
    // A resize can move the headings' limits without any scrolling, so they are placed here too.
    PlaceHeadings();
}

void FilterContainerComponent::PlaceHeadings()
{
    // Over their boxes, as far as the column shows them.
    const int headerHeight = juce::jmin (getHeight(), kHeaderHeight);
    // Scrolling right by 30 moves the headings left by 30, in step with the rows.
    int x = FilterControlComponent::kLabelWidth - rowView.getViewPositionX();
    for (auto* label : { &frequencyLabel, &gainLabel, &qLabel })
    {
        // Clipping to this component shortens a heading that is partly scrolled out and leaves it
        // empty once it is wholly outside.
        label->setBounds (juce::Rectangle<int> (x, 0, FilterControlComponent::kBoxWidth, headerHeight).getIntersection (getLocalBounds()));
        x += FilterControlComponent::kBoxWidth + 20;
    }
}
