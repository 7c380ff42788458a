// The ways that leave a page other than its own Confirm, in a real window on
// the simulated demo network with its setup: quitting (File > Exit, a stop
// request of the system), another or a new setup, a language change and a
// group switched from outside. The user's answers and files come from the
// test; it looks at the setup file's bytes and at what the virtual
// loudspeakers run with. Pictures go to build/screenshots/.

#include "network/ThreadRules.h"
#include "ui/GuiTestSupport.h"
#include "ui/support/ScriptedUser.h"
#include "ui/support/WhileABoxIsUp.h"

#include "controller/ControllerTestSupport.h"
#include "sim/SimulatedCalibrationRoom.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/cloud/CloudStandIn.h"
#include "controller/cloud/CloudAddresses.h"
#include "support/WaitFor.h"
#include "ui/calibration/CalibrationKeptResults.h"
#include "ui/calibration/CalibrationSetupWrites.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/LeavingRules.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PageWork.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/SetupOnQuit.h"
#include "ui/main/ShellCommands.h"
#include "ui/main/UnsavedSetup.h"
#include "controller/view/SetupView.h"

#include <gtest/gtest.h>

#include <cmath>
#include "controller/calibration/SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

namespace
{
using namespace MainMenu;
using Choice = ControllerUi::SaveChoice;

constexpr uint32_t kLeft = 2000101, kRight = 2000102, kCentre = 2000103, kSubwoofer = 2500201;
// The indicator request's bit that makes a loudspeaker silent: set while it
// plays in no group.
constexpr uint8_t kNotAudibleBit = 0x01;


// The setup file's lines, without the two time stamps a write renews.
juce::StringArray SetupLines (const juce::File& file)
{
    juce::StringArray lines;
    for (auto& l : juce::StringArray::fromLines (file.loadFileAsString()))
        if (! l.startsWith ("Created:") && ! l.startsWith ("Modified:"))
            lines.add (l);
    return lines;
}

// The lines where two setup texts differ, for a failure's message.
juce::String Differences (const juce::StringArray& a, const juce::StringArray& b)
{
    juce::String out;
    for (int i = 0; i < std::max (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            out << "line " << (i + 1) << ": " << a[i].quoted() << " / " << b[i].quoted() << "\n";
    return out;
}

// A group's block of a setup file: its own lines up to its first member.
juce::StringArray GroupLines (const juce::String& setupText, const juce::String& name)
{
    const auto lines = juce::StringArray::fromLines (setupText);
    juce::StringArray block;
    for (int i = lines.indexOf ("Group_Name:" + name); i >= 0 && i < lines.size() && ! lines[i].startsWith ("Model:"); ++i)
        block.add (lines[i]);
    return block;
}

// The two ways the program ends: File > Exit, and the system's stop request
// (a signal), which nobody answers. Both end in the application's shutdown
// step that writes the setup.
enum class Quit { fileExit, stopRequest };

class LeavingPagesWindow : public ::testing::Test
{
public:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        sim->SetUi (&user);
        setupsDir = sim->GetFolders().GetSetupFilesDir();
        setupsDir.createDirectory();
        studio = setupsDir.getChildFile ("Studio.kjv");
        other = setupsDir.getChildFile ("Other.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (other));
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (studio));
        // Studio.kjv open, Other.kjv the second of the recent files.
        ASSERT_TRUE (sim->OpenSetup (other.getFullPathName()));
        ASSERT_TRUE (sim->OpenSetup (studio.getFullPathName()));
        ASSERT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), [this] { ++quits; });
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 720);
        window.setVisible (true);
        RunPostedMessages();
    }

    void TearDown() override
    {
        Utils::CloseAllWindows();
        window.clearContentComponent();
        main.reset();
        sim->SetUi (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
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

    // Ends the program the given way, as far as the setup and the
    // loudspeakers see it: File > Exit asks (and may be refused), then the
    // shutdown stops the bus threads, closes the windows and writes the setup.
    bool QuitBy (Quit road)
    {
        if (road == Quit::fileExit)
        {
            const int before = quits;
            Choose (file, FileItem::exitProgram);
            if (quits == before)
                return false;
        }
        sim->BeginEnd();
        sim->StopNetworkService();
        {
            // The bus threads have stopped: the end's write is the message thread's, as in the program.
            ThreadRules::BusSide busThreadsStopped;
            Utils::CloseWindowsAndWriteSetup (*sim, main.get());
        }
        return true;
    }

    template <typename Page>
    Page* Shown()
    {
        PumpUntilTrue ([this] { return dynamic_cast<Page*> (main->GetContent()) != nullptr; }, "the page");
        return dynamic_cast<Page*> (main->GetContent());
    }

    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
        Settle();
    }

    // The "+" of a number box with increment and decrement buttons.
    static juce::Button* IncrementOf (juce::Slider& box)
    {
        for (auto* child : box.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "+")
                return b;
        return nullptr;
    }

    // Five presses of the group page's System Delay "+": the page's edit,
    // which the group's loudspeakers hear at once.
    void RaiseTheDelay (EditGroupComponent& page)
    {
        auto* plus = IncrementOf (page.GetDelaySlider());
        ASSERT_NE (plus, nullptr);
        for (int i = 0; i < 5; ++i)
            Click (*plus);
        ASSERT_TRUE (AllSent (*sim));
        ASSERT_NEAR (Monitor (kLeft).DelayMs(), 5.0, 0.01);
        ASSERT_NEAR (Monitor (kRight).DelayMs(), 5.0, 0.01);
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

    SpeakerNode* Node (uint32_t serial)
    {
        for (auto n : sim.Nodes())
            if (n->GetSerial() == serial)
                return n.get();
        return nullptr;
    }

    juce::Point<float> CentreOf (juce::Component& c)
    {
        return window.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // A drag as the user makes it, through the window's peer: pressed on
    // from, moved over to (each move reaches the page before the next), and
    // let go there. The page takes the drag up at the first move; the drop
    // lands at the release, and the drag is over once the framework has let
    // go of its image. The moves follow each other without a pause: a drag
    // that stays off every target for 0.7 s becomes the framework's drag to
    // other programs, and never lands.
    void Drag (juce::Component& from, juce::Component& to)
    {
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&from);
        ASSERT_NE (container, nullptr);
        const auto a = CentreOf (from), b = CentreOf (to);
        MouseThroughPeer (window, a, false);
        MouseThroughPeer (window, a, true);
        constexpr int steps = 12;
        for (int i = 1; i <= steps; ++i)
        {
            MouseThroughPeer (window, a + (b - a) * ((float) i / steps), true);
            ASSERT_TRUE (container->isDragAndDropActive()) << "the page took up no drag";
        }
        MouseThroughPeer (window, b, false);
        ASSERT_TRUE (PumpUntilTrue ([container] { return ! container->isDragAndDropActive(); }, "the drag over"));
        // What the drag and the drop asked is made.
        ASSERT_TRUE (AllSent (*sim));
    }

    // File > New: the layout wizard, once the network's loudspeakers are
    // found again for the new setup.
    CreateLayoutComponent* StartANewSetup()
    {
        Choose (file, FileItem::newSetup);
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        auto* layout = Shown<CreateLayoutComponent>();
        PumpUntilTrue ([&] { return layout != nullptr && layout->GetUnplacedCounter().getText() == "4"; }, "the four loudspeakers");
        return layout;
    }

    void Screenshot (const juce::String& name)
    {
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    ScriptedUser user;   // outlives the controller that asks through it
    SimController sim;
    juce::File setupsDir, studio, other;
    std::unique_ptr<MainComponent> main;
    int quits = 0;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

// ---- quitting --------------------------------------------------------------------------------

class QuitFromTheGroupPage : public LeavingPagesWindow, public ::testing::WithParamInterface<Quit> {};

TEST_P (QuitFromTheGroupPage, WritesOnlyWhatWasConfirmedAndPutsTheLoudspeakersBack)
{
    Choose (groupPreset, GroupItem::edit);
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    const auto confirmed = SetupLines (studio);   // Edit writes the setup first
    ASSERT_TRUE (confirmed.contains ("Video_Delay:0"));
    ASSERT_NO_FATAL_FAILURE (RaiseTheDelay (*page));
    Screenshot ("leaving-group-page-edited");

    ASSERT_TRUE (QuitBy (GetParam()));

    EXPECT_EQ (SetupLines (studio), confirmed) << Differences (SetupLines (studio), confirmed);
    EXPECT_FALSE (studio.loadFileAsString().contains ("Video_Delay:5"));
    // The loudspeakers run with what the file holds again.
    EXPECT_NEAR (Monitor (kLeft).DelayMs(), 0.0, 0.01);
    EXPECT_NEAR (Monitor (kRight).DelayMs(), 0.0, 0.01);
    EXPECT_EQ (user.Count ("save?"), 0) << "edits of a page are dropped without a question";
}

INSTANTIATE_TEST_SUITE_P (Roads, QuitFromTheGroupPage, ::testing::Values (Quit::fileExit, Quit::stopRequest));

class QuitFromEditLayout : public LeavingPagesWindow, public ::testing::WithParamInterface<Quit> {};

TEST_P (QuitFromEditLayout, KeepsTheLoudspeakerInItsGroup)
{
    Choose (MainMenu::setup, SetupItem::editLayout);
    auto* page = Shown<CreateLayoutComponent>();
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (page->IsEditMode());
    const auto confirmed = SetupLines (studio);
    auto* left = Node (kLeft);
    ASSERT_NE (left, nullptr);
    auto* cell = page->GetGrid()->GetCell (left->GetRing(), left->GetIndex());
    ASSERT_NE (cell, nullptr);

    Drag (*cell, page->GetNotUsedCell());
    ASSERT_LT (Node (kLeft)->GetRing(), 0) << "Left is among the loudspeakers not used";
    ASSERT_FALSE (Speaker (kLeft).GetIndicatorRequests().empty());
    ASSERT_NE (Speaker (kLeft).GetIndicatorRequests().back() & kNotAudibleBit, 0) << "Left left its group";
    Screenshot ("leaving-edit-layout-left-not-used");

    ASSERT_TRUE (QuitBy (GetParam()));

    EXPECT_EQ (SetupLines (studio), confirmed) << Differences (SetupLines (studio), confirmed);
    EXPECT_FALSE (studio.loadFileAsString().contains ("XPos:-10"));
    ASSERT_FALSE (Speaker (kLeft).GetIndicatorRequests().empty());
    EXPECT_EQ (Speaker (kLeft).GetIndicatorRequests().back() & kNotAudibleBit, 0) << "Left plays in its group again";
}

INSTANTIATE_TEST_SUITE_P (Roads, QuitFromEditLayout, ::testing::Values (Quit::fileExit, Quit::stopRequest));

// A finished reference-level search that was not confirmed: the user may want
// it, so a way out that can ask does; the system's stop request drops it.
struct RunCase
{
    const char* name;
    Quit road;
    std::vector<Choice> answers;
    bool quits;
    bool kept;
};

class QuitAfterAFinishedSearch : public LeavingPagesWindow, public ::testing::WithParamInterface<RunCase>
{
protected:
    void SetUp() override
    {
        LeavingPagesWindow::SetUp();
        // The room: the Left monitor's level reaches the listening place.
        SimulatedCalibrationRoom::Scenario s;
        s.calibratedVolumeDb = -9.0f;   // the search then finds -17 dB for the default standard
        room = std::make_unique<SimulatedCalibrationRoom> (s);
        sim.adapter.microphone.room = true;
        sim.adapter.microphone.calibrationSound = [this] (double nowMs) -> std::optional<double>
        {
            const auto gain = Monitor (kLeft).GetMasterGain();
            if (gain <= 0.0)
                return std::nullopt;
            const auto volume = (float) std::round (20.0 * std::log10 (gain) * 10.0) / 10.0f;
            return room->ReferenceAtTheAdapterDbFs (volume, nowMs);
        };
    }

    std::unique_ptr<SimulatedCalibrationRoom> room;
};

TEST_P (QuitAfterAFinishedSearch, AsksBeforeItIsLostAndKeepsOnlyWhatTheUserKept)
{
    const auto& c = GetParam();
    Choose (groupPreset, GroupItem::referenceLevel);
    auto* page = Shown<RefCalComponent>();
    ASSERT_NE (page, nullptr);
    Click (page->GetStartButton());
    ASSERT_TRUE (page->IsConfirmEnabled()) << user.said.joinIntoString ("\n");
    int signal = 0, target = 0;
    float calibrated = 0.0f;
    SpeakerMeasurement (*sim).GetLoudnessCalibration (signal, target, calibrated);
    ASSERT_FLOAT_EQ (calibrated, -17.0f) << "the search found the level in memory";
    ASSERT_FALSE (studio.loadFileAsString().contains ("ReferenceLevelActive:1"));
    Screenshot ("leaving-reference-level-finished");

    user.choices = c.answers;
    EXPECT_EQ (QuitBy (c.road), c.quits);
    const auto text = studio.loadFileAsString();
    EXPECT_EQ (GroupLines (text, "Stereo").contains ("ReferenceLevelActive:1"), c.kept) << text;
    EXPECT_EQ (GroupLines (text, "Stereo").contains ("Loudness_Calibrated_Level:-17"), c.kept) << text;
    EXPECT_EQ (GroupLines (text, "Stereo").contains ("VolumePreset1:-17"), c.kept) << text;
    EXPECT_EQ (user.Count ("save? Standard Loudness SPL Calibration"), c.road == Quit::fileExit ? 1 : 0)
        << user.said.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Answers, QuitAfterAFinishedSearch,
                          ::testing::Values (RunCase { "Cancel", Quit::fileExit, { Choice::cancel }, false, false },
                                             RunCase { "DontSave", Quit::fileExit, { Choice::dontSave }, true, false },
                                             RunCase { "Save", Quit::fileExit, { Choice::save }, true, true },
                                             RunCase { "StopRequest", Quit::stopRequest, {}, true, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A page whose finished run is the active group's delay: the run changed the
// setup in memory and the loudspeakers, and only Save keeps it (writes the
// setup). Each such page is built in the same memory, as an allocator hands
// a deleted page's memory to the next page of its size.
class DelayRunPage final : public juce::Component, public PageWork
{
public:
    explicit DelayRunPage (MainController& c) : controller (c) {}

    // The run, once the page is shown: the worker's, as the bus side.
    void Run (int delayMs)
    {
        ThreadRules::BusSide worker;
        controller.GetSetup()->SetSystemDelay (delayMs);
    }

    static void* operator new (size_t size);
    static void operator delete (void* memory) noexcept;

    Question GetKeepQuestion() const override { return KeepQuestion ("Delay run", "Keep the delay the run found?"); }
    // Written as a calibration page keeps its run: on the worker of the
    // saving window, after what was asked before (the run confirmed).
    bool KeepFinishedRun() override
    {
        return CalibrationPageSupport::WriteSetupAndWait (controller, controller.GetCurrentSetupPath(), false);
    }

private:
    MainController& controller;
};

alignas (std::max_align_t) unsigned char delayRunPageMemory[4096];
bool delayRunPageMemoryTaken = false;

void* DelayRunPage::operator new (size_t size)
{
    static_assert (sizeof (DelayRunPage) <= sizeof (delayRunPageMemory));
    if (delayRunPageMemoryTaken || size > sizeof (delayRunPageMemory))
        throw std::bad_alloc();
    delayRunPageMemoryTaken = true;
    return delayRunPageMemory;
}

void DelayRunPage::operator delete (void*) noexcept
{
    delayRunPageMemoryTaken = false;
}

class QuitAfterAKeptRun : public LeavingPagesWindow, public ::testing::WithParamInterface<Quit> {};

TEST_P (QuitAfterAKeptRun, DropsTheRunOfALaterPageInTheKeptPagesMemory)
{
    // A run kept on the way to the main view: the file holds its 5 ms.
    main->SetContent (std::make_unique<DelayRunPage> (*sim));
    Settle();
    auto* kept = main->GetContent();
    dynamic_cast<DelayRunPage&> (*kept).Run (5);
    ASSERT_NEAR (Monitor (kLeft).DelayMs(), 5.0, 0.01);
    user.choices = { Choice::save };
    main->LeaveForMainView();
    Settle();
    ASSERT_TRUE (main->IsShowingMainPage());
    ASSERT_TRUE (GroupLines (studio.loadFileAsString(), "Stereo").contains ("Video_Delay:5"));
    // The setup read again: its loudspeakers are bound by the next passes.
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    ASSERT_NEAR (Monitor (kLeft).DelayMs(), 5.0, 0.01);

    // A later run the user never kept, on a page where the kept one was.
    main->SetContent (std::make_unique<DelayRunPage> (*sim));
    Settle();
    ASSERT_EQ (main->GetContent(), kept) << "the new page lives where the kept page lived";
    dynamic_cast<DelayRunPage&> (*main->GetContent()).Run (7);
    ASSERT_NEAR (Monitor (kLeft).DelayMs(), 7.0, 0.01);

    user.choices = { Choice::dontSave };
    ASSERT_TRUE (QuitBy (GetParam()));

    const auto text = studio.loadFileAsString();
    EXPECT_TRUE (GroupLines (text, "Stereo").contains ("Video_Delay:5")) << GroupLines (text, "Stereo").joinIntoString ("\n");
    EXPECT_FALSE (text.contains ("Video_Delay:7"));
    EXPECT_NEAR (Monitor (kLeft).DelayMs(), 5.0, 0.01) << "the loudspeakers run with the kept run again";
    EXPECT_NEAR (Monitor (kRight).DelayMs(), 5.0, 0.01);
    EXPECT_EQ (user.Count ("save? Delay run"), GetParam() == Quit::fileExit ? 2 : 1) << user.said.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Roads, QuitAfterAKeptRun, ::testing::Values (Quit::fileExit, Quit::stopRequest));

// ---- a Setup menu choice that writes the setup -------------------------------------------------

// Max Level Restriction > Set to Current Level and > Remove write the open
// setup from any page. What the group page holds unconfirmed stays out of
// the file: the page is left as its Cancel leaves it first.
struct MaxLevelCase
{
    const char* name;
    int item;
    bool limitFirst;           // a limit was set on the main page before
    const char* limitLine;     // what the file holds after the choice
    bool labelShown;
};

class MaxLevelFromTheGroupPage : public LeavingPagesWindow, public ::testing::WithParamInterface<MaxLevelCase> {};

TEST_P (MaxLevelFromTheGroupPage, WritesTheLimitWithoutThePagesEdits)
{
    const auto& c = GetParam();
    // The level the user plays at, from the knob.
    sim->RequestLevel (sim->CurrentSetupId(), -20.0f, MainController::LevelFrom::knob);
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the knob's level sent"));
    if (c.limitFirst)
    {
        Choose (MainMenu::setup, SetupItem::maxLevelSet);
        ASSERT_TRUE (SetupLines (studio).contains ("Volume_Max_Limit: -20"));
    }
    Choose (groupPreset, GroupItem::edit);
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    const auto confirmed = SetupLines (studio);
    ASSERT_TRUE (confirmed.contains ("Video_Delay:0"));
    ASSERT_NO_FATAL_FAILURE (RaiseTheDelay (*page));
    const int messagesBefore = user.Count ("message Info");

    Choose (MainMenu::setup, c.item);

    // The file: what was confirmed, with the new limit and nothing else.
    auto expected = confirmed;
    ASSERT_TRUE (confirmed.contains ("Volume: -20"));
    const int limitIndex = expected.indexOf (c.limitFirst ? "Volume_Max_Limit: -20" : "Volume_Max_Limit: 0");
    ASSERT_GE (limitIndex, 0);
    expected.set (limitIndex, c.limitLine);
    EXPECT_EQ (SetupLines (studio), expected) << Differences (SetupLines (studio), expected);
    EXPECT_FALSE (studio.loadFileAsString().contains ("Video_Delay:5"));
    EXPECT_EQ (user.Count ("message Info"), messagesBefore + 1) << user.said.joinIntoString ("\n");
    EXPECT_EQ (user.Count ("save?"), 0) << "edits of a page are dropped without a question";

    // The main view, with the loudspeakers as the file has them once the
    // service pass has bound them again.
    auto* mainPage = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
    ASSERT_NE (mainPage, nullptr);
    // It hears of the new limit with the copy published after the change.
    EXPECT_TRUE (PumpUntilTrue ([&] { return mainPage->GetMaxLevelLabel().isVisible() == c.labelShown; }, "the limit shown as chosen"));
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    EXPECT_NEAR (Monitor (kLeft).DelayMs(), 0.0, 0.01);
    EXPECT_NEAR (Monitor (kRight).DelayMs(), 0.0, 0.01);
    Screenshot (juce::String ("leaving-group-page-max-level-") + c.name);
}

INSTANTIATE_TEST_SUITE_P (Choices, MaxLevelFromTheGroupPage,
                          ::testing::Values (MaxLevelCase { "Set", SetupItem::maxLevelSet, false, "Volume_Max_Limit: -20", true },
                                             MaxLevelCase { "Remove", SetupItem::maxLevelRemove, true, "Volume_Max_Limit: 0", false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// ---- another setup in its place ------------------------------------------------------------

// Each way that puts another setup in the open one's place, from a new setup
// the user built (placed, a group named) that no file holds.
struct ReplaceCase
{
    const char* name;
    int item;              // of the File menu
    bool chooserFirst;     // the file to open is chosen before anything is asked
};

class ReplacingANewSetup : public LeavingPagesWindow, public ::testing::WithParamInterface<std::tuple<int, Choice>>
{
protected:
    // File > New, every loudspeaker placed, Confirm Layout, a group name typed.
    void BuildANewSetup()
    {
        auto* layout = StartANewSetup();
        ASSERT_NE (layout, nullptr);
        const int places[][2] = { { 1, 5 }, { 1, 1 }, { 1, 0 }, { 2, 0 } };
        for (auto& place : places)
        {
            auto* from = &layout->GetUnplacedCell();
            auto* to = layout->GetGrid()->GetCell (place[0], place[1]);
            ASSERT_NE (to, nullptr);
            Drag (*from, *to);
        }
        ASSERT_EQ (layout->GetUnplacedCounter().getText(), "0");
        Click (layout->GetConfirmButton());
        auto* group = Shown<EditGroupComponent>();
        ASSERT_NE (group, nullptr);
        group->GetNameEditor().setText ("Booth", true);
        ASSERT_TRUE (sim->GetCurrentSetupPath().isEmpty());
        built = sim->GetSetup();
    }

    SystemSetup* built = nullptr;
};

const ReplaceCase kReplacements[] = {
    { "Open", FileItem::open, true },
    { "OpenRecent", FileItem::firstRecent + 1, false },
    { "Import", FileItem::importTqx3, true },
    { "OpenFromCloud", FileItem::openFromCloud, false },   // logged out: the login page would follow
};

TEST_P (ReplacingANewSetup, AsksSaveDontSaveOrCancelFirst)
{
    const auto& road = kReplacements[std::get<0> (GetParam())];
    const auto answer = std::get<1> (GetParam());
    BuildANewSetup();
    ASSERT_NE (built, nullptr);
    const auto studioBytes = studio.loadFileAsString();
    const auto kept = setupsDir.getChildFile ("Booth.kjv");

    user.choices = { answer };
    user.files.clear();
    if (road.chooserFirst)
        user.files.push_back (other);
    if (answer == Choice::save)
        user.files.push_back (kept);   // the name Save asks for
    Choose (file, road.item);

    ASSERT_EQ (user.Count ("save? Setup not saved"), 1) << road.name << "\n" << user.said.joinIntoString ("\n");
    switch (answer)
    {
        case Choice::cancel:
            EXPECT_EQ (sim->GetSetup(), built) << "Cancel changes nothing";
            EXPECT_NE (dynamic_cast<EditGroupComponent*> (main->GetContent()), nullptr) << "the page stays";
            EXPECT_FALSE (kept.exists());
            break;
        case Choice::save:
        {
            // The placements the user made, in the file they named.
            ASSERT_TRUE (kept.existsAsFile());
            const auto lines = juce::StringArray::fromLines (kept.loadFileAsString());
            int ring1 = 0, ring2 = 0;
            for (auto& l : lines)
            {
                ring1 += l == "XPos:1" ? 1 : 0;
                ring2 += l == "XPos:2" ? 1 : 0;
            }
            EXPECT_EQ (ring1, 3);
            EXPECT_EQ (ring2, 1);
            break;
        }
        case Choice::dontSave:
            EXPECT_FALSE (kept.exists());
            break;
    }
    // Past the question the way goes on: the other setup is open (the cloud
    // shows its login page first).
    if (answer != Choice::cancel && road.item != FileItem::openFromCloud)
    {
        EXPECT_EQ (sim->GetCurrentSetupPath(), other.getFullPathName());
    }
    EXPECT_EQ (studio.loadFileAsString(), studioBytes) << "the setup opened before is not written over";
}

// Every answer on one road, every road with one answer.
INSTANTIATE_TEST_SUITE_P (Roads, ReplacingANewSetup,
                          ::testing::Values (std::make_tuple (0, Choice::cancel), std::make_tuple (0, Choice::save),
                                             std::make_tuple (0, Choice::dontSave), std::make_tuple (1, Choice::cancel),
                                             std::make_tuple (2, Choice::dontSave), std::make_tuple (3, Choice::save)),
                          [] (const auto& info)
                          {
                              const auto answer = std::get<1> (info.param);
                              return std::string (kReplacements[std::get<0> (info.param)].name)
                                   + (answer == Choice::cancel ? "Cancel" : answer == Choice::save ? "Save" : "DontSave");
                          });

TEST_F (LeavingPagesWindow, LoggingOutKeepsANewSetupWithItsPage)
{
    CloudStandIn cloud;
    cloud.AddUser ("login-1", { "1001", "Demo Engineer", "demo.engineer@example.com", "", "" });
    ASSERT_TRUE (cloud.Start());
    sim.settings.setValue (CloudAddresses::kBaseUrlSettingKey, juce::String (cloud.GetBaseUrl()));
    sim.settings.setValue ("LoginID", "login-1");
    sim->SetCloudUrls();
    sim->LoadUserData();
    ASSERT_TRUE (sim->GetLoginState().IsLoggedIn());
    auto* layout = StartANewSetup();
    ASSERT_NE (layout, nullptr);
    Drag (layout->GetUnplacedCell(), *layout->GetGrid()->GetCell (1, 5));
    Drag (layout->GetUnplacedCell(), *layout->GetGrid()->GetCell (1, 1));
    auto* building = sim->GetSetup();
    const auto studioBytes = studio.loadFileAsString();

    Choose (MainMenu::user, UserItem::loginOrLogout);

    EXPECT_FALSE (sim->GetLoginState().IsLoggedIn());
    EXPECT_EQ (sim->GetSetup(), building) << "the new setup is still the one in memory";
    int placed = 0;
    for (auto node : sim.Nodes())
        placed += node->GetRing() >= 0 ? 1 : 0;
    EXPECT_EQ (placed, 2);
    EXPECT_EQ (main->GetContent(), layout) << "its page stays";
    EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty());
    EXPECT_EQ (studio.loadFileAsString(), studioBytes) << "nothing on disk changed";
}

// ---- a language change ------------------------------------------------------------------------

TEST_F (LeavingPagesWindow, ALanguageChangeOnTheLayoutWizardOfAnAddedGroupKeepsTheGroup)
{
    Choose (groupPreset, GroupItem::add);
    auto* group = Shown<EditGroupComponent>();
    ASSERT_NE (group, nullptr);
    ASSERT_EQ (sim.Setup().GetGroupCount(), 3);
    Click (group->GetPreviousButton());
    auto* layout = Shown<CreateLayoutComponent>();
    ASSERT_NE (layout, nullptr);
    ASSERT_FALSE (layout->IsEditMode());
    auto* setup = sim->GetSetup();

    Choose (settingsMenu, SettingsItem::firstLanguage + 4);   // German
    auto* rebuilt = dynamic_cast<CreateLayoutComponent*> (main->GetContent());
    ASSERT_NE (rebuilt, nullptr) << "the layout page is built again";
    EXPECT_NE (rebuilt, layout);
    EXPECT_FALSE (rebuilt->IsEditMode());
    EXPECT_EQ (rebuilt->GetConfirmButton().getButtonText(), juce::translate ("Confirm Layout"));
    EXPECT_NE (rebuilt->GetConfirmButton().getButtonText(), "Confirm Layout");
    EXPECT_EQ (sim->GetSetup(), setup) << "not read again from the file";
    EXPECT_EQ (sim.Setup().GetGroupCount(), 3) << "the group being added stays";
    Screenshot ("leaving-language-layout-wizard");
}

// ---- a group switched from outside ------------------------------------------------------------

struct NoWindow final : public ShellCommands::WindowControl
{
    void HideMainWindow() override {}
    void ResumeMainWindow() override {}
    void RegisterCommands() override {}
};

TEST_F (LeavingPagesWindow, AGroupSwitchedFromOutsidePutsBackTheEditsOfTheGroupLeft)
{
    Choose (groupPreset, GroupItem::edit);
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (sim.Setup().GetGroupName (0), "Stereo");
    Click (*IncrementOf (page->GetDelaySlider()));
    ASSERT_NEAR (Monitor (kLeft).DelayMs(), 1.0, 0.01);

    // The keypad's "activate group 2", as MIDI and the knob switch too.
    NoWindow noWindow;
    ShellCommands::Perform (ShellCommands::activateGroup1 + 1, &sim.controller->Door(), noWindow);
    ASSERT_TRUE (PumpUntilTrue ([&] { return page->GetNameEditor().getText() == "LCR with Sub"; }, "the page follows"));
    ASSERT_TRUE (AllSent (*sim)) << "the group left put back on the bus side";

    EXPECT_EQ (sim.Setup().GetGroup (1)->GetVideoDelay(), 0) << "Stereo's edit is put back in memory";
    EXPECT_NEAR (Monitor (kLeft).DelayMs(), 0.0, 0.01) << "Left plays LCR with Sub's delay";
    EXPECT_NEAR (Monitor (kRight).DelayMs(), 0.0, 0.01);

    // The next write (the wizard's end) stores Stereo as it was.
    ASSERT_TRUE (sim->WriteSetup (sim->GetCurrentSetupPath(), false));
    const auto text = studio.loadFileAsString();
    EXPECT_TRUE (GroupLines (text, "Stereo").contains ("Video_Delay:0")) << GroupLines (text, "Stereo").joinIntoString ("\n");
    EXPECT_FALSE (text.contains ("Video_Delay:1")) << text;

    // An edit made now goes to the group shown.
    Click (*IncrementOf (page->GetDelaySlider()));
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetName(), "LCR with Sub");
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetVideoDelay(), 1);
    EXPECT_NEAR (Monitor (kLeft).DelayMs(), 1.0, 0.01);
}

// ---- the never-saved explanation ------------------------------------------------------------

TEST (NeverSavedExplanation, IsReadBeforeTheChooserOpens)
{
    SimController sim;
    ScriptedUser user;
    sim->SetUi (&user);
    ASSERT_TRUE (sim->GetCurrentSetupPath().isEmpty());
    user.files = { sim.home.folder.getChildFile ("Named.kjv") };

    const auto kept = CalibrationPageSupport::AskToKeepResults (*sim);

    EXPECT_TRUE (kept.keep);
    ASSERT_EQ (user.said.size(), 2) << user.said.joinIntoString ("\n");
    EXPECT_EQ (user.said[0], juce::String ("read Calibration Completed: ") + CalibrationPageSupport::kNameTheSetupMessage);
    EXPECT_EQ (user.said[1], "choose TQX4 - Save As...");
    sim->SetUi (nullptr);
}

// ---- the rules ---------------------------------------------------------------------------------

TEST (LeavingRules, WhatIsAskedAndWhatIsDropped)
{
    struct Row
    {
        bool edits, run, file, workWithoutFile, setupGoes, canAnswer;
        bool askRun, askSetup, readAgain;
    };
    const Row rows[] = {
        // A page's edits in a saved setup: dropped by reading the file, never asked.
        { true, false, true, false, true, true, false, false, true },
        { true, false, true, false, false, true, false, false, true },
        // A finished run in a saved setup: asked where someone can answer; dropped otherwise.
        { true, true, true, false, true, true, true, false, true },
        { true, true, true, false, true, false, false, false, true },
        // The main page (no unconfirmed work): nothing.
        { false, false, true, false, true, true, false, false, false },
        // A setup no file holds: the whole setup is asked about when it goes...
        { true, true, false, true, true, true, false, true, false },
        // ...not when only the page goes (it stays in memory), nor when nobody can answer.
        { true, false, false, true, false, true, false, false, false },
        { true, false, false, true, true, false, false, false, false },
        // A new setup nobody worked on goes without a question.
        { false, false, false, false, true, true, false, false, false },
    };
    for (const auto& r : rows)
    {
        LeavingRules::Situation s;
        s.pageHoldsSetupEdits = r.edits;
        s.pageHasFinishedRun = r.run;
        s.setupHasFile = r.file;
        s.setupHasWorkWithoutFile = r.workWithoutFile;
        s.setupGoes = r.setupGoes;
        s.userCanAnswer = r.canAnswer;
        const auto steps = LeavingRules::Decide (s);
        const auto row = &r - rows;
        EXPECT_EQ (steps.askToKeepRun, r.askRun) << row;
        EXPECT_EQ (steps.askToSaveSetup, r.askSetup) << row;
        EXPECT_EQ (steps.readSetupAgain, r.readAgain) << row;
    }
}

// A loudspeaker dropped on the layout page is placed by the queue a moment
// later; a way out decided in between judges the setup the user sees.
TEST (UnsavedSetup, ADropThePageShowsAheadIsWork)
{
    const auto setupWith = [] (int ring)
    {
        SetupView view;
        view.hasSetup = true;
        view.groups.emplace_back();
        NodeView node;
        node.uniqueName = "K203A-2000101";
        node.ring = ring;
        node.index = ring >= 0 ? 0 : -1;
        view.nodes.push_back (node);
        return view;
    };
    constexpr int unplaced = -1, firstRing = 1, none = -2;
    struct Row
    {
        int publishedRing, shownRing;   // none: the page shows the published copy
        bool file, work;
    };
    const Row rows[] = {
        { unplaced, none, false, false },        // nothing placed yet
        { unplaced, firstRing, false, true },    // the drop under way
        { firstRing, none, false, true },        // the drop made
        { unplaced, unplaced, false, false },    // dropped back where it was
        { unplaced, firstRing, true, false },    // a file holds the setup: its own question
    };
    for (const auto& r : rows)
    {
        const auto published = setupWith (r.publishedRing);
        const auto shown = setupWith (r.shownRing);
        const auto row = &r - rows;
        EXPECT_EQ (UnsavedSetup::HasWorkWithoutFile (published, r.shownRing == none ? nullptr : &shown, r.file), r.work) << row;
    }
}
}

namespace
{
// ---- what a page holds apart from what was confirmed ---------------------------------------

// The road of a user who calibrated a group (it has a data folder), then
// edits it: five steps of its delay, a new name and Return, Cancel. The
// rename writes the setup (the folder has the new name), but with what was
// confirmed; Cancel puts the confirmed values back in memory and on the
// loudspeakers, without the file.
TEST_F (LeavingPagesWindow, ARenameWritesOnlyWhatWasConfirmedAndCancelPutsItBack)
{
    const juce::File folder (sim->GetGroupFolder());
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("result.txt").replaceWithText ("kept"));

    Choose (groupPreset, GroupItem::edit);
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (SetupLines (studio).contains ("Video_Delay:0"));
    ASSERT_NO_FATAL_FAILURE (RaiseTheDelay (*page));

    page->GetNameEditor().setText ("Zed", true);
    page->GetNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (RunPostedMessages()) << "the editor's Return, which it posts";
    Settle();
    EXPECT_TRUE (folder.getSiblingFile ("Zed").getChildFile ("result.txt").existsAsFile()) << "the group's folder under its new name";
    EXPECT_FALSE (studio.loadFileAsString().contains ("Video_Delay:5")) << "the rename's write took the page's delay";

    Click (page->GetCancelButton());
    ASSERT_NE (Shown<MonitorControllerComponent>(), nullptr);
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetVideoDelay(), 0);
    EXPECT_NEAR (Monitor (kLeft).DelayMs(), 0.0, 0.01) << "the loudspeakers play the confirmed delay again";
    EXPECT_NEAR (Monitor (kRight).DelayMs(), 0.0, 0.01);
    EXPECT_FALSE (studio.loadFileAsString().contains ("Video_Delay:5"));
    ASSERT_TRUE (QuitBy (Quit::fileExit));
    EXPECT_FALSE (studio.loadFileAsString().contains ("Video_Delay:5")) << "nor does the quit write it";
}

// Setup menu choices apply at once, whatever page is shown: leaving the
// group page by Cancel keeps them, in memory and in the file.
TEST_F (LeavingPagesWindow, SetupMenuChoicesOnAnEditingPageSurviveItsCancel)
{
    ASSERT_EQ (sim.Setup().GetLedOff(), 0);
    ASSERT_FALSE (sim.Setup().GetPowerMateEnabled());
    Choose (groupPreset, GroupItem::edit);
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    Choose (MainMenu::setup, SetupItem::ledOff);
    Choose (MainMenu::setup, SetupItem::usbController);
    Choose (MainMenu::setup, SetupItem::automaticShutDown);

    Click (page->GetCancelButton());
    ASSERT_NE (Shown<MonitorControllerComponent>(), nullptr);
    EXPECT_EQ (sim.Setup().GetLedOff(), 1);
    EXPECT_TRUE (sim.Setup().GetPowerMateEnabled());
    EXPECT_TRUE (sim.Setup().GetAutomaticShutDown());

    ASSERT_TRUE (QuitBy (Quit::fileExit));
    const auto lines = SetupLines (studio);
    EXPECT_TRUE (lines.contains ("LEDOFF: 1"));
    EXPECT_TRUE (lines.contains ("PowerMateKnopEnabled: 1"));
    EXPECT_TRUE (lines.contains ("AutomaticShutDown: 1"));
}

// The setup's file cannot be written when the user quits: the user is told
// and chooses. Cancel stays; Save writes it elsewhere and quits; Don't Save
// quits without it.
// The window's close button pressed while a box that the page's code waits
// for is up (a real progress window here, as "Saving the setup" after a
// calibration's Skip): the page stays under that code, and the close is
// carried out once the box has gone: the main view from an editing page,
// the quit from the main page.
class CloseWhileABoxIsUp : public LeavingPagesWindow, public ::testing::WithParamInterface<bool> {};

TEST_P (CloseWhileABoxIsUp, IsCarriedOutOnceTheBoxHasGone)
{
    const bool onTheGroupPage = GetParam();
    if (onTheGroupPage)
        Choose (groupPreset, GroupItem::edit);
    const juce::Component::SafePointer<juce::Component> page (main->GetContent());
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (main->IsShowingMainPage(), ! onTheGroupPage);

    bool pageStayed = false;
    int quitsWhileUp = -1;
    ASSERT_TRUE (WhileAProgressWindowIsUp ("Saving the setup", [&]
    {
        main->CloseButtonPressed ([this] { ++quits; });
        pageStayed = page != nullptr && main->GetContent() == page.getComponent();
        quitsWhileUp = quits;
    }));
    EXPECT_TRUE (pageStayed) << "the page was taken away under the code waiting for its box";
    EXPECT_EQ (quitsWhileUp, 0);
    EXPECT_NE (page, nullptr) << "the page is there as the box's opener goes on";

    if (onTheGroupPage)
        EXPECT_TRUE (PumpUntilTrue ([&] { return page == nullptr && main->IsShowingMainPage(); }, "the main view"));
    else
        EXPECT_TRUE (PumpUntilTrue ([&] { return quits == 1; }, "the quit"));
    Settle();
    EXPECT_EQ (quits, onTheGroupPage ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P (Pages, CloseWhileABoxIsUp, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? "GroupPage" : "MainPage"; });

TEST_F (LeavingPagesWindow, ALastWriteThatFailsIsToldAndTheUserChooses)
{
    // The setup's folder is gone and a file stands in its place: nothing can
    // be written there, whoever the user is.
    const auto moved = setupsDir.getSiblingFile ("moved setups");
    ASSERT_TRUE (setupsDir.moveFileTo (moved));
    ASSERT_TRUE (setupsDir.replaceWithText ("not a folder"));
    const auto elsewhere = moved.getChildFile ("Elsewhere.kjv");

    const auto exit = [this] { Choose (file, FileItem::exitProgram); };

    user.choices = { Choice::cancel };
    exit();
    EXPECT_EQ (quits, 0) << "Cancel stays";
    EXPECT_EQ (user.Count ("save? Setup not saved"), 1) << user.said.joinIntoString ("\n");
    EXPECT_TRUE (user.said.joinIntoString ("\n").contains (studio.getFullPathName()));

    user.choices = { Choice::save };
    user.files = { elsewhere };
    exit();
    EXPECT_EQ (quits, 1) << "saved elsewhere, the program ends";
    ASSERT_TRUE (elsewhere.existsAsFile());
    EXPECT_TRUE (elsewhere.loadFileAsString().contains ("Group_Name:")) << "a whole setup";

    // Another quit whose write fails: Don't Save ends the program without
    // the file.
    ASSERT_TRUE (sim->OpenSetup (elsewhere.getFullPathName()));
    ASSERT_TRUE (elsewhere.deleteFile());
    ASSERT_TRUE (elsewhere.createDirectory());   // a folder where the file was: no write can replace it
    user.choices = { Choice::dontSave };
    exit();
    EXPECT_EQ (quits, 2) << "Don't Save ends the program without the file";
    EXPECT_EQ (user.Count ("save? Setup not saved"), 3);
}
}

namespace
{
class NewSetupOnTheGroupPage : public ReplacingANewSetup {};

// A setup no file holds, built up to the group page, a group name typed (and
// Return) and the delay raised: File > Exit, Save, a name: the file holds
// the name and the delay, as the user left them.
TEST_F (NewSetupOnTheGroupPage, SavedOnTheWayOutWithTheGroupNameTyped)
{
    BuildANewSetup();
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    page->GetNameEditor().setText ("MyRoom", true);
    page->GetNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (RunPostedMessages()) << "the editor's Return, which it posts";
    Settle();
    auto* plus = IncrementOf (page->GetDelaySlider());
    ASSERT_NE (plus, nullptr);
    Click (*plus);
    Click (*plus);
    ASSERT_TRUE (AllSent (*sim));

    const auto saved = setupsDir.getChildFile ("MyRoom.kjv");
    user.choices = { Choice::save };
    user.files = { saved };
    Choose (file, FileItem::exitProgram);
    EXPECT_EQ (quits, 1);
    ASSERT_TRUE (saved.existsAsFile()) << user.said.joinIntoString ("\n");
    const auto lines = SetupLines (saved);
    EXPECT_TRUE (lines.contains ("Group_Name:MyRoom")) << saved.loadFileAsString();
    EXPECT_TRUE (lines.contains ("Video_Delay:2"));
}
}
