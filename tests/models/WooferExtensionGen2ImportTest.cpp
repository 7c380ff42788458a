// The woofer-system calibration's filter-group result taken into the model:
// where each group's filters land, what is left out, and that the imported
// filters reach the loudspeaker with the next push.
#include "WooferExtensionGen2TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using Gen2Terms::SlotWrite;

const std::array<float, 5> kTerms { 0.99f, -1.95f, 0.97f, 1.95f, -0.965f };
const char* const kTermsJson = "[ 0.99, -1.95, 0.97, 1.95, -0.965 ]";

std::string ResultWith (const std::string& group, const std::string& filter)
{
    return R"({ "targetuid": "3600101", "cal_mode": "ext", "XO_to_main": 85, "RateFlatness": 90, "RateCorrelated": 80,
                "filtergroups": [ { "name": ")" + group + R"(", "filters": [ )" + filter + " ] } ] }";
}

std::string Filter (int ndx, const char* coeffs = kTermsJson)
{
    return R"({ "fx": 40, "db": -3, "q": 2, "ndx": )" + std::to_string (ndx) + R"(, "coeffs": )" + coeffs + " }";
}

enum class Bank { bw, fw, slot, none };

struct DestinationCase
{
    const char* name;
    const char* group;
    int ndx;
    Bank bank;
    int entry;
};

class WooferImportDestinations : public ::testing::TestWithParam<DestinationCase> {};

TEST_P (WooferImportDestinations, LandWhereTheGroupSaysOrNowhere)
{
    const auto& c = GetParam();
    WooferExtensionGen2 model;
    model.SetSerial (3600101);
    const WooferExtensionGen2 fresh;

    auto in = StreamOf (ResultWith (c.group, Filter (c.ndx)));
    EXPECT_FALSE (model.ImportFilterGroups (*in));

    auto differing = [] (const FilterBank& a, const FilterBank& b)
    {
        int n = 0;
        for (int i = 0; i < FilterBank::kEntryCount; ++i)
            n += a.entries[(size_t) i] != b.entries[(size_t) i] ? 1 : 0;
        return n;
    };
    const int changed = differing (model.GetBwBank(), fresh.GetBwBank()) + differing (model.GetFwBank(), fresh.GetFwBank())
                      + differing (model.GetSlotBank(), fresh.GetSlotBank());
    if (c.bank == Bank::none)
    {
        EXPECT_EQ (changed, 0);
        return;
    }
    EXPECT_EQ (changed, 1);
    const auto& bank = c.bank == Bank::bw ? model.GetBwBank() : c.bank == Bank::fw ? model.GetFwBank() : model.GetSlotBank();
    const auto& e = bank.entries[(size_t) c.entry];
    EXPECT_EQ (e.index, c.entry);
    EXPECT_EQ (e.coefficients, kTerms);
    EXPECT_EQ (e.frequency, 40.0f);
    EXPECT_EQ (e.gain, -3.0f);
    EXPECT_EQ (e.q, 2.0f);
    EXPECT_TRUE (e.text.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    WooferExtensionGen2, WooferImportDestinations,
    ::testing::Values (DestinationCase { "BassTrimFirst", "bs_trim", 0, Bank::bw, 0 },
                       DestinationCase { "BassTrimLast", "bs_trim", 19, Bank::bw, 19 },
                       DestinationCase { "BassTrimPastTheBank", "bs_trim", 20, Bank::none, 0 },
                       DestinationCase { "BassTrimInCapitals", "BS_TRIM", 7, Bank::bw, 7 },
                       DestinationCase { "MidTrim", "md_trim", 4, Bank::fw, 4 },
                       DestinationCase { "MidTrimNegative", "md_trim", -1, Bank::none, 0 },
                       DestinationCase { "RoomTrimOnANotch", "room_trim", 5, Bank::slot, 1 },
                       DestinationCase { "RoomTrimRoomFilter", "room_trim", 16, Bank::slot, 12 },
                       DestinationCase { "RoomTrimLast", "room_trim", 21, Bank::slot, 17 },
                       DestinationCase { "RoomTrimBelowTheNotches", "room_trim", 3, Bank::none, 0 },
                       DestinationCase { "RoomTrimPastTheRoomFilters", "room_trim", 22, Bank::none, 0 },
                       DestinationCase { "LowAllPassExtraSlot", "lowallpass_trim", 25, Bank::slot, 21 },
                       DestinationCase { "LowAllPassPastTheSlots", "lowallpass_trim", 26, Bank::none, 0 },
                       DestinationCase { "UnknownGroup", "hf_trim", 5, Bank::none, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

struct SkippedCase
{
    const char* name;
    std::string filter;
};

class WooferImportSkips : public ::testing::TestWithParam<SkippedCase> {};

TEST_P (WooferImportSkips, FiltersWithoutFiveUsableTermsChangeNothing)
{
    WooferExtensionGen2 model;
    model.SetSerial (3600101);
    const auto before = SavedBlock (model);
    LogCapture log;
    auto in = StreamOf (ResultWith ("bs_trim", GetParam().filter));
    model.ImportFilterGroups (*in);

    WooferExtensionGen2 expected;
    expected.SetSerial (3600101);
    expected.SetBassExtensionXO (85, false);
    expected.SetRatings (90.0f, 80.0f);
    EXPECT_EQ (SavedBlock (model), SavedBlock (expected)) << "only the top-level numbers were taken";
    EXPECT_TRUE (log.Contains ("left out"));
}

INSTANTIATE_TEST_SUITE_P (
    WooferExtensionGen2, WooferImportSkips,
    ::testing::Values (SkippedCase { "FourTerms", Filter (3, "[ 1, 0, 0, 0 ]") },
                       SkippedCase { "SixTerms", Filter (3, "[ 1, 0, 0, 0, 0, 0 ]") },
                       SkippedCase { "TermsNotAList", Filter (3, "\"1, 0, 0, 0, 0\"") },
                       SkippedCase { "NoTerms", R"({ "fx": 40, "db": -3, "q": 2, "ndx": 3 })" },
                       SkippedCase { "TermPastSinglePrecision", Filter (3, "[ 1, 0, 1e39, 0, 0 ]") },
                       SkippedCase { "IndexPastTheIntRange", R"({ "ndx": 1e30, "coeffs": [ 1, 0, 0, 0, 0 ] })" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (WooferExtensionGen2Import, SingleFilterObjectAndLaterFiltersWin)
{
    WooferExtensionGen2 model;
    auto in = StreamOf (R"({ "filtergroups": [
        { "name": "md_trim", "filters": { "ndx": 2, "coeffs": [ 2, 0, 0, 0, 0 ] } },
        { "name": "Md_Trim", "filters": [ { "ndx": 2, "coeffs": [ 3, 0, 0, 0, 0 ] } ] },
        { "name": "bs_trim", "filters": [ { "ndx": "4", "coeffs": [ "0.5", 0, 0, 0, 0 ] } ] } ] })");
    model.ImportFilterGroups (*in);
    EXPECT_EQ (model.GetFwBank().entries[2].coefficients[0], 3.0f);
    EXPECT_EQ (model.GetBwBank().entries[4].coefficients[0], 0.5f) << "numbers given as texts";
    int mode = 0, hz = -1;
    model.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 0) << "a missing crossover reads as 0";
}

TEST (WooferExtensionGen2Import, CrossoverAloneLeavesTheBanks)
{
    WooferExtensionGen2 model;
    model.SetRatings (50.0f, 60.0f);
    const WooferExtensionGen2 fresh;
    auto in = StreamOf (R"({ "XO_to_main": 250 })");
    model.ImportFilterGroups (*in);
    int mode = 0, hz = 0;
    model.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 250);
    float flatness = -1, correlated = -1;
    model.GetRatings (flatness, correlated);
    EXPECT_EQ (flatness, 0.0f);
    EXPECT_EQ (correlated, 0.0f);
    EXPECT_EQ (model.GetBwBank(), fresh.GetBwBank());
    EXPECT_EQ (model.GetSlotBank(), fresh.GetSlotBank());
}

TEST (WooferExtensionGen2Import, TextThatIsNoResultChangesNothing)
{
    WooferExtensionGen2 model;
    model.SetSerial (3600101);
    model.SetBassExtensionXO (77, false);
    model.SetRatings (1.0f, 2.0f);
    const auto before = SavedBlock (model);
    LogCapture log;
    for (const char* text : { "", "   ", "XO_to_main: 90", "{ \"XO_to_main\": 90 ", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]" })
    {
        auto in = StreamOf (text);
        model.ImportFilterGroups (*in);
        EXPECT_EQ (SavedBlock (model), before) << text;
    }
    EXPECT_TRUE (log.Contains ("cannot be read"));
}

TEST (WooferExtensionGen2Import, ImportSendsNothingAndTheNextPushCarriesIt)
{
    OnlineWooferExtensionGen2 t;
    auto in = StreamOf (R"({ "XO_to_main": 85, "filtergroups": [
        { "name": "room_trim", "filters": [
            { "fx": 80, "db": -4, "q": 3, "ndx": 16, "coeffs": [ 0.99, -1.95, 0.97, 1.95, -0.965 ] },
            { "fx": 200, "db": -3, "q": 0, "ndx": 5, "coeffs": [ 7, 7, 7, 7, 7 ] } ] },
        { "name": "lowallpass_trim", "filters": [ { "ndx": 24, "coeffs": [ 0.5, 0, 0, 0, 0 ] } ] },
        { "name": "bs_trim", "filters": [ { "ndx": 1, "coeffs": [ 1, 0.5, 0, 0, 1 ] } ] } ] })");
    t.model.ImportFilterGroups (*in);
    EXPECT_TRUE (t.Sent().empty());

    t.model.SendAllSettings();
    const auto sent = t.Sent();
    EXPECT_NE (std::find (sent.begin(), sent.end(), SlotWrite (16, "A4 70 7D 3F 9A 99 F9 BF EC 51 78 3F 9A 99 F9 3F 3D 0A 77 BF")),
               sent.end()) << "the room filter at its slot, as its terms";
    EXPECT_NE (std::find (sent.begin(), sent.end(), SlotWrite (5, "D2 DA 7E 3F 0B FE FB BF 7E 4D 79 3F 0B FE FB 3F 50 28 78 BF")),
               sent.end()) << "a notch the room trim replaced goes out as a peaking filter, Q 0 as 1";
    EXPECT_NE (std::find (sent.begin(), sent.end(), "05 10 11 01 " + Gen2Terms::kFlat), sent.end())
        << "terms with poles on the unit circle are sent flat";
    for (const auto& r : sent)
        EXPECT_NE (r.substr (0, 11), "05 10 0E 18") << "extra slots stay in the model";
    EXPECT_EQ (t.device.GetUnplayableWrites(), 0);
    EXPECT_EQ (t.model.GetSlotBank().entries[20].coefficients[0], 0.5f);
}

} // namespace
