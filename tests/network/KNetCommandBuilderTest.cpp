/*
 * Pins down the exact bytes that command builders put on the bus. Each table row holds one builder
 * call as a lambda together with the hex request it must produce; the parameterized test runs the
 * call through Send and compares what the bus received, the length, the bad-frame count and the
 * cleared response. Small wrappers turn a set of flag numbers into the long boolean argument lists
 * of the signal-mode builders. The last test works backwards, decoding the words of a sent biquad
 * and checking them against filter maths rather than stored bytes.
 */
#include "EncoderWire.h"
#include "network/KNetCommandBuilder.h"
#include "network/KNetServiceCommandBuilder.h"

#include <gtest/gtest.h>

using namespace EncoderWire;
using B = KNetCommandBuilder;
using S = KNetServiceCommandBuilder;

namespace
{
    // Flag n of the set becomes the nth boolean argument, so a row can say Flags::Of ({ 4, 2 })
    // instead of nine literals. Index 0 is not passed on.
    void QJMonitor (KNetMessage& m, uint8_t channel, Flags x, int level, int tone)
    {
        B::SetSignalModeQJMonitor (m, kSpeaker, channel, x.f[1], x.f[2], x.f[3], x.f[4], x.f[5], x.f[6], x.f[7], x.f[8], x.f[9], level, tone);
    }

    void Subwoofer (KNetMessage& m, Flags x, int level, int tone)
    {
        B::SetSignalModeSubwoofer (m, kSpeaker, x.f[1], x.f[2], x.f[3], x.f[4], x.f[5], x.f[6], x.f[7], x.f[8], x.f[9], level, tone);
    }

    // The level is fixed at -20 because no row varies it. Gen1Tone still carries 04 8A A7, the
    // same word that SubTone85 gets at level 0.
    void Gen1 (KNetMessage& m, Flags x, int tone)
    {
        B::SetSignalModeGen1 (m, kSpeaker, x.f[1], x.f[2], x.f[3], x.f[4], x.f[5], x.f[6], x.f[7], x.f[8], x.f[9], -20, tone);
    }

    void Gen2 (KNetMessage& m, Flags x, bool x1, bool x2, int level, int tone)
    {
        B::SetSignalModeGen2 (m, kSpeaker, x.f[1], x.f[2], x.f[3], x.f[4], x.f[5], x.f[6], x.f[7], x.f[8], x.f[9], x1, x2, level, tone);
    }

    // The middle byte is the frame end mark, so the WriteBlock row also proves that a payload 7E
    // arrives as data. It sits at namespace scope because the row lambdas capture nothing.
    const uint8_t kBlock[] = { 0xAA, 0x7E, 0xCC };
}

struct EncoderCase
{
    // Shown through operator<< when a case is printed; the suites here pass no name generator, so
    // the test names themselves end in an index.
    const char* name;
    Build build;
    const char* request;    // as the bus receives it: address, command, payload
    // Three more than the bytes in request, for two CRC bytes and the closing 7E: "05 17 04" is 3
    // bytes and has length 6. Escapes are not counted, so WriteBlock stays at 9 + 3 = 12.
    int length;             // request length before framing
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EncoderCase; otherwise a failing case is printed as raw bytes.
std::ostream& operator<< (std::ostream& os, const EncoderCase& c) { return os << c.name; }

class EncoderOnTheWire : public ::testing::TestWithParam<EncoderCase> {};

TEST_P (EncoderOnTheWire, BusReceivesTheExactRequest)
{
    const auto sent = Send (GetParam().build);

    // The literal passes through FromHex and ToHex so that both sides have the same spacing and
    // case.
    EXPECT_EQ (sent.request, ToHex (FromHex (GetParam().request)));
    EXPECT_EQ (sent.length, GetParam().length);
    EXPECT_EQ (sent.badFrames, 0);
    EXPECT_TRUE (sent.responseClearedByEncoder);
}

// The commas of a builder call survive the preprocessor only because they stand inside its
// parentheses. The body is a statement, not an expression, which lets a row wrap a call in
// EXPECT_TRUE.
#define ROW(name, body, request, length) EncoderCase { name, [] (KNetMessage& m) { body; }, request, length }

// Levels are linear gain times 8388607, truncated: -6 dB gives 4204262.7, sent as 40 26 E6. Above
// 0 dB the word stays at full scale. Delays count 48 steps per millisecond, so 85 ms is 4080, or
// 0F F0. Optional gain goes out in tenths, held between 0 and 180 (B4), while the Gen1 form sends
// step 1, 2 or 3 for 6, 12 or 18 and 0 for the 7 tried here.
INSTANTIATE_TEST_SUITE_P (Levels, EncoderOnTheWire, ::testing::Values (
    ROW ("Level0dB",            B::SetLevel (m, kSpeaker, 0.0f),    "05 10 01 00 7F FF FF", 10),
    ROW ("LevelMinus6",         B::SetLevel (m, kSpeaker, -6.0f),   "05 10 01 00 40 26 E6", 10),
    ROW ("LevelMinus20",        B::SetLevel (m, kSpeaker, -20.0f),  "05 10 01 00 0C CC CC", 10),
    ROW ("LevelMinus3",         B::SetLevel (m, kSpeaker, -3.0f),   "05 10 01 00 5A 9D F6", 10),
    ROW ("LevelAbove0IsLimited", B::SetLevel (m, kSpeaker, 3.0f),   "05 10 01 00 7F FF FF", 10),
    ROW ("Delay1ms",            B::SetDelay (m, kSpeaker, 1.0f),    "05 10 02 00 00 00 30", 10),
    ROW ("Delay051msFloors",    B::SetDelay (m, kSpeaker, 0.51f),   "05 10 02 00 00 00 18", 10),
    ROW ("Delay85ms",           B::SetDelay (m, kSpeaker, 85.0f),   "05 10 02 00 00 0F F0", 10),
    // ms x 48 in single precision reaches 5126.5 here and rounds up (double gives 5126).
    ROW ("DelaySinglePrecision", B::SetDelay (m, kSpeaker, 106.80207824707031f), "05 10 02 00 00 14 07", 10),
    ROW ("OptionalGainNegative", B::SetOptionalGain (m, kSpeaker, -1.0f), "05 10 01 09 00 00 00", 10),
    ROW ("OptionalGainTenths",  B::SetOptionalGain (m, kSpeaker, 6.5f),  "05 10 01 09 00 00 41", 10),
    ROW ("OptionalGainLimited", B::SetOptionalGain (m, kSpeaker, 25.0f), "05 10 01 09 00 00 B4", 10),
    ROW ("OptionalGainGen1Off", B::SetOptionalGainGen1 (m, kSpeaker, 7.0f),  "05 10 01 FF 00 00 00", 10),
    ROW ("OptionalGainGen1_6",  B::SetOptionalGainGen1 (m, kSpeaker, 6.0f),  "05 10 01 FF 00 00 01", 10),
    ROW ("OptionalGainGen1_12", B::SetOptionalGainGen1 (m, kSpeaker, 12.0f), "05 10 01 FF 00 00 02", 10),
    ROW ("OptionalGainGen1_18", B::SetOptionalGainGen1 (m, kSpeaker, 18.0f), "05 10 01 FF 00 00 03", 10)));

// Payload widths differ by command: 10 carries a three-byte value, so 70000 goes out whole as 01
// 11 70, while 3B carries 85 as 00 55. Roll-off sends half the magnitude, and -24 and -25 both end
// as 0C. The LFE crossover takes no frequency and sends 78, which is 120.
INSTANTIATE_TEST_SUITE_P (Crossovers, EncoderOnTheWire, ::testing::Values (
    ROW ("SubwooferCrossover",  B::SetSubwooferCrossover (m, kSpeaker, 85),   "05 10 03 00 00 00 55", 10),
    ROW ("SubwooferCrossoverWide", B::SetSubwooferCrossover (m, kSpeaker, 70000), "05 10 03 00 01 11 70", 10),
    ROW ("LfeCrossover",        B::SetLfeCrossover (m, kSpeaker),             "05 10 03 04 00 00 78", 10),
    ROW ("Crossover",           B::SetCrossover (m, kSpeaker, 80),            "05 3B 00 50", 7),
    ROW ("CrossoverGen2",       B::SetCrossoverGen2 (m, kSpeaker, 85),        "05 3B 00 55", 7),
    ROW ("SubwooferCrossoverGen2FullBand", B::SetSubwooferCrossoverGen2 (m, kSpeaker, 1), "05 3B 00 01", 7),
    ROW ("ExtensionCrossover",  B::SetExtensionCrossover (m, kSpeaker, 45),   "05 4B 00 00 00 2D", 9),
    ROW ("MonitorFullBand",     B::SetMonitorFullBand (m, kSpeaker, 1),       "05 3D 00 01", 7),
    ROW ("MonitorFullBandBroadcast", B::SetMonitorFullBand (m, 0xFF, 0),      "FF 3D 00 00", 7),
    ROW ("SubwooferBypassBroadcast", B::SetSubwooferBypass (m, 0xFF, 1),      "FF 2D 01", 6),
    ROW ("RollOffEven",         B::SetRollOff (m, kSpeaker, -24),             "05 10 08 00 00 00 0C", 10),
    ROW ("RollOffOddTruncates", B::SetRollOff (m, kSpeaker, -25),             "05 10 08 00 00 00 0C", 10),
    ROW ("Param0281",           B::SetParam0281 (m, kSpeaker),                "05 10 02 81 00 00 03", 10),
    ROW ("PassThroughOff",      B::SetPassThroughOff (m, kSpeaker),           "05 16 00", 6),
    ROW ("PassThroughOn",       B::SetPassThroughOn (m, kSpeaker),            "05 16 01", 6)));

// Negative values are sign-extended over four bytes: -75 is FF FF FF B5. SetQvzGen1 sends its
// second argument first, so (0x3C, 0x02) becomes 02 00 3C. A read sets the top bit of the first
// payload byte, 82 85 against 02 85 for the write, and carries no value.
INSTANTIATE_TEST_SUITE_P (Qvz, EncoderOnTheWire, ::testing::Values (
    ROW ("QvzDelayNegative",    B::SetQvzDelay (m, kSpeaker, -75),            "05 3A 01 FF FF FF B5", 10),
    ROW ("QvzDelayPositive",    B::SetQvzDelay (m, kSpeaker, 30),             "05 3A 01 00 00 00 1E", 10),
    ROW ("QvzSensitivity",      B::SetQvzSensitivity (m, kSpeaker, -68),      "05 3A 02 FF FF FF BC", 10),
    ROW ("QvzSensitivity61",    B::SetQvzSensitivity (m, kSpeaker, -61),      "05 3A 02 FF FF FF C3", 10),
    // Divisors 0xFF and 0xFF00 (not 0x100 and 0x10000) show above 254.
    ROW ("QvzDelayOddDivisors", B::SetQvzDelay (m, kSpeaker, 300),            "05 3A 01 00 00 01 2C", 10),
    ROW ("QvzWord3Broadcast",   B::BroadcastQvzWord3 (m, 7),                  "FF 3A 03 07", 7),
    ROW ("QvzGen1",             B::SetQvzGen1 (m, kSpeaker, 0x3C, 0x02),      "05 10 02 85 02 00 3C", 10),
    ROW ("ReadQvzGen1",         B::ReadQvzGen1 (m, kSpeaker),                 "05 10 82 85", 7),
    ROW ("ReadLatency",         B::ReadLatency (m, kSpeaker),                 "05 10 82 84", 7)));

// The high digit of the first payload byte is the input. Channel 4 switches the low digit to 0 and
// sends 01; the lower channels keep digit 1 and send their number, and the 9 tried here sends 0.
// The channel map packs two bits per entry, the first lowest: 1, 2, 3, 0 gives 1 + 8 + 48 = 0x39.
// In LFE routing, redirect picks 80 out of 0x87 instead of 07, even when plus10 has already set
// the mode byte to 02.
INSTANTIATE_TEST_SUITE_P (Inputs, EncoderOnTheWire, ::testing::Values (
    ROW ("Input4Channel4",      B::SetInput4AesChannel (m, kSpeaker, 4),      "05 0D 40 01", 7),
    ROW ("Input4Channel2",      B::SetInput4AesChannel (m, kSpeaker, 2),      "05 0D 41 02", 7),
    ROW ("Input4Channel0",      B::SetInput4AesChannel (m, kSpeaker, 0),      "05 0D 41 00", 7),
    ROW ("Input1Channel3",      B::SetInput1AesChannel (m, kSpeaker, 3),      "05 0D 11 03", 7),
    ROW ("Input2Channel4",      B::SetInput2AesChannel (m, kSpeaker, 4),      "05 0D 20 01", 7),
    ROW ("Input3ChannelOutOfRange", B::SetInput3AesChannel (m, kSpeaker, 9),  "05 0D 31 00", 7),
    ROW ("ChannelMap",          B::SetInputChannelMap (m, kSpeaker, 1, 2, 3, 0), "05 18 40 00 39", 8),
    ROW ("ChannelMapKeepsTwoBits", B::SetInputChannelMap (m, kSpeaker, 7, 0, 0, 6), "05 18 40 00 83", 8),
    ROW ("LfePlain",            B::SetLfeRouting (m, kSpeaker, 0x87, false, false), "05 11 00 07", 7),
    ROW ("LfeRedirect",         B::SetLfeRouting (m, kSpeaker, 0x87, false, true),  "05 11 01 80", 7),
    ROW ("LfePlus10",           B::SetLfeRouting (m, kSpeaker, 0x87, true, false),  "05 11 02 07", 7),
    ROW ("LfePlus10Redirect",   B::SetLfeRouting (m, kSpeaker, 0x87, true, true),   "05 11 02 80", 7)));

// Option 3C reduces any nonzero value to 1, as the 5 shows, while option 3E sends 0A for on. In
// option 40 the mode decides which values survive: 1 keeps the first, 2 the second, 3 and 4 both,
// and 5 neither, with zeros in the empty places.
INSTANTIATE_TEST_SUITE_P (Misc, EncoderOnTheWire, ::testing::Values (
    ROW ("ReadStatus",          B::ReadStatus (m, kSpeaker),                  "05 17 04", 6),
    ROW ("Reset",               B::Reset (m, kSpeaker),                       "05 17 01", 6),
    ROW ("ReadBarcode",         EXPECT_TRUE (B::ReadBarcode (m, kSpeaker)),   "05 19 01", 6),
    ROW ("Option3COn",          B::SetOption3C (m, kSpeaker, 5),              "05 3C 00 01", 7),
    ROW ("Option3COff",         B::SetOption3C (m, kSpeaker, 0),              "05 3C 00 00", 7),
    ROW ("Option3EOn",          B::SetOption3E (m, kSpeaker, 1),              "05 3E 00 0A", 7),
    ROW ("Option40First",       B::SetOption40 (m, kSpeaker, 9, 1, 0x11, 0x22), "05 40 09 01 11 00", 9),
    ROW ("Option40Second",      B::SetOption40 (m, kSpeaker, 9, 2, 0x11, 0x22), "05 40 09 02 00 22", 9),
    ROW ("Option40Both3",       B::SetOption40 (m, kSpeaker, 9, 3, 0x11, 0x22), "05 40 09 03 11 22", 9),
    ROW ("Option40Both4",       B::SetOption40 (m, kSpeaker, 9, 4, 0x11, 0x22), "05 40 09 04 11 22", 9),
    ROW ("Option40Neither",     B::SetOption40 (m, kSpeaker, 9, 5, 0x11, 0x22), "05 40 09 05 00 00", 9)));

// After the slot byte come three-byte words: C, the sample rate, A and K, and for a biquad also S
// and P. The two 1 kHz rows share their first four words, so a change to one builder's maths shows
// against the other. The precision rows pin a last-bit difference that must survive any tidying of
// float and double.
INSTANTIATE_TEST_SUITE_P (Filters, EncoderOnTheWire, ::testing::Values (
    ROW ("Notch1kHz",           B::SetNotch (m, kSpeaker, 2, 1000.0f, -6.0f, 2.0f, 48000),
         "05 10 05 02 81 18 57 00 BB 80 20 13 73 77 E2 93", 19),
    // The notch forms pi x F / Nyquist in single precision: K ends in 02 (01 in double).
    ROW ("NotchSinglePrecisionBandwidth", B::SetNotch (m, kSpeaker, 1, 333.3f, -6.0f, 1.3f, 12000),
         "05 10 05 01 81 F1 BA 00 2E E0 20 13 73 6F E0 02", 19),
    ROW ("ReadNotch",           B::ReadNotch (m, kSpeaker, 3),                "05 10 85 03", 7),
    ROW ("Biquad1kHz",          B::SetBiquad (m, kSpeaker, 4, 1000.0f, -6.0f, 2.0f, 48000),
         "05 10 07 04 81 18 57 00 BB 80 20 13 73 77 E2 93 10 B5 14 2C D9 B9", 25),
    // Negative K loses its low byte in the single-precision step; 7E goes out escaped.
    ROW ("Biquad10kHzNegativeK", B::SetBiquad (m, kSpeaker, 1, 10000.0f, -6.0f, 0.7f, 48000),
         "05 10 07 01 DE DF 05 00 BB 80 20 13 73 EC B5 00 7B A3 74 7E 89 A4", 25),
    // The biquad forms everything in double: K ends in 73 (74 in single precision).
    ROW ("BiquadDoublePrecisionBandwidth", B::SetBiquad (m, kSpeaker, 1, 3141.6f, -6.0f, 7.7f, 96000),
         "05 10 07 01 82 B2 42 01 77 00 20 13 73 7C A0 73 1A 22 49 1D 31 1D", 25)));

// The flags choose the mode byte, and the mode decides what follows. Noise and capture end after
// the level; a tone adds a frequency word of about 274.5 per hertz, so 300 gives 01 41 B2 and must
// not be cut to a byte, which would make it 44. Quiet tones at levels -1 and -3 both send 00 00
// 06. Gen2 sends the level as a signed number, but 0 becomes 16 and 261 keeps only its low byte,
// 05. Its frequency word stays at 400 (01 90) unless the tone flag is set.
INSTANTIATE_TEST_SUITE_P (SignalModes, EncoderOnTheWire, ::testing::Values (
    ROW ("QJNoise",             QJMonitor (m, 3, Flags::Of ({ 1 }), -6, 0),   "05 05 02 40 00 03 40 26 E6", 12),
    ROW ("QJNoiseByF2",         QJMonitor (m, 3, Flags::Of ({ 2, 3, 6 }), 2, 0), "05 05 02 40 00 03 7F FF FF", 12),
    ROW ("QJCapture",           QJMonitor (m, 2, Flags::Of ({ 5 }), 0, 0),    "05 05 05 40 00 02 7F FF FF", 12),
    ROW ("QJToneQuiet",         QJMonitor (m, 1, Flags::Of ({ 4, 2 }), -1, 46), "05 05 00 40 00 01 00 00 06 00 31 53", 15),
    ROW ("QJNoSignal",          QJMonitor (m, 5, Flags::Of ({}), 0, 85),      "05 05 00 40 00 00 0A 2A DA 00 5B 25", 15),
    ROW ("SubTone85",           Subwoofer (m, Flags::Of ({ 1 }), 0, 85),      "05 05 00 40 00 03 04 8A A7 00 5B 25", 15),
    ROW ("SubTone300NotWrapped", Subwoofer (m, Flags::Of ({ 1 }), 0, 300),    "05 05 00 40 00 03 04 8A A7 01 41 B2", 15),
    ROW ("SubToneQuiet",        Subwoofer (m, Flags::Of ({ 4 }), -3, 46),     "05 05 00 40 00 FF 00 00 06 00 31 53", 15),
    ROW ("SubNoise",            Subwoofer (m, Flags::Of ({ 2 }), -6, 0),      "05 05 01 40 00 FF 40 26 E6", 12),
    ROW ("SubCaptureLimited",   Subwoofer (m, Flags::Of ({ 5 }), 3, 0),       "05 05 05 40 00 FF 7F FF FF", 12),
    ROW ("SubF6Alone",          Subwoofer (m, Flags::Of ({ 6 }), 0, 85),      "05 05 00 40 00 83 04 8A A7 00 5B 25", 15),
    ROW ("SubF6WithF8",         Subwoofer (m, Flags::Of ({ 6, 8 }), 0, 85),   "05 05 00 40 00 00 04 8A A7 00 5B 25", 15),
    ROW ("SubF7",               Subwoofer (m, Flags::Of ({ 1, 7 }), 0, 85),   "05 05 00 40 00 83 04 8A A7 00 5B 25", 15),
    ROW ("Gen1AllOutputs",      Gen1 (m, Flags::Of ({ 2, 7, 8, 9 }), 0),      "05 05 04 80 00 E3", 9),
    ROW ("Gen1NormalAll",       Gen1 (m, Flags::Of ({ 6, 7, 8, 9 }), 0),      "05 05 06 80 00 E3", 9),
    ROW ("Gen1F6Alone",         Gen1 (m, Flags::Of ({ 6 }), 0),               "05 05 06 80 00 03", 9),
    ROW ("Gen1F5Alone",         Gen1 (m, Flags::Of ({ 5 }), 0),               "05 05 05 80 00 03", 9),
    ROW ("Gen1NoFlag",          Gen1 (m, Flags::Of ({}), 0),                  "05 05 06 80 00 00", 9),
    ROW ("Gen1F9Normal",        Gen1 (m, Flags::Of ({ 9 }), 0),               "05 05 06 80 00 23", 9),
    ROW ("Gen1Tone",            Gen1 (m, Flags::Of ({ 4 }), 1000),            "05 05 00 80 00 03 04 8A A7 04 30 54", 15),
    ROW ("Gen2NoiseNegative",   Gen2 (m, Flags::Of ({ 1 }), false, false, -10, 0),  "05 05 04 80 00 00 FF FF F6 00 01 90 00 02 DA", 18),
    ROW ("Gen2NoiseZero",       Gen2 (m, Flags::Of ({ 2 }), false, false, 0, 0),    "05 05 04 80 00 00 00 00 16 00 01 90 00 02 DA", 18),
    ROW ("Gen2NoisePositive",   Gen2 (m, Flags::Of ({ 2 }), false, false, 261, 0),  "05 05 04 80 00 00 00 00 05 00 01 90 00 02 DA", 18),
    ROW ("Gen2Tone",            Gen2 (m, Flags::Of ({ 4 }), false, false, -10, 1000), "05 05 08 80 00 00 00 00 16 00 03 E8 00 02 DA", 18),
    ROW ("Gen2Measurement",     Gen2 (m, Flags::Of ({ 5, 7, 8, 9 }), false, false, 0, 0), "05 05 05 9C 00 00 00 00 16 00 01 90 00 02 DA", 18),
    ROW ("Gen2NoSignal",        Gen2 (m, Flags::Of ({ 6 }), false, false, -10, 1000), "05 05 04 1C 00 00 FF FF EA 00 01 90 00 02 DA", 18),
    ROW ("Gen2X1",              Gen2 (m, Flags::Of ({}), true, false, 0, 0),    "05 05 04 20 00 01 FF FF EA 00 01 90 00 02 DA", 18),
    ROW ("Gen2X1X2",            Gen2 (m, Flags::Of ({}), true, true, 0, 0),     "05 05 04 20 00 03 FF FF EA 00 01 90 00 02 DA", 18),
    ROW ("Gen2X2",              Gen2 (m, Flags::Of ({}), false, true, 0, 0),    "05 05 04 20 00 02 FF FF EA 00 01 90 00 02 DA", 18)));

// These builders report whether they could build the request, so each row checks that too. A null
// block of length 0 is accepted and sends the address alone. A name is followed by a zero byte,
// which an empty name still sends.
INSTANTIATE_TEST_SUITE_P (Service, EncoderOnTheWire, ::testing::Values (
    ROW ("ReadMemory",          EXPECT_TRUE (S::ReadMemory (m, kSpeaker, 1, 2, 3, 4)), "05 07 01 02 03 04", 9),
    ROW ("EraseSector",         EXPECT_TRUE (S::EraseSector (m, kSpeaker, 1, 2, 3)),   "05 15 30 01 02 03", 9),
    ROW ("WriteBlock",          EXPECT_TRUE (S::WriteBlock (m, kSpeaker, 1, 2, 3, kBlock, 3)), "05 15 06 01 02 03 AA 7E CC", 12),
    ROW ("WriteEmptyBlock",     EXPECT_TRUE (S::WriteBlock (m, kSpeaker, 1, 2, 3, nullptr, 0)), "05 15 06 01 02 03", 9),
    ROW ("WriteNameEmpty",      EXPECT_TRUE (S::WriteName (m, kSpeaker, "", 0)),        "05 15 19 00 00", 8),
    ROW ("WriteName",           EXPECT_TRUE (S::WriteName (m, kSpeaker, "K2", 2)),      "05 15 19 00 4B 32 00", 10)));

#undef ROW

// Filter terms read back from the wire describe the filter asked for:
// C = -cos(2 pi F / R), S = sin(2 pi F / R), A = half the linear gain,
// K the bandwidth and P = sqrt(1 - K^2).
struct BiquadWord
{
    // Reads a big-endian 24-bit two's complement word as a fraction of full scale, 7F FF FF being
    // 1.0. For 81 18 57, 8460375 - 16777216 = -8316841, or about -0.99144. The caller must make
    // sure that at + 2 lies inside p.
    static double Signed (const std::vector<uint8_t>& p, size_t at)
    {
        int32_t w = (p[at] << 16) | (p[at + 1] << 8) | p[at + 2];
        if (w & 0x800000)
            w -= 0x1000000;
        return w / 8388607.0;
    }
};

TEST (KNetCommandBuilder, BiquadTermsDescribeTheRequestedFilter)
{
    struct Row { float hz, dB, q; int rate; };
    for (const auto& row : { Row { 50.0f, -3.0f, 1.0f, 48000 }, Row { 1000.0f, -12.0f, 4.0f, 48000 },
                             Row { 8000.0f, 0.0f, 2.0f, 96000 }, Row { 120.0f, -20.0f, 10.0f, 12000 } })
    {
        const auto sent = Send ([&] (KNetMessage& m) { B::SetBiquad (m, kSpeaker, 0, row.hz, row.dB, row.q, row.rate); });
        // Leaves the six words behind the register and slot bytes, starting at offsets 0, 3, 6, 9,
        // 12 and 15. The size must be asserted because the reads below index without a check.
        const auto p = PayloadOf (sent, 2);
        ASSERT_EQ (p.size(), 18u);

        const double w = 2.0 * M_PI * row.hz / row.rate;
        EXPECT_NEAR (BiquadWord::Signed (p, 0), -std::cos (w), 1e-6) << row.hz;
        // The rate is a plain integer, not a fraction, so it must match exactly.
        EXPECT_EQ (((p[3] << 16) | (p[4] << 8) | p[5]), row.rate);
        EXPECT_NEAR (BiquadWord::Signed (p, 6), 0.5 * std::pow (10.0, row.dB / 20.0), 1e-6) << row.hz;
        EXPECT_NEAR (BiquadWord::Signed (p, 12), std::sin (w), 1e-6) << row.hz;
        // K carries the bandwidth w / Q as (1 - tan(w / 2Q)) / (1 + tan(w / 2Q)).
        const double k = BiquadWord::Signed (p, 9);
        // (1 - k) / (1 + k) undoes the formula and gives tan (w / 2Q), from which Q follows. The
        // tolerance is relative, since the Q values run from 1 to 10.
        EXPECT_NEAR (w / (2.0 * std::atan ((1 - k) / (1 + k))), row.q, row.q * 1e-3) << row.hz;
        // Looser than the other terms: for narrow bands k is close to 1, where the square root
        // magnifies the rounding of k about nine times.
        EXPECT_NEAR (BiquadWord::Signed (p, 15), std::sqrt (1 - k * k), 1e-4) << row.hz;
    }
}
