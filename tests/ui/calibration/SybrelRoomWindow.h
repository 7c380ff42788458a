#pragma once

#include "MessageThreadBusWatch.h"
#include "ui/GuiTestSupport.h"

#include "controller/DiscoveredNetwork.h"
#include "sim/SimulatedCalibrationRoom.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/WaitFor.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

// The microphone in the room where a monitor and a subwoofer play the phase
// alignment's tone together: it hears the pair's level for the phase the
// subwoofer's delay gives its tone at its crossover (a millisecond at f Hz
// is 0.36 f degrees), folded into -180..180.
inline void HearThePairInTheRoom (VirtualTqxAdapter::Microphone& microphone, VirtualSubwooferGen2& subwoofer,
                                  SimulatedCalibrationRoom& room)
{
    microphone.room = true;
    microphone.calibrationSound = [&subwoofer, &room] (double nowMs) -> std::optional<double>
    {
        const auto f = subwoofer.Live().crossoverHz;
        auto p = std::fmod (subwoofer.DelayMs() * f * 0.36, 360.0);
        if (p > 180.0 + 1e-6)
            p -= 360.0;
        return room.PairLevelDb ((int) std::lround (p), nowMs);
    };
}

// The phase alignment page in a real window (under Xvfb when there is no
// display) on the simulated bus: a monitor (1001) and a subwoofer (3001) in
// the simulated room, the setup written to studio.kjv, and the page reached
// from the calibration page with the pair chosen on its grid. A fixture
// builds it in SetUp, step by step or with Open.
class SybrelRoomWindow : public ::testing::Test
{
protected:
    // Every step, for a fixture that needs nothing between them.
    void Open (SimulatedCalibrationRoom::Scenario scenario, ControllerUi& ui)
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        AddThePair();
        HearTheRoom (scenario);
        ASSERT_NO_FATAL_FAILURE (WriteTheSetup (ui));
        OpenTheWindow();
        ASSERT_NO_FATAL_FAILURE (ShowThePageWithThePairChosen());
    }

    void AddThePair()
    {
        // The controller again, its adapter link watched.
        watch = std::make_unique<MessageThreadBusWatch> (net.sim);
        monitor = &net.Add<VirtualTwowayGen2> ("K203A", 1001);
        subwoofer = &net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
        net.Discover();
    }

    void HearTheRoom (SimulatedCalibrationRoom::Scenario scenario)
    {
        room = std::make_unique<SimulatedCalibrationRoom> (scenario);
        HearThePairInTheRoom (net.sim.adapter.microphone, *subwoofer, *room);
    }

    void WriteTheSetup (ControllerUi& ui)
    {
        setupFile = net.sim.home.folder.getChildFile ("studio.kjv");
        ASSERT_TRUE (net.sim->WriteSetup (setupFile.getFullPathName(), true));
        net.sim->SetUi (&ui);
    }

    void OpenTheWindow()
    {
        main = std::make_unique<MainComponent> (*net.sim, net.sim.settings, MainComponent::ProgramPages (*net.sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 700);
        window.setVisible (true);
        RunPostedMessages();
    }

    // The calibration page leads on to the phase alignment; the user pairs
    // the subwoofer with the monitor on the grid.
    void ShowThePageWithThePairChosen()
    {
        // From here the pages do what the user asks.
        if (watch != nullptr)
            watch->Arm();
        main->ShowCalibration();
        RunPostedMessages();
        main->ShowPhaseAlignment();
        RunPostedMessages();
        ASSERT_NE (Page(), nullptr);
        ASSERT_NO_FATAL_FAILURE (ClickCellOf (net.NodeOf (3001)));
        ASSERT_NO_FATAL_FAILURE (ClickCellOf (net.NodeOf (1001)));
        ASSERT_NO_FATAL_FAILURE (RequestsMade());
        ASSERT_EQ (net.MemberOf (3001).GetPhaseCalibratedWith(), net.MemberOf (1001).GetSerialString());
    }

    // The page's clicks go out as requests on the bus side: made once the
    // controller has no more to send, and shown once the window has read the
    // copy they published.
    void RequestsMade()
    {
        ASSERT_TRUE (PumpUntilTrue ([this] { return ! net.sim->IsSendingUserActions(); }, "the page's requests made"));
        RunPostedMessages();
    }

    void TearDown() override
    {
        window.clearContentComponent();
        main.reset();
    }

    SybrelComponent* Page() { return dynamic_cast<SybrelComponent*> (main->GetContent()); }

    void ClickCellOf (SpeakerNode& node)
    {
        auto* cell = Page()->GetGrid().GetCell (node.GetRing(), node.GetIndex());
        ASSERT_NE (cell, nullptr);
        Click (*cell);
    }

    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
    }

    void Screenshot (const juce::String& name)
    {
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    DiscoveredNetwork net;
    std::unique_ptr<MessageThreadBusWatch> watch;
    VirtualTwowayGen2* monitor = nullptr;
    VirtualSubwooferGen2* subwoofer = nullptr;
    std::unique_ptr<SimulatedCalibrationRoom> room;
    juce::File setupFile;
    GuiControllerUi gui;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};
