// What the user asked last is kept, whatever road comes next, in a real
// window on the simulated demo network with its setup: the remote's group
// and mute survive leaving the group page (Cancel, the close button, the
// system's stop request); a mute, dim, level and bypass asked just before
// File > Open or File > New reach the file they were asked for and not the
// next one; the quit's failed write asks one question whose answers are
// clicked; the knob's long press shows on the main page. The test looks at
// what the virtual loudspeakers and the MIDI surface received and at the
// files' bytes. Pictures go to build/screenshots/.

#include "network/ThreadRules.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"
#include "ui/support/ScriptedUser.h"

#include "controller/ControllerTestSupport.h"
#include "controller/HeldCapture.h"
#include "controller/remote/MidiHandler.h"
#include "controller/remote/kesPowerMateUSB.h"
#include "network/KNetFrame.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualMidiController.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/WaitFor.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/SetupOnQuit.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include "controller/core/SystemSetup.h"

namespace
{
using namespace MainMenu;
using Choice = ControllerUi::SaveChoice;

constexpr uint32_t kLeft = 2000101, kRight = 2000102, kSubwoofer = 2500201;
// The indicator request's bit that makes a loudspeaker silent: set while it
// plays in no group.
constexpr uint8_t kNotAudibleBit = 0x01;
constexpr uint8_t kSubwooferBypassCommand = 0x2D;
// The surface's controls (MidiHandler's defaults), on channel 1.
constexpr int kChannel = 1, kMuteControl = 17, kGroup1Control = 18, kGroup2Control = 19, kLampOn = 127;

// A setup file's lines, and a group's own lines (from its name to its first member).
juce::StringArray Lines (const juce::File& file)
{
    juce::StringArray lines;
    for (auto& l : juce::StringArray::fromLines (file.loadFileAsString()))
        lines.add (l.trim());
    return lines;
}

juce::StringArray GroupLines (const juce::File& file, const juce::String& name)
{
    const auto lines = Lines (file);
    juce::StringArray block;
    for (int i = lines.indexOf ("Group_Name:" + name); i >= 0 && i < lines.size() && ! lines[i].startsWith ("Model:"); ++i)
        block.add (lines[i]);
    return block;
}

class WhatTheUserAsked : public ::testing::Test
{
public:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        powerMate = &sim.network.AddPowerMate();
        sim.adapter.potentiometer.present = false;
        sim->SetUi (&user);
        setupsDir = sim->GetFolders().GetSetupFilesDir();
        setupsDir.createDirectory();
        studio = setupsDir.getChildFile ("Studio.kjv");
        other = setupsDir.getChildFile ("Other.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (other));
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (studio));
        ASSERT_TRUE (sim->OpenSetup (studio.getFullPathName()));
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        // The MIDI surface, switched on as Settings > MIDI Settings does.
        juce::PropertiesFile::Options options;
        options.applicationName = "TQXv4";
        options.filenameSuffix = "cfg";
        midiSettings = std::make_unique<juce::PropertiesFile> (sim.home.folder.getChildFile ("TQXv4.cfg"), options);
        midiSettings->setValue (MidiHandler::Keys::enabled, true);
        midiSettings->setValue (MidiHandler::Keys::inputDevice, "virtual-midi-1");
        midiSettings->setValue (MidiHandler::Keys::outputDevice, "virtual-midi-1");
        midi = std::make_unique<MidiHandler> (*sim, *midiSettings, surface);
        sim->SetRemoteFeedback (midi.get());

        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), [this] { ++quits; });
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 720);
        window.setVisible (true);
        Settle();
    }

    void TearDown() override
    {
        Utils::CloseAllWindows();
        window.clearContentComponent();
        main.reset();
        sim->SetRemoteFeedback (nullptr);
        midi.reset();
        sim->SetUi (nullptr);
    }

    // What was asked behind the window has gone out, and what it told the
    // window on its way back (which may ask for more) has run.
    void Settle() { ASSERT_TRUE (AllSent (*sim)); }

    void Choose (int menu, int id)
    {
        main->menuItemSelected (id, menu);
        RunPostedMessages();
        Settle();
    }

    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
        Settle();
    }

    template <typename Page>
    Page* Shown()
    {
        PumpUntilTrue ([this] { return dynamic_cast<Page*> (main->GetContent()) != nullptr; }, "the page");
        return dynamic_cast<Page*> (main->GetContent());
    }

    static juce::Button* IncrementOf (juce::Slider& box)
    {
        for (auto* child : box.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "+")
                return b;
        return nullptr;
    }

    VirtualTwowayGen2& Monitor (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* m = dynamic_cast<VirtualTwowayGen2*> (d); m != nullptr && m->GetSerial() == serial)
                return *m;
        throw std::runtime_error ("no monitor " + std::to_string (serial));
    }

    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no loudspeaker " + std::to_string (serial));
    }

    bool SubwooferPlays()
    {
        const auto& indicators = Speaker (kSubwoofer).GetIndicatorRequests();
        return ! indicators.empty() && (indicators.back() & kNotAudibleBit) == 0;
    }

    void Screenshot (const juce::String& name)
    {
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    ScriptedUser user;   // outlives the controller that asks through it
    SimController sim { true, [this] {
        return std::unique_ptr<UsbVolumeKnob> (std::make_unique<kesPowerMateUSB> (sim.network.CreateHidApi(), false));
    } };
    VirtualPowerMate* powerMate = nullptr;
    VirtualMidiController surface;
    std::unique_ptr<juce::PropertiesFile> midiSettings;
    std::unique_ptr<MidiHandler> midi;
    juce::File setupsDir, studio, other;
    std::unique_ptr<MainComponent> main;
    int quits = 0;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

// ---- the remote's group and mute, and leaving the group page ----------------------------------

enum class WayOut { cancel, closeButton, stopRequest };

class RemoteWhileTheGroupPageEdits : public WhatTheUserAsked, public ::testing::WithParamInterface<WayOut> {};

TEST_P (RemoteWhileTheGroupPageEdits, TheGroupAndMuteStayOnTheLoudspeakersTheSurfaceAndInTheFile)
{
    Choose (groupPreset, GroupItem::edit);
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    ASSERT_FALSE (SubwooferPlays()) << "Stereo plays without the subwoofer";

    // The surface's "group 2": the page follows it; the page's edit goes to
    // the group it shows; then the surface's mute.
    surface.SendControlChange (kChannel, kGroup2Control, kLampOn);
    RunPostedMessages();
    Settle();
    ASSERT_TRUE (PumpUntilTrue ([&] { return page->GetNameEditor().getText() == "LCR with Sub"; }, "the page follows"));
    Click (*IncrementOf (page->GetDelaySlider()));
    ASSERT_NEAR (Monitor (kLeft).DelayMs(), 1.0, 0.01);
    surface.SendControlChange (kChannel, kMuteControl, kLampOn);
    RunPostedMessages();
    Settle();
    ASSERT_TRUE (sim->IsMuted());
    ASSERT_EQ (surface.GetControlValue (kChannel, kGroup2Control), kLampOn);
    Screenshot ("remote-group-on-the-group-page");

    switch (GetParam())
    {
        case WayOut::cancel:      Click (page->GetCancelButton()); break;
        case WayOut::closeButton: main->LeaveForMainView(); Settle(); break;
        case WayOut::stopRequest:
            sim->BeginEnd();
            sim->StopNetworkService();
            {
                // The bus threads have stopped: the end's write is the message thread's, as in the program.
                ThreadRules::BusSide busThreadsStopped;
                Utils::CloseWindowsAndWriteSetup (*sim, main.get());
            }
            break;
    }
    if (GetParam() != WayOut::stopRequest)
    {
        // The loudspeakers are bound to the setup put back by the next passes.
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        Settle();
        auto* mainPage = Shown<MonitorControllerComponent>();
        ASSERT_NE (mainPage, nullptr);
        EXPECT_TRUE (mainPage->GetGroupButtons()[1]->getToggleState()) << "the main page shows group 2";
        EXPECT_FALSE (mainPage->GetGroupButtons()[0]->getToggleState());
        EXPECT_TRUE (mainPage->GetMuteButton().getToggleState());
        Screenshot ("remote-group-after-leaving");
        Choose (file, FileItem::save);
    }

    // The loudspeakers: group 2, its own delay (the page's edit dropped), muted.
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_TRUE (SubwooferPlays()) << "LCR with Sub plays with the subwoofer";
    EXPECT_NEAR (Monitor (kLeft).DelayMs(), 0.0, 0.01);
    EXPECT_NEAR (Monitor (kRight).DelayMs(), 0.0, 0.01);
    for (auto serial : { kLeft, kRight, kSubwoofer })
        EXPECT_EQ (Speaker (serial).GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb)) << serial;
    // The surface lights group 2 and the mute.
    EXPECT_EQ (surface.GetControlValue (kChannel, kGroup2Control), kLampOn);
    EXPECT_NE (surface.GetControlValue (kChannel, kGroup1Control), kLampOn);
    EXPECT_EQ (surface.GetControlValue (kChannel, kMuteControl), kLampOn);
    // The file.
    const auto lines = Lines (studio);
    EXPECT_TRUE (lines.contains ("Active_Group: 2")) << studio.loadFileAsString();
    EXPECT_TRUE (GroupLines (studio, "LCR with Sub").contains ("VolumeMute:1"));
    EXPECT_TRUE (GroupLines (studio, "LCR with Sub").contains ("Video_Delay:0"));
}

INSTANTIATE_TEST_SUITE_P (Ways, RemoteWhileTheGroupPageEdits,
                          ::testing::Values (WayOut::cancel, WayOut::closeButton, WayOut::stopRequest),
                          [] (const auto& info)
                          {
                              return std::string (info.param == WayOut::cancel ? "Cancel" : info.param == WayOut::closeButton ? "CloseButton" : "StopRequest");
                          });

// ---- what was asked before another setup takes the open one's place ---------------------------

class AskedBeforeLeaving : public WhatTheUserAsked, public ::testing::WithParamInterface<bool> {};

TEST_P (AskedBeforeLeaving, MuteDimLevelAndBypassReachTheFileLeftNotTheNextSetup)
{
    const bool open = GetParam();
    auto* page = Shown<MonitorControllerComponent>();
    ASSERT_NE (page, nullptr);
    // LCR with Sub: the group with the subwoofer, whose bass management
    // can be bypassed.
    Click (*page->GetGroupButtons()[1]);
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    ASSERT_TRUE (page->GetBassManagementButton().isEnabled());
    const auto otherBytes = other.loadFileAsString();

    // The bus is held (a slow link, a measurement): what the page's buttons
    // ask waits behind it, and File > Open or New is asked before it went out.
    auto capture = std::make_unique<HeldCapture> (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture->Start());
    ClickThroughPeer (window, page->GetMuteButton());
    ClickThroughPeer (window, page->GetDimButton());
    page->GetVolumeSlider().setValue (-31.0, juce::sendNotificationSync);
    ClickThroughPeer (window, page->GetBassManagementButton());
    RunPostedMessages();
    ASSERT_TRUE (sim->IsMuted());
    ASSERT_TRUE (sim->IsDimmed());
    ASSERT_TRUE (sim->IsSubwooferBypassed());
    ASSERT_EQ (sim->GetVolume(), -31.0f);

    user.files = { other };
    main->menuItemSelected (open ? FileItem::open : FileItem::newSetup, file);
    RunPostedMessages();
    capture->Release();
    ASSERT_TRUE (PumpUntilTrue ([&] { return sim->GetCurrentSetupPath() != studio.getFullPathName(); }, "the setup left"));
    Settle();
    sim.TicksThroughDiscovery();
    Settle();

    // The file left holds what was asked for it.
    EXPECT_TRUE (Lines (studio).contains ("Active_Group: 2"));
    const auto left = GroupLines (studio, "LCR with Sub");
    EXPECT_TRUE (left.contains ("VolumeMute:1")) << left.joinIntoString ("\n");
    EXPECT_TRUE (left.contains ("VolumeDim:1"));
    EXPECT_TRUE (left.contains ("SubwooferBypass:1"));
    EXPECT_TRUE (Lines (studio).contains ("Volume: -31")) << Lines (studio).joinIntoString ("|").substring (0, 600);
    // The next setup plays as it keeps it, and its file is not rewritten.
    EXPECT_EQ (other.loadFileAsString(), otherBytes);
    EXPECT_FALSE (sim->IsMuted());
    EXPECT_FALSE (sim->IsDimmed());
    EXPECT_FALSE (sim->IsSubwooferBypassed());
    if (open)
    {
        EXPECT_EQ (Speaker (kLeft).GetMasterGainWord(), kesKNetEngine::MasterGainWord (-31.0f)) << "the level stays, unmuted and undimmed";
        EXPECT_EQ (sim->GetCurrentSetupPath(), other.getFullPathName());
        auto* shown = Shown<MonitorControllerComponent>();
        ASSERT_NE (shown, nullptr);
        EXPECT_FALSE (shown->GetMuteButton().getToggleState()) << "the page shows the setup opened";
        EXPECT_FALSE (shown->GetDimButton().getToggleState());
        EXPECT_EQ (shown->GetSetupNameLabel().getText(), "Other.kjv");
    }
    else
    {
        EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty());
        EXPECT_NE (Shown<CreateLayoutComponent>(), nullptr) << "the layout wizard for the new setup";
    }
    // The bypass was sent before the setup was left.
    const auto bypassOn = ToHex (std::vector<uint8_t> { KNetFrame::kBroadcastAddress, kSubwooferBypassCommand, 1 });
    const auto requests = sim.Requests();
    EXPECT_NE (std::find (requests.begin(), requests.end(), bypassOn), requests.end());
    Screenshot (open ? "asked-before-open" : "asked-before-new");
}

INSTANTIATE_TEST_SUITE_P (Roads, AskedBeforeLeaving, ::testing::Bool(),
                          [] (const auto& info) { return std::string (info.param ? "Open" : "New"); });

// ---- the knob's long press ---------------------------------------------------------------------

TEST_F (WhatTheUserAsked, TheKnobsLongPressShowsOnTheBassManagementButton)
{
    // LCR with Sub: the group with the subwoofer; the knob read.
    auto* page = Shown<MonitorControllerComponent>();
    ASSERT_NE (page, nullptr);
    Click (*page->GetGroupButtons()[1]);
    Choose (MainMenu::setup, SetupItem::usbController);
    ASSERT_TRUE (sim.Setup().GetPowerMateEnabled());
    page = Shown<MonitorControllerComponent>();
    ASSERT_TRUE (page->GetBassManagementButton().isEnabled());
    ASSERT_FALSE (page->GetBassManagementButton().getToggleState());

    const auto bypass = [this] (uint8_t on) { return ToHex (std::vector<uint8_t> { KNetFrame::kBroadcastAddress, kSubwooferBypassCommand, on }); };
    for (bool on : { true, false })
    {
        sim.network.ClearLogs();
        powerMate->Hold();
        // The knob's drain and the service tick, as their timers run them.
        dynamic_cast<kesPowerMateUSB*> (sim.Setup().GetKnob())->Drain();
        sim.Tick();
        RunPostedMessages();
        Settle();
        const auto requests = sim.Requests();
        EXPECT_NE (std::find (requests.begin(), requests.end(), bypass (on ? 1 : 0)), requests.end()) << on;
        EXPECT_EQ (page->GetBassManagementButton().getToggleState(), on) << "the page shows what plays";
        if (on)
            Screenshot ("knob-long-press-bass-management");
    }
}

// ---- the quit's failed write: one box, its answers clicked ------------------------------------

// Clicks a button of the box with the given title through the box's own
// window, as a pointer does, once the box is up; records every box on the
// screen at that moment.
class BoxClicker : private juce::Timer
{
public:
    BoxClicker (juce::String t, juce::String b) : title (std::move (t)), button (std::move (b)) { startTimer (10); }

    bool clicked = false;
    juce::StringArray boxesShown;
    juce::String message;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow (title);
        auto* target = alert != nullptr ? FindButton (*alert, button) : nullptr;
        if (target == nullptr || alert->getPeer() == nullptr)
            return;
        stopTimer();
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
                boxesShown.add (box->getName());
        message = MessageOf (*alert);
        clicked = true;
        const auto at = alert->getLocalPoint (target, target->getLocalBounds().getCentre()).toFloat();
        for (bool down : { false, true, false })
        {
            juce::ModifierKeys::currentModifiers = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            alert->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::currentModifiers,
                                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                                juce::Time::currentTimeMillis());
        }
    }

    juce::String title, button;
};

class AFailedLastWrite : public WhatTheUserAsked, public ::testing::WithParamInterface<const char*> {};

TEST_P (AFailedLastWrite, AsksOneQuestionWhoseAnswersAreClicked)
{
    const juce::String answer (GetParam());
    // The program's own boxes; the file chooser answered by the test.
    GuiControllerUi windows;
    struct ChooserAnswered final : public ControllerUi
    {
        explicit ChooserAnswered (ControllerUi& w) : boxes (w) {}
        void ShowMessage (const juce::String& t, const juce::String& x, Icon i) override { boxes.ShowMessage (t, x, i); }
        bool AskYesNo (const juce::String& t, const juce::String& x) override { return boxes.AskYesNo (t, x); }
        SaveChoice AskSaveDontSaveCancel (const juce::String& t, const juce::String& x) override { return boxes.AskSaveDontSaveCancel (t, x); }
        bool RunWithProgress (const juce::String& t, Task task) override { return boxes.RunWithProgress (t, std::move (task)); }
        void CloseAllWindows() override { boxes.CloseAllWindows(); }
        juce::File ChooseFile (const FileRequest&) override { return file; }
        ControllerUi& boxes;
        juce::File file;
    } ui (windows);
    sim->SetUi (&ui);

    // The setup's folder is gone and a file stands in its place: nothing can
    // be written there.
    const auto moved = setupsDir.getSiblingFile ("moved setups");
    ASSERT_TRUE (setupsDir.moveFileTo (moved));
    ASSERT_TRUE (setupsDir.replaceWithText ("not a folder"));
    ui.file = moved.getChildFile ("Elsewhere.kjv");

    BoxClicker clicker ("Setup not saved", answer);
    Choose (file, FileItem::exitProgram);
    ASSERT_TRUE (PumpUntilTrue ([&] { return clicker.clicked; }, "the question"));
    Settle();

    EXPECT_EQ (clicker.boxesShown, juce::StringArray ("Setup not saved")) << "one box: no error box over the question";
    EXPECT_TRUE (clicker.message.contains (studio.getFullPathName())) << clicker.message;
    EXPECT_EQ (FindAlertWindow ("Setup not saved"), nullptr) << "the click closed it";
    EXPECT_EQ (FindAlertWindow ("Error"), nullptr) << "no box stays after it";
    EXPECT_EQ (quits, answer == "Cancel" ? 0 : 1);
    EXPECT_EQ (ui.file.existsAsFile(), answer == "Save");
    if (answer == "Save")
    {
        EXPECT_TRUE (ui.file.loadFileAsString().contains ("Group_Name:Stereo"));
    }
    sim->SetUi (&user);
}

INSTANTIATE_TEST_SUITE_P (Answers, AFailedLastWrite, ::testing::Values ("Save", "Don't Save", "Cancel"),
                          [] (const auto& info) { return std::string (info.param) == "Don't Save" ? std::string ("DontSave") : std::string (info.param); });
}
