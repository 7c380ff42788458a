// A page moves on through the navigator it is shown in, never through the
// main window: the group editor on the demo setup, inside a fake navigator
// and no window, asks for the calibration page on Confirm Group, the layout
// wizard on Previous and the main view on Cancel, and asks for nothing when
// its Confirm is refused (the name of the demo's other group). The
// calibration page's Skip asks for the phase step when the group has a
// subwoofer; a page in no navigator says so in the log and moves nowhere.

#include "controller/ControllerTestSupport.h"
#include "controller/core/SystemSetup.h"
#include "sim/SimulatedScenario.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/main/PageNavigator.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace
{

struct FakeNavigator final : public juce::Component, public PageNavigator
{
    juce::StringArray moves;

    void ShowMainView() override { moves.add ("main view"); }
    void ShowMainPage() override { moves.add ("main page"); }
    void ShowLayoutWizard() override { moves.add ("layout wizard"); }
    void ShowGroupEditor() override { moves.add ("group editor"); }
    void ShowCalibration() override { moves.add ("calibration"); }
    void ShowPhaseAlignment() override { moves.add ("phase alignment"); }
    void ShowWooferSystem() override { moves.add ("woofer system"); }
    void ShowAcousticEditor (const juce::String&, bool) override { moves.add ("acoustic editor"); }
    void SetContent (std::unique_ptr<juce::Component> page) override { moves.add ("page " + page->getName()); }
    juce::Component* GetContent() const override { return nullptr; }
};

template <typename Type>
Type* FindChild (juce::Component& parent, const std::function<bool (Type&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && matches (*typed))
            return typed;
        if (auto* found = FindChild<Type> (*child, matches))
            return found;
    }
    return nullptr;
}

juce::Button& ButtonNamed (juce::Component& page, const juce::String& text)
{
    auto* button = FindChild<juce::Button> (page, [&] (juce::Button& b) { return b.getButtonText() == text; });
    if (button == nullptr)
        throw std::runtime_error (("no button " + text).toStdString());
    return *button;
}

// The demo setup, loaded from a copy of its file, on the simulated network.
class DemoSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo-placed.json"), sim.network), "");
        sim->SetUi (&ui);
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->LoadLastUsedSetup();
        ASSERT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        setupFile = copy;
    }

    SimController sim;
    RecordingUi ui;
    juce::File setupFile;
};

class PageNavigation : public DemoSetup
{
protected:
    void SetUp() override
    {
        DemoSetup::SetUp();
        page = std::make_unique<EditGroupComponent> (*sim);
        navigator.setSize (900, 600);
        navigator.addAndMakeVisible (*page);
    }

    void TearDown() override
    {
        page.reset();
    }

    // The page lets the click end before it moves on, and moves once what
    // it asked behind the window was made.
    juce::StringArray Press (const juce::String& text)
    {
        ButtonNamed (*page, text).triggerClick();
        RunPostedMessages();
        EXPECT_TRUE (AllSent (*sim));
        return navigator.moves;
    }

    FakeNavigator navigator;
    std::unique_ptr<EditGroupComponent> page;
};

TEST_F (PageNavigation, GroupEditorAsksItsNavigatorForTheNextPage)
{
    struct Case
    {
        const char* button;
        const char* move;
    };
    for (auto c : { Case { "Confirm Group", "calibration" }, Case { "Previous", "layout wizard" }, Case { "Cancel", "main view" } })
    {
        navigator.moves.clear();
        EXPECT_EQ (Press (c.button), juce::StringArray (c.move)) << c.button;
    }
}

TEST_F (PageNavigation, RefusedConfirmStaysOnThePage)
{
    // demo.kjv holds the groups "Stereo" and "LCR with Sub".
    auto& setup = sim.Setup();
    const auto shown = setup.GetActiveGroup()->GetName();
    const juce::String other = shown == "Stereo" ? "LCR with Sub" : "Stereo";
    auto* name = FindChild<juce::TextEditor> (*page, [&] (juce::TextEditor& e) { return e.getText() == shown; });
    ASSERT_NE (name, nullptr) << "the group's name box";
    name->setText (other, false);

    EXPECT_TRUE (Press ("Confirm Group").isEmpty());
    EXPECT_EQ (ui.messages, juce::StringArray ("Info: Group name exists, please type in an unique name."));
}

// demo.kjv's second group, "LCR with Sub", has the subwoofer K226A;
// neither group has a woofer extension.
constexpr int kLcrWithSub = 2;

class CalibrationSteps : public DemoSetup
{
protected:
    void SetUp() override
    {
        DemoSetup::SetUp();
        sim->ActivateGroup (kLcrWithSub, false);
        ASSERT_EQ (sim.Setup().GetActiveGroup()->GetName(), "LCR with Sub");
        // The page reads the copy the bus side publishes.
        sim->PublishView();
        page = std::make_unique<CalibrateComponent> (*sim, nullptr);
        page->setSize (900, 600);
    }

    void TearDown() override
    {
        page.reset();
    }

    void PressSkip()
    {
        ButtonNamed (*page, "Skip Trimora").triggerClick();
        RunPostedMessages();
    }

    std::unique_ptr<CalibrateComponent> page;
};

TEST_F (CalibrationSteps, SkipAsksTheNavigatorForThePhaseStep)
{
    FakeNavigator navigator;
    navigator.setSize (900, 600);
    navigator.addAndMakeVisible (*page);
    const auto before = setupFile.loadFileAsString();

    PressSkip();

    EXPECT_EQ (navigator.moves, juce::StringArray ("phase alignment"));
    EXPECT_EQ (setupFile.loadFileAsString(), before) << "the phase step writes the setup, not this one";
    EXPECT_TRUE (ui.messages.isEmpty()) << ui.messages.joinIntoString (" | ");
    page.reset();
}

TEST_F (CalibrationSteps, APageInNoNavigatorSaysSoAndMovesNowhere)
{
    const auto before = setupFile.loadFileAsString();
    LogCapture log;

    PressSkip();

    EXPECT_TRUE (log.Contains ("is shown in no navigator")) << log.Lines().joinIntoString ("\n");
    EXPECT_TRUE (log.Contains ("Trimora")) << "the line names the page";
    EXPECT_EQ (setupFile.loadFileAsString(), before) << "the step was not skipped to the end of the wizard";
    EXPECT_TRUE (ui.messages.isEmpty()) << ui.messages.joinIntoString (" | ");
}

} // namespace
