// The acoustic editor as a user opens and uses it, in real windows (under
// Xvfb when there is no display), on the simulated demo network with its
// setup and a calibration result in the group's folder: the main page in
// the "edit" click mode, a click on Left, a notch stepped and typed, Cancel
// and Confirm. The test looks at what reached the virtual loudspeaker, what
// the graph drew at the notch's frequency and what was written to disk.
// Pictures go to build/screenshots/.

#include "network/ThreadRules.h"
#include "support/ViewNow.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "models/DeviceModel.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/MessageThreadBusWatch.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/devices/AcousticEditorRules.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/SetupOnQuit.h"
#include "ui/main/StrictNumberBox.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include <cmath>
#include "controller/core/SystemSetup.h"

namespace
{

constexpr uint32_t kLeft = 2000101;
constexpr int kNotchListIndex = 5;     // Left's "Notch 2"
constexpr int kNotchNumber = 1;        // its number for the model
constexpr float kNotchHz = 1000.0f;
constexpr float kMeasuredDb = 2.0f;

// A measured curve with a point at exactly the notch's frequency, as the
// optimiser writes it (name line, four TAB-separated columns, CR LF).
juce::String CurveFile()
{
    juce::String text = juce::String (kLeft) + ".gtd\r\n";
    for (int i = 0; i <= 300; ++i)
    {
        const double f = 20.0 * std::pow (1000.0, i / 300.0);   // 20 Hz .. 20 kHz, 1000 Hz at i = 170
        const double measured = kMeasuredDb + 3.0 * std::sin ((i - 170) / 20.0);
        text << juce::String (i == 170 ? 1000.0 : f, 3) << "\t" << juce::String (i == 170 ? kMeasuredDb : measured, 2)
             << "\t0\t0\r\n";
    }
    return text;
}

template <typename T>
T* FindChild (juce::Component& parent, std::function<bool (T&)> matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<T*> (child); c != nullptr && (! matches || matches (*c)))
            return c;
        if (auto* inner = FindChild<T> (*child, matches))
            return inner;
    }
    return nullptr;
}

class AcousticEditorWindow : public ::testing::Test
{
protected:
    AcousticEditorWindow()
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->LoadLastUsedSetup();
        EXPECT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        // Left as its calibration left it: a level below the box's step and a notch at 1 kHz.
        {
            ThreadRules::BusSide scene;
            auto& model = *LeftModel();
            model.SetLevel (-7.43, false);
            float f = kNotchHz, g = -3.0f, q = 2.0f;
            model.SetNotch (kNotchNumber, f, g, q, false);
        }
        EXPECT_TRUE (sim->WriteSetup (sim->GetCurrentSetupPath(), false));
        sim->PublishView();

        const juce::File group (sim->GetGroupFolder());
        EXPECT_TRUE (group.createDirectory());
        EXPECT_TRUE (group.getChildFile (juce::String (kLeft) + ".tt").replaceWithText (CurveFile()));

        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setBounds (0, 0, 900, 650);
        window.setVisible (true);
        RunPostedMessages();
    }

    ~AcousticEditorWindow() override
    {
        Utils::CloseAllWindows();
        RunPostedMessages();
        window.clearContentComponent();
        main.reset();
    }

    // The file as the next start reads it. The main page goes first: its
    // grid points at the nodes about to go.
    bool ReopenFromDisk (const juce::String& path)
    {
        Utils::CloseAllWindows();
        RunPostedMessages();
        window.clearContentComponent();
        main.reset();
        return sim->OpenSetup (path);
    }

    // The loudspeaker a cell of the main page shows, as the page shows it.
    static int64_t SerialOf (HexTestComponent& cell)
    {
        const auto* shown = cell.GetNodeView();
        return shown != nullptr ? shown->serial : 0;
    }

    // Everything the editor asked behind the window is done, the file
    // written when it was to be.
    void Sent() { ASSERT_TRUE (AllSent (*sim)); }

    SpeakerNode* LeftNode()
    {
        for (auto n : sim.Nodes())
            if (n->GetSerial() == kLeft)
                return n.get();
        return nullptr;
    }
    DeviceModel* LeftModel() { return LeftNode() != nullptr ? LeftNode()->GetDeviceModel() : nullptr; }

    VirtualTwowayGen2& Speaker()
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualTwowayGen2*> (d); s != nullptr && s->GetSerial() == kLeft)
                return *s;
        throw std::runtime_error ("no Left");
    }

    // ---- the user's hand -----------------------------------------------------------------

    static void Mouse (juce::Component& top, juce::Point<float> at, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        top.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    static void Click (juce::Component& c)
    {
        auto* top = c.getTopLevelComponent();
        // As a hand's click raises the window it lands on. The editors open
        // beside the window active at the time, so two can lie one over the
        // other, and the framework gives a point to the window it holds in
        // front: one a late focus change brought there would take the click.
        top->toFront (false);
        const auto at = top->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        Mouse (*top, at, {});
        Mouse (*top, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        Mouse (*top, at, {});
        RunPostedMessages();
    }

    // Types a value into a number box's text and presses Return.
    static void Type (juce::Slider& box, const juce::String& text)
    {
        auto* label = FindChild<juce::Label> (box);
        ASSERT_NE (label, nullptr);
        label->showEditor();
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        RunPostedMessages();
    }

    AcousticEditorComponent* OpenEditorByEditClick()
    {
        auto* page = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
        EXPECT_NE (page, nullptr);
        if (page == nullptr)
            return nullptr;
        page->GetClickModeSelector().setSelectedItemIndex (page->GetClickModeSelector().getNumItems() - 1,
                                                           juce::sendNotificationSync);   // "edit"
        RunPostedMessages();
        auto* cell = FindChild<HexTestComponent> (page->GetGrid(), [] (HexTestComponent& c) { return SerialOf (c) == kLeft; });
        EXPECT_NE (cell, nullptr);
        if (cell == nullptr)
            return nullptr;
        Click (*cell);
        const auto openEditor = []() -> AcousticEditorComponent*
        {
            for (auto& w : Utils::GetWindowList())
                if (w != nullptr)
                    if (auto* editor = dynamic_cast<AcousticEditorComponent*> (w->getContentComponent()))
                        return editor;
            return nullptr;
        };
        EXPECT_TRUE (PumpUntilTrue ([&] { return openEditor() != nullptr; }, "the editor open"));
        return openEditor();
    }

    FilterControlComponent* NotchRow (AcousticEditorComponent& editor)
    {
        auto* row = editor.GetFilterColumn().GetRowForIndex (kNotchListIndex);
        // The user scrolls the filter list to the row.
        if (auto* view = row != nullptr ? row->findParentComponentOfClass<juce::Viewport>() : nullptr)
            view->setViewPosition (0, row->getY());
        RunPostedMessages();
        return row;
    }

    static float CorrectedAt (AcousticEditorComponent& editor, float hz)
    {
        for (auto& p : editor.GetGraph().GetCurve (FrequencyGraphComponent::correctedCurve))
            if (p.frequency == hz)
                return p.gain;
        ADD_FAILURE() << "no point at " << hz;
        return NAN;
    }

    // Pixels of the corrected curve's colour near where it passes at hz with the gain.
    static int CorrectedPixelsAt (AcousticEditorComponent& editor, float hz, float gain)
    {
        auto& graph = editor.GetGraph();
        const auto image = Render (graph);
        const auto plot = graph.GetPlot();
        const auto colour = juce::Colour (FrequencyGraphComponent::kPlotColour)
                                .overlaidWith (juce::Colour (FrequencyGraphComponent::kCorrectedColour)
                                                   .withAlpha (FrequencyGraphComponent::kCurveAlpha));
        const juce::Rectangle<int> area ((int) plot.X (hz) - 1, (int) plot.Y (gain) - 2, 3, 5);
        return CountNear (image, area, colour, 24);
    }

    SimController sim;
    MessageThreadBusWatch& watch = MessageThreadBusWatch::On (sim.network);
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons };
};

TEST_F (AcousticEditorWindow, EditClickOpensTheEditorWithTheGroupsCurveAndTitle)
{
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->GetNodeName(), juce::String (kLeft));
    auto* w = editor->findParentComponentOfClass<WindowWrapper>();
    ASSERT_NE (w, nullptr);
    ASSERT_NE (ViewNow (*sim)->FindNode (editor->GetNodeName()), nullptr);
    EXPECT_EQ (w->getName(), AcousticEditorRules::WindowTitle (*ViewNow (*sim)->FindNode (editor->GetNodeName())));
    EXPECT_TRUE (w->getName().startsWith ("Acoustic Editor - Left - "));

    auto& graph = editor->GetGraph();
    EXPECT_EQ (graph.GetCurve (FrequencyGraphComponent::measurementCurve).size(), 301u);
    EXPECT_EQ (graph.GetDrawingList().size(), 3u);
    EXPECT_NEAR (CorrectedAt (*editor, kNotchHz), kMeasuredDb - 3.0f, 0.05);
    EXPECT_FALSE (editor->GetConfirmButton().isEnabled());
    EXPECT_FALSE (editor->GetPhaseBox().isVisible());   // a two-way monitor has no phase box
    EXPECT_DOUBLE_EQ (editor->GetLevelBox().getValue(), -7.4);

    SaveScreenshot (Render (*w), "acoustic_editor_left");

    // A second edit click brings the same window forward.
    const auto windows = Utils::GetWindowList().size();
    EXPECT_EQ (OpenEditorByEditClick(), editor);
    EXPECT_EQ (Utils::GetWindowList().size(), windows);
}

TEST_F (AcousticEditorWindow, SteppedAndTypedNotchCancelledPutsOnlyTheNotchBack)
{
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    auto* row = NotchRow (*editor);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->GetNameLabel().getText(), "Notch 2");
    const auto slotBefore = Speaker().Slot (4 + kNotchNumber);

    // One step down: exactly one request, to Left, sent behind the window,
    // and the curve follows at the notch.
    Sent();
    sim.network.ClearLogs();
    const float before = CorrectedAt (*editor, kNotchHz);
    auto* down = FindChild<juce::Button> (row->GetGainBox(), [] (juce::Button& b) { return b.getButtonText() == "-"; });
    ASSERT_NE (down, nullptr);
    watch.Start();
    Click (*down);
    EXPECT_NEAR (CorrectedAt (*editor, kNotchHz), before - 0.1f, 0.02) << "shown at once";
    Sent();
    EXPECT_EQ (sim.network.GetRequestLog().size(), 1u);
    EXPECT_NEAR (CorrectedAt (*editor, kNotchHz), before - 0.1f, 0.02);
    EXPECT_TRUE (editor->GetConfirmButton().isEnabled());

    // A typed gain: one more request, and the graph draws the corrected curve at its new place.
    sim.network.ClearLogs();
    const float oldGain = CorrectedAt (*editor, kNotchHz);
    Type (row->GetGainBox(), "-12");
    Sent();
    EXPECT_EQ (sim.network.GetRequestLog().size(), 1u);
    const float newGain = CorrectedAt (*editor, kNotchHz);
    EXPECT_NEAR (newGain, kMeasuredDb - 12.0f, 0.05);
    EXPECT_GT (CorrectedPixelsAt (*editor, kNotchHz, newGain), 0);
    EXPECT_EQ (CorrectedPixelsAt (*editor, kNotchHz, oldGain), 0);
    SaveScreenshot (Render (*editor->findParentComponentOfClass<WindowWrapper>()), "acoustic_editor_notch_typed");
    float f = 0, g = 0, q = 0;
    LeftModel()->GetNotch (kNotchNumber, f, g, q);
    EXPECT_FLOAT_EQ (g, -12.0f);

    // Cancel: the notch alone goes back, in one request; the level is not touched.
    const auto fileBefore = juce::File (sim->GetCurrentSetupPath()).loadFileAsString();
    sim.network.ClearLogs();
    juce::Component::SafePointer<AcousticEditorComponent> closing (editor);
    Click (editor->GetCancelButton());
    ASSERT_TRUE (PumpUntilTrue ([&] { return closing == nullptr; }, "the editor closed"));
    Sent();
    watch.Stop();
    EXPECT_EQ (watch.Seen(), 0) << "a request from the window's thread: " << watch.LastCommand();
    EXPECT_TRUE (Utils::GetWindowList().empty() || Utils::GetWindowList().back() == nullptr);
    EXPECT_EQ (sim.network.GetRequestLog().size(), 1u);
    LeftModel()->GetNotch (kNotchNumber, f, g, q);
    EXPECT_FLOAT_EQ (f, kNotchHz);
    EXPECT_FLOAT_EQ (g, -3.0f);
    EXPECT_FLOAT_EQ (q, 2.0f);
    EXPECT_DOUBLE_EQ (LeftModel()->GetLevel(), -7.43);
    const auto slotAfter = Speaker().Slot (4 + kNotchNumber);
    EXPECT_EQ (std::memcmp (&slotAfter, &slotBefore, sizeof (slotAfter)), 0);
    EXPECT_EQ (juce::File (sim->GetCurrentSetupPath()).loadFileAsString(), fileBefore);
}

TEST_F (AcousticEditorWindow, ConfirmWritesTheNotchAndKeepsTheUntouchedLevel)
{
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    auto* row = NotchRow (*editor);
    ASSERT_NE (row, nullptr);
    Type (row->GetGainBox(), "-9.5");
    Sent();
    sim.network.ClearLogs();
    const auto fileBefore = juce::File (sim->GetCurrentSetupPath()).loadFileAsString();
    juce::Component::SafePointer<AcousticEditorComponent> closing (editor);
    Click (editor->GetConfirmButton());
    ASSERT_TRUE (PumpUntilTrue ([&] { return closing == nullptr; }, "the editor closed"));
    Sent();
    EXPECT_EQ (sim.network.GetRequestLog().size(), 0u);   // the level box was not touched: nothing more is sent
    EXPECT_NE (juce::File (sim->GetCurrentSetupPath()).loadFileAsString(), fileBefore) << "Confirm wrote the setup";

    // The file as a new start reads it.
    const auto path = sim->GetCurrentSetupPath();
    ASSERT_TRUE (ReopenFromDisk (path));
    float f = 0, g = 0, q = 0;
    LeftModel()->GetNotch (kNotchNumber, f, g, q);
    EXPECT_FLOAT_EQ (g, -9.5f);
    EXPECT_FLOAT_EQ (f, kNotchHz);
    EXPECT_NEAR (LeftModel()->GetLevel(), -7.43, 1e-6);
}

TEST_F (AcousticEditorWindow, QuittingWithTheEditorOpenWritesOnlyWhatWasConfirmed)
{
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    auto* row = NotchRow (*editor);
    ASSERT_NE (row, nullptr);
    const double playedLevel = Speaker().LevelDb();
    Type (row->GetGainBox(), "-12");
    Type (editor->GetLevelBox(), "-20");
    Sent();
    ASSERT_NE (Speaker().LevelDb(), playedLevel);
    float f = 0, g = 0, q = 0;
    LeftModel()->GetNotch (kNotchNumber, f, g, q);
    ASSERT_FLOAT_EQ (g, -12.0f) << "a row stores its change at once";

    // The way out every quit takes (File > Exit, the close button, a signal).
    sim.network.ClearLogs();
    {
        // The bus threads have stopped: the end's write is the message thread's, as in the program.
        ThreadRules::BusSide busThreadsStopped;
        Utils::CloseWindowsAndWriteSetup (*sim, main.get());
    }
    Sent();
    EXPECT_DOUBLE_EQ (Speaker().LevelDb(), playedLevel) << "the loudspeaker plays the stored level again";

    // The file as the next start reads it.
    ASSERT_TRUE (ReopenFromDisk (sim->GetCurrentSetupPath()));
    LeftModel()->GetNotch (kNotchNumber, f, g, q);
    EXPECT_FLOAT_EQ (g, -3.0f);
    EXPECT_FLOAT_EQ (f, kNotchHz);
    EXPECT_NEAR (LeftModel()->GetLevel(), -7.43, 1e-6);
}

TEST_F (AcousticEditorWindow, ConfirmInAnotherEditorWritesNotThisEditorsUnconfirmedRow)
{
    auto* left = OpenEditorByEditClick();
    ASSERT_NE (left, nullptr);
    SpeakerNode* other = nullptr;
    for (auto n : sim.Nodes())
        if (n->GetSerial() != kLeft && n->GetDeviceModel() != nullptr
            && n->GetModelClassName() == LeftNode()->GetModelClassName())
            other = n.get();
    ASSERT_NE (other, nullptr);
    auto* otherWindow = Utils::ShowAcousticEditor (*sim, main.get(), other->GetUniqueName(), false);
    ASSERT_NE (otherWindow, nullptr);
    auto* otherEditor = dynamic_cast<AcousticEditorComponent*> (otherWindow->getContentComponent());
    ASSERT_NE (otherEditor, nullptr);
    ASSERT_NE (otherEditor, left);
    RunPostedMessages();

    // Left's row is heard and stored as the user types; nothing confirms it.
    auto* row = NotchRow (*left);
    ASSERT_NE (row, nullptr);
    Type (row->GetGainBox(), "-12");
    Sent();
    float f = 0, g = 0, q = 0;
    LeftModel()->GetNotch (kNotchNumber, f, g, q);
    ASSERT_FLOAT_EQ (g, -12.0f);

    // The other editor's level, confirmed.
    Type (otherEditor->GetLevelBox(), "-20");
    juce::Component::SafePointer<AcousticEditorComponent> otherClosing (otherEditor);
    Click (otherEditor->GetConfirmButton());
    ASSERT_TRUE (PumpUntilTrue ([&] { return otherClosing == nullptr; }, "the other editor closed"));
    Sent();
    const auto path = sim->GetCurrentSetupPath();
    const auto written = juce::File (path).loadFileAsString();
    ASSERT_TRUE (written.isNotEmpty());

    // Left's editor is still open with its edit; Cancel puts it back and writes nothing.
    LeftModel()->GetNotch (kNotchNumber, f, g, q);
    EXPECT_FLOAT_EQ (g, -12.0f);
    juce::Component::SafePointer<AcousticEditorComponent> leftClosing (left);
    Click (left->GetCancelButton());
    ASSERT_TRUE (PumpUntilTrue ([&] { return leftClosing == nullptr; }, "Left's editor closed"));
    Sent();
    EXPECT_EQ (juce::File (path).loadFileAsString(), written);

    // The file as the next start reads it.
    const auto otherSerial = other->GetSerial();
    ASSERT_TRUE (ReopenFromDisk (path));
    LeftModel()->GetNotch (kNotchNumber, f, g, q);
    EXPECT_FLOAT_EQ (g, -3.0f) << "the unconfirmed row did not reach the file";
    EXPECT_FLOAT_EQ (f, kNotchHz);
    EXPECT_NEAR (LeftModel()->GetLevel(), -7.43, 1e-6);
    DeviceModel* otherModel = nullptr;
    for (auto n : sim.Nodes())
        if (n->GetSerial() == otherSerial)
            otherModel = n->GetDeviceModel();
    ASSERT_NE (otherModel, nullptr);
    EXPECT_DOUBLE_EQ (otherModel->GetLevel(), -20.0) << "the confirmed level did";
}

TEST_F (AcousticEditorWindow, OpeningAndClosingWithoutAChangeSendsAndWritesNothing)
{
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    const auto fileBefore = juce::File (sim->GetCurrentSetupPath()).loadFileAsString();
    sim.network.ClearLogs();
    editor->findParentComponentOfClass<WindowWrapper>()->closeButtonPressed();
    Sent();
    EXPECT_EQ (sim.network.GetRequestLog().size(), 0u);
    EXPECT_EQ (juce::File (sim->GetCurrentSetupPath()).loadFileAsString(), fileBefore);
}
}

namespace
{
// The room-calibration page (component id "Trimora") as the main component shows it.
struct CalibrationPageStandIn : public juce::Component
{
    CalibrationPageStandIn() { setComponentID ("Trimora"); }
};

TEST_F (AcousticEditorWindow, OnTheCalibrationPageWithoutACloudResultTheEditorSaysThereIsNoData)
{
    RecordingUi ui;
    sim->SetUi (&ui);
    struct UiBack { MainController& c; ~UiBack() { c.SetUi (nullptr); } } uiBack { *sim };
    main->SetContent (std::make_unique<CalibrationPageStandIn>());
    RunPostedMessages();
    auto* w = Utils::ShowAcousticEditor (*sim, main.get(), LeftNode()->GetUniqueName(), false);
    ASSERT_NE (w, nullptr);
    auto* editor = dynamic_cast<AcousticEditorComponent*> (w->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (ui.messages, juce::StringArray ("Error: Calibration data not found!"));
    EXPECT_TRUE (editor->GetGraph().GetCurve (FrequencyGraphComponent::measurementCurve).empty());
    Utils::CloseAllWindows();
}

TEST_F (AcousticEditorWindow, ACloudResultInTheGroupFolderIsShownInsteadOfTheLocalFile)
{
    const juce::File group (sim->GetGroupFolder());
    ASSERT_TRUE (group.getChildFile ("totqx.json").replaceWithText (
        R"({"f":[50,100,200],"speaker":[{"uid":"2000101","raw":{"Hmsmdb":[1,2,3]}}]})"));
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    const auto& measured = editor->GetGraph().GetCurve (FrequencyGraphComponent::measurementCurve);
    ASSERT_EQ (measured.size(), 3u);
    EXPECT_EQ (measured[2].gain, 3.0f);
}
}

namespace
{
TEST_F (AcousticEditorWindow, OnePositiveGainWarningWhileTheSumStaysAboveSixDecibels)
{
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    int warnings = 0;
    editor->GetGraph().onPositiveGainWarning = [&warnings] { ++warnings; };

    auto* shelf = editor->GetFilterColumn().GetRowForIndex (0);   // Low Shelf 1+
    ASSERT_NE (shelf, nullptr);
    ASSERT_TRUE (shelf->GetGainBox().isEnabled());
    Type (shelf->GetFrequencyBox(), "10000");
    Type (shelf->GetGainBox(), "3");
    EXPECT_EQ (warnings, 0);

    auto* lift = editor->GetFilterColumn().GetRowForIndex (4);   // Notch 1+, up to +6 dB at 1 kHz
    ASSERT_NE (lift, nullptr);
    EXPECT_EQ (lift->GetNameLabel().getText(), "Notch 1+");
    Type (lift->GetFrequencyBox(), "1000");
    Type (lift->GetGainBox(), "6");
    EXPECT_EQ (warnings, 1);
    auto* down = FindChild<juce::Button> (lift->GetGainBox(), [] (juce::Button& b) { return b.getButtonText() == "-"; });
    ASSERT_NE (down, nullptr);
    Click (*down);
    Click (*down);
    EXPECT_EQ (warnings, 1);   // still above +6 dB: no box per step

    Type (lift->GetGainBox(), "0");
    Type (lift->GetGainBox(), "6");
    EXPECT_EQ (warnings, 2);   // back above after it was within the limit

    // The copy confirms what was shown: no box more.
    Sent();
    EXPECT_EQ (warnings, 2);
}

// A gain typed beyond what the shelf may lift is taken at the limit, and
// the editor says so: beside the box for a moment, and in the box's mark
// and tooltip until a gain within the range is taken.
TEST_F (AcousticEditorWindow, AGainTypedBeyondTheShelfsLimitIsTakenAtItAndTheLimitIsSaid)
{
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    auto* shelf = editor->GetFilterColumn().GetRowForIndex (0);
    ASSERT_NE (shelf, nullptr);
    ASSERT_EQ (shelf->GetNameLabel().getText(), "Low Shelf 1+") << "lifts up to +3 dB";
    Type (shelf->GetFrequencyBox(), "100");
    auto* window = editor->findParentComponentOfClass<WindowWrapper>();
    ASSERT_NE (window, nullptr);

    auto* text = FindChild<juce::Label> (shelf->GetGainBox());
    ASSERT_NE (text, nullptr);
    const auto ownTooltip = text->getTooltip();
    Type (shelf->GetGainBox(), "6");
    Sent();
    EXPECT_NEAR (Speaker().LowShelfGainDb (0), 3.0, 0.05) << "the loudspeaker plays the limit";
    EXPECT_EQ (text->getText(), "3.0");
    EXPECT_TRUE (StrictNumberBox::IsShowingRefusal (*text));
    EXPECT_TRUE (text->getTooltip().startsWith ("Highest value: 3.0\n")) << text->getTooltip();
    auto* bubble = FindChild<juce::BubbleMessageComponent> (*window);
    ASSERT_NE (bubble, nullptr) << "the limit is said beside the box";
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_LT (bubble->getBounds().getCentre().getDistanceFrom (window->getLocalArea (text, text->getLocalBounds()).getCentre()), 120)
        << "beside the box";
    SaveScreenshot (Render (*window), "acoustic_editor_gain_limit");

    Type (shelf->GetGainBox(), "-30");
    Sent();
    EXPECT_NEAR (Speaker().LowShelfGainDb (0), -20.0, 0.05);
    EXPECT_TRUE (text->getTooltip().startsWith ("Lowest value: -20.0\n")) << text->getTooltip();

    Type (shelf->GetGainBox(), "2");
    Sent();
    EXPECT_NEAR (Speaker().LowShelfGainDb (0), 2.0, 0.05);
    EXPECT_FALSE (StrictNumberBox::IsShowingRefusal (*text)) << "a gain within the range ends the note";
    EXPECT_EQ (text->getTooltip(), ownTooltip);
}

TEST_F (AcousticEditorWindow, ShelfOneUnderTheGroupsRoomProfileIsShownButNotEditable)
{
    sim.Setup().GetActiveGroup()->SetRoomProfile (1);
    sim->PublishView();
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    auto* lowShelf1 = editor->GetFilterColumn().GetRowForIndex (0);
    auto* lowShelf2 = editor->GetFilterColumn().GetRowForIndex (1);
    ASSERT_TRUE (lowShelf1 != nullptr && lowShelf2 != nullptr);
    Render (*lowShelf1);
    Render (*lowShelf2);
    EXPECT_FALSE (lowShelf1->GetGainBox().isEnabled());
    EXPECT_FALSE (lowShelf1->GetFrequencyBox().isEnabled());
    EXPECT_TRUE (lowShelf2->GetGainBox().isEnabled());
    float f = 0, g = 0;
    LeftModel()->GetLowShelf (0, f, g);
    EXPECT_DOUBLE_EQ (lowShelf1->GetFrequencyBox().getValue(), juce::roundToInt (f));

    // The profile let go: the row follows the copy and can be edited again.
    bool done = false;
    sim->RequestSetupChange (sim->View().SetupId(), SetupChange { "no profile", [] (SystemSetup& setup)
    {
        setup.GetActiveGroup()->SetRoomProfile (0);
        return true;
    } }, [&done] (bool) { done = true; });
    ASSERT_TRUE (PumpUntilTrue ([&done] { return done; }, "the profile let go"));
    RunPostedMessages();
    EXPECT_TRUE (lowShelf1->GetGainBox().isEnabled());
    EXPECT_FALSE (lowShelf1->IsUnderProfile());
}
}

TEST_F (AcousticEditorWindow, TheFilterRowsFillTheSpaceBelowTheGraphUnderHeadingsThatStay)
{
    auto* editor = OpenEditorByEditClick();
    ASSERT_NE (editor, nullptr);
    auto* w = editor->findParentComponentOfClass<WindowWrapper>();
    ASSERT_NE (w, nullptr);
    auto& column = editor->GetFilterColumn();
    auto& view = column.GetRowView();
    const int rowCount = column.GetRowCount();
    ASSERT_GT (rowCount, 10);

    // The window stays on the screen and is no shorter than other pop-ups.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_TRUE (display->userArea.contains (w->getBounds())) << w->getBounds().toString();
    EXPECT_GE (w->getHeight(), Utils::kPopUpHeight);

    // At the editor's width no sideways scrolling: every row's Q box lies
    // inside the visible width.
    EXPECT_FALSE (view.getHorizontalScrollBar().isVisible());
    auto* first = column.GetRow (0);
    const auto qInView = view.getLocalArea (&first->GetQBox(), first->GetQBox().getLocalBounds());
    EXPECT_LE (qInView.getRight(), view.getMaximumVisibleWidth());

    // Every row whose top lies in the view is shown whole up to the view's
    // height; the vertical bar shows exactly when some row does not fit.
    const int fits = (view.getHeight() + FilterContainerComponent::kRowPitch - FilterControlComponent::kHeight)
                     / FilterContainerComponent::kRowPitch;
    EXPECT_GE (fits, 8) << "view height " << view.getHeight();
    EXPECT_EQ (view.getVerticalScrollBar().isVisible(), fits < rowCount);

    // Scrolled to the last row, the headings are where they were, above the rows.
    const auto headingOnScreen = column.GetHeaderBounds().translated (column.getScreenX(), column.getScreenY());
    auto* last = column.GetRow (rowCount - 1);
    view.setViewPosition (0, last->getBottom());
    RunPostedMessages();
    EXPECT_EQ (column.GetHeaderBounds().translated (column.getScreenX(), column.getScreenY()), headingOnScreen);
    EXPECT_LT (headingOnScreen.getBottom(), view.getScreenY() + 1);
    EXPECT_TRUE (view.getScreenBounds().contains (last->getScreenBounds())) << last->getScreenBounds().toString();
    SaveScreenshot (Render (*w), "acoustic_editor_rows_scrolled");
    view.setViewPosition (0, 0);
    RunPostedMessages();
    SaveScreenshot (Render (*w), "acoustic_editor_rows");
}
