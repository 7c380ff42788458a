// The generation-1 monitors' fixed-point shelves and notches: their bytes on
// the wire, the sample-rate words they need, their limits, and what the
// simulated loudspeaker then runs.
#include "Gen1MonitorTestSupport.h"

#include "models/Gen1Filters.h"

#include <gtest/gtest.h>

namespace
{

// ---- shelf terms ---------------------------------------------------------------------------

struct ShelfCase
{
    // Becomes the test's name, so it may hold letters, digits and underscores but no spaces.
    const char* name;
    bool high;
    float frequency;
    float gain;
    // The complete message in hexadecimal, one byte per pair, as Sent() returns it.
    const char* sent;
};

class Gen1ShelfBytes : public ::testing::TestWithParam<ShelfCase> {};

TEST_P (Gen1ShelfBytes, TermsComputedFromTheLoudspeakersWord)
{
    const auto& c = GetParam();
    OnlineGen1 t (kThreewayGen1);
    // With the words already known, the setter has no question to send and the write is the single
    // message.
    t.LearnRates();

    float f = c.frequency, g = c.gain;
    if (c.high)
        t.model.SetHighShelf (0, f, g, false);
    else
        t.model.SetLowShelf (0, f, g, false);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { c.sent }));
}

// The angle is 2 * pi * frequency / word. At 48000, 0.5 Hz gives 0.000065, below the lower bound,
// and 20000 Hz gives 2.618, above the upper one. The bytes 00 BB 80 are the word 48000 itself.
INSTANTIATE_TEST_SUITE_P (
    Gen1Monitor, Gen1ShelfBytes,
    ::testing::Values (ShelfCase { "LowShelfAt100HzFlat", false, 100.0f, 0.0f, "05 10 06 01 81 AA 28 00 BB 80 3F FF FF 14 93 7E" },
                       ShelfCase { "HighShelfAt6kHzMinus3dB", true, 6000.0f, -3.0f, "05 10 06 81 CA FB 0E 00 BB 80 2D 4E FB 74 80 C4" },
                       // An angle below 0.0001: the pole is held just inside the unit circle.
                       ShelfCase { "PoleHeldBelowTheLowestAngle", false, 0.5f, 0.0f, "05 10 06 01 7F FF FE 00 BB 80 3F FF FF 00 0E A7" },
                       // Above 2.03444 (about 15.5 kHz at 48 kHz) it is held at the other side.
                       ShelfCase { "PoleHeldAboveTheHighestAngle", true, 20000.0f, 0.0f, "05 10 06 81 80 00 02 00 BB 80 3F FF FF 00 0E A7" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Gen1Monitor, ShelvesRunWhereTheyWereSet)
{
    OnlineGen1 t (kThreewayGen1_1);
    t.LearnRates();
    for (int i = 0; i < 2; ++i)
    {
        float f = 80.0f + 40.0f * (float) i, g = -2.0f - (float) i;
        t.model.SetLowShelf (i, f, g, false);
        f = 5000.0f + 3000.0f * (float) i;
        g = -1.5f * (float) (i + 1);
        t.model.SetHighShelf (i, f, g, false);
    }
    // Read back after all four shelves were written, so a write that landed in another shelf's
    // place would show.
    for (int i = 0; i < 2; ++i)
    {
        const auto low = t.device.LowShelf (i);
        EXPECT_NEAR (low.frequency, 80.0 + 40.0 * i, 0.05);
        EXPECT_NEAR (low.gainDb, -2.0 - i, 0.001);
        const auto high = t.device.HighShelf (i);
        EXPECT_NEAR (high.frequency, 5000.0 + 3000.0 * i, 0.5);
        EXPECT_NEAR (high.gainDb, -1.5 * (i + 1), 0.001);
        EXPECT_EQ (high.sampleRateWord, 48000u);
    }
}

TEST (Gen1Monitor, ShelvesFollowTheRateTheLoudspeakerReports)
{
    OnlineGen1 t (kThreewayGen1);
    // LearnRates is not called here: the setter has to ask for the word itself and compute with
    // the 44100 it gets.
    t.device.sampleRateWord = 44100;
    float f = 1000.0f, g = -6.0f;
    t.model.SetLowShelf (1, f, g, false);
    EXPECT_EQ (t.model.GetLowShelfRateWord (1), 44100);
    const auto shelf = t.device.LowShelf (1);
    EXPECT_EQ (shelf.sampleRateWord, 44100u);
    EXPECT_NEAR (shelf.frequency, 1000.0, 0.1) << "the same corner at another rate needs other terms";
}

// ---- sample-rate words ----------------------------------------------------------------------

TEST (Gen1Monitor, ShelfWordIsAskedForOnceThenKept)
{
    OnlineGen1 t (kThreewayGen1);
    float f = 6000.0f, g = -3.0f;
    t.model.SetHighShelf (1, f, g, false);
    auto sent = t.Sent();
    // The question for the word must go out before the write, because the filter terms depend on
    // the answer.
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0], "05 10 86 82");
    // 33 characters are the first 11 bytes with their spaces. They carry the same terms as the 6
    // kHz, -3 dB case above, with 82 for the second high shelf.
    EXPECT_EQ (sent[1].substr (0, 33), "05 10 06 82 CA FB 0E 00 BB 80 2D ") << "S = 00 BB 80 from the reply";
    EXPECT_EQ (t.model.GetHighShelfRateWord (1), 48000);

    t.model.SetHighShelf (1, f, g, false);
    // Sent() returns what went out since it was last called, so the earlier question is not
    // counted again.
    sent = t.Sent();
    ASSERT_EQ (sent.size(), 1u) << "the word is known now";
    EXPECT_EQ (sent[0].substr (0, 11), "05 10 06 82");
}

struct RateReadCase
{
    Gen1Class c;
    // Questions sent by two reads in a row while the word is unknown at first: 2 if the class asks
    // at each access, 1 if it keeps the answer.
    int lowShelfReadsForTwoGets;
    // Questions sent by a write after the word was learnt: 1 for the two-way, 0 for the others.
    int readsOfAKnownLowShelfWrite;
};

class Gen1LowShelfRateReads : public ::testing::TestWithParam<RateReadCase> {};

TEST_P (Gen1LowShelfRateReads, TwoWayAsksAtEveryLowShelfAccess)
{
    const auto& c = GetParam();
    OnlineGen1 t (c.c);
    float f = 0, g = 0;
    t.model.GetLowShelf (0, f, g);
    t.model.GetLowShelf (0, f, g);
    // Counts just the question for the first low shelf's word, so a write in the same list does
    // not disturb the number.
    auto reads = [] (const std::vector<std::string>& sent) {
        return (int) std::count (sent.begin(), sent.end(), std::string ("05 10 86 01"));
    };
    EXPECT_EQ (reads (t.Sent()), c.lowShelfReadsForTwoGets);

    f = 120.0f;
    g = -1.0f;
    t.model.SetLowShelf (0, f, g, false);
    const auto sent = t.Sent();
    EXPECT_EQ (reads (sent), c.readsOfAKnownLowShelfWrite);
    // Whether or not a question came first, the write is the last message.
    EXPECT_EQ (sent.back().substr (0, 11), "05 10 06 01");

    // High shelves and notches ask only while the word is unknown, in every class.
    float q = 0;
    t.model.GetHighShelf (0, f, g);
    t.model.GetHighShelf (0, f, g);
    t.model.GetNotch (2, f, g, q);
    t.model.GetNotch (2, f, g, q);
    // Two reads each, but one question each. The wire counts from 1: high shelf 0 is 81 and notch
    // 2 is 03.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 86 81", "05 10 87 03" }));
}

INSTANTIATE_TEST_SUITE_P (Gen1Monitor, Gen1LowShelfRateReads,
                          ::testing::Values (RateReadCase { kTwowayGen1, 2, 1 }, RateReadCase { kThreewayGen1, 1, 0 },
                                             RateReadCase { kThreewayGen1_1, 1, 0 }),
                          [] (const auto& info) { return std::string (info.param.c.className); });

TEST (Gen1Monitor, FilterWithoutAWordIsStoredButNotSentUntilTheLoudspeakerTellsIt)
{
    OnlineGen1 t (kThreewayGen1);
    // Refuses the notch word's question, so the model has values to store but no rate to compute
    // terms from.
    t.device.RefuseRequests (0x10, 0x87);
    float f = 250.0f, g = -4.0f, q = 3.0f;
    t.model.SetNotch (0, f, g, q, false);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 87 01" }));
    float rf = 0, rg = 0, rq = 0;
    t.device.AcceptAllRequests();
    // Reading the notch asks for the word again, now with success, but does not send the stored
    // filter; that takes the next SetNotch.
    t.model.GetNotch (0, rf, rg, rq);
    EXPECT_EQ (rf, 250.0f);
    EXPECT_EQ (rg, -4.0f);
    EXPECT_EQ (rq, 3.0f);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 87 01" })) << "asked again";

    t.model.SetNotch (0, f, g, q, false);
    const auto sent = t.Sent();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].substr (0, 11), "05 10 07 01");
    EXPECT_NEAR (t.device.Notch (0).frequency, 250.0, 0.05);
    EXPECT_NEAR (t.device.Notch (0).gainDb, -4.0, 0.001);
}

TEST (Gen1Monitor, AReplyWithoutAUsableWordLeavesTheFilterUnsent)
{
    OnlineGen1 t (kThreewayGen1);
    // Unlike a refusal, the loudspeaker does answer here, but with a word of 0, which would give
    // no usable angle.
    t.device.sampleRateWord = 0;
    float f = 300.0f, g = -2.0f;
    t.model.SetLowShelf (0, f, g, false);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 86 01" }));
    EXPECT_EQ (t.model.GetLowShelfRateWord (0), 0);
    EXPECT_FALSE (t.device.LowShelf (0).written);
}

TEST (Gen1Monitor, OfflineModelStoresFiltersAndSendsNothing)
{
    OnlineGen1 t (kThreewayGen1);
    // Bus address 0 means that the model has no loudspeaker to talk to, so not even the word is
    // asked for.
    t.model.SetBusAddress (0);
    float f = 300.0f, g = -2.0f, q = 4.0f;
    t.model.SetLowShelf (0, f, g, false);
    t.model.SetNotch (5, f, g, q, false);
    EXPECT_TRUE (t.Sent().empty());
    float rf = 0, rg = 0, rq = 0;
    t.model.GetNotch (5, rf, rg, rq);
    EXPECT_EQ (rf, 300.0f);
    EXPECT_EQ (rq, 4.0f);
}

// ---- limits --------------------------------------------------------------------------------

enum class Filter { lowShelf, highShelf, notch };

struct LimitCase
{
    const char* name;
    Filter filter;
    int index;
    float gain, q;
    // What the setter must make of gain and q. For shelves storedQ is not checked and stays 0.
    float storedGain, storedQ;
};

class Gen1FilterLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P (Gen1FilterLimits, ClampedValueIsStoredSentAndHandedBack)
{
    const auto& c = GetParam();
    OnlineGen1 t (kThreewayGen1);
    t.LearnRates();
    float f = 1000.0f, g = c.gain, q = c.q;
    float rf = 0, rg = 0, rq = 0;
    switch (c.filter)
    {
        case Filter::lowShelf:  t.model.SetLowShelf (c.index, f, g, false);  t.model.GetLowShelf (c.index, rf, rg); break;
        case Filter::highShelf: t.model.SetHighShelf (c.index, f, g, false); t.model.GetHighShelf (c.index, rf, rg); break;
        case Filter::notch:     t.model.SetNotch (c.index, f, g, q, false);  t.model.GetNotch (c.index, rf, rg, rq); break;
    }
    // The setter changes its arguments, so a caller such as a control can show the value in force
    // without reading it back.
    EXPECT_EQ (g, c.storedGain) << "written back to the caller";
    EXPECT_EQ (rg, c.storedGain);
    if (c.filter == Filter::notch)
    {
        EXPECT_EQ (q, c.storedQ);
        EXPECT_EQ (rq, c.storedQ);
    }

    // The simulated loudspeaker works the gain out from the bytes it received, which shows that
    // the limited value was sent and not the requested one.
    const auto played = c.filter == Filter::lowShelf ? t.device.LowShelf (c.index)
                      : c.filter == Filter::highShelf ? t.device.HighShelf (c.index) : t.device.Notch (c.index);
    EXPECT_NEAR (played.gainDb, c.storedGain, 0.001);
}

// The two high shelves differ: 4 dB becomes 3 dB on the first and 0 dB on the second. Notch Q is
// held between 0.1 and 30, so 0 becomes 0.1 and 45 becomes 30. Cuts of -12 dB are not touched.
INSTANTIATE_TEST_SUITE_P (
    Gen1Monitor, Gen1FilterLimits,
    ::testing::Values (LimitCase { "FirstHighShelfAtMost3dB", Filter::highShelf, 0, 4.0f, 0, 3.0f, 0 },
                       LimitCase { "SecondHighShelfAtMost0dB", Filter::highShelf, 1, 4.0f, 0, 0.0f, 0 },
                       LimitCase { "LowShelfAtMost0dB", Filter::lowShelf, 0, 1.0f, 0, 0.0f, 0 },
                       LimitCase { "NotchGainAtMost0dB", Filter::notch, 2, 2.0f, 2.0f, 0.0f, 2.0f },
                       LimitCase { "NotchQOfZeroIsTheNarrowestBand", Filter::notch, 0, -3.0f, 0.0f, -3.0f, 0.1f },
                       LimitCase { "NotchQAtMost30", Filter::notch, 5, -3.0f, 45.0f, -3.0f, 30.0f },
                       LimitCase { "CutsPassUnchanged", Filter::lowShelf, 1, -12.0f, 0, -12.0f, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Gen1Monitor, FilterIndexesOutsideTheBankAndNoNumbersAreRefused)
{
    OnlineGen1 t (kTwowayGen1);
    LogCapture log;
    float f = 100.0f, g = -1.0f, q = 1.0f;
    // Index 4 is the first one past the two-way's four notches, and index 2 the first past its two
    // high shelves. The log counts from 1, hence "notch 5".
    t.model.SetNotch (4, f, g, q, false);
    t.model.SetHighShelf (2, f, g, false);
    float nan = std::numeric_limits<float>::quiet_NaN();
    t.model.SetLowShelf (0, nan, g, false);
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_TRUE (log.Contains ("there is no notch 5"));
    EXPECT_TRUE (log.Contains ("low shelf 1 is not a number"));

    float rf = -1, rg = -1;
    t.model.GetLowShelf (0, rf, rg);
    EXPECT_EQ (rf, 100.0f) << "the default stays";
}

TEST (Gen1Monitor, NotchesRunWhereTheyWereSet)
{
    OnlineGen1 t (kThreewayGen1_1);
    t.LearnRates();
    for (int i = 0; i < 6; ++i)
    {
        float f = 150.0f * (float) (i + 1), g = -1.0f - (float) i, q = 2.0f;
        t.model.SetNotch (i, f, g, q, false);
    }
    // All six are written before the first is read, so notches that overwrote one another would be
    // found.
    for (int i = 0; i < 6; ++i)
    {
        const auto n = t.device.Notch (i);
        EXPECT_NEAR (n.frequency, 150.0 * (i + 1), 0.05) << i;
        EXPECT_NEAR (n.gainDb, -1.0 - i, 0.001) << i;
        EXPECT_EQ (n.sampleRateWord, 48000u);
    }
}

// ---- filter list ----------------------------------------------------------------------------

class Gen1FilterList : public ::testing::TestWithParam<Gen1Class> {};

TEST_P (Gen1FilterList, ShelvesThenNotchesWithTheirRates)
{
    const auto& c = GetParam();
    OnlineGen1 t (c);
    // 44100 differs from the nominal 48000, so the list shows which of the two rates each record
    // was given.
    t.device.sampleRateWord = 44100;
    t.LearnRates();
    float f = 200.0f, g = -6.0f, q = 4.0f;
    t.model.SetNotch (1, f, g, q, false);
    f = 150.0f;
    g = -3.0f;
    t.model.SetLowShelf (0, f, g, false);

    const auto list = t.model.GetFilters();
    ASSERT_EQ ((int) list.size(), 4 + c.notches);
    // ThreewayGen1_1 draws its shelves at 48000 even though it learnt 44100; the other two classes
    // use the learnt word. Notches are drawn at 48000 in all three.
    const int shelfRate = std::string (c.className) == "ThreewayGen1_1" ? 48000 : 44100;
    for (int i = 0; i < (int) list.size(); ++i)
    {
        const auto& r = list[(size_t) i];
        EXPECT_EQ (r.index, i);
        EXPECT_EQ (r.type, i < 2 ? "LOWSHELF" : i < 4 ? "HISHELF" : "NOTCH");
        // Shelves have a fixed Q of 0.5. Index 5 is the second notch (4 shelves + 1), which was
        // set to Q 4; the others keep the default 1.
        EXPECT_EQ (r.q, i < 4 ? 0.5 : (i == 5 ? 4.0 : 1.0));
        EXPECT_EQ (r.sampleRate, i < 4 ? shelfRate : 48000);
    }
    EXPECT_NEAR (list[0].GetResponseDb (20.0f), -3.0, 0.1) << "the low shelf is drawn";
    EXPECT_NEAR (list[5].GetResponseDb (200.0f), -6.0, 0.01);
    EXPECT_NEAR (list[4].GetResponseDb (200.0f), 0.0, 1e-9) << "a flat notch draws nothing";
}

INSTANTIATE_TEST_SUITE_P (Gen1Monitor, Gen1FilterList, ::testing::ValuesIn (kGen1Classes), ClassName);

TEST (Gen1Monitor, ShelfWithoutAKnownWordIsDrawnAtTheNominalRate)
{
    // No loudspeaker is attached, so the shelf's word stays unknown. Using it as the rate would
    // leave the record without a response to draw.
    auto model = MakeGen1 ("ThreewayGen1");
    float f = 150.0f, g = -3.0f;
    model->SetLowShelf (0, f, g, false);
    const auto list = model->GetFilters();
    EXPECT_EQ (list[0].sampleRate, 48000.0);
    EXPECT_NEAR (list[0].GetResponseDb (20.0f), -3.0, 0.1);
}

// ---- the shared computation --------------------------------------------------------------------

TEST (Gen1Filters, RateWordRepliesTooShortOrRefusedAreNotTaken)
{
    KNetMessage m;
    int word = 7;
    m.response.data[1] = 0x09;
    // The word's last byte is at index 7, which needs a length of 11, so a reply of 10 is one byte
    // short.
    m.response.length = 10;   // data up to index 6 only
    EXPECT_FALSE (Gen1Filters::ReadRateWord (m, word));
    m.response.length = 11;
    // Three bytes, highest first: 0x00BB80 is 48000.
    m.response.data[5] = 0x00;
    m.response.data[6] = 0xBB;
    m.response.data[7] = 0x80;
    EXPECT_TRUE (Gen1Filters::ReadRateWord (m, word));
    EXPECT_EQ (word, 48000);
    // Length and word bytes stay good and just this byte changes, so it alone causes the refusal.
    // The caller's 7 must survive it.
    m.response.data[1] = 0x0A;
    word = 7;
    EXPECT_FALSE (Gen1Filters::ReadRateWord (m, word));
    EXPECT_EQ (word, 7);
}

}
