/*
 * Checks the bytes of outgoing requests and the values taken from a reply or a lookup. Each
 * builder case is one table row: RequestOf runs its function on a fresh message and gives hex text
 * to compare with the row. The plain tests cover the status reply, the sensitivity words and the
 * routing table, and preset some outputs so that a value left alone can be told from one written.
 * The tests share no state, so rows can be added or moved freely.
 */
#include "models/Gen2Requests.h"

#include "support/Hex.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    constexpr uint8_t kAddress = 0x05;

    // The request as the bus receives it: without the three trailer bytes.
    std::string RequestOf (const std::function<void (KNetMessage&)>& build)
    {
        KNetMessage m;
        build (m);
        return ToHex (m.request, m.request.length - 3);
    }

    struct BuilderCase
    {
        const char* name;
        std::function<void (KNetMessage&)> build;
        const char* request;
    };

    // GoogleTest prints a failing parameter through this operator. It has to stay in the namespace
    // of BuilderCase to be found by argument-dependent lookup.
    std::ostream& operator<< (std::ostream& os, const BuilderCase& c) { return os << c.name; }
}

class Gen2RequestBuilders : public ::testing::TestWithParam<BuilderCase> {};

TEST_P (Gen2RequestBuilders, BuildTheExactRequest)
{
    EXPECT_EQ (RequestOf (GetParam().build), GetParam().request);
}

// The startup level travels as a 24-bit word, high byte first, with 7F FF FF as full scale. For -6
// dB the factor is 10^(-6/20) = 0.501187, and 0.501187 of 8388607 is 4204262.7; the expected 40 26
// E6 is 4204262, so the fraction is cut off, not rounded.
INSTANTIATE_TEST_SUITE_P (Gen2Requests, Gen2RequestBuilders, ::testing::Values (
    BuilderCase { "StartupLevelFullScale", [] (KNetMessage& m) { Gen2Requests::BuildStartupLevel (m, kAddress, 0.0); },
                  "05 10 01 05 7F FF FF" },
    BuilderCase { "StartupLevelAboveFullScaleIsFullScale", [] (KNetMessage& m) { Gen2Requests::BuildStartupLevel (m, kAddress, 6.0); },
                  "05 10 01 05 7F FF FF" },
    BuilderCase { "StartupLevelMinus6dB", [] (KNetMessage& m) { Gen2Requests::BuildStartupLevel (m, kAddress, -6.0); },
                  "05 10 01 05 40 26 E6" },
    BuilderCase { "Store", [] (KNetMessage& m) { Gen2Requests::BuildStore (m, kAddress); }, "05 15 33 00" },
    BuilderCase { "RoutingRow", [] (KNetMessage& m) { Gen2Requests::BuildRouting (m, kAddress, 0x01, 0x02, 0x03, 0x04); },
                  "05 40 01 02 03 04" },
    BuilderCase { "LedDisable", [] (KNetMessage& m) { Gen2Requests::BuildLedDisable (m, kAddress, 1); }, "05 3A 06 01" },
    BuilderCase { "StatusRead", [] (KNetMessage& m) { Gen2Requests::BuildStatusRead (m, kAddress); }, "05 55 84" }
), [] (const auto& info) { return std::string (info.param.name); });

TEST (Gen2Requests, StatusReplyGivesEightBytesAndTheValueInTenths)
{
    KNetMessage m;
    // [source][status] eight status bytes, three unused, the value byte, then CRC and end flag.
    const auto reply = FromHex ("05 09 01 02 03 04 05 06 07 08 00 00 00 2D 00 00 7E");
    std::copy (reply.begin(), reply.end(), m.response.data.begin());
    // The length is set by hand because copying the bytes does not change it. The reply has 17
    // bytes: the value sits at index 13, and the trailer takes the last three.
    m.response.length = (int) reply.size();

    int status[Gen2Requests::kStatusByteCount] {};
    double value = 0.0;
    ASSERT_TRUE (Gen2Requests::ReadStatusReply (m, status, value));
    for (int i = 0; i < Gen2Requests::kStatusByteCount; ++i)
        EXPECT_EQ (status[i], i + 1);
    // The value byte 2D is 45, taken as tenths and negated.
    EXPECT_DOUBLE_EQ (value, -4.5);

    // One byte short of the value: nothing is taken.
    m.response.length -= 1;
    int untouched[Gen2Requests::kStatusByteCount] { 9, 9, 9, 9, 9, 9, 9, 9 };
    double kept = 1.5;
    EXPECT_FALSE (Gen2Requests::ReadStatusReply (m, untouched, kept));
    EXPECT_EQ (untouched[0], 9);
    EXPECT_DOUBLE_EQ (kept, 1.5);
}

TEST (Gen2Requests, QvzSensitivityWordsForTheThreeSettings)
{
    EXPECT_EQ (Gen2Requests::QvzSensitivityWord (0), -75);
    EXPECT_EQ (Gen2Requests::QvzSensitivityWord (1), -68);
    EXPECT_EQ (Gen2Requests::QvzSensitivityWord (2), -61);
    // A setting outside the three, here -1, gets the same word as setting 2.
    EXPECT_EQ (Gen2Requests::QvzSensitivityWord (-1), -61);
}

TEST (Gen2Requests, MonitorRoutesOfEachSource)
{
    using Source = Gen2Requests::Source;
    struct Row
    {
        int input;
        Source source;
        bool found;
        // The rows fill these by position, so the order f, e, g here must match the columns of the
        // table.
        uint8_t f, e, g;
    };
    const Row rows[] = {
        { 0, Source::analogue, true, 0x00, 0x00, 0x00 },
        { 4, Source::analogue, true, 0x01, 0x02, 0x00 },
        { 5, Source::analogue, false, 0, 0, 0 },
        { 1, Source::digitalA, true, 0x03, 0x02, 0x01 },
        { 7, Source::digitalA, false, 0, 0, 0 },
        { 3, Source::digitalB, true, 0x04, 0x00, 0x03 },
        { 7, Source::digitalB, true, 0x04, 0x02, 0x03 },
        { -1, Source::digitalB, false, 0, 0, 0 },
    };
    for (const auto& row : rows)
    {
        // The trace shows the input only, so a failure at input 7 can belong to either digital
        // source.
        SCOPED_TRACE (row.input);
        // 0xEE occurs nowhere in the table, so a route reported as found but not filled in fails
        // the comparisons below.
        Gen2Requests::Route route { 0xEE, 0xEE, 0xEE };
        EXPECT_EQ (Gen2Requests::MonitorRoute (row.input, row.source, route), row.found);
        if (row.found)
        {
            EXPECT_EQ (route.f, row.f);
            EXPECT_EQ (route.e, row.e);
            EXPECT_EQ (route.g, row.g);
        }
    }
}
