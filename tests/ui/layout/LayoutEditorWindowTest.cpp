// The layout editor in a real window (under Xvfb when there is no display),
// inside the main component, on the simulated demo network: the user starts
// with a new setup, drags each loudspeaker from the UnPlaced cell onto the
// grid and confirms; and, with the demo's setup, exchanges a replaced
// loudspeaker in Edit Layout and cancels. The page sends what a drag and a
// drop do as requests: the test waits for them to be made (AllSent), then
// looks at what the virtual loudspeakers received and what was written to
// disk. Mouse events enter
// through the window's peer, as the window system's own do. Pictures of the
// page go to build/screenshots/.

#include "network/ThreadRules.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/HeldCapture.h"
#include "shell/Language.h"
#include "sim/SimulatedScenario.h"
#include "ui/FileAnsweringUi.h"
#include "sim/VirtualLoudspeaker.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/LayoutRules.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/MonitorControllerComponent.h"

#include <gtest/gtest.h>

#include <map>
#include "controller/core/SystemSetup.h"

namespace
{

constexpr uint32_t kLeft = 2000101, kRight = 2000102, kCentre = 2000103, kSubwoofer = 2500201;
constexpr uint8_t kMasterLevelCommand = 0x1F;
constexpr uint8_t kDraggedFlags = 0x80;   // signal-mode flags of a dragged loudspeaker
constexpr uint8_t kPlacedFlags = 0x1C;    // and of one put down

// Where each demo loudspeaker goes on the "Stereo" grid (3 rings).
struct Target
{
    int ring, index;
    const char* name;   // the cell's template name, or the name the node keeps
};

const std::map<uint32_t, Target> kStereoPlaces = {
    { kLeft, { 1, 5, "Left" } },
    { kRight, { 1, 1, "Right" } },
    { kCentre, { 1, 0, nullptr } },
    { kSubwoofer, { 2, 0, nullptr } },
};

// A node's block of a setup file: its lines as keys and values.
std::map<juce::String, juce::String> NodeBlock (const juce::String& setupText, uint32_t serial)
{
    std::map<juce::String, juce::String> block;
    const auto lines = juce::StringArray::fromLines (setupText);
    const int at = lines.indexOf ("Serial:" + juce::String (serial));
    for (int i = at; at >= 0 && i < lines.size() && ! lines[i].startsWith ("Data_End"); ++i)
        block[lines[i].upToFirstOccurrenceOf (":", false, false)] = lines[i].fromFirstOccurrenceOf (":", false, false);
    return block;
}

class LayoutEditorWindow : public ::testing::Test
{
protected:
    // withSetup: the demo's setup opened as at start-up; else a new setup.
    void Start (bool withSetup)
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        sim->SetUi (&files);
        if (withSetup)
        {
            const auto copy = sim.home.folder.getChildFile ("demo.kjv");
            ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
            sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
            sim->LoadLastUsedSetup();
            ASSERT_TRUE (sim->IsSetupLoaded());
        }
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setVisible (true);
        RunPostedMessages();
    }

    ~LayoutEditorWindow() override
    {
        window.clearContentComponent();
        main.reset();
    }

    CreateLayoutComponent* Page() { return dynamic_cast<CreateLayoutComponent*> (main->GetContent()); }

    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        ADD_FAILURE() << "no loudspeaker " << serial;
        return *dynamic_cast<VirtualLoudspeaker*> (sim.network.GetDevices().back());
    }

    // For one expression of the test's own, as the bus side.
    SpeakerNode* Node (uint32_t serial, const ThreadRules::BusSide& = {})
    {
        for (auto n : sim.Nodes())
            if (n->GetSerial() == serial)
                return n.get();
        return nullptr;
    }

    // The loudspeaker a cell shows (by the unique name it shows it by).
    SpeakerNode* Shown (const HexTestComponent& cell)
    {
        if (cell.GetNodeName().isEmpty())
            return nullptr;
        for (auto n : sim.Nodes())
            if (n->GetUniqueName() == cell.GetNodeName())
                return n.get();
        return nullptr;
    }

    // Master levels broadcast since the log was last cleared, each as its gain word.
    std::vector<uint32_t> MasterLevelsSent()
    {
        std::vector<uint32_t> words;
        for (auto& logged : sim.network.GetRequestLog())
            if (logged.request.address == 0xFF && logged.request.command == kMasterLevelCommand
                && logged.request.payload.size() == 3)
            {
                const auto& p = logged.request.payload;
                const uint32_t word = ((uint32_t) p[0] << 16) | ((uint32_t) p[1] << 8) | p[2];
                if (words.empty() || words.back() != word)
                    words.push_back (word);
            }
        return words;
    }

    // ---- the user's hand --------------------------------------------------------------------

    juce::Point<float> CentreOf (juce::Component& c)
    {
        return window.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    void Mouse (juce::Point<float> at, bool leftDown)
    {
        juce::ModifierKeys::currentModifiers = leftDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                                        : juce::ModifierKeys();
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                            juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Presses on from, moves to to in steps and stays there with the button
    // held; Release lets go.
    void DragTo (juce::Point<float> from, juce::Point<float> to)
    {
        Mouse (from, false);
        Mouse (from, true);
        RunPostedMessages();
        constexpr int steps = 12;
        for (int i = 1; i <= steps; ++i)
        {
            Mouse (from + (to - from) * ((float) i / steps), true);
            RunPostedMessages();
        }
        // The drag's silence, drag mode and level made.
        ASSERT_TRUE (AllSent (*sim));
    }

    // The drag is over once the framework has let go of its image; the
    // drop's requests are made, and the page shows what they did.
    void Release (juce::Point<float> at)
    {
        Mouse (at, false);
        auto* page = Page();
        ASSERT_NE (page, nullptr);
        ASSERT_TRUE (PumpUntilTrue ([page] { return ! page->isDragAndDropActive(); }, "the drag over"));
        ASSERT_TRUE (AllSent (*sim));
    }

    // The loudspeaker dragged from its cell onto the page's empty cell at
    // (ring, index) and let go there.
    void MoveToEmptyCell (CreateLayoutComponent& page, SpeakerNode& node, int ring, int index)
    {
        auto* from = page.GetGrid()->GetCell (node.GetRing(), node.GetIndex());
        auto* to = page.GetGrid()->GetCell (ring, index);
        ASSERT_NE (from, nullptr);
        ASSERT_NE (to, nullptr);
        ASSERT_EQ (Shown (*to), nullptr);
        ASSERT_NO_FATAL_FAILURE (DragTo (CentreOf (*from), CentreOf (*to)));
        ASSERT_NO_FATAL_FAILURE (Release (CentreOf (*to)));
    }

    void Click (juce::Component& c)
    {
        const auto centre = CentreOf (c);
        Mouse (centre, false);
        Mouse (centre, true);
        Mouse (centre, false);
        RunPostedMessages();
        ASSERT_TRUE (AllSent (*sim));
    }

    // The wizard's later steps as they come: the group page confirmed, the
    // calibration and the phase alignment skipped; the setup is named when
    // the last step is left, and the main page follows.
    void ConfirmGroupStep()
    {
        PumpUntilTrue ([&] { return dynamic_cast<EditGroupComponent*> (main->GetContent()) != nullptr; }, "the group page");
        auto* group = dynamic_cast<EditGroupComponent*> (main->GetContent());
        ASSERT_NE (group, nullptr) << "the layout leads on to the group";
        EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty()) << "nothing written before the wizard ends";
        Click (group->GetConfirmButton());
        auto* calibration = dynamic_cast<CalibrateComponent*> (main->GetContent());
        ASSERT_NE (calibration, nullptr) << "the group leads on to the calibration";
        files.answer = juce::File (sim->GetSetupFilesDir()).getChildFile ("Setup");
        Click (calibration->GetSkipButton());
        // A group with a subwoofer goes on to the phase alignment first.
        if (auto* sybrel = dynamic_cast<SybrelComponent*> (main->GetContent()))
        {
            EXPECT_TRUE (files.requests.empty());
            Click (sybrel->GetSkipButton());
        }
        ASSERT_EQ (files.requests.size(), 1u) << "the never-saved setup is named once";
        EXPECT_EQ (files.requests[0].title, "TQX4 - Save As...");
        EXPECT_TRUE (files.requests[0].save);
        PumpUntilTrue ([&] { return dynamic_cast<MonitorControllerComponent*> (main->GetContent()) != nullptr; }, "the main page");
    }

    void Screenshot (const juce::String& name)
    {
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    GuiControllerUi gui;   // outlives the controller that shows through it
    FileAnsweringUi files { gui };
    SimController sim;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

TEST_F (LayoutEditorWindow, ANewSetupIsPlacedByDraggingEachLoudspeakerAndConfirmWritesIt)
{
    Start (false);
    auto* page = Page();
    ASSERT_NE (page, nullptr) << "a program without a setup opens the layout wizard";
    EXPECT_EQ (page->getComponentID(), MainComponent::kLayoutWizardPageId);
    EXPECT_FALSE (page->IsEditMode());
    EXPECT_FALSE (page->GetCancelButton().isVisible()) << "a setup never saved has nothing to go back to";

    // A new setup starts with "Stereo": three rings, named Left and Right.
    EXPECT_EQ (page->GetTemplateCombo().getText(), "Stereo");
    ASSERT_NE (page->GetGrid(), nullptr);
    EXPECT_EQ (page->GetGrid()->GetRingCount(), 3);
    EXPECT_EQ (sim.Setup().GetGridSize(), 3);
    EXPECT_EQ (sim.Setup().GetLayoutTemplate(), "Stereo");
    EXPECT_EQ (page->GetGrid()->GetCell (1, 5)->getName(), "Left");
    EXPECT_EQ (page->GetUnplacedCounter().getText(), "4");
    EXPECT_EQ (page->GetNotUsedCounter().getText(), "0");
    ASSERT_NE (Shown (page->GetUnplacedCell()), nullptr);
    Screenshot ("layout-wizard-before");

    for (int placedSoFar = 0; placedSoFar < 4; ++placedSoFar)
    {
        auto* node = Shown (page->GetUnplacedCell());
        ASSERT_NE (node, nullptr);
        const auto serial = (uint32_t) node->GetSerial();
        ASSERT_EQ (kStereoPlaces.count (serial), 1u) << serial;
        const auto target = kStereoPlaces.at (serial);
        auto* cell = page->GetGrid()->GetCell (target.ring, target.index);
        ASSERT_NE (cell, nullptr);

        sim.network.ClearLogs();
        DragTo (CentreOf (page->GetUnplacedCell()), CentreOf (*cell));

        // While held: the loudspeaker flashes and plays at its family's level,
        // and the cell under the pointer is highlighted.
        EXPECT_TRUE (cell->IsDragOver()) << serial;
        EXPECT_EQ (node->GetImageState(), "layout_flashing");
        const float familyLevel = serial == kSubwoofer ? -10.0f : -18.0f;   // SubwooferGen2, TwowayGen2
        EXPECT_EQ (node->GetModelClassName(), serial == kSubwoofer ? "SubwooferGen2" : "TwowayGen2");
        // Silence first (the page asks for -130 dB; the network's floor is -120 dB), then the family's level.
        EXPECT_EQ (MasterLevelsSent(), (std::vector<uint32_t> { kesKNetEngine::MasterGainWord (MainController::kMuteDb),
                                                                kesKNetEngine::MasterGainWord (familyLevel) }))
            << serial;
        EXPECT_EQ (Speaker (serial).GetMasterGainWord(), kesKNetEngine::MasterGainWord (familyLevel));
        EXPECT_EQ (sim->GetVolume(), familyLevel);
        ASSERT_GE (Speaker (serial).GetLastSignalMode().size(), 2u);
        EXPECT_EQ (Speaker (serial).GetLastSignalMode()[1], kDraggedFlags);
        if (placedSoFar == 0)
            Screenshot ("layout-wizard-during-drag");

        Release (CentreOf (*cell));

        EXPECT_FALSE (cell->IsDragOver());
        EXPECT_EQ (node->GetRing(), target.ring);
        EXPECT_EQ (node->GetIndex(), target.index);
        EXPECT_EQ (node->GetLayer(), 0);
        EXPECT_EQ (node->GetImageState(), "layout");
        if (target.name != nullptr)
        {
            EXPECT_EQ (node->GetName(), target.name);
        }
        EXPECT_EQ (Shown (*cell), node);
        EXPECT_EQ (Speaker (serial).GetLastSignalMode()[1], kPlacedFlags) << "back to its normal output";
        EXPECT_EQ (Speaker (serial).GetMasterGainWord(), kesKNetEngine::MasterGainWord (familyLevel))
            << "the level stays where the drag left it";
        EXPECT_EQ (page->GetUnplacedCounter().getText(), juce::String (3 - placedSoFar));
    }
    EXPECT_EQ (Shown (page->GetUnplacedCell()), nullptr);
    Screenshot ("layout-wizard-after");

    // Everything placed: Confirm goes straight on to the group, whose
    // Confirm writes the setup.
    Click (page->GetConfirmButton());
    ConfirmGroupStep();
    for (int i = 0; i < 20 && dynamic_cast<MonitorControllerComponent*> (main->GetContent()) == nullptr; ++i)
        RunPostedMessages();
    ASSERT_NE (dynamic_cast<MonitorControllerComponent*> (main->GetContent()), nullptr) << "on to the main page";

    const auto written = juce::File (sim->GetSetupFilesDir()).getChildFile ("Setup.kjv");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (sim->GetCurrentSetupPath(), written.getFullPathName());
    EXPECT_EQ (sim.settings.getValue ("lastUsedSetup"), written.getFullPathName());
    const auto text = written.loadFileAsString();
    EXPECT_TRUE (text.contains ("GridSize: 3"));
    for (auto& [serial, target] : kStereoPlaces)
    {
        const auto block = NodeBlock (text, serial);
        EXPECT_EQ (block.count ("XPos") ? block.at ("XPos") : "-", juce::String (target.ring)) << serial;
        EXPECT_EQ (block.count ("YPos") ? block.at ("YPos") : "-", juce::String (target.index)) << serial;
        if (target.name != nullptr)
        {
            EXPECT_EQ (block.count ("Name") ? block.at ("Name") : "-", target.name) << serial;
        }
    }
}

// A drag and a drop while a measurement capture holds the bus: the window
// goes on (the drag is over, the page shows the loudspeaker where it was
// dropped) while nothing of it has gone out; once the bus is free the drag's
// silence, drag mode and level go out before the drop's changes, in the
// order they were asked.
TEST_F (LayoutEditorWindow, ADropWhileTheBusIsHeldGoesOutAfterItInTheOrderAsked)
{
    Start (false);
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    auto* node = Shown (page->GetUnplacedCell());
    ASSERT_NE (node, nullptr);
    const auto serial = (uint32_t) node->GetSerial();
    const auto address = (uint8_t) node->GetAddress();
    ASSERT_NE (address, 0);
    const auto target = kStereoPlaces.at (serial);
    auto* cell = page->GetGrid()->GetCell (target.ring, target.index);
    ASSERT_NE (cell, nullptr);

    // The network's log is not read while the capture holds the bus.
    sim.network.ClearLogs();
    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());

    // Pressed, moved over and let go without a pause, as a hand does.
    const auto from = CentreOf (page->GetUnplacedCell()), to = CentreOf (*cell);
    Mouse (from, false);
    Mouse (from, true);
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i)
        Mouse (from + (to - from) * ((float) i / steps), true);
    Mouse (to, false);
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! page->isDragAndDropActive(); }, "the drag over while the bus is held"));
    ASSERT_TRUE (RunPostedMessages());

    EXPECT_TRUE (sim->IsUserActionWaitingForCapture()) << "the drag's and the drop's requests wait for the bus";
    EXPECT_FALSE (capture.HasEnded());
    EXPECT_EQ (cell->GetNodeName(), node->GetUniqueName()) << "the page shows the drop at once";
    EXPECT_EQ (page->GetUnplacedCounter().getText(), "3");
    Screenshot ("layout-wizard-drop-while-the-bus-is-held");

    capture.Release();
    ASSERT_TRUE (AllSent (*sim));

    // What the loudspeaker and the broadcast level heard after the capture,
    // in order.
    const float familyLevel = serial == kSubwoofer ? -10.0f : -18.0f;
    std::vector<std::string> heard;
    for (auto& logged : sim.network.GetRequestLog())
    {
        const auto& r = logged.request;
        if (r.address == 0xFF && r.command == kMasterLevelCommand && r.payload.size() == 3)
        {
            const uint32_t word = ((uint32_t) r.payload[0] << 16) | ((uint32_t) r.payload[1] << 8) | r.payload[2];
            heard.push_back (word == kesKNetEngine::MasterGainWord (MainController::kMuteDb) ? "silence"
                             : word == kesKNetEngine::MasterGainWord (familyLevel)           ? "family level"
                                                                                             : "other level");
        }
        else if (r.address == address && r.command == VirtualLoudspeaker::kSignalModeCommand && r.payload.size() >= 2)
        {
            heard.push_back (r.payload[1] == kDraggedFlags ? "drag mode" : r.payload[1] == kPlacedFlags ? "put down" : "other mode");
        }
    }
    const auto at = [&] (const char* what) { return std::find (heard.begin(), heard.end(), what) - heard.begin(); };
    ASSERT_LT (at ("put down"), (long) heard.size()) << ::testing::PrintToString (heard);
    EXPECT_LT (at ("silence"), at ("drag mode")) << ::testing::PrintToString (heard);
    EXPECT_LT (at ("drag mode"), at ("family level")) << ::testing::PrintToString (heard);
    EXPECT_LT (at ("family level"), at ("put down")) << ::testing::PrintToString (heard);
    EXPECT_EQ (node->GetRing(), target.ring);
    EXPECT_EQ (node->GetIndex(), target.index);
    EXPECT_EQ (Speaker (serial).GetLastSignalMode()[1], kPlacedFlags);
    EXPECT_EQ (Shown (*cell), node);
}

TEST_F (LayoutEditorWindow, ADragReleasedOutsideEveryCellPutsTheLoudspeakerBack)
{
    Start (false);
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    auto* node = Shown (page->GetUnplacedCell());
    ASSERT_NE (node, nullptr);
    const auto serial = (uint32_t) node->GetSerial();

    // Onto the Confirm button's corner of the page: no cell there.
    const auto away = window.getLocalPoint (page, juce::Point<int> (page->getWidth() - 60, 20)).toFloat();
    DragTo (CentreOf (page->GetUnplacedCell()), away);
    EXPECT_EQ (node->GetImageState(), "layout_flashing");
    Release (away);
    // The framework ends the drag once it has let go of its image; then the
    // page puts the loudspeaker down.
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! page->isDragAndDropActive(); }, "the drag over"));
    ASSERT_TRUE (AllSent (*sim));

    EXPECT_EQ (node->GetRing(), -1);
    EXPECT_EQ (node->GetImageState(), "notplaced") << "nothing stays flashing";
    EXPECT_EQ (Speaker (serial).GetLastSignalMode()[1], kPlacedFlags);
    EXPECT_EQ (page->GetUnplacedCounter().getText(), "4");
    EXPECT_EQ (Shown (page->GetUnplacedCell()), node);
}

TEST_F (LayoutEditorWindow, ConfirmWithNothingPlacedSaysHowAndStays)
{
    Start (false);
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    Click (page->GetConfirmButton());
    const auto box = WaitForBoxAndClose ("Monitors need to be placed!");
    EXPECT_TRUE (box.shown);
    EXPECT_TRUE (box.message.startsWith ("Monitors on the left side need to be placed in the grid"));
    EXPECT_EQ (Page(), page) << "the page stays";
    EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty());
}

// Left (2000101) has died and is replaced by a new K203A; in Edit Layout the
// user drops the new one on Left's place, then changes their mind.
class LayoutEditorExchange : public LayoutEditorWindow,
                             public ::testing::WithParamInterface<bool>
{
};

// Left back by Cancel (true) or by the window's close button, which shows the main view (false).
TEST_P (LayoutEditorExchange, AnExchangeInEditLayoutIsUndoneWithTheCalibrationKept)
{
    const bool byCancel = GetParam();
    Start (true);
    const auto setupFile = juce::File (sim->GetCurrentSetupPath());

    // The active group's cloud result names the old loudspeaker.
    const juce::File groupFolder (sim->GetGroupFolder());
    ASSERT_TRUE (groupFolder.createDirectory());
    const auto result = groupFolder.getChildFile ("totqx.json");
    ASSERT_TRUE (result.replaceWithText (R"({"speaker":[{"uid":"2000101","gain":-1.5},{"uid":"2000102","gain":-2.0}]})"));

    sim.network.RemoveDevice (Speaker (kLeft));
    sim.AddLoudspeaker (2000199, "K203A");
    for (int i = 0; i < 4; ++i)
        sim.TicksThroughDiscovery();
    auto* oldLeft = Node (kLeft);
    auto* replacement = Node (2000199);
    ASSERT_NE (oldLeft, nullptr);
    ASSERT_NE (replacement, nullptr);
    ASSERT_FALSE (oldLeft->IsOnline());
    ASSERT_TRUE (replacement->IsOnline());
    ASSERT_EQ (replacement->GetRing(), -1);

    // Leaving the main page writes what it changed: the file as Edit Layout
    // found it is what Cancel must leave.
    main->ShowLayoutEditor();
    RunPostedMessages();
    ASSERT_TRUE (AllSent (*sim));
    const auto fileBefore = setupFile.loadFileAsString();
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (page->IsEditMode());
    EXPECT_TRUE (page->GetCancelButton().isVisible());
    EXPECT_EQ (page->GetGrid()->GetRingCount(), 3) << "a setup without a template: by its grid size";
    ASSERT_EQ (Shown (page->GetUnplacedCell()), replacement);
    auto* leftCell = page->GetGrid()->GetCell (oldLeft->GetRing(), oldLeft->GetIndex());
    ASSERT_NE (leftCell, nullptr);
    ASSERT_EQ (Shown (*leftCell), oldLeft);

    DragTo (CentreOf (page->GetUnplacedCell()), CentreOf (*leftCell));
    Release (CentreOf (*leftCell));

    // Exchanged: the place now stands for the new loudspeaker, and the
    // calibration went with it.
    EXPECT_EQ (oldLeft->GetSerial(), 2000199);
    EXPECT_EQ (replacement->GetSerial(), kLeft);
    EXPECT_TRUE (sim->IsStateDirty());
    EXPECT_TRUE (result.loadFileAsString().contains ("\"uid\": \"2000199\"") || result.loadFileAsString().contains ("\"uid\":\"2000199\""))
        << result.loadFileAsString();

    if (byCancel)
        Click (page->GetCancelButton());
    else
        main->ShowMainView();
    ASSERT_TRUE (PumpUntilTrue ([&] { return dynamic_cast<MonitorControllerComponent*> (main->GetContent()) != nullptr; }, "the main page"));
    // The files the exchange wrote are given back on the bus side.
    ASSERT_TRUE (AllSent (*sim));

    // The setup as its file has it, the file untouched, the result back on Left.
    EXPECT_EQ (setupFile.loadFileAsString(), fileBefore);
    const auto* left = Node (kLeft);
    ASSERT_NE (left, nullptr);
    EXPECT_EQ (left->GetRing(), 2);
    EXPECT_EQ (left->GetIndex(), 11);
    const auto resultText = result.loadFileAsString();
    EXPECT_TRUE (resultText.contains ("2000101")) << resultText;
    EXPECT_FALSE (resultText.contains ("2000199")) << resultText;
}

INSTANTIATE_TEST_SUITE_P (CancelOrClose, LayoutEditorExchange, ::testing::Bool());

TEST_F (LayoutEditorWindow, ALanguageChangeKeepsEditLayoutsUnconfirmedPlacements)
{
    Start (true);
    const auto setupFile = juce::File (sim->GetCurrentSetupPath());
    main->ShowLayoutEditor();   // leaving the main page writes its work
    RunPostedMessages();
    ASSERT_TRUE (AllSent (*sim));   // written behind the window
    const auto fileBefore = setupFile.loadFileAsString();
    auto* page = Page();
    ASSERT_NE (page, nullptr);

    // Right is dragged onto an empty cell of the grid, not confirmed.
    auto* right = Node (kRight);
    ASSERT_NE (right, nullptr);
    ASSERT_NO_FATAL_FAILURE (MoveToEmptyCell (*page, *right, 1, 2));
    ASSERT_EQ (right->GetRing(), 1);

    // Each new page's requests are made behind the window.
    main->menuItemSelected (MainMenu::SettingsItem::firstLanguage + 4, MainMenu::settingsMenu);   // German
    RunPostedMessages();
    ASSERT_TRUE (AllSent (*sim));
    main->menuItemSelected (MainMenu::SettingsItem::firstLanguage + 1, MainMenu::settingsMenu);   // English
    RunPostedMessages();
    ASSERT_TRUE (AllSent (*sim));

    ASSERT_NE (Page(), nullptr);
    EXPECT_TRUE (Page()->IsEditMode());
    right = Node (kRight);
    ASSERT_NE (right, nullptr);
    EXPECT_EQ (right->GetRing(), 1);
    EXPECT_EQ (right->GetIndex(), 2);
    ASSERT_NE (Page()->GetGrid()->GetCell (1, 2), nullptr);
    EXPECT_EQ (Shown (*Page()->GetGrid()->GetCell (1, 2)), right) << "the page shows the placement";
    EXPECT_EQ (setupFile.loadFileAsString(), fileBefore) << "nothing written unconfirmed";
}

TEST_F (LayoutEditorWindow, EditLayoutConfirmWritesTheSetupAndAFailedWriteKeepsThePage)
{
    Start (true);
    const auto setupFile = juce::File (sim->GetCurrentSetupPath());
    main->ShowLayoutEditor();
    RunPostedMessages();
    auto* page = Page();
    ASSERT_NE (page, nullptr);

    // Right is dragged onto an empty cell of the grid.
    auto* right = Node (kRight);
    ASSERT_NE (right, nullptr);
    ASSERT_NO_FATAL_FAILURE (MoveToEmptyCell (*page, *right, 1, 2));
    EXPECT_EQ (right->GetRing(), 1);
    EXPECT_EQ (right->GetIndex(), 2);

    // The setup file cannot be replaced (a folder of that name holds its
    // place): the user is told and the page stays with the placement.
    ASSERT_TRUE (setupFile.deleteFile());
    ASSERT_TRUE (setupFile.getChildFile ("in the way").create().wasOk());
    Click (page->GetConfirmButton());
    const auto box = WaitForBoxAndClose ("Error");
    EXPECT_TRUE (box.shown);
    EXPECT_TRUE (box.message.contains ("could not be saved")) << box.message;
    EXPECT_EQ (Page(), page) << "the page stays";
    ASSERT_TRUE (setupFile.deleteRecursively());

    Click (page->GetConfirmButton());
    ASSERT_TRUE (PumpUntilTrue ([&] { return dynamic_cast<MonitorControllerComponent*> (main->GetContent()) != nullptr; }, "the main page"));
    const auto block = NodeBlock (setupFile.loadFileAsString(), kRight);
    EXPECT_EQ (block.at ("XPos"), "1");
    EXPECT_EQ (block.at ("YPos"), "2");
}

}

namespace
{

TEST_F (LayoutEditorWindow, ResetLayoutAsksFirstThenSendsEveryLoudspeakerToTheUnplacedCell)
{
    Start (true);
    main->ShowLayoutEditor();
    RunPostedMessages();
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    // One loudspeaker marked Not Used beforehand.
    Node (kCentre)->SetLayoutPosition (3, -10, -10, 0, false);
    sim->PublishView();
    page->Refresh();
    EXPECT_EQ (page->GetUnplacedCounter().getText(), "0");
    EXPECT_EQ (page->GetNotUsedCounter().getText(), "1");
    EXPECT_EQ (Shown (page->GetNotUsedCell()), Node (kCentre));

    {
        BoxAnswerer no ("Notification", "No");
        Click (page->GetResetButton());
        PumpUntilTrue ([&] { return no.pressed.load(); }, "the question answered");
        EXPECT_TRUE (no.pressed);
        EXPECT_EQ (no.message, "Placements of all devices will be cleared and moved to the 'Unplaced' cell, are you sure you want to proceed?");
    }
    RunPostedMessages();
    EXPECT_EQ (Node (kLeft)->GetRing(), 2) << "No changes nothing";

    BoxAnswerer yes ("Notification", "Yes");
    Click (page->GetResetButton());
    PumpUntilTrue ([&] { return yes.pressed.load(); }, "the question answered");
    ASSERT_TRUE (yes.pressed);
    ASSERT_TRUE (AllSent (*sim));
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
    {
        EXPECT_EQ (Node (serial)->GetRing(), -1) << serial;
        EXPECT_EQ (Node (serial)->GetImageState(), "notplaced") << serial;
    }
    EXPECT_EQ (page->GetUnplacedCounter().getText(), "4");
    EXPECT_EQ (page->GetNotUsedCounter().getText(), "0");
    int shown = 0;
    page->GetGrid()->ForEachCell ([&] (HexTestComponent& cell) { shown += cell.GetNodeName().isNotEmpty() ? 1 : 0; });
    EXPECT_EQ (shown, 0) << "the grid is empty";
}

TEST_F (LayoutEditorWindow, ATemplateChangeRebuildsTheGridAndKeepsEveryPlacement)
{
    Start (true);
    main->ShowLayoutEditor();
    RunPostedMessages();
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->GetTemplateCombo().getText(), "Stereo") << "grid size 3 without a stored template";

    page->GetTemplateCombo().setSelectedId (LayoutRules::TemplateItems().indexOf ("5.1") + 1, juce::sendNotificationSync);
    ASSERT_TRUE (AllSent (*sim));
    ASSERT_EQ (page->GetGrid()->GetRingCount(), 3);
    EXPECT_EQ (sim.Setup().GetLayoutTemplate(), "5.1");
    EXPECT_EQ (page->GetGrid()->GetCell (1, 0)->getName(), "Center");
    EXPECT_EQ (page->GetGrid()->GetCell (2, 11)->getName(), "Sub");

    page->GetTemplateCombo().setSelectedId (LayoutRules::TemplateItems().indexOf ("Huge") + 1, juce::sendNotificationSync);
    ASSERT_TRUE (AllSent (*sim));
    ASSERT_EQ (page->GetGrid()->GetRingCount(), 6);
    EXPECT_EQ (sim.Setup().GetGridSize(), 6);
    EXPECT_EQ (Shown (*page->GetGrid()->GetCell (2, 11)), Node (kLeft)) << "the placement is kept";
    EXPECT_EQ (page->GetUnplacedCounter().getText(), "0");
    Screenshot ("layout-edit-huge");
}

TEST_F (LayoutEditorWindow, WizardConfirmWithSomeLoudspeakersLeftUnplacedAsks)
{
    Start (false);
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    auto* node = Shown (page->GetUnplacedCell());
    ASSERT_NE (node, nullptr);
    auto* cell = page->GetGrid()->GetCell (1, 5);
    DragTo (CentreOf (page->GetUnplacedCell()), CentreOf (*cell));
    Release (CentreOf (*cell));
    ASSERT_EQ (page->GetUnplacedCounter().getText(), "3");

    {
        BoxAnswerer no ("Notification", "No");
        Click (page->GetConfirmButton());
        PumpUntilTrue ([&] { return no.pressed.load(); }, "the question answered");
        EXPECT_TRUE (no.pressed);
        EXPECT_EQ (no.message, "There are unplaced devices, are you sure you want to proceed?");
    }
    RunPostedMessages();
    EXPECT_EQ (Page(), page) << "No stays";
    EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty());

    BoxAnswerer yes ("Notification", "Yes");
    Click (page->GetConfirmButton());
    ConfirmGroupStep();
    EXPECT_TRUE (yes.pressed);
    EXPECT_NE (dynamic_cast<MonitorControllerComponent*> (main->GetContent()), nullptr);
    EXPECT_TRUE (juce::File (sim->GetCurrentSetupPath()).existsAsFile());
}

}

namespace
{

// Barcodes repeat (QJ channels, unread barcodes, exchanged loudspeakers): the
// loudspeaker that lands is the one the drag began with.
TEST_F (LayoutEditorWindow, TheDroppedLoudspeakerIsTheOneDraggedEvenWhenBarcodesRepeat)
{
    Start (true);
    auto* left = Node (kLeft);
    auto* right = Node (kRight);
    ASSERT_NE (left, nullptr);
    ASSERT_NE (right, nullptr);
    right->SetBarcode (left->GetBarcode());

    main->ShowLayoutEditor();
    RunPostedMessages();
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    auto* from = page->GetGrid()->GetCell (right->GetRing(), right->GetIndex());
    auto* to = page->GetGrid()->GetCell (1, 3);
    ASSERT_NE (from, nullptr);
    ASSERT_NE (to, nullptr);
    ASSERT_EQ (Shown (*to), nullptr);
    const int leftRing = left->GetRing(), leftIndex = left->GetIndex();

    DragTo (CentreOf (*from), CentreOf (*to));
    Release (CentreOf (*to));

    EXPECT_EQ (right->GetRing(), 1);
    EXPECT_EQ (right->GetIndex(), 3);
    EXPECT_EQ (left->GetRing(), leftRing) << "the other loudspeaker with that barcode stays";
    EXPECT_EQ (left->GetIndex(), leftIndex);
    EXPECT_EQ (Shown (*to), right);
    EXPECT_EQ (Shown (*from), nullptr);

    // Put back onto its own cell: it stays, nothing else moves.
    DragTo (CentreOf (*to), CentreOf (*to) + juce::Point<float> (3.0f, 3.0f));
    Release (CentreOf (*to) + juce::Point<float> (3.0f, 3.0f));
    EXPECT_EQ (right->GetRing(), 1);
    EXPECT_EQ (right->GetIndex(), 3);
    EXPECT_EQ (right->GetImageState(), "layout");
    EXPECT_EQ (Shown (*to), right);
}

}

namespace
{

// In the wizard a loudspeaker dropped on an occupied cell takes its place and
// the one standing there goes where the dropped one came from.
TEST_F (LayoutEditorWindow, WizardSwapsTheLoudspeakersOfAnOccupiedCell)
{
    Start (false);
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    auto* left = page->GetGrid()->GetCell (1, 5);
    auto* first = Shown (page->GetUnplacedCell());
    DragTo (CentreOf (page->GetUnplacedCell()), CentreOf (*left));
    Release (CentreOf (*left));
    ASSERT_EQ (Shown (*left), first);

    auto* second = Shown (page->GetUnplacedCell());
    ASSERT_NE (second, nullptr);
    ASSERT_NE (second, first);
    DragTo (CentreOf (page->GetUnplacedCell()), CentreOf (*left));
    Release (CentreOf (*left));

    EXPECT_EQ (Shown (*left), second);
    EXPECT_EQ (second->GetRing(), 1);
    EXPECT_EQ (second->GetIndex(), 5);
    EXPECT_EQ (second->GetName(), "Left");
    EXPECT_EQ (first->GetRing(), -1) << "the one standing there went to the UnPlaced cell";
    EXPECT_EQ (first->GetIndex(), -1);
    EXPECT_EQ (first->GetImageState(), "notplaced");
    EXPECT_EQ (page->GetUnplacedCounter().getText(), "3");
}

}

TEST_F (LayoutEditorWindow, TheGroupPageAtTheMinimumSizeKeepsEveryControlClearOfTheOthers)
{
    Start (true);
    main->ShowGroupEditor();
    RunPostedMessages();
    auto* group = dynamic_cast<EditGroupComponent*> (main->GetContent());
    ASSERT_NE (group, nullptr);

    const auto minimum = main->GetMinimumSize();
    main->setSize (minimum.x, minimum.y);
    RunPostedMessages();
    Screenshot ("group-page-minimum");

    juce::Component* controls[] = { &group->GetNameEditor(), &group->GetDelaySlider(), &group->GetModeSelector(),
                                    &group->GetInputSelector(), &group->GetSensitivitySlider(), &group->GetPhaseLabel(),
                                    &group->GetPhaseSelector(), &group->GetConfirmButton(), &group->GetPreviousButton(),
                                    &group->GetCancelButton() };
    for (auto* a : controls)
    {
        EXPECT_TRUE (group->getLocalBounds().contains (a->getBounds())) << a->getName();
        for (auto* b : controls)
        {
            if (a != b)
            {
                EXPECT_FALSE (a->getBounds().intersects (b->getBounds()))
                    << a->getBounds().toString() << " / " << b->getBounds().toString();
            }
        }
    }
}

namespace
{
// Names in the layout editor, in German: a loudspeaker found under the name
// the scenario gave it shows that name in the UnPlaced cell's tooltip and
// keeps it wherever it is dropped; an unnamed one is called after the cell
// it lands on, in the user's language.
TEST_F (LayoutEditorWindow, ADropKeepsAGivenNameAndNamesAnUnnamedLoudspeakerInTheUsersLanguage)
{
    // The user's language, as the settings keep it and the pages apply it.
    sim.settings.setValue (Utils::kLanguageKey, "German");
    const auto* german = Utils::FindLanguage ("German");
    ASSERT_NE (german, nullptr);
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (Utils::GetLanguageText (german->resourceName), false));
    struct EnglishAfterwards
    {
        ~EnglishAfterwards() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
    } english;

    Start (false);
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    ASSERT_NE (Node (kSubwoofer), nullptr);
    Node (kSubwoofer)->SetName ("Subwoofer");   // as the scenario names it when it is found
    sim->PublishView();
    ASSERT_TRUE (RunPostedMessages()) << "the page shows the name";

    // Where each goes, and what an unnamed loudspeaker is called there: the
    // Stereo template's hints, then the places' own names with the model.
    struct Drop
    {
        int ring, index;
        juce::String unnamedName;   // with "%" for the model
    };
    const Drop drops[] = { { 1, 5, "Links" }, { 2, 3, "Rechts seitlich %" }, { 1, 1, "Rechts" }, { 2, 9, "Links seitlich %" } };
    bool subwooferDropped = false;
    for (const auto& d : drops)
    {
        auto* node = Shown (page->GetUnplacedCell());
        ASSERT_NE (node, nullptr);
        const bool named = node->GetSerial() == kSubwoofer;
        const auto tip = page->GetUnplacedCell().getTooltip();
        EXPECT_EQ (tip.upToFirstOccurrenceOf ("\n", false, false), named ? "Subwoofer" : node->GetModel())
            << "the UnPlaced cell's tooltip: " << tip;
        EXPECT_TRUE (tip.endsWith ("Seriennummer: " + juce::String (node->GetSerial()))) << tip;

        auto* cell = page->GetGrid()->GetCell (d.ring, d.index);
        ASSERT_NE (cell, nullptr);
        DragTo (CentreOf (page->GetUnplacedCell()), CentreOf (*cell));
        Release (CentreOf (*cell));
        ASSERT_EQ (node->GetRing(), d.ring);
        ASSERT_EQ (node->GetIndex(), d.index);
        if (named)
        {
            EXPECT_EQ (node->GetName(), "Subwoofer");
            subwooferDropped = true;
        }
        else
        {
            EXPECT_EQ (node->GetName(), d.unnamedName.replace ("%", node->GetModel()));
        }
    }
    ASSERT_TRUE (subwooferDropped);
    Screenshot ("layout-wizard-names-german");

    // Moved on to another cell, the subwoofer keeps its name.
    auto* from = page->GetGrid()->GetCell (Node (kSubwoofer)->GetRing(), Node (kSubwoofer)->GetIndex());
    auto* to = page->GetGrid()->GetCell (1, 0);
    ASSERT_NE (from, nullptr);
    ASSERT_NE (to, nullptr);
    DragTo (CentreOf (*from), CentreOf (*to));
    Release (CentreOf (*to));
    EXPECT_EQ (Node (kSubwoofer)->GetRing(), 1);
    EXPECT_EQ (Node (kSubwoofer)->GetIndex(), 0);
    EXPECT_EQ (Node (kSubwoofer)->GetName(), "Subwoofer");
}
}
