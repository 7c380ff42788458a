// The filter rows' labels, ranges and model calls by family, and the
// acoustic editor's decisions, without a window.
#include "ui/devices/AcousticEditorRules.h"
#include "ui/devices/FilterRowRules.h"

#include <gtest/gtest.h>

namespace
{
using namespace FilterRowRules;

// Plain values go in and decisions come out: a class name with a filter's position and type
// becomes a row's label, box limits and place in the column, and further rules choose the editor's
// response source and the filters it draws. Each RowCase passes through TypeAt and Record into
// ForLoudspeaker, so another family is covered by adding rows to the table. The later tests hand
// lists of FilterRecord to free functions and check the returned value or the reference arguments.
// No state is shared, so the tests can run in any order.
FilterRecord Record (int index, const char* type)
{
    // Only index and type are set; a test that reads frequency or gain has to fill them in
    // afterwards.
    FilterRecord r;
    r.index = index;
    r.type = type;
    return r;
}

// Gives the filter type a family has at a position. In a multi-way class 0 and 1 are low shelves,
// 2 and 3 high shelves and the rest notches; in other classes each position is a notch. It asks
// IsMultiWay, so the table relies on that function too.
const char* TypeAt (const juce::String& c, int i)
{
    if (IsMultiWay (c) && i < 2)
        return FilterRecord::kTypeLowShelf;
    // Positions 0 and 1 have already returned, so this takes 2 and 3.
    if (IsMultiWay (c) && i < 4)
        return FilterRecord::kTypeHighShelf;
    return FilterRecord::kTypeNotch;
}

// One expected row. The lowest gain has no field because the test expects -20 throughout.
struct RowCase
{
    const char* className;
    int index;
    const char* label;
    double fMin, fMax, gMax;
    bool showQ;
    double qMin, qMax;
};

class RowLooks : public ::testing::TestWithParam<RowCase> {};

TEST_P (RowLooks, LabelRangesAndQBox)
{
    const auto& c = GetParam();
    const auto look = ForLoudspeaker (c.className, Record (c.index, TypeAt (c.className, c.index)));
    EXPECT_EQ (look.Label (look.word), c.label);
    EXPECT_EQ (look.frequency.minimum, c.fMin);
    EXPECT_EQ (look.frequency.maximum, c.fMax);
    EXPECT_EQ (look.gain.minimum, -20);
    EXPECT_EQ (look.gain.maximum, c.gMax);
    EXPECT_EQ (look.showQ, c.showQ);
    // Without a Q box the Q limits are not checked, and the zeros in the table are only fill.
    if (c.showQ)
    {
        EXPECT_EQ (look.q.minimum, c.qMin);
        EXPECT_EQ (look.q.maximum, c.qMax);
    }
}

// A "+" in the label goes with a gain limit above 0 dB. Notches are counted after the four
// shelves, so index 19 is 19 - 4 + 1 = "Notch 16", while a subwoofer has no shelves and index 2 is
// "Notch 3". Generation 1 counts its HF and LF notches apart: 4 and 6 are HF 1 and 2, and 5, 7, 8
// and 9 are LF 1 to 4. The lower-case "twowaygen2" row shows that case does not matter.
INSTANTIATE_TEST_SUITE_P (Families, RowLooks, ::testing::Values (
    RowCase { "SubwooferGen2", 2, "Notch 3", 10, 120, 0, true, 0.1, 20 },
    RowCase { "QJSubwooferGen1", 0, "Notch 1", 10, 120, 0, true, 0.1, 20 },
    RowCase { "QJMonitorGen1", 5, "Notch 6", 20, 18000, 0, true, 0.1, 20 },
    RowCase { "TwowayGen2", 0, "Low Shelf 1+", 10, 21000, 3, false, 0, 0 },
    RowCase { "twowaygen2", 1, "Low Shelf 2", 10, 21000, 0, false, 0, 0 },
    RowCase { "TwowayGen2", 2, "High Shelf 1+", 10, 21000, 3, false, 0, 0 },
    RowCase { "ThreewayGen2", 3, "High Shelf 2", 10, 21000, 0, false, 0, 0 },
    RowCase { "TwowayGen2", 4, "Notch 1+", 50, 1000, 6, true, 0.5, 10 },
    RowCase { "TwowayGen2", 19, "Notch 16", 10, 21000, 0, true, 0.1, 20 },
    RowCase { "WooferExtensionGen2", 4, "Notch 1", 10, 21000, 0, true, 0.1, 20 },
    RowCase { "ThreewayGen1", 0, "Low Shelf 1", 10, 21000, 0, false, 0, 0 },
    RowCase { "ThreewayGen1", 2, "High Shelf 1+", 10, 21000, 3, false, 0, 0 },
    RowCase { "ThreewayGen1", 4, "HF Notch 1", 10, 21000, 0, true, 0.1, 20 },
    RowCase { "ThreewayGen1", 5, "LF Notch 1", 10, 1000, 0, true, 0.1, 20 },
    RowCase { "TwowayGen1", 6, "HF Notch 2", 10, 21000, 0, true, 0.1, 20 },
    RowCase { "ThreewayGen1_1", 9, "LF Notch 4", 10, 1000, 0, true, 0.1, 20 }));

TEST (FilterColumn, GenerationOneShowsItsHfNotchesLast)
{
    // From the fifth row on, the place in the column is not the filter index: place 4 shows filter
    // 5. Code going from a row to its filter must use the number stored in this list.
    EXPECT_EQ (ColumnOrder ("ThreewayGen1", 10), (std::vector<int> { 0, 1, 2, 3, 5, 7, 8, 9, 4, 6 }));
    EXPECT_EQ (ColumnOrder ("TwowayGen2", 6), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_TRUE (ColumnOrder ("AesEbuDev", 0).empty());
}

TEST (FilterRowLooks, FirstShelfOfAKindAsTheListStoresIt)
{
    auto low = Record (1, FilterRecord::kTypeLowShelf);
    low.frequency = 150.0;
    low.gain = -4.0;
    auto high = Record (2, FilterRecord::kTypeHighShelf);
    high.frequency = 8000.0;
    high.gain = -2.5;
    // A notch stands before the wanted shelf and a second low shelf follows it, so the search must
    // go by type and stop at the first match.
    const std::vector<FilterRecord> list { Record (0, FilterRecord::kTypeNotch), low, high,
                                           Record (3, FilterRecord::kTypeLowShelf) };
    // Start values that differ from the expected ones, so a call that returned true without
    // writing would fail.
    float f = -1.0f, g = -1.0f;
    ASSERT_TRUE (FirstShelf (list, true, f, g));
    EXPECT_FLOAT_EQ (f, 150.0f);
    EXPECT_FLOAT_EQ (g, -4.0f);
    // The flag chooses the kind: true for the low shelf, false for the high one.
    ASSERT_TRUE (FirstShelf (list, false, f, g));
    EXPECT_FLOAT_EQ (f, 8000.0f);
    EXPECT_FLOAT_EQ (g, -2.5f);

    // A list without shelves leaves the values alone.
    f = g = 7.0f;
    EXPECT_FALSE (FirstShelf ({ Record (0, FilterRecord::kTypeNotch) }, true, f, g));
    EXPECT_EQ (f, 7.0f);
    EXPECT_EQ (g, 7.0f);
}

TEST (FilterRowLooks, GroupRows)
{
    // A group row has no class name and goes by the record's type. Index 1 is "High Shelf 1+"
    // here, while on a TwowayGen2 it is "Low Shelf 2".
    const auto look = ForGroup (Record (1, FilterRecord::kTypeHighShelf));
    EXPECT_EQ (look.Label (look.word), "High Shelf 1+");
    EXPECT_FALSE (look.showQ);
    EXPECT_EQ (look.gain.maximum, 3);
}

TEST (AcousticEditorDecisions, ResponseSource)
{
    using AcousticEditorRules::ResponseSource;
    // The cloud is chosen only with both flags set and a class other than the woofer extension.
    // With a folder but no cloud, the calibration page gets none where the normal page gets local.
    const struct { bool folder, cloud; const char* c; bool calibrationPage; ResponseSource source; } cases[] = {
        { true, true, "TwowayGen2", false, ResponseSource::cloud },
        { true, true, "TwowayGen2", true, ResponseSource::cloud },
        { true, true, "WooferExtensionGen2", false, ResponseSource::local },
        { true, false, "TwowayGen2", false, ResponseSource::local },
        { true, false, "TwowayGen2", true, ResponseSource::none },
        { false, true, "TwowayGen2", false, ResponseSource::local },
    };
    for (auto& c : cases)
        EXPECT_EQ (AcousticEditorRules::ChooseResponseSource (c.folder, c.cloud, c.c, c.calibrationPage), c.source) << c.c;
    // The calibration page's own local result is shown there.
    EXPECT_EQ (AcousticEditorRules::ChooseResponseSource (true, false, "TwowayGen2", true, true), ResponseSource::local);
    // The added last argument does not outrank the cloud; it only turns none into local.
    EXPECT_EQ (AcousticEditorRules::ChooseResponseSource (true, true, "TwowayGen2", true, true), ResponseSource::cloud);
}

TEST (AcousticEditorDecisions, PhaseBoxAndLabel)
{
    EXPECT_TRUE (AcousticEditorRules::HasPhaseBox ("SubwooferGen2"));
    EXPECT_FALSE (AcousticEditorRules::HasPhaseBox ("TwowayGen2"));
    // The argument is the crossover in Hz, not a phase in degrees.
    EXPECT_EQ (AcousticEditorRules::PhaseLabel (85), "Phase (degrees) - Crossover 85Hz");
}
}

namespace
{
// The list the graph draws while a row's change is on its way: only the
// row's filter changes, and it plays the new values (a peaking filter
// reaches its gain at its frequency).
TEST (AcousticEditorDecisions, ARowsValuesChangeOnlyItsFilterAndItPlaysThem)
{
    // Index and position agree in this list, so the calls below do not tell the two apart.
    const std::vector<FilterRecord> list { FilterRecord::Computed (0, FilterRecord::kTypeLowShelf, 100, -2, 0.7, 48000),
                                           FilterRecord::Computed (1, FilterRecord::kTypeNotch, 500, -3, 2, 48000),
                                           FilterRecord::Computed (2, FilterRecord::kTypeNotch, 2000, -1, 4, 48000) };
    const auto shown = AcousticEditorRules::WithRowValues (list, 1, 1000.0f, -9.0f, 3.0f, true);
    ASSERT_EQ (shown.size(), list.size());
    // The filter was -3 dB at 500 Hz. Reaching -9 dB at 1000 Hz shows that its response moved and
    // not just its stored numbers.
    EXPECT_NEAR (shown[1].GetResponseDb (1000.0f), -9.0f, 0.01f);
    EXPECT_DOUBLE_EQ (shown[1].q, 3.0);
    EXPECT_TRUE (AcousticEditorRules::SameFilters ({ shown[0], shown[2] }, { list[0], list[2] }));
    // Shows that SameFilters does notice a change, without which the check above would prove
    // little.
    EXPECT_FALSE (AcousticEditorRules::SameFilters (shown, list));

    // A row without a Q box (a shelf) keeps the filter's Q.
    const auto shelf = AcousticEditorRules::WithRowValues (list, 0, 200.0f, -6.0f, 9.0f, false);
    // The 9.0 passed as Q is ignored because the last argument is false, while the new frequency
    // is still taken.
    EXPECT_DOUBLE_EQ (shelf[0].q, 0.7);
    EXPECT_DOUBLE_EQ (shelf[0].frequency, 200.0);

    // A position the list does not hold changes nothing.
    EXPECT_TRUE (AcousticEditorRules::SameFilters (AcousticEditorRules::WithRowValues (list, 7, 1, 1, 1, true), list));
}
}
