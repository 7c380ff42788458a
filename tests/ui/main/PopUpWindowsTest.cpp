// Pop-up windows of the shell in real windows: one window per editor of a
// loudspeaker, the list that closing all windows works through, the
// content's life bound to its window, and pop-ups, dialogs, call-outs and
// progress windows opening over the program's window and inside it.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "ui/main/PopUpWindows.h"
#include "ui/support/WhileABoxIsUp.h"
#include "ui/main/SizedPage.h"
#include "ui/main/WorkerProgressWindow.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>

namespace
{

// Content that counts how many of its kind are alive and may carry a key.
class CountedContent : public juce::Component,
                       public SingleWindowContent
{
public:
    explicit CountedContent (juce::String keyToUse = {}, std::set<CountedContent*>* aliveSet = nullptr)
        : key (std::move (keyToUse)), alive (aliveSet)
    {
        if (alive != nullptr)
            alive->insert (this);
    }
    ~CountedContent() override
    {
        if (alive != nullptr)
            alive->erase (this);
    }

    juce::String GetWindowKey() const override { return key; }

    const juce::String key;

private:
    std::set<CountedContent*>* alive;
};

class PopUpWindows : public ::testing::Test
{
protected:
    // Other tests in the process may leave windows or closed windows' empty
    // entries in the list; each test here starts from an empty list.
    void SetUp() override { Utils::CloseAllWindows(); }

    void TearDown() override
    {
        Utils::CloseAllWindows();
        EXPECT_TRUE (alive.empty()) << "content outlived its window";
    }

    WindowWrapper* Show (const juce::String& key, const char* title = "Acoustic Editor", int width = 700)
    {
        return Utils::ShowInWindow (std::make_unique<CountedContent> (key, &alive), title, width);
    }

    static int OpenWindows()
    {
        int n = 0;
        for (auto& w : Utils::GetWindowList())
            n += w != nullptr ? 1 : 0;
        return n;
    }

    std::set<CountedContent*> alive;
};

TEST_F (PopUpWindows, SameKeyBringsTheOpenWindowBackOtherKeysOpenTheirOwn)
{
    struct Request
    {
        const char* key;
        int expectedWindow;   // index of the window that shows it
    };
    // Two editors of different loudspeakers, the first asked for again, the
    // profiler twice, and contents without a key that always get a window.
    const Request requests[] = {
        { "AcousticEditor:2000101", 0 },
        { "AcousticEditor:2000102", 1 },
        { "AcousticEditor:2000101", 0 },
        { "Profiler", 2 },
        { "Profiler", 2 },
        { "", 3 },
        { "", 4 },
    };

    std::vector<WindowWrapper*> shown;
    for (const auto& r : requests)
    {
        auto* window = Show (r.key);
        ASSERT_NE (window, nullptr) << r.key;
        if ((int) shown.size() == r.expectedWindow)
            shown.push_back (window);
        EXPECT_EQ (window, shown[(size_t) r.expectedWindow]) << r.key;
    }

    EXPECT_EQ (OpenWindows(), 5);
    EXPECT_EQ (alive.size(), 5u) << "a content that found its window open must be deleted unused";
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ (Utils::GetWindowList()[i].getComponent(), shown[i]) << "windows are listed in opening order";
}

TEST_F (PopUpWindows, WindowIsPlacedBesideTheActiveWindowAtTheGivenWidthAndFixedHeight)
{
    auto* window = Show ("", "Store Settings", 640);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 640);
    EXPECT_EQ (window->getHeight(), Utils::kPopUpHeight);
    EXPECT_EQ (window->getName(), "Store Settings");
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isResizable());
    EXPECT_FALSE (window->isUsingNativeTitleBar());

    // The content keeps the window's size: a content that grows does not resize it.
    window->getContentComponent()->setSize (1200, 900);
    EXPECT_EQ (window->getWidth(), 640);
    EXPECT_EQ (window->getHeight(), Utils::kPopUpHeight);
}

TEST_F (PopUpWindows, PositionFollowsTheWindowTheUserIsIn)
{
    const juce::Rectangle<int> display { 0, 30, 1280, 770 };
    EXPECT_EQ (Utils::PopUpPosition (nullptr, display), juce::Point<int> (20, 50));

    juce::DocumentWindow active ("active", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    active.setBounds (300, 200, 400, 300);
    EXPECT_EQ (Utils::PopUpPosition (&active, display), active.getScreenPosition() + juce::Point<int> (20, 20));
}

TEST_F (PopUpWindows, CloseAllAfterTheUserClosedOneDeletesTheRestAndEmptiesTheList)
{
    auto* first = Show ("A");
    auto* second = Show ("B");
    Show ("C");
    ASSERT_EQ (alive.size(), 3u);

    // The user presses the close button of the second window.
    second->closeButtonPressed();
    EXPECT_EQ (alive.size(), 2u) << "closing a window deletes its content";
    ASSERT_EQ (Utils::GetWindowList().size(), 3u) << "a closed window stays an empty entry";
    EXPECT_EQ (Utils::GetWindowList()[1].getComponent(), nullptr);
    EXPECT_EQ (Utils::GetWindowList()[0].getComponent(), first);

    Utils::CloseAllWindows();
    EXPECT_TRUE (alive.empty());
    EXPECT_TRUE (Utils::GetWindowList().empty());

    // A key whose window was closed opens a new window.
    Show ("A");
    EXPECT_EQ (OpenWindows(), 1);
}

// The close button of a window whose content's code waits below a box it
// opened (a real progress window here): the window and its content stay
// until the box has gone, then the window goes.
TEST_F (PopUpWindows, AWindowClosedWhileABoxIsUpGoesOnceTheBoxHasGone)
{
    const juce::Component::SafePointer<WindowWrapper> window (Show ("A"));
    ASSERT_NE (window, nullptr);
    size_t contentWhileUp = 0;
    ASSERT_TRUE (WhileAProgressWindowIsUp ("Storing", [&]
    {
        if (window != nullptr)
            window->closeButtonPressed();
        contentWhileUp = alive.size();
    }));
    EXPECT_EQ (contentWhileUp, 1u) << "the content was deleted under the code waiting for its box";
    EXPECT_NE (window, nullptr);
    EXPECT_TRUE (PumpUntilTrue ([&] { return window == nullptr && alive.empty(); }, "the window gone"));
}

TEST_F (PopUpWindows, DialogIsCentredOnTheMainDisplayAndNotClosedWithThePopUps)
{
    std::set<CountedContent*> dialogContent;
    juce::Component::SafePointer<juce::DialogWindow> dialog =
        Utils::LaunchDialog (std::make_unique<CountedContent> ("", &dialogContent), "MIDI Settings", 500, 400);
    ASSERT_NE (dialog, nullptr);

    // The content keeps its whole size; the title bar comes on top of it.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    ASSERT_NE (dialog->getContentComponent(), nullptr);
    EXPECT_EQ (dialog->getContentComponent()->getWidth(), 500);
    EXPECT_EQ (dialog->getContentComponent()->getHeight(), 400);
    EXPECT_GT (dialog->getHeight(), 400);
    EXPECT_LE (dialog->getBounds().getCentre().getDistanceFrom (area.getCentre()), 1);
    EXPECT_EQ (dialog->getName(), "MIDI Settings");
    EXPECT_TRUE (dialog->isCurrentlyModal());

    Utils::CloseAllWindows();
    EXPECT_NE (dialog, nullptr) << "dialogs are not pop-up windows";
    EXPECT_EQ (dialogContent.size(), 1u);

    // Once dismissed it deletes itself with its content.
    dialog->exitModalState (0);
    EXPECT_TRUE (PumpUntilTrue ([&] { return dialog == nullptr; }, "the dialog gone"));
    EXPECT_TRUE (dialogContent.empty());
}

TEST_F (PopUpWindows, DialogCentresOnTheProgramsWindow)
{
    juce::DocumentWindow program ("TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    program.setBounds (60, 80, 700, 560);
    program.setVisible (true);
    program.toFront (true);
    ASSERT_TRUE (PumpUntilTrue ([&] { return Utils::ProgramWindow() == &program; }, "the program's window in front"));

    std::set<CountedContent*> dialogContent;
    juce::Component::SafePointer<juce::DialogWindow> dialog =
        Utils::LaunchDialog (std::make_unique<CountedContent> ("", &dialogContent), "About TQX", 484, 438);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getContentComponent()->getHeight(), 438) << "the picture is not cut";
    EXPECT_LE (dialog->getBounds().getCentre().getDistanceFrom (program.getBounds().getCentre()), 1);
    dialog->exitModalState (0);
    PumpUntilTrue ([&] { return dialog == nullptr; }, "the dialog gone");
}

TEST_F (PopUpWindows, NoContentShowsNothing)
{
    EXPECT_EQ (Utils::ShowInWindow (nullptr, "x", 100), nullptr);
    EXPECT_EQ (Utils::LaunchDialog (nullptr, "x", 100, 100), nullptr);
    EXPECT_TRUE (Utils::GetWindowList().empty());
}


// ---- over the program's window and inside it ---------------------------------------------------

class OverTheProgramsWindow : public PopUpWindows
{
protected:
    void SetUp() override
    {
        PopUpWindows::SetUp();
        // A program window smaller than the pop-ups, with room on the screen
        // right of it (where a box placed on the screen would go).
        program.setContentNonOwned (&page, true);
        program.setBounds (100, 60, 760, 640);
        program.setVisible (true);
        program.toFront (true);
        ASSERT_TRUE (PumpUntilTrue ([&] { return Utils::ProgramWindow() == &program; }, "the program's window in front"));
    }

    void TearDown() override
    {
        for (auto& box : boxes)
            if (box != nullptr)
                box->dismiss();
        PumpUntilTrue ([&] { return std::all_of (boxes.begin(), boxes.end(), [] (auto& b) { return b == nullptr; }); }, "the boxes gone");
        program.clearContentComponent();
        PopUpWindows::TearDown();
    }

    ::testing::AssertionResult Inside (const juce::Component& c) const
    {
        const auto outer = program.getScreenBounds(), bounds = c.getScreenBounds();
        if (outer.contains (bounds))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << bounds.toString() << " is not inside the program's window " << outer.toString();
    }

    juce::Component page;
    juce::DocumentWindow program { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
    std::vector<juce::Component::SafePointer<juce::CallOutBox>> boxes;
};

// A content that may be made smaller, down to its own minimum (as the store
// dialog may).
class ShrinkableContent final : public CountedContent,
                                public SizedPage
{
public:
    using CountedContent::CountedContent;
    juce::Point<int> GetMinimumSize() const override { return { 700, 560 }; }
};

TEST_F (OverTheProgramsWindow, PopUpsAndDialogsOpenInsideIt)
{
    // What the window shows, below its title bar: the title and its buttons
    // stay free.
    const auto area = page.getScreenBounds();
    ASSERT_GT (area.getY(), program.getScreenY());
    std::set<CountedContent*> dialogContent;
    juce::Component::SafePointer<juce::DialogWindow> dialog =
        Utils::LaunchDialog (std::make_unique<CountedContent> ("", &dialogContent), "MIDI Settings", 500, 400);
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (area.contains (dialog->getScreenBounds())) << dialog->getScreenBounds().toString() << " in " << area.toString();
    EXPECT_LE (dialog->getBounds().getCentre().getDistanceFrom (program.getBounds().getCentre()), 1);
    dialog->exitModalState (0);
    PumpUntilTrue ([&] { return dialog == nullptr; }, "the dialog gone");

    // The store dialog is 800 wide: at 20 pixels from the corner of a window
    // 760 wide it would reach 60 pixels past the right edge. It may be made
    // narrower, and is; 20 pixels below the window's corner is on its title
    // bar, so it goes just below that.
    auto* store = Utils::ShowInWindow (std::make_unique<ShrinkableContent> ("", &alive), "Store Group Settings to the Monitors", 800);
    ASSERT_NE (store, nullptr);
    EXPECT_TRUE (area.contains (store->getScreenBounds())) << store->getScreenBounds().toString() << " in " << area.toString();
    EXPECT_EQ (store->getWidth(), area.getWidth());
    EXPECT_EQ (store->getY(), juce::jmax (program.getY() + Utils::kPopUpOffset, area.getY()));

    // An editor that keeps its size (900) lies over the window from its left
    // edge, below its title bar.
    Utils::CloseAllWindows();
    program.toFront (true);
    ASSERT_TRUE (PumpUntilTrue ([&] { return Utils::ProgramWindow() == &program; }, "the program's window in front"));
    auto* editor = Show ("editor of 2000101", "Acoustic Editor", 900);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getX(), area.getX());
    EXPECT_EQ (editor->getY(), juce::jmax (program.getY() + Utils::kPopUpOffset, area.getY()));
}

TEST_F (OverTheProgramsWindow, ACallOutAtTheRightEdgeOpensInsideAndEscapeClosesIt)
{
    // A loudspeaker's cell in the right column of the page.
    juce::Component cell;
    page.addAndMakeVisible (cell);
    cell.setBounds (page.getWidth() - 90, 200, 80, 80);
    std::set<CountedContent*> panels;
    auto panel = std::make_unique<CountedContent> ("", &panels);
    panel->setSize (250, 475);
    auto* shownPanel = panel.get();
    auto& box = Utils::ShowCallOut (std::move (panel), cell.getScreenBounds(), cell);
    boxes.emplace_back (&box);
    RunPostedMessages();
    EXPECT_TRUE (Inside (box));
    EXPECT_TRUE (box.getScreenBounds().expanded (30).intersects (cell.getScreenBounds())) << "it still points at the cell";
    EXPECT_FALSE (shownPanel->getScreenBounds().intersects (cell.getScreenBounds())) << "beside the cell, not over it";
    EXPECT_LT (shownPanel->getScreenBounds().getRight(), cell.getScreenX()) << "on its left, where there is room";

    // Escape, pressed while the program's window has the keys, closes it as
    // a click outside does (and with it the panel).
    auto* peer = program.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (PumpUntilTrue ([&] { return panels.empty(); }, "the call-out closed"));
    cell.getParentComponent()->removeChildComponent (&cell);
}

// The device call-out of a loudspeaker at the page's right edge, in the
// main window at its default size: it keeps off the window's title bar and
// its buttons (close, minimise), which stay where the user reaches them.
TEST_F (OverTheProgramsWindow, ACallOutKeepsOffTheTitleBarAndItsButtons)
{
    program.setBounds (100, 60, 900, 678);
    RunPostedMessages();
    juce::Component cell;
    page.addAndMakeVisible (cell);
    cell.setBounds (page.getWidth() - 150, 60, 80, 80);
    std::set<CountedContent*> panels;
    auto panel = std::make_unique<CountedContent> ("", &panels);
    panel->setSize (250, 515);   // as tall as a loudspeaker's information panel
    auto& box = Utils::ShowCallOut (std::move (panel), cell.getScreenBounds(), cell);
    boxes.emplace_back (&box);
    RunPostedMessages();
    EXPECT_TRUE (Inside (box));
    EXPECT_GE (box.getScreenY(), page.getScreenY()) << "the title bar (" << program.getScreenY() << " to " << page.getScreenY()
                                                    << ") is not covered: the box begins at " << box.getScreenY();
    int titleButtons = 0;
    for (auto* child : program.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
        {
            ++titleButtons;
            EXPECT_FALSE (box.getScreenBounds().intersects (button->getScreenBounds())) << button->getName();
        }
    }
    EXPECT_EQ (titleButtons, 3) << "close, minimise and maximise";
    EXPECT_TRUE (box.getScreenBounds().expanded (30).intersects (cell.getScreenBounds())) << "it still points at the cell";
    SaveScreenshot (RenderDesktop(), "call-out-right-edge");
    box.dismiss();
    EXPECT_TRUE (PumpUntilTrue ([&] { return panels.empty(); }, "the call-out closed"));
    cell.getParentComponent()->removeChildComponent (&cell);
}

// A progress window (the optimisation's, with its graph) opens centred over
// the program's window, not the screen, and keeps inside it as its texts grow.
class GraphProgressWindow final : public WorkerProgressWindow
{
public:
    GraphProgressWindow() : WorkerProgressWindow ("Optimizing", true, true, "Cancel")
    {
        graph.setSize (600, 200);
        getAlertWindow()->addCustomComponent (&graph);
    }
    ~GraphProgressWindow() override { getAlertWindow()->removeCustomComponent (0); }

    void run() override
    {
        while (! threadShouldExit())
            juce::Thread::sleep (5);
    }
    void threadComplete (bool) override { completed = true; }

    std::atomic<bool> completed { false };

private:
    juce::Component graph;
};

TEST_F (OverTheProgramsWindow, AProgressWindowOpensCentredOverItAndStaysInside)
{
    auto window = std::make_unique<GraphProgressWindow>();
    window->launchThread();
    auto* alert = window->getAlertWindow();
    ASSERT_TRUE (PumpUntilTrue ([&] { return alert->isVisible(); }, "the window shown"));
    EXPECT_TRUE (Inside (*alert));
    EXPECT_LE (std::abs (alert->getBounds().getCentreX() - program.getBounds().getCentreX()), 1);

    // A status so long that the framework would widen the window beyond the
    // program's: its lines are broken where the window leaves room, and the
    // window stays inside the program's, the whole status said.
    const auto status = juce::String::repeatedString ("Optimierung des Lautsprechers hinten links ", 16).trim();
    window->setStatusMessage (status);
    ASSERT_TRUE (PumpUntilTrue ([&] { return MessageOf (*alert) == status; }, "the long status shown"));
    EXPECT_LE (alert->getWidth(), program.getWidth()) << "its lines broken to fit";
    EXPECT_TRUE (Inside (*alert));

    window->RequestStop();
    EXPECT_TRUE (PumpUntilTrue ([&] { return window->completed.load(); }, "the worker ended"));
}
}
