#pragma once

#include "controller/calibration/CalibrationServices.h"
#include "controller/core/MainController.h"
#include "network/ThreadRules.h"
#include "sim/SimulatedMicrophonePlacement.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/SimBus.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "controller/core/SystemSetup.h"

// A controller on a simulated network with its adapter, on simulated time.
// The service timer does not run: a test drives the passes itself. Its user
// has a home of their own (a temporary folder) and settings in memory.
//
// What the test does through it is the test's own setting up and looking,
// as the bus side (ThreadRules::BusSide, in the window tests whose message
// thread is watched): sim->..., sim.Setup()..., the ticks. What a page does
// with the controller it was handed (*sim) is the window's, and watched.
struct SimController
{
    VirtualClock clock;
    SimulatedKNetNetwork network { clock };
    VirtualTqxAdapter& adapter = network.Add<VirtualTqxAdapter>();
    TempFolder home;
    juce::PropertySet settings;
    // Each time the controller asked for the settings to be written at once,
    // the last used setup it named then.
    juce::StringArray settingsWrittenAtOnce;
    // Controllers made from now on keep the start-up's steps for StartBehindWindow.
    bool startupBehindWindow = false;
    // Controllers made from now on make the start-up's cloud calls.
    bool startupCloudCalls = false;
    // Controllers made from now on name the loudspeakers they find so.
    SystemSetup::LoudspeakerNames loudspeakerNames;
    std::unique_ptr<MainController> controller;

    explicit SimController (bool initialise = true, SystemSetup::KnobFactory knobFactory = {})
    {
        ThreadRules::BusSide madeByTheTest;
        controller = MakeController (std::move (knobFactory));
        if (initialise)
            controller->Initialise ("4.1.0");
    }

    ~SimController()
    {
        // Its end, as the program's after the service has stopped.
        ThreadRules::BusSide endedByTheTest;
        controller.reset();
    }

    SimController (const SimController&) = delete;
    SimController& operator= (const SimController&) = delete;

    // A controller like the one made at construction (the same home,
    // settings and network), for a test that starts the program again.
    std::unique_ptr<MainController> MakeController (SystemSetup::KnobFactory knobFactory = {})
    {
        MainController::Options options;
        options.hid = network.CreateHidApi();
        options.clock = &clock;
        options.runServiceTimer = false;
        options.knobFactory = std::move (knobFactory);
        options.folders = ApplicationFolders::Locations::ForHome (home.folder);
        options.settings = &settings;
        options.storeSettingsNow = [this] { settingsWrittenAtOnce.add (settings.getValue ("lastUsedSetup")); };
        options.startupBehindWindow = startupBehindWindow;
        options.startupCloudCalls = startupCloudCalls;
        options.loudspeakerNames = loudspeakerNames;
        options.calibrationFactory = CalibrationServices::Factory;
        // The user carries the simulated microphone where a page asks.
        options.microphonePlaced = [this] (int position) { SimulatedMicrophonePlacement::MoveTo (network, adapter, position); };
        return std::make_unique<MainController> (std::move (options));
    }

    // The controller for one expression of the test's own, as the bus side.
    class AsTheBusSide
    {
    public:
        explicit AsTheBusSide (MainController* c) noexcept : controller (c) {}
        MainController* operator->() const noexcept { return controller; }

    private:
        ThreadRules::BusSide scope;
        MainController* controller;
    };

    // The controller a page is given: what it does is the window's.
    MainController& operator*() { return *controller; }
    AsTheBusSide operator->() { return AsTheBusSide (controller.get()); }
    // The live setup for one expression of the test's own (the scope, a
    // default argument, lasts until the expression's end): a walk over its
    // nodes that goes on past the expression is sim.Nodes().
    SystemSetup& Setup (const ThreadRules::BusSide& = {}) { return *controller->GetSetup(); }

    // A walk over the live setup's nodes, the test's own as the bus side for
    // as long as the walk lives: for (auto node : sim.Nodes()) ...
    struct WalkAsTheBusSide : private ThreadRules::BusSide, public NodeWalk
    {
        // The scope begins before the walk takes its copy and ends after the walk.
        explicit WalkAsTheBusSide (SystemSetup& setup) : ThreadRules::BusSide(), NodeWalk (setup.Nodes()) {}
    };
    WalkAsTheBusSide Nodes() { return WalkAsTheBusSide (*controller->GetSetup()); }

    // One tick of the 100 ms timer: the pass, then the knob and adapter events.
    // What the events asked of the loudspeakers goes out on the user-action
    // thread: the tick ends when it is sent (or waits for a measurement
    // capture). What the actions post to the message thread is the test's
    // to run (RunPostedMessages).
    void Tick()
    {
        // The service pass the program's service thread would run.
        ThreadRules::BusSide pass;
        clock.Advance (MainController::kServicePeriodMs);
        controller->timerCallback();
        EXPECT_TRUE (WaitUntilTrue ([this] { return ! controller->IsSendingUserActions() || controller->IsUserActionWaitingForCapture(); },
                                    "the user's actions sent"));
    }

    void Ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            Tick();
    }

    // Ticks until the next discovery pass has run (tick counter back at 0).
    void TicksThroughDiscovery()
    {
        do
            Tick();
        while (controller->GetServiceTick() != 0);
    }

    VirtualLoudspeaker& AddLoudspeaker (uint32_t serial, const std::string& model = "K203A", bool generation2 = true)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = serial;
        identity.model = model;
        identity.generation2 = generation2;
        identity.type = model.rfind ("QJK", 0) == 0 || model.rfind ("K23", 0) == 0 ? "1" : "2";
        if (generation2 && VirtualTwowayGen2::IsTwowayGen2Model (model))
            return network.Add<VirtualTwowayGen2> (identity);
        return network.Add<VirtualLoudspeaker> (identity);
    }

    // Decoded requests [address command payload] as hex text, oldest first.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> requests;
        for (auto& r : network.GetRequestLog())
        {
            std::vector<uint8_t> bytes { r.request.address, r.request.command };
            bytes.insert (bytes.end(), r.request.payload.begin(), r.request.payload.end());
            requests.push_back (ToHex (bytes));
        }
        return requests;
    }

    std::vector<std::string> WireFrames() const
    {
        std::vector<std::string> frames;
        for (auto& r : network.GetRequestLog())
            frames.push_back (ToHex (r.wireFrame));
        return frames;
    }

    // Requests whose hex text starts with the prefix ("FF 1F" for master levels).
    std::vector<std::string> RequestsStartingWith (const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (auto& r : Requests())
            if (r.rfind (prefix, 0) == 0)
                found.push_back (r);
        return found;
    }

    int CountRequests (const std::string& prefix) const { return (int) RequestsStartingWith (prefix).size(); }
};

// Counts the notifications of one broadcaster, delivered on demand.
class BroadcastCounter final : public juce::ChangeListener
{
public:
    explicit BroadcastCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~BroadcastCounter() override { broadcaster.removeChangeListener (this); }

    // Notifications posted since the last call (several pending arrive as one).
    int Take()
    {
        broadcaster.dispatchPendingMessages();
        const int n = count;
        count = 0;
        return n;
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

private:
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// MIDI feedback as the tests hear it.
struct CountingFeedback final : public RemoteFeedback
{
    int volume = 0, mute = 0, group = 0;
    void SendVolumeFeedback() override { ++volume; }
    void SendMuteFeedback() override { ++mute; }
    void SendGroupFeedback() override { ++group; }
};

// The windows as the tests see them.
struct RecordingUi final : public ControllerUi
{
    int windowsClosed = 0;
    juce::StringArray messages;
    bool answer = false;

    void ShowMessage (const juce::String& title, const juce::String& text, Icon) override { messages.add (title + ": " + text); }
    bool AskYesNo (const juce::String&, const juce::String&) override { return answer; }
    bool RunWithProgress (const juce::String&, Task task) override
    {
        HeadlessControllerUi headless;
        return headless.RunWithProgress ({}, std::move (task));
    }
    void CloseAllWindows() override { ++windowsClosed; }
};

// A USB knob whose events the test sets.
struct FakeKnob final : public UsbVolumeKnob
{
    bool connected = false;
    int rotation = 0;
    bool pressed = false, longPressed = false;

    void Open() override { connected = true; }
    void Close() override { connected = false; }
    bool IsConnected() const override { return connected; }
    bool Poll (int& r, bool& p, bool& l) override
    {
        if (! connected)
            return false;
        r = rotation;
        p = pressed;
        l = longPressed;
        rotation = 0;
        pressed = longPressed = false;
        return true;
    }
};

// The level the bus master last sent, as its request.
// What was asked behind the window sent, and what its answers posted back
// (which may ask again) run: until the user-action queue is empty after the
// posted messages ran.
inline ::testing::AssertionResult AllSent (MainController& controller)
{
    for (int round = 0; round < 100; ++round)
    {
        auto sent = PumpUntilTrue ([&] { return ! controller.IsSendingUserActions(); }, "the user's actions sent");
        if (! sent)
            return sent;
        if (! RunPostedMessages())
            return ::testing::AssertionFailure() << "the posted messages did not run";
        if (! controller.IsSendingUserActions())
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the answers kept asking again";
}

inline std::string MasterLevelRequest (float dB)
{
    const auto word = kesKNetEngine::MasterGainWord (dB);
    return ToHex (std::vector<uint8_t> { 0xFF, 0x1F, (uint8_t) (word >> 16), (uint8_t) (word >> 8), (uint8_t) word });
}
