// TQX4 ended while a window that works for the controller is up: the room
// calibration of the demo control room as a user starts it (Group Preset >
// Calibrate, Local Trimora, Start), then the system's stop request, an
// interrupt or the window's close button while the loudspeakers are measured
// or while the local optimiser runs. The program ends by its ordinary road:
// exit code 0, the log's last line written, no optimiser left running, the
// setup file whole.

#include "AppUnderTest.h"

#include "app/HidBackend.h"
#include "sim/cloud/CloudStandIn.h"
#include "ui/calibration/MeasurementProgressWindow.h"
#include "ui/calibration/OptimizationProgressWindow.h"

#include <gtest/gtest.h>

#include <dirent.h>

namespace
{
enum class Stage { measuring, optimising };
enum class End { stopSignal, interrupt, closeButton };

struct EndCase
{
    const char* name;
    Stage stage;
    End end;
};

void PrintTo (const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

// The processes whose parent is pid and whose name is name.
int ChildrenNamed (pid_t pid, const std::string& name)
{
    int found = 0;
    if (auto* proc = opendir ("/proc"))
    {
        while (auto* entry = readdir (proc))
        {
            const juce::String id (entry->d_name);
            if (! id.containsOnly ("0123456789"))
                continue;
            const auto stat = juce::File ("/proc/" + id + "/stat").loadFileAsString();
            // "pid (comm) state ppid ..."
            const auto comm = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
            const auto rest = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
            if (comm == juce::String (name) && rest.size() > 2 && rest[2].getIntValue() == (int) pid)
                ++found;
        }
        closedir (proc);
    }
    return found;
}

class EndDuringCalibration : public ::testing::TestWithParam<EndCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x.IsOpen()) << "needs a display (scripts/test.sh starts a virtual one)";
        ASSERT_TRUE (juce::File (TQX4_APP_PATH).existsAsFile()) << TQX4_APP_PATH;
        ASSERT_TRUE (juce::File (TQX_OPTIMISER_DIR).getChildFile ("zelbor").existsAsFile()) << TQX_OPTIMISER_DIR;
        ASSERT_TRUE (cloud.Start());
        // The microphone's correction file is there already, as after an
        // earlier calibration.
        const auto microphones = profile.Microphones();
        ASSERT_TRUE (microphones.createDirectory());
        ASSERT_TRUE (microphones.getChildFile ("KestrovK241A204711.txt").replaceWithText ("20 0\n20000 0\n"));
    }

    std::unique_ptr<Process> Launch()
    {
        auto env = ProgramEnvironment (profile, cloud.GetBaseUrl(), juce::String (TQX_SCENARIO_DIR) + "/room-calibration.json");
        env["TQX4_OPTIMIZER_DIR"] = TQX_OPTIMISER_DIR;
        // The optimiser works until it is ended.
        env["TQX4_OPTIMIZER_SCENARIO"] = "hang";
        env[HidBackend::kJournalVariable] = Journal().getFullPathName().toStdString();
        return std::make_unique<Process> (TQX4_APP_PATH, env, profile.Output());
    }

    juce::File Journal() const { return profile.home.folder.getChildFile ("journal.txt"); }
    juce::File SetupFile() const { return profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/room-calibration.kjv"); }
    int Writes() const { return profile.CountLogLines ("\tWriting compeleted."); }

    // A menu bar item, then an item of its menu, until done() holds; a
    // click a busy program missed is made again.
    ::testing::AssertionResult ChooseFromMenu (Process& app, const XWindowInfo& window, juce::Point<int> barItem, int itemY,
                                               const std::function<bool()>& done)
    {
        const auto menuBelow = [&] () -> std::optional<XWindowInfo>
        {
            const auto item = window.bounds.getPosition() + barItem;
            for (auto& w : x.TopLevelWindows())
                if (w.pid == app.Pid() && w.viewable && w.id != window.id && std::abs (w.bounds.getX() - item.x) < 120
                    && w.bounds.getY() > item.y - 20 && w.bounds.getY() < item.y + 80 && w.bounds.getHeight() > 40)
                    return w;
            return std::nullopt;
        };
        return RepeatUntil ([&]
        {
            if (auto menu = menuBelow())
            {
                juce::Thread::sleep (400);   // a person reads the menu before choosing
                return ClickAt (menu->bounds.getPosition() + juce::Point<int> (30, itemY));
            }
            return ClickAt (window.bounds.getPosition() + barItem);
        }, done, 5000, "the menu item chosen");
    }

    XDisplay x;
    Profile profile;
    CloudStandIn cloud;
};
}

TEST_P (EndDuringCalibration, TheProgramEndsByItsOrdinaryRoad)
{
    const auto& c = GetParam();
    auto app = Launch();
    std::optional<XWindowInfo> window;
    ASSERT_TRUE (WaitUntilShown ([&] { return (window = x.Find (app->Pid(), kMainWindowTitle)).has_value() || ! app->IsRunning(); },
                                 "the main window"));
    ASSERT_TRUE (window.has_value()) << profile.Output().loadFileAsString();
    ASSERT_TRUE (WaitUntilShown ([&] { return profile.LogContains ("Loudspeakers online: 4"); }, "the four loudspeakers"))
        << profile.LogFile().loadFileAsString();
    ASSERT_TRUE (WaitUntilShown ([&] { return ! x.Find (app->Pid(), kSplashTitle).has_value(); }, "the splash gone"));
    window = x.Find (app->Pid(), kMainWindowTitle);
    ASSERT_TRUE (window.has_value());

    // Group Preset > Calibrate, its fourth item: the setup is written, then
    // the calibration page comes.
    const int writesBefore = Writes();
    ASSERT_TRUE (ChooseFromMenu (*app, *window, { 108, 38 }, 75, [&] { return Writes() > writesBefore; }))
        << profile.LogFile().loadFileAsString();
    ASSERT_TRUE (SetupFile().existsAsFile());
    const auto setupBefore = SetupFile().loadFileAsString();

    // The group was last calibrated in the cloud, so the page offers Cloud
    // Trimora 2 first: Local Trimora is the method list's second choice.
    const auto page = window->bounds.getPosition() + juce::Point<int> (1, 51);
    const auto methodList = page + juce::Point<int> (75, 202);
    const auto listShown = [&] () -> std::optional<XWindowInfo>
    {
        for (auto& w : x.TopLevelWindows())
            if (w.pid == app->Pid() && w.viewable && w.id != window->id && std::abs (w.bounds.getX() - methodList.x) < 120
                && w.bounds.getY() > methodList.y - 60 && w.bounds.getY() < methodList.y + 60 && w.bounds.getHeight() > 20)
                return w;
        return std::nullopt;
    };
    bool picked = false;
    ASSERT_TRUE (RepeatUntil ([&]
    {
        if (auto list = listShown())
        {
            juce::Thread::sleep (400);   // a person reads the list before choosing
            picked = ClickAt (list->bounds.getPosition() + juce::Point<int> (30, list->bounds.getHeight() * 3 / 4));
            return picked;
        }
        return ClickAt (methodList);
    }, [&] { return picked && ! listShown().has_value(); }, 5000, "Local Trimora chosen"));
    ScreenshotOfScreen ("app-end-during-calibration-local-chosen");

    // Start Calibration, below the page's choices; the question whether the
    // microphone stands where it should is answered with Start (Return).
    const auto startAsked = [&] { return x.Find (app->Pid(), "Start Trimora").has_value(); };
    const auto clicked = RepeatUntil ([&] { return ClickAt (page + juce::Point<int> (75, 326)); }, startAsked, 5000,
                                      "the question before the measurement");
    if (! clicked)
        ScreenshotOfScreen ("app-end-during-calibration-no-start");
    ASSERT_TRUE (clicked) << profile.LogFile().loadFileAsString();
    ScreenshotOfScreen ("app-end-during-calibration-start");
    const auto measuring = [&] { return x.Find (app->Pid(), MeasurementProgressWindow::kTitle).has_value(); };
    ASSERT_TRUE (RepeatUntil ([&]
    {
        const auto box = x.Find (app->Pid(), "Start Trimora");
        return ! box.has_value() || RunTool ({ "xdotool", "windowfocus", "--sync", juce::String ((juce::int64) box->id),
                                               "sleep", "0.3", "key", "Return" });
    }, measuring, 5000, "the measurement")) << profile.LogFile().loadFileAsString();

    if (c.stage == Stage::optimising)
    {
        // The measurement hands over to the optimiser, which is left working.
        ASSERT_TRUE (WaitUntilShown ([&] { return x.Find (app->Pid(), OptimizationProgressWindow::kTitle).has_value()
                                                  && ChildrenNamed (app->Pid(), "zelbor") == 1; },
                                     "the optimiser working in its window"))
            << profile.LogFile().loadFileAsString().getLastCharacters (4000);
        ScreenshotOfScreen ("app-end-during-optimisation");
    }
    else
    {
        // A loudspeaker is being measured: its capture is on the bus.
        ASSERT_TRUE (WaitUntilShown ([&] { return Journal().loadFileAsString().contains (" 05 05 "); }, "a capture requested"));
        ScreenshotOfScreen ("app-end-during-measurement");
    }

    switch (c.end)
    {
        case End::stopSignal:  app->Signal (SIGTERM); break;
        case End::interrupt:   app->Signal (SIGINT); break;
        case End::closeButton:
            // On a calibration page the close button brings the main view
            // back; there it ends the program. A user presses it again.
            EXPECT_TRUE (RepeatUntil ([&]
            {
                x.RequestClose (window->id);
                return true;
            }, [&] { return ! app->IsRunning(); }, 5000, "the program ended by its close button"));
            break;
    }
    const auto code = app->WaitForExit();
    ASSERT_TRUE (code.has_value()) << "still running; log:\n" << profile.LogFile().loadFileAsString().getLastCharacters (4000);
    EXPECT_EQ (*code, 0) << profile.Output().loadFileAsString().getLastCharacters (4000) << "\nlog:\n"
                         << profile.LogFile().loadFileAsString().getLastCharacters (4000);

    // Shutdown ran to its end: its last line, the window's end told, the
    // optimiser ended with the program, the setup written whole, the
    // calibration not taken.
    const auto lines = profile.LogLines();
    EXPECT_TRUE (lines.joinIntoString ("\n").trimEnd().fromLastOccurrenceOf ("\n", false, false).startsWith ("shutdown at: "))
        << profile.LogFile().loadFileAsString().getLastCharacters (4000);
    EXPECT_TRUE (profile.LogContains ("A progress window was still open as the controller ended"))
        << profile.LogFile().loadFileAsString().getLastCharacters (4000);
    EXPECT_EQ (ChildrenNamed (app->Pid(), "zelbor"), 0);
    // Whole: both groups, each to its end line, as the file was before.
    const auto setup = SetupFile().loadFileAsString();
    const auto count = [] (const juce::String& text, const juce::String& line)
    {
        int n = 0;
        for (auto& l : juce::StringArray::fromLines (text))
            n += l == line ? 1 : 0;
        return n;
    };
    EXPECT_EQ (count (setup, "Group_Name:LCR with Sub"), 1) << setup.substring (0, 400);
    EXPECT_EQ (count (setup, "Group_End:"), count (setupBefore, "Group_End:"));
    EXPECT_EQ (count (setupBefore, "Group_End:"), 2);
    EXPECT_TRUE (setup.endsWith ("Group_End:\r\n \r\n")) << setup.getLastCharacters (200);
    EXPECT_EQ (count (setup, "Group_Calibrated:Not calibrated!"), 2) << "no calibration was taken";
}

INSTANTIATE_TEST_SUITE_P (App, EndDuringCalibration, ::testing::Values (
    EndCase { "StopSignalWhileTheOptimiserRuns", Stage::optimising, End::stopSignal },
    EndCase { "InterruptWhileTheOptimiserRuns", Stage::optimising, End::interrupt },
    EndCase { "CloseButtonWhileTheOptimiserRuns", Stage::optimising, End::closeButton },
    EndCase { "StopSignalWhileMeasuring", Stage::measuring, End::stopSignal }),
    [] (const auto& info) { return std::string (info.param.name); });
