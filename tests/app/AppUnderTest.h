#pragma once

#include "network/ThreadRules.h"

// The real TQX4 program as a user starts it: its own profile (HOME), the
// demo network or another scenario, the cloud stand-in, the test's display.
// The test watches its windows on the X server, its log and its files, and
// drives it with the pointer (xdotool) or the window manager's close request.

#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

constexpr const char* kMainWindowTitle = "TQX4  4.1.0";
constexpr const char* kSplashTitle = "Welcome to my app!";

// How often a test looks at the program's files or the screen.
constexpr int kLookEveryMs = 20;

// Looks for a condition for at most timeoutMs; false when the time ran out.
// Only for a step that tries again when it did not work (a click a busy
// program missed) or for something that must not happen: a test waits for a
// state with WaitUntilShown.
inline bool WaitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return WaitUntilTrue (condition, "", timeoutMs, kLookEveryMs);
}

// Waits for a state the program shows in its files or on the screen.
inline ::testing::AssertionResult WaitUntilShown (const std::function<bool()>& holds, const char* what)
{
    return WaitUntilTrue (holds, what, kStateDeadlineMs, kLookEveryMs);
}

// Does act, then looks for done for lookMs, again and again until done holds;
// fails at the state deadline. For a step a busy program can miss and that
// may be repeated while its effect has not come (a click on a box that has
// just come): once done holds, nothing more is done.
inline ::testing::AssertionResult RepeatUntil (const std::function<bool()>& act, const std::function<bool()>& done,
                                               int lookMs, const char* what)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) kStateDeadlineMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return ::testing::AssertionFailure() << "waited " << kStateDeadlineMs << " ms for " << what;
        if (! act())
            return ::testing::AssertionFailure() << "could not act towards " << what;
        WaitUntil (done, lookMs);
    }
    return ::testing::AssertionSuccess();
}

// A program started with an environment of the test's choosing. With
// aTerminal its standard input is a terminal the test types into (Type), as
// a user types into the terminal scripts/run.sh runs it in.
class Process
{
public:
    // Under ThreadSanitizer (TSAN_OPTIONS set for the test) the program gets
    // the same options, its reports written beside its output: a report of
    // the program fails the test (checked when the process object goes).
    Process (const std::string& path, const std::map<std::string, std::string>& environment, const juce::File& output,
             bool aTerminal = false)
        : reportStem (output.getSiblingFile (output.getFileNameWithoutExtension() + "-tsan"))
    {
        auto given = environment;
        if (const char* tsan = std::getenv ("TSAN_OPTIONS"); tsan != nullptr && given.count ("TSAN_OPTIONS") == 0)
            given["TSAN_OPTIONS"] = std::string (tsan) + " log_path=" + reportStem.getFullPathName().toStdString();
        std::string terminalName;
        if (aTerminal)
        {
            terminal = posix_openpt (O_RDWR | O_NOCTTY);
            if (terminal >= 0 && grantpt (terminal) == 0 && unlockpt (terminal) == 0)
                if (const char* name = ptsname (terminal))
                    terminalName = name;
            EXPECT_FALSE (terminalName.empty()) << "no terminal for the program's input";
        }
        std::vector<std::string> env;
        for (auto& [name, value] : given)
            env.push_back (name + "=" + value);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);
        std::string program = path;
        char* argv[] = { program.data(), nullptr };
        const std::string outputPath = output.getFullPathName().toStdString();

        pid = fork();
        if (pid == 0)
        {
            const int fd = open (outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0)
            {
                dup2 (fd, 1);
                dup2 (fd, 2);
            }
            if (! terminalName.empty())
                if (const int in = open (terminalName.c_str(), O_RDWR | O_NOCTTY); in >= 0)
                    dup2 (in, 0);
            execve (program.c_str(), argv, envp.data());
            _exit (127);
        }
    }

    ~Process()
    {
        if (IsRunning())
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
        for (const auto& report : reportStem.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                                   reportStem.getFileName() + ".*"))
            ADD_FAILURE() << "ThreadSanitizer reported in the program:\n" << report.loadFileAsString();
        if (terminal >= 0)
            close (terminal);
    }

    // A line typed into the program's terminal (started with aTerminal).
    bool Type (const std::string& line)
    {
        const std::string text = line + "\n";
        return terminal >= 0 && write (terminal, text.data(), text.size()) == (ssize_t) text.size();
    }

    pid_t Pid() const { return pid; }

    bool IsRunning()
    {
        if (exitStatus.has_value() || pid <= 0)
            return false;
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            return false;
        }
        return true;
    }

    // The exit code, or none when it still runs at the deadline.
    std::optional<int> WaitForExit()
    {
        WaitUntilTrue ([this] { return ! IsRunning(); }, "the program's end");
        return exitStatus;
    }

    void Signal (int signal) { kill (pid, signal); }

private:
    const juce::File reportStem;
    pid_t pid = -1;
    int terminal = -1;
    std::optional<int> exitStatus;
};

struct XWindowInfo
{
    unsigned long id = 0;
    juce::String name;
    long pid = 0;
    juce::Rectangle<int> bounds;
    bool viewable = false;
    int stackIndex = 0;   // larger is nearer the front
};

// The test's own connection to the display. (The X headers stay in its
// source: their macros clash with the test framework's names.)
class XDisplay
{
public:
    XDisplay();
    ~XDisplay();

    bool IsOpen() const { return display != nullptr; }

    // The windows on the root, back to front.
    std::vector<XWindowInfo> TopLevelWindows() const;
    // A shown window of the process with the name.
    std::optional<XWindowInfo> Find (long pid, const juce::String& name) const;
    int StackIndexOf (unsigned long window) const;

    // What the screen shows in the area, row by row (empty when it cannot be read).
    std::vector<uint32_t> Pixels (juce::Rectangle<int> area) const;

    // A plain window of the test's own, in front of everything.
    unsigned long CreateCover (juce::Rectangle<int> bounds);
    void Destroy (unsigned long window);

    // What a window manager sends when the user presses a window's close button.
    void RequestClose (unsigned long window);

    // Plays the desktop's tray: takes the screen's tray selection with a
    // window of the test's own, and reports the windows that ask to be
    // docked there (0 when none asked by the deadline).
    unsigned long BecomeTrayManager();
    unsigned long WaitForDockRequest (unsigned long manager);

private:
    juce::String NameOf (unsigned long window) const;
    long PidOf (unsigned long window) const;

    void* display = nullptr;
};

// Runs a helper program of the system (xdotool, import) to its end. On a loaded
// machine the X server answers slowly, so it gets the state deadline; a
// failure names the tool and what it said.
inline bool RunTool (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    if (! tool.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "could not start " << command.joinIntoString (" ");
        return false;
    }
    // What it says is short: the pipe holds it until the tool has ended.
    if (! tool.waitForProcessToFinish (kStateDeadlineMs))
    {
        ADD_FAILURE() << command.joinIntoString (" ") << " still running at the deadline";
        tool.kill();
        return false;
    }
    if (tool.getExitCode() != 0)
    {
        ADD_FAILURE() << command.joinIntoString (" ") << " ended with " << (int) tool.getExitCode() << ": "
                      << tool.readAllProcessOutput();
        return false;
    }
    return true;
}

// The words of xdotool that bring the pointer to p and wait until it is
// there. A synced move waits for the pointer to move, so a move to where it
// already rests would wait in vain: it first steps beside p.
inline juce::StringArray PointerTo (juce::Point<int> p)
{
    return { "mousemove", juce::String (p.x + 1), juce::String (p.y + 1), "mousemove", "--sync", juce::String (p.x), juce::String (p.y) };
}

// The pointer does what a person's hand would: moves there, rests, presses
// the button and lets it go a moment later. (A menu watches the button by
// polling; a press and release quicker than a hand can fall between two looks.)
inline bool ClickAt (juce::Point<int> p)
{
    // Held for a second: a pop-up menu notices a press by looking at the
    // button now and then, and on a loaded machine it may look late.
    juce::StringArray command { "xdotool" };
    command.addArray (PointerTo (p));
    command.addArray ({ "sleep", "0.3", "mousedown", "1", "sleep", "1.0", "mouseup", "1" });
    return RunTool (command);
}

// A picture of the whole screen for a person to look at (a CI artefact).
inline void ScreenshotOfScreen (const juce::String& name)
{
    const juce::File folder (TQX_SCREENSHOT_DIR);
    folder.createDirectory();
    EXPECT_TRUE (RunTool ({ "import", "-window", "root", folder.getChildFile (name + ".png").getFullPathName() })) << name;
}

// The delay requests a loudspeaker received in the virtual loudspeakers'
// journal, in samples, oldest first.
inline std::vector<int> DelaysReceived (const juce::File& journal, int serial)
{
    std::vector<int> delays;
    const auto prefix = juce::String (serial) + " 10 02 00 ";
    for (auto& line : juce::StringArray::fromLines (journal.loadFileAsString()))
        if (line.startsWith (prefix))
            delays.push_back (line.substring (prefix.length()).removeCharacters (" ").getHexValue32());
    return delays;
}

// What the virtual loudspeakers' journal tells of drags on the layout pages:
// how many loudspeakers were set flashing by a drag (signal mode flags 80),
// and how many of those were then given another mode, which ends the drag
// (where it was dropped is the caller's to check).
struct DragsSeen
{
    int started = 0;
    int ended = 0;
};

inline DragsSeen DragsInJournal (const juce::File& journal)
{
    std::map<juce::String, std::pair<bool, bool>> bySerial;   // started, ended
    for (auto& line : juce::StringArray::fromLines (journal.loadFileAsString()))
    {
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        if (words.size() < 4 || words[1] != "05" || words[0] == "broadcast")
            continue;
        auto& seen = bySerial[words[0]];
        if (words[3] == "80")
            seen.first = true;
        else if (seen.first)
            seen.second = true;
    }
    DragsSeen drags;
    for (auto& [serial, seen] : bySerial)
    {
        drags.started += seen.first ? 1 : 0;
        drags.ended += seen.second ? 1 : 0;
    }
    return drags;
}

// Drags a loudspeaker with the real pointer, each step on what the program
// shows: presses on from and moves a little until the loudspeaker flashes
// (the program has begun the drag), then carries it to to in steps until the
// screen there shows it (the program has followed the pointer: a button let
// go before that would end the drag where the program still sees it), calls
// whileHeld with the button still down, lets go and waits until the
// loudspeaker has stopped flashing and, when given, the area shownOnDrop
// (a count the page shows) has changed: the page has taken the drop, so a
// click that follows is not taken by the drag. A busy program gets every
// step; none depends on how quickly it follows.
inline ::testing::AssertionResult DragLoudspeaker (const XDisplay& x, const juce::File& journal, juce::Point<int> from,
                                                   juce::Point<int> to, const std::function<void()>& whileHeld = {},
                                                   juce::Rectangle<int> shownOnDrop = {})
{
    constexpr int steps = 10;
    const auto step = [&] (int i) { return from + (to - from) * i / steps; };
    const auto before = DragsInJournal (journal);
    const auto target = juce::Rectangle<int> (to.x - 12, to.y - 12, 24, 24);
    const auto targetBefore = x.Pixels (target);
    if (targetBefore.empty())
        return ::testing::AssertionFailure() << "the screen could not be read";
    const auto dropAreaBefore = shownOnDrop.isEmpty() ? std::vector<uint32_t>() : x.Pixels (shownOnDrop);

    juce::StringArray press { "xdotool" };
    press.addArray (PointerTo (from));
    press.addArray ({ "sleep", "0.3", "mousedown", "1", "sleep", "0.3" });
    for (int i = 1; i <= 3; ++i)
        press.addArray ({ "mousemove", juce::String (step (i).x), juce::String (step (i).y), "sleep", "0.05" });
    if (! RunTool (press))
        return ::testing::AssertionFailure() << "xdotool could not press and move";
    if (auto started = WaitUntilShown ([&] { return DragsInJournal (journal).started > before.started; },
                                       "the loudspeaker flashing for its drag");
        ! started)
    {
        RunTool ({ "xdotool", "mouseup", "1" });
        return started;
    }

    juce::StringArray carry { "xdotool" };
    for (int i = 4; i <= steps; ++i)
        carry.addArray ({ "mousemove", juce::String (step (i).x), juce::String (step (i).y), "sleep", "0.05" });
    if (! RunTool (carry))
        return ::testing::AssertionFailure() << "xdotool could not carry the loudspeaker";
    if (auto over = WaitUntilShown ([&] { return x.Pixels (target) != targetBefore; },
                                    "the loudspeaker shown over its place");
        ! over)
    {
        RunTool ({ "xdotool", "mouseup", "1" });
        return over;
    }
    if (whileHeld)
        whileHeld();
    if (! RunTool ({ "xdotool", "sleep", "0.2", "mouseup", "1" }))
        return ::testing::AssertionFailure() << "xdotool could not let go";
    if (auto ended = WaitUntilShown ([&] { return DragsInJournal (journal).ended > before.ended; },
                                     "the loudspeaker no longer flashing");
        ! ended || shownOnDrop.isEmpty())
        return ended;
    return WaitUntilShown ([&] { return x.Pixels (shownOnDrop) != dropAreaBefore; }, "the page showing the drop");
}

// A menu of the program's menu bar, open below the bar's item at barItem
// (on the screen); a tooltip or another pop-up elsewhere is not it.
inline std::optional<XWindowInfo> MenuBelow (const XDisplay& x, long pid, juce::Point<int> barItem)
{
    for (auto& w : x.TopLevelWindows())
        if (w.pid == pid && w.viewable && w.name != kMainWindowTitle && std::abs (w.bounds.getX() - barItem.x) < 120
            && w.bounds.getY() > barItem.y - 20 && w.bounds.getY() < barItem.y + 80 && w.bounds.getHeight() > 40)
            return w;
    return std::nullopt;
}

// Chooses an item of a menu of the menu bar as a person does: clicks the
// bar's item until its menu is open, then the item (itemInMenu finds it in
// the menu's bounds) until the menu has closed; a busy program can miss
// either click. Once the menu has closed on the item nothing more is
// clicked, however long the program takes to act on it: a menu opened
// again would lie over the page the item brings and take the clicks meant
// for that page. The caller waits for the state the item brings.
inline ::testing::AssertionResult ChooseMenuItem (const XDisplay& x, long pid, juce::Point<int> barItem,
                                                  const std::function<juce::Point<int> (juce::Rectangle<int>)>& itemInMenu)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) kStateDeadlineMs;
    while (juce::Time::getMillisecondCounter() < giveUpAt)
    {
        const auto menu = MenuBelow (x, pid, barItem);
        if (! menu.has_value())
        {
            if (! ClickAt (barItem))
                return ::testing::AssertionFailure() << "xdotool could not click the menu bar";
            WaitUntil ([&] { return MenuBelow (x, pid, barItem).has_value(); }, 5000);
            continue;
        }
        if (! ClickAt (itemInMenu (menu->bounds)))
            return ::testing::AssertionFailure() << "xdotool could not click the menu's item";
        if (WaitUntil ([&] { return ! MenuBelow (x, pid, barItem).has_value(); }, 5000))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited " << kStateDeadlineMs << " ms for the menu's item to be taken";
}

// Clicks at p and waits until the picture in area is no longer what it was
// before the click: a button that moves to another page, shown by a band of
// the page that tells which page it is. (Not clicked again: a click the busy
// program takes late would move on two pages.)
inline ::testing::AssertionResult ClickUntilTheAreaChanges (const XDisplay& x, juce::Point<int> p, juce::Rectangle<int> area)
{
    const auto before = x.Pixels (area);
    if (before.empty())
        return ::testing::AssertionFailure() << "the screen could not be read";
    if (! ClickAt (p))
        return ::testing::AssertionFailure() << "xdotool could not click";
    return WaitUntilShown ([&] { return x.Pixels (area) != before; }, "the next page");
}

// The files of the program's profile. The program's log must say no thread
// rule was broken: a breach line fails the test, as a sanitizer's report does.
struct Profile
{
    TempFolder home;

    Profile() = default;
    Profile (const Profile&) = delete;
    Profile& operator= (const Profile&) = delete;
    ~Profile()
    {
        const auto lines = LogLines();
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains (ThreadRules::kBreachLine))
            {
                juce::StringArray around;
                for (int j = i; j < std::min (lines.size(), i + 30); ++j)
                    around.add (lines[j]);
                ADD_FAILURE() << "The program broke a thread rule:\n" << around.joinIntoString ("\n");
            }
    }

    juce::File SettingsFolder() const { return home.folder.getChildFile (".config/Kestrov"); }
    juce::File LogFile() const { return SettingsFolder().getChildFile ("tqx4.log"); }
    juce::File SettingsFile() const { return SettingsFolder().getChildFile ("TQXv4.cfg"); }
    juce::File Microphones() const { return home.folder.getChildFile ("Documents/Kestrov/TQX4/DSP/Microphones"); }
    juce::File Output() const { return home.folder.getChildFile ("output.txt"); }

    juce::StringArray LogLines() const { return juce::StringArray::fromLines (LogFile().loadFileAsString()); }

    bool LogContains (const juce::String& text) const { return LogFile().loadFileAsString().contains (text); }

    int CountLogLines (const juce::String& start) const
    {
        int n = 0;
        for (auto& line : LogLines())
            n += line.startsWith (start) ? 1 : 0;
        return n;
    }

    // The settings file's keys and values.
    std::map<juce::String, juce::String> Settings() const
    {
        std::map<juce::String, juce::String> values;
        if (auto xml = juce::XmlDocument::parse (SettingsFile()))
            for (auto* v : xml->getChildWithTagNameIterator ("VALUE"))
                values[v->getStringAttribute ("name")] = v->getStringAttribute ("val");
        return values;
    }

    void WriteSettings (const std::map<juce::String, juce::String>& values) const
    {
        juce::XmlElement root ("PROPERTIES");
        for (auto& [key, value] : values)
        {
            auto* e = root.createNewChildElement ("VALUE");
            e->setAttribute ("name", key);
            e->setAttribute ("val", value);
        }
        SettingsFolder().createDirectory();
        EXPECT_TRUE (root.writeTo (SettingsFile()));
    }
};

// What the program is started with in every app test: the profile as its
// home, the test's display, the system's programs, the user, the cloud
// stand-in at cloudBaseUrl and, when given, the simulated network of the
// scenario file. A test adds what is its own (a journal, the optimisers).
inline std::map<std::string, std::string> ProgramEnvironment (const Profile& profile, const std::string& cloudBaseUrl,
                                                              const juce::String& scenario = {})
{
    std::map<std::string, std::string> env {
        { "HOME", profile.home.folder.getFullPathName().toStdString() },
        { "DISPLAY", juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).toStdString() },
        { "PATH", juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString() },
        { "USER", juce::SystemStats::getLogonName().toStdString() },
        { "TQX4_CLOUD_BASE_URL", cloudBaseUrl },
    };
    if (scenario.isNotEmpty())
        env["TQX4_SCENARIO"] = scenario.toStdString();
    return env;
}
