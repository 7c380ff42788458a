// The group editor's rules without a window: crossover items, the input
// selector's and the phase linearity's enabling, and when a change of phase
// linearity asks for a new calibration.

#include "ui/layout/GroupEditorRules.h"

#include <gtest/gtest.h>

namespace
{

using namespace GroupEditorRules;

TEST (GroupEditorRules, CrossoverItemsAndValuesGoBothWays)
{
    // After the first item the values run from 50 to 100 in steps of 5. The table needs an entry
    // for each of the kItemCount items, because the loop indexes it.
    const int expected[] = { 1, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100 };
    for (int i = 0; i < kItemCount; ++i)
    {
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE (CrossoverForIndex (i).has_value()) << i;
        EXPECT_EQ (*CrossoverForIndex (i), expected[i]) << i;
        EXPECT_EQ (IndexForCrossover (expected[i]), i) << expected[i];
        EXPECT_TRUE (IsListedCrossover (expected[i]));
    }
}

// For items 1 to 11 the value equals 45 + 5 * index. Without a range check that sum would turn
// index -1 into 40 and index 12, the first past the end, into 105.
TEST (GroupEditorRules, NoSelectionSendsNothing)
{
    // Index -1 is a list with nothing selected: 40 Hz must never come out of it.
    for (int index : { -1, -5, 12, 100 })
        EXPECT_FALSE (CrossoverForIndex (index).has_value()) << index;
}

TEST (GroupEditorRules, ValuesWithoutAnItemShowAsText)
{
    // The values sit around the listed ones: 0 and 2 beside item 1, 45 and 105 just outside the
    // steps, 52 between two of them.
    for (int hz : { 0, 2, 40, 45, 52, 105, 120 })
    {
        // The -1 is also the index of an empty selection, which CrossoverForIndex turns into no
        // value, so an unlisted frequency is not sent back as a different one.
        EXPECT_EQ (IndexForCrossover (hz), -1) << hz;
        EXPECT_FALSE (IsListedCrossover (hz)) << hz;
    }
    EXPECT_EQ (CrossoverText (120), "120Hz");
    EXPECT_EQ (CrossoverText (85), "85Hz");
}

TEST (GroupEditorRules, InputSelectorNeedsAnAesChannelOrAK210)
{
    struct Case
    {
        std::vector<InputNode> nodes;
        bool enabled;
    };
    // One node with a channel other than 0 is enough, whatever its place in the list. An empty
    // group leaves the selector disabled.
    const Case cases[] = {
        { {}, false },
        { { { "K203A", 0 }, { "K226A", 0 } }, false },
        { { { "K203A", 0 }, { "K203A", 1 } }, true },
        { { { "K203A", std::nullopt } }, false },                   // no model: no channel
        { { { "K210A", 3 } }, true },                               // a K210A counts by itself
        { { { "K210A", 0 }, { "K203A", 0 } }, true },
        { { { "K203A", 0 }, { "K232A", 2 } }, true },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (InputSelectorEnabled (cases[i].nodes), cases[i].enabled) << i;
}

TEST (GroupEditorRules, PhaseLinearityNeedsAnActiveThreeWayGen2)
{
    EXPECT_TRUE (IsPhaseLinearityModel ("K207A"));
    EXPECT_TRUE (IsPhaseLinearityModel ("K208A"));
    EXPECT_TRUE (IsPhaseLinearityModel ("K205B"));
    EXPECT_TRUE (IsPhaseLinearityModel ("K206A"));
    // The whole name counts, with its last letter and its case: K205B qualifies and K205A does
    // not.
    EXPECT_FALSE (IsPhaseLinearityModel ("K205A"));
    EXPECT_FALSE (IsPhaseLinearityModel ("k207a"));

    EXPECT_FALSE (PhaseLinearityEligible ({ { "K203A", true, true }, { "K226A", true, true } }));
    EXPECT_FALSE (PhaseLinearityEligible ({ { "K207A", true, false } })) << "off in the group";
    EXPECT_FALSE (PhaseLinearityEligible ({ { "K207A", false, false } })) << "no model";
    // One eligible loudspeaker is enough; the others in the group may be of any model.
    EXPECT_TRUE (PhaseLinearityEligible ({ { "K203A", true, true }, { "K208A", true, true } }));
}

TEST (GroupEditorRules, APhaseChangeAsksForANewCalibrationUnlessAtMostTwoLinearMonitorsPlay)
{
    // The two flags say whether the node has a model and whether it is on in the group.
    const PhaseNode k207 { "K207A", true, true }, k205b { "K205B", true, true }, k203 { "K203A", true, true },
        k203Off { "K203A", true, false };
    struct Case
    {
        const char* calibrated;
        std::vector<PhaseNode> nodes;
        bool message;
    };
    // The message needs a calibrated group and, among the members that are on, either more than
    // two or one without phase linearity. With k203Off in the middle two linear ones remain, so no
    // message. The last two rows would ask for a calibration if the text did not say there is
    // none, and its case does not matter.
    const Case cases[] = {
        { "Calibrated 2026-12-01", { k207, k207 }, false },
        { "Calibrated 2026-12-01", { k207, k205b }, false },
        { "Calibrated 2026-12-01", { k207, k205b, k207 }, true },
        { "Calibrated 2026-12-01", { k207, k203 }, true },
        { "Calibrated 2026-12-01", { k203, k207 }, true },
        { "Calibrated 2026-12-01", { k207, k203Off, k207 }, false },   // off members do not count
        { "Not calibrated!", { k207, k203 }, false },
        { "NOT CALIBRATED!", { k207, k205b, k207 }, false },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (PhaseChangeNeedsRecalibration (cases[i].calibrated, cases[i].nodes), cases[i].message) << i;
}

TEST (GroupEditorRules, PhaseAndInputItems)
{
    // The numbering is crossed: compensation 2 is item 1 and compensation 1 is item 2. Other
    // values give 0, which in a JUCE combo box means nothing selected.
    EXPECT_EQ (PhaseItemIdForCompensation (2), 1);
    EXPECT_EQ (PhaseItemIdForCompensation (1), 2);
    EXPECT_EQ (PhaseItemIdForCompensation (0), 0);
    EXPECT_EQ (PhaseItemIdForCompensation (3), 0);
    EXPECT_EQ (CompensationForPhaseItemId (1), 2);
    EXPECT_EQ (CompensationForPhaseItemId (2), 1);
    EXPECT_EQ (CompensationForPhaseItemId (0), 0);

    // Item ids start at 1 and indexes at 0. Mode 1 becomes id 2, which is index 1, and returns as
    // mode 1; mode 4 goes through id 1 and index 0. Mode 0 shares id 1 and so comes back as 4.
    EXPECT_EQ (InputItemIdForMode (1), 2);
    EXPECT_EQ (InputItemIdForMode (4), 1);
    EXPECT_EQ (InputItemIdForMode (0), 1);
    EXPECT_EQ (GroupModeForInputIndex (1), 1);
    EXPECT_EQ (GroupModeForInputIndex (0), 4);
}

}
