// A failure that repeats on every service pass is logged when it starts and
// when it ends, with how often it repeated, not once per pass: the adapter
// missing, the adapter not answering, and the helper both use.

#include "network/RepeatingFailureLog.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

namespace
{

// Matches by prefix, so an end line such as "Adapter gone: ended after ..." also counts for the
// start text it opens with. The adapter tests therefore expect a count of one while the run is
// still open.
int CountStartingWith (const juce::StringArray& lines, const juce::String& text)
{
    int n = 0;
    for (auto& l : lines)
        n += l.startsWith (text) ? 1 : 0;
    return n;
}

TEST (RepeatingFailureLog, FirstFailureIsTheCallersToLogThenOneEndLineWithTheCount)
{
    VirtualClock clock;
    LogCapture log;
    RepeatingFailureLog failures ("Adapter gone", clock);

    // Failed answers true for the first failure of a run and false for the repeats. It writes
    // nothing itself, so LogStart has to follow for the start line to appear.
    EXPECT_TRUE (failures.Failed());
    failures.LogStart();
    // One failure before the loop and 199 inside it make 200 attempts, and 199 waits of 100 ms
    // make the 19.9 s of the end line.
    for (int i = 0; i < 199; ++i)
    {
        clock.SleepMs (100);
        EXPECT_FALSE (failures.Failed());
    }
    EXPECT_TRUE (failures.IsFailing());
    EXPECT_EQ (failures.GetFailures(), 200);
    EXPECT_EQ (log.Lines(), juce::StringArray { "Adapter gone" }) << "the repeats are counted, not logged";

    failures.Succeeded();
    failures.Succeeded();
    EXPECT_FALSE (failures.IsFailing());
    EXPECT_EQ (log.Lines(), (juce::StringArray { "Adapter gone", "Adapter gone: ended after 200 attempts in 19.9 s" }))
        << "one end line, however many good attempts follow";

    // A new run starts afresh.
    EXPECT_TRUE (failures.Failed());
}

TEST (RepeatingFailureLog, AFailureThatHappenedOnceNeedsNoEndLine)
{
    VirtualClock clock;
    LogCapture log;
    RepeatingFailureLog failures ("Adapter gone", clock);
    EXPECT_TRUE (failures.Failed());
    failures.Succeeded();
    // LogStart was not called here, so the empty log also shows that Failed does not write on its
    // own.
    EXPECT_TRUE (log.Lines().isEmpty());
}

TEST (RepeatingFailureLog, ARunStillGoingIsClosedWhenTheLogGoes)
{
    VirtualClock clock;
    LogCapture log;
    {
        // The inner scope destroys the helper while the capture is still in place, so the line
        // written on destruction can be checked.
        RepeatingFailureLog failures ("Adapter gone", clock);
        for (int i = 0; i < 3; ++i)
        {
            failures.Failed();
            clock.SleepMs (500);
        }
    }
    // Three waits of 500 ms give 1.5 s. The last failure came at 1.0 s, so the time runs on to the
    // moment the object goes.
    EXPECT_EQ (log.Lines(), juce::StringArray { "Adapter gone: still so after 3 attempts in 1.5 s" });
}

// ---- the adapter ----------------------------------------------------------------------------

TEST (AdapterFailureLog, AMissingAdapterIsLoggedWhenItGoesAndWhenItComesBack)
{
    SimBus bus;
    LogCapture log;
    bus.network.faults.adaptersEnumerated = 0;
    for (int pass = 0; pass < 100; ++pass)
    {
        EXPECT_EQ (bus.engine->CheckAdapter(), 0);
        bus.clock.SleepMs (100);
    }
    EXPECT_EQ (CountStartingWith (log.Lines(), UsbAdapterLink::kNotOpenedText), 1) << log.Lines().joinIntoString ("\n");
    EXPECT_EQ (CountStartingWith (log.Lines(), "Opening USB..."), 1);
    // Leaves room for the failure text and one opening attempt; a line per pass would give a
    // hundred.
    EXPECT_LE (log.Lines().size(), 2);

    // Plugged in again.
    bus.network.faults.adaptersEnumerated = 1;
    EXPECT_EQ (bus.engine->CheckAdapter(), 4);
    const auto lines = log.Lines();
    // Each of the 100 failed passes is followed by 100 ms, hence 10.0 s up to the check that
    // succeeds.
    EXPECT_TRUE (lines.contains (juce::String (UsbAdapterLink::kNotOpenedText) + ": ended after 100 attempts in 10.0 s"))
        << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[lines.size() - 1], "USB connection ready") << "the opening that ended the run is logged";
}

TEST (AdapterFailureLog, AnAdapterThatStopsAnsweringIsLoggedOnceUntilItAnswersAgain)
{
    SimBus bus;
    ASSERT_EQ (bus.engine->CheckAdapter(), 4);
    // Created after the first good check, so that the lines of the initial opening are not counted
    // below.
    LogCapture log;
    // High enough that the adapter is still silent after all 50 passes.
    bus.adapter.pingsIgnored = 1000000;
    for (int pass = 0; pass < 50; ++pass)
    {
        bus.engine->CheckAdapter();
        bus.clock.SleepMs (100);
    }
    EXPECT_EQ (CountStartingWith (log.Lines(), kesKNetEngine::kAdapterSilentText), 1) << log.Lines().joinIntoString ("\n");
    EXPECT_EQ (CountStartingWith (log.Lines(), "Opening USB..."), 1) << "only the first reopening is logged";
    EXPECT_EQ (CountStartingWith (log.Lines(), "USB connection ready"), 1);

    bus.adapter.pingsIgnored = 0;
    EXPECT_EQ (bus.engine->CheckAdapter(), 4);
    EXPECT_EQ (bus.engine->CheckAdapter(), 4);
    const auto lines = log.Lines();
    // The end line is matched without its count and time, which this test leaves open.
    ASSERT_EQ (CountStartingWith (lines, juce::String (kesKNetEngine::kAdapterSilentText) + ": ended after "), 1)
        << lines.joinIntoString ("\n");
    EXPECT_LE (lines.size(), 5);
}

}
