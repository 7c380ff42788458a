// How long the message thread goes unanswered while the network is serviced:
// a probe timer on the message thread (every 10 ms) records the longest gap
// between two of its calls, beside the main control page (which hears the
// state notifications and reads the node list, as in the program). Six
// networks, on the wall clock and the link's real latency:
//   a) the demo, b) the adapter silent, c) the adapter unplugged and plugged
//   back, d) 123 loudspeakers being discovered, e) one loudspeaker in five
//   offline, f) a link latency of 1000 ms.
// Each is run with the service pass on its own thread (as the program runs
// it) and, for comparison, with the pass on a 100 ms timer of the message
// thread. The figures are printed as counters; nothing here is a test.

#include "MessageThreadProbe.h"

#include "controller/core/MainController.h"
#include "network/Clock.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualLoudspeaker.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/MonitorControllerComponent.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include "controller/core/SystemSetup.h"

namespace
{
    enum class Network { demo, adapterSilent, adapterUnplugged, discovery123, oneInFiveOffline, latency1000 };
    enum class PassOn { serviceThread, messageThreadTimer };

    juce::String DemoWith (const juce::String& adapterExtra, double latencyMs)
    {
        const auto demo = juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.json").loadFileAsString();
        auto json = juce::JSON::parse (demo);
        auto* root = json.getDynamicObject();
        if (root == nullptr)
            return {};
        root->removeProperty ("setupFile");
        if (adapterExtra.isNotEmpty())
            if (auto* adapter = root->getProperty ("adapter").getDynamicObject())
                adapter->setProperty ("faults", juce::JSON::parse (adapterExtra));
        auto* link = new juce::DynamicObject();
        link->setProperty ("latencyMs", latencyMs);
        root->setProperty ("link", juce::var (link));
        return juce::JSON::toString (json);
    }

    juce::String ManyLoudspeakers (int count)
    {
        return "{ \"version\": 1, \"link\": { \"latencyMs\": 1.0 }, \"loudspeakers\": [ "
               "{ \"model\": \"K203A\", \"type\": \"2\", \"serial\": 2000001, \"count\": "
               + juce::String (count) + " } ] }";
    }

    juce::String ScenarioFor (Network n)
    {
        switch (n)
        {
            case Network::demo:              return DemoWith ({}, 1.0);
            case Network::adapterSilent:     return DemoWith ("{ \"pingsIgnored\": 1000000 }", 1.0);
            case Network::adapterUnplugged:  return DemoWith ({}, 1.0);
            case Network::discovery123:      return ManyLoudspeakers (123);
            case Network::oneInFiveOffline:  return ManyLoudspeakers (30);
            case Network::latency1000:       return DemoWith ({}, 1000.0);
        }
        return {};
    }

    int RunMsFor (Network n)
    {
        switch (n)
        {
            case Network::discovery123:  return 15000;
            case Network::latency1000:   return 10000;
            default:                     return 6000;
        }
    }

    // The message thread's 100 ms timer driving the passes, as it was. It
    // ends by itself at the end of the run: passes that take longer than the
    // period keep the framework's timer dispatch from returning at all.
    class TimerPasses final : private juce::Timer
    {
    public:
        TimerPasses (MainController& c, double endMs) : controller (c), end (endMs) { startTimer (MainController::kServicePeriodMs); }
        ~TimerPasses() override { stopTimer(); }

    private:
        void timerCallback() override
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                stopTimer();
            else
                controller.timerCallback();
        }
        MainController& controller;
        const double end;
    };

    void Run (benchmark::State& state, Network which, PassOn passOn)
    {
        for (auto _ : state)
        {
            SimulatedKNetNetwork network (SystemClock::Instance());
            const auto error = SimulatedScenario::LoadFromText (ScenarioFor (which), network);
            if (error.isNotEmpty())
            {
                state.SkipWithError (error.toRawUTF8());
                return;
            }

            const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tqx-bench-gaps", "");
            juce::PropertySet settings;
            KestrovLookAndFeel lookAndFeel { juce::LookAndFeel_V4::getDarkColourScheme() };
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            {
                MainController::Options options;
                options.hid = network.CreateHidApi();
                options.runServiceTimer = false;
                options.folders = ApplicationFolders::Locations::ForHome (home);
                options.settings = &settings;
                MainController controller (std::move (options));
                controller.Initialise ("4.1.0");
                auto page = std::make_unique<MonitorControllerComponent> (controller);
                page->setSize (900, 586);

                const double start = juce::Time::getMillisecondCounterHiRes();
                std::unique_ptr<TimerPasses> timerPasses;
                if (passOn == PassOn::serviceThread)
                    controller.StartNetworkService();
                else
                    timerPasses = std::make_unique<TimerPasses> (controller, start + RunMsFor (which));

                MessageThreadProbe probe;
                auto elapsed = [start] { return juce::Time::getMillisecondCounterHiRes() - start; };
                bool unplugged = false, pluggedBack = false, wentOffline = false;
                while (elapsed() < RunMsFor (which))
                {
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                    if (which == Network::adapterUnplugged && ! unplugged && elapsed() > 2000)
                    {
                        network.faults.unplugged = unplugged = true;
                    }
                    else if (which == Network::adapterUnplugged && unplugged && ! pluggedBack && elapsed() > 4000)
                    {
                        network.faults.unplugged = false;
                        pluggedBack = true;
                    }
                    if (which == Network::oneInFiveOffline && ! wentOffline && elapsed() > 2000)
                    {
                        int i = 0;
                        for (auto* device : network.GetDevices())
                            if (dynamic_cast<VirtualLoudspeaker*> (device) != nullptr && ++i % 5 == 0)
                                device->silent = true;
                        wentOffline = true;
                    }
                }

                std::vector<SpeakerNode*> nodes;
                nodes = controller.Nodes().Keep();
                int online = 0;
                for (auto* node : nodes)
                    online += node->IsOnline() ? 1 : 0;

                state.counters["longest_gap_ms"] = probe.GetLongestGapMs();
                state.counters["run_ms"] = elapsed();
                state.counters["online"] = online;

                const double quitStart = juce::Time::getMillisecondCounterHiRes();
                timerPasses.reset();
                controller.StopNetworkService();
                state.counters["service_stop_ms"] = juce::Time::getMillisecondCounterHiRes() - quitStart;
                page.reset();
            }
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            home.deleteRecursively();
        }
    }

    void Register()
    {
        const std::pair<const char*, Network> networks[] = {
            { "a_demo", Network::demo },
            { "b_adapter_silent", Network::adapterSilent },
            { "c_adapter_unplugged_and_back", Network::adapterUnplugged },
            { "d_123_loudspeakers_discovered", Network::discovery123 },
            { "e_one_in_five_offline", Network::oneInFiveOffline },
            { "f_link_latency_1000ms", Network::latency1000 },
        };
        for (auto& [name, network] : networks)
        {
            const auto which = network;
            benchmark::RegisterBenchmark ((std::string ("MessageThreadGap/ServiceThread/") + name).c_str(),
                                          [which] (benchmark::State& s) { Run (s, which, PassOn::serviceThread); })
                ->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
            // A pass on the message thread with a 1000 ms link holds it for
            // minutes: that one is left out.
            if (which != Network::latency1000)
                benchmark::RegisterBenchmark ((std::string ("MessageThreadGap/MessageThreadTimer/") + name).c_str(),
                                              [which] (benchmark::State& s) { Run (s, which, PassOn::messageThreadTimer); })
                    ->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
        }
    }

    const bool registered = (Register(), true);
}
