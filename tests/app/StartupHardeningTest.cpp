// TQX4 started on files that someone or something spoiled, and killed at the
// worst moment: it starts, keeps what it could not read, says so on top of
// its window, and loses nothing that was valid.

#include "AppUnderTest.h"

#include "sim/cloud/CloudStandIn.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// What lies at the path, a link not followed: 0 nothing.
mode_t FileKind (const juce::File& f)
{
    struct stat st {};
    // lstat reads the link itself, so a link that loops still gives S_IFLNK here, where stat would
    // fail and the path would look empty. The mask leaves only the type bits; a failure of lstat
    // for another reason also reads as 0.
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Each test runs the real program as a child process on a profile of its own and judges it from
// outside: by its windows, its log, its files and its exit code.
class Hardening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x.IsOpen()) << "needs a display (scripts/test.sh starts a virtual one)";
        ASSERT_TRUE (juce::File (TQX4_APP_PATH).existsAsFile()) << TQX4_APP_PATH;
        cloud.SetBehaviour (CloudStandIn::Behaviour::refusing);
        ASSERT_TRUE (cloud.Start());
    }

    // Two launches on the same profile share its settings and its log, which is how the test with
    // the kill looks at a restart.
    std::unique_ptr<Process> Launch (const Profile& p, const juce::String& scenario = juce::String (TQX_SCENARIO_DIR) + "/demo.json")
    {
        return std::make_unique<Process> (TQX4_APP_PATH, ProgramEnvironment (p, cloud.GetBaseUrl(), scenario), p.Output());
    }

    // Also stops waiting when the program has ended, so a failed start is reported at once and not
    // after the full deadline. Each look overwrites the result, and the last one is returned:
    // nullopt means that no such window was showing then.
    std::optional<XWindowInfo> WaitForWindow (Process& app, const juce::String& title)
    {
        std::optional<XWindowInfo> window;
        WaitUntilTrue ([&] { return (window = x.Find (app.Pid(), title)).has_value() || ! app.IsRunning(); });
        return window;
    }

    // A failed ASSERT in here leaves only this helper; the calling test goes on with its own
    // checks.
    void QuitCleanly (Process& app, const Profile& p)
    {
        app.Signal (SIGTERM);
        const auto code = app.WaitForExit();
        ASSERT_TRUE (code.has_value()) << "still running; log:\n" << p.LogFile().loadFileAsString();
        EXPECT_EQ (*code, 0) << p.Output().loadFileAsString();
        // The end is trimmed first, so that the last line break is the one before the last line of
        // text. The shutdown line must be that line: anything logged after it fails the check.
        EXPECT_TRUE (p.LogLines().joinIntoString ("\n").trimEnd().fromLastOccurrenceOf ("\n", false, false).startsWith ("shutdown at: "))
            << p.LogFile().loadFileAsString();
    }

    XDisplay x;
    CloudStandIn cloud;
};

// Nested ("[", "]", 3) gives "[[[]]]". Every opening has its closing, so the text is well formed
// and its depth is the only thing a reader can object to.
std::string Nested (const char* open, const char* close, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

struct HostileSettingsCase
{
    // Shown when a check fails, and also looked at by the test: a name that begins with "nested"
    // has a screenshot taken.
    const char* name;
    // Gets the path of the settings file in a folder that exists, with nothing at the path yet. It
    // may leave a file or a folder there.
    std::function<void (const juce::File& settingsFile)> spoil;
};

TEST_F (Hardening, HostileSettingsFilesAreKeptAsideAndTheProgramStarts)
{
    // The first case is 150,000 levels of 15 characters, 2,250,000 in all; the second is 120,000
    // levels of 7, 840,000 in all, so it is deep without being as large. In the garbage case \x7f
    // is a literal of its own because the E after it is a hex digit and would be read as part of
    // the escape.
    const HostileSettingsCase cases[] = {
        { "nested 300,000 elements deep (2 MB)", [] (const juce::File& f)
          { f.replaceWithText ("<PROPERTIES>" + Nested ("<VALUE>", "</VALUE>", 150000) + "</PROPERTIES>"); } },
        { "nested 120,000 elements deep, within the size of a settings file", [] (const juce::File& f)
          { f.replaceWithText ("<PROPERTIES>" + Nested ("<a>", "</a>", 120000) + "</PROPERTIES>"); } },
        { "garbage", [] (const juce::File& f) { f.replaceWithData ("\x7f" "ELF\x02\x01 not settings \xff\xfe", 20); } },
        { "empty", [] (const juce::File& f) { f.create(); } },
        { "a folder in place of the file", [] (const juce::File& f) { f.getChildFile ("something").create(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Profile p;
        p.SettingsFolder().createDirectory();
        c.spoil (p.SettingsFile());
        // What lies at the path is noted before the launch: the program moves it aside and puts a
        // fresh file in its place.
        const bool folder = p.SettingsFile().isDirectory();
        juce::MemoryBlock spoiled;
        if (! folder)
            p.SettingsFile().loadFileAsData (spoiled);

        auto app = Launch (p);
        const auto window = WaitForWindow (*app, kMainWindowTitle);
        ASSERT_TRUE (window.has_value()) << "the program did not start; output:\n" << p.Output().loadFileAsString();

        // The user is told once, in front of the main window.
        const auto box = WaitForWindow (*app, "Settings");
        ASSERT_TRUE (box.has_value()) << p.LogFile().loadFileAsString();
        // The main window's place is looked up again, because the one in window dates from before
        // the message appeared.
        EXPECT_GT (box->stackIndex, x.StackIndexOf (window->id)) << "the message is on top of the main window";
        if (juce::String (c.name).startsWith ("nested"))
            ScreenshotOfScreen ("app-hostile-settings-message");

        // The message is still open, as nobody has answered it: the stop request has to end the
        // program all the same.
        QuitCleanly (*app, p);

        const auto aside = p.SettingsFolder().getChildFile ("TQXv4.cfg.unreadable");
        EXPECT_TRUE (p.LogContains ("could not be read")) << p.LogFile().loadFileAsString();
        EXPECT_TRUE (p.LogContains ("kept as " + aside.getFullPathName()));
        // A missing path is no folder either, so for the file cases it is the read below that
        // proves something was kept.
        ASSERT_EQ (aside.isDirectory(), folder);
        if (! folder)
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (aside.loadFileAsData (kept));
            EXPECT_TRUE (kept == spoiled) << "the file kept aside is the file as it was";
        }

        // A fresh settings file, the owner's alone, that the next start takes quietly.
        EXPECT_EQ (p.Settings().count ("created"), 1u);
        struct stat st {};
        ASSERT_EQ (::stat (p.SettingsFile().getFullPathName().toRawUTF8(), &st), 0);
        // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
        // the group and others.
        EXPECT_EQ (st.st_mode & 0777, 0600u);
    }
}

TEST_F (Hardening, AScenarioNestedDeepStartsWithoutDevicesAndSaysSo)
{
    Profile p;
    const auto scenario = p.home.folder.getChildFile ("deep.json");
    // A million opening brackets and as many closing ones: about 2 MB of valid JSON.
    scenario.replaceWithText ("{ \"version\": 1, \"loudspeakers\": " + Nested ("[", "]", 1000000) + " }");

    auto app = Launch (p, scenario.getFullPathName());
    const auto window = WaitForWindow (*app, kMainWindowTitle);
    ASSERT_TRUE (window.has_value()) << p.Output().loadFileAsString();
    const auto box = WaitForWindow (*app, "Error");
    ASSERT_TRUE (box.has_value());
    EXPECT_GT (box->stackIndex, x.StackIndexOf (window->id)) << "the message is on top of the main window";
    QuitCleanly (*app, p);
    EXPECT_TRUE (p.LogContains ("nests deeper than")) << p.LogFile().loadFileAsString();
    EXPECT_TRUE (p.LogContains ("Simulated KNet network without devices: "));
}

// The last used setup's path holds a folder, then a link round in a loop:
// the program starts (with a new setup) and says why the setup was not
// opened, in a box on top of its window and in the log.
TEST_F (Hardening, ALastSetupThatIsNoFileIsNamedWithTheReason)
{
    // Creating Inside.kjv also creates its parent, which makes Studio.kjv a folder. In the loop
    // Studio.kjv points to Other.kjv and Other.kjv back to Studio.kjv, so following either never
    // reaches a file.
    const struct
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* why;
    } cases[] = {
        { "a folder", [] (const juce::File& f) { f.getChildFile ("Inside.kjv").create(); }, "The setup file is a folder and was not opened:" },
        { "a link loop", [] (const juce::File& f)
          {
              ::symlink (f.getSiblingFile ("Other.kjv").getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8());
              ::symlink (f.getFullPathName().toRawUTF8(), f.getSiblingFile ("Other.kjv").getFullPathName().toRawUTF8());
          },
          "The setup file is a link that leads to no file and was not opened:" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Profile p;
        const auto setupFiles = p.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files");
        // Made first because symlink does not create missing parent folders.
        ASSERT_TRUE (setupFiles.createDirectory());
        const auto studio = setupFiles.getChildFile ("Studio.kjv");
        c.make (studio);
        // The exists checks of juce::File follow links and would report the loop as nothing there,
        // so the link itself is looked at.
        ASSERT_NE (FileKind (studio), 0) << "something is at the path";
        p.WriteSettings ({ { "created", "01.02.26 10:00:00" }, { "lastUsedSetup", studio.getFullPathName() } });

        auto app = Launch (p);
        const auto window = WaitForWindow (*app, kMainWindowTitle);
        ASSERT_TRUE (window.has_value()) << p.Output().loadFileAsString();
        const auto box = WaitForWindow (*app, "Error");
        ASSERT_TRUE (box.has_value()) << p.LogFile().loadFileAsString();
        EXPECT_GT (box->stackIndex, x.StackIndexOf (window->id)) << "the message is on top of the main window";
        if (juce::String (c.name) == "a link loop")
            ScreenshotOfScreen ("app-last-setup-link-loop");
        QuitCleanly (*app, p);
        EXPECT_TRUE (p.LogContains (juce::String (c.why) + " " + studio.getFullPathName())) << p.LogFile().loadFileAsString();
        // That message is for a path with nothing at it; here something is there, and the reason
        // must say what.
        EXPECT_FALSE (p.LogContains ("Last used setup not found")) << p.LogFile().loadFileAsString();
    }
}

// Killed right after it converted a setup of the previous generation: the
// next start opens the converted file, and no third copy appears.
TEST_F (Hardening, KilledRightAfterAConversionTheNextStartOpensTheConvertedFile)
{
    Profile p;
    const auto olderFolder = p.home.folder.getChildFile ("Kestrov/TQXv3/Setup Files");
    const auto older = olderFolder.getChildFile ("Older.kjv");
    olderFolder.createDirectory();
    ASSERT_TRUE (juce::File (TQX_TEST_FIXTURES).getChildFile ("setups/older_grid7.kjv").copyFileTo (older));
    p.WriteSettings ({ { "created", "01.02.26 10:00:00" }, { "lastUsedSetup", older.getFullPathName() } });
    const auto setupFiles = p.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files");
    const auto converted = setupFiles.getChildFile ("Older.kjv");

    auto app = Launch (p);
    ASSERT_TRUE (WaitUntilTrue ([&]
    {
        const auto log = p.LogFile().loadFileAsString();
        // The writing line counts only after the conversion line, since another file may have been
        // written before. Until the conversion line appears the searched text is empty. The words,
        // spelling included, must match what the program logs.
        return log.fromFirstOccurrenceOf ("Setup of the previous generation converted", false, false).contains ("Writing compeleted.")
            || ! app->IsRunning();
    })) << p.LogFile().loadFileAsString();
    // SIGKILL cannot be caught, so nothing is saved on the way out: the next start finds only what
    // was already on the disk.
    app->Signal (SIGKILL);
    // The first run must be gone before the second starts on the same profile.
    app->WaitForExit();
    ASSERT_TRUE (converted.existsAsFile());

    // The second run adds to the same log. The length is taken after the first run has ended, so
    // the text beyond it is the second run's alone.
    const auto logBefore = p.LogFile().loadFileAsString().length();
    auto again = Launch (p);
    ASSERT_TRUE (WaitForWindow (*again, kMainWindowTitle).has_value()) << p.Output().loadFileAsString();
    ASSERT_TRUE (WaitUntilTrue ([&] { return p.LogFile().loadFileAsString().substring (logBefore).contains ("reading last used setup..."); }));
    // The setup is read in the step that writes that line, on the window's
    // thread; the quit request is handled after it.
    QuitCleanly (*again, p);

    const auto secondRun = p.LogFile().loadFileAsString().substring (logBefore);
    EXPECT_FALSE (secondRun.contains ("Setup of the previous generation converted")) << secondRun;
    // Read after the clean exit, so it does not matter which of the two runs stored the new path.
    EXPECT_EQ (p.Settings().at ("lastUsedSetup"), converted.getFullPathName());
    // Only the new folder is searched, not the older one, so the one file counted is the converted
    // setup.
    EXPECT_EQ (setupFiles.findChildFiles (juce::File::findFiles, false, "*.kjv").size(), 1) << "no second converted copy";
    EXPECT_TRUE (older.existsAsFile()) << "the older file stays";
}

}
