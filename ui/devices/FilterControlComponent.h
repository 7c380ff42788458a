#pragma once

#include "FilterRowRules.h"
#include "models/FilterRecord.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;
class SpeakerGroup;
class SpeakerNode;

// The page a loudspeaker's filter row sits in (the acoustic editor): told
// after the row stored and sent a change, so that it can re-sum its graph
// and allow Confirm.
class FilterRowHost
{
public:
    virtual ~FilterRowHost() = default;
    virtual void FilterRowChanged (const FilterRecord& record) = 0;
};

// One row of a filter column: the filter's name and its frequency, gain and
// Q boxes. A loudspeaker row stores and sends every step to the loudspeaker
// (and mirrors a woofer system's filters onto its partner); a group row sets
// the group's profile shelves, which go to every member.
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

    // controller: the one the loudspeaker or the group belongs to.
    FilterControlComponent (MainController& controller, SpeakerNode* node, SpeakerNode* pairedNode, const FilterRecord& record);
    FilterControlComponent (MainController& controller, SpeakerGroup* group, const FilterRecord& record);
    ~FilterControlComponent() override;

    const FilterRecord& GetRecord() const noexcept { return filter; }
    juce::Slider& GetFrequencyBox() noexcept { return frequencyBox; }
    juce::Slider& GetGainBox() noexcept { return gainBox; }
    juce::Slider& GetQBox() noexcept { return qBox; }
    const juce::Label& GetNameLabel() const noexcept { return nameLabel; }

    void sliderValueChanged (juce::Slider*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void Build (const FilterRowRules::RowLook& look, bool withTooltips);
    bool IsProfileShelfRow() const;
    // True when the group's room profile controls this shelf.
    bool ShelfUnderProfile() const;

    MainController& controller;
    FilterRecord filter;
    SpeakerNode* node = nullptr;
    SpeakerNode* pairedNode = nullptr;
    SpeakerGroup* group = nullptr;
    juce::String className;

    juce::Label nameLabel { "new label" };
    juce::Slider frequencyBox { "new slider" }, gainBox { "new slider" }, qBox { "new slider" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterControlComponent)
};
