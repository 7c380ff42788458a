// The settings panels' rules without a window: which panel a family gets,
// input codes and channel masks, the LFE codes of each family, what each
// input mode leaves usable, the QJ output pairs and the crossover the
// generation-2 subwoofer gets back from its high-pass.

#include "ui/devices/SettingsPanelRules.h"

#include <gtest/gtest.h>

namespace
{

using namespace SettingsPanelRules;

// Class names match exactly, case included, so "subwoofergen2" gets no panel. An unknown or empty
// name gives none and is not an error.
TEST (SettingsPanelRules, EachFamilyGetsItsPanel)
{
    // Several families share a panel: the QJ subwoofer uses the one for generation 1, while the QJ
    // monitor has its own.
    const std::pair<const char*, PanelKind> cases[] = {
        { "TwowayGen1", PanelKind::monitorGen1 },        { "ThreewayGen1", PanelKind::monitorGen1 },
        { "ThreewayGen1_1", PanelKind::monitorGen1 },    { "TwowayGen2", PanelKind::monitorGen2 },
        { "ThreewayGen2", PanelKind::monitorGen2 },      { "WooferExtensionGen2", PanelKind::monitorGen2 },
        { "QJMonitorGen1", PanelKind::monitorQJ },       { "SubwooferGen1", PanelKind::subwooferGen1 },
        { "QJSubwooferGen1", PanelKind::subwooferGen1 }, { "SubwooferGen2", PanelKind::subwooferGen2 },
        { "AesEbuDev", PanelKind::aesEbu },              { "UnKnowDevice", PanelKind::none },
        { "", PanelKind::none },                         { "subwoofergen2", PanelKind::none },
    };
    for (auto& [className, kind] : cases)
        EXPECT_EQ (PanelForClass (className), kind) << className;
}

TEST (SettingsPanelRules, InputCodesAndChannelMasks)
{
    // Splits each code into its three switches and joins them again. Three switches have eight
    // combinations, so codes 0 to 7 cover them all and no two can share a code.
    for (int code = 0; code < 8; ++code)
    {
        EXPECT_EQ (InputCode (HasDigitalA (code), HasDigitalB (code), HasAnalog (code)), code);
    }
    // Digital A with analog gives 5 and digital B alone gives 2; together they fill all three
    // bits, 7.
    EXPECT_EQ (InputCode (true, false, true), 5);
    EXPECT_EQ (InputCode (false, true, false), 2);
    // Channel A counts 1 and channel B counts 2, so both give 3 and neither gives 0.
    EXPECT_EQ (ChannelMask (false, false), 0);
    EXPECT_EQ (ChannelMask (true, false), 1);
    EXPECT_EQ (ChannelMask (false, true), 2);
    EXPECT_EQ (ChannelMask (true, true), 3);
}

TEST (SettingsPanelRules, LfeCodesOfTheTwoGenerations)
{
    // Generation 1 and the AES/EBU interface: 7 is 4A, 8 is 4B.
    const std::pair<int, int> gen1[] = { { 0, 0 }, { 7, 1 }, { 8, 2 }, { 1, 0 }, { 2, 0 }, { 9, 0 }, { -1, 0 } };
    for (auto& [code, index] : gen1)
        EXPECT_EQ (Gen1LfeIndexForCode (code), index) << code;
    EXPECT_EQ (Gen1LfeCodeForIndex (0), 0);
    EXPECT_EQ (Gen1LfeCodeForIndex (1), 7);
    EXPECT_EQ (Gen1LfeCodeForIndex (2), 8);
    // -1 is what a JUCE combo box reports with nothing selected; it counts as the first item.
    EXPECT_EQ (Gen1LfeCodeForIndex (-1), 0);

    // Generation 2: the item index itself.
    for (int channel : { 0, 1, 2 })
    {
        EXPECT_EQ (Gen2LfeIndexForChannel (channel), channel);
        EXPECT_EQ (Gen2LfeChannelForIndex (channel), channel);
    }
    // Unlike generation 1, an unknown channel selects nothing here instead of falling back to the
    // first item.
    EXPECT_EQ (Gen2LfeIndexForChannel (7), -1);
    EXPECT_EQ (Gen2LfeIndexForChannel (-1), -1);
    EXPECT_EQ (kLfeCrossoverHz, 120);
}

TEST (SettingsPanelRules, WhatEachInputModeLeavesUsable)
{
    EXPECT_TRUE (RowsForInputMode (1).digital);
    EXPECT_FALSE (RowsForInputMode (1).analog);
    // Modes 0 and 4 behave alike: analog rows only, and no channel toggles.
    for (int mode : { 0, 4 })
    {
        EXPECT_FALSE (RowsForInputMode (mode).digital);
        EXPECT_TRUE (RowsForInputMode (mode).analog);
        EXPECT_FALSE (ChannelTogglesEnabled (mode));
    }
    EXPECT_TRUE (ChannelTogglesEnabled (1));

    struct Case
    {
        int mode;
        bool link;
        SubGen2Enables expected;
    };
    // The expected values are given by position, so the rows depend on the order in which
    // SubGen2Enables declares its fields. The link switches off the last value in both modes, and
    // in mode 1 also digitalAB.
    const Case cases[] = {
        { 4, false, { true, false, false, false, true } },
        { 4, true, { true, false, false, false, false } },
        { 1, false, { false, true, true, true, true } },
        { 1, true, { false, false, true, true, false } },
    };
    for (auto& c : cases)
    {
        const auto e = SubGen2EnablesFor (c.mode, c.link);
        EXPECT_EQ (e.analog, c.expected.analog) << c.mode << c.link;
        EXPECT_EQ (e.digitalAB, c.expected.digitalAB) << c.mode << c.link;
        EXPECT_EQ (e.link, c.expected.link) << c.mode << c.link;
        EXPECT_EQ (e.lfeVisible, c.expected.lfeVisible) << c.mode << c.link;
        EXPECT_EQ (e.lfeEnabled, c.expected.lfeEnabled) << c.mode << c.link;
    }
}

TEST (SettingsPanelRules, HighPassModelsAndTheCrossoverThatComesBack)
{
    // Exactly the run from 226 to 229 has the high-pass; the neighbours 225 and 230 are tested to
    // pin both ends.
    for (auto* model : { "K226A", "K227A", "K228A", "K229A" })
        EXPECT_TRUE (HasAnalogHighPass (model)) << model;
    for (auto* model : { "K225A", "K230A", "K232A", "" })
        EXPECT_FALSE (HasAnalogHighPass (model)) << model;

    struct Case
    {
        bool global;
        int group, before, expected;
    };
    // The order of choice is: the group's value if global, otherwise the earlier value, then the
    // group's, then 85 Hz, and a value counts only if a list holds it. So { false, 80, 52 } drops
    // 52 and gives 80, while { false, 120, 0 } drops both and gives 85.
    const Case cases[] = {
        { true, 80, 60, 80 },     // global: the group's
        { true, 0, 60, 85 },      // a group value no list holds: 85 Hz
        { false, 80, 60, 60 },    // individual: what it had before
        { false, 80, 0, 80 },     // nothing known before: the group's
        { false, 1, 0, 1 },       // full band is a crossover too
        { false, 120, 0, 85 },    // else 85 Hz
        { false, 80, 52, 80 },    // a value no list holds is not given back
    };
    for (auto& c : cases)
        EXPECT_EQ (CrossoverAfterHighPass (c.global, c.group, c.before), c.expected)
            << c.global << " " << c.group << " " << c.before;
}

// Outputs are numbered from 1, two to a pair, the odd one A and the even one B: output 5 is pair 3
// A and output 6 is pair 3 B.
TEST (SettingsPanelRules, QJOutputsPairWithTheirLetters)
{
    const std::pair<int, const char*> expected[] = { { 1, "A" }, { 1, "B" }, { 2, "A" }, { 2, "B" },
                                                      { 3, "A" }, { 3, "B" }, { 4, "A" }, { 4, "B" } };
    for (int output = 1; output <= 8; ++output)
    {
        EXPECT_EQ (QJOutputPair (output), expected[output - 1].first) << output;
        EXPECT_EQ (QJOutputLetter (output), expected[output - 1].second) << output;
    }
    // Outside 1 to 8 there is no pair: the number is 0 and the letter is empty, so callers can
    // tell without a range check of their own.
    for (int output : { 0, 9, -1 })
    {
        EXPECT_EQ (QJOutputPair (output), 0);
        EXPECT_TRUE (QJOutputLetter (output).isEmpty());
    }
}

// A flip is needed only when the two states differ; equal states, both on or both off, leave
// things alone. The order of the arguments makes no difference.
TEST (SettingsPanelRules, AGroupStatusChoiceFlipsOnlyWhatDiffers)
{
    EXPECT_TRUE (GroupStatusFlips (true, false));
    EXPECT_TRUE (GroupStatusFlips (false, true));
    EXPECT_FALSE (GroupStatusFlips (true, true));
    EXPECT_FALSE (GroupStatusFlips (false, false));
}

}
