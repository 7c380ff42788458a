// The rules of the main control page without a window: levels and their
// texts, where the controls go, which group buttons show.

#include "ui/main/GroupPresetPlan.h"
#include "ui/main/MainPageLayout.h"
#include "ui/main/MainPageLevels.h"
#include "ui/main/MonitorControllerComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace MainPageLevels;

const Reference kNoReference {};
// The two numbers fix an offset of 85 - (-25) = 110 between the level in dB and the sound pressure
// level, so -30 dB reads as 80 dBSPL.
const Reference kSplReference { true, 85, -25.0f };          // calibrated at -25 dB for 85 dBSPL
// The same calibration with the reference switched off: the figures must then be ignored and
// levels stay in dB.
const Reference kReferenceOff { false, 85, -25.0f };
// Switched on, but a level of -120 dB counts as not calibrated, so texts and typed numbers fall
// back to dB here too.
const Reference kUncalibratedOn { true, 85, -120.0f };

//==============================================================================
struct MaximumCase
{
    // The level asked for, the limit set, and the level that must come out.
    float level, maxLimit, played;
    bool restricted;
};

class MaximumLevel : public ::testing::TestWithParam<MaximumCase> {};

TEST_P (MaximumLevel, HoldsTheLevelBackOnlyWhenSet)
{
    const auto& c = GetParam();
    // Exact comparison works on these floats because the expected result is one of the two inputs,
    // never a computed value.
    EXPECT_EQ (LimitToMaximum (c.level, c.maxLimit), c.played);
    // A level equal to the limit counts as restricted although it is played unchanged. Only a
    // limit of 0 switches this off, which is why 0 against 0 is not restricted.
    EXPECT_EQ (IsAtMaximum (c.level, c.maxLimit), c.restricted);
}

INSTANTIATE_TEST_SUITE_P (Levels, MaximumLevel, ::testing::Values (
    MaximumCase { -10.0f, -20.0f, -20.0f, true },      // dragged above the limit
    MaximumCase { -20.0f, -20.0f, -20.0f, true },      // at the limit
    MaximumCase { -30.0f, -20.0f, -30.0f, false },
    MaximumCase { -10.0f, 0.0f, -10.0f, false },       // 0: no limit
    MaximumCase { 0.0f, 0.0f, 0.0f, false }));

//==============================================================================
struct TypedCase
{
    // UTF-8 bytes, decoded with fromUTF8 before parsing so that the typographic minus arrives as
    // one character.
    const char* text;
    Reference reference;
    double level;
};

class TypedLevel : public ::testing::TestWithParam<TypedCase> {};

// Reading runs in two steps: TypedNumber parses the text without knowing the reference, then
// TypedLevel turns the number into a level in dB using it.
TEST_P (TypedLevel, IsReadAsTheUserMeantIt)
{
    const auto& c = GetParam();
    const auto number = TypedNumber (juce::String::fromUTF8 (c.text));
    // Must stop the test here, since dereferencing an empty optional on the next line is
    // undefined.
    ASSERT_TRUE (number.has_value()) << c.text;
    // The namespace is spelled out because the fixture class above has the same name as the
    // function and would be found first.
    EXPECT_DOUBLE_EQ (MainPageLevels::TypedLevel (*number, c.reference), c.level) << c.text;
}

TEST (TypedLevel, TextWithoutANumberAsksForNoLevel)
{
    // The whole text must be one number, optionally followed by the readout's unit. Thus "1e" and
    // "2e+" fail for an unfinished exponent, "1e999" because it overflows a double, "-12 dBu" for
    // a different unit, "dB -12" for a unit in front, and "1,000.5" for mixing comma and point.
    for (const char* text : { "", "   ", "loud", "dB", "-", "+", ".", ",", "- 3", "abc12", "inf", "nan", "1e", "2e+", "3E-x", "1e999",
                              "0x10", "12abc", "--3", "12 13", "-12 dBu", "dB -12", "1,000.5" })
        EXPECT_FALSE (TypedNumber (text).has_value()) << "\"" << text << "\"";
}

// The sign rule holds only while levels are in dB: "75" becomes -75 without a usable reference,
// but -35 with one. The minus sign's bytes and "12" are separate literals because a hex escape
// takes in every hex digit that follows, and joined together it would swallow the 1 and the 2.
INSTANTIATE_TEST_SUITE_P (Texts, TypedLevel, ::testing::Values (
    TypedCase { "30", kNoReference, -30.0 },           // a positive number means its negative
    TypedCase { "-30", kNoReference, -30.0 },
    TypedCase { "-200", kNoReference, -200.0 },        // kept as typed, below the slider's range
    TypedCase { " -12.5 dB", kNoReference, -12.5 },    // the readout's unit after the number
    TypedCase { "-3,5", kNoReference, -3.5 },          // a decimal comma, as the setup files take it
    TypedCase { "12,5 dB", kNoReference, -12.5 },
    TypedCase { ".5", kNoReference, -0.5 },
    TypedCase { "+6", kNoReference, -6.0 },
    TypedCase { "\xe2\x88\x92" "12", kNoReference, -12.0 },   // a typographic minus (U+2212)
    TypedCase { "1e1", kNoReference, -10.0 },          // an exponent is read whole, never cut off
    TypedCase { "-2,5E-1 dB", kNoReference, -0.25 },
    TypedCase { "-30.0 dB", kNoReference, -30.0 },     // the readout's own text
    TypedCase { "75", kSplReference, -35.0 },          // a sound pressure level: 75 - 85 + (-25)
    TypedCase { "80.0 dBSPL", kSplReference, -30.0 },
    TypedCase { "75", kReferenceOff, -75.0 },          // reference button off: dB
    TypedCase { "75", kUncalibratedOn, -75.0 }));      // no reference calibration: dB

//==============================================================================
TEST (MainPageTexts, ReadoutPresetsMicrophoneAndStatus)
{
    // The inverse of the typed conversion: -30 - (-25) + 85 = 80. The readout keeps one decimal
    // even when it is zero.
    EXPECT_EQ (ReadoutText (-30.0, kSplReference), "80.0 dBSPL");
    EXPECT_EQ (ReadoutText (-30.0, kReferenceOff), "-30.0 dB");
    EXPECT_EQ (ReadoutText (-30.0, kUncalibratedOn), "-30.0 dB");
    // A level this low is shown as it is, without being held to a lower bound.
    EXPECT_EQ (ReadoutText (-130.0, kNoReference), "-130.0 dB");
    EXPECT_EQ (ReadoutText (-0.5, kNoReference), "-0.5 dB");

    EXPECT_EQ (PresetText (-40.0f, kNoReference), "-40.0 dB");
    // A preset in dBSPL drops a zero decimal, -40 + 110 giving "70", but keeps a real one as in
    // 72.5. In dB it keeps the decimal either way.
    EXPECT_EQ (PresetText (-40.0f, kSplReference), "70 dBSPL");
    EXPECT_EQ (PresetText (-37.5f, kSplReference), "72.5 dBSPL");
    EXPECT_EQ (PresetText (-40.0f, kReferenceOff), "-40.0 dB");

    // RMS meter + correction (cut toward zero) + 114.
    EXPECT_EQ (MicrophoneText (false, -31, 0.0), "");
    EXPECT_EQ (MicrophoneText (true, -31, 0.0), "83 dBSPL");
    EXPECT_EQ (MicrophoneText (true, -31, 1.7), "84 dBSPL");
    // -31 - 1 + 114 = 82. Rounding the correction or taking its floor would subtract 2 and show
    // 81.
    EXPECT_EQ (MicrophoneText (true, -31, -1.7), "82 dBSPL");

    // Without a unit, and with the decimal only where it is not zero.
    EXPECT_EQ (NumberText (-30.0), "-30");
    EXPECT_EQ (NumberText (-29.5), "-29.5");

    // In a language that writes a decimal comma, the page writes one too.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("language: German\ncountries: de\n", false));
    // The mappings are global to the process and owned by JUCE once set. These checks are
    // non-fatal, so a failure still reaches the reset below; an ASSERT here could return early and
    // leave the decimal comma on for later tests.
    EXPECT_EQ (ReadoutText (-30.0, kReferenceOff), "-30,0 dB");
    EXPECT_EQ (ReadoutText (-30.0, kSplReference), "80,0 dBSPL");
    EXPECT_EQ (PresetText (-37.5f, kSplReference), "72,5 dBSPL");
    EXPECT_EQ (PresetText (-40.0f, kNoReference), "-40,0 dB");
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    // The arguments are adapter online, loudspeaker offline and, where given, device fault. An
    // offline adapter outranks an offline loudspeaker, which outranks a faulty device.
    EXPECT_EQ (StatusText (false, true), "Status: Adapter Offline");
    EXPECT_EQ (StatusText (true, true), "Status: LS Offline");
    EXPECT_EQ (StatusText (true, false), "Status: OK");
    EXPECT_EQ (StatusText (true, false, true), "Status: Faulty Device on Bus");
    EXPECT_EQ (StatusText (true, true, true), "Status: LS Offline");
    EXPECT_EQ (StatusText (false, false, true), "Status: Adapter Offline");

    // The link's pace: too slow names the cause of an adapter that only
    // seems gone; slow comes after everything the user must act on.
    const struct { bool adapterOnline, loudspeakerOffline, deviceFault; LinkPace pace; const char* text; } paces[] = {
        { true, false, false, LinkPace::slow, "Status: Slow Link" },
        { true, false, false, LinkPace::tooSlow, "Status: Link Too Slow" },
        { false, false, false, LinkPace::tooSlow, "Status: Link Too Slow" },
        { false, true, true, LinkPace::tooSlow, "Status: Link Too Slow" },
        { false, false, false, LinkPace::slow, "Status: Adapter Offline" },
        { true, true, false, LinkPace::slow, "Status: LS Offline" },
        { true, false, true, LinkPace::slow, "Status: Faulty Device on Bus" },
        { true, false, false, LinkPace::quick, "Status: OK" },
    };
    // Taken together the rows fix the full order: link too slow, adapter offline, loudspeaker
    // offline, faulty device, slow link, OK. The row with an offline adapter, an offline
    // loudspeaker and a fault still says the link is too slow.
    for (const auto& c : paces)
        EXPECT_EQ (StatusText (c.adapterOnline, c.loudspeakerOffline, c.deviceFault, c.pace), c.text) << c.text;

    // The tooltip follows the same order as the text: a device's message replaces the slow-link
    // hint, but a link that is too slow replaces the device's message.
    EXPECT_EQ (StatusTooltip ({}, LinkPace::quick), "");
    EXPECT_EQ (StatusTooltip ({}, LinkPace::slow), kSlowLinkTooltip);
    EXPECT_EQ (StatusTooltip ("Device 3 does not take its bus address", LinkPace::slow), "Device 3 does not take its bus address");
    EXPECT_EQ (StatusTooltip ("Device 3 does not take its bus address", LinkPace::tooSlow), kLinkTooSlowTooltip);
}

TEST (MainPageWheel, OneIntervalPerEventFourWithCtrl)
{
    // Only the sign of the wheel movement counts, not its size: -0.3 gives one interval of 0.5
    // down, and 2.0 with Ctrl gives four intervals, 2.0, the same as any other upward event with
    // Ctrl.
    EXPECT_EQ (WheelStep (-0.3f, false), -0.5);
    EXPECT_EQ (WheelStep (0.05f, false), 0.5);
    EXPECT_EQ (WheelStep (-1.0f, true), -2.0);
    EXPECT_EQ (WheelStep (2.0f, true), 2.0);
    EXPECT_EQ (WheelStep (0.0f, true), 0.0) << "a purely horizontal event changes nothing";
}

TEST (MainPageClickMode, StoredWordsSelectTheirItemIgnoringCase)
{
    EXPECT_EQ (MonitorControllerComponent::ClickModeIndex ("solo"), 0);
    EXPECT_EQ (MonitorControllerComponent::ClickModeIndex ("SOLO-X"), 1);
    EXPECT_EQ (MonitorControllerComponent::ClickModeIndex ("Mute"), 2);
    EXPECT_EQ (MonitorControllerComponent::ClickModeIndex ("info"), 3);
    EXPECT_EQ (MonitorControllerComponent::ClickModeIndex ("edit"), 4);
    // "select" and the empty word share index 0 with "solo", so the index alone cannot tell which
    // word was stored.
    EXPECT_EQ (MonitorControllerComponent::ClickModeIndex ("select"), 0);
    EXPECT_EQ (MonitorControllerComponent::ClickModeIndex (""), 0);
}

//==============================================================================
TEST (MainPageLayout, NormalPage)
{
    constexpr int w = 900, h = 586;
    const auto l = MainPageLayout::Compute (w, h, 10);

    // Starts at x = 627 and ends at 899, one pixel short of the right edge. The status sits
    // directly below it with the same width.
    EXPECT_EQ (l.setupName, juce::Rectangle<int> (w - 273, 0, 272, 24));
    EXPECT_EQ (l.status, juce::Rectangle<int> (w - 273, 24, 272, 24));
    EXPECT_EQ (l.playAll, juce::Rectangle<int> (w / 2 - 49, h - 36, 100, 30));

    // Buttons on the left, 32 high, 24 apart, from 32 below the top strip.
    EXPECT_EQ (l.mute, juce::Rectangle<int> (0, 56, 100, 32));
    // Rows repeat every 56 pixels, 32 of button and 24 of gap, so the eight buttons start at 56,
    // 112, 168 and so on up to 448.
    EXPECT_EQ (l.dim, juce::Rectangle<int> (0, 112, 100, 32));
    EXPECT_EQ (l.referenceLevel, juce::Rectangle<int> (0, 168, 100, 32));
    EXPECT_EQ (l.preset1.getY(), 224);
    EXPECT_EQ (l.preset2.getY(), 280);
    EXPECT_EQ (l.bassManagement.getY(), 336);
    EXPECT_EQ (l.calibration.getY(), 392);
    EXPECT_EQ (l.clickMode, juce::Rectangle<int> (0, 448, 100, 32));
    // The adapter and microphone areas share the bottom row, and 68 + 32 fills exactly the width
    // of the button column above.
    EXPECT_EQ (l.adapterArea, juce::Rectangle<int> (0, h - 32, 68, 32));
    EXPECT_EQ (l.microphoneArea, juce::Rectangle<int> (68, h - 32, 32, 32));
    // Spans y = 184 to 240, from the middle of the reference level button (168 + 16) to the middle
    // of the first preset (224 + 16), just right of the column.
    EXPECT_EQ (l.link, juce::Rectangle<int> (100, 184, 16, 56));

    // The level column: readout, slider, microphone level.
    EXPECT_EQ (l.volumeReadout, juce::Rectangle<int> (108, 24, 100, 32));
    // The slider begins where the readout ends and stops where the microphone level begins: 56 +
    // 498 = 554 = h - 32. Its 60 pixels are centred in the 100 of the column.
    EXPECT_EQ (l.slider, juce::Rectangle<int> (128, 56, 60, h - 88));
    EXPECT_EQ (l.microphoneLabel, juce::Rectangle<int> (108, h - 32, 100, 32));

    // Group buttons on the right; the grid a square centred between.
    ASSERT_EQ (l.groupButtons.size(), 10u);
    EXPECT_EQ (l.groupButtons[0], juce::Rectangle<int> (w - 208, 56, 208, 32));
    EXPECT_EQ (l.groupButtons[1].getY(), 112);
    // The left side takes 208 pixels (buttons, gap and level column) and the group buttons another
    // 208. That leaves 484 in width against 562 in height, so the width decides the side and the
    // square starts at x = 208, y = 24 + 39 = 63.
    const int centreWidth = w - 208 - 208;
    const int side = std::min (centreWidth, h - 24);
    EXPECT_EQ (l.grid, juce::Rectangle<int> (208 + (centreWidth - side) / 2, 24 + (h - 24 - side) / 2, side, side));
    EXPECT_TRUE (l.showGridAndPlayAll);
    EXPECT_TRUE (l.showLabels);
}

struct WidthCase
{
    int width;
    bool grid, labels;
};

class MainPageWidth : public ::testing::TestWithParam<WidthCase> {};

// Both thresholds are inclusive: the grid shows from a width of 500 and the labels from 300. The
// height stays fixed so that only the width can decide.
TEST_P (MainPageWidth, NarrowPagesHideTheGridThenTheLabels)
{
    const auto l = MainPageLayout::Compute (GetParam().width, 500, 10);
    EXPECT_EQ (l.showGridAndPlayAll, GetParam().grid);
    EXPECT_EQ (l.showLabels, GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P (Widths, MainPageWidth, ::testing::Values (
    WidthCase { 500, true, true }, WidthCase { 499, false, true },
    WidthCase { 300, false, true }, WidthCase { 299, false, false }));

TEST (MainPageLayout, TinyPagesGetZeroSizedPiecesNeverNegativeOnes)
{
    // The sweep starts at 0 x 0, where every piece must collapse to nothing, and its widths cross
    // both the 300 and the 500 threshold.
    for (int w = 0; w <= 520; w += 13)
        for (int h = 0; h <= 600; h += 17)
        {
            const auto l = MainPageLayout::Compute (w, h, 10);
            std::vector<juce::Rectangle<int>> pieces { l.grid, l.mute, l.dim, l.referenceLevel, l.preset1, l.preset2,
                                                       l.bassManagement, l.calibration, l.clickMode, l.adapterArea,
                                                       l.microphoneArea, l.volumeReadout, l.microphoneLabel, l.slider };
            pieces.insert (pieces.end(), l.groupButtons.begin(), l.groupButtons.end());
            // Each piece must lie wholly inside the page as well as have no negative size. The
            // fatal check ends the test at the first bad piece, which keeps one wrong formula from
            // reporting for a great many page sizes.
            for (auto& r : pieces)
                ASSERT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0 && r.getX() >= 0 && r.getY() >= 0
                             && r.getRight() <= w && r.getBottom() <= h)
                    << w << " x " << h << ": " << r.toString();
        }

    // At full size the click mode row would start at y = 448, far below this page's 100, and the
    // slider at x = 128, beyond its width of 120.
    const auto small = MainPageLayout::Compute (120, 100, 10);
    EXPECT_EQ (small.clickMode.getHeight(), 0) << "the last rows get nothing on a low page";
    EXPECT_EQ (small.slider.getWidth(), 0) << "the level column got nothing on a narrow page";
}

//==============================================================================
TEST (MainPageLayout, AtTheMinimumSizeEveryControlKeepsItsFullSize)
{
    // The left column has eight buttons, so these counts cover a group column that is empty,
    // shorter, equally long and longer. Either column may therefore be the one that sets the
    // height.
    for (int groups : { 0, 1, 3, 8, 9, 10 })
    {
        // The minimum is a point, x for the width and y for the height, and is fed straight back
        // into Compute so that the two functions are held to agree.
        const auto minimum = MainPageLayout::MinimumSize (groups);
        const auto l = MainPageLayout::Compute (minimum.x, minimum.y, groups);
        // Adds the group count to each failure message in this pass of the loop.
        SCOPED_TRACE (groups);

        // Listed from top to bottom, which the overlap check below relies on when it compares each
        // button with the one before it.
        std::vector<juce::Rectangle<int>> column { l.mute, l.dim, l.referenceLevel, l.preset1, l.preset2,
                                                   l.bassManagement, l.calibration, l.clickMode };
        for (auto& r : column)
            EXPECT_EQ (r.getHeight(), MainPageLayout::kRowHeight) << r.toString();
        for (size_t i = 1; i < column.size(); ++i)
            EXPECT_LE (column[i - 1].getBottom(), column[i].getY());
        EXPECT_EQ (l.adapterArea.getHeight(), MainPageLayout::kRowHeight);
        // The union also covers the microphone area, so neither of the two may reach up into the
        // last button.
        EXPECT_FALSE (l.adapterArea.getUnion (l.microphoneArea).intersects (l.clickMode)) << "the adapter stays clear of the buttons";
        ASSERT_EQ ((int) l.groupButtons.size(), groups);
        for (auto& b : l.groupButtons)
        {
            EXPECT_EQ (b.getHeight(), MainPageLayout::kRowHeight);
            EXPECT_LE (b.getBottom(), minimum.y);
        }
        EXPECT_TRUE (l.showGridAndPlayAll);
        EXPECT_TRUE (l.showLabels);
        EXPECT_GE (l.grid.getWidth(), MainPageLayout::kMinGridSide);
        EXPECT_GE (l.slider.getHeight(), 400) << "the slider keeps a usable travel";
        EXPECT_FALSE (l.setupName.intersects (l.volumeReadout));
    }

    // The 560 x 380 page a user could make before: rows shrink to slivers.
    const auto small = MainPageLayout::Compute (560, 380, 3);
    // Shows why the minimum is needed: with three groups this page is too small in both
    // directions, and the last button of the column loses height.
    EXPECT_LT (small.clickMode.getHeight(), MainPageLayout::kRowHeight);
    EXPECT_GT (MainPageLayout::MinimumSize (3).x, 560);
    EXPECT_GT (MainPageLayout::MinimumSize (3).y, 380);
}

TEST (GroupPresetPlan, ShowsTheGroupsInOrderAndPressesTheActiveOne)
{
    // The active group is given by name, and the plan presses the button at that name's position,
    // here index 1.
    const auto plan = GroupPresetPlan::Make ({ "Stereo", "Film", "Near field" }, "Film");
    for (int i = 0; i < GroupPresetPlan::kButtonCount; ++i)
    {
        const auto& b = plan.buttons[(size_t) i];
        EXPECT_EQ (b.shown, i < 3) << i;
        EXPECT_EQ (b.on, i == 1) << i;
    }
    EXPECT_EQ (plan.buttons[0].text, "Stereo");
    EXPECT_EQ (plan.buttons[2].text, "Near field");
    // Hidden buttons still carry a text, numbered from 1: index 3 reads "Group preset 4".
    EXPECT_EQ (plan.buttons[3].text, "Group preset 4");
    EXPECT_EQ (plan.buttons[9].text, "Group preset 10");
}

TEST (GroupPresetPlan, MoreThanTenGroupsShowTheFirstTen)
{
    // Two more names than there are buttons, with the active one last, so it falls outside the ten
    // that show.
    juce::StringArray names;
    for (int i = 1; i <= 12; ++i)
        names.add ("Group_" + juce::String (i));
    const auto plan = GroupPresetPlan::Make (names, "Group_12");
    for (int i = 0; i < GroupPresetPlan::kButtonCount; ++i)
    {
        EXPECT_TRUE (plan.buttons[(size_t) i].shown);
        EXPECT_EQ (plan.buttons[(size_t) i].text, names[i]);
        // A group past the last button must leave all of them released, with no other button
        // pressed in its place.
        EXPECT_FALSE (plan.buttons[(size_t) i].on) << "the active group has no button";
    }
}

}
