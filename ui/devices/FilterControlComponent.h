#pragma once

#include "FilterRowRules.h"
#include "models/FilterRecord.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FilterControlComponent;

// The page a filter row sits in (the acoustic editor, the profiler): told
// when the user changed a row's values, it sends them and shows them. A row
// in no such page sends nothing.
class FilterRowHost
{
public:
    virtual ~FilterRowHost() = default;
    virtual void FilterRowEdited (FilterControlComponent& row, float frequency, float gain, float q) = 0;
};

// One row of a filter column: the filter's name and its frequency, gain and
// Q boxes. A loudspeaker's row shows one filter of its list; a group's row
// one of the group's profile shelves. The row keeps no loudspeaker and no
// group: its page says what its values are and sends what the user changes.
class FilterControlComponent : public juce::Component,
                               public juce::Slider::Listener
{
public:
    static constexpr int kWidth = 650;
    static constexpr int kHeight = 25;
    static constexpr int kLabelWidth = 100;
    static constexpr int kBoxWidth = 150;
    static constexpr int kFrequencyX = 100, kGainX = 270, kQX = 440;
    static constexpr int kNoticeWidth = 300;

    // A row of a loudspeaker of the class, for its filter record.
    FilterControlComponent (const juce::String& className, const FilterRecord& record);
    // A row of a group's profile shelf.
    explicit FilterControlComponent (const FilterRecord& shelf);
    ~FilterControlComponent() override;

    const FilterRecord& GetRecord() const noexcept { return filter; }
    juce::Slider& GetFrequencyBox() noexcept { return frequencyBox; }
    juce::Slider& GetGainBox() noexcept { return gainBox; }
    juce::Slider& GetQBox() noexcept { return qBox; }
    const juce::Label& GetNameLabel() const noexcept { return nameLabel; }

    // Shelf 1 of a multi-way loudspeaker follows the group's room profile:
    // the row shows what the loudspeaker stores (filters: its list) and,
    // while a profile controls the shelf, cannot change it. Other rows keep
    // what they show.
    bool IsProfileShelfRow() const;
    void ShowProfileShelf (const std::vector<FilterRecord>& filters, bool underProfile);
    bool IsUnderProfile() const noexcept { return underProfile; }

    // Shows the values without sending them.
    void ShowValues (double frequency, double gain);

    void sliderValueChanged (juce::Slider*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void Build (const FilterRowRules::RowLook& look, bool withTooltips);

    FilterRecord filter;
    juce::String className;
    bool underProfile = false;

    juce::Label nameLabel { "new label" };
    juce::Slider frequencyBox { "new slider" }, gainBox { "new slider" }, qBox { "new slider" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterControlComponent)
};
