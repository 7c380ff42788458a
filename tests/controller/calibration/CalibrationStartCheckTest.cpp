/*
 * Tests the start check in layers, from plain values up to the whole start. Decide is given
 * made-up readings, which pins the order of the problems; Run gathers the readings itself from a
 * simulated bus; the pair rules get hand-made copies of the setup; Pass adds the boxes, the
 * questions and the microphone's positions, which a recording user interface writes down in order.
 * Run and Pass read the published copy of the setup, so the fixtures publish it before each check.
 * A change made on the simulated adapter's microphone level or presence needs Settle first, one
 * made on a loudspeaker does not.
 */
#include "controller/DiscoveredNetwork.h"

#include "controller/calibration/CalibrationStartCheck.h"
#include "controller/calibration/OxLemCalibration.h"
#include "controller/calibration/SybrelAlignment.h"
#include "controller/view/SetupView.h"

#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"

#include <map>
#include "controller/core/SystemSetup.h"

// The one check before every calibration measures: the room page's Start
// and its next position, the phase alignment and the woofer systems. The
// first problem in the room page's order names the box; the microphone's
// level is read only once the microphone is known to be there.
namespace
{
using Check = CalibrationStartCheck;
using Page = Check::Page;
using Problem = Check::Problem;

//==============================================================================
struct OrderCase
{
    const char* name;
    Page page;
    bool pairs, adapter, loudspeakerOffline, microphone;
    // Only the sign matters in these cases: -1 too quiet, 0 good, 1 noisy.
    int level;
    Problem expected;
    // Whether the check may ask for the level at all with these readings.
    bool levelRead;
    // Noise is no problem of its own: the check passes and the caller has to ask the user.
    bool noisy;
};

// GoogleTest finds this by the argument's type, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo (const OrderCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartCheckOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P (StartCheckOrder, TheFirstProblemWinsAndTheLevelIsReadOnlyWithAMicrophone)
{
    const auto& c = GetParam();
    int levelReads = 0;
    Check::Readings r;
    r.pairsComplete = c.pairs;
    r.adapterOnline = c.adapter;
    r.loudspeakerOffline = c.loudspeakerOffline;
    r.microphoneConnected = c.microphone;
    // The level is handed over as a function, not as a number, so that the check decides whether
    // it is read; the counter shows whether it was.
    r.microphoneLevel = [&levelReads, &c] { ++levelReads; return c.level; };

    const auto result = Check::Decide (c.page, r);
    EXPECT_EQ (result.problem, c.expected);
    EXPECT_EQ (result.Failed(), c.expected != Problem::none);
    EXPECT_EQ (result.noisy, c.noisy);
    EXPECT_EQ (levelReads > 0, c.levelRead);
    // Compared for passing cases too: there the title is the empty one of Problem::none.
    EXPECT_EQ (result.title, Check::Title (c.expected, c.page));
    EXPECT_EQ (result.message, Check::Message (c.expected, c.page));
}

// Short names for the tables; the later tests of this file use them as well.
constexpr Page room = Page::room, phase = Page::phaseAlignment, woofer = Page::wooferSystem;

// The order is pairs, adapter, loudspeakers, microphone, level. Rows with several faults show
// which one wins: with the adapter and a loudspeaker both offline the adapter is named. The room
// page skips the pairs, so it passes with pairs false. Where the microphone is missing the level
// is set to -1 or 1 all the same, and neither may show in the result. The names become test names,
// hence no spaces.
INSTANTIATE_TEST_SUITE_P (Cases, StartCheckOrder, ::testing::Values (
    //         name                              page   pairs  adapter offline mic   level  expected                        read   noisy
    OrderCase { "AllGood",                       room,  true,  true,   false,  true,  0,    Problem::none,                  true,  false },
    OrderCase { "Noisy",                         room,  true,  true,   false,  true,  1,    Problem::none,                  true,  true },
    OrderCase { "TooQuiet",                      room,  true,  true,   false,  true,  -1,   Problem::microphoneTooQuiet,    true,  false },
    OrderCase { "NoMicrophoneLevelNotRead",      room,  true,  true,   false,  false, -1,   Problem::microphoneMissing,     false, false },
    OrderCase { "NoMicrophoneOnTheWooferPage",   woofer, true, true,   false,  false, -1,   Problem::microphoneMissing,     false, false },
    OrderCase { "NoMicrophoneOnThePhasePage",    phase, true,  true,   false,  false, 1,    Problem::microphoneMissing,     false, false },
    OrderCase { "OfflineBeforeTheMicrophone",    room,  true,  true,   true,   false, -1,   Problem::loudspeakerOffline,    false, false },
    OrderCase { "AdapterBeforeTheLoudspeakers",  room,  true,  false,  true,   false, -1,   Problem::adapterOffline,        false, false },
    OrderCase { "TheRoomPageHasNoPairs",         room,  false, true,   false,  true,  0,    Problem::none,                  true,  false },
    OrderCase { "PairsFirstOnThePhasePage",      phase, false, false,  true,   false, -1,   Problem::pairsIncomplete,       false, false },
    OrderCase { "PairsFirstOnTheWooferPage",     woofer, false, false, true,   false, -1,   Problem::pairsIncomplete,       false, false },
    OrderCase { "PairedButTheAdapterIsOffline",  woofer, true, false,  false,  true,  0,    Problem::adapterOffline,        false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// Only the pairs box differs between pages, since it names the kind of loudspeaker to select.
TEST (StartCheckWords, EveryPageSaysTheSameProblemInTheSameWords)
{
    // As the language files have them: one text to translate for each box.
    for (auto page : { room, phase, woofer })
    {
        EXPECT_EQ (Check::Title (Problem::loudspeakerOffline, page), "Loudspeakers Offline");
        EXPECT_EQ (Check::Title (Problem::adapterOffline, page), "KNet adapter offline");
        EXPECT_EQ (Check::Message (Problem::adapterOffline, page), "The KNet adapter is offline, please check the USB connection and re-try.");
        EXPECT_EQ (Check::Message (Problem::microphoneTooQuiet, page),
                   "The microphone level is too low! There may be a connection issue, or the microphone may be faulty.");
    }
    EXPECT_EQ (Check::Title (Problem::pairsIncomplete, phase), "Select the subwoofer and monitor pair(s)");
    EXPECT_EQ (Check::Title (Problem::pairsIncomplete, woofer), "Select the woofer extension and monitor pair(s)");
    EXPECT_EQ (Check::Title (Problem::none, room), "");
}

//==============================================================================
// On the simulated bus: what the check reads, and that it changes nothing.
constexpr uint32_t kLeft = 1001, kRight = 1002, kSub = 3001, kMain = 4001, kWoofer = 4002;

// Five loudspeakers, enough for one pair of each kind and one left over: the subwoofer goes with
// the left two-way, the woofer extension with the three-way, and the right two-way belongs to no
// pair. Nothing is paired at the start.
class StartCheckOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net.Add<VirtualTwowayGen2> ("K203A", kLeft);
        net.Add<VirtualTwowayGen2> ("K203A", kRight);
        net.Add<VirtualSubwooferGen2> ("K226A", kSub, "1");
        net.Add<VirtualThreewayGen2> ("K207A", kMain, "3");
        net.Add<VirtualWooferExtensionGen2> ("K236A", kWoofer, "4");
        // Comes after all the Add calls, so that the discovery finds the five of them.
        net.Discover();
    }

    // The check reads the copy of the setup: what the test changed on the
    // bus side directly is published first, as every request's end does.
    Problem Run (Page page) { return RunChecked (page).problem; }
    // For tests that need more than the problem, such as the noisy flag of a check that passed.
    Check::Result RunChecked (Page page)
    {
        net.sim->PublishView();
        return Check::Run (*net.sim, page);
    }

    // Lets the bus run for a few ticks, so that what was changed on the simulated adapter reaches
    // the program before the check reads it.
    void Settle() { net.sim.Ticks (6); }

    // Each loudspeaker's picture by serial number; two such maps, taken before and after, show
    // whether a check changed any of them.
    std::map<uint32_t, juce::String> Pictures()
    {
        std::map<uint32_t, juce::String> pictures;
        for (auto serial : { kLeft, kRight, kSub, kMain, kWoofer })
            pictures[serial] = net.NodeOf (serial).GetImageState();
        return pictures;
    }

    DiscoveredNetwork net;
};

// Goes from no pair to both kinds, then breaks one. On the way the phase page passes while the
// woofer page still fails, so the two kinds of pairs do not stand in for each other.
TEST_F (StartCheckOnTheBus, ThePairsOfEachPageComeFirst)
{
    EXPECT_EQ (Run (room), Problem::none);
    EXPECT_EQ (Run (phase), Problem::pairsIncomplete);
    EXPECT_EQ (Run (woofer), Problem::pairsIncomplete);

    // A pair takes two calls, the subwoofer and then its monitor. Each call uses a new
    // SybrelAlignment, so the selection has to be kept in the setup and not in that object.
    ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (kSub)));
    ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (kLeft)));
    EXPECT_EQ (Run (phase), Problem::none);
    EXPECT_EQ (Run (woofer), Problem::pairsIncomplete);

    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kWoofer)));
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kMain)));
    EXPECT_EQ (Run (woofer), Problem::none);

    // A pair whose monitor went offline is no complete pair.
    net.NodeOf (kLeft).SetOnline (false);
    // The same offline monitor gives two answers: the phase page looks at its pairs first, the
    // room page has none to look at and names the loudspeaker.
    EXPECT_EQ (Run (phase), Problem::pairsIncomplete);
    EXPECT_EQ (Run (room), Problem::loudspeakerOffline);
}

// The faults are piled up and none is taken back. Each new one stands earlier in the order than
// the last and must therefore replace it in the answer.
TEST_F (StartCheckOnTheBus, WhatTheAdapterAndTheGroupReport)
{
    net.sim.adapter.microphone.present = false;
    Settle();
    EXPECT_EQ (Run (room), Problem::microphoneMissing);

    net.NodeOf (kRight).SetOnline (false);
    EXPECT_EQ (Run (room), Problem::loudspeakerOffline);

    net.sim->GetAdapter()->Connect (false);
    EXPECT_EQ (Run (room), Problem::adapterOffline);
}

// Moves the level past both limits: -100 dBFS stops the start, -30 dBFS passes with the noisy flag
// set. That the fixture's own level raises no problem is seen in the first test of the pairs.
TEST_F (StartCheckOnTheBus, TheMicrophoneLevelStopsOrOnlyAsks)
{
    net.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-100.0);
    Settle();
    EXPECT_EQ (Run (room), Problem::microphoneTooQuiet);

    net.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-30.0);
    Settle();
    const auto noisy = RunChecked (room);
    EXPECT_FALSE (noisy.Failed());
    EXPECT_TRUE (noisy.noisy);
}

TEST_F (StartCheckOnTheBus, AFailedCheckLeavesEveryLoudspeakersPictureAsItWas)
{
    // Without this pair the woofer page would stop at its pairs and not get as far as the offline
    // loudspeaker.
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kWoofer)));
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kMain)));
    // The subwoofer is no part of the woofer system's pair, yet the woofer page fails as well: the
    // offline check is not limited to the paired loudspeakers.
    net.NodeOf (kSub).SetOnline (false);
    // Taken after the pairing, so that only what the checks do is compared.
    const auto before = Pictures();
    // The phase page is left out: its own pair is not selected here, so it would report that
    // first.
    for (auto page : { room, woofer })
        EXPECT_EQ (Run (page), Problem::loudspeakerOffline);
    EXPECT_EQ (Pictures(), before);
}

//==============================================================================
// The pairs as a copy of the setup shows them, for both pages.
NodeView ViewOf (const char* name, const char* modelClass, bool online, bool inGroup, const char* partner = "")
{
    NodeView node;
    node.uniqueName = name;
    node.online = online;
    // The settings have to exist before the lines below write through them.
    node.settings = ModelView();
    node.settings->className = modelClass;
    node.settings->groupOn = inGroup;
    // The partner is held by its unique name; an empty one stands for no partner.
    node.settings->phaseCalibratedWith = partner;
    return node;
}

struct PairsCase
{
    const char* name;
    std::vector<NodeView> nodes;
    // The expected answers of the two pages for the same loudspeakers.
    bool sybrel, wooferSystem;
};

// These cases have no name generator, so this text is what tells a failed row from the others.
void PrintTo (const PairsCase& c, std::ostream* out)
{
    *out << c.name;
}

class PairsInTheCopy : public ::testing::TestWithParam<PairsCase> {};

// Each row asks both rules about the same copy, so a subwoofer's fault that leaked into the woofer
// system's answer, or the other way round, would show.
TEST_P (PairsInTheCopy, EveryBassLoudspeakerOfTheGroupHasAnAnsweringMonitorOfTheGroup)
{
    SetupView view;
    view.hasSetup = true;
    view.nodes = GetParam().nodes;
    EXPECT_EQ (Check::SybrelPairsComplete (view), GetParam().sybrel);
    EXPECT_EQ (Check::WooferSystemPairsComplete (view), GetParam().wooferSystem);
}

// No loudspeakers at all is incomplete, but monitors alone are complete, as nothing needs a
// partner. A partner counts when a loudspeaker of that name is in the copy, online and in the
// group; the rows break one of these at a time, "X" being a name that no loudspeaker has. A
// subwoofer outside the group is not asked for a partner.
INSTANTIATE_TEST_SUITE_P (Groups, PairsInTheCopy, ::testing::Values (
    PairsCase { "no loudspeakers", {}, false, false },
    PairsCase { "monitors only", { ViewOf ("M", "TwowayGen2", true, true) }, true, true },
    PairsCase { "a subwoofer without partner", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", true, true) },
                false, true },
    PairsCase { "a subwoofer paired", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", true, true, "M") },
                true, true },
    PairsCase { "its monitor offline", { ViewOf ("M", "TwowayGen2", false, true), ViewOf ("S", "SubwooferGen2", true, true, "M") },
                false, true },
    PairsCase { "its monitor out of the group", { ViewOf ("M", "TwowayGen2", true, false), ViewOf ("S", "SubwooferGen2", true, true, "M") },
                false, true },
    PairsCase { "its partner gone", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", true, true, "X") },
                false, true },
    PairsCase { "a subwoofer out of the group", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", true, false) },
                true, true },
    PairsCase { "a woofer extension paired", { ViewOf ("M", "ThreewayGen2", true, true), ViewOf ("W", "WooferExtensionGen2", true, true, "M") },
                true, true },
    PairsCase { "a woofer extension without partner", { ViewOf ("M", "ThreewayGen2", true, true), ViewOf ("W", "WooferExtensionGen2", true, true) },
                true, false },
    // The woofer extension itself must answer; a subwoofer's need not.
    PairsCase { "a woofer extension offline", { ViewOf ("M", "ThreewayGen2", true, true), ViewOf ("W", "WooferExtensionGen2", false, true, "M") },
                true, false },
    PairsCase { "a subwoofer offline", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", false, true, "M") },
                true, true }));

// The first and second rows of the table once more, now through Run on a real setup. The second
// network must also pass every later step, so the simulated adapter and microphone are good as
// they come.
TEST (StartCheckWithoutLoudspeakers, AnEmptySetupHasNoPairs)
{
    DiscoveredNetwork none;
    EXPECT_EQ (Check::Run (*none.sim, Page::phaseAlignment).problem, Problem::pairsIncomplete);

    DiscoveredNetwork monitorsOnly;
    monitorsOnly.Add<VirtualTwowayGen2> ("K203A", 1001);
    monitorsOnly.Discover();
    EXPECT_FALSE (Check::Run (*monitorsOnly.sim, Page::phaseAlignment).Failed()) << "no subwoofer: nothing to pair";
}
}

//==============================================================================
// The check as the four starts run it (Pass): its box, the pictures, the
// noise question, the page's own question and where the microphone stands
// when each is asked. The simulated microphone has three listed positions
// and starts at none (-1).
namespace
{
// Stands in for the user: answers each question with a preset value and notes every box and
// question, with the microphone's position at that moment. One list of strings thus proves what
// was shown, in which order, and whether the microphone had been placed by then.
class StartUi final : public ControllerUi
{
public:
    explicit StartUi (VirtualTqxAdapter& a) : adapter (a) {}

    juce::StringArray events;
    // The answers to the noise question and to the page's own question; both say yes unless a test
    // changes them.
    bool continueWhenNoisy = true, start = true;

    // Icon and full text are kept, so a test can tell an information box from a warning and
    // compare the wording.
    void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) override
    {
        events.add ("box " + title + (icon == Icon::info ? " (info)" : " (warning)") + ": " + text + At());
    }
    // The noise question arrives here, the page's own question in AskOkCancel, so each can be
    // refused alone.
    bool AskYesNo (const juce::String& title, const juce::String&) override
    {
        events.add ("question " + title + At());
        return continueWhenNoisy;
    }
    bool AskOkCancel (const juce::String& title, const juce::String&, const juce::String&, const juce::String&) override
    {
        events.add ("question " + title + At());
        return start;
    }
    bool RunWithProgress (const juce::String&, Task) override { return false; }
    void CloseAllWindows() override {}

private:
    // Read when the event happens, not when the test compares: " @-1" means that the microphone
    // had no position yet.
    juce::String At() const { return " @" + juce::String (adapter.microphone.position); }
    VirtualTqxAdapter& adapter;
};

// Adds the user interface and the microphone positions to the five loudspeakers of the base
// fixture, and runs the check the way a page does.
class StartCheckPass : public StartCheckOnTheBus
{
protected:
    void SetUp() override
    {
        // The base comes first: the network has to be discovered before the interface is attached
        // to it.
        StartCheckOnTheBus::SetUp();
        net.sim.adapter.microphone.positions.resize (3);
        net.sim.adapter.microphone.position = -1;
        net.sim->SetUi (&ui);
    }
    // The interface is a member of this class and is destroyed before the base's network, which
    // must not keep a pointer to it.
    void TearDown() override { net.sim->SetUi (nullptr); }

    // The page's start with its own question, as the room, phase and woofer-system pages ask it.
    // The check reads the copy of the setup the bus side publishes (the
    // scene here is set on the setup itself), and the pictures it shows go
    // out as requests: the page's view of it is once they are made.
    bool PageStart (Page page, bool showGroup)
    {
        net.sim->PublishView();
        // Position 0 is the listening position. The question is handed in as a function, so that
        // Pass decides when, and whether, it is asked; the last function counts the starts that
        // came to nothing.
        const bool started = Check::Pass (*net.sim, { page, 0, showGroup, [this] { return ui.AskOkCancel ("Start", {}, "Start", "Cancel"); },
                                                      [this] { ++refused; } });
        EXPECT_TRUE (WaitUntilTrue ([this] { return ! net.sim->IsSendingUserActions(); }, "the pictures asked for made"));
        return started;
    }
    // The room's next position: the user said "Measure" already.
    bool NextPosition (int position)
    {
        net.sim->PublishView();
        // No question and no group pictures: nullptr leaves the page's question out, and the check
        // runs at the position given.
        const bool started = Check::Pass (*net.sim, { Page::room, position, false, nullptr, [this] { ++refused; } });
        EXPECT_TRUE (WaitUntilTrue ([this] { return ! net.sim->IsSendingUserActions(); }, "the pictures asked for made"));
        return started;
    }

    // True when all five show the layout picture; one that differs is enough for false.
    bool AllInLayoutPicture()
    {
        for (auto serial : { kLeft, kRight, kSub, kMain, kWoofer })
            if (net.NodeOf (serial).GetImageState() != SpeakerNode::kImageLayout)
                return false;
        return true;
    }

    StartUi ui { net.sim.adapter };
    // Counts on through a test, over several starts, unless the test sets it back.
    int refused = 0;
};

// The event reads @-1 while the position afterwards is 0: the question comes before the move.
TEST_F (StartCheckPass, APageAsksToStartAndThenTheMicrophoneStandsAtTheListeningPosition)
{
    EXPECT_TRUE (PageStart (room, true));
    EXPECT_EQ (ui.events, juce::StringArray ("question Start @-1")) << "asked before the microphone is placed";
    EXPECT_EQ (net.sim.adapter.microphone.position, 0);
    EXPECT_TRUE (AllInLayoutPicture()) << "the group shows as measured";
    EXPECT_EQ (refused, 0);
}

// Two ways for a start to end. First the pairs are incomplete, so a box appears and the refusal
// set above is not even asked for; then, with the pair selected, the user says no. Both leave the
// microphone at -1 and report one refusal.
TEST_F (StartCheckPass, AStartTheUserRefusesLeavesTheMicrophoneWhereItWas)
{
    ui.start = false;
    EXPECT_FALSE (PageStart (woofer, true));
    EXPECT_EQ (ui.events, juce::StringArray ("box Select the woofer extension and monitor pair(s) (info): "
                                             + Check::Message (Problem::pairsIncomplete, woofer) + " @-1"));
    EXPECT_EQ (refused, 1);

    // Emptied so that the second half shows its own events and its own count.
    ui.events.clear();
    refused = 0;
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kWoofer)));
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kMain)));
    EXPECT_FALSE (PageStart (woofer, true));
    EXPECT_EQ (ui.events, juce::StringArray ("question Start @-1"));
    EXPECT_EQ (net.sim.adapter.microphone.position, -1);
    EXPECT_EQ (refused, 1);
}

TEST_F (StartCheckPass, AFailedCheckSaysWhyAndShowsNoPictureNorQuestion)
{
    // Lets the woofer page get past its pairs, so that both pages fail for the same reason.
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kWoofer)));
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kMain)));
    net.NodeOf (kRight).SetOnline (false);
    const auto before = Pictures();
    for (auto page : { room, woofer })
    {
        ui.events.clear();
        EXPECT_FALSE (PageStart (page, true));
        // A single event means the box alone: a question asked after it would make two.
        ASSERT_EQ (ui.events.size(), 1) << ui.events.joinIntoString ("; ");
        EXPECT_TRUE (ui.events[0].startsWith ("box Loudspeakers Offline (info): One(or more) loudspeakers are offline")) << ui.events[0];
        EXPECT_EQ (Pictures(), before);
    }
    // One for each of the two pages.
    EXPECT_EQ (refused, 2);
    EXPECT_EQ (net.sim.adapter.microphone.position, -1);
}

// Noise brings a question of its own ahead of the page's. A no there ends the start like a failed
// check, with the refusal reported but no box; a yes leads on to the page's question.
TEST_F (StartCheckPass, ANoisyRoomAsksAndNoEndsTheStartBeforeItsQuestion)
{
    net.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-30.0);
    Settle();
    ui.continueWhenNoisy = false;
    EXPECT_FALSE (PageStart (room, true));
    EXPECT_EQ (ui.events, juce::StringArray (juce::String ("question ") + Check::kNoisyTitle + " @-1"));
    EXPECT_EQ (refused, 1);

    ui.events.clear();
    ui.continueWhenNoisy = true;
    EXPECT_TRUE (PageStart (room, true));
    // Both questions are asked at -1, so the microphone is still not placed between them.
    EXPECT_EQ (ui.events, juce::StringArray (juce::String ("question ") + Check::kNoisyTitle + " @-1", "question Start @-1"));
    EXPECT_EQ (net.sim.adapter.microphone.position, 0);
}

// The reverse of a page's start: here the microphone moves before the check runs.
TEST_F (StartCheckPass, TheNextPositionPlacesTheMicrophoneFirstAndKeepsThePictures)
{
    const auto before = Pictures();
    EXPECT_TRUE (NextPosition (2));
    EXPECT_TRUE (ui.events.isEmpty()) << ui.events.joinIntoString ("; ");
    EXPECT_EQ (net.sim.adapter.microphone.position, 2);
    EXPECT_EQ (Pictures(), before);

    // The check listens at the new place: what fails there is said there.
    net.sim.adapter.microphone.present = false;
    Settle();
    EXPECT_FALSE (NextPosition (1));
    ASSERT_EQ (ui.events.size(), 1);
    EXPECT_TRUE (ui.events[0].startsWith ("box Microphone not connected (info)"));
    // The move to position 1 was made although the check then failed; " @1" in the box proves that
    // it came first.
    EXPECT_TRUE (ui.events[0].endsWith (" @1"));
    EXPECT_EQ (refused, 1) << "the pictures the measurement set go back";
}

// This page passes showGroup as false, so a start that succeeds must leave the pictures alone,
// unlike the room page's.
TEST_F (StartCheckPass, ThePhaseAlignmentChecksItsPairsAndLeavesThePictures)
{
    const auto before = Pictures();
    EXPECT_FALSE (PageStart (phase, false));
    ASSERT_EQ (ui.events.size(), 1);
    EXPECT_TRUE (ui.events[0].startsWith ("box Select the subwoofer and monitor pair(s) (info)"));

    ui.events.clear();
    ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (kSub)));
    ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (kLeft)));
    // Read again after the pairing, so that a picture changed by the selection is not blamed on
    // the start.
    const auto paired = Pictures();
    EXPECT_TRUE (PageStart (phase, false));
    EXPECT_EQ (ui.events, juce::StringArray ("question Start @-1"));
    EXPECT_EQ (Pictures(), paired);
    EXPECT_EQ (net.sim.adapter.microphone.position, 0);
}
}
