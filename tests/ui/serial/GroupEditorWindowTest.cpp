// The group editor page in a real window (under Xvfb when there is no
// display), inside the main component, on the simulated network: the user
// finishes the setup wizard from the layout page through the group page
// (name, 80 Hz crossover, Digital input) on the demo network; on the demo
// room with every family they open each family's settings panel from the
// grid and switch a member off. The pages send their changes as requests:
// the test waits for them to be made (AllSent), then looks at what the
// virtual loudspeakers received and what was written to disk. A scene the
// test sets up on the bus side is published before a page reads it. Pictures of the page
// and of each panel in its call-out go to build/screenshots/.

#include "network/ThreadRules.h"
#include "ui/AlertBoxes.h"
#include "ui/FileAnsweringUi.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "models/DeviceModel.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualAesEbuDev.h"
#include "sim/VirtualGen1Monitor.h"
#include "sim/VirtualSubwooferGen1.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/devices/DK240SettingsComponent.h"
#include "ui/devices/MonGen1SettingsComponent.h"
#include "ui/devices/MonQJSettingsComponent.h"
#include "ui/devices/MonitorSettingsComponent.h"
#include "ui/devices/SettingsPanel.h"
#include "ui/devices/SubGen1SettingsComponent.h"
#include "ui/devices/SubGen2SettingsComponent.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/GridCellLook.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MonitorControllerComponent.h"

#include <gtest/gtest.h>

#include <map>
#include "controller/core/SystemSetup.h"

namespace
{

constexpr uint32_t kLeft = 2000101, kRight = 2000102, kCentre = 2000103, kSubwoofer = 2500201;
constexpr uint32_t kMonGen1 = 2100101, kAesEbu = 4000101, kSubGen1 = 2300101, kQJSub = 2350101;

std::vector<juce::CallOutBox*> CallOutBoxes()
{
    std::vector<juce::CallOutBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            boxes.push_back (box);
    return boxes;
}

template <typename Panel>
Panel* PanelIn (juce::CallOutBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* panel = dynamic_cast<Panel*> (child))
            return panel;
    return nullptr;
}

// The whole screen, call-out boxes included, as the user sees it.
void ScreenshotOfScreen (const juce::String& name)
{
    const juce::File folder (TQX_SCREENSHOT_DIR);
    folder.createDirectory();
    juce::ChildProcess import;
    if (import.start (juce::StringArray { "import", "-window", "root", folder.getChildFile (name + ".png").getFullPathName() }))
        import.waitForProcessToFinish (10000);
}

std::map<juce::String, juce::String> GroupBlock (const juce::String& setupText, const juce::String& name)
{
    std::map<juce::String, juce::String> block;
    const auto lines = juce::StringArray::fromLines (setupText);
    const int at = lines.indexOf ("Group_Name:" + name);
    for (int i = at; at >= 0 && i < lines.size() && ! lines[i].startsWith ("Group_End"); ++i)
        block.emplace (lines[i].upToFirstOccurrenceOf (":", false, false), lines[i].fromFirstOccurrenceOf (":", false, false).trim());
    return block;
}

// The loudspeakers' blocks in the first group of a setup file (their models
// there), each as its lines' keys and values.
std::vector<std::map<juce::String, juce::String>> MemberBlocks (const juce::String& setupText)
{
    std::vector<std::map<juce::String, juce::String>> blocks;
    bool inGroup = false;
    for (const auto& line : juce::StringArray::fromLines (setupText))
    {
        if (line.startsWith ("Group_Name:"))
        {
            if (inGroup)
                break;
            inGroup = true;
        }
        else if (inGroup && line.startsWith ("Class:"))
            blocks.emplace_back();
        else if (inGroup && ! blocks.empty())
            blocks.back().emplace (line.upToFirstOccurrenceOf (":", false, false), line.fromFirstOccurrenceOf (":", false, false).trim());
    }
    return blocks;
}

// The block of a loudspeaker by its serial (and, for a QJ monitor, its output).
std::map<juce::String, juce::String> MemberBlock (const juce::String& setupText, int64_t serial, int qjOutput = 0)
{
    for (auto& block : MemberBlocks (setupText))
    {
        const auto serialLine = block.count ("Serial") ? block.at ("Serial") : juce::String();
        const int output = block.count ("QJ_Output") ? block.at ("QJ_Output").getIntValue() : 0;
        if (serialLine.upToFirstOccurrenceOf ("_", false, false) == juce::String (serial) && output == qjOutput)
            return block;
    }
    return {};
}

class GroupEditorWindow : public ::testing::Test
{
protected:
    // A scenario file of sim/scenarios, or a scenario's text.
    // withDemoSetup: the demo's setup (demo.kjv) opened as at start-up.
    void Start (const char* scenario, bool isText = false, bool withDemoSetup = false)
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        if (isText)
            ASSERT_EQ (SimulatedScenario::LoadFromText (scenario, sim.network), "");
        else
            ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile (scenario), sim.network), "");
        sim.adapter.potentiometer.present = false;
        sim->SetUi (&files);
        if (withDemoSetup)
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
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
        RunPostedMessages();
    }

    ~GroupEditorWindow() override
    {
        for (auto* box : CallOutBoxes())
            box->dismiss();
        RunPostedMessages();
        window.clearContentComponent();
        main.reset();
    }

    EditGroupComponent* GroupPage() { return dynamic_cast<EditGroupComponent*> (main->GetContent()); }

    // The steps after the group page: the calibration skipped (and the phase
    // alignment for a group with a subwoofer), which writes the setup and
    // shows the main page.
    void SkipTheCalibrationSteps (bool withSubwoofer)
    {
        auto* calibration = dynamic_cast<CalibrateComponent*> (main->GetContent());
        ASSERT_NE (calibration, nullptr) << "the group leads on to the calibration";
        Click (calibration->GetSkipButton());
        auto* sybrel = dynamic_cast<SybrelComponent*> (main->GetContent());
        ASSERT_EQ (sybrel != nullptr, withSubwoofer) << "a subwoofer in the group leads on to the phase alignment";
        if (sybrel != nullptr)
            Click (sybrel->GetSkipButton());
        PumpUntilTrue ([&] { return dynamic_cast<MonitorControllerComponent*> (main->GetContent()) != nullptr; }, "the main page");
        ASSERT_NE (dynamic_cast<MonitorControllerComponent*> (main->GetContent()), nullptr) << "on to the main page";
    }

    SpeakerNode* Node (int64_t serial)
    {
        for (auto n : sim.Nodes())
            if (n->GetSerial() == serial)
                return n.get();
        return nullptr;
    }

    template <typename Device>
    Device& Virtual (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* v = dynamic_cast<Device*> (d); v != nullptr && v->GetSerial() == serial)
                return *v;
        ADD_FAILURE() << "no device " << serial;
        throw std::runtime_error ("no device");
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

    // The moves follow each other without running the message loop: a drag
    // that stays off every target for 0.7 s becomes the framework's drag to
    // other programs and never lands. The drag is over once the framework
    // has let go of its image.
    void DragTo (juce::Point<float> from, juce::Point<float> to)
    {
        auto* container = dynamic_cast<juce::DragAndDropContainer*> (main->GetContent());   // the layout page
        ASSERT_NE (container, nullptr);
        Mouse (from, false);
        Mouse (from, true);
        constexpr int steps = 12;
        for (int i = 1; i <= steps; ++i)
            Mouse (from + (to - from) * ((float) i / steps), true);
        Mouse (to, false);
        ASSERT_TRUE (PumpUntilTrue ([container] { return ! container->isDragAndDropActive(); }, "the drag over"));
        ASSERT_TRUE (AllSent (*sim));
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

    // Picks an item of a list as the user would (the list tells at once);
    // what it asked is made.
    void Choose (juce::ComboBox& combo, const juce::String& item)
    {
        ASSERT_TRUE (combo.isEnabled()) << item;
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == item)
            {
                combo.setSelectedItemIndex (i, juce::sendNotificationSync);
                RunPostedMessages();
                ASSERT_TRUE (AllSent (*sim));
                return;
            }
        ADD_FAILURE() << "no item " << item;
    }

    // The scene set up on the bus side, in the copy the pages read.
    void Publish()
    {
        sim->PublishView();
        ASSERT_TRUE (RunPostedMessages());
    }

    // The loudspeaker a cell shows.
    SpeakerNode* Shown (const HexTestComponent& cell)
    {
        for (auto n : sim.Nodes())
            if (cell.GetNodeName().isNotEmpty() && n->GetUniqueName() == cell.GetNodeName())
                return n.get();
        return nullptr;
    }

    // Clicks a cell of the group page's grid and waits for the call-out.
    juce::CallOutBox* OpenPanelOf (SpeakerNode& node)
    {
        auto* page = GroupPage();
        auto* cell = page != nullptr ? page->GetGrid()->GetCell (node.GetRing(), node.GetIndex()) : nullptr;
        if (cell == nullptr || cell->GetNodeName() != node.GetUniqueName())
        {
            ADD_FAILURE() << "no cell for " << node.GetName();
            return nullptr;
        }
        Click (*cell);
        PumpUntilTrue ([&] { return ! CallOutBoxes().empty(); }, "a call-out open");
        RunPostedMessages();
        const auto boxes = CallOutBoxes();
        return boxes.size() == 1 ? boxes[0] : nullptr;
    }

    void Close (juce::CallOutBox* box)
    {
        if (box != nullptr)
            box->dismiss();
        PumpUntilTrue ([&] { return CallOutBoxes().empty(); }, "the call-outs closed");
        window.repaint();
        RunPostedMessages();
    }

    void Screenshot (const juce::String& name)
    {
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    GuiControllerUi gui;
    FileAnsweringUi files { gui };
    SimController sim;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

// ---- the wizard on the demo network --------------------------------------------------------------

TEST_F (GroupEditorWindow, TheWizardGoesFromTheLayoutThroughTheGroupToTheMainPage)
{
    Start ("demo.json");
    auto* layout = dynamic_cast<CreateLayoutComponent*> (main->GetContent());
    ASSERT_NE (layout, nullptr);
    const std::map<uint32_t, std::pair<int, int>> places = {
        { kLeft, { 1, 5 } }, { kRight, { 1, 1 } }, { kCentre, { 1, 0 } }, { kSubwoofer, { 2, 0 } } };
    for (int n = 0; n < 4; ++n)
    {
        auto* node = Shown (layout->GetUnplacedCell());
        ASSERT_NE (node, nullptr);
        const auto [ring, index] = places.at ((uint32_t) node->GetSerial());
        DragTo (CentreOf (layout->GetUnplacedCell()), CentreOf (*layout->GetGrid()->GetCell (ring, index)));
    }
    ASSERT_EQ (layout->GetUnplacedCounter().getText(), "0");
    Click (layout->GetConfirmButton());
    PumpUntilTrue ([&] { return GroupPage() != nullptr; }, "the group page");

    auto* page = GroupPage();
    ASSERT_NE (page, nullptr) << "step 2 of the wizard";
    EXPECT_EQ (page->getName(), "EditGroup");
    EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty()) << "nothing written yet";
    EXPECT_FALSE (page->GetCancelButton().isVisible()) << "a setup never saved has nothing to go back to";
    EXPECT_EQ (page->GetGrid()->GetRingCount(), 3);
    for (auto& [serial, place] : places)
        EXPECT_EQ (Shown (*page->GetGrid()->GetCell (place.first, place.second)), Node (serial)) << serial;
    EXPECT_FALSE (page->GetPhaseSelector().isEnabled()) << "no three-way monitor of the second generation";
    EXPECT_EQ (page->GetPhaseSelector().getText(), "ON");
    EXPECT_TRUE (page->GetCrossoverSelector().isVisible());
    EXPECT_EQ (page->GetModeSelector().getText(), "Global");
    Screenshot ("group-page-wizard");

    // The user names the group, sets 80 Hz and the Digital input.
    page->GetNameEditor().setText ("Control Room", true);
    sim.network.ClearLogs();
    Choose (page->GetCrossoverSelector(), "80Hz");
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetCrossover(), 80);
    for (auto serial : { kLeft, kRight, kCentre })
        EXPECT_EQ (Virtual<VirtualTwowayGen2> (serial).Live().crossoverHz, 80) << serial;
    EXPECT_EQ (Virtual<VirtualSubwooferGen2> (kSubwoofer).Live().crossoverHz, 80);

    ASSERT_TRUE (page->GetInputSelector().isEnabled()) << "the demo's monitors have AES/EBU channels";
    Choose (page->GetInputSelector(), "Digital");
    EXPECT_EQ (sim.Setup().GetAudioInputMode(), 1);
    for (auto serial : { kLeft, kRight, kCentre })
        EXPECT_NE (Node (serial)->GetDeviceModel()->GetInput() & 3, 0) << serial << " plays a digital channel";
    Screenshot ("group-page-wizard-filled");

    // Confirm leads on to the calibration page and writes nothing; the
    // wizard's last step names the setup and writes it.
    Click (page->GetConfirmButton());
    EXPECT_NE (dynamic_cast<CalibrateComponent*> (main->GetContent()), nullptr) << "step 3 of the wizard";
    EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty()) << "the group page writes nothing";
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetName(), "Control Room");
    Screenshot ("group-page-wizard-confirmed");
    files.answer = juce::File (sim->GetSetupFilesDir()).getChildFile ("Control Room.kjv");
    SkipTheCalibrationSteps (true);
    ASSERT_EQ (files.requests.size(), 1u);

    const auto written = files.answer;
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (sim->GetCurrentSetupPath(), written.getFullPathName());
    const auto block = GroupBlock (written.loadFileAsString(), "Control Room");
    ASSERT_FALSE (block.empty()) << written.loadFileAsString();
    EXPECT_EQ (block.at ("Group_Crossover"), "80");
    EXPECT_EQ (block.at ("Group_Audio"), "1");
}

TEST_F (GroupEditorWindow, PreviousGoesBackToTheLayoutWizard)
{
    Start ("demo.json");
    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));
    ASSERT_NE (GroupPage(), nullptr);
    Click (GroupPage()->GetPreviousButton());
    PumpUntilTrue ([&] { return dynamic_cast<CreateLayoutComponent*> (main->GetContent()) != nullptr; }, "the layout page");
    auto* layout = dynamic_cast<CreateLayoutComponent*> (main->GetContent());
    ASSERT_NE (layout, nullptr);
    EXPECT_FALSE (layout->IsEditMode());
}

// ---- the settings panels from the grid ------------------------------------------------------------

class GroupEditorPanels : public GroupEditorWindow
{
protected:
    void SetUp() override
    {
        Start ("demo-families.json");
        {
            // The room as a finished layout page leaves it: every loudspeaker
            // in a cell of a grid of four rings, the group playing the
            // digital input. The scene is the test's own, as the bus side.
            ThreadRules::BusSide scene;
            auto& setup = sim.Setup();
            setup.SetGridSize (4);
            int index = 0;
            for (auto node : setup.Nodes())
            {
                const int ring = index < 12 ? 2 : 3;
                node->SetLayoutPosition (4, ring, ring == 2 ? index : (index - 12) * 3, 0, false);
                ++index;
            }
            setup.SetGroupInputMode (SpeakerGroup::kDigitalInput);
            for (auto node : setup.Nodes())
                if (! node->IsInGroup())
                    setup.ToggleNodeGroupOn (*node);
        }
        Publish();
        main->ShowGroupEditor();
        ASSERT_TRUE (AllSent (*sim));
        ASSERT_NE (GroupPage(), nullptr);
    }

    SpeakerNode& QJMonitor (int output)
    {
        for (auto n : sim.Nodes())
            if (n->GetModelClassName() == "QJMonitorGen1" && n->GetDeviceModel()->GetQJOutput() == output)
                return *n;
        ADD_FAILURE() << "no QJ monitor on output " << output;
        return *sim.Nodes()[0];
    }
};

TEST_F (GroupEditorPanels, EachFamilyOpensItsPanelPointingAtTheCell)
{
    Screenshot ("group-page-families");
    struct Case
    {
        SpeakerNode* node;
        const char* shot;
        bool (*holdsPanel) (juce::CallOutBox&);
    };
    const Case cases[] = {
        { Node (kLeft), "group-panel-monitor-gen2", [] (juce::CallOutBox& b) { return PanelIn<MonitorSettingsComponent> (b) != nullptr; } },
        { Node (kMonGen1), "group-panel-monitor-gen1", [] (juce::CallOutBox& b) { return PanelIn<MonGen1SettingsComponent> (b) != nullptr; } },
        { &QJMonitor (4), "group-panel-monitor-qj", [] (juce::CallOutBox& b) { return PanelIn<MonQJSettingsComponent> (b) != nullptr; } },
        { Node (kSubGen1), "group-panel-subwoofer-gen1", [] (juce::CallOutBox& b) { return PanelIn<SubGen1SettingsComponent> (b) != nullptr; } },
        { Node (kQJSub), "group-panel-subwoofer-qj", [] (juce::CallOutBox& b) { return PanelIn<SubGen1SettingsComponent> (b) != nullptr; } },
        { Node (kSubwoofer), "group-panel-subwoofer-gen2", [] (juce::CallOutBox& b) { return PanelIn<SubGen2SettingsComponent> (b) != nullptr; } },
        { Node (kAesEbu), "group-panel-aes-ebu", [] (juce::CallOutBox& b) { return PanelIn<DK240SettingsComponent> (b) != nullptr; } },
    };
    for (auto& c : cases)
    {
        ASSERT_NE (c.node, nullptr);
        auto* box = OpenPanelOf (*c.node);
        ASSERT_NE (box, nullptr) << c.shot;
        EXPECT_TRUE (c.holdsPanel (*box)) << c.shot;
        auto* cell = GroupPage()->GetGrid()->GetCell (c.node->GetRing(), c.node->GetIndex());
        // The box points at the cell it was opened from.
        EXPECT_TRUE (box->getScreenBounds().expanded (30).intersects (cell->getScreenBounds())) << c.shot;
        SaveScreenshot (Render (*box), c.shot);
        ScreenshotOfScreen (juce::String (c.shot) + "-screen");
        Close (box);
    }
}

// At the window's smallest, the panel of the loudspeaker furthest right opens
// over the program's window and inside it, beside its cell and clear of
// "Confirm Group"; Escape closes it as a click outside does.
TEST_F (GroupEditorPanels, ARightColumnPanelOpensInsideTheWindowAndEscapeClosesIt)
{
    const auto minimum = main->GetMinimumSize();
    window.setContentComponentSize (minimum.x, minimum.y);
    RunPostedMessages();
    SpeakerNode* rightmost = nullptr;
    int right = 0;
    for (auto node : sim.Nodes())
        if (auto* cell = GroupPage()->GetGrid()->GetCell (node->GetRing(), node->GetIndex()); cell != nullptr && cell->getScreenBounds().getRight() > right)
            right = cell->getScreenBounds().getRight(), rightmost = node.get();
    ASSERT_NE (rightmost, nullptr);

    auto* box = OpenPanelOf (*rightmost);
    ASSERT_NE (box, nullptr);
    const auto shown = box->getScreenBounds();
    ScreenshotOfScreen ("group-panel-right-column-screen");
    EXPECT_TRUE (window.getScreenBounds().contains (shown)) << shown.toString() << " in " << window.getScreenBounds().toString();
    EXPECT_FALSE (shown.intersects (GroupPage()->GetConfirmButton().getScreenBounds())) << "\"Confirm Group\" stays free";
    auto* cell = GroupPage()->GetGrid()->GetCell (rightmost->GetRing(), rightmost->GetIndex());
    EXPECT_TRUE (shown.expanded (30).intersects (cell->getScreenBounds())) << "it points at its cell";

    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (PumpUntilTrue ([&] { return CallOutBoxes().empty(); }, "Escape closed the call-out"));

    // Escape typed into the panel's name field closes it too; the name typed stays.
    box = OpenPanelOf (*rightmost);
    ASSERT_NE (box, nullptr);
    auto* panel = PanelIn<SettingsPanel> (*box);
    ASSERT_NE (panel, nullptr);
    auto& name = panel->GetNameEditor();
    name.grabKeyboardFocus();
    name.setText ("Right Top", true);
    RunPostedMessages();
    ASSERT_TRUE (name.hasKeyboardFocus (false));
    box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (PumpUntilTrue ([&] { return CallOutBoxes().empty(); }, "Escape in the name field closed the call-out"));
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (rightmost->GetName(), "Right Top");
}

TEST_F (GroupEditorPanels, AMemberSwitchedOffInItsPanelFadesOnTheGrid)
{
    auto* left = Node (kLeft);
    ASSERT_TRUE (left->IsInGroup());
    auto* cell = GroupPage()->GetGrid()->GetCell (left->GetRing(), left->GetIndex());
    ASSERT_NE (cell->GetPicture(), nullptr);
    EXPECT_EQ (cell->GetPicture()->GetOpacity(), 1.0f);

    auto* box = OpenPanelOf (*left);
    ASSERT_NE (box, nullptr);
    auto* panel = PanelIn<MonitorSettingsComponent> (*box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->GetGroupStatus().getText(), "On");
    Choose (panel->GetGroupStatus(), "Off");
    EXPECT_FALSE (left->IsInGroup());
    EXPECT_EQ (cell->GetPicture()->GetOpacity(), GridCellLook::kFadedOpacity) << "half opacity";
    ScreenshotOfScreen ("group-panel-member-off-screen");
    Close (box);
    Screenshot ("group-page-member-off");

    box = OpenPanelOf (*left);
    ASSERT_NE (box, nullptr);
    panel = PanelIn<MonitorSettingsComponent> (*box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->GetGroupStatus().getText(), "Off");
    Choose (panel->GetGroupStatus(), "On");
    EXPECT_TRUE (left->IsInGroup());
    EXPECT_EQ (cell->GetPicture()->GetOpacity(), 1.0f);
    Close (box);
}

TEST_F (GroupEditorPanels, ASubwooferSwitchedOffTakesTheGroupPageAlong)
{
    // Only the generation-2 subwoofer plays: switching it off leaves the
    // global bass management without a subwoofer, the group goes full band.
    for (auto serial : { kSubGen1, kQJSub })
        if (Node (serial)->IsInGroup())
            sim.Setup().ToggleNodeGroupOn (*Node (serial));
    Publish();
    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));
    auto* page = GroupPage();
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->GetModeSelector().getText(), "Global");
    const auto before = page->GetCrossoverSelector().getText();
    EXPECT_NE (before, "Full band");

    auto* box = OpenPanelOf (*Node (kSubwoofer));
    ASSERT_NE (box, nullptr);
    auto* panel = PanelIn<SubGen2SettingsComponent> (*box);
    ASSERT_NE (panel, nullptr);
    Choose (panel->GetGroupStatus(), "Off");
    EXPECT_FALSE (Node (kSubwoofer)->IsInGroup());
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetCrossover(), 1);
    EXPECT_EQ (page->GetCrossoverSelector().getText(), "Full band") << "the page follows the group";
    Close (box);
}

// Each family's panel opened from its cell as the user does: its change
// reaches the virtual loudspeaker (or, stored only, reaches nothing yet), and
// Confirm Group, the calibration steps skipped and Save As write it into the
// loudspeaker's block of the group.
TEST_F (GroupEditorPanels, EachFamilysChangeReachesTheLoudspeakerAndTheFile)
{
    // Each loudspeaker keeps a crossover of its own: the panels' lists are open.
    Choose (GroupPage()->GetModeSelector(), "Individual");
    const int aesRoutingBefore = Virtual<VirtualAesEbuDev> (kAesEbu).GetRoutingRequests();
    auto& qj = QJMonitor (4);
    const auto qjSerial = (uint32_t) qj.GetSerial();

    struct Case
    {
        SpeakerNode* node;
        const char* shot;
        std::function<void (juce::CallOutBox&)> change;
        std::function<bool()> heard;   // what the virtual loudspeaker shows of it
        juce::String key, value;       // in the loudspeaker's block of the group
    };
    const std::vector<Case> cases = {
        { Node (kLeft), "group-panel-monitor-gen2-changed",
          [&] (juce::CallOutBox& b) { Choose (PanelIn<MonitorSettingsComponent> (b)->GetCrossover(), "60Hz"); },
          [&] { return Virtual<VirtualTwowayGen2> (kLeft).Live().crossoverHz == 60; }, "CrossoverFrequency(Hz)", "60" },
        { Node (kMonGen1), "group-panel-monitor-gen1-changed",
          [&] (juce::CallOutBox& b) { Choose (PanelIn<MonGen1SettingsComponent> (b)->GetCrossover(), "70Hz"); },
          [&] { return Virtual<VirtualGen1Monitor> (kMonGen1).Live().crossoverHz == 70; }, "CrossoverFrequency(Hz)", "70" },
        { &qj, "group-panel-monitor-qj-changed",
          [&] (juce::CallOutBox& b) { Choose (PanelIn<MonQJSettingsComponent> (b)->GetGroupStatus(), "Off"); },
          [&] { return ! qj.IsInGroup(); }, "Group_ON", "0" },
        { Node (kSubGen1), "group-panel-subwoofer-gen1-changed",
          [&] (juce::CallOutBox& b) { PanelIn<SubGen1SettingsComponent> (b)->GetPassThrough().triggerClick(); },
          [&] { return Virtual<VirtualSubwooferGen1> (kSubGen1).Live().passThrough == 0; }, "PassThrough", "0" },
        // The K240 plays in the digital group: the subwoofer's link is on, and
        // the user takes it off.
        { Node (kSubwoofer), "group-panel-subwoofer-gen2-changed",
          [&] (juce::CallOutBox& b)
          {
              auto& link = PanelIn<SubGen2SettingsComponent> (b)->GetLink();
              ASSERT_TRUE (link.getToggleState());
              link.triggerClick();
          },
          [&] { return Virtual<VirtualSubwooferGen2> (kSubwoofer).Live().multiChannel == 0; }, "MultiChannel_AES_EBU", "0" },
        // Input 3 sums A and B; the user takes B off: stored only.
        { Node (kAesEbu), "group-panel-aes-ebu-changed",
          [&] (juce::CallOutBox& b)
          {
              auto* panel = PanelIn<DK240SettingsComponent> (b);
              ASSERT_TRUE (panel->GetChannel (3, false).getToggleState());
              ASSERT_TRUE (panel->GetChannel (3, true).getToggleState());
              panel->GetChannel (3, true).triggerClick();
          },
          [&] { return Virtual<VirtualAesEbuDev> (kAesEbu).GetRoutingRequests() == aesRoutingBefore; }, "Input3_AES_EBUChannel", "1" },
    };
    for (auto& c : cases)
    {
        ASSERT_NE (c.node, nullptr);
        auto* box = OpenPanelOf (*c.node);
        ASSERT_NE (box, nullptr) << c.shot;
        ASSERT_NO_FATAL_FAILURE (c.change (*box)) << c.shot;
        RunPostedMessages();
        ASSERT_TRUE (AllSent (*sim));
        EXPECT_TRUE (c.heard()) << c.shot;
        ScreenshotOfScreen (c.shot);
        Close (box);
    }

    Click (GroupPage()->GetConfirmButton());
    files.answer = juce::File (sim->GetSetupFilesDir()).getChildFile ("Families.kjv");
    SkipTheCalibrationSteps (true);
    const auto text = files.answer.loadFileAsString();
    ASSERT_TRUE (text.isNotEmpty()) << "the setup was written";
    for (auto& c : cases)
    {
        const auto block = c.node == &qj ? MemberBlock (text, qjSerial, 4) : MemberBlock (text, c.node->GetSerial());
        EXPECT_EQ (block.count (c.key) ? block.at (c.key) : "-", c.value) << c.shot << ": " << c.key;
    }
}

TEST_F (GroupEditorPanels, AClickOnAnEmptyCellSetsEveryLoudspeakerBackToNormal)
{
    auto* left = Node (kLeft);
    sim.Setup().SetNodeSolo (*left, true, true);
    Publish();
    ASSERT_EQ (left->GetImageState(), "soloed");
    ASSERT_EQ (Node (kRight)->GetImageState(), "muted");
    auto* empty = GroupPage()->GetGrid()->GetCell (1, 0);
    ASSERT_NE (empty, nullptr);
    ASSERT_EQ (empty->GetNodeName(), "");
    Click (*empty);
    EXPECT_EQ (left->GetImageState(), "normal");
    EXPECT_EQ (Node (kRight)->GetImageState(), "normal");
    EXPECT_TRUE (CallOutBoxes().empty());
}

// ---- the page's own controls ------------------------------------------------------------------------

TEST_F (GroupEditorPanels, ACrossoverTheListDoesNotHoldSendsNothing)
{
    auto& group = *sim.Setup().GetActiveGroup();
    {
        ThreadRules::BusSide scene;
        group.SetBassManagement (85, true);
        group.SetCrossover (120);   // as an older file may hold it
    }
    Publish();
    std::map<SpeakerNode*, int> before;
    for (auto n : sim.Nodes())
    {
        int hz = -1;
        n->GetDeviceModel()->GetCrossover (hz);
        before[n.get()] = hz;
    }
    sim.network.ClearLogs();
    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));   // the mode list's notification queued at construction runs
    auto* page = GroupPage();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->GetCrossoverSelector().getText(), "120Hz");
    EXPECT_EQ (page->GetCrossoverSelector().getSelectedItemIndex(), -1);
    for (auto& [node, hz] : before)
    {
        int now = -1;
        node->GetDeviceModel()->GetCrossover (now);
        EXPECT_EQ (now, hz) << node->GetName();
    }
    EXPECT_EQ (Virtual<VirtualTwowayGen2> (kLeft).Live().crossoverHz, 85) << "no 40 Hz, nothing at all";
    EXPECT_TRUE (sim.RequestsStartingWith ("02 3B").empty()) << ::testing::PrintToString (sim.Requests());

    // Individual sends nothing; Global again sends the crossover shown.
    Choose (page->GetModeSelector(), "Individual");
    EXPECT_FALSE (page->GetCrossoverSelector().isVisible());
    EXPECT_TRUE (page->GetIndividualHint().isVisible());
    EXPECT_FALSE (group.IsCrossoverGlobalMode());
    Choose (page->GetCrossoverSelector(), "90Hz");   // hidden, but the user chose it before
    page->GetModeSelector().setSelectedId (2, juce::dontSendNotification);
    {
        ThreadRules::BusSide scene;
        group.SetCrossoverGlobalMode (false);
    }
    Publish();
    Choose (page->GetModeSelector(), "Global");
    EXPECT_TRUE (group.IsCrossoverGlobalMode());
    EXPECT_EQ (group.GetCrossover(), 90);
    EXPECT_EQ (Virtual<VirtualTwowayGen2> (kLeft).Live().crossoverHz, 90);
}

TEST_F (GroupEditorPanels, NameErrorsAreToldAndTheGroupKeepsItsName)
{
    auto& setup = sim.Setup();
    {
        ThreadRules::BusSide scene;
        setup.AddGroup();   // a second group; the page edits it
    }
    Publish();
    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));
    auto* page = GroupPage();
    ASSERT_NE (page, nullptr);
    const auto own = setup.GetActiveGroup()->GetName();
    const auto other = setup.GetGroupName (1);
    ASSERT_NE (own, other);

    page->GetNameEditor().setText ("Bad/Name", false);
    Click (page->GetConfirmButton());
    auto box = WaitForBoxAndClose ("Error");
    EXPECT_TRUE (box.shown);
    EXPECT_EQ (box.message, "Group name contains invalid charaters, please type in a name without special characters.");
    EXPECT_EQ (page->GetNameEditor().getText(), "Bad/Name");
    EXPECT_EQ (GroupPage(), page) << "the page stays";

    // A setup without a file yet: the name of the other group is refused all the same.
    ASSERT_TRUE (sim->GetCurrentSetupPath().isEmpty());
    page->GetNameEditor().setText (other, false);
    Click (page->GetConfirmButton());
    box = WaitForBoxAndClose ("Info");
    EXPECT_TRUE (box.shown);
    EXPECT_EQ (box.message, "Group name exists, please type in an unique name.");
    EXPECT_EQ (page->GetNameEditor().getText(), own);
    EXPECT_EQ (setup.GetActiveGroup()->GetName(), own);
    EXPECT_EQ (GroupPage(), page);

    // Return runs the same check without leaving the page.
    page->GetNameEditor().setText ("Bad/Name", false);
    page->GetNameEditor().grabKeyboardFocus();
    page->GetNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    box = WaitForBoxAndClose ("Error");
    EXPECT_TRUE (box.shown);
    EXPECT_EQ (GroupPage(), page);
    EXPECT_EQ (setup.GetActiveGroup()->GetName(), own);
}

TEST_F (GroupEditorPanels, AGroupActivatedElsewhereIsShownBeforeAnyChangeReachesIt)
{
    auto& setup = sim.Setup();
    {
        ThreadRules::BusSide scene;
        setup.AddGroup();   // a second group; the page edits it
    }
    Publish();
    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));
    auto* page = GroupPage();
    ASSERT_NE (page, nullptr);
    auto* second = setup.GetActiveGroup();
    const auto secondDelay = second->GetVideoDelay();
    ASSERT_EQ (page->GetNameEditor().getText(), second->GetName());

    // MIDI "Activate Group", the knob or the remote switches to the first
    // group and says so: the page shows it.
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 1, MainController::GroupLevels::bypassWhenChanged,
                                    [this] (bool) { sim->groupBroadcaster.sendChangeMessage(); }));
    ASSERT_TRUE (AllSent (*sim));
    auto* first = setup.GetActiveGroup();
    ASSERT_NE (first, second);
    EXPECT_EQ (page->GetNameEditor().getText(), first->GetName()) << "the page shows the group it now edits";
    EXPECT_EQ (page->GetDelaySlider().getValue(), (double) first->GetVideoDelay());

    // From then on the page edits the group it shows. Leaving the second
    // group put it back as the page had found it: a group of its own now
    // stands in its place.
    auto* secondAsFound = setup.GetGroup (2);
    ASSERT_NE (secondAsFound, nullptr);
    const auto firstDelay = first->GetVideoDelay();
    page->GetDelaySlider().setValue (firstDelay + 3.0, juce::sendNotificationSync);
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the change sent"));
    EXPECT_EQ (first->GetVideoDelay(), firstDelay + 3);
    EXPECT_EQ (secondAsFound->GetVideoDelay(), secondDelay);
}

TEST_F (GroupEditorPanels, AChangeBeforeThePageLearntOfASwitchGoesToTheGroupShown)
{
    auto& setup = sim.Setup();
    {
        ThreadRules::BusSide scene;
        setup.AddGroup();
    }
    Publish();
    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));
    auto* page = GroupPage();
    ASSERT_NE (page, nullptr);
    auto* second = setup.GetActiveGroup();
    const auto secondDelay = second->GetVideoDelay();

    // A switch the page has not heard of yet.
    sim->ActivateGroup (1, false);
    auto* first = setup.GetActiveGroup();
    ASSERT_NE (first, second);
    const auto firstDelay = first->GetVideoDelay();

    // The user's first change is meant for the group the page shows: that
    // group is active again and takes it; the other is untouched.
    page->GetDelaySlider().setValue (secondDelay + 7.0, juce::sendNotificationSync);
    // The bus side refuses the change for the group shown, the page makes
    // that group active again, then the change is made.
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (page->getMouseCursor(), juce::MouseCursor::NormalCursor);
    EXPECT_EQ (setup.GetActiveGroup(), second);
    EXPECT_EQ (second->GetVideoDelay(), secondDelay + 7);
    // The interface plays no sound of its own and takes no delay.
    {
        ThreadRules::BusSide lookingAtTheLiveGroup;
        for (auto& member : second->Members())
        {
            if (member->GetClassName() != "AesEbuDev")
            {
                EXPECT_EQ (member->GetVideoDelay(), secondDelay + 7) << member->GetClassName();
            }
        }
    }
    EXPECT_EQ (first->GetVideoDelay(), firstDelay);
    EXPECT_EQ (page->GetNameEditor().getText(), second->GetName());
}

// A key switched groups behind the page, which has not heard of it yet: the
// user's change brings back the group the page shows, and the change reaches
// the loudspeakers after that group's settings went out again.
TEST_F (GroupEditorPanels, TheChangeRedoneAfterReturningToTheShownGroupReachesTheLoudspeakers)
{
    auto& setup = sim.Setup();
    {
        ThreadRules::BusSide scene;
        setup.AddGroup();
    }
    Publish();
    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));
    auto* page = GroupPage();
    ASSERT_NE (page, nullptr);
    auto* second = setup.GetActiveGroup();
    const int secondDelay = second->GetVideoDelay();

    std::map<uint32_t, double> heldBefore;
    std::vector<VirtualTwowayGen2*> monitors;
    for (auto* device : sim.network.GetDevices())
        if (auto* monitor = dynamic_cast<VirtualTwowayGen2*> (device))
        {
            monitors.push_back (monitor);
            heldBefore[monitor->GetSerial()] = monitor->DelayMs();
        }
    ASSERT_FALSE (monitors.empty());

    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 1, MainController::GroupLevels::bypassWhenChanged));
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "group 1 sent"));
    auto* first = setup.GetActiveGroup();
    ASSERT_NE (first, second);
    const int firstDelay = first->GetVideoDelay();
    EXPECT_EQ (page->GetNameEditor().getText(), second->GetName()) << "the page still shows the group it edits";

    page->GetDelaySlider().setValue (secondDelay + 7.0, juce::sendNotificationSync);
    EXPECT_EQ (page->getMouseCursor(), juce::MouseCursor::WaitCursor) << "the page waits for its group";
    ASSERT_TRUE (AllSent (*sim)) << "the group shown active again and the change redone";
    EXPECT_EQ (page->getMouseCursor(), juce::MouseCursor::NormalCursor);
    EXPECT_EQ (setup.GetActiveGroup(), second);
    EXPECT_EQ (second->GetVideoDelay(), secondDelay + 7);
    ASSERT_TRUE (RunPostedMessages());

    // Every monitor of the group holds the 7 ms more it was sent last.
    for (auto* monitor : monitors)
        EXPECT_NEAR (monitor->DelayMs(), heldBefore[monitor->GetSerial()] + 7.0, 0.05) << monitor->GetSerial();
    EXPECT_EQ (first->GetVideoDelay(), firstDelay) << "the other group keeps its delay";
    EXPECT_EQ (page->GetNameEditor().getText(), second->GetName());
    EXPECT_EQ (page->GetDelaySlider().getValue(), secondDelay + 7.0);
}

TEST_F (GroupEditorPanels, DelayAndSensitivityReachEveryMember)
{
    auto* page = GroupPage();
    auto& setup = sim.Setup();
    EXPECT_EQ (page->GetDelaySlider().getMaximum(), (double) setup.GetMaxSystemDelay());
    page->GetDelaySlider().setValue (5.0, juce::sendNotificationSync);
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the delay sent"));
    EXPECT_EQ (setup.GetActiveGroup()->GetVideoDelay(), 5);
    // The interface plays no sound of its own and takes no delay.
    {
        ThreadRules::BusSide lookingAtTheLiveGroup;
        for (auto& member : setup.GetActiveGroup()->Members())
        {
            if (member->GetClassName() != "AesEbuDev")
            {
                EXPECT_EQ (member->GetVideoDelay(), 5) << member->GetClassName();
            }
        }
    }

    page->GetSensitivitySlider().setValue (-6.0, juce::sendNotificationSync);
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the sensitivity sent"));
    EXPECT_FLOAT_EQ (setup.GetActiveGroup()->GetSensitivity(), -6.0f);
    {
        ThreadRules::BusSide lookingAtTheLiveGroup;
        for (auto& member : setup.GetActiveGroup()->Members())
            EXPECT_FLOAT_EQ (member->GetGroupSensitivity(), -6.0f) << member->GetClassName();
    }
}


// Three K207A and a K203A: the phase linearity can be switched, and a change
// in a calibrated group asks for the calibration to run again unless at most
// two linear-phase monitors play.
TEST_F (GroupEditorWindow, PhaseLinearityIsSentAndAsksForANewCalibrationWhenItMatters)
{
    Start (R"({ "loudspeakers": [
        { "model": "K207A", "type": "3", "serial": 3000101, "microVersion": "1.18.5.4311", "dspVersion": "4311" },
        { "model": "K207A", "type": "3", "serial": 3000102, "microVersion": "1.18.5.4311", "dspVersion": "4311" },
        { "model": "K207A", "type": "3", "serial": 3000103, "microVersion": "1.18.5.4311", "dspVersion": "4311" },
        { "model": "K203A", "type": "2", "serial": 3000104 } ] })", true);
    auto& setup = sim.Setup();
    {
        ThreadRules::BusSide scene;
        setup.SetGridSize (3);
        int index = 0;
        for (auto node : setup.Nodes())
            node->SetLayoutPosition (3, 1, index++, 0, false);
        setup.SetGroupInputMode (SpeakerGroup::kAnalogInput);
        for (auto node : setup.Nodes())
            ASSERT_TRUE (node->IsInGroup()) << node->GetName();
        setup.GetActiveGroup()->SetCalibrationTexts ("Calibrated", "Calibrated 2026-12-01");
        setup.GetActiveGroup()->SetGroupDelayCompensation (1);
    }
    for (auto serial : { 3000101u, 3000102u, 3000103u })
        ASSERT_EQ (Virtual<VirtualThreewayGen2> (serial).Live().groupDelayMode, 1);
    Publish();

    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));
    auto* page = GroupPage();
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (page->GetPhaseSelector().isEnabled());
    EXPECT_TRUE (page->GetPhaseLabel().isEnabled());
    EXPECT_EQ (page->GetPhaseSelector().getText(), "OFF");

    Choose (page->GetPhaseSelector(), "ON");
    for (auto serial : { 3000101u, 3000102u, 3000103u })
        EXPECT_EQ (Virtual<VirtualThreewayGen2> (serial).Live().groupDelayMode, 2) << serial;
    EXPECT_NE (FindAlertWindow ("Phase linearity changed"), nullptr) << "the choice shows the box at once";
    auto box = WaitForBoxAndClose ("Phase linearity changed");
    EXPECT_TRUE (box.shown);
    EXPECT_EQ (box.message, "Phase linearity has been changed and calibrations must be run again.");
    EXPECT_EQ (setup.GetActiveGroup()->GetCalibrated(), "Calibrated 2026-12-01") << "the status text stays";

    // Two K207A alone: no new calibration needed.
    {
        ThreadRules::BusSide scene;
        for (auto serial : { 3000103, 3000104 })
            setup.ToggleNodeGroupOn (*Node (serial));
    }
    Publish();
    Choose (page->GetPhaseSelector(), "OFF");
    EXPECT_EQ (Virtual<VirtualThreewayGen2> (3000101).Live().groupDelayMode, 1);
    // The choice shows the box at once, as above: none is up.
    EXPECT_EQ (FindAlertWindow ("Phase linearity changed"), nullptr);
}


// Group Preset > Edit Group on the demo's own setup: Cancel shows the main
// view with the group as its file has it; Confirm writes the setup file.
TEST_F (GroupEditorWindow, EditingAGroupOfASavedSetupIsCancelledOrConfirmed)
{
    Start ("demo.json", false, true);
    const juce::File file (sim->GetCurrentSetupPath());
    auto& setup = sim.Setup();
    const auto name = setup.GetActiveGroup()->GetName();
    const int crossover = setup.GetActiveGroup()->GetCrossover();
    ASSERT_NE (crossover, 60);

    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));
    auto* page = GroupPage();
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (page->GetCancelButton().isVisible());
    EXPECT_EQ (page->GetNameEditor().getText(), name);
    Screenshot ("group-page-edit");
    if (setup.GetActiveGroup()->IsCrossoverGlobalMode())
    {
        Choose (page->GetCrossoverSelector(), "60Hz");
        EXPECT_EQ (setup.GetActiveGroup()->GetCrossover(), 60);
    }
    else
    {
        Choose (page->GetModeSelector(), "Global");
        Choose (page->GetCrossoverSelector(), "60Hz");
    }
    Click (page->GetCancelButton());
    PumpUntilTrue ([&] { return dynamic_cast<MonitorControllerComponent*> (main->GetContent()) != nullptr; }, "the main page");
    ASSERT_NE (dynamic_cast<MonitorControllerComponent*> (main->GetContent()), nullptr);
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetName(), name);
    EXPECT_NE (sim.Setup().GetActiveGroup()->GetCrossover(), 60) << "the setup as its file has it";

    main->ShowGroupEditor();
    ASSERT_TRUE (AllSent (*sim));
    page = GroupPage();
    ASSERT_NE (page, nullptr);
    page->GetNameEditor().setText ("Studio A", false);
    Click (page->GetConfirmButton());
    SkipTheCalibrationSteps (sim.Setup().HasActiveSubwoofer());
    EXPECT_TRUE (files.requests.empty()) << "a saved setup keeps its file";
    EXPECT_EQ (sim->GetCurrentSetupPath(), file.getFullPathName()) << "the same file";
    EXPECT_TRUE (file.loadFileAsString().contains ("Group_Name:Studio A"));
    EXPECT_FALSE (file.loadFileAsString().contains ("Group_Name:" + name));
}

}
