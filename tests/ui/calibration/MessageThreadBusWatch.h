#pragma once

#include "controller/ControllerTestSupport.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

// Counts what the message thread writes to the adapter while the watch is
// armed: a page that makes a bus request on the window's thread shows here.
// The test's own service passes (SimController::Tick runs them on the test's
// thread) go between Disarm and Arm.
class MessageThreadBusWatch
{
public:
    // The simulated controller again (same home, settings and network), its
    // adapter link watched, initialised as the first one was.
    explicit MessageThreadBusWatch (SimController& sim)
    {
        ThreadRules::BusSide madeByTheTest;
        auto options = OptionsLike (sim);
        options.hid = std::make_unique<WatchedHid> (sim.network.CreateHidApi(), state);
        sim.controller.reset();
        sim.controller = std::make_unique<MainController> (std::move (options));
        sim.controller->Initialise ("4.1.0");
    }

    void Arm() { state->armed = true; }
    void Disarm() { state->armed = false; }
    // Reports written by the message thread while armed.
    int MessageThreadWrites() const { return state->writes.load(); }

private:
    static MainController::Options OptionsLike (SimController& sim)
    {
        MainController::Options options;
        options.clock = &sim.clock;
        options.runServiceTimer = false;
        options.folders = ApplicationFolders::Locations::ForHome (sim.home.folder);
        options.settings = &sim.settings;
        options.calibrationFactory = CalibrationServices::Factory;
        options.microphonePlaced = [&sim] (int position) { SimulatedMicrophonePlacement::MoveTo (sim.network, sim.adapter, position); };
        return options;
    }

    // Shared with the link, which may outlive the watch.
    struct State
    {
        std::atomic<bool> armed { false };
        std::atomic<int> writes { 0 };
    };

    struct WatchedHid final : HidApi
    {
        WatchedHid (std::unique_ptr<HidApi> wrapped, std::shared_ptr<State> s) : inner (std::move (wrapped)), watch (std::move (s)) {}
        int Init() override { return inner->Init(); }
        int Exit() override { return inner->Exit(); }
        std::vector<DeviceInfo> Enumerate (uint16_t vendor, uint16_t product) override { return inner->Enumerate (vendor, product); }
        Device* OpenPath (const std::string& path) override { return inner->OpenPath (path); }
        int SetNonblocking (Device* device, int nonblock) override { return inner->SetNonblocking (device, nonblock); }
        int Write (Device* device, const uint8_t* data, size_t length) override
        {
            if (watch->armed && juce::MessageManager::existsAndIsCurrentThread())
                ++watch->writes;
            return inner->Write (device, data, length);
        }
        int ReadTimeout (Device* device, uint8_t* data, size_t length, int ms) override
        {
            return inner->ReadTimeout (device, data, length, ms);
        }
        void Close (Device* device) override { inner->Close (device); }

        std::unique_ptr<HidApi> inner;
        std::shared_ptr<State> watch;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};
