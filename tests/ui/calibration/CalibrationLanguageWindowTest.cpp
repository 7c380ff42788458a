// A language change on the calibration pages, in a real window (under Xvfb
// when there is no display) on the simulated bus: the page shown comes back
// in the new language with the user's unconfirmed work (a finished phase
// sweep, a room calibration waiting for its Confirm, the typed serial and
// the choices, the woofer-system pairs and window, the reference level's
// standard), the setup in memory is not reloaded and the setup file on disk
// is not touched. Pictures go to build/screenshots/.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"
#include "ui/calibration/SybrelRoomWindow.h"
#include "controller/calibration/OxLemCalibration.h"

#include "controller/calibration/CalibrationRules.h"
#include "controller/ControllerTestSupport.h"
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/OxLemRules.h"
#include "sim/SimulatedCalibrationRoom.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/OxLemComponent.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include "controller/core/SystemSetup.h"

namespace
{
// Drives the calibration and group pages through a language change: a test brings a page into an
// unsaved state, takes the setup file's bytes, selects another language and compares the page then
// shown. LanguageWindow holds the window and its clicks; the two fixtures derived from it build a
// simulated bus, write studio.kjv and call Open last. The change replaces the page component, so a
// pointer from before it is stale and the page is fetched again with Shown. Clicks queue requests
// for the bus side, so messages are pumped until these are out before the model or file is
// checked.
constexpr int kGerman = 4, kEnglish = 1;

// Gives the file's raw bytes, so a comparison also notices a changed line ending or encoding. A
// file that cannot be read gives an empty string.
std::string Read (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// The German texts as the language file has them.
juce::String German (const char* utf8) { return juce::String::fromUTF8 (utf8); }

// What the window tests of these pages share: the main component in a
// window, clicks through it and the language menu.
class LanguageWindow : public ::testing::Test
{
protected:
    // Keeps references to the controller and the settings in the main component, so both must
    // outlive it; the fixtures own them and TearDown drops the component first.
    void Open (MainController& controller, juce::PropertySet& settings)
    {
        shownController = &controller;
        main = std::make_unique<MainComponent> (controller, settings, MainComponent::ProgramPages (controller), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        // Comes after the content is set, because the true above lets the window take the
        // content's size first. The fixed size keeps the layout and the pictures the same from run
        // to run.
        window.setSize (1000, 700);
        window.setVisible (true);
        RunPostedMessages();
    }

    void TearDown() override
    {
        // The window does not own its content, so it has to let go of the component before the
        // component is deleted.
        window.clearContentComponent();
        // Deleted here and not left to the destructor: the members of a derived fixture, the
        // controller among them, are destroyed before those of this base class, and the component
        // still refers to the controller.
        main.reset();
        // The mappings are global to the process; without this the next test could start in the
        // language this one chose.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // Takes the menu's own path: the language number is an offset from the first language's item
    // id, so kGerman selects firstLanguage + 4.
    void ChangeLanguage (int language)
    {
        main->menuItemSelected (MainMenu::SettingsItem::firstLanguage + language, MainMenu::settingsMenu);
        RunPostedMessages();
    }

    // Null when another kind of page is shown, which is how the tests check where the program
    // stands. The pointer holds until the content is next replaced.
    template <typename Page>
    Page* Shown() { return dynamic_cast<Page*> (main->GetContent()); }

    // When this returns the page has handled the click, but requests it queued for the bus side
    // may still be under way.
    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
    }

    // Finds the cell by the node's ring and index, so the node needs its place in the layout
    // first. A missing cell ends this helper, not the test that called it.
    void ClickCellOf (CustomHexLayoutComponent& grid, SpeakerNode& node)
    {
        auto* cell = grid.GetCell (node.GetRing(), node.GetIndex());
        ASSERT_NE (cell, nullptr);
        Click (*cell);
    }

    void Screenshot (const juce::String& name)
    {
        RunPostedMessages();
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    // The setup file once what was asked before has gone out: leaving the
    // main page writes its work behind the window.
    std::string ReadWhenWritten (const juce::File& f)
    {
        // A write still under way would change the file after it was read, and the later
        // comparison would blame the language change for it. EXPECT is used since ASSERT cannot
        // leave a function that returns a value.
        EXPECT_TRUE (PumpUntilTrue ([this] { return ! shownController->IsSendingUserActions(); }, "the requests asked before"));
        return Read (f);
    }

    // Not owned; set by Open, so ReadWhenWritten may not be called before it.
    MainController* shownController = nullptr;
    std::unique_ptr<MainComponent> main;
    // The last argument puts the window on the desktop when it is built, which gives it the peer
    // the clicks go through.
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

// A monitor and a subwoofer in a room where the pair adds up best 180
// degrees away from a null at 45 degrees.
class SubwooferLanguageWindow : public LanguageWindow
{
protected:
    // A fatal failure in here keeps the test body from running, so the tests can rely on the pair,
    // the room and the file.
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        net.Add<VirtualTwowayGen2> ("K203A", 1001);
        subwoofer = &net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
        net.Discover();
        SimulatedCalibrationRoom::Scenario scenario;
        // The best phase lies opposite the null: 45 + 180 = 225 degrees, which is -135 once
        // wrapped. The sweep test expects that number.
        scenario.nullPhase = 45;
        room = std::make_unique<SimulatedCalibrationRoom> (scenario);
        HearThePairInTheRoom (net.sim.adapter.microphone, *subwoofer, *room);
        setupFile = net.sim.home.folder.getChildFile ("studio.kjv");
        // Written before the window opens: these bytes are the starting state, and the Confirm in
        // the sweep test writes to this same file.
        ASSERT_TRUE (net.sim->WriteSetup (setupFile.getFullPathName(), true));
        net.sim->SetUi (&gui);
        Open (*net.sim, net.sim.settings);
    }

    DiscoveredNetwork net;
    // Points at the device that net holds; not owned here.
    VirtualSubwooferGen2* subwoofer = nullptr;
    std::unique_ptr<SimulatedCalibrationRoom> room;
    juce::File setupFile;
    GuiControllerUi gui;
};

TEST_F (SubwooferLanguageWindow, TheFinishedPhaseSweepWaitsForItsConfirmInTheNewLanguage)
{
    main->ShowCalibration();
    main->ShowPhaseAlignment();
    RunPostedMessages();
    auto* page = Shown<SybrelComponent>();
    ASSERT_NE (page, nullptr);
    // The first click picks the subwoofer and the second its partner; the pair is then stored with
    // the subwoofer as the partner's serial.
    ClickCellOf (page->GetGrid(), net.NodeOf (3001));
    ClickCellOf (page->GetGrid(), net.NodeOf (1001));
    // The clicks go out as requests on the bus side.
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! net.sim->IsSendingUserActions(); }, "the pair made"));
    const auto partner = net.MemberOf (1001).GetSerialString();
    ASSERT_EQ (net.MemberOf (3001).GetPhaseCalibratedWith(), partner);

    // Has to exist before the click: the question is modal and is answered while Click is still
    // running.
    BoxAnswerer start ("Start Sybrel", "Start");
    Click (page->GetStartButton());
    ASSERT_TRUE (start.pressed.load());
    ASSERT_TRUE (WaitForBoxAndClose ("Sybrel completed").shown);
    RunPostedMessages();
    int phase = 0;
    // GetPhase fills the variable passed in. It starts at 0, so a value never filled in could not
    // pass for -135.
    net.MemberOf (3001).GetPhase (phase);
    ASSERT_EQ (phase, -135) << "the sweep found the phase opposite the null";
    const auto written = ReadWhenWritten (setupFile);
    // Kept to compare addresses: a reload would put another setup object in its place even if the
    // contents were equal.
    auto* setup = net.sim->GetSetup();

    ChangeLanguage (kGerman);
    auto* rebuilt = Shown<SybrelComponent>();
    ASSERT_NE (rebuilt, nullptr) << "the phase alignment page is still shown";
    // The skip button doubles as Confirm, so its text tells whether the page still holds an
    // unsaved sweep. The escapes are the two UTF-8 bytes of the umlaut, and the second ends at the
    // t, which is no hex digit.
    EXPECT_EQ (rebuilt->GetSkipButton().getButtonText(), German ("Kalibrierung best\xc3\xa4tigen")) << "the sweep waits for its Confirm";
    EXPECT_EQ (rebuilt->GetStartButton().getButtonText(), German ("Kalibrierung starten"));
    EXPECT_EQ (net.sim->GetSetup(), setup) << "the setup in memory is not reloaded";
    net.MemberOf (3001).GetPhase (phase);
    EXPECT_EQ (phase, -135);
    EXPECT_EQ (net.MemberOf (3001).GetPhaseCalibratedWith(), partner);
    EXPECT_EQ (Read (setupFile), written) << "the setup file is not touched";
    Screenshot ("sybrel-german-after-sweep");

    // Confirm writes what the sweep found.
    Click (rebuilt->GetSkipButton());
    // The write runs behind the window and the main page follows it, so the file is not compared
    // before that page is up.
    EXPECT_TRUE (PumpUntilTrue ([this] { return main->IsShowingMainPage(); }, "the main page after the write"));
    EXPECT_NE (Read (setupFile), written);
    // Without this the last check would see the phase still in memory and prove nothing about the
    // file. The setup pointer taken earlier is not used from here on.
    ASSERT_TRUE (net.sim->OpenSetup (setupFile.getFullPathName())) << "the setup read back from its file";
    main->ShowMainView();
    ASSERT_NE (net.sim->GetSetup(), nullptr);
    net.MemberOf (3001).GetPhase (phase);
    EXPECT_EQ (phase, -135);
}

// Goes the other way, from German to English, with texts and choices that were made on the German
// page.
TEST_F (SubwooferLanguageWindow, TheRoomCalibrationKeepsItsSerialChoicesAndResults)
{
    ChangeLanguage (kGerman);
    main->ShowCalibration();
    auto* page = Shown<CalibrateComponent>();
    ASSERT_NE (page, nullptr);
    page->GetSerialEditor().setText ("204711", true);
    // The synchronous notification runs the page's own change handler before the call returns, as
    // a user's choice would.
    page->GetModeCombo().setSelectedItemIndex (1, juce::sendNotificationSync);     // MultiPoint
    page->GetEqCombo().setSelectedItemIndex (0, juce::sendNotificationSync);       // Individual EQ
    // The optimisation's results were applied and kept, not yet written.
    const juce::File measurement = juce::File (net.sim->GetDspDir()).getChildFile ("1001_1.wav");
    // Puts a file in the DSP folder in place of a real run: loudspeaker 1001 at optional position
    // 1. It shows whether the rebuilt page clears old measurements away.
    ASSERT_TRUE (measurement.getParentDirectory().createDirectory());
    ASSERT_TRUE (measurement.replaceWithText ("measured"));
    page->SetCalibrationDone (false);
    ASSERT_EQ (page->GetSkipButton().getButtonText(), German ("Trimora best\xc3\xa4tigen"));
    const auto written = ReadWhenWritten (setupFile);
    auto* setup = net.sim->GetSetup();

    ChangeLanguage (kEnglish);
    auto* rebuilt = Shown<CalibrateComponent>();
    ASSERT_NE (rebuilt, nullptr) << "the calibration page is still shown";
    // Compares addresses only; the old page is gone by now and must not be used.
    EXPECT_NE (rebuilt, page);
    EXPECT_EQ (rebuilt->GetStartButton().getButtonText(), "Start Calibration");
    EXPECT_EQ (rebuilt->GetSkipButton().getButtonText(), "Confirm Trimora");
    EXPECT_TRUE (rebuilt->GetResultsHint().isVisible());
    EXPECT_EQ (rebuilt->GetSerialEditor().getText(), "204711");
    EXPECT_EQ (rebuilt->GetModeCombo().getText(), "MultiPoint");
    EXPECT_EQ (rebuilt->GetEqCombo().getText(), "Individual EQ");
    EXPECT_TRUE (measurement.existsAsFile()) << "the measurements behind the results stay";
    EXPECT_EQ (net.sim->GetSetup(), setup);
    EXPECT_EQ (Read (setupFile), written);
    Screenshot ("calibration-english-after-german");

    // The results are still unsaved: Cancel asks before it drops them.
    BoxAnswerer keep ("Cancel", "No");
    // The answer is No, so the question must leave the same page standing with its results.
    Click (rebuilt->GetCancelButton());
    EXPECT_TRUE (keep.pressed.load());
    EXPECT_EQ (keep.message, CalibrateComponent::kDropUnsavedQuestion);
    EXPECT_EQ (Shown<CalibrateComponent>(), rebuilt);
}

// Puts the page straight into the main component, without the way a user takes to it, and changes
// the language twice.
TEST_F (SubwooferLanguageWindow, TheReferenceLevelPageKeepsItsStandardAndLevels)
{
    main->SetContent (std::make_unique<RefCalComponent> (*net.sim));
    auto* page = Shown<RefCalComponent>();
    ASSERT_NE (page, nullptr);
    page->GetStandardBox().setSelectedId (3, juce::sendNotificationSync);
    page->GetLoudnessSlider().setValue (-18.0, juce::sendNotificationSync);
    page->GetSplSlider().setValue (79.0, juce::sendNotificationSync);
    const auto written = ReadWhenWritten (setupFile);

    ChangeLanguage (kGerman);
    auto* rebuilt = Shown<RefCalComponent>();
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_EQ (rebuilt->GetStartButton().getButtonText(), German ("Kalibrierung starten"));
    EXPECT_EQ (rebuilt->GetStandardBox().getSelectedId(), 3);
    EXPECT_EQ (rebuilt->GetLoudnessSlider().getValue(), -18.0);
    EXPECT_EQ (rebuilt->GetSplSlider().getValue(), 79.0);
    // Choices alone give nothing to confirm: no level was measured and no removal was asked for.
    EXPECT_FALSE (rebuilt->IsConfirmEnabled());

    // "Remove calibration" chosen: Confirm stays ready after the change.
    rebuilt->GetStandardBox().setSelectedId (ReferenceLevelRules::kRemoveCalibrationItem, juce::sendNotificationSync);
    ASSERT_TRUE (rebuilt->IsConfirmEnabled());
    ChangeLanguage (kEnglish);
    auto* again = Shown<RefCalComponent>();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->GetStandardBox().getSelectedId(), ReferenceLevelRules::kRemoveCalibrationItem);
    EXPECT_TRUE (again->IsConfirmEnabled());
    // The page's own state and the button are checked apart, since a rebuilt page could restore
    // the one and forget the other.
    EXPECT_TRUE (again->GetConfirmButton().isEnabled());
    // The bytes were taken before the first change, so this one comparison covers both changes.
    EXPECT_EQ (Read (setupFile), written);
}

// The typed name is not yet the group's, so the rebuilt page cannot get it back from the setup; it
// has to be carried over from the old editor.
TEST_F (SubwooferLanguageWindow, TheGroupPageKeepsTheNameTypedAndNotYetConfirmed)
{
    main->ShowGroupEditor();
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    page->GetNameEditor().setText ("Mix Room", true);
    const auto written = ReadWhenWritten (setupFile);

    ChangeLanguage (kGerman);
    auto* rebuilt = Shown<EditGroupComponent>();
    ASSERT_NE (rebuilt, nullptr) << "the group page is still shown";
    EXPECT_NE (rebuilt, page);
    EXPECT_EQ (rebuilt->GetConfirmButton().getButtonText(), German ("Gruppe best\xc3\xa4tigen"));
    EXPECT_EQ (rebuilt->GetNameEditor().getText(), "Mix Room");
    EXPECT_EQ (Read (setupFile), written);

    // Confirm gives the group the name typed before the change and goes on
    // to the calibration.
    Click (rebuilt->GetConfirmButton());
    EXPECT_NE (Shown<CalibrateComponent>(), nullptr);
    ASSERT_NE (net.sim->GetActiveGroup(), nullptr);
    EXPECT_EQ (net.sim->GetActiveGroup()->GetName(), "Mix Room");
}

// A three-way monitor and its woofer extension, as the woofer-system
// calibration works them.
class WooferLanguageWindow : public LanguageWindow
{
protected:
    static constexpr uint32_t kMain = 3000101, kWoofer = 4000001;

    // The order matters: settings before Initialise, devices before discovery, layout and group
    // before the file is written, and the published view before the window opens.
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        // The stand-in woofer-system optimiser is installed: the local method can be chosen.
        const auto optimiser = sim.home.folder.getChildFile ("Trimora");
        ASSERT_TRUE (optimiser.createDirectory());
        // The copy gets the name the program looks for, in the folder that the setting below
        // names.
        ASSERT_TRUE (juce::File (TQX_OXLEM_STANDIN).copyFileTo (optimiser.getChildFile (OxLemRules::kProgramName)));
        sim.settings.setValue ("OptimizerInstallDir", optimiser.getFullPathName());
        // Points the cloud at this machine, so the test does not depend on a network.
        sim.settings.setValue ("CloudBaseUrl", "http://127.0.0.1:9/");
        sim->Initialise ("4.1.0");
        Add ("K207A", kMain, "3");
        Add ("K236A", kWoofer, "4");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        // Counts the nodes, so the third argument is 0 for the first and 2 for the second: they
        // get different cells and can be clicked apart.
        int i = 0;
        for (auto node : sim.Nodes())
            node->SetLayoutPosition (7, 1, 2 * i++, 1, false);
        sim.Setup().SetGridSize (3);
        sim->ActivateGroup (1, false);
        sim.Setup().ResetNodeStates();
        setupFile = sim.home.folder.getChildFile ("studio.kjv");
        ASSERT_TRUE (sim->WriteSetup (setupFile.getFullPathName(), true));
        sim->SetUi (&gui);
        // The pages read the copy of the scene the test set up.
        sim->PublishView();
        Open (*sim, sim.settings);
    }

    // Puts a device on the simulated network. The controller learns of it through the discovery
    // ticks, so this has to come before them.
    void Add (const std::string& model, uint32_t serial, const std::string& type)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = serial;
        identity.model = model;
        identity.type = type;
        identity.generation2 = true;
        sim.network.AddDevice (SimulatedScenario::CreateFamilyDevice (identity, {}, juce::var()));
    }

    // Returns a reference and so throws for an unknown serial, which the test framework reports as
    // a failure of the running test.
    SpeakerNode& Node (uint32_t serial)
    {
        for (auto n : sim.Nodes())
            if (n->GetSerial() == serial)
                return *n;
        throw std::runtime_error ("no node");
    }

    GuiControllerUi gui;
    SimController sim { false };
    juce::File setupFile;
};

TEST_F (WooferLanguageWindow, TheWooferSystemPageKeepsItsPairsMethodWindowAndResults)
{
    main->ShowCalibration();
    auto* calibrate = Shown<CalibrateComponent>();
    ASSERT_NE (calibrate, nullptr);
    // The group has a woofer extension and no subwoofer, so the forward button leads here and not
    // to the phase alignment.
    Click (calibrate->GetSkipButton());
    auto* page = Shown<OxLemComponent>();
    ASSERT_NE (page, nullptr) << "the forward button leads to the woofer-system page";
    ClickCellOf (page->GetGrid(), Node (kWoofer));
    ClickCellOf (page->GetGrid(), Node (kMain));
    // The clicks go out as requests on the bus side.
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the pair made"));
    ASSERT_TRUE (OxLemCalibration::AreOxLemPairsComplete (sim.Setup()));
    page->GetMethodCombo().setSelectedItemIndex (OxLemRules::kLocalMethod, juce::sendNotificationSync);
    page->GetLowerSlider().setValue (225.0, juce::sendNotificationSync);   // kept 50 Hz under the upper end
    // The upper end stands at 250 and the gap is 50, so 250 - 50 = 200 is the most the lower end
    // can be and the 225 is pulled back.
    ASSERT_EQ (page->GetLowerSlider().getValue(), 200.0);
    page->SetCalibrationDone();   // as the optimisation does when its results were applied
    const auto written = ReadWhenWritten (setupFile);
    auto* setup = sim->GetSetup();

    ChangeLanguage (kGerman);
    auto* rebuilt = Shown<OxLemComponent>();
    ASSERT_NE (rebuilt, nullptr) << "the woofer-system page is still shown";
    EXPECT_NE (rebuilt, page);
    EXPECT_EQ (rebuilt->GetStartButton().getButtonText(), German ("Kalibrierung starten"));
    EXPECT_EQ (rebuilt->GetSkipButton().getButtonText(), German ("Kalibrierung best\xc3\xa4tigen"));
    EXPECT_TRUE (rebuilt->GetResultsHint().isVisible());
    EXPECT_EQ (rebuilt->GetMethodCombo().getSelectedItemIndex(), OxLemRules::kLocalMethod);
    EXPECT_EQ (rebuilt->GetLowerSlider().getValue(), 200.0);
    EXPECT_EQ (rebuilt->GetUpperSlider().getValue(), 250.0);
    // Checks the limit as well as the value: a rebuilt slider set to 200 but free to go higher
    // would break the gap at the next drag.
    EXPECT_EQ (rebuilt->GetLowerSlider().getMaximum(), 200.0) << "the window keeps its gap";
    EXPECT_EQ (sim->GetSetup(), setup);
    // The rebuilt page may have sent its window to the group again, so the group's values are read
    // after the requests are out.
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the window stored"));
    EXPECT_TRUE (OxLemCalibration::AreOxLemPairsComplete (sim.Setup()));
    int mode = -1, lower = 0, upper = 0;
    sim->GetActiveGroup()->GetBassExtension (mode, lower, upper);
    EXPECT_EQ (lower, 200);
    EXPECT_EQ (upper, 250);
    EXPECT_EQ (Read (setupFile), written) << "the setup file is not touched";
    // German texts run longer than English ones, so the labels are checked for text that is cut
    // off.
    for (auto* label : { &rebuilt->GetPairInstruction(), &rebuilt->GetStartInstruction() })
        EXPECT_TRUE (ShowsWholeText (*label)) << label->getText() << " in " << label->getBounds().toString();
    EXPECT_LT (rebuilt->GetStartButton().getBottom(), rebuilt->GetCancelButton().getY()) << "the column keeps clear of Cancel";
    Screenshot ("woofer-system-german-after-change");
}
}
