// Results that reach the loudspeakers: what a result file may give (values a
// room can produce and a user could set), how the files are read (regular
// files only, capped, buffered), and the imports on the simulated bus: a
// refused result changes nothing, anywhere.

#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/RoomResultImport.h"
#include "controller/calibration/CalibrationRuns.h"

#include "controller/calibration/ResultFileReader.h"
#include "models/DeviceModel.h"
#include "models/ParserGuard.h"
#include "models/RoomResultLimits.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <future>
#include <limits>
#include <unistd.h>
#include <string>
#include <sys/stat.h>
#include "controller/calibration/SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

namespace
{

// Runs a text result through the reader and the limits as one step. An empty string means the
// result may be used, anything else is the reason for refusal. The stream does not copy the bytes
// (the false), so text has to live until ReadText returns, which the reference parameter ensures.
juce::String CheckText (const juce::String& text)
{
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    return RoomResultLimits::Check (OptimiserResult::ReadText (in));
}

TEST (RoomResultLimits, TextResultsAreTakenOnlyWithinWhatARoomGives)
{
    // A comma counts as a decimal point ("-3,5"). A gain of exactly 0 standing alone is a filter
    // switched off and passes. The same 0 beside a Q but no frequency is half a filter and fails.
    // A whole notch needs frequency, gain and Q, a whole shelf just frequency and gain. These rows
    // tell usable from refused, not which rule refused, so rows that break two rules at once prove
    // neither by themselves.
    const struct { const char* text; bool usable; } cases[] = {
        { "[Time_of_Flight_s] 0.0021\n[Level_dB] -3,5\n", true },
        { "[Time_of_Flight_s] 0.2\n[Level_dB] 80\n", true },                      // the delay limit itself
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_1_Gain_dB] 6\n[Notch_1_Frequency_Hz] 120\n[Notch_1_Q] 5\n", true },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_2_Gain_dB] 0.00\n", true },                     // an unused notch, switched off
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Shelf_1_Gain_dB] 0.00\n", true },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Shelf_4_Frequency_Hz] 120\n[Shelf_4_Gain_dB] -2\n", true },
        // Half a filter would meet the model's other half: refused.
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_2_Frequency_Hz] 120\n[Notch_2_Q] 4\n", false },  // the user's gain at a new place
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_2_Frequency_Hz] 105.1\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_1_Gain_dB] -12\n[Notch_1_Q] 5\n", false },      // a cut at the model's frequency
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_3_Gain_dB] -6\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_3_Gain_dB] 0\n[Notch_3_Q] 2\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_4_Q] 2\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_5_Frequency_Hz] 120\n[Notch_5_Gain_dB] -3\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Shelf_4_Frequency_Hz] 120\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Shelf_2_Gain_dB] -3\n", false },
        // A frequency or a Q stays in the model whatever the gain: each is checked.
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_2_Gain_dB] 0\n[Notch_2_Frequency_Hz] 3.4e38\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_1_Frequency_Hz] 1e30\n[Notch_1_Q] 0\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_1_Gain_dB] 0\n[Notch_1_Frequency_Hz] 120\n[Notch_1_Q] 0\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_1_Frequency_Hz] 0\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_12_Q] 31\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Shelf_2_Frequency_Hz] 1e30\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Shelf_2_Gain_dB] 0\n[Shelf_2_Frequency_Hz] 5\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Shelf_Offset_dB] 3\n[Bass_Roll_Off] -24\n", true },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Shelf_Offset_dB] 1e30\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Bass_Roll_Off] 1e30\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Bass_Roll_Off] 24\n", false },
        { "[Time_of_Flight_s] 1e30\n[Level_dB] 0\n", false },
        { "[Time_of_Flight_s] 3.4e38\n[Level_dB] 0\n", false },
        { "[Time_of_Flight_s] 0.21\n[Level_dB] 0\n", false },
        { "[Time_of_Flight_s] -0.001\n[Level_dB] 0\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] -1e30\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 141\n", false },
        { "[Time_of_Flight_s] nan\n[Level_dB] 0\n", false },
        { "[Time_of_Flight_s] inf\n[Level_dB] 0\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] loud\n", false },
        { "[Time_of_Flight_s] 0.002 ms\n[Level_dB] 0\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_1_Gain_dB] 40\n[Notch_1_Frequency_Hz] 100\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Shelf_1_Gain_dB] 600\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_3_Gain_dB] -3\n[Notch_3_Frequency_Hz] 3.4e38\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_3_Gain_dB] -3\n[Notch_3_Q] 3.4e38\n", false },
        { "[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_3_Gain_dB] -1e30\n", false },
        { "[Model] K203A\n", false },                                             // no usable number at all
        { "", false },
    };
    // Usable is the same as an empty reason, so the two booleans must agree. The row's text and
    // its reason are printed on a mismatch, because the loop has no other label for the row.
    for (auto& c : cases)
        EXPECT_EQ (CheckText (c.text).isEmpty(), c.usable) << c.text << " -> " << CheckText (c.text);

    // Half a filter is named with what it gives and what it lacks.
    EXPECT_EQ (CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_1_Gain_dB] -12\n[Notch_1_Q] 5\n"), "notch 1 is not whole: gain and Q without frequency");
    // -6 dB lies inside the gain limits of -60 to 6 dB, so the missing values are the sole ground
    // for refusal. What is given comes first in the message, what is lacking after "without".
    EXPECT_EQ (CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_3_Gain_dB] -6\n"), "notch 3 is not whole: gain without frequency and Q");
    // 105.1 Hz would pass as a frequency. It is refused because the model's own gain and Q would
    // be combined with it.
    EXPECT_EQ (CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Notch_2_Frequency_Hz] 105.1\n"), "notch 2 is not whole: frequency without gain and Q");
    // A shelf has no Q, so the message must not ask for one.
    EXPECT_EQ (CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] -2\n[Shelf_4_Frequency_Hz] 120\n"), "shelf 4 is not whole: frequency without gain");

    // The reason names what is wrong, with numbers a person can read.
    EXPECT_TRUE (CheckText ("[Time_of_Flight_s] 3.4e38\n[Level_dB] 0\n").startsWith ("time of flight 3.4e+41 ms lies outside 0 to 200 ms"))
        << CheckText ("[Time_of_Flight_s] 3.4e38\n[Level_dB] 0\n");
    // Compared by its start, so that the sentence may go on after the limits.
    // RefusalsReadTheirNumbersAsPrintfWritesThem pins the whole text for the same input.
    EXPECT_TRUE (CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] -141.25\n").startsWith ("level -141.25 dB lies outside -140 to 140 dB"))
        << CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] -141.25\n");
    // A value that is no number has nothing to print against a range, so the message has to name
    // the key instead.
    EXPECT_TRUE (CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] x\n").contains ("[Level_dB]"));
}

TEST (RoomResultLimits, CloudEntriesAreTakenOnlyWithinWhatARoomGives)
{
    // Cloud delays are relative, so they may be negative: -0.003 s is -3 ms and passes, while the
    // text road refuses anything below 0. Numbers may also come as strings with a decimal comma
    // ("-1,5"). An item of a kind that is not imported is skipped before its values are looked at,
    // so "OTHER" passes with a frequency of "x" and a gain of 99.
    const struct { const char* json; bool usable; } cases[] = {
        { R"({"uid":1,"delayrel":0.002,"levelrelativedb":-2,"filter":{"sos":[{"type":"NOTCH","fc":120,"g":-4,"q":5}]}})", true },
        { R"({"uid":1,"delayrel":-0.003,"levelrelativedb":"-1,5"})", true },
        { R"({"uid":1,"delayrel":0,"levelrelativedb":0})", true },
        { R"({"uid":1,"delayrel":3.4e38,"levelrelativedb":0})", false },
        { R"({"uid":1,"delayrel":0,"levelrelativedb":-1e30})", false },
        { R"({"uid":1,"delayrel":"garbage","levelrelativedb":0})", false },
        { R"({"uid":1,"delayrel":[1],"levelrelativedb":0})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"NOTCH","fc":120,"g":40,"q":5}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"HPS","fc":8000,"g":600}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"NOTCH","fc":120,"g":-3,"q":1e30}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"LPS","fc":"x","g":-3}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"OTHER","fc":"x","g":99}]}})", true },   // never taken
        // A notch item gives all three values, a shelf two: each is checked, at 0 dB too.
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"NOTCH","fc":1e30,"g":0,"q":0}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"NOTCH","fc":120,"g":0,"q":0}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"NOTCH","g":0,"q":2}]}})", false },            // no "fc" reads as 0 Hz
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"NOTCH","fc":120,"g":0,"q":2}]}})", true },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"HPS","fc":1e30,"g":0}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"LPS","fc":100,"g":0}]}})", true },
        // An item is taken whole: every value its kind takes is given.
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"NOTCH","fc":120,"q":2}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"NOTCH","fc":120,"g":-3}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"NOTCH"}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"HPS","fc":8000}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"LPS","g":-2}]}})", false },
        { R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1,"filter":{"sos":[{"type":"HPS","fc":8000,"g":-2}]}})", true },   // a shelf takes no Q
    };
    for (auto& c : cases)
    {
        // Declared inside the loop, so no value of an earlier row can remain in the entry.
        juce::var entry;
        // A row that is not valid JSON is a mistake in the table. It ends the test here, since the
        // reader would otherwise be judged on an entry nobody wrote.
        ASSERT_TRUE (juce::JSON::parse (c.json, entry).wasOk()) << c.json;
        // ReadEntry takes one loudspeaker's object, not the whole document with its "speaker"
        // list. ParseDocument is the step that reads a document.
        const auto why = RoomResultLimits::Check (OptimiserResult::ReadEntry (entry));
        EXPECT_EQ (why.isEmpty(), c.usable) << c.json << " -> " << why;
    }
}

// A result carries each loudspeaker's delay and level: one without either
// is refused, whatever else it gives, and the refusal names the key.
TEST (RoomResultLimits, AResultWithoutItsDelayOrLevelIsRefusedNamingTheKey)
{
    // A whole notch and a whole shelf, all within the limits. Appended to a row they give no
    // ground for refusal, so the reason can come from the delay or the level alone.
    const juce::String filters ("[Notch_1_Frequency_Hz] 120\n[Notch_1_Gain_dB] -4\n[Notch_1_Q] 5\n"
                                "[Shelf_2_Frequency_Hz] 8000\n[Shelf_2_Gain_dB] -1\n");
    // The parse is checked with EXPECT because ASSERT returns without a value, which a lambda
    // returning a string cannot do.
    const auto entry = [] (const char* json)
    {
        juce::var parsed;
        EXPECT_TRUE (juce::JSON::parse (json, parsed).wasOk()) << json;
        return RoomResultLimits::Check (OptimiserResult::ReadEntry (parsed));
    };
    // A key that is there without a value ("no number for") is told apart from a key that is
    // absent ("no ..."). In JSON, null counts as absent. The key is named as its own road spells
    // it, [Level_dB] or levelrelativedb, and with both absent the time of flight comes first.
    const struct { juce::String why, expected; } cases[] = {
        { CheckText ("[Time_of_Flight_s] 0.0068\n[Level_dB] -1.02\n" + filters), "" },
        { CheckText ("[Time_of_Flight_s] 0.0068\n" + filters), "no [Level_dB] (level)" },
        { CheckText ("[Level_dB] -1.02\n" + filters), "no [Time_of_Flight_s] (time of flight)" },
        { CheckText ("[Model] K203A\n" + filters), "no [Time_of_Flight_s] (time of flight) and no [Level_dB] (level)" },
        { CheckText ("[Time_of_Flight_s] 0.0068\n[Level_dB]\n"), "no number for [Level_dB]" },
        { CheckText ("[Time_of_Flight_s] 0.0068\n[Level_dB ] -1\n"), "no [Level_dB] (level)" },   // a key misspelt is no key
        { entry (R"({"uid":1,"delayrel":0.001,"levelrelativedb":-1})"), "" },
        { entry (R"({"uid":1,"delayrel":0.001})"), "no levelrelativedb (level)" },
        { entry (R"({"uid":1,"levelrelativedb":-1,"filter":{"sos":[]}})"), "no delayrel (time of flight)" },
        { entry (R"({"uid":1,"delayrel":null,"levelrelativedb":-1})"), "no delayrel (time of flight)" },
        { entry (R"({"uid":1})"), "no delayrel (time of flight) and no levelrelativedb (level)" },
    };
    // Whole texts are compared, so a second complaint added to a message would show here too.
    for (auto& c : cases)
        EXPECT_EQ (c.why, c.expected);
}

// Each refusal's whole text: its numbers read as printf's "%g" writes them
// (six significant digits, an exponent for the very large and very small),
// and a number that is not one says so.
TEST (RoomResultLimits, RefusalsReadTheirNumbersAsPrintfWritesThem)
{
    // The same helper as in the test before, with EXPECT again because the lambda returns a value.
    const auto entry = [] (const char* json)
    {
        juce::var parsed;
        EXPECT_TRUE (juce::JSON::parse (json, parsed).wasOk()) << json;
        return RoomResultLimits::Check (OptimiserResult::ReadEntry (parsed));
    };
    // Builds a woofer system result by hand that holds nothing but a crossover, so values no JSON
    // number can carry, such as infinity, reach the check as well.
    const auto crossover = [] (double hz)
    {
        FilterBankImport::Result r;
        r.parsed = true;
        // The value as given is kept beside the whole number. The refusal must quote this one:
        // 1234.5 Hz, not the 1234 that is left after the cast.
        r.xoToMainGiven = hz;
        // Converting infinity or NaN to int is undefined in C++, so those become 0 here and are
        // judged by xoToMainGiven.
        r.xoToMain = std::isfinite (hz) ? (int) hz : 0;
        return RoomResultLimits::Check (r, 48000.0);
    };
    // NaN compares false with everything, so a check written as "below the minimum or above the
    // maximum" would let it through. The last crossover row guards against that.
    const auto inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();

    // Times are read in seconds and shown in milliseconds: 0.21 s is 210 ms, and 3.4e38 s is
    // 3.4e+41 ms, more than a float can hold, so the scaling needs a double. Ranges are checked
    // before wholeness: notch 1 at 24000.37 Hz lacks its Q and shelf 1 at 6.12 dB lacks its
    // frequency, yet both are refused for the number. Six digits turn 24000.37 into 24000.4.
    const struct { juce::String why, expected; } cases[] = {
        { CheckText ("[Time_of_Flight_s] 3.4e38\n[Level_dB] 0\n"), "time of flight 3.4e+41 ms lies outside 0 to 200 ms" },
        { CheckText ("[Time_of_Flight_s] 0.21\n[Level_dB] 0\n"), "time of flight 210 ms lies outside 0 to 200 ms" },
        { CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] -141.25\n"), "level -141.25 dB lies outside -140 to 140 dB" },
        { CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_1_Gain_dB] -3\n[Notch_1_Frequency_Hz] 24000.37\n"),
          "notch 1 frequency 24000.4 Hz lies outside 10 to 24000 Hz" },
        { CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Notch_2_Gain_dB] -3\n[Notch_2_Frequency_Hz] 120\n[Notch_2_Q] 0.00001\n"),
          "notch 2 Q 1e-05 lies outside 0.1 to 30" },
        { CheckText ("[Time_of_Flight_s] 0.002\n[Level_dB] 0\n[Shelf_1_Gain_dB] 6.123456789\n"), "shelf 1 gain 6.12346 dB lies outside -60 to 6 dB" },
        { entry (R"({"uid":1,"delayrel":-0.3,"levelrelativedb":0})"), "time of flight -300 ms lies outside -200 to 200 ms" },
        { entry (R"({"uid":1,"delayrel":0,"levelrelativedb":0,"filter":{"sos":[{"type":"NOTCH","fc":120,"g":-3,"q":1234567}]}})"),
          "notch (item 1) Q 1.23457e+06 lies outside 0.1 to 30" },
        { crossover (1234.5), "crossover to the main monitor 1234.5 Hz lies outside 150 to 300 Hz" },
        { crossover (inf), "crossover to the main monitor inf Hz lies outside 150 to 300 Hz" },
        { crossover (-inf), "crossover to the main monitor -inf Hz lies outside 150 to 300 Hz" },
        { crossover (nan), "crossover to the main monitor nan Hz lies outside 150 to 300 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.why, c.expected);
}

// A peaking section after the audio cookbook: its peak is its gain.
std::array<float, 5> Peaking (double f0, double gainDb, double q, double fs)
{
    // A is the square root of the wanted gain, hence 40 and not 20 in the exponent. At f0 the
    // response is alpha * A over alpha / A, which is A squared: 40 dB gives A = 10 and a peak
    // factor of 100.
    const double A = std::pow (10.0, gainDb / 40.0), w = 2.0 * juce::MathConstants<double>::pi * f0 / fs;
    const double alpha = std::sin (w) / (2.0 * q);
    // Everything is divided by a0, so the leading feedback coefficient becomes 1 and need not be
    // stored.
    const double a0 = 1.0 + alpha / A;
    // The order is b0, b1, b2, then the two feedback terms with their signs turned, so they are
    // added and not subtracted. Passing the cookbook's a1 and a2 unturned would describe another
    // filter.
    return { (float) ((1.0 + alpha * A) / a0), (float) (-2.0 * std::cos (w) / a0), (float) ((1.0 - alpha * A) / a0),
             (float) (2.0 * std::cos (w) / a0), (float) (-(1.0 - alpha / A) / a0) };
}

TEST (RoomResultLimits, AWooferSystemSectionBoostsNoMoreThanTheUsersFilters)
{
    // A cut has its highest point away from 80 Hz, where the response returns to 0 dB. The
    // expected peak for -12 dB is therefore 0, and for 40 dB it is 40.
    for (double gain : { -12.0, 3.0, 6.0, 40.0, 60.0 })
        EXPECT_NEAR (RoomResultLimits::PeakGainDb (Peaking (80.0, gain, 2.0, 48000.0), 48000.0), std::max (0.0, gain), 0.1) << gain;
    // The section feeds back -1.5 times the output of two samples ago, so its poles have a
    // magnitude of sqrt (1.5), about 1.22. Its response on the unit circle never exceeds 1 / 0.5,
    // about 6 dB, so looking at the response alone would miss that it is unstable. Infinity makes
    // it fail any gain limit.
    EXPECT_EQ (RoomResultLimits::PeakGainDb ({ 1.0f, 0.0f, 0.0f, 0.0f, -1.5f }, 48000.0), std::numeric_limits<double>::infinity())
        << "a pole outside the unit circle";

    // Writes a filter file with one section, whose coefficients and "db" are set independently.
    // That lets a test make the two contradict each other.
    const auto result = [] (const std::array<float, 5>& c, float db)
    {
        juce::String json = R"({"XO_to_main":180,"filtergroups":[{"name":"bs_trim","filters":[{"ndx":2,"fx":80,"q":2,"db":)"
                          + juce::String (db) + R"(,"coeffs":[)";
        // Nine decimals keep the small difference from 1 on which a filter at 80 Hz depends: w is
        // about 0.0105 there, and the coefficients lie close to 1 and 2.
        for (size_t i = 0; i < c.size(); ++i)
            json << (i > 0 ? "," : "") << juce::String (c[i], 9);
        json << "]}]}]}";
        // Read back through the importer, so the check gets a Result as a real file would give it.
        // The length leaves out the terminating zero.
        return FilterBankImport::Read (json.toRawUTF8(), json.getNumBytesAsUTF8());
    };
    // The rate given to Check must be the one the coefficients were made for, or the peak would
    // lie at another frequency.
    EXPECT_TRUE (RoomResultLimits::Check (result (Peaking (80.0, -6.0, 2.0, 48000.0), -6.0f), 48000.0).isEmpty());
    // 5.5 dB is just under the 6 dB a notch or shelf may boost, so a permitted boost is covered as
    // well as a cut.
    EXPECT_TRUE (RoomResultLimits::Check (result (Peaking (80.0, 5.5, 2.0, 48000.0), 5.5f), 48000.0).isEmpty());
    // At 600 dB alpha / A is about 2.6e-18 and vanishes beside 1. The poles then sit on the unit
    // circle, so this row also covers a section that is barely no longer stable.
    for (double gain : { 40.0, 60.0, 600.0 })
    {
        // The coefficients say it, whatever "db" claims.
        const auto why = RoomResultLimits::Check (result (Peaking (80.0, gain, 2.0, 48000.0), 0.0f), 48000.0);
        // The group's name has to be in the reason, so that a reader of the message can find the
        // section in the file.
        EXPECT_TRUE (why.contains ("bs_trim")) << gain << " " << why;
    }
    // The reverse case: the coefficients are a plain cut, but "db" claims 40. Both are checked,
    // and either one is enough to refuse.
    EXPECT_FALSE (RoomResultLimits::Check (result (Peaking (80.0, -6.0, 2.0, 48000.0), 40.0f), 48000.0).isEmpty());
}

// ---- reading the files ------------------------------------------------------------------------

TEST (ResultFileReader, RegularFilesOnlyCappedAndWhole)
{
    // Serves just for a unique name, under which a folder is made in place of a file.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // One block is used for all the plain reads on purpose: what an earlier read left in it shows
    // whether a failed read clears it.
    juce::MemoryBlock bytes;
    std::string digits;
    // 300000 bytes, which the default cap has to allow. The digits repeat, so bytes out of step
    // show in the comparison, not just a wrong length.
    for (int i = 0; i < 300000; ++i)
        digits += (char) ('0' + i % 10);
    const juce::MemoryBlock content (digits.data(), digits.size());
    const auto file = folder.getChildFile ("1001.txt");
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    EXPECT_TRUE (ResultFileReader::Read (file, bytes).Read());
    EXPECT_EQ (bytes, content);

    // A cap one byte below the size is already refused. Nothing is cut to fit, because half a
    // result could still parse as a result.
    EXPECT_EQ (ResultFileReader::Read (file, bytes, 299999).status, ResultFileReader::Status::tooLarge);
    // The block held 300000 bytes from the read before. It must be empty after a refusal, so a
    // caller that overlooks the status finds no old data.
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_EQ (ResultFileReader::Read (folder.getChildFile ("none.txt"), bytes).status, ResultFileReader::Status::missing);
    // A folder exists but is no regular file, so its status differs from that of a name with
    // nothing behind it.
    EXPECT_EQ (ResultFileReader::Read (folder, bytes).status, ResultFileReader::Status::notRegularFile);

    // A pipe named like a result: refused, no writer awaited (one that waited
    // would wait for ever: the test then gives it a writer and fails).
    const auto fifo = folder.getChildFile ("1002.txt");
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and here
    // nobody does.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // A block of its own, because the other thread writes to it while this one waits.
    juce::MemoryBlock fromPipe;
    // Read on another thread, so that a reader that blocks can be noticed from here. The lambda
    // captures by reference, which holds because get() below waits for it before fifo and fromPipe
    // go out of scope.
    auto read = std::async (std::launch::async, [&] { return ResultFileReader::Read (fifo, fromPipe).status; });
    if (read.wait_for (std::chrono::milliseconds (kStateDeadlineMs)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the reader waits for a writer of the pipe";
        // O_NONBLOCK makes the open fail at once when no reader is at the pipe, so the rescue
        // cannot hang in its turn. Opening and closing the writing end lets a waiting reader go on
        // to the end of file, and get() returns.
        const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close (writer);
    }
    // Also the point where the two threads join. A future gives its value once, so the status is
    // taken here and nowhere before.
    EXPECT_EQ (read.get(), ResultFileReader::Status::notRegularFile);
    // The folder still holds the file and the pipe, so it is removed with its contents.
    folder.deleteRecursively();
}

TEST (ResultFileReader, AMessageShowsTheStartOfAnyFile)
{
    juce::TemporaryFile temp;
    const auto file = temp.getFile();
    // One line of 3 MB: the box shows its start and says there is more.
    ASSERT_TRUE (file.replaceWithText ("No sweep found. " + juce::String::repeatedString ("x", 3 * 1024 * 1024)));
    // The limit counts characters of the message, not bytes of the file, as the two-character case
    // at the end of this test shows.
    const auto shown = ResultFileReader::ReadForMessage (file, 2000);
    EXPECT_TRUE (shown.startsWith ("No sweep found. xxx"));
    // 2000 characters, then a space and the ellipsis: 2002 at most.
    EXPECT_LE (shown.length(), 2002);
    // The three bytes are the ellipsis in UTF-8. They mark text that was cut, and the short
    // message below must come without them.
    EXPECT_TRUE (shown.endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6")));

    ASSERT_TRUE (file.replaceWithText ("The optimiser failed."));
    EXPECT_EQ (ResultFileReader::ReadForMessage (file, 2000), "The optimiser failed.");

    // Latin-1 bytes, and a cut that would fall inside a UTF-8 character.
    const uint8_t latin1[] = { 'A', 0xE9, 0x00, 0xFF };
    // 0xE9 followed by 0x00 is no valid UTF-8, so the bytes are taken as Latin-1: 0xE9 and 0xFF
    // become their characters and the zero is dropped, as it would end the string early.
    ASSERT_TRUE (file.replaceWithData (latin1, sizeof (latin1)));
    EXPECT_EQ (ResultFileReader::ReadForMessage (file, 2000), juce::String::fromUTF8 ("A\xc3\xa9\xc3\xbf"));
    // Three characters of two bytes each. A limit of 2 must give two whole characters and the
    // mark. Counted in bytes it would give one, and an odd cut would split a character.
    ASSERT_TRUE (file.replaceWithText (juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9")));
    EXPECT_EQ (ResultFileReader::ReadForMessage (file, 2), juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9 \xe2\x80\xa6"));
}

TEST (ParserGuard, Latin1TextIsEveryByteAsItsCharacter)
{
    // All 256 byte values in order, so that the position tells which character is expected.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back ((uint8_t) i);
    const auto text = ParserGuard::FromLatin1 (bytes.data(), bytes.size());
    ASSERT_EQ (text.length(), 255) << "the zero byte is left out";
    // With the zero byte gone everything moves down by one: byte 1 is at index 0, byte 255 at
    // index 254.
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ ((int) text[i - 1], i);

    // A large non-UTF-8 result parses (the conversion is one pass).
    const auto json = "{\"speaker\":[{\"uid\":1,\"x\":\"" + std::string (1024 * 1024, '\xe9') + "\"}]}";
    // The block has no terminating zero, so the parser has to go by the size it is given.
    const juce::MemoryBlock document (json.data(), json.size());
    juce::var parsed;
    ASSERT_TRUE (OptimiserResult::ParseDocument (document.getData(), document.getSize(), parsed).wasOk());
    // One character for each 0xE9 byte. As UTF-8 they take two bytes apiece, so a length counted
    // in bytes would be twice this.
    EXPECT_EQ (parsed["speaker"][0]["x"].toString().length(), 1024 * 1024);
}

// ---- the imports on the simulated bus -----------------------------------------------------------

struct HostileResults : public ::testing::Test
{
    DiscoveredNetwork net;
    // Plain pointers to the devices that net.Add returned, in the order of their serials: index i
    // is serial 1001 + i. ExpectUnchanged relies on that order.
    std::vector<VirtualTwowayGen2*> speakers;

    void SetUp() override
    {
        for (uint32_t serial : { 1001u, 1002u, 1003u })
            speakers.push_back (&net.Add<VirtualTwowayGen2> ("K203A", serial));
        // Runs after the three devices were added and before NodeOf and MemberOf are used, since
        // those look up what discovery found.
        net.Discover();
        const char* names[] = { "Left", "Right", "Centre" };
        for (uint32_t serial : { 1001u, 1002u, 1003u })
        {
            net.NodeOf (serial).SetName (names[serial - 1001]);
            // 1.5 ms and -4 dB differ from the values in the tests' result files, so a result that
            // is applied even in part becomes visible.
            net.MemberOf (serial).SetDelay (1.5, false);
            net.MemberOf (serial).SetLevel (-4.0, false);
            // Brings the devices to the state of the models. Without it the comparison of DelayMs
            // with 1.5 would not start from a known value.
            net.MemberOf (serial).SendAllSettings();
        }
        // A stamp that no import writes. If it still reads "before", the group was not marked as
        // calibrated.
        net.sim.Setup().GetActiveGroup()->SetCalibrationTexts ("", "before");
    }

    juce::File Dsp (const juce::String& name) { return juce::File (net.sim->GetDspDir()).getChildFile (name); }
    // The unique name, not the name the user gave, is the stem of a loudspeaker's result file.
    // Messages use the user's name in front of it.
    juce::String Name (uint32_t serial) { return net.NodeOf (serial).GetUniqueName(); }

    // A failing ASSERT leaves this helper, not the test that called it, though the failure is
    // still recorded.
    void Text (uint32_t serial, const juce::String& text) { ASSERT_TRUE (Dsp (Name (serial) + ".txt").replaceWithText (text)); }

    // Nothing reached the loudspeakers, the models or the group.
    void ExpectUnchanged()
    {
        for (size_t i = 0; i < speakers.size(); ++i)
        {
            // The device holds its delay in whole samples, so one sample at 48 kHz, 1/48 ms or
            // about 0.021 ms, is allowed. The model keeps the number itself and is compared more
            // closely.
            EXPECT_NEAR (speakers[i]->DelayMs(), 1.5, 1.0 / 48.0) << i;
            EXPECT_NEAR (net.MemberOf (1001 + (uint32_t) i).GetDelay(), 1.5, 1e-6) << i;
            EXPECT_NEAR (net.MemberOf (1001 + (uint32_t) i).GetLevel(), -4.0, 1e-6) << i;
        }
        EXPECT_EQ (net.sim.Setup().GetActiveGroup()->GetCalibrated(), "before");
        // An accepted import would leave this file in the folder, so its absence shows that the
        // refusal came before any writing.
        EXPECT_FALSE (Dsp ("trimora_levels.txt").exists());
    }
};

TEST_F (HostileResults, OneAbsurdLocalValueRefusesTheImportAndMovesNoLoudspeaker)
{
    // These go to Right alone, while Left and Centre get good results. The import has to be
    // refused as a whole, since delays and levels mean something only in relation to the other
    // loudspeakers.
    const char* hostile[] = {
        "[Time_of_Flight_s] 3.4e38\n[Level_dB] -3\n",
        "[Time_of_Flight_s] 0.004\n[Level_dB] -1e30\n",
        "[Time_of_Flight_s] nan\n[Level_dB] -3\n",
        "[Time_of_Flight_s] 0.004\n[Level_dB] -3\n[Notch_1_Gain_dB] 40\n[Notch_1_Frequency_Hz] 100\n[Notch_1_Q] 2\n",
        // No gain: the frequency and the Q would still move the notch.
        "[Time_of_Flight_s] 0.004\n[Level_dB] -3\n[Notch_1_Frequency_Hz] 1e30\n[Notch_1_Q] 0\n",
        "[Time_of_Flight_s] 0.004\n[Level_dB] -3\n[Notch_1_Gain_dB] 0\n[Notch_1_Frequency_Hz] 1e30\n",
    };
    for (auto* text : hostile)
    {
        SCOPED_TRACE (text);
        Text (1001, "[Time_of_Flight_s] 0.005\n[Level_dB] -3\n");
        Text (1002, text);
        Text (1003, "[Time_of_Flight_s] 0.003\n[Level_dB] -5\n");

        // Reading and importing are separate steps: the read collects the reasons and applies
        // nothing, so it can go first without spoiling the import below.
        const auto read = RoomResultImport (*net.sim).ReadLocalTrimoraResults();
        ASSERT_EQ (read.refused.size(), 1);
        // The form is the user's name, the file, then the reason, so a person knows both which
        // loudspeaker and which file to look at.
        EXPECT_TRUE (read.refused[0].startsWith ("Right: " + Name (1002) + ".txt: ")) << read.refused[0];
        // Setting up the fixture has put requests in the log already. Cleared here, the count
        // below covers the import alone.
        net.sim.network.ClearLogs();
        EXPECT_FALSE (RoomResultImport (*net.sim).ImportLocalTrimoraResults());
        EXPECT_EQ (net.sim.CountRequests ("FF 04"), 0) << "nothing on the bus";
        ExpectUnchanged();
    }
}

// A result that moves a notch without giving it a gain: the user's notch
// keeps its place in the model, and nothing is stamped or sent.
TEST_F (HostileResults, ANotchMovedWithoutAGainIsCheckedAsWell)
{
    float frequency = 1000.0f, gain = -6.0f, q = 2.0f;
    // Index 0 in the model is [Notch_1_...] in a file. The values are unlike those in the files,
    // so a notch that moved would be noticed.
    net.MemberOf (1002).SetNotch (0, frequency, gain, q, false);
    // The third row has a gain of 0, but it stands beside a Q, so it does not count as a filter
    // switched off.
    for (auto* moved : { "[Notch_1_Frequency_Hz] 0\n", "[Notch_1_Frequency_Hz] 1e30\n[Notch_1_Q] 0\n",
                         "[Notch_1_Gain_dB] 0\n[Notch_1_Q] 1e30\n" })
    {
        SCOPED_TRACE (moved);
        Text (1001, "[Time_of_Flight_s] 0.005\n[Level_dB] -3\n");
        // The first literal is made a juce::String, since two plain character pointers cannot be
        // added.
        Text (1002, juce::String ("[Time_of_Flight_s] 0.004\n[Level_dB] -3\n") + moved);
        Text (1003, "[Time_of_Flight_s] 0.003\n[Level_dB] -5\n");
        net.sim.network.ClearLogs();
        EXPECT_FALSE (RoomResultImport (*net.sim).ImportLocalTrimoraResults());
        EXPECT_EQ (net.sim.CountRequests ("FF 04"), 0);
        ExpectUnchanged();
        // Started at 0, so that a match below proves GetNotch delivered the values.
        float f = 0, g = 0, qq = 0;
        net.MemberOf (1002).GetNotch (0, f, g, qq);
        EXPECT_FLOAT_EQ (f, 1000.0f);
        EXPECT_FLOAT_EQ (g, -6.0f);
        EXPECT_FLOAT_EQ (qq, 2.0f);
    }
}

// Half a filter is no filter: a cut without its frequency would play at the
// model's frequency, a frequency without its gain would move the user's cut.
// The result is refused, each loudspeaker and file named, and nothing of it
// reaches a model, the group's stamp or the bus.
TEST_F (HostileResults, HalfAFilterRefusesTheResultNamingTheLoudspeakerAndTheFile)
{
    float frequency = 1000.0f, gain = -3.0f, q = 2.0f;
    // Index 0 is what Right's file touches as notch 1, and index 2 what Centre's touches as notch
    // 3. Setting both on both loudspeakers also shows a filter written to the wrong one.
    for (uint32_t serial : { 1002u, 1003u })
        for (int notch : { 0, 2 })
            net.MemberOf (serial).SetNotch (notch, frequency, gain, q, false);

    // Three files with three kinds of half: a frequency alone, a gain with a Q, and a gain alone.
    Text (1001, "[Time_of_Flight_s] 0.005\n[Level_dB] -3\n[Notch_2_Frequency_Hz] 105.1\n");
    Text (1002, "[Time_of_Flight_s] 0.004\n[Level_dB] -3\n[Notch_1_Gain_dB] -12\n[Notch_1_Q] 5\n");
    Text (1003, "[Time_of_Flight_s] 0.003\n[Level_dB] -5\n[Notch_3_Gain_dB] -6\n");

    const auto read = RoomResultImport (*net.sim).ReadLocalTrimoraResults();
    // All faulty files are reported in one read, not just the first, and in the order of the
    // loudspeakers.
    ASSERT_EQ (read.refused.size(), 3) << read.refused.joinIntoString ("\n");
    EXPECT_EQ (read.refused[0], "Left: " + Name (1001) + ".txt: notch 2 is not whole: frequency without gain and Q");
    EXPECT_EQ (read.refused[1], "Right: " + Name (1002) + ".txt: notch 1 is not whole: gain and Q without frequency");
    EXPECT_EQ (read.refused[2], "Centre: " + Name (1003) + ".txt: notch 3 is not whole: gain without frequency and Q");

    net.sim.network.ClearLogs();
    EXPECT_FALSE (RoomResultImport (*net.sim).ImportLocalTrimoraResults());
    EXPECT_EQ (net.sim.CountRequests ("FF 04"), 0) << "nothing on the bus";
    ExpectUnchanged();
    for (uint32_t serial : { 1002u, 1003u })
        for (int notch : { 0, 2 })
        {
            float f = 0, g = 0, qq = 0;
            net.MemberOf (serial).GetNotch (notch, f, g, qq);
            EXPECT_FLOAT_EQ (f, 1000.0f) << serial << " notch " << notch;
            EXPECT_FLOAT_EQ (g, -3.0f) << serial << " notch " << notch;
            EXPECT_FLOAT_EQ (qq, 2.0f) << serial << " notch " << notch;
        }

    // The same on the cloud road: an item without its gain.
    const auto file = Dsp ("totqx.json");
    // The uid is the loudspeaker's serial, so 1002 is reported as Right. Two raw strings side by
    // side are joined into one document.
    ASSERT_TRUE (file.replaceWithText (R"({"speaker":[{"uid":1002,"delayrel":0.001,"levelrelativedb":-2,)"
                                       R"("filter":{"sos":[{"type":"NOTCH","fc":105.1,"q":3}]}}]})"));
    const auto cloud = RoomResultImport (*net.sim).ReadCloudTrimoraResults (file);
    ASSERT_EQ (cloud.refused.size(), 1) << cloud.refused.joinIntoString ("\n");
    // One file serves all loudspeakers here, so the message names the item as well, counted from
    // 1.
    EXPECT_EQ (cloud.refused[0], "Right: totqx.json: notch (item 1) is not whole: frequency and Q without gain");
    EXPECT_FALSE (RoomResultImport (*net.sim).ImportCloudTrimoraResults (file));
    ExpectUnchanged();
}

// One key a result must carry, missing: Right without its level, Left
// without its time of flight. Each refused, named with its file and the key;
// nothing reaches a model, the bus, the levels file or the group's stamp.
TEST_F (HostileResults, AResultWithoutItsLevelOrTimeOfFlightRefusesTheImport)
{
    // SetUp gives the notches no values, so the present ones are noted and compared at the end.
    float f0 = 0, g0 = 0, q0 = 0;
    net.MemberOf (1002).GetNotch (0, f0, g0, q0);
    // The notch is whole and within the limits, so it could have been applied. It must not be,
    // because the time of flight is absent.
    Text (1001, "[Level_dB] -3\n[Notch_1_Frequency_Hz] 120\n[Notch_1_Gain_dB] -4\n[Notch_1_Q] 5\n");
    Text (1002, "[Time_of_Flight_s] 0.004\n[Notch_1_Frequency_Hz] 120\n[Notch_1_Gain_dB] -4\n[Notch_1_Q] 5\n");
    Text (1003, "[Time_of_Flight_s] 0.003\n[Level_dB] -5\n");

    const auto read = RoomResultImport (*net.sim).ReadLocalTrimoraResults();
    ASSERT_EQ (read.refused.size(), 2) << read.refused.joinIntoString ("\n");
    EXPECT_EQ (read.refused[0], "Left: " + Name (1001) + ".txt: no [Time_of_Flight_s] (time of flight)");
    EXPECT_EQ (read.refused[1], "Right: " + Name (1002) + ".txt: no [Level_dB] (level)");
    net.sim.network.ClearLogs();
    EXPECT_FALSE (RoomResultImport (*net.sim).ImportLocalTrimoraResults());
    EXPECT_EQ (net.sim.CountRequests ("FF 04"), 0) << "nothing on the bus";
    ExpectUnchanged();
    float f = 0, g = 0, q = 0;
    net.MemberOf (1002).GetNotch (0, f, g, q);
    // Compared exactly: an untouched value has gone through no arithmetic and must come back the
    // same.
    EXPECT_TRUE (f == f0 && g == g0 && q == q0) << "not even the filters of a result refused";

    // The cloud road: an entry without its relative level.
    const auto file = Dsp ("totqx.json");
    // The entry without a level stands between two good ones, so neither the first nor the last
    // entry decides the outcome.
    ASSERT_TRUE (file.replaceWithText (R"({"speaker":[{"uid":1001,"delayrel":0.001,"levelrelativedb":-1},)"
                                       R"({"uid":1002,"delayrel":0.002},{"uid":1003,"delayrel":0,"levelrelativedb":0}]})"));
    const auto cloud = RoomResultImport (*net.sim).ReadCloudTrimoraResults (file);
    ASSERT_EQ (cloud.refused.size(), 1) << cloud.refused.joinIntoString ("\n");
    EXPECT_EQ (cloud.refused[0], "Right: totqx.json: no levelrelativedb (level)");
    net.sim.network.ClearLogs();
    EXPECT_FALSE (RoomResultImport (*net.sim).ImportCloudTrimoraResults (file));
    EXPECT_EQ (net.sim.CountRequests ("FF 04"), 0) << "nothing on the bus";
    ExpectUnchanged();
}

TEST_F (HostileResults, AResultThatIsNoRegularFileIsRefusedAtOnce)
{
    Text (1001, "[Time_of_Flight_s] 0.005\n[Level_dB] -3\n");
    Text (1003, "[Time_of_Flight_s] 0.003\n[Level_dB] -5\n");
    // Nobody writes to this pipe. A reader that opened it the ordinary way would block and the
    // test would never finish, so returning at all is part of what is tested.
    ASSERT_EQ (mkfifo (Dsp (Name (1002) + ".txt").getFullPathName().toRawUTF8(), 0600), 0);

    const auto read = RoomResultImport (*net.sim).ReadLocalTrimoraResults();
    ASSERT_EQ (read.refused.size(), 1);
    // Here the status of ResultFileReader has become words a user can read.
    EXPECT_TRUE (read.refused[0].contains ("not a regular file"));
    EXPECT_FALSE (RoomResultImport (*net.sim).ImportLocalTrimoraResults());
    ExpectUnchanged();
}

TEST_F (HostileResults, APartialResultNamesTheLoudspeakersWithout)
{
    Text (1001, "[Time_of_Flight_s] 0.005\n[Level_dB] -3\n");
    // A loudspeaker without a file is listed as missing, not refused: a refusal means that
    // something was found and could not be used.
    const auto read = RoomResultImport (*net.sim).ReadLocalTrimoraResults();
    EXPECT_TRUE (read.refused.isEmpty());
    EXPECT_EQ (read.results.size(), 1u);
    // By the names the user gave them, not by serial.
    EXPECT_EQ (read.missing, juce::StringArray ({ "Right", "Centre" }));
    // One without a name is known by its serial.
    net.NodeOf (1003).SetName ("");
    // Right keeps its name and its place, and the fallback for Centre is the unique name that its
    // result file carries too.
    EXPECT_EQ (RoomResultImport (*net.sim).ReadLocalTrimoraResults().missing, juce::StringArray (juce::String ("Right"), Name (1003)));
}

TEST_F (HostileResults, AnAbsurdCloudEntryRefusesTheImport)
{
    const auto file = Dsp ("totqx.json");
    // The entries fail in different ways: a delay beyond the range, a level beyond it, a 60 dB
    // boost, and text that does not parse at all. In the first, Left's good entry must not be
    // applied while Right's is refused.
    for (auto* json : { R"({"speaker":[{"uid":1001,"delayrel":0.002,"levelrelativedb":-2},{"uid":1002,"delayrel":3.4e38}]})",
                        R"({"speaker":[{"uid":1001,"delayrel":0.002,"levelrelativedb":-1e30}]})",
                        R"({"speaker":[{"uid":1001,"filter":{"sos":[{"type":"NOTCH","fc":100,"g":60,"q":2}]}}]})",
                        "not json" })
    {
        SCOPED_TRACE (json);
        ASSERT_TRUE (file.replaceWithText (json));
        net.sim.network.ClearLogs();
        EXPECT_FALSE (RoomResultImport (*net.sim).ImportCloudTrimoraResults (file));
        EXPECT_EQ (net.sim.CountRequests ("FF 04"), 0);
        ExpectUnchanged();
    }
}

// A group change during the optimisation (MIDI, the knob, the remote): the
// bus side is asked for the measured group back, then reads the results for
// it and applies them there; the other group is left as it was.
TEST_F (HostileResults, ResultsGoToTheGroupThatWasMeasured)
{
    auto& setup = net.sim.Setup();
    auto* measured = setup.GetActiveGroup();
    // Measuring notes the active group as the measured one, which MeasuredGroup finds again below.
    ASSERT_TRUE (SpeakerMeasurement (*net.sim).MeasureSpeaker (-20.0f, &net.NodeOf (1001), false));
    // The copy becomes the active group, which is how the change is brought about here.
    net.sim->DuplicateGroup();
    ASSERT_NE (setup.GetActiveGroup(), measured) << "a group change during the optimisation";
    // A stamp of its own for the copy. It would be overwritten if the results went to the active
    // group instead of the measured one.
    setup.GetActiveGroup()->SetCalibrationTexts ("", "other");
    // MeasuredGroup asks through the door, so the changed state is published before it is called.
    net.sim->PublishView();

    auto& door = net.sim->Door();
    const auto group = CalibrationRuns::MeasuredGroup (door);
    ASSERT_EQ (group.groupId, measured->GetId());
    Text (1001, "[Time_of_Flight_s] 0.005\n[Level_dB] -3\n");
    Text (1002, "[Time_of_Flight_s] 0.003\n[Level_dB] -3\n");
    Text (1003, "[Time_of_Flight_s] 0.004\n[Level_dB] -3\n");
    // Shared, because the run on the bus side fills it and the apply step reads it later, while
    // the test looks at it in between.
    auto read = std::make_shared<RoomResultSet>();
    const auto reading = CalibrationRuns::RequestReadRoomResults (door, group, RoomResultSet::Road::local, read);
    // The request is carried out elsewhere, so the test must wait for its end before it looks at
    // the refusal or the results.
    ASSERT_TRUE (WaitUntilTrue ([&] { return reading->IsOver(); }));
    ASSERT_FALSE (reading->WasRefused()) << reading->Shown()->refusal;
    // Reading has already switched back to the measured group, before anything is applied.
    EXPECT_EQ (setup.GetActiveGroup(), measured);
    EXPECT_EQ (read->groupId, measured->GetId());
    EXPECT_EQ (read->results.size(), 3u);

    // Starts as false, so a run that ends without applying anything fails the test.
    auto applied = std::make_shared<bool> (false);
    // The request names the group again, so the step that writes is tied to the measured group as
    // the reading was.
    const auto applying = net.sim->RequestCalibrationRun (group, CalibrationRuns::ApplyRoomResults (read, applied));
    ASSERT_TRUE (WaitUntilTrue ([&] { return applying->IsOver(); }));
    EXPECT_TRUE (*applied);
    EXPECT_TRUE (measured->GetCalibrated().startsWith ("Calibrated "));
    // GetGroup (2) is the copy made above.
    EXPECT_EQ (setup.GetGroup (2)->GetCalibrated(), "other") << "the other group is not stamped";
}

// The measured group deleted meanwhile: nothing to return to, nothing read.
TEST_F (HostileResults, AMeasuredGroupGoneMeanwhileTakesNoResults)
{
    // Notes an id that no group has, which stands for a measured group deleted since.
    net.sim->NoteMeasuredGroup (net.sim.Setup().GetActiveGroup()->GetId() + 1000);
    net.sim->PublishView();
    // The result tests as false when there is no such group. Callers have to check this before
    // they request a read.
    EXPECT_FALSE (CalibrationRuns::MeasuredGroup (net.sim->Door()));
}

} // namespace
