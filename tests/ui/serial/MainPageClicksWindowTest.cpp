// Clicks on the loudspeakers of the main page in a real window (under Xvfb
// when there is no display), on the demo network and its setup: solo-x,
// the right-click menu, "Show Levels" and the device info call-out with its
// live values. The test looks at what the simulated loudspeakers received
// and what the cells and the panel show. Pictures go to build/screenshots/.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/HeldCapture.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualGen2Loudspeaker.h"
#include "support/MessageThreadBusWatch.h"
#include "ui/devices/DeviceControlComponent.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MonitorControllerComponent.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include "controller/core/SystemSetup.h"

namespace
{

constexpr uint32_t kLeft = 2000101, kRight = 2000102, kCentre = 2000103, kSubwoofer = 2500201;
constexpr uint8_t kNotAudibleBit = 0x01;

std::vector<juce::CallOutBox*> CallOutBoxes()
{
    std::vector<juce::CallOutBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            boxes.push_back (box);
    return boxes;
}

DeviceControlComponent* PanelIn (juce::CallOutBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* panel = dynamic_cast<DeviceControlComponent*> (child))
            return panel;
    return nullptr;
}

// The framework's pop-up menu window on the screen, if one is open.
juce::Component* OpenMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible()
                                                 && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}

// The main window's content, recording the acoustic editors the page asks
// its navigator for instead of opening their windows.
struct EditorRecordingMain final : public MainComponent
{
    using MainComponent::MainComponent;
    // The page names the loudspeaker by its unique name.
    void ShowAcousticEditor (const juce::String& uniqueName, bool partnerRule) override
    {
        editorsAsked.push_back (uniqueName);
        partnerRuleAsked = partnerRule;
    }
    std::vector<juce::String> editorsAsked;
    bool partnerRuleAsked = false;
};

class MainPageClicksWindow : public ::testing::Test
{
protected:
    MainPageClicksWindow()
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->LoadLastUsedSetup();
        EXPECT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        main = std::make_unique<EditorRecordingMain> (*sim, sim.settings, MainComponent::ProgramPages (*sim),
                                                std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setVisible (true);
        page = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
        RunPostedMessages();
    }

    ~MainPageClicksWindow() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        for (auto* box : CallOutBoxes())
            box->dismiss();
        RunPostedMessages();
        window.clearContentComponent();
        main.reset();
    }

    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        ADD_FAILURE() << "no loudspeaker " << serial;
        return *dynamic_cast<VirtualLoudspeaker*> (sim.network.GetDevices().back());
    }

    SpeakerNode& Node (uint32_t serial)
    {
        for (auto node : sim.Nodes())
            if (node->GetSerial() == (int64_t) serial)
                return *node;
        ADD_FAILURE() << "no node " << serial;
        return *sim.Nodes()[0];
    }

    HexTestComponent& CellOf (uint32_t serial)
    {
        HexTestComponent* found = nullptr;
        page->GetGrid().ForEachCell ([&] (HexTestComponent& cell) {
            if (cell.GetNodeView() != nullptr && cell.GetNodeView()->serial == (int64_t) serial)
                found = &cell;
        });
        EXPECT_NE (found, nullptr) << "no cell shows " << serial;
        return *found;
    }

    // The user's press on a cell, through the window's peer; then solo,
    // mute and play all, which go out behind the page, are sent.
    void PressCell (HexTestComponent& cell, juce::ModifierKeys::Flags button, bool ctrl = false)
    {
        PressCellWithoutWaiting (cell, button, ctrl);
        WaitUntilSent();
    }

    void PressCellWithoutWaiting (HexTestComponent& cell, juce::ModifierKeys::Flags button, bool ctrl = false)
    {
        const auto at = window.getLocalPoint (&cell, cell.getLocalBounds().getCentre()).toFloat();
        auto* peer = window.getPeer();
        const int extra = ctrl ? juce::ModifierKeys::ctrlModifier : 0;
        auto send = [&] (int flags) {
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::currentModifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };
        send (extra);
        send (button | extra);
        send (0);
        RunPostedMessages();
    }

    // What the page asked of the loudspeakers has gone out, and the cells show it.
    void WaitUntilSent()
    {
        ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the page's requests sent"));
        RunPostedMessages();
    }

    void ChooseClickMode (const char* text)
    {
        auto& selector = page->GetClickModeSelector();
        for (int i = 0; i < selector.getNumItems(); ++i)
            if (selector.getItemText (i) == text)
                selector.setSelectedItemIndex (i, juce::sendNotificationSync);
        WaitUntilSent();
        ASSERT_EQ (selector.getText(), text);
    }

    void ChooseGroup (const juce::String& name)
    {
        for (auto& b : page->GetGroupButtons())
            if (b->getButtonText() == name)
                b->triggerClick();
        RunPostedMessages();
        // The group's settings go out behind the page.
        PumpUntilTrue ([&] { return ! sim->IsApplyingGroup(); }, "the group applied");
        RunPostedMessages();
    }

    // The last indicator byte the loudspeaker received says whether it plays.
    ::testing::AssertionResult Audible (uint32_t serial, bool audible)
    {
        const auto& sent = Speaker (serial).GetIndicatorRequests();
        if (sent.empty())
            return ::testing::AssertionFailure() << serial << " received no indicator request";
        const bool notAudible = (sent.back() & kNotAudibleBit) != 0;
        if (notAudible == ! audible)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << serial << " got indicator " << (int) sent.back();
    }

    // The service pass reads the loudspeakers' status; then the panel's
    // refresh runs as its 500 ms timer would. The message loop is not run
    // meanwhile: a call-out box closes when the program loses the focus,
    // which other programs on a shared display may take at any time.
    void ServiceAndRefresh (DeviceControlComponent& panel)
    {
        sim.TicksThroughDiscovery();
        panel.timerCallback();
    }

    DeviceControlComponent* OpenInfoOn (uint32_t serial)
    {
        ChooseClickMode ("Info");
        PressCell (CellOf (serial), juce::ModifierKeys::leftButtonModifier);
        const auto boxes = CallOutBoxes();
        EXPECT_EQ (boxes.size(), 1u);
        auto* panel = boxes.empty() ? nullptr : PanelIn (*boxes[0]);
        if (panel != nullptr)
        {
            EXPECT_TRUE (panel->isTimerRunning());
            EXPECT_EQ (panel->getTimerInterval(), DeviceControlComponent::kRefreshMs);
        }
        return panel;
    }

    SimController sim;
    MessageThreadBusWatch& watch = MessageThreadBusWatch::On (sim.network);
    std::unique_ptr<EditorRecordingMain> main;
    juce::DocumentWindow window { "TQX4  4.1.0", juce::Colours::black, juce::DocumentWindow::allButtons };
    MonitorControllerComponent* page = nullptr;
};

} // namespace

TEST_F (MainPageClicksWindow, SoloXSolosOneLoudspeakerAndMutesTheOthers)
{
    ASSERT_NE (page, nullptr);
    ChooseGroup ("LCR with Sub");
    ChooseClickMode ("Solo-X");
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
        Speaker (serial).ClearIndicatorRequests();

    PressCell (CellOf (kLeft), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (Node (kLeft).GetImageState(), "soloed");
    EXPECT_TRUE (Audible (kLeft, true));
    for (auto serial : { kRight, kCentre, kSubwoofer })
    {
        EXPECT_EQ (Node (serial).GetImageState(), "muted") << serial;
        EXPECT_TRUE (Audible (serial, false));
        // The cells show it at once.
        EXPECT_EQ (CellOf (serial).GetLook().ring, GridCellLook::Ring::muted) << serial;
    }
    EXPECT_EQ (CellOf (kLeft).GetLook().ring, GridCellLook::Ring::soloed);
    SaveScreenshot (Render (*page), "main_page_solo_x");

    // A Ctrl-click adds the centre to the solo and leaves the others muted.
    PressCell (CellOf (kCentre), juce::ModifierKeys::leftButtonModifier, true);
    EXPECT_EQ (Node (kCentre).GetImageState(), "soloed");
    EXPECT_EQ (Node (kLeft).GetImageState(), "soloed");
    EXPECT_EQ (Node (kRight).GetImageState(), "muted");
    EXPECT_TRUE (Audible (kCentre, true));

    // A click on a soloed one: every loudspeaker plays again.
    PressCell (CellOf (kLeft), juce::ModifierKeys::leftButtonModifier);
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
    {
        EXPECT_EQ (Node (serial).GetImageState(), "normal") << serial;
        EXPECT_TRUE (Audible (serial, true));
    }
}

TEST_F (MainPageClicksWindow, SoloXWhileTheSystemIsMutedUnmutesFirst)
{
    ChooseClickMode ("Solo-X");
    page->GetMuteButton().triggerClick();
    RunPostedMessages();
    ASSERT_TRUE (sim->IsMuted());

    PressCell (CellOf (kRight), juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (sim->IsMuted());
    EXPECT_FALSE (page->GetMuteButton().getToggleState());
    EXPECT_EQ (Node (kRight).GetImageState(), "soloed");
    EXPECT_TRUE (Audible (kRight, true));
    EXPECT_TRUE (Audible (kLeft, false));
}

TEST_F (MainPageClicksWindow, SoloAndMuteModesToggle)
{
    ChooseClickMode ("Solo");
    PressCell (CellOf (kLeft), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (Node (kLeft).GetImageState(), "soloed");
    EXPECT_EQ (Node (kRight).GetImageState(), "muted");
    PressCell (CellOf (kLeft), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (Node (kLeft).GetImageState(), "muted");
    EXPECT_TRUE (Audible (kLeft, false));

    ChooseClickMode ("Mute");   // a new mode starts from normal play
    EXPECT_EQ (Node (kLeft).GetImageState(), "normal");
    PressCell (CellOf (kRight), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (Node (kRight).GetImageState(), "muted");
    EXPECT_EQ (Node (kLeft).GetImageState(), "soloed");
    PressCell (CellOf (kRight), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (Node (kRight).GetImageState(), "soloed");
    EXPECT_TRUE (Audible (kRight, true));
}

// Clicks while a measurement capture holds the bus: the window answers at
// once, and each click acts, when its turn comes, on what the one before it
// did: Solo on a loudspeaker, then the solo toggle on it again mutes it.
TEST_F (MainPageClicksWindow, ClicksDuringACaptureAreSentAfterItEachOnWhatTheOneBeforeDid)
{
    ChooseClickMode ("Solo");
    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());

    PressCellWithoutWaiting (CellOf (kLeft), juce::ModifierKeys::leftButtonModifier);
    PressCellWithoutWaiting (CellOf (kLeft), juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (capture.HasEnded()) << "the clicks returned while the capture holds the bus";
    EXPECT_TRUE (sim->IsUserActionWaitingForCapture());

    capture.Release();
    WaitUntilSent();
    EXPECT_EQ (Node (kLeft).GetImageState(), "muted") << "the second click toggled the first one's solo";
    EXPECT_EQ (Node (kRight).GetImageState(), "muted");
    EXPECT_TRUE (Audible (kLeft, false));
    EXPECT_TRUE (Audible (kRight, false));
    EXPECT_EQ (CellOf (kLeft).GetLook().ring, GridCellLook::Ring::muted) << "the cells show it when sent";
}

TEST_F (MainPageClicksWindow, RightClickOnASoloedLoudspeakerGreysSolo)
{
    ChooseClickMode ("Solo-X");
    auto& left = CellOf (kLeft);
    PressCell (left, juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (Node (kLeft).GetImageState(), "soloed");

    PressCell (left, juce::ModifierKeys::rightButtonModifier);
    auto* menuWindow = OpenMenuWindow();
    ASSERT_NE (menuWindow, nullptr) << "the right button opens the menu";
    SaveScreenshot (Render (*menuWindow), "main_page_cell_menu_soloed");
    // The right button changed nothing by itself.
    EXPECT_EQ (Node (kLeft).GetImageState(), "soloed");

    // The menu shown is the one built for the soloed loudspeaker.
    std::map<juce::String, bool> enabled;
    const auto menu = page->CreateCellMenu (left);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            enabled[it.getItem().text] = it.getItem().isEnabled;
    ASSERT_EQ (enabled.size(), 6u);
    EXPECT_FALSE (enabled.at ("Solo"));
    EXPECT_TRUE (enabled.at ("Mute"));
    EXPECT_TRUE (enabled.at ("Play All"));
    EXPECT_TRUE (enabled.at ("Show Info"));
    EXPECT_TRUE (enabled.at ("Show Levels"));
    EXPECT_TRUE (enabled.at ("Acoustic Editor"));
    juce::PopupMenu::dismissAllActiveMenus();
    RunPostedMessages();
}

TEST_F (MainPageClicksWindow, MenuItemsPlayAllShowLevelsAndShowInfo)
{
    ChooseClickMode ("Solo-X");
    PressCell (CellOf (kLeft), juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (Node (kRight).GetImageState(), "muted");

    auto choose = [this] (uint32_t serial, int id) {
        auto& cell = CellOf (serial);
        page->RunCellPlan (cell, MainPageClicks::ForMenuChoice (id, Node (serial).GetImageState(), sim->IsMuted()));
        WaitUntilSent();
    };

    choose (kRight, MainPageClicks::menuPlayAll);
    EXPECT_EQ (Node (kLeft).GetImageState(), "normal");
    EXPECT_EQ (Node (kRight).GetImageState(), "normal");
    EXPECT_TRUE (Audible (kRight, true));

    // "Show Levels" turns the meters on in every cell and keeps the choice;
    // twice returns to where it was.
    ASSERT_FALSE (sim.settings.getBoolValue ("ShowLevelMeter", false));
    choose (kRight, MainPageClicks::menuShowLevels);
    EXPECT_TRUE (sim.settings.getBoolValue ("ShowLevelMeter", false));
    page->GetGrid().ForEachCell ([] (HexTestComponent& cell) { EXPECT_TRUE (cell.GetShowLevelMeter()); });
    page->timerCallback();
    SaveScreenshot (Render (*page), "main_page_level_meters");

    // A new page keeps showing them.
    main->ShowMainView();
    page = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
    ASSERT_NE (page, nullptr);
    RunPostedMessages();
    EXPECT_TRUE (CellOf (kLeft).GetShowLevelMeter());

    choose (kLeft, MainPageClicks::menuShowLevels);
    EXPECT_FALSE (sim.settings.getBoolValue ("ShowLevelMeter", true));
    EXPECT_FALSE (CellOf (kLeft).GetShowLevelMeter());

    choose (kLeft, MainPageClicks::menuShowInfo);
    const auto boxes = CallOutBoxes();
    ASSERT_EQ (boxes.size(), 1u);
    ASSERT_NE (PanelIn (*boxes[0]), nullptr);
    EXPECT_EQ (PanelIn (*boxes[0])->GetNodeName(), Node (kLeft).GetUniqueName());
}

TEST_F (MainPageClicksWindow, InfoCallOutShowsLiveValuesOfAGeneration2Loudspeaker)
{
    auto* panel = OpenInfoOn (kLeft);
    ASSERT_NE (panel, nullptr);
    using Row = DeviceControlComponent::Row;
    auto text = [panel] (Row row) { return panel->GetValueLabel (row).getText(); };

    EXPECT_EQ (panel->GetCell(), &CellOf (kLeft));
    EXPECT_EQ (text (Row::title), "Left");
    EXPECT_EQ (text (Row::model), "K203A");
    EXPECT_EQ (text (Row::id), "2000101");
    EXPECT_EQ (text (Row::serial), Node (kLeft).GetBarcode());
    {
        // Until the first refresh (a panel of its own, before any message
        // runs: the one shown may have refreshed while it opened).
        DeviceControlComponent fresh (Node (kLeft).GetUniqueName(), nullptr, *sim);
        EXPECT_EQ (fresh.GetValueLabel (Row::status).getText(), "Normal");
        EXPECT_EQ (fresh.GetValueLabel (Row::inputLevel).getText(), "-20");
        EXPECT_EQ (fresh.GetValueLabel (Row::outputLevel).getText(), "-10");
    }

    auto& speaker = Speaker (kLeft);
    speaker.status.temperature = 41;
    speaker.status.inputLevel = -33;
    speaker.status.outputLevels[0] = -27;
    ServiceAndRefresh (*panel);
    EXPECT_EQ (text (Row::temperature), "41");
    EXPECT_EQ (text (Row::inputLevel), "-33");
    EXPECT_EQ (text (Row::outputLevel), "-27");
    EXPECT_EQ (text (Row::status), "normal");
    SaveScreenshot (Render (*CallOutBoxes().front()), "device_info_callout");

    speaker.status.temperature = 58;
    speaker.status.clip = true;
    ServiceAndRefresh (*panel);
    EXPECT_EQ (text (Row::temperature), "58");
    EXPECT_EQ (text (Row::status), "Clipped!");
    SaveScreenshot (Render (*CallOutBoxes().front()), "device_info_callout_clipped");

    speaker.status.clip = false;
    speaker.status.protection = true;
    ServiceAndRefresh (*panel);
    EXPECT_EQ (text (Row::status), "Protection On!");
}

TEST_F (MainPageClicksWindow, InfoCallOutSoloAndMuteButtons)
{
    auto* panel = OpenInfoOn (kRight);
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->GetSoloButton().getToggleState());
    EXPECT_FALSE (panel->GetMuteButton().getToggleState());

    // A click toggles the button, then its listener runs.
    panel->GetMuteButton().setToggleState (true, juce::sendNotificationSync);
    WaitUntilSent();
    EXPECT_EQ (Node (kRight).GetImageState(), "muted");
    EXPECT_TRUE (Audible (kRight, false));

    panel->GetSoloButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (panel->GetMuteButton().getToggleState());
    WaitUntilSent();
    EXPECT_EQ (Node (kRight).GetImageState(), "soloed");
    EXPECT_TRUE (Audible (kRight, true));

    // Both off: every loudspeaker of the group plays again.
    panel->GetSoloButton().setToggleState (false, juce::sendNotificationSync);
    WaitUntilSent();
    EXPECT_EQ (Node (kRight).GetImageState(), "normal");
    EXPECT_EQ (Node (kLeft).GetImageState(), "normal");
    EXPECT_TRUE (Audible (kLeft, true));
}

// What the call-out asks the loudspeaker (its firmware check, its stored
// switch) and what its buttons do goes out behind the window and shows when
// it comes back; nothing of it reaches the setup file.
TEST_F (MainPageClicksWindow, InfoCallOutAsksTheLoudspeakerBehindTheWindowAndWritesNothing)
{
    using Row = DeviceControlComponent::Row;
    auto* left = dynamic_cast<VirtualGen2Loudspeaker*> (&Speaker (kLeft));
    ASSERT_NE (left, nullptr);
    sim.network.ChangeBetweenRequests ([left] { left->storedSettingsSwitch = false; });
    const juce::File file (sim->GetCurrentSetupPath());
    const auto fileBefore = file.loadFileAsString();
    for (auto serial : { kLeft, kRight, kCentre })
        Speaker (serial).ClearIndicatorRequests();

    watch.Start();
    auto* panel = OpenInfoOn (kLeft);
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (PumpUntilTrue ([panel] { return panel->IsFirmwareChecked(); }, "the firmware check back"));
    panel->timerCallback();
    ASSERT_TRUE (PumpUntilTrue ([panel] { return panel->GetValueLabel (Row::storedSwitch).getText() == "Off"; }, "the switch read"));
    // Changed between two requests: the pass reads the loudspeaker's status meanwhile.
    sim.network.ChangeBetweenRequests ([left] { left->storedSettingsSwitch = true; });
    panel->timerCallback();
    ASSERT_TRUE (PumpUntilTrue ([panel] { return panel->GetValueLabel (Row::storedSwitch).getText() == "On"; }, "the switch read again"));
    SaveScreenshot (Render (*CallOutBoxes().front()), "device_info_callout_switch");

    panel->GetSoloButton().setToggleState (true, juce::sendNotificationSync);
    WaitUntilSent();
    EXPECT_TRUE (Audible (kLeft, true));
    EXPECT_TRUE (Audible (kRight, false));
    panel->GetSoloButton().setToggleState (false, juce::sendNotificationSync);
    WaitUntilSent();
    EXPECT_TRUE (Audible (kRight, true));
    watch.Stop();
    EXPECT_EQ (watch.Seen(), 0) << "a request from the window's thread: " << watch.LastCommand();

    // The check is the loudspeaker's own, and the button follows it.
    juce::String status;
    EXPECT_EQ (panel->GetFirmwareCheck(), Node (kLeft).CheckFirmwareUpdate (status));
    EXPECT_EQ (panel->GetUpdateButton().isEnabled(), DeviceInfoRules::ForFirmwareCheck (panel->GetFirmwareCheck()).enabled);
    EXPECT_EQ (file.loadFileAsString(), fileBefore) << "the call-out changes nothing the setup file keeps";
}

TEST_F (MainPageClicksWindow, InfoCallOutOfALoudspeakerThatGoesOfflineOrAway)
{
    auto* panel = OpenInfoOn (kLeft);
    ASSERT_NE (panel, nullptr);
    using Row = DeviceControlComponent::Row;
    ServiceAndRefresh (*panel);
    ASSERT_EQ (panel->GetValueLabel (Row::status).getText(), "normal");

    // Unplugged: the panel says so and shows no stale readings.
    sim.network.RemoveDevice (Speaker (kLeft));
    sim.TicksThroughDiscovery();
    ServiceAndRefresh (*panel);
    ASSERT_FALSE (Node (kLeft).IsOnline());
    EXPECT_EQ (panel->GetValueLabel (Row::status).getText(), "Offline");
    EXPECT_EQ (panel->GetValueLabel (Row::temperature).getText(), "N/A");
    EXPECT_EQ (panel->GetValueLabel (Row::inputLevel).getText(), "N/A");

    // The setup is opened again: the node the panel showed is freed.
    ASSERT_TRUE (sim->OpenSetup (sim->GetCurrentSetupPath()));
    main->ShowMainView();
    page = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
    const auto boxes = CallOutBoxes();
    ASSERT_EQ (boxes.size(), 1u);
    ASSERT_EQ (PanelIn (*boxes[0]), panel);
    EXPECT_EQ (panel->CurrentPresence(), DeviceInfoRules::Presence::removed);
    panel->timerCallback();
    EXPECT_EQ (panel->GetValueLabel (Row::status).getText(), "Removed");
    EXPECT_FALSE (panel->GetSoloButton().isEnabled());
    EXPECT_FALSE (panel->GetMuteButton().isEnabled());
    EXPECT_FALSE (panel->GetUpdateButton().isEnabled());
    panel->GetSoloButton().setToggleState (true, juce::sendNotificationSync);   // nothing to act on, and no crash
    EXPECT_FALSE (panel->GetSoloButton().getToggleState());
    SaveScreenshot (Render (*boxes[0]), "device_info_callout_removed");
}

TEST_F (MainPageClicksWindow, ClickOnAnEmptyCellPlaysAll)
{
    ChooseClickMode ("Solo-X");
    PressCell (CellOf (kLeft), juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (Node (kRight).GetImageState(), "muted");

    HexTestComponent* empty = nullptr;
    page->GetGrid().ForEachCell ([&] (HexTestComponent& cell) {
        if (empty == nullptr && cell.GetNodeView() == nullptr && ! cell.IsBorder() && cell.isVisible())
            empty = &cell;
    });
    ASSERT_NE (empty, nullptr);
    PressCell (*empty, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (Node (kLeft).GetImageState(), "normal");
    EXPECT_EQ (Node (kRight).GetImageState(), "normal");
    EXPECT_TRUE (Audible (kRight, true));
}

TEST_F (MainPageClicksWindow, UpdateButtonClosesTheCallOutAndAsksFirst)
{
    // The centre runs the firmware of the image built into the program.
    ChooseGroup ("LCR with Sub");
    auto* panel = OpenInfoOn (kCentre);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->GetFirmwareCheck(), 0);
    EXPECT_EQ (panel->GetUpdateButton().getButtonText(), "Up-to-date");
    ASSERT_TRUE (panel->GetUpdateButton().isEnabled());

    BoxAnswerer user ("Firmware update", "No");
    panel->GetUpdateButton().triggerClick();
    PumpUntilTrue ([&] { return user.pressed.load(); }, "the question answered");
    EXPECT_TRUE (user.pressed);
    EXPECT_TRUE (user.message.contains ("UP-TO-DATE")) << user.message;
    RunPostedMessages();
    EXPECT_TRUE (CallOutBoxes().empty()) << "the call-out closed before the question";
    EXPECT_EQ (FindAlertWindow ("Firmware update"), nullptr) << "no update after No";
}

TEST_F (MainPageClicksWindow, EditAsksThePagesNavigatorForTheEditor)
{
    auto itemEnabled = [] (const MonitorControllerComponent& on, HexTestComponent& cell)
    {
        std::map<juce::String, bool> enabled;
        const auto menu = on.CreateCellMenu (cell);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            enabled[it.getItem().text] = it.getItem().isEnabled;
        return enabled["Acoustic Editor"];
    };

    ChooseClickMode ("Edit");
    PressCell (CellOf (kRight), juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (main->editorsAsked.size(), 1u);
    EXPECT_EQ (main->editorsAsked[0], Node (kRight).GetUniqueName());
    EXPECT_TRUE (main->partnerRuleAsked);
    EXPECT_EQ (Node (kRight).GetImageState(), "normal");
    EXPECT_TRUE (itemEnabled (*page, CellOf (kRight)));

    // A page in no navigator has nothing to open the editor with: the item
    // is disabled and Edit asks no one.
    MonitorControllerComponent alone (*sim);
    HexTestComponent* cell = nullptr;
    alone.GetGrid().ForEachCell ([&] (HexTestComponent& c)
    {
        if (c.GetNodeView() != nullptr && c.GetNodeView()->serial == (int64_t) kRight)
            cell = &c;
    });
    ASSERT_NE (cell, nullptr);
    EXPECT_FALSE (itemEnabled (alone, *cell));
    EXPECT_EQ (main->editorsAsked.size(), 1u);
}

TEST_F (MainPageClicksWindow, PlayAllChosenFromTheMenu)
{
    ChooseClickMode ("Solo-X");
    PressCell (CellOf (kLeft), juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (Node (kRight).GetImageState(), "muted");

    PressCell (CellOf (kRight), juce::ModifierKeys::rightButtonModifier);
    auto* menuWindow = OpenMenuWindow();
    ASSERT_NE (menuWindow, nullptr);

    // Down, down, Enter: "Solo", then "Play All" ("Mute" is greyed for a
    // muted loudspeaker and skipped). The keys go in without running the
    // message loop between them: a menu closes when the program loses the
    // focus, which other programs on a shared display may take.
    SaveScreenshot (Render (*menuWindow), "main_page_cell_menu_muted");
    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        menuWindow->keyPressed (juce::KeyPress (key));
    PumpUntilTrue ([&] { return OpenMenuWindow() == nullptr; }, "the menu closed");
    WaitUntilSent();

    EXPECT_EQ (OpenMenuWindow(), nullptr);
    EXPECT_EQ (Node (kLeft).GetImageState(), "normal");
    EXPECT_EQ (Node (kRight).GetImageState(), "normal");
    EXPECT_TRUE (Audible (kRight, true));
}
