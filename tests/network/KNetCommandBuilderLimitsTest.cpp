// Values no loudspeaker can take (NaN, infinities, Q <= 0, frequencies at or
// past Nyquist, sample rates without a band) must reach the wire as the
// nearest value it can take, never as bytes of an undefined conversion.
#include "EncoderWire.h"
#include "network/KNetCommandBuilder.h"
#include "network/KNetServiceCommandBuilder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace EncoderWire;
using B = KNetCommandBuilder;

namespace
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The largest float under 24000, about 23999.998: half of the 48 kHz rate is itself no longer
    // a usable frequency.
    const float kJustBelowNyquist48k = std::nextafter (24000.0f, 0.0f);

    // Reads three bytes, high byte first, as a signed fraction. 7F FF FF gives 1.0 and FF FF FF
    // gives -1 / 8388607. 80 00 00 comes out slightly below -1, so a check for more than -1 rules
    // it out. The caller must make sure that at + 2 is inside the payload.
    double SignedWord (const std::vector<uint8_t>& p, size_t at)
    {
        int32_t w = (p[at] << 16) | (p[at + 1] << 8) | p[at + 2];
        // Bit 23 is the sign, so subtracting 2^24 turns the unsigned value into its two's
        // complement meaning.
        if (w & 0x800000)
            w -= 0x1000000;
        return w / 8388607.0;
    }
}

//==============================================================================
struct UnsafeCase
{
    const char* name;
    Build build;
    // Expected request in hex, from the address byte on and without the framing.
    const char* request;
};

// GoogleTest prints parameters through this operator, so a failure shows the row's name instead of
// the raw bytes of the struct.
std::ostream& operator<< (std::ostream& os, const UnsafeCase& c) { return os << c.name; }

class UnsafeValueOnTheWire : public ::testing::TestWithParam<UnsafeCase> {};

TEST_P (UnsafeValueOnTheWire, GoesOutAsTheNearestValueTheLoudspeakerTakes)
{
    const auto sent = Send (GetParam().build);
    // The expected text is parsed and printed again, so its spacing and letter case do not matter.
    EXPECT_EQ (sent.request, ToHex (FromHex (GetParam().request)));
    EXPECT_EQ (sent.badFrames, 0);
}

// Wraps one builder call in a lambda without captures. The commas in the call do not split the
// macro argument because they stand inside the call's parentheses.
#define ROW(name, body, request) UnsafeCase { name, [] (KNetMessage& m) { body; }, request }

// In the notch rows the bytes after the index are the words C, R, A and K: 00 BB 80 is the rate
// 48000, and the gain is the word after it. 13 dB is already past what that word holds and sends
// the same FF FF FF as plus infinity, while minus infinity sends 0. C, R and K are equal in the
// three rows, so a bad gain must not disturb its neighbours.
INSTANTIATE_TEST_SUITE_P (Values, UnsafeValueOnTheWire, ::testing::Values (
    // An undefined level is silence, never full scale.
    ROW ("LevelNaNIsSilence",     B::SetLevel (m, kSpeaker, kNaN),   "05 10 01 00 00 00 00"),
    ROW ("LevelPlusInfIs0dB",     B::SetLevel (m, kSpeaker, kInf),   "05 10 01 00 7F FF FF"),
    ROW ("LevelMinusInfIsSilence", B::SetLevel (m, kSpeaker, -kInf), "05 10 01 00 00 00 00"),
    ROW ("DelayNaNIsNone",        B::SetDelay (m, kSpeaker, kNaN),   "05 10 02 00 00 00 00"),
    ROW ("DelayNegativeIsNone",   B::SetDelay (m, kSpeaker, -3.0f),  "05 10 02 00 00 00 00"),
    ROW ("DelayInfIsLongest",     B::SetDelay (m, kSpeaker, kInf),   "05 10 02 00 FF FF FF"),
    ROW ("DelayPast24BitsIsLongest", B::SetDelay (m, kSpeaker, 1.0e9f), "05 10 02 00 FF FF FF"),
    ROW ("OptionalGainNaN",       B::SetOptionalGain (m, kSpeaker, kNaN),  "05 10 01 09 00 00 00"),
    ROW ("OptionalGainInf",       B::SetOptionalGain (m, kSpeaker, kInf),  "05 10 01 09 00 00 B4"),
    ROW ("OptionalGainMinusInf",  B::SetOptionalGain (m, kSpeaker, -kInf), "05 10 01 09 00 00 00"),
    ROW ("OptionalGainGen1NaN",   B::SetOptionalGainGen1 (m, kSpeaker, kNaN), "05 10 01 FF 00 00 00"),
    // Filter gains past the 24-bit word saturate instead of wrapping into a cut.
    ROW ("NotchGainPast24Bits",   B::SetNotch (m, kSpeaker, 2, 1000.0f, 13.0f, 2.0f, 48000),
         "05 10 05 02 81 18 57 00 BB 80 FF FF FF 77 E2 93"),
    ROW ("NotchGainPlusInf",      B::SetNotch (m, kSpeaker, 2, 1000.0f, kInf, 2.0f, 48000),
         "05 10 05 02 81 18 57 00 BB 80 FF FF FF 77 E2 93"),
    ROW ("NotchGainMinusInf",     B::SetNotch (m, kSpeaker, 2, 1000.0f, -kInf, 2.0f, 48000),
         "05 10 05 02 81 18 57 00 BB 80 00 00 00 77 E2 93"),
    ROW ("BiquadGainPlusInf",     B::SetBiquad (m, kSpeaker, 4, 1000.0f, kInf, 2.0f, 48000),
         "05 10 07 04 81 18 57 00 BB 80 FF FF FF 77 E2 93 10 B5 14 2C D9 B9")));

#undef ROW

//==============================================================================
// Filter arguments outside what a processor runs go out exactly like the
// nearest argument it does run.
struct FilterClampCase
{
    const char* name;
    // The arguments as a caller might pass them.
    float hz, dB, q;
    int rate;
    // The arguments they must be equivalent to. Both sets go through the same builder, so no
    // expected bytes have to be written down here.
    float clampedHz, clampedDB, clampedQ;
    int clampedRate;
};

std::ostream& operator<< (std::ostream& os, const FilterClampCase& c) { return os << c.name; }

class FilterArgumentClamp : public ::testing::TestWithParam<FilterClampCase> {};

TEST_P (FilterArgumentClamp, NotchAndBiquadSendTheClampedFilter)
{
    const auto& c = GetParam();
    const auto notch = Send ([&] (KNetMessage& m) { B::SetNotch (m, kSpeaker, 1, c.hz, c.dB, c.q, c.rate); });
    const auto notchRef = Send ([&] (KNetMessage& m) { B::SetNotch (m, kSpeaker, 1, c.clampedHz, c.clampedDB, c.clampedQ, c.clampedRate); });
    EXPECT_EQ (notch.request, notchRef.request);
    // Address, command, 05 and index plus four 3-byte words make 16 bytes, and the length counts 3
    // more. The biquad below has two more words, hence 25. A clamped argument must not change
    // either length.
    EXPECT_EQ (notch.length, 19);

    const auto biquad = Send ([&] (KNetMessage& m) { B::SetBiquad (m, kSpeaker, 1, c.hz, c.dB, c.q, c.rate); });
    const auto biquadRef = Send ([&] (KNetMessage& m) { B::SetBiquad (m, kSpeaker, 1, c.clampedHz, c.clampedDB, c.clampedQ, c.clampedRate); });
    EXPECT_EQ (biquad.request, biquadRef.request);
    EXPECT_EQ (biquad.length, 25);
}

// Each row spoils one argument and leaves the others as they are, so a mismatch points at a single
// clamp. Rate 2 is the smallest whole rate with a band of at least 1 Hz below Nyquist; 1000 Hz
// lies past that band, so the frequency is limited as well, in the same way on both sides.
INSTANTIATE_TEST_SUITE_P (Arguments, FilterArgumentClamp, ::testing::Values (
    // A gain that is no number makes the filter flat.
    FilterClampCase { "GainNaNIsFlat",       1000.0f, kNaN, 2.0f, 48000,    1000.0f, 0.0f, 2.0f, 48000 },
    // Q of 0 or less (or no number) is the smallest Q the models keep.
    FilterClampCase { "QZero",               1000.0f, -6.0f, 0.0f, 48000,   1000.0f, -6.0f, 0.1f, 48000 },
    FilterClampCase { "QNegative",           1000.0f, -6.0f, -2.0f, 48000,  1000.0f, -6.0f, 0.1f, 48000 },
    FilterClampCase { "QNaN",                1000.0f, -6.0f, kNaN, 48000,   1000.0f, -6.0f, 0.1f, 48000 },
    // Frequencies stay in 0 .. just below Nyquist.
    FilterClampCase { "FrequencyNaN",        kNaN, -6.0f, 2.0f, 48000,      0.0f, -6.0f, 2.0f, 48000 },
    FilterClampCase { "FrequencyNegative",   -100.0f, -6.0f, 2.0f, 48000,   0.0f, -6.0f, 2.0f, 48000 },
    FilterClampCase { "FrequencyAtNyquist",  24000.0f, -6.0f, 2.0f, 48000,  kJustBelowNyquist48k, -6.0f, 2.0f, 48000 },
    FilterClampCase { "FrequencyPastNyquist", 30000.0f, -6.0f, 2.0f, 48000, kJustBelowNyquist48k, -6.0f, 2.0f, 48000 },
    FilterClampCase { "FrequencyInf",        kInf, -6.0f, 2.0f, 48000,      kJustBelowNyquist48k, -6.0f, 2.0f, 48000 },
    // A sample rate without a band below Nyquist, or past 24 bits.
    FilterClampCase { "RateZero",            1000.0f, -6.0f, 2.0f, 0,       1000.0f, -6.0f, 2.0f, 2 },
    FilterClampCase { "RateNegative",        1000.0f, -6.0f, 2.0f, -48000,  1000.0f, -6.0f, 2.0f, 2 },
    FilterClampCase { "RatePast24Bits",      1000.0f, -6.0f, 2.0f, 0x2000000, 1000.0f, -6.0f, 2.0f, 0xFFFFFF }));

//==============================================================================
// A filter wider than the band (bandwidth term past pi/2) once sent a wrapped
// K and no P at all. It must go out as a valid, very wide filter: K just above
// -1 and P = sqrt(1 - K^2), and every wider request as that same filter.
TEST (KNetCommandBuilder, FilterWiderThanTheBandGoesOutAsTheWidestValidOne)
{
    struct Row { float hz, q; };
    // The first three rows are wide because Q is small for so high a frequency. The last two have
    // a Q barely above 0, which a check for Q <= 0 alone would let through.
    const Row rows[] = { { 10000.0f, 0.1f }, { 20000.0f, 0.3f }, { 23999.0f, 0.5f },
                         { 5000.0f, 1.0e-30f }, { 10000.0f, std::numeric_limits<float>::denorm_min() } };

    // K bytes of the first row. The later rows must match them exactly, which shows that the limit
    // does not depend on how far a request goes past it.
    std::vector<uint8_t> widestK;
    for (const auto& row : rows)
    {
        const auto sent = Send ([&] (KNetMessage& m) { B::SetBiquad (m, kSpeaker, 0, row.hz, -6.0f, row.q, 48000); });
        // Skips the command's 07 and the index. The 18 bytes left are six words, with K at offset
        // 9 and P at offset 15.
        const auto p = PayloadOf (sent, 2);
        ASSERT_EQ (p.size(), 18u) << row.hz;

        const double k = SignedWord (p, 9);
        const double pTerm = SignedWord (p, 15);
        // K must stay strictly above -1, because at -1 the term P = sqrt(1 - K^2) would be 0.
        EXPECT_GT (k, -1.0) << row.hz;
        EXPECT_LT (k, -0.99) << row.hz;
        EXPECT_GT (pTerm, 0.0) << row.hz;
        // The relation holds for ordinary filters too: the biquad row for 1000 Hz and Q 2 above
        // has K = 0.9366 and P = 0.3504, and 0.8772 + 0.1228 = 1.
        EXPECT_NEAR (k * k + pTerm * pTerm, 1.0, 1e-4) << row.hz;

        const std::vector<uint8_t> kBytes (p.begin() + 9, p.begin() + 12);
        if (widestK.empty())
            widestK = kBytes;
        EXPECT_EQ (ToHex (kBytes), ToHex (widestK)) << row.hz;

        // The notch has the same first four words, so K is again at offset 9, but it carries no P
        // to check.
        const auto notch = Send ([&] (KNetMessage& m) { B::SetNotch (m, kSpeaker, 0, row.hz, -6.0f, row.q, 48000); });
        const auto n = PayloadOf (notch, 2);
        ASSERT_EQ (n.size(), 12u);
        EXPECT_GT (SignedWord (n, 9), -1.0) << row.hz;
        EXPECT_LT (SignedWord (n, 9), -0.99) << row.hz;
    }
}

//==============================================================================
// A subwoofer that answers ReadNotch with the C, R and A words of the last
// notch written to that index.
struct NotchMemory
{
    // The twelve bytes C, R, A and K as last written, by notch index. A new write to an index
    // replaces the old words.
    std::map<uint8_t, std::vector<uint8_t>> words;

    std::optional<KNetReplyFrame> Handle (const KNetRequestFrame& r)
    {
        // A notch write has 14 payload bytes: 05, the index and four 3-byte words. Other lengths
        // are not stored.
        if (r.command == 0x10 && r.PayloadByte (0) == 0x05 && r.payload.size() == 14)
            words[r.payload[1]] = std::vector<uint8_t> (r.payload.begin() + 2, r.payload.end());
        // 0x85 asks for a notch. An index that was never written falls through to the empty reply
        // below.
        if (r.command == 0x10 && r.PayloadByte (0) == 0x85 && words.count (r.PayloadByte (1)) != 0)
        {
            const auto& w = words[r.PayloadByte (1)];
            // Returns 9 of the 12 stored bytes. K is left out, which is why the decoder has to be
            // given it separately.
            return KNetReplyFrame { 0x09, std::vector<uint8_t> (w.begin(), w.begin() + 9) };
        }
        // Everything else is accepted without data, including the write that was just stored.
        return KNetReplyFrame { 0x09, {} };
    }
};

struct NotchRoundTrip { float hz, dB, q; int rate; };

class NotchReadBack : public ::testing::TestWithParam<NotchRoundTrip> {};

TEST_P (NotchReadBack, DecodesTheNotchTheSubwooferHolds)
{
    const auto& c = GetParam();
    SimBus bus;
    NotchMemory memory;
    bus.network.Add<ScriptedDevice> (kSpeaker, [&] (const KNetRequestFrame& r) { return memory.Handle (r); });
    ASSERT_TRUE (bus.OpenLink());

    KNetMessage message;
    B::SetNotch (message, kSpeaker, 3, c.hz, c.dB, c.q, c.rate);
    // A reference into the message, which ReadNotch reuses below, so K has to be taken out before
    // that call.
    const auto& sent = message.request.data;   // [a 10 05 index C R A K]
    // K stands at bytes 13 to 15, after four leading bytes and the three words C, R and A. It is
    // passed on as the raw 24-bit word, without extending the sign.
    const int kWord = (sent[13] << 16) | (sent[14] << 8) | sent[15];
    bus.engine->Transact (message);

    B::ReadNotch (message, kSpeaker, 3);
    bus.engine->Transact (message);

    // Values that none of the rates, frequencies or Qs here can have, so an output left unwritten
    // fails the checks.
    float hz = -1, dB = -1, q = -1;
    int rate = -1;
    ASSERT_TRUE (B::DecodeNotchReply (message, kWord, hz, dB, q, rate));
    EXPECT_EQ (rate, c.rate);
    // The 24-bit C word resolves low frequencies to a few tenths of a hertz,
    // and Q follows the decoded frequency.
    EXPECT_NEAR (hz, c.hz, std::max (0.5, c.hz * 2e-3));
    EXPECT_NEAR (dB, c.dB, 0.01);
    // Q may be off by one percent, for example 0.02 at Q 2.
    EXPECT_NEAR (q, c.q, c.q * 1e-2);
}

INSTANTIATE_TEST_SUITE_P (Notches, NotchReadBack, ::testing::Values (
    NotchRoundTrip { 1000.0f, -6.0f, 2.0f, 48000 },
    NotchRoundTrip { 45.0f, -3.0f, 0.7f, 48000 },
    NotchRoundTrip { 60.0f, -12.0f, 5.0f, 12000 },
    NotchRoundTrip { 150.0f, 0.0f, 1.4f, 24000 },
    NotchRoundTrip { 5000.0f, -20.0f, 8.0f, 96000 }));

//==============================================================================
struct BadNotchReply
{
    const char* name;
    uint8_t status;
    std::vector<uint8_t> data;
    const char* logged;     // expected log text, or nullptr for none
};

std::ostream& operator<< (std::ostream& os, const BadNotchReply& c) { return os << c.name; }

class NotchReplyRejected : public ::testing::TestWithParam<BadNotchReply> {};

TEST_P (NotchReplyRejected, LeavesTheOutputsAlone)
{
    // Created before the bus and the decoding, so that it is there when the message is logged.
    LogCapture log;
    SimBus bus;
    const auto reply = KNetReplyFrame { GetParam().status, GetParam().data };
    // Gives the same answer to every request; the lambda holds its own copy of the reply.
    bus.network.Add<ScriptedDevice> (kSpeaker, [reply] (const KNetRequestFrame&) { return std::optional<KNetReplyFrame> (reply); });
    ASSERT_TRUE (bus.OpenLink());

    KNetMessage message;
    B::ReadNotch (message, kSpeaker, 1);
    bus.engine->Transact (message);

    // Marker values that differ from what the replies carry, such as the rate 48000 (00 BB 80) in
    // the refused one. An output written before the reply was fully checked would show up here.
    float hz = 7, dB = 8, q = 9;
    int rate = 12000;
    EXPECT_FALSE (B::DecodeNotchReply (message, 0x400000, hz, dB, q, rate));
    EXPECT_EQ (hz, 7);
    EXPECT_EQ (dB, 8);
    EXPECT_EQ (q, 9);
    EXPECT_EQ (rate, 12000);
    // The log is looked at when the row names a text; for the refused reply it is not examined.
    if (GetParam().logged != nullptr)
    {
        EXPECT_TRUE (log.Contains (GetParam().logged)) << log.Lines().joinIntoString ("\n");
    }
}

// Each reply fails for one reason. The refused one carries nine well-formed bytes, so its status
// 0x0A alone must stop the decoding. The short one has 5 of the 9 bytes, and the last has all nine
// but a zero rate word.
INSTANTIATE_TEST_SUITE_P (Replies, NotchReplyRejected, ::testing::Values (
    BadNotchReply { "Refused", 0x0A, { 0x81, 0x18, 0x57, 0x00, 0xBB, 0x80, 0x20, 0x13, 0x73 }, nullptr },
    BadNotchReply { "TooShort", 0x09, { 0x81, 0x18, 0x57, 0x00, 0xBB }, "too short for a notch" },
    BadNotchReply { "NoSampleRate", 0x09, { 0x81, 0x18, 0x57, 0x00, 0x00, 0x00, 0x20, 0x13, 0x73 }, "names sample rate 0" }));

TEST (KNetCommandBuilder, NotchReplyAtTheWordLimitsDecodesToFiniteValues)
{
    // C = 0x800000 is 0 Hz, A = 0 no gain at all, K = 0x800000 the widest band.
    SimBus bus;
    // Nine bytes for C, R and A: 80 00 00, then 00 BB 80 for 48000, then a gain of zero.
    bus.network.Add<ScriptedDevice> (kSpeaker, [] (const KNetRequestFrame&) {
        return std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, { 0x80, 0x00, 0x00, 0x00, 0xBB, 0x80, 0x00, 0x00, 0x00 } });
    });
    ASSERT_TRUE (bus.OpenLink());
    KNetMessage message;
    B::ReadNotch (message, kSpeaker, 1);
    bus.engine->Transact (message);

    float hz = -1, dB = 0, q = -1;
    int rate = 0;
    ASSERT_TRUE (B::DecodeNotchReply (message, 0x800000, hz, dB, q, rate));
    EXPECT_EQ (rate, 48000);
    EXPECT_NEAR (hz, 0.0f, 0.01f);
    EXPECT_TRUE (std::isfinite (dB));
    // The logarithm of a zero gain would be minus infinity. The decoder must give a very low but
    // finite number instead, and since dB starts at 0 this also shows that it was written.
    EXPECT_LT (dB, -130.0f);
    EXPECT_TRUE (std::isfinite (q));
}

//==============================================================================
TEST (KNetServiceCommandBuilder, BlockOrNameTooLongForARequestIsNotBuiltOrSent)
{
    // When fits is false the builder must return false and leave a request of length 0.
    struct Row { const char* name; std::function<bool (KNetMessage&)> build; bool fits; int length; };
    // Static, so the lambdas below can use both without capturing them. 300 bytes are more than
    // the largest count asked for, 249, so no row reads past the end.
    static const std::vector<uint8_t> block (300, 0x11);
    static const std::string name (300, 'a');
    // A request holds at most 256 bytes. A block needs 9 of them besides its data, so 247 is the
    // last size that fits; a name needs 8, so 248 fits and 249 does not. Negative counts and null
    // pointers must be turned down in the same way.
    const Row rows[] = {
        { "LongestBlock", [] (KNetMessage& m) { return KNetServiceCommandBuilder::WriteBlock (m, kSpeaker, 0, 0, 0, block.data(), 247); }, true, 256 },
        { "BlockTooLong", [] (KNetMessage& m) { return KNetServiceCommandBuilder::WriteBlock (m, kSpeaker, 0, 0, 0, block.data(), 248); }, false, 0 },
        { "BlockNegative", [] (KNetMessage& m) { return KNetServiceCommandBuilder::WriteBlock (m, kSpeaker, 0, 0, 0, block.data(), -1); }, false, 0 },
        { "BlockWithoutData", [] (KNetMessage& m) { return KNetServiceCommandBuilder::WriteBlock (m, kSpeaker, 0, 0, 0, nullptr, 4); }, false, 0 },
        { "LongestName", [] (KNetMessage& m) { return KNetServiceCommandBuilder::WriteName (m, kSpeaker, name.c_str(), 248); }, true, 256 },
        { "NameTooLong", [] (KNetMessage& m) { return KNetServiceCommandBuilder::WriteName (m, kSpeaker, name.c_str(), 249); }, false, 0 },
        { "NameWithoutText", [] (KNetMessage& m) { return KNetServiceCommandBuilder::WriteName (m, kSpeaker, nullptr, 3); }, false, 0 },
    };

    for (const auto& row : rows)
    {
        // A new log and bus for each row, so a message or request from an earlier row cannot
        // satisfy or spoil the checks.
        LogCapture log;
        SimBus bus;
        ASSERT_TRUE (bus.OpenLink());
        KNetMessage message;
        // Left over from an earlier request: a refused build must not send it.
        B::Reset (message, kSpeaker);

        EXPECT_EQ (row.build (message), row.fits) << row.name;
        EXPECT_EQ (message.request.length, row.length) << row.name;
        // Rows that fit end here; they are built but not sent.
        if (row.fits)
            continue;
        EXPECT_TRUE (log.Contains ("does not fit a request")) << row.name;
        // Sending the refused message anyway must put nothing on the bus, since a caller may
        // ignore the builder's result.
        bus.engine->Transact (message);
        EXPECT_TRUE (bus.network.GetRequestLog().empty()) << row.name;
    }
}
