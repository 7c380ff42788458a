#pragma once

#include "FilterControlComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A header line and one row per filter: a loudspeaker's filters in the
// acoustic editor, the group's two profile shelves in the profiler. The rows
// are made once. The headings stay on top; the rows below them scroll
// vertically when the column is shorter than they are (24 + 35 per row), and
// sideways, the headings with them, when it is narrower than their boxes.
class FilterContainerComponent : public juce::Component
{
public:
    static constexpr int kHeaderHeight = 24;
    static constexpr int kRowPitch = 35;

    // A loudspeaker's filters (its list as the copy of the setup gives it),
    // in the order its family shows them.
    FilterContainerComponent (const juce::String& className, const std::vector<FilterRecord>& filters);
    // A group's profile shelves.
    explicit FilterContainerComponent (const std::vector<FilterRecord>& profileShelves);
    ~FilterContainerComponent() override;

    int GetRowCount() const noexcept { return (int) rows.size(); }
    FilterControlComponent* GetRow (int i) const { return rows[(size_t) i].get(); }
    // The row made for a list position; null when there is none.
    FilterControlComponent* GetRowForIndex (int listIndex) const;
    bool IsQHeaderVisible() const { return qLabel.isVisible(); }
    // The height at which every row shows.
    int GetNaturalHeight() const noexcept { return kHeaderHeight + kRowPitch * GetRowCount(); }
    juce::Viewport& GetRowView() noexcept { return rowView; }
    // The width the rows' boxes take: the column scrolls sideways below it.
    int GetRowsWidth() const noexcept;
    juce::Rectangle<int> GetHeaderBounds() const { return frequencyLabel.getBounds(); }
    // The loudspeaker's list as it is now, for the rows that follow the
    // group's room profile (FilterControlComponent::ShowProfileShelf).
    void ShowProfileShelves (const std::vector<FilterRecord>& filters, bool underProfile);

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    // A view that says when it scrolls: the headings follow it sideways.
    struct RowView : public juce::Viewport
    {
        std::function<void()> onScrolled;
        void visibleAreaChanged (const juce::Rectangle<int>&) override
        {
            if (onScrolled != nullptr)
                onScrolled();
        }
    };

    void ShowRows();
    void BuildHeader();
    void PlaceHeadings();

    std::vector<std::unique_ptr<FilterControlComponent>> rows;
    RowView rowView;
    juce::Component rowHolder;
    juce::Label frequencyLabel { "new label" }, gainLabel { "new label" }, qLabel { "new label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterContainerComponent)
};
