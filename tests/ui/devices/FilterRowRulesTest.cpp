// The filter rows' labels, ranges and model calls by family, and the
// acoustic editor's decisions, without a window.
#include "ui/devices/AcousticEditorRules.h"
#include "ui/devices/FilterRowRules.h"

#include <gtest/gtest.h>

namespace
{
using namespace FilterRowRules;

FilterRecord Record (int index, const char* type)
{
    FilterRecord r;
    r.index = index;
    r.type = type;
    return r;
}

const char* TypeAt (const juce::String& c, int i)
{
    if (IsMultiWay (c) && i < 2)
        return FilterRecord::kTypeLowShelf;
    if (IsMultiWay (c) && i < 4)
        return FilterRecord::kTypeHighShelf;
    return FilterRecord::kTypeNotch;
}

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
    if (c.showQ)
    {
        EXPECT_EQ (look.q.minimum, c.qMin);
        EXPECT_EQ (look.q.maximum, c.qMax);
    }
}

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
    EXPECT_EQ (ColumnOrder ("ThreewayGen1", 10), (std::vector<int> { 0, 1, 2, 3, 5, 7, 8, 9, 4, 6 }));
    EXPECT_EQ (ColumnOrder ("TwowayGen2", 6), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_TRUE (ColumnOrder ("AesEbuDev", 0).empty());
}

TEST (FilterRowCalls, ByFamilyAndType)
{
    const struct { const char* c; int index; const char* type; Call call; int n; } cases[] = {
        { "SubwooferGen2", 3, FilterRecord::kTypeNotch, Call::notch, 3 },
        { "SubwooferGen2", 3, FilterRecord::kTypeLowShelf, Call::none, 0 },
        { "TwowayGen2", 1, FilterRecord::kTypeLowShelf, Call::lowShelf, 1 },
        { "TwowayGen2", 3, FilterRecord::kTypeHighShelf, Call::highShelf, 1 },
        { "TwowayGen2", 7, FilterRecord::kTypeNotch, Call::notch, 3 },
        { "WooferExtensionGen2", 5, FilterRecord::kTypeNotch, Call::notch, 1 },
        { "TwowayGen2", 7, "notch", Call::none, 0 },   // types compare exactly
    };
    for (auto& c : cases)
    {
        const auto call = OwnCall (c.c, Record (c.index, c.type));
        EXPECT_EQ (call.call, c.call) << c.c << " " << c.index;
        EXPECT_EQ (call.index, c.n) << c.c << " " << c.index;
    }
}

TEST (FilterRowCalls, WooferSystemMirrorsOntoItsPartner)
{
    // List index 5 is the woofer system's notch 1: the partner's notch 13.
    auto call = PairedCall (Record (5, FilterRecord::kTypeNotch));
    EXPECT_EQ (call.call, Call::notch);
    EXPECT_EQ (call.index, 13);
    EXPECT_EQ (PairedListIndex (Record (6, FilterRecord::kTypeNotch)), 18);   // its notch 14, counted from 0
    call = PairedCall (Record (2, FilterRecord::kTypeHighShelf));
    EXPECT_EQ (call.call, Call::highShelf);
    EXPECT_EQ (call.index, 0);
    EXPECT_EQ (PairedListIndex (Record (2, FilterRecord::kTypeHighShelf)), 2);
}

TEST (FilterRowLooks, GroupRows)
{
    const auto look = ForGroup (Record (1, FilterRecord::kTypeHighShelf));
    EXPECT_EQ (look.Label (look.word), "High Shelf 1+");
    EXPECT_FALSE (look.showQ);
    EXPECT_EQ (look.gain.maximum, 3);
}

TEST (AcousticEditorDecisions, ResponseSource)
{
    using AcousticEditorRules::ResponseSource;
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
    EXPECT_EQ (AcousticEditorRules::ChooseResponseSource (true, true, "TwowayGen2", true, true), ResponseSource::cloud);
}

TEST (AcousticEditorDecisions, PhaseBoxAndLabel)
{
    EXPECT_TRUE (AcousticEditorRules::HasPhaseBox ("SubwooferGen2"));
    EXPECT_FALSE (AcousticEditorRules::HasPhaseBox ("TwowayGen2"));
    EXPECT_EQ (AcousticEditorRules::PhaseLabel (85), "Phase (degrees) - Crossover 85Hz");
}
}
