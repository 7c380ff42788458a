// The store dialog as a user opens and uses it, in real windows (under Xvfb
// when there is no display), on the simulated demo network: Group Preset >
// Store to Loudspeakers, a start-up level typed, the questions answered, the
// result box read. The test looks at what the virtual loudspeakers stored,
// what they play afterwards and what the setup holds. Pictures go to
// build/screenshots/.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "network/kesKNetEngine.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualGen2Loudspeaker.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/MessageThreadBusWatch.h"
#include "ui/devices/StoreSettingsComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PopUpWindows.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{

constexpr uint32_t kLeft = 2000101;
// Together with the selector below, this picks the one request that the failure tests make a
// loudspeaker refuse; it goes on answering the others.
constexpr uint8_t kStoreCommand = 0x15;
constexpr uint8_t kStoreSelector = 0x33;
// The level the group plays at before a store. A store must bring it back, whether it succeeds or
// fails.
constexpr float kSystemLevelDb = -20.0f;

// Each test starts with the main window open, a setup loaded and the group applied, so the dialog
// is reached through the menu and its effect can be compared with a group that is already playing.
class StoreSettingsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        // Every loudspeaker has its rear-panel switch on unless a test says.
        for (auto* s : Speakers())
            s->storedSettingsSwitch = true;
        // The setup is copied into the test's own folder because a test writes it back to its
        // path; the scenario's file stays as it is.
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        // LoadLastUsedSetup takes the path from this setting, so it has to be stored first.
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->LoadLastUsedSetup();
        ASSERT_TRUE (sim->IsSetupLoaded());
        sim->SetUi (&gui);
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        // The window does not own the main component; the unique_ptr does. TearDown therefore
        // detaches it from the window before destroying it.
        window.setContentNonOwned (main.get(), true);
        window.setBounds (0, 0, 900, 650);
        window.setVisible (true);
        RunPostedMessages();
        // The program's start: the group applied at a level the user set.
        sim->SetLevelOnThisThread (kSystemLevelDb);
        // Only the monitor controller page can apply the group, so nothing is applied if another
        // page is showing.
        if (auto* page = dynamic_cast<MonitorControllerComponent*> (main->GetContent()))
            page->ApplyCurrentGroup();
        // Applying the group goes on after the call returns. Without this wait a test could take a
        // half-applied level as the one to compare with.
        EXPECT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the group applied"));
        RunPostedMessages();
        sim.Ticks (2);
        RunPostedMessages();
    }

    // The order runs from the outside in: dialogs close first, the window lets go of the main
    // component, that is destroyed, and only then does the controller lose its user interface. A
    // test may have done the middle steps already; here they then find nothing left to do.
    void TearDown() override
    {
        Utils::CloseAllWindows();
        RunPostedMessages();
        window.clearContentComponent();
        main.reset();
        sim->SetUi (nullptr);
    }

    // The pointers belong to the simulated network. Devices of other kinds are passed over, so the
    // list has only those that can count stores.
    std::vector<VirtualGen2Loudspeaker*> Speakers()
    {
        std::vector<VirtualGen2Loudspeaker*> list;
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualGen2Loudspeaker*> (d))
                list.push_back (s);
        return list;
    }

    VirtualGen2Loudspeaker& Speaker (uint32_t serial)
    {
        for (auto* s : Speakers())
            if (s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no such loudspeaker");
    }

    // The active group's members that are on the bus.
    std::vector<VirtualGen2Loudspeaker*> Members()
    {
        std::vector<VirtualGen2Loudspeaker*> list;
        // A node counts only with a model, with its group status on and while it is online.
        // Speaker throws if such a node has no generation-2 device behind it.
        for (auto n : sim.Nodes())
            if (auto* m = n->GetDeviceModel(); m != nullptr && m->GetGroupOn() && n->IsOnline())
                list.push_back (&Speaker (n->GetSerial()));
        return list;
    }

    // Group Preset > Store to Loudspeakers, as the user chooses it.
    StoreSettingsComponent* OpenFromMenu()
    {
        main->menuItemSelected (MainMenu::GroupItem::storeToLoudspeakers, MainMenu::groupPreset);
        EXPECT_TRUE (PumpUntilTrue ([] { return OpenDialog() != nullptr; }, "the dialog open"));
        return OpenDialog();
    }

    // The open dialog is recognised by the type of a window's content and not by its title. Null
    // entries in the window list are skipped, and a null result means that no dialog is open.
    static StoreSettingsComponent* OpenDialog()
    {
        for (auto& w : Utils::GetWindowList())
            if (w != nullptr)
                if (auto* dialog = dynamic_cast<StoreSettingsComponent*> (w->getContentComponent()))
                    return dialog;
        return nullptr;
    }

    // The value goes in the way a user gives it: the slider's text label opens its editor and the
    // return key commits the text. That way the box's own reading and rounding of the text is
    // used, which setting the slider's value would pass by.
    static void Type (juce::Slider& box, const juce::String& text)
    {
        auto* label = FindChild (box);
        ASSERT_NE (label, nullptr);
        label->showEditor();
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        RunPostedMessages();
    }

    // This looks at direct children only and returns the first label, which for a slider is its
    // text box.
    static juce::Label* FindChild (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                return l;
        return nullptr;
    }

    // A cell whose switch is not known yet gives an empty string, and AllSwitchesShown depends on
    // that.
    static juce::String LabelOf (HexTestComponent& cell)
    {
        for (auto* child : cell.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && l->isVisible())
                return l->getText();
        return {};
    }

    // The labels the dialog's grid shows under its cells, by serial.
    static std::map<uint32_t, juce::String> SwitchLabels (StoreSettingsComponent& dialog)
    {
        std::map<uint32_t, juce::String> labels;
        // The cells can sit at any depth below the grid, so the walk calls itself. A lambda cannot
        // name itself directly, hence the std::function captured by reference.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                // Cells without a loudspeaker are left out, or they would count as switches that
                // never get an answer.
                if (auto* cell = dynamic_cast<HexTestComponent*> (child); cell != nullptr && cell->GetNodeView() != nullptr)
                    labels[(uint32_t) cell->GetNodeView()->serial] = LabelOf (*cell);
                walk (*child);
            }
        };
        walk (*dialog.GetGrid());
        return labels;
    }

    // Every cell of the dialog shows its switch: the answers have come.
    static bool AllSwitchesShown (StoreSettingsComponent& dialog)
    {
        const auto labels = SwitchLabels (dialog);
        // The check for an empty map is needed because all_of is true for no elements, so a grid
        // that is not filled yet would pass as answered.
        return ! labels.empty()
               && std::all_of (labels.begin(), labels.end(), [] (const auto& l) { return l.second.isNotEmpty(); });
    }

    void Screenshot (const juce::String& name)
    {
        // The top-level component is drawn, so the picture includes the window around the dialog.
        // Without an open dialog no picture is made.
        if (auto* dialog = OpenDialog())
            SaveScreenshot (Render (*dialog->getTopLevelComponent()), name);
    }

    // Members are destroyed in reverse order, so the controller, which the others work on, has to
    // be declared first.
    SimController sim;
    MessageThreadBusWatch& watch = MessageThreadBusWatch::On (sim.network);
    GuiControllerUi gui;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons };
};

TEST_F (StoreSettingsWindow, ALowStartupLevelAsksTwiceThenStoresInEveryMemberAndTheLevelComesBack)
{
    auto* dialog = OpenFromMenu();
    ASSERT_NE (dialog, nullptr);
    auto* w = dialog->findParentComponentOfClass<WindowWrapper>();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "Store Group Settings to the Monitors");
    EXPECT_EQ (dialog->GetLedList().getText(), "LEDs On") << "the setup's default LED value";
    EXPECT_EQ (dialog->GetInputList().getText(), "Automatic");

    const auto members = Members();
    // With a single member, "stored in every member" would say no more than "stored once".
    ASSERT_GE (members.size(), 2u);
    std::map<uint32_t, int> storesBefore;
    for (auto* s : Speakers())
        storesBefore[s->GetSerial()] = s->GetStores();
    const auto playing = Speaker (kLeft).GetMasterGainWord();
    // -130 dB is the level a loudspeaker must not be left at. If it were there already, the
    // comparison at the end of the test would prove nothing.
    EXPECT_NE (playing, kesKNetEngine::MasterGainWord (-130.0f));

    // The dialog says when every switch it asked for is read: each is shown then.
    ASSERT_TRUE (PumpUntilTrue ([dialog] { return dialog->GetUnansweredQuestions() == 0; }, "the switches read"));
    EXPECT_TRUE (AllSwitchesShown (*dialog));
    for (auto label : SwitchLabels (*dialog))
        EXPECT_TRUE (label.second == "On" || label.second == "N/A") << label.first << ": " << label.second;
    // The watch covers the stretch from here to the end of the store and counts requests made from
    // the window's own thread. There must be none, as a slow bus would freeze the window.
    watch.Start();

    // -45 lies below the -40 limit, so the store first asks about the low level and then about
    // overwriting.
    Type (dialog->GetStartupBox(), "-45");
    // The dialog's listeners are not told of the choice, so the value can only reach the setup if
    // the store reads the list itself. Position 4 stands for 60 minutes.
    dialog->GetDelayList().setSelectedItemIndex (4, juce::dontSendNotification);   // "1 hour"
    dialog->GetLedList().setSelectedItemIndex (1, juce::dontSendNotification);     // "LEDs Off"
    Screenshot ("store-dialog");

    // Both answerers are in place before the click, ready for the boxes it brings up.
    BoxAnswerer low ("Low Startup Level", "Yes");
    BoxAnswerer overwrite ("Store Acoustic Settings", "Yes");
    dialog->GetStoreButton().triggerClick();
    const auto result = WaitForBoxAndClose ("Settings Stored");
    EXPECT_TRUE (PumpUntilTrue ([] { return OpenDialog() == nullptr; }, "the dialog closed after the store"));
    ASSERT_TRUE (AllSent (*sim));
    watch.Stop();
    EXPECT_EQ (watch.Seen(), 0) << "a request from the window's thread: " << watch.LastCommand();

    EXPECT_TRUE (low.pressed);
    EXPECT_TRUE (overwrite.pressed);
    ASSERT_TRUE (result.shown);
    EXPECT_EQ (result.message, "Acoustic settings of the current group have been stored to the KJV monitors and subwoofers.");
    EXPECT_EQ (result.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (OpenDialog(), nullptr) << "the dialog closes after a store";

    EXPECT_FLOAT_EQ (sim.Setup().GetStartupLevel(), -45.0f);
    EXPECT_EQ ((int) sim.Setup().GetQVZDelay(), 60);
    EXPECT_EQ (sim.Setup().GetLedDisable(), 1);
    // The input list was left at "Automatic", its first entry, which is stored as code 3.
    EXPECT_EQ (sim.Setup().GetInputMode(), 3);
    for (auto* s : Speakers())
    {
        // Loudspeakers outside the group are checked too: their count must stay the same, while
        // each member's goes up by exactly one.
        const bool member = std::find (members.begin(), members.end(), s) != members.end();
        EXPECT_EQ (s->GetStores(), storesBefore[s->GetSerial()] + (member ? 1 : 0)) << s->GetSerial();
    }
    sim.Ticks (2);
    RunPostedMessages();
    EXPECT_EQ (Speaker (kLeft).GetMasterGainWord(), playing) << "the group's level is applied again";

    // The choices are the setup's: the next write keeps them, as the next
    // start reads the file.
    const auto path = sim->GetCurrentSetupPath();
    bool written = false;
    // The callback writes to a local variable, so the test has to wait for AllSent before it reads
    // the variable or leaves the scope.
    sim->RequestWriteSetup (sim->View().SetupId(), path, false, [&written] (bool w) { written = w; });
    ASSERT_TRUE (AllSent (*sim));
    ASSERT_TRUE (written);
    // The windows and the main component go before the setup is opened again, so the values read
    // afterwards belong to the file and not to an open page.
    Utils::CloseAllWindows();
    RunPostedMessages();
    window.clearContentComponent();
    main.reset();
    ASSERT_TRUE (sim->OpenSetup (path));
    EXPECT_FLOAT_EQ (sim.Setup().GetStartupLevel(), -45.0f);
    EXPECT_EQ ((int) sim.Setup().GetQVZDelay(), 60);
    EXPECT_EQ (sim.Setup().GetLedDisable(), 1);
}

TEST_F (StoreSettingsWindow, ALoudspeakerWithItsSwitchOffTurnsTheResultIntoTheWarning)
{
    // This undoes for one loudspeaker what SetUp did for all of them, and it happens before the
    // dialog opens and asks for the switches.
    Speaker (kLeft).storedSettingsSwitch = false;
    sim.Ticks (4);
    watch.Start();
    auto* dialog = OpenFromMenu();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (PumpUntilTrue ([&] { return AllSwitchesShown (*dialog); }, "the switches shown"));
    watch.Stop();
    EXPECT_EQ (watch.Seen(), 0) << "the switches were asked on the window's thread";
    const auto labels = SwitchLabels (*dialog);
    // The map is checked for the serial first, because at() throws on a missing key.
    ASSERT_TRUE (labels.count (kLeft));
    EXPECT_EQ (labels.at (kLeft), "Off");
    Screenshot ("store-dialog-switch-off");

    BoxAnswerer overwrite ("Store Acoustic Settings", "Yes");
    // Only the overwrite question is answered here, as the start-up level was not changed.
    dialog->GetStoreButton().triggerClick();
    const auto result = WaitForBoxAndClose ("Settings Stored");
    EXPECT_TRUE (PumpUntilTrue ([] { return OpenDialog() == nullptr; }, "the dialog closed after the store"));

    EXPECT_TRUE (overwrite.pressed);
    ASSERT_TRUE (result.shown);
    EXPECT_TRUE (result.message.startsWith ("WARNING! Please check the Stored switches")) << result.message;
    EXPECT_EQ (result.icon, juce::MessageBoxIconType::WarningIcon);
    // The switch affects the message only; the loudspeaker is stored to like the others, once in
    // this test.
    EXPECT_EQ (Speaker (kLeft).GetStores(), 1) << "stored all the same";
    EXPECT_EQ (OpenDialog(), nullptr);
}

TEST_F (StoreSettingsWindow, DecliningTheLowLevelQuestionChangesNothing)
{
    auto* dialog = OpenFromMenu();
    ASSERT_NE (dialog, nullptr);
    const auto before = sim.Setup().GetStartupLevel();
    // -40.5 is the first half-decibel step under the limit, so it is the highest level that brings
    // up the question.
    Type (dialog->GetStartupBox(), "-40.5");

    BoxAnswerer low ("Low Startup Level", "No");
    dialog->GetStoreButton().triggerClick();
    // No result box follows a "No", so the test waits for the press itself and then runs the
    // message loop, to let the dialog act on the answer before anything is checked.
    EXPECT_TRUE (PumpUntilTrue ([&] { return low.pressed.load(); }, "the question answered"));
    RunPostedMessages();

    EXPECT_TRUE (low.pressed);
    EXPECT_EQ (sim.Setup().GetStartupLevel(), before);
    EXPECT_EQ (Speaker (kLeft).GetStores(), 0);
    EXPECT_EQ (OpenDialog(), dialog) << "the dialog stays open";
}

TEST_F (StoreSettingsWindow, AStoreThatFailsSaysSoKeepsTheDialogAndDoesNotLeaveTheLoudspeakersSilent)
{
    auto* dialog = OpenFromMenu();
    ASSERT_NE (dialog, nullptr);
    const auto playing = Speaker (kLeft).GetMasterGainWord();
    // Only the store request is refused. The loudspeaker still accepts a level, so the group's
    // level can be put back after the failure.
    Speaker (kLeft).RefuseRequests (kStoreCommand, kStoreSelector);

    BoxAnswerer overwrite ("Store Acoustic Settings", "Yes");
    dialog->GetStoreButton().triggerClick();
    const auto result = WaitForBoxAndClose ("Operation Failed");
    RunPostedMessages();

    ASSERT_TRUE (result.shown);
    EXPECT_TRUE (result.message.startsWith ("Failed to store acoustic settings of the current group!!")) << result.message;
    EXPECT_EQ (OpenDialog(), dialog);
    sim.Ticks (2);
    // The store is what failed, but the level is still expected to be the one read before it,
    // compared as the word the loudspeaker holds.
    EXPECT_EQ (Speaker (kLeft).GetMasterGainWord(), playing) << "the system level, not -130 dB";
}

// What a monitor plays with: its input routing and its level word.
std::string PlayingSettings (VirtualGen2Loudspeaker& speaker)
{
    // Only a two-way generation-2 monitor gives a text here. Other kinds give an empty one, which
    // is why the test asserts that the text for kLeft is not empty.
    if (auto* monitor = dynamic_cast<VirtualTwowayGen2*> (&speaker))
    {
        const auto& live = monitor->Live();
        return ToHex (std::vector<uint8_t> (live.routing.begin(), live.routing.end())) + " level "
               + std::to_string (live.levelWord);
    }
    return {};
}

TEST_F (StoreSettingsWindow, AFailedStorePutsBackTheGroupsRoutingAndLevelsBehindTheMainPage)
{
    // The members are read before the store, and the same pointers are compared afterwards, so the
    // loop covers the same loudspeakers both times.
    const auto members = Members();
    std::map<uint32_t, std::string> before;
    for (auto* s : members)
        before[s->GetSerial()] = PlayingSettings (*s);
    ASSERT_FALSE (before[kLeft].empty());
    const auto playing = Speaker (kLeft).GetMasterGainWord();

    auto* dialog = OpenFromMenu();
    ASSERT_NE (dialog, nullptr);
    dialog->GetInputList().setSelectedItemIndex (2, juce::dontSendNotification);   // "Digital"
    // One refusing loudspeaker is enough to fail the store.
    Speaker (kLeft).RefuseRequests (kStoreCommand, kStoreSelector);

    BoxAnswerer overwrite ("Store Acoustic Settings", "Yes");
    dialog->GetStoreButton().triggerClick();
    const auto result = WaitForBoxAndClose ("Operation Failed");
    ASSERT_TRUE (result.shown);

    // The failure box can be closed while the group is still being applied again. Comparing before
    // that has ended would read settings that are only partly put back.
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsApplyingGroup(); }, "the group applied again"));
    RunPostedMessages();

    for (auto* s : members)
        EXPECT_EQ (PlayingSettings (*s), before[s->GetSerial()]) << s->GetSerial() << ": the group's routing and level";
    EXPECT_EQ (OpenDialog(), dialog) << "the dialog stays open";
    sim.Ticks (2);
    EXPECT_EQ (Speaker (kLeft).GetMasterGainWord(), playing) << "the system level, not -130 dB";
}

TEST_F (StoreSettingsWindow, WithTheAdapterUnpluggedTheStoreFailsAndTheSetupKeepsTheNewValues)
{
    auto* dialog = OpenFromMenu();
    ASSERT_NE (dialog, nullptr);
    // -12 is above the low limit, so only the overwrite question comes up.
    Type (dialog->GetStartupBox(), "-12");
    // The adapter goes away only after the dialog is open, so it is the store that meets the
    // fault.
    sim.network.faults.unplugged = true;

    BoxAnswerer overwrite ("Store Acoustic Settings", "Yes");
    dialog->GetStoreButton().triggerClick();
    const auto result = WaitForBoxAndClose ("Operation Failed");
    RunPostedMessages();

    ASSERT_TRUE (result.shown);
    EXPECT_EQ (result.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (OpenDialog(), dialog) << "the dialog stays open";
    // The new values enter the setup although the store fails, and the failure does not take them
    // back. Only a declined question leaves the setup as it was.
    EXPECT_FLOAT_EQ (sim.Setup().GetStartupLevel(), -12.0f);
    for (auto* s : Speakers())
        EXPECT_EQ (s->GetStores(), 0);
    Screenshot ("store-dialog-failed");
}

TEST_F (StoreSettingsWindow, CancelClosesWithoutStoringAndASetupValueOutsideTheListsOpensAsTheirFirstEntry)
{
    // 45 minutes is not in the list, and -12.3 is not on a half-decibel step. Both are set on the
    // setup directly, so they have to be published before the dialog can read them.
    sim.Setup().SetQVZDelay (45.0f);
    sim.Setup().SetStartupLevel (-12.3f);
    sim->PublishView();
    auto* dialog = OpenFromMenu();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->GetDelayList().getText(), "Never Sleep");
    EXPECT_DOUBLE_EQ (dialog->GetStartupBox().getValue(), -12.5);

    dialog->GetCancelButton().triggerClick();
    EXPECT_TRUE (PumpUntilTrue ([] { return OpenDialog() == nullptr; }, "the dialog closed"));
    // The dialog showed "Never Sleep", but closing it with Cancel must not write that back: the 45
    // stays.
    EXPECT_EQ ((int) sim.Setup().GetQVZDelay(), 45);
    for (auto* s : Speakers())
        EXPECT_EQ (s->GetStores(), 0);
}


// The main window at its smallest, away from the screen's corner: the dialog
// opens over it and inside it, whole, instead of reaching past its right
// edge; it still stores.
TEST_F (StoreSettingsWindow, AtTheMainWindowsSmallestTheDialogOpensInsideItAndStores)
{
    const auto minimum = main->GetMinimumSize();
    window.setContentComponentSize (minimum.x, minimum.y);
    // Away from the corner, a dialog placed by screen coordinates alone would not fall inside the
    // window by chance.
    window.setTopLeftPosition (300, 40);
    window.toFront (true);
    RunPostedMessages();
    auto* dialog = OpenFromMenu();
    ASSERT_NE (dialog, nullptr);
    auto* dialogWindow = dialog->getTopLevelComponent();
    // The whole frames are compared in screen coordinates, so the dialog's title bar and borders
    // have to fit as well.
    EXPECT_TRUE (window.getScreenBounds().contains (dialogWindow->getScreenBounds()))
        << dialogWindow->getScreenBounds().toString() << " in " << window.getScreenBounds().toString();
    EXPECT_GE (dialog->getWidth(), StoreSettingsComponent::kMinimumWidth);
    Screenshot ("store-dialog-in-the-smallest-window");

    std::map<uint32_t, int> storesBefore;
    for (auto* s : Speakers())
        storesBefore[s->GetSerial()] = s->GetStores();
    const auto members = Members();
    BoxAnswerer overwrite ("Store Acoustic Settings", "Yes");
    dialog->GetStoreButton().triggerClick();
    // Fitting inside the small window is not enough: the button, the question and the result box
    // still have to lead to one more store in each member.
    EXPECT_TRUE (WaitForBoxAndClose ("Settings Stored").shown);
    EXPECT_TRUE (PumpUntilTrue ([] { return OpenDialog() == nullptr; }, "the dialog closed after the store"));
    for (auto* member : members)
        EXPECT_EQ (member->GetStores(), storesBefore[member->GetSerial()] + 1) << member->GetSerial();
}
}
