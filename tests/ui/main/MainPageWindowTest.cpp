// The main control page in a real window (under Xvfb when there is no
// display), inside the main component, on the demo network and its setup:
// the user drags the volume slider, clicks mute, dim, the preset and group
// buttons and types a level, and the test looks at what the simulated
// loudspeakers received. Mouse events enter through the window's peer, where
// the window system's own events arrive, so the tests do not share the
// screen's pointer. Pictures of the page go to build/screenshots/.

#include "network/ThreadRules.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/HeldCapture.h"
#include "network/ReplyMatcher.h"
#include "support/LogCapture.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualTwowayGen2.h"
#include "ui/devices/AdapterInfoComponent.h"
#include "ui/main/MainComponent.h"
#include "ui/main/FirmwareUpdateProgressWindow.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/StrictNumberBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include "controller/core/SystemSetup.h"

namespace
{

// These serials must match the loudspeakers in demo.json. The right one of the stereo pair has no
// constant: AllPlayAt reaches it as kLeft + 1, that is 2000102.
constexpr uint32_t kLeft = 2000101, kCentre = 2000103, kSubwoofer = 2500201;

// The demo network with its setup opened as at start-up, running.
struct DemoRoom
{
    SimController sim;
    CountingFeedback feedback;

    // Puts the whole room together in a fixed order: network, adapter state, feedback, setup, then
    // the first ticks. The potentiometer is set before anything runs, so the controller meets the
    // adapter in that state from its first tick.
    DemoRoom (bool potentiometer)
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = potentiometer;
        sim->SetRemoteFeedback (&feedback);

        // The setup is opened from a copy in the simulated home folder, because the tests make the
        // program write its changes back to the file (see
        // TheMainViewReopensTheSetupWithWhatTheUserChanged). The shared demo.kjv stays as it is
        // for the next test.
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->LoadLastUsedSetup();
        EXPECT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
    }

    // Looks through the devices now on the simulated network, so a loudspeaker taken off with
    // RemoveDevice is no longer found. An unknown serial is recorded as a failure; ADD_FAILURE
    // does not leave the function, which still has to return a reference.
    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        ADD_FAILURE() << "no loudspeaker " << serial;
        return *dynamic_cast<VirtualLoudspeaker*> (sim.network.GetDevices().back());
    }

    // Every loudspeaker plays at the master level of this many dB.
    ::testing::AssertionResult AllPlayAt (float dB)
    {
        // The level is encoded with the engine's own MasterGainWord and compared with the word
        // each loudspeaker holds, so this checks what arrived and not what the controller
        // believes. All four are compared whatever group is active: in the stereo group the centre
        // and the subwoofer must follow the level too. The first mismatch ends the search and
        // names its serial.
        const auto expected = kesKNetEngine::MasterGainWord (dB);
        for (uint32_t serial : { kLeft, kLeft + 1, kCentre, kSubwoofer })
            if (Speaker (serial).GetMasterGainWord() != expected)
                return ::testing::AssertionFailure() << serial << " has gain word " << Speaker (serial).GetMasterGainWord()
                                                     << ", expected " << expected << " for " << dB << " dB";
        return ::testing::AssertionSuccess();
    }
};

// Holds one running room, one main component and one real window for each test. Helpers act like a
// hand on the window and then pump messages until the page has caught up, so a test can look at
// the page and the loudspeakers right after a helper returns.
class MainPageWindow : public ::testing::Test
{
protected:
    // The defaults give a room where the slider owns the level, in the dark theme; derived
    // fixtures pass other values. The theme has to be in the settings before the main component is
    // made. The messages posted while the page was built are run at the end, so a test starts on a
    // settled page.
    explicit MainPageWindow (bool potentiometer = false, const char* theme = "dark") : room (potentiometer)
    {
        room.sim.settings.setValue ("theme", theme);
        main = std::make_unique<MainComponent> (*room.sim, room.sim.settings, MainComponent::ProgramPages (*room.sim),
                                                std::function<void()>());
        window.setUsingNativeTitleBar (false);
        // Non-owned: the window only points at the component, and the unique_ptr keeps the
        // ownership. The destructor has to respect that.
        window.setContentNonOwned (main.get(), true);
        window.setVisible (true);
        page = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
        RunPostedMessages();
    }

    // The window must let go of its content before the content is deleted, or it would be left
    // pointing at a dead component. The room outlives both, being declared first and so destroyed
    // last.
    ~MainPageWindow() override
    {
        window.clearContentComponent();
        main.reset();
    }

    // ---- the user's hand --------------------------------------------------------------------

    juce::Point<float> InWindow (juce::Component& c, juce::Point<int> p)
    {
        // The peer expects positions relative to the window component, so every point on a button
        // or slider is converted here first.
        return window.getLocalPoint (&c, p).toFloat();
    }

    // One raw pointer event. JUCE works out what it means by comparing the button state with that
    // of the event before: up then down is a press, down then down at another place is a drag,
    // down then up is a release. The modifiers are also set globally, since components may read
    // them there instead of from the event.
    void Mouse (juce::Point<float> at, bool leftDown)
    {
        juce::ModifierKeys::currentModifiers = leftDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                                        : juce::ModifierKeys();
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::currentModifiers,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // A press and release with a button of the caller's choice, at a point and not on a component.
    // The closing Mouse call clears the modifiers, which is the release whichever button was down.
    // Unlike Click it does not wait for the controller, only for the posted messages.
    void Press (juce::Point<float> at, juce::ModifierKeys::Flags button)
    {
        auto* peer = window.getPeer();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (button);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::currentModifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        Mouse (at, false);
        RunPostedMessages();
    }

    void Click (juce::Component& c)
    {
        const auto centre = InWindow (c, c.getLocalBounds().getCentre());
        // Moves the pointer over the component with no button down, so that the next event is a
        // fresh press there and not a drag from wherever the last one ended.
        Mouse (centre, false);
        Mouse (centre, true);
        Mouse (centre, false);
        RunPostedMessages();
        WaitForTheGroup();
    }

    // A group's settings, a level or a button's request go out behind the
    // page; the page shows them when sent.
    void WaitForTheGroup()
    {
        // A wait that gives up is recorded as a failure but the test goes on, so later mismatches
        // are reported too. The messages are run once more at the end because the finished work
        // may itself have posted updates for the page.
        EXPECT_TRUE (PumpUntilTrue ([&] { return ! room.sim->IsApplyingGroup(); }, "the group applied"));
        EXPECT_TRUE (PumpUntilTrue ([&] { return ! room.sim->IsSendingUserActions(); }, "the requests sent"));
        RunPostedMessages();
    }

    void Wheel (juce::Component& c, float deltaX, float deltaY, bool ctrl)
    {
        juce::ModifierKeys::currentModifiers = ctrl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
        // MouseWheelDetails is a plain struct without default values, so each of its fields is set
        // here.
        juce::MouseWheelDetails wheel;
        wheel.deltaX = deltaX;
        wheel.deltaY = deltaY;
        wheel.isReversed = wheel.isSmooth = wheel.isInertial = false;
        window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                            InWindow (c, c.getLocalBounds().getCentre()), juce::Time::currentTimeMillis(), wheel);
        // Ctrl is let go again; otherwise it would still be held for whatever event or component
        // looks at the modifiers next.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        RunPostedMessages();
    }

    // Back to the main view: a new page, as after a wizard or a menu action.
    // The setup is reopened from its file: nodes and groups are new objects.
    void NewPage()
    {
        // Replaces the page, so references to widgets, nodes or groups taken before this call must
        // not be used after it. Take them again from page and room.sim.Setup().
        main->ShowMainView();
        page = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
        // An ASSERT in a helper leaves only the helper: the calling test goes on, with the failure
        // recorded.
        ASSERT_NE (page, nullptr);
        RunPostedMessages();
    }

    // A new main page over the same open setup, as a page that puts the
    // main page back itself.
    void NewPageOverTheOpenSetup()
    {
        // The setup is left open here, so a node reference taken before the call stays good;
        // MainPageClickModes relies on that. Only the page pointer and its widgets are new.
        main->SetContent (MainComponent::ProgramPages (*room.sim).mainPage());
        page = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
        ASSERT_NE (page, nullptr);
        RunPostedMessages();
    }

    int CellsShown()
    {
        int shown = 0;
        // A cell counts as shown when it has a node view to draw. Empty cells of the grid are
        // visited too and add nothing.
        page->GetGrid().ForEachCell ([&] (HexTestComponent& cell) { shown += cell.GetNodeView() != nullptr ? 1 : 0; });
        return shown;
    }

    // Grabs the knob and moves it to the place of a level, in a few steps.
    void DragSliderTo (double dB)
    {
        // The drag works in pixels, not values: the start is where the knob stands now and the end
        // is where the asked level lies on the slider. A limit can therefore hold the slider back,
        // as in MaximumLevelHoldsTheSliderBack, where a drag to -10 ends at -20.
        auto& slider = page->GetVolumeSlider();
        const int x = slider.getWidth() / 2;
        const auto from = InWindow (slider, { x, (int) slider.getPositionOfValue (slider.getValue()) });
        const auto to = InWindow (slider, { x, (int) std::lround (slider.getPositionOfValue (dB)) });
        Mouse (from, false);
        Mouse (from, true);
        // Moves at 1/5, 2/5 and so on up to 5/5 of the way, all with the button down. The last
        // step already lies on the target, so the release that follows changes no position.
        for (int step = 1; step <= 5; ++step)
            Mouse (from + (to - from) * ((float) step / 5.0f), true);
        Mouse (to, false);
        RunPostedMessages();
        WaitForTheGroup();
    }

    // Goes the way of a user's typing: the label opens its editor, the text is put in without a
    // notification, and only the Return key commits it. That makes the label's own handling of the
    // entry run, also for empty text.
    void Type (juce::Label& label, const juce::String& text)
    {
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        RunPostedMessages();
        WaitForTheGroup();
    }

    // Finds the button by its caption, so tests do not depend on the order of the groups. Hidden
    // buttons are searched as well. An unknown name is a recorded failure and yields the first
    // button.
    juce::TextButton& GroupButton (const juce::String& name)
    {
        for (auto& b : page->GetGroupButtons())
            if (b->getButtonText() == name)
                return *b;
        ADD_FAILURE() << "no group button " << name;
        return *page->GetGroupButtons().front();
    }

    // Declared first on purpose: main is built on room.sim and has to be destroyed before it.
    DemoRoom room;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4  4.1.0", juce::Colours::black, juce::DocumentWindow::allButtons };
    // Owned by main. It goes stale whenever the content is replaced, which is why NewPage and
    // NewPageOverTheOpenSetup fetch it again.
    MonitorControllerComponent* page = nullptr;
};

// Fixes the starting state the other tests count on: -30 dB, group Stereo, presets at -40 and -20
// dB, nothing muted or dimmed. If the demo setup changes, this test should be the first to say so.
TEST_F (MainPageWindow, OpensOnTheDemoSetupsActiveGroup)
{
    ASSERT_NE (page, nullptr) << "the main view is the main control page";
    EXPECT_EQ (page->getComponentID(), "MonitorController");
    EXPECT_TRUE (main->IsShowingMainPage());

    EXPECT_EQ (page->GetSetupNameLabel().getText(), "demo.kjv");
    EXPECT_EQ (page->GetVolumeReadout().getText(), "-30.0 dB") << "the form every later refresh of the readout writes";
    EXPECT_EQ (page->GetVolumeSlider().getValue(), -30.0);
    EXPECT_TRUE (page->GetVolumeSlider().isEnabled());
    EXPECT_TRUE (room.AllPlayAt (-30.0f));

    // Two groups, the first pressed; the other eight buttons hidden.
    const auto& groups = page->GetGroupButtons();
    // The page has ten group buttons from the start and hides the ones without a group, so the
    // size stays 10 while only the indices 0 and 1 are visible.
    ASSERT_EQ (groups.size(), 10u);
    EXPECT_EQ (groups[0]->getButtonText(), "Stereo");
    EXPECT_TRUE (groups[0]->getToggleState());
    EXPECT_EQ (groups[1]->getButtonText(), "LCR with Sub");
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ (groups[i]->isVisible(), i < 2) << i;

    // Only the stereo pair is on the grid; no subwoofer plays, no calibration.
    EXPECT_EQ (CellsShown(), 2);
    EXPECT_FALSE (page->GetBassManagementButton().isEnabled());
    EXPECT_FALSE (page->GetCalibrationButton().isEnabled());
    EXPECT_EQ (page->GetCalibrationButton().getButtonText(), "Not Calibrated");
    EXPECT_FALSE (page->GetReferenceLevelButton().isEnabled());
    EXPECT_FALSE (page->GetLinkBar().isVisible());
    EXPECT_EQ (page->GetPresetButton (1).getButtonText(), "-40.0 dB");
    EXPECT_EQ (page->GetPresetButton (2).getButtonText(), "-20.0 dB");

    // The stored click mode (none: "edit") arrives after construction.
    EXPECT_EQ (page->GetClickModeSelector().getSelectedItemIndex(), 4);
    EXPECT_EQ (room.sim.settings.getValue ("clickmode"), "edit");
}

// Follows one level through every place that holds it: the slider, the loudspeakers, the
// controller, the setup, the readout and the remote feedback.
TEST_F (MainPageWindow, DraggingTheSliderSetsTheLevelOfEveryLoudspeaker)
{
    const int feedbackBefore = room.feedback.volume;
    DragSliderTo (-42.5);

    EXPECT_EQ (page->GetVolumeSlider().getValue(), -42.5);
    EXPECT_TRUE (room.AllPlayAt (-42.5f));
    EXPECT_EQ (room.sim->GetVolume(), -42.5f);
    EXPECT_EQ (room.sim.Setup().GetVolume(), -42.5f);
    EXPECT_EQ (page->GetVolumeReadout().getText(), "-42.5 dB");
    EXPECT_GT (room.feedback.volume, feedbackBefore) << "MIDI feedback follows the slider";

    // The frame on the wire for the last level: [FF 1F gain], CRC and end flag.
    EXPECT_EQ (room.sim.RequestsStartingWith ("FF 1F").back(), MasterLevelRequest (-42.5f));

    // Onto a preset level: its button lights.
    DragSliderTo (-40.0);
    EXPECT_TRUE (page->GetPresetButton (1).getToggleState());
    EXPECT_FALSE (page->GetPresetButton (2).getToggleState());
}

TEST_F (MainPageWindow, MaximumLevelHoldsTheSliderBack)
{
    // The starting level of -30 is below this limit, so setting it moves nothing and the label
    // stays hidden. The label appears when a level above the limit is asked for, and goes when a
    // level below it, here -35, is set.
    room.sim.Setup().SetVolumeMaxLimit (-20.0f);
    // The window reads the maximum from the copy the bus side publishes.
    room.sim->PublishView();
    room.sim->PublishView();
    RunPostedMessages();
    EXPECT_FALSE (page->GetMaxLevelLabel().isVisible());

    DragSliderTo (-10.0);

    EXPECT_EQ (page->GetVolumeSlider().getValue(), -20.0);
    EXPECT_TRUE (page->GetMaxLevelLabel().isVisible());
    EXPECT_TRUE (room.AllPlayAt (-20.0f));
    EXPECT_EQ (room.sim.Setup().GetVolume(), -20.0f);

    DragSliderTo (-35.0);
    EXPECT_FALSE (page->GetMaxLevelLabel().isVisible());
    EXPECT_TRUE (room.AllPlayAt (-35.0f));
}

// Each step starts from the state the one before restored: mute on and off, dim on and off, then a
// preset. Mute and dim change what the loudspeakers play but leave the system level at -30, which
// is why it can come back.
TEST_F (MainPageWindow, MuteDimAndPresetButtons)
{
    Click (page->GetMuteButton());
    EXPECT_TRUE (page->GetMuteButton().getToggleState());
    EXPECT_TRUE (room.sim->IsMuted());
    EXPECT_TRUE (room.AllPlayAt (MainController::kMuteDb));
    EXPECT_EQ (room.Speaker (kLeft).GetIndicatorRequests().back(), 0x03) << "the loudspeaker shows its mute";
    // The mute is kept in the group as well as in the controller, so that applying the group later
    // can bring it back; ApplyCurrentGroupBringsBackItsMuteAndDim covers that way.
    EXPECT_TRUE (room.sim.Setup().GetActiveGroup()->GetVolumeMute());

    Click (page->GetMuteButton());
    EXPECT_FALSE (room.sim->IsMuted());
    EXPECT_TRUE (room.AllPlayAt (-30.0f));
    EXPECT_EQ (room.Speaker (kLeft).GetIndicatorRequests().back(), 0x04);

    Click (page->GetDimButton());
    EXPECT_TRUE (room.sim->IsDimmed());
    // -30 - 20 = -50 dB on the loudspeakers.
    EXPECT_TRUE (room.AllPlayAt (-50.0f)) << "dim plays 20 dB lower";
    EXPECT_EQ (page->GetVolumeReadout().getText(), "-30.0 dB") << "the readout keeps the system level";
    Click (page->GetDimButton());
    EXPECT_TRUE (room.AllPlayAt (-30.0f));

    Click (page->GetPresetButton (2));
    EXPECT_EQ (page->GetVolumeSlider().getValue(), -20.0);
    EXPECT_TRUE (room.AllPlayAt (-20.0f));
    EXPECT_TRUE (page->GetPresetButton (2).getToggleState());
}

// Goes from Stereo to LCR with Sub and back, and checks both what the page shows and what the
// loudspeakers were told: the crossover of the left one and the indicator of the centre, which
// belongs to the second group only.
TEST_F (MainPageWindow, GroupButtonsActivateTheirGroup)
{
    auto& left = dynamic_cast<VirtualTwowayGen2&> (room.Speaker (kLeft));
    auto& centre = room.Speaker (kCentre);
    EXPECT_EQ (left.Live().crossoverHz, DeviceModel::kFullBandCrossover) << "the stereo pair plays full band";
    // Drops the requests made while the room started, so that the checks below see only what the
    // change of group sent.
    centre.ClearIndicatorRequests();

    Click (GroupButton ("LCR with Sub"));

    // The setup counts its groups from 1, so the second group is 2 here. The remote feedback below
    // gets 1 for the same group, counted from 0, like the page's buttons.
    EXPECT_EQ (room.sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_TRUE (GroupButton ("LCR with Sub").getToggleState());
    EXPECT_FALSE (GroupButton ("Stereo").getToggleState());
    EXPECT_EQ (left.Live().crossoverHz, 85) << "the subwoofer takes the bass";
    ASSERT_FALSE (centre.GetIndicatorRequests().empty());
    EXPECT_EQ (centre.GetIndicatorRequests().back(), 0x04) << "the centre plays in this group";
    EXPECT_TRUE (room.AllPlayAt (-30.0f)) << "the level comes back after the change";
    EXPECT_EQ (room.feedback.group, 1);

    EXPECT_EQ (CellsShown(), 4);
    EXPECT_TRUE (page->GetBassManagementButton().isEnabled());

    Click (page->GetBassManagementButton());
    EXPECT_TRUE (room.sim->IsSubwooferBypassed());
    // Like the mute, the bypass is stored in the group and not only in the controller.
    EXPECT_TRUE (room.sim.Setup().GetActiveGroup()->GetSubwooferBypass());

    Click (GroupButton ("Stereo"));
    EXPECT_EQ (room.sim.Setup().GetActiveGroupIndex(), 1);
    EXPECT_EQ (left.Live().crossoverHz, DeviceModel::kFullBandCrossover);
    EXPECT_EQ (centre.GetIndicatorRequests().back(), 0x07) << "the centre is silent outside its group";
}

// Changes group, level and dim, then goes back to the main view and checks three things in turn:
// the file, the new page, and the loudspeakers after the reopened setup has met them again.
TEST_F (MainPageWindow, TheMainViewReopensTheSetupWithWhatTheUserChanged)
{
    Click (GroupButton ("LCR with Sub"));
    Click (page->GetPresetButton (2));
    Click (page->GetDimButton());
    // Preset 2 gives -20 dB, and dim takes another 20 off it: -40 dB. The file must hold the
    // undimmed -20 and the dim as a flag of its own, or the reopened setup would be dimmed twice.
    ASSERT_TRUE (room.AllPlayAt (-40.0f));

    NewPage();

    // The file holds the changes, written behind the window once what the
    // page asked has gone out, and the reopened setup shows them.
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! room.sim->IsSendingUserActions(); }, "the main page's work written"));
    // The line ends are part of the texts searched for below, so only a whole line matches:
    // "Volume: -20" is not found in "Volume: -20.5" or in "OtherVolume: -20".
    const auto text = room.sim.home.folder.getChildFile ("demo.kjv").loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\nVolume: -20\r\n")) << text.substring (0, 800);
    EXPECT_TRUE (text.contains ("\r\nActive_Group: 2\r\n"));
    // Everything up to the group's name is cut off first, so a dim stored for a group written
    // earlier in the file cannot satisfy this check.
    EXPECT_TRUE (text.fromFirstOccurrenceOf ("Group_Name:LCR with Sub", false, false).contains ("\r\nVolumeDim:1\r\n"));
    EXPECT_EQ (room.sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_TRUE (GroupButton ("LCR with Sub").getToggleState());
    EXPECT_EQ (page->GetVolumeSlider().getValue(), -20.0);
    EXPECT_TRUE (page->GetDimButton().getToggleState());
    // The reopened setup has to find its loudspeakers again before the level on them means
    // anything.
    room.sim.TicksThroughDiscovery();
    EXPECT_TRUE (room.AllPlayAt (-40.0f)) << "still dimmed after the reopening";
}

// Three threads take part. The worker holds the bus with a capture, the test thread drags the
// slider meanwhile, and the watchdog ends the capture should the drag block. The order matters:
// drag, check that the capture still runs, release it, join, and only then look at the
// loudspeakers.
TEST_F (MainPageWindow, TheLevelMovedDuringAMeasurementDoesNotWaitForItAndThePageSaysItWaits)
{
    VirtualLoudspeaker::Identity identity;
    identity.serial = 2999999;
    auto& measured = room.sim.network.Add<BusHoldingLoudspeaker> (identity);
    // The address is given by hand, so the capture can be addressed at once without waiting for a
    // discovery to find this loudspeaker.
    constexpr uint8_t kMeasuredAddress = 0x70;
    measured.SetBusAddress (kMeasuredAddress);
    measured.acoustics.captureReports = 3000;

    // Written by the worker and read by the test thread while both run, hence atomic.
    std::atomic<bool> captureEnded { false };
    // Transact does not return until the capture is over, so it needs a thread of its own;
    // captureEnded is set only after it.
    std::thread worker ([&]
    {
        KNetMessage message;
        SimBus::Build (message, SimBus::CaptureRequest (kMeasuredAddress));
        room.sim->GetEngine()->Transact (message);
        captureEnded = true;
    });
    // Waits until the capture really has begun; a drag before that would prove nothing. On a
    // timeout the worker is released and joined before FAIL returns, because destroying a
    // std::thread that is still joinable ends the whole program.
    if (! measured.playing.wait (kStateDeadlineMs))
    {
        measured.released.signal();
        worker.join();
        FAIL() << "the capture did not start";
    }

    // Should the page wait for the capture, the capture still ends: the
    // test then fails instead of hanging.
    juce::WaitableEvent dragged;
    std::thread watchdog ([&] { if (! dragged.wait (kStateDeadlineMs)) measured.released.signal(); });

    DragSliderTo (-25.0);
    dragged.signal();

    // Must be read before released is signalled below. If it is already true here, the watchdog or
    // the capture itself ended first and the drag was held up.
    EXPECT_FALSE (captureEnded.load()) << "the slider waited for the capture";
    EXPECT_EQ (page->GetVolumeSlider().getValue(), -25.0);
    RunPostedMessages();
    EXPECT_EQ (page->GetStatusLabel().getText(), juce::translate ("Status: Level is set when the measurement ends"));
    SaveScreenshot (Render (window), "main-page-level-waits-for-measurement");

    measured.released.signal();
    worker.join();
    watchdog.join();
    // Checked straight after the joins, without pumping messages first: the waiting level must go
    // out by itself when the bus is free, not when the window next gets a turn.
    EXPECT_TRUE (room.AllPlayAt (-25.0f)) << "sent the moment the capture ended";
    // The status line is the window's own, so here messages do have to be pumped until it changes.
    EXPECT_TRUE (PumpUntilTrue ([&] { return page->GetStatusLabel().getText() == juce::translate ("Status: OK"); }, "Status: OK"));
    room.sim.network.RemoveDevice (measured);
}

// Only the direction of the wheel counts, not how far it turned. A step is 0.5 dB: -0.7 takes -30
// to -30.5, then +0.05 takes it back to -30. With Ctrl one event makes four steps, 4 x 0.5 = 2 dB,
// so -3.0 leads to -32 and not further.
TEST_F (MainPageWindow, MouseWheelMovesOneStepPerEvent)
{
    auto& slider = page->GetVolumeSlider();
    Wheel (slider, 0.0f, -0.7f, false);
    EXPECT_EQ (slider.getValue(), -30.5);
    Wheel (slider, 0.0f, 0.05f, false);
    EXPECT_EQ (slider.getValue(), -30.0) << "however little the wheel turned";
    Wheel (slider, 0.0f, -3.0f, true);
    EXPECT_EQ (slider.getValue(), -32.0) << "four steps with Ctrl";
    Wheel (slider, 1.0f, 0.0f, false);
    EXPECT_EQ (slider.getValue(), -32.0) << "sideways changes nothing";
    EXPECT_TRUE (room.AllPlayAt (-32.0f));
}

TEST_F (MainPageWindow, GroupChangedElsewhereIsShown)
{
    // The change comes from the adapter's side, with no click on the page. The tick lets the
    // controller take it in, and the posted messages then carry it to the window; without either
    // step the page would still show Stereo.
    room.sim.adapter.SendRemote (VirtualTqxAdapter::Remote::groupUp);
    room.sim.Tick();
    RunPostedMessages();

    ASSERT_EQ (room.sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_TRUE (page->GetGroupButtons()[1]->getToggleState());
    EXPECT_FALSE (page->GetGroupButtons()[0]->getToggleState());
    EXPECT_EQ (CellsShown(), 4);
    EXPECT_TRUE (page->GetBassManagementButton().isEnabled());
}

// Mute and dim are written into the group behind the controller's back, so nothing happens until
// the group is applied. With both on, the mute decides the level: the loudspeakers are at the mute
// level, with no further 20 dB off it.
TEST_F (MainPageWindow, ApplyCurrentGroupBringsBackItsMuteAndDim)
{
    auto& group = *room.sim.Setup().GetActiveGroup();
    group.SetVolumeMute (true);
    group.SetVolumeDim (true);

    page->ApplyCurrentGroup();
    WaitForTheGroup();

    EXPECT_TRUE (room.sim->IsMuted());
    EXPECT_TRUE (room.sim->IsDimmed());
    EXPECT_TRUE (page->GetMuteButton().getToggleState());
    EXPECT_TRUE (page->GetDimButton().getToggleState());
    EXPECT_TRUE (room.AllPlayAt (MainController::kMuteDb));
}

TEST_F (MainPageWindow, CalibrationBypassOfACalibratedGroup)
{
    // The texts are what makes the group count as calibrated. The page is made anew to pick them
    // up, so the button is fetched only after NewPage.
    room.sim.Setup().GetActiveGroup()->SetCalibrationTexts ("tester", "Calibrated 3 Mar 2021");
    NewPage();
    auto& button = page->GetCalibrationButton();
    ASSERT_TRUE (button.isEnabled());
    EXPECT_EQ (button.getButtonText(), "Calibrated");
    // Pressed means that the calibration is in use, so bypassing it releases the button.
    EXPECT_TRUE (button.getToggleState());

    Click (button);
    EXPECT_TRUE (room.sim->IsCalibrationBypassed());
    EXPECT_EQ (button.getButtonText(), "Cal Bypassed");
    EXPECT_FALSE (button.getToggleState());
    // -30 - 2 = -32 dB. The system level itself is not changed, and the second click brings back
    // -30.
    EXPECT_TRUE (room.AllPlayAt (-32.0f)) << "the bypassed calibration plays 2 dB lower";

    Click (button);
    EXPECT_FALSE (room.sim->IsCalibrationBypassed());
    EXPECT_EQ (button.getButtonText(), "Calibrated");
    EXPECT_TRUE (room.AllPlayAt (-30.0f));
}

// One case: the text found in the settings, the item the selector must then show, and the text the
// settings must hold afterwards.
struct StoredClickMode
{
    const char* stored;
    int index;
    const char* storedAfter;
};

class MainPageClickModes : public MainPageWindow, public ::testing::WithParamInterface<StoredClickMode> {};

TEST_P (MainPageClickModes, NewPageResetsTheNodesThenAppliesTheStoredMode)
{
    const auto& c = GetParam();
    auto& node = *room.sim.Setup().GetNode (0);
    {
        // The state of a node is changed within a BusSide scope, in which this thread counts as
        // the bus side. The inner braces end it before the page is made, which has to run as the
        // window's side again.
        ThreadRules::BusSide scene;
        node.SetImageState (SpeakerNode::kImageSoloed);
    }
    // Stored before the page is made, since a new page takes its mode from the settings.
    room.sim.settings.setValue ("clickmode", c.stored);

    NewPageOverTheOpenSetup();
    // The page's Play All is made behind the window.
    ASSERT_TRUE (AllSent (*room.sim));

    EXPECT_EQ (page->GetClickModeSelector().getSelectedItemIndex(), c.index);
    EXPECT_EQ (room.sim.settings.getValue ("clickmode"), c.storedAfter);
    EXPECT_EQ (node.GetImageState(), SpeakerNode::kImageNormal);
    page->GetGrid().ForEachCell ([&] (HexTestComponent& cell) { EXPECT_EQ (cell.GetClickMode(), c.storedAfter); });
}

// "SOLO-X" shows that upper case is accepted and written back in lower case, and "select" that a
// word which is no mode falls back to the first item, "solo". That differs from nothing being
// stored at all, which gives "edit", as the first test shows.
INSTANTIATE_TEST_SUITE_P (Stored, MainPageClickModes, ::testing::Values (
    StoredClickMode { "SOLO-X", 1, "solo-x" },
    StoredClickMode { "info", 3, "info" },
    StoredClickMode { "select", 0, "solo" }));

// The content is resized directly, so the widths are those of the main component without the
// window's frame. At 450 the grid and Play All are gone but the labels remain, at 280 the labels
// go too, and at 900 the hidden parts must come back.
TEST_F (MainPageWindow, NarrowWindowHidesTheGridThenTheLabels)
{
    main->setSize (450, 650);
    EXPECT_FALSE (page->GetGrid().isVisible());
    EXPECT_FALSE (page->GetPlayAllButton().isVisible());
    EXPECT_TRUE (page->GetStatusLabel().isVisible());

    main->setSize (280, 650);
    EXPECT_FALSE (page->GetStatusLabel().isVisible());
    EXPECT_FALSE (page->GetSetupNameLabel().isVisible());

    main->setSize (900, 650);
    EXPECT_TRUE (page->GetGrid().isVisible());
    EXPECT_TRUE (page->GetPlayAllButton().isVisible());
}

// The adapter's call-out boxes on the screen, with the panels they hold.
std::vector<juce::CallOutBox*> CallOutBoxes()
{
    std::vector<juce::CallOutBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            boxes.push_back (box);
    return boxes;
}

// Gives nullptr when the box holds some other content, which the caller has to check.
AdapterInfoComponent* PanelIn (juce::CallOutBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* panel = dynamic_cast<AdapterInfoComponent*> (child))
            return panel;
    return nullptr;
}

TEST_F (MainPageWindow, PressOnTheAdapterOpensItsPanel)
{
    const auto adapter = page->GetAdapterArea().toNearestInt();
    const auto inAdapter = InWindow (*page, adapter.getCentre());

    // Not the middle button, not beside the picture (the microphone's level
    // lets presses through to the page).
    Press (inAdapter, juce::ModifierKeys::middleButtonModifier);
    Press (InWindow (page->GetMicrophoneLabel(), page->GetMicrophoneLabel().getLocalBounds().getCentre()),
           juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (CallOutBoxes().empty());

    // Both buttons open the panel. Each round must find exactly one box, so it also shows that the
    // round before left none behind.
    for (auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        Press (inAdapter, button);
        const auto boxes = CallOutBoxes();
        ASSERT_EQ (boxes.size(), 1u);
        auto* panel = PanelIn (*boxes[0]);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->GetPage(), page);
        if (button == juce::ModifierKeys::leftButtonModifier)
            SaveScreenshot (Render (*boxes[0]), "main_page_adapter_callout");

        // It points at the adapter's picture.
        const auto target = page->GetAdapterCallOutTarget();
        // The target is in screen coordinates, as a box on the desktop needs it, so the adapter's
        // area is converted to the screen before the two are compared.
        EXPECT_TRUE (target.intersects (page->localAreaToGlobal (adapter)));
        EXPECT_EQ (target.getWidth(), page->GetMicrophoneLabel().getWidth());

        // Dismissing only posts a message; the box goes when that is handled. Without running the
        // messages the next round would find two boxes.
        boxes[0]->dismiss();
        RunPostedMessages();
        EXPECT_TRUE (CallOutBoxes().empty());
    }
}

TEST_F (MainPageWindow, FirmwareUpdateOfALoudspeakerIsAskedFirst)
{
    // The centre runs the firmware of the image built into the program; the
    // loudspeaker is asked behind the window, then the user.
    const NodeView* centre = nullptr;
    // centre points into the nodes of this view, so the view is kept in a variable until the end
    // of the test.
    const auto view = room.sim->View();
    for (const auto& node : view->nodes)
        if (node.serial == kCentre)
            centre = &node;
    ASSERT_NE (centre, nullptr);

    // Has to exist before the question is asked, because it is what presses the button once the
    // box appears.
    BoxAnswerer user ("Firmware update", "No");
    // Empty until the callback comes, which tells "not answered yet" from the answer false.
    std::optional<bool> launched;
    FirmwareUpdateProgressWindow::ConfirmAndLaunch (*room.sim, centre->uniqueName, [&] (bool l) { launched = l; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return launched.has_value(); }, "asked"));
    EXPECT_FALSE (*launched);
    EXPECT_TRUE (user.pressed);
    EXPECT_TRUE (user.message.contains ("UP-TO-DATE")) << user.message;
    RunPostedMessages();
    EXPECT_EQ (FindAlertWindow ("Firmware update"), nullptr) << "no update after No";

    // A loudspeaker the setup does not have: nothing to ask.
    BoxAnswerer nobody ("Firmware update", "Yes");
    // Must be emptied again, or the wait below would end at once on the answer to the first
    // question.
    launched.reset();
    FirmwareUpdateProgressWindow::ConfirmAndLaunch (*room.sim, "no such loudspeaker", [&] (bool l) { launched = l; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return launched.has_value(); }, "answered"));
    EXPECT_FALSE (*launched);
    EXPECT_FALSE (nobody.pressed);
    EXPECT_EQ (FindAlertWindow ("Firmware update"), nullptr);
}

TEST_F (MainPageWindow, TypedLevels)
{
    // A number without a sign is taken as a level below zero: "36" means -36 dB.
    Type (page->GetVolumeReadout(), "36");
    EXPECT_EQ (page->GetVolumeSlider().getValue(), -36.0);
    EXPECT_TRUE (room.AllPlayAt (-36.0f));
    EXPECT_EQ (page->GetVolumeReadout().getText(), "-36.0 dB");

    // A stray Enter, blanks, a word or a number followed by more leave the
    // level alone, and the readout says what it refused.
    for (const char* text : { "", "   ", "loud", "0x10", "12abc", "--3", "-12 dBu" })
    {
        Type (page->GetVolumeReadout(), text);
        // The first entry left -36 behind. Each refused text must leave that level untouched in
        // the controller, the setup and the loudspeakers, so the rounds do not depend on each
        // other.
        EXPECT_EQ (room.sim->GetVolume(), -36.0f) << "\"" << text << "\"";
        EXPECT_EQ (room.sim.Setup().GetVolume(), -36.0f);
        EXPECT_TRUE (room.AllPlayAt (-36.0f)) << "\"" << text << "\" must not play the system at 0 dB";
        EXPECT_EQ (page->GetVolumeReadout().getText(), "-36.0 dB") << "the readout is rewritten from the slider";
        EXPECT_TRUE (StrictNumberBox::IsShowingRefusal (page->GetVolumeReadout())) << "\"" << text << "\"";
        EXPECT_TRUE (page->GetVolumeReadout().getTooltip().contains (juce::String (text).trim()));
    }

    SaveScreenshot (Render (*page), "main-page-refused-level");

    Type (page->GetVolumeReadout(), "-24,5");
    EXPECT_TRUE (room.AllPlayAt (-24.5f)) << "a decimal comma";
    EXPECT_EQ (page->GetVolumeReadout().getText(), "-24.5 dB");
    EXPECT_FALSE (StrictNumberBox::IsShowingRefusal (page->GetVolumeReadout())) << "a level taken ends the refusal";

    // Below the slider's range: kept as typed, the slider at its end, the
    // loudspeakers at the mute level.
    Type (page->GetVolumeReadout(), "-200");
    EXPECT_EQ (room.sim->GetVolume(), -200.0f);
    EXPECT_EQ (room.sim.Setup().GetVolume(), -200.0f);
    EXPECT_EQ (page->GetVolumeSlider().getValue(), -130.0);
    EXPECT_TRUE (room.AllPlayAt (MainController::kMuteDb));
    EXPECT_EQ (page->GetVolumeReadout().getText(), "-130.0 dB");

    // Above the maximum: the maximum plays and shows.
    room.sim.Setup().SetVolumeMaxLimit (-25.0f);
    // The window reads the maximum from the copy the bus side publishes.
    room.sim->PublishView();
    room.sim->PublishView();
    RunPostedMessages();
    // -10 is above the limit of -25, so -25 is what plays and what all the displays show.
    Type (page->GetVolumeReadout(), "-10");
    EXPECT_TRUE (room.AllPlayAt (-25.0f));
    EXPECT_EQ (page->GetVolumeSlider().getValue(), -25.0);
    EXPECT_EQ (page->GetVolumeReadout().getText(), "-25.0 dB");
    EXPECT_TRUE (page->GetMaxLevelLabel().isVisible());
}

TEST_F (MainPageWindow, ReferenceLevelShowsSoundPressureLevels)
{
    auto& group = *room.sim.Setup().GetActiveGroup();
    // The level of -25 dB is declared to be 85 dBSPL, so a sound pressure level is the level in dB
    // plus 110. The starting -30 dB then reads 80, and preset 1 at -40 dB reads 70.
    group.SetLoudness (-23, 85, -25.0f);
    room.sim->PublishView();
    RunPostedMessages();
    page->UpdateGroupButtons();
    EXPECT_TRUE (page->GetReferenceLevelButton().isEnabled());
    EXPECT_TRUE (page->GetLinkBar().isVisible());
    EXPECT_EQ (page->GetReferenceLevelButton().getButtonText(), "SPL");

    Click (page->GetReferenceLevelButton());
    EXPECT_TRUE (group.GetReferenceLevelActive());
    EXPECT_EQ (page->GetVolumeReadout().getText(), "80.0 dBSPL");
    EXPECT_EQ (page->GetPresetButton (1).getButtonText(), "70 dBSPL");

    // With the reference level active the entry is read as a sound pressure level: 75 - 110 = -35
    // dB.
    Type (page->GetVolumeReadout(), "75");
    EXPECT_EQ (page->GetVolumeSlider().getValue(), -35.0);
    EXPECT_TRUE (room.AllPlayAt (-35.0f));
    EXPECT_EQ (page->GetVolumeReadout().getText(), "75.0 dBSPL");
}

// One click has to undo both: the solo of a node and the mute of the whole system. The level
// returns to -30 because muting never changed it.
TEST_F (MainPageWindow, PlayAllClearsSolosAndTheSystemMute)
{
    auto& node = *room.sim.Setup().GetNode (0);
    {
        ThreadRules::BusSide scene;
        node.SetImageState (SpeakerNode::kImageSoloed);
    }
    Click (page->GetMuteButton());
    ASSERT_TRUE (room.sim->IsMuted());

    Click (page->GetPlayAllButton());

    EXPECT_FALSE (page->GetMuteButton().getToggleState());
    EXPECT_FALSE (room.sim->IsMuted());
    EXPECT_EQ (node.GetImageState(), SpeakerNode::kImageNormal);
    EXPECT_TRUE (room.AllPlayAt (-30.0f));
}

TEST_F (MainPageWindow, FollowsTheKnobTheMicrophoneAndTheNetwork)
{
    // One step down on the adapter's knob: the page follows the controller.
    room.sim.adapter.TurnKnob (-1);
    room.sim.Tick();
    RunPostedMessages();
    ASSERT_EQ (room.sim->GetVolume(), -31.0f);
    EXPECT_EQ (page->GetVolumeSlider().getValue(), -31.0);
    EXPECT_EQ (page->GetVolumeReadout().getText(), "-31.0 dB");

    // The microphone's level on the next refresh; gone with the microphone.
    room.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-31.0);
    room.sim.Tick();
    // The page's timer is called by hand, so the test does not have to wait for the refresh. With
    // this microphone -31 dBFS reads as 83 dBSPL, an offset of 114 dB.
    page->timerCallback();
    EXPECT_EQ (page->GetMicrophoneLabel().getText(), "83 dBSPL");
    const auto line = main->getLookAndFeel().findColour (KestrovLookAndFeel::pictureLineColourId);
    // The picture rendered is that of the whole window, so the microphone's area is converted from
    // the page to the window before pixels are counted in it.
    const auto micArea = window.getLocalArea (page, page->GetMicrophoneArea().toNearestInt());
    EXPECT_GT (CountNear (Render (window), micArea, line, 8), 10);
    room.sim.adapter.microphone.present = false;
    room.sim.Tick();
    // Delivers the waiting notice at once instead of leaving it to the message loop, so the page
    // knows of the missing microphone before its refresh. The state broadcaster is treated the
    // same way below.
    room.sim->GetAdapter()->GetMicrophonePresenceBroadcaster().dispatchPendingMessages();
    page->timerCallback();
    EXPECT_EQ (page->GetMicrophoneLabel().getText(), "");
    EXPECT_EQ (CountNear (Render (window), micArea, line, 8), 0) << "no microphone, no picture";

    // A loudspeaker of the group leaves the bus.
    EXPECT_EQ (page->GetStatusLabel().getText(), "Status: OK");
    // The left loudspeaker belongs to the active Stereo group. The controller notices that it is
    // gone during its search of the bus, hence the ticks through a discovery.
    room.sim.network.RemoveDevice (room.Speaker (kLeft));
    room.sim.TicksThroughDiscovery();
    room.sim->stateBroadcaster.dispatchPendingMessages();
    EXPECT_EQ (page->GetStatusLabel().getText(), "Status: LS Offline");
}

TEST_F (MainPageWindow, StatusLineTellsOfADeviceThatMisbehavesOnTheBus)
{
    EXPECT_EQ (page->GetStatusLabel().getText(), "Status: OK");

    // A device that never takes its address joins the bus ahead of a new
    // loudspeaker that behaves.
    auto& bad = room.sim.AddLoudspeaker (3000001);
    bad.faults.neverAcknowledgesAddress = true;
    auto& newcomer = room.sim.AddLoudspeaker (3000002);

    room.sim.TicksThroughDiscovery();
    page->timerCallback();
    EXPECT_NE (newcomer.GetBusAddress(), 0) << "the well-behaved one is found all the same";
    // Address 0 means that the device has none.
    EXPECT_EQ (bad.GetBusAddress(), 0);
    EXPECT_EQ (page->GetStatusLabel().getText(), "Status: Faulty Device on Bus");
    EXPECT_EQ (page->GetStatusLabel().getTooltip(), "Device 3000001 does not take its bus address");
    SaveScreenshot (Render (window), "main_page_faulty_device");

    // Taken off the bus: the line is clear again at the next search.
    room.sim.network.RemoveDevice (bad);
    room.sim.TicksThroughDiscovery();
    page->timerCallback();
    EXPECT_EQ (page->GetStatusLabel().getText(), "Status: OK");
    EXPECT_TRUE (page->GetStatusLabel().getTooltip().isEmpty());
}

// The link to the adapter slows down (the simulated link's latency): at 200
// and 500 ms a reply the line says the link is slow, as the log does; at
// 1200 ms, later than any wait, that it is too slow (not that the adapter
// is gone); quick again, it is OK.
TEST_F (MainPageWindow, StatusLineSaysTheLinkIsSlowAsTheLogDoes)
{
    EXPECT_EQ (page->GetStatusLabel().getText(), "Status: OK");
    // The rows are run in this order on the same room: the link gets worse twice and then
    // recovers, so each row also tests the change from the status before it.
    const struct { double latencyMs; const char* status; const char* logged; } cases[] = {
        { 200.0, "Status: Slow Link", "Replies come late on this link" },
        { 500.0, "Status: Slow Link", "Replies come late on this link" },
        { 1200.0, "Status: Link Too Slow", ReplyMatcher::kTooSlowText },
        { 1.0, "Status: OK", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.latencyMs);
        // A new capture for each row, so a text logged in an earlier one does not count. The 500
        // ms row must therefore log the slow link again by itself.
        LogCapture log;
        room.sim.network.linkLatencyMs = c.latencyMs;
        // One pass of the controller followed by one refresh of the page, in that order, so the
        // label read afterwards belongs to this pass.
        const auto pass = [this]
        {
            room.sim.Tick();
            // The window hears of what the pass changed.
            ASSERT_TRUE (RunPostedMessages());
            page->timerCallback();
        };
        // Passes until the page shows it (the adapter is asked on most of
        // them), and it stays so over two searches of the bus.
        for (int n = 0; n < 40 && page->GetStatusLabel().getText() != c.status; ++n)
            pass();
        EXPECT_EQ (page->GetStatusLabel().getText(), juce::String (c.status)) << log.Lines().joinIntoString ("\n");
        // Two whole discovery rounds, with the label checked after each pass, so a status that
        // flickers during a search fails.
        for (int n = 0; n < 2 * MainController::kPassesPerDiscovery; ++n)
        {
            pass();
            ASSERT_EQ (page->GetStatusLabel().getText(), juce::String (c.status)) << "after " << n << " passes more";
        }
        if (c.logged != nullptr)
        {
            EXPECT_TRUE (log.Contains (c.logged)) << log.Lines().joinIntoString ("\n");
        }
        if (c.latencyMs == 500.0)
            SaveScreenshot (Render (window), "main_page_slow_link");
        if (c.latencyMs == 1200.0)
            SaveScreenshot (Render (window), "main_page_link_too_slow");
    }
    EXPECT_TRUE (page->GetStatusLabel().getTooltip().isEmpty());
}

//==============================================================================
// The demo's potentiometer owns the level.
class MainPageWithPotentiometer : public MainPageWindow
{
protected:
    // The potentiometer is there from the start, so the page is built with the slider already
    // disabled.
    MainPageWithPotentiometer() : MainPageWindow (true) {}
};

TEST_F (MainPageWithPotentiometer, DisablesTheSliderAndIgnoresTypedLevels)
{
    EXPECT_FALSE (page->GetVolumeSlider().isEnabled());
    const float before = room.sim->GetVolume();
    Type (page->GetVolumeReadout(), "-50");
    EXPECT_EQ (room.sim->GetVolume(), before);
    // The refused "-50" must not stay in the label: the readout is written again from the level in
    // force.
    EXPECT_EQ (page->GetVolumeReadout().getText(), juce::String::formatted ("%.1f dB", (double) before));

    Wheel (page->GetVolumeSlider(), 0.0f, -1.0f, false);
    EXPECT_EQ (room.sim->GetVolume(), before) << "nor does the wheel move it";

    // The adapter notices the missing potentiometer in the ticks, and the posted messages then
    // enable the slider.
    room.sim.adapter.potentiometer.present = false;
    room.sim.Ticks (2);
    RunPostedMessages();
    EXPECT_TRUE (page->GetVolumeSlider().isEnabled()) << "unplugging the potentiometer frees the slider";
}

//==============================================================================
// Pictures of the page in both themes, to be looked at.
class MainPageThemes : public MainPageWindow, public ::testing::WithParamInterface<bool>
{
protected:
    // The theme is needed while the base class is being built. GoogleTest sets the parameter
    // before it makes the fixture, so GetParam can be used here.
    MainPageThemes() : MainPageWindow (false, GetParam() ? "dark" : "light") {}
};

TEST_P (MainPageThemes, Screenshot)
{
    room.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-40.0);
    room.sim.Tick();
    page->timerCallback();
    // Leaves three kinds of button in one picture: mute on, preset 1 and the active group lit, and
    // dim off for comparison.
    Click (page->GetMuteButton());
    Click (page->GetPresetButton (1));
    // Rendered once: the colours are read from the very picture that is saved.
    const auto image = Render (window);
    SaveScreenshot (image, GetParam() ? "main_page_dark" : "main_page_light");

    // Reads one pixel 6 from the left edge at half height, where the button's fill is expected and
    // not its caption. The point is converted to the window, and the picture is read at the same
    // coordinates.
    auto colourOf = [&] (juce::Component& c) {
        const auto p = window.getLocalPoint (&c, juce::Point<int> (6, c.getHeight() / 2));
        return image.getPixelAt (p.x, p.y);
    };
    auto& theme = main->getLookAndFeel();
    EXPECT_TRUE (ColourNear (colourOf (page->GetMuteButton()), theme.findColour (KestrovLookAndFeel::mutedColourId), 12));
    EXPECT_TRUE (ColourNear (colourOf (page->GetPresetButton (1)), theme.findColour (KestrovLookAndFeel::soloedColourId), 12));
    EXPECT_TRUE (ColourNear (colourOf (*page->GetGroupButtons()[0]), theme.findColour (KestrovLookAndFeel::soloedColourId), 12));
    // The button that is off must have the plain colour, which shows that the lit colours above
    // come from the buttons' state.
    EXPECT_TRUE (ColourNear (colourOf (page->GetDimButton()), theme.findColour (juce::TextButton::buttonColourId), 12));

    // The microphone's picture beside the adapter's, in the theme's line colour.
    const auto line = theme.findColour (KestrovLookAndFeel::pictureLineColourId);
    const auto micArea = window.getLocalArea (page, page->GetMicrophoneArea().toNearestInt());
    const auto adapterArea = window.getLocalArea (page, page->GetAdapterArea().toNearestInt());
    // A count of pixels near the line colour, not an exact comparison of pictures, so small
    // differences in drawing do not matter.
    EXPECT_GT (CountNear (image, micArea, line, 8), 10);
    EXPECT_GT (CountNear (image, adapterArea, line, 8), 40);
}

// Gives the two cases readable names in the test list, Dark for true and Light for false, in place
// of numbers.
INSTANTIATE_TEST_SUITE_P (Themes, MainPageThemes, ::testing::Bool(),
                          [] (const auto& info) { return std::string (info.param ? "Dark" : "Light"); });

}
