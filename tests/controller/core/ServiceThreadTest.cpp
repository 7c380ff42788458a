// The network service on its own thread: what the pages see on the message
// thread, a page's request in the middle of a long pass, measurements and
// firmware updates that take the bus, and quitting whatever the bus does.

#include "controller/ControllerTestSupport.h"
#include "support/WaitFor.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include "controller/core/SystemSetup.h"

namespace
{

int OnlineNodes (MainController& controller)
{
    std::vector<SpeakerNode*> nodes;
    nodes = controller.Nodes().Keep();
    int online = 0;
    for (auto* node : nodes)
        online += node->IsOnline() ? 1 : 0;
    return online;
}

// Hears every frame on the bus and answers none; holds the bus (as a slow
// reply would) at the first request that starts with the armed bytes, until
// the test lets it go.
class BusHolder final : public VirtualDevice
{
public:
    void Arm (std::vector<uint8_t> prefixToHold)
    {
        std::lock_guard<std::mutex> g (mutex);
        prefix = std::move (prefixToHold);
        armed = true;
        holding = false;
        untilSenderToldToEnd = false;
    }

    // Holds the bus at the armed request until the thread that sent it is
    // told to end (or Release): a stop asked while the bus is held is then
    // asked before the sender takes another step, however slow the machine.
    void ArmUntilTheSenderIsToldToEnd (std::vector<uint8_t> prefixToHold)
    {
        Arm (std::move (prefixToHold));
        std::lock_guard<std::mutex> g (mutex);
        untilSenderToldToEnd = true;
    }

    bool WaitUntilHolding()
    {
        std::unique_lock<std::mutex> g (mutex);
        return changed.wait_for (g, std::chrono::seconds (20), [this] { return holding; });
    }

    void Release()
    {
        {
            std::lock_guard<std::mutex> g (mutex);
            armed = false;
            holding = false;
        }
        changed.notify_all();
    }

    std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork&) override
    {
        std::unique_lock<std::mutex> g (mutex);
        if (! armed || ! Matches (request))
            return std::nullopt;
        holding = true;
        changed.notify_all();
        if (! untilSenderToldToEnd)
        {
            changed.wait (g, [this] { return ! armed; });
            return std::nullopt;
        }
        // Being told to end is no event this holder hears of: it looks again
        // every millisecond.
        while (armed && ! juce::Thread::currentThreadShouldExit())
            changed.wait_for (g, std::chrono::milliseconds (1));
        armed = false;
        holding = false;
        return std::nullopt;
    }

private:
    bool Matches (const KNetRequestFrame& request) const
    {
        std::vector<uint8_t> bytes { request.address, request.command };
        bytes.insert (bytes.end(), request.payload.begin(), request.payload.end());
        return bytes.size() >= prefix.size() && std::equal (prefix.begin(), prefix.end(), bytes.begin());
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint8_t> prefix;
    bool armed = false, holding = false, untilSenderToldToEnd = false;
};

// Whatever a test leaves when a failed check ends it early, put right before
// the controller and the bus (with the holder's mutex) go: the held bus is let
// go, the test's own threads end and are joined, and the service stops.
// Declared after the controller it serves, so it runs first.
class TestThreads
{
public:
    explicit TestThreads (SimController& s, BusHolder* h = nullptr) : sim (s), holder (h) {}

    ~TestThreads()
    {
        if (holder != nullptr)
            holder->Release();
        for (auto& t : threads)
            if (t.joinable())
                t.join();
        sim->StopNetworkService();
    }

    template <typename Function>
    std::thread& Start (Function&& f)
    {
        return threads.emplace_back (std::forward<Function> (f));
    }

private:
    SimController& sim;
    BusHolder* holder;
    std::list<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (TestThreads)
};

// Records on which thread the controller's notifications and feedback came.
struct ThreadWatch final : public juce::ChangeListener, public RemoteFeedback
{
    std::atomic<int> stateNotifications { 0 }, knobNotifications { 0 }, volumeFeedback { 0 }, offMessageThread { 0 };

    void Note()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offMessageThread;
    }
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        Note();
        if (source == &mainControllerUnderTest->stateBroadcaster)
            ++stateNotifications;
        else
            ++knobNotifications;
    }
    void SendVolumeFeedback() override { Note(); ++volumeFeedback; }
    void SendMuteFeedback() override { Note(); }
    void SendGroupFeedback() override { Note(); }

    MainController* mainControllerUnderTest = nullptr;
};

//==============================================================================
TEST (ServiceThread, FindsTheLoudspeakersAndTheKnobActsOnTheMessageThread)
{
    ThreadWatch watch;   // outlives the controller that tells it
    SimController sim;
    TestThreads scope (sim);
    watch.mainControllerUnderTest = &*sim;
    sim->stateBroadcaster.addChangeListener (&watch);
    sim->knobBroadcaster.addChangeListener (&watch);
    sim->SetRemoteFeedback (&watch);
    sim.AddLoudspeaker (1001);
    sim.AddLoudspeaker (1002);
    sim->SetLevelOnThisThread (-20.0f);
    // The adapter's knob: reported with the next ping, read by the pass and
    // acted on on the message thread.
    sim.adapter.TurnKnob (-1);

    sim->StartNetworkService();
    ASSERT_TRUE (sim->IsNetworkServiceRunning());
    ASSERT_TRUE (PumpUntilTrue ([&] { return OnlineNodes (*sim) == 2 && watch.stateNotifications > 0; }, "the passes"));

    EXPECT_TRUE (PumpUntilTrue ([&] { return sim->GetVolume() == -21.0f; }, "the passes")) << sim->GetVolume();
    EXPECT_GT (watch.knobNotifications.load(), 0);
    EXPECT_GT (watch.volumeFeedback.load(), 0);

    sim->StopNetworkService();
    EXPECT_FALSE (sim->IsNetworkServiceRunning());
    EXPECT_EQ (watch.offMessageThread.load(), 0) << "the pages hear the controller on the message thread only";
    sim->stateBroadcaster.removeChangeListener (&watch);
    sim->knobBroadcaster.removeChangeListener (&watch);
    sim->SetRemoteFeedback (nullptr);
}

// A page's request waits for the pass's request on the bus, not for the pass:
// it goes onto the bus right after it, while the discovery or the binding of
// a new loudspeaker is still under way.
TEST (ServiceThread, PageRequestDuringAPassIsServedBetweenItsRequests)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> held;            // the pass's request that keeps the bus
    };
    const Case cases[] = {
        { "discovery", { 0xFF, 0xFE } },                           // the pass holds no controller lock
        { "binding a new loudspeaker", { 0x02, 0x19, 0x01 } },     // its barcode, after identification, under the lock
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimController sim;
        auto& holder = sim.network.Add<BusHolder>();
        TestThreads threads (sim, &holder);
        sim.AddLoudspeaker (1001);
        sim.AddLoudspeaker (1002);
        sim.Tick();   // the adapter is found on the caller's thread
        sim.network.ClearLogs();
        holder.Arm (c.held);

        sim->StartNetworkService();
        ASSERT_TRUE (holder.WaitUntilHolding());

        // The page goes in at once, also where the pass holds the controller
        // lock: the pass lends it while it waits for the bus, and the page's
        // level waits for the bus alone.
        auto& page = threads.Start ([&sim] { sim->SetLevelOnThisThread (-12.0f); });
        ASSERT_TRUE (PumpUntilTrue ([&] { return sim->GetEngine()->GetMasterLevel() == -12.0f; }, "the page's level"));
        EXPECT_EQ (sim->GetControllerLock().GetWaitingCount(), 0);
        holder.Release();
        page.join();

        // The pass goes on to the end and binds both loudspeakers.
        ASSERT_TRUE (PumpUntilTrue ([&] { return OnlineNodes (*sim) == 2; }, "the passes"));
        sim->StopNetworkService();

        const auto requests = sim.Requests();
        const auto held = std::find_if (requests.begin(), requests.end(),
                                        [&] (const std::string& r) { return r.rfind (ToHex (c.held), 0) == 0; });
        ASSERT_NE (held, requests.end());
        ASSERT_NE (held + 1, requests.end());
        EXPECT_EQ (*(held + 1), MasterLevelRequest (-12.0f)) << "the page's level is the next request on the bus";
    }
}

// A measurement clears polling and then owns the bus: a pass in progress
// stops at its next step, and none starts until polling is on again.
TEST (ServiceThread, PollingOffWaitsForThePassAndKeepsTheBusQuiet)
{
    SimController sim;
    auto& holder = sim.network.Add<BusHolder>();
    TestThreads threads (sim, &holder);
    sim.AddLoudspeaker (1001);
    sim.Tick();
    holder.Arm ({ 0xFF, 0xFE });
    sim->StartNetworkService();
    ASSERT_TRUE (holder.WaitUntilHolding());

    std::atomic<bool> released { false }, returnedWhileHeld { false };
    auto& worker = threads.Start ([&] {
        sim->SetPollingEnabled (false);
        returnedWhileHeld = ! released.load();
    });
    // Polling is off at once; the call returns only once the pass has let the bus go.
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsPollingEnabled(); }, "polling off"));
    released = true;
    holder.Release();
    worker.join();
    EXPECT_FALSE (returnedWhileHeld.load()) << "waits for the pass that is on the bus";

    sim.network.ClearLogs();
    juce::Thread::sleep (400);   // four periods of the service
    EXPECT_TRUE (sim.Requests().empty()) << "nothing but the measurement's own requests";

    sim->SetPollingEnabled (true);
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim.Requests().empty(); }, "the passes"));
    sim->StopNetworkService();
}

// Quitting while the pass waits on the bus: the pass sends nothing more
// once told, and the thread is gone when StopNetworkService returns.
TEST (ServiceThread, StopsInTheMiddleOfAPassWhateverTheBusDoes)
{
    for (bool adapterSilent : { false, true })
    {
        SCOPED_TRACE (adapterSilent ? "adapter silent" : "binding held");
        SimController sim;
        auto& holder = sim.network.Add<BusHolder>();
        TestThreads threads (sim, &holder);
        for (uint32_t s = 1001; s < 1011; ++s)
            sim.AddLoudspeaker (s);
        sim.Tick();
        if (adapterSilent)
            sim.adapter.pingsIgnored = 1000000;
        else
            holder.Arm ({ 0x02, 0x19, 0x01 });

        sim->StartNetworkService();
        if (adapterSilent)
            ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->GetAdapter()->IsOnline(); }, "the passes"));
        else
            ASSERT_TRUE (holder.WaitUntilHolding());

        auto& quit = threads.Start ([&sim] { sim->StopNetworkService(); });
        if (! adapterSilent)
        {
            juce::Thread::sleep (50);   // the stop is asked for while the bus is held
            holder.Release();
        }
        quit.join();
        EXPECT_FALSE (sim->IsNetworkServiceRunning());

        const auto before = sim.network.GetRequestLog().size();
        juce::Thread::sleep (300);
        EXPECT_EQ (sim.network.GetRequestLog().size(), before) << "no pass after the stop";

        // The controller still does what quitting asks of it.
        sim->SetLevelOnThisThread (-30.0f);
        EXPECT_EQ (sim.network.GetRequestLog().size(), before + 1);
        if (! adapterSilent)
        {
            EXPECT_LT (OnlineNodes (*sim), 10) << "the binding was cut short";
        }
    }
}

// Quitting while the pass finds a full bus of new loudspeakers: the pass
// ends at once, the pauses between the loudspeakers it would still have
// taken in included (time on the simulated clock: each one is 50 ms). The
// stop comes while the pass waits on the bus at the seventh new loudspeaker:
// the simulated clock runs as fast as the pass, so a stop at a moment the
// test picks by looking would come at any loudspeaker on a busy machine.
TEST (ServiceThread, AStopCutsAFindingPassShortPausesIncluded)
{
    SimController sim;
    auto& holder = sim.network.Add<BusHolder>();
    TestThreads threads (sim, &holder);
    constexpr int kLoudspeakers = 123;   // every address the bus gives
    for (uint32_t s = 3001; s < 3001 + (uint32_t) kLoudspeakers; ++s)
        sim.AddLoudspeaker (s);
    sim.Tick();   // the adapter is found on the caller's thread
    holder.ArmUntilTheSenderIsToldToEnd ({ 0x08, 0x19, 0x01 });   // the barcode at the seventh address
    sim->StartNetworkService();
    ASSERT_TRUE (holder.WaitUntilHolding());

    const auto stoppedAt = sim.clock.NowMs();
    sim->StopNetworkService();
    const auto online = OnlineNodes (*sim);
    EXPECT_LT (online, kLoudspeakers - 10) << "the stop came while loudspeakers were still to be found";
    EXPECT_LT (sim.clock.NowMs() - stoppedAt, 1000.0) << "the pass went on after the stop";
}

// A page opens another setup while the pass binds loudspeakers into the old
// one: the pass gives the old setup up, the new one is bound by later passes.
TEST (ServiceThread, ReplacingTheSetupDuringABindingPass)
{
    SimController sim;
    auto& holder = sim.network.Add<BusHolder>();
    TestThreads threads (sim, &holder);
    sim.AddLoudspeaker (1001);
    sim.AddLoudspeaker (1002);
    sim.Tick();
    holder.Arm ({ 0x02, 0x19, 0x01 });
    sim->StartNetworkService();
    ASSERT_TRUE (holder.WaitUntilHolding());

    // Let go once the new setup waits for the pass.
    auto& release = threads.Start ([&] {
        EXPECT_TRUE (WaitUntilTrue ([&] { return sim->GetEngine()->GetMasterLevel() <= MainController::kMuteDb; },
                                    "the new setup silencing the system"));
        holder.Release();
    });
    sim->NewSetup();
    release.join();

    ASSERT_TRUE (PumpUntilTrue ([&] { return OnlineNodes (*sim) == 2; }, "the passes"));
    EXPECT_EQ (sim.Setup().GetNodeCount(), 2);
    sim->StopNetworkService();
}

// The node list a page reads while the pass grows it: every copy is a whole
// list of live nodes, never a list in the middle of a change.
TEST (ServiceThread, NodeListCopiesWhileLoudspeakersAreFound)
{
    SimController sim;
    TestThreads scope (sim);
    for (uint32_t s = 2001; s < 2031; ++s)
        sim.AddLoudspeaker (s);
    sim->StartNetworkService();

    size_t largest = 0;
    ASSERT_TRUE (PumpUntilTrue ([&] {
        std::vector<SpeakerNode*> nodes;
        nodes = sim->Nodes().Keep();
        EXPECT_GE (nodes.size(), largest) << "nodes are never taken away";
        largest = std::max (largest, nodes.size());
        for (auto* node : nodes)
            EXPECT_GE (node->GetSerial(), 2001);
        return OnlineNodes (*sim) == 30;
    }, "thirty loudspeakers online"));
    sim->StopNetworkService();
}

}
