// Arbitrary bytes as the user's settings file at start: the program must
// start (a file it cannot take is kept aside, never parsed unsafely), and
// settings it took must come back the same after they were written and read
// again.
#include "FuzzRequire.h"
#include "shell/UserSettings.h"

#include <juce_core/juce_core.h>


#include <unistd.h>

namespace
{
    using Fuzz::Require;

    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    // A profile folder of this process, removed when it ends.
    struct ProfileFolder
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("tqx-fuzz-settings-" + juce::String ((int) ::getpid()));
        ~ProfileFolder() { folder.deleteRecursively(); }
    };

    juce::File Profile()
    {
        static const ProfileFolder profile;
        return profile.folder;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bytes = size > 0 ? juce::MemoryBlock (data, size) : juce::MemoryBlock();
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    const auto profile = Profile();
    profile.deleteRecursively();
    profile.createDirectory();
    const auto file = profile.getChildFile ("TQXv4.cfg");
    {
        // Also an empty file (replaceWithData would delete it).
        juce::FileOutputStream out (file);
        Require (out.openedOk() && (size == 0 || out.write (data, size)), "cannot write the settings file");
    }

    // Keys are case-sensitive, as the program reads them: "LoginID" and
    // "LogiNID" are two settings, and are compared as two.
    juce::StringPairArray first (false);
    {
        UserSettings settings (profile);
        const bool taken = settings.GetStartupProblem().isEmpty();
        Require (taken == UserSettings::CheckContent (bytes).isEmpty(), "start-up and check disagree");
        Require (taken || settings.GetKeptAsideFile().existsAsFile(), "a refused file was not kept");
        if (! taken)
        {
            juce::MemoryBlock kept;
            Require (settings.GetKeptAsideFile().loadFileAsData (kept) && kept.getSize() == bytes.getSize() && (bytes.isEmpty() || kept == bytes), "the kept file differs");
        }
        first = settings.Get().getAllProperties();
        settings.Get().setNeedsToBeSaved (true);
        Require (settings.SaveNow(), "settings not written");
    }

    UserSettings again (profile);
    Require (again.GetStartupProblem().isEmpty(), "the written settings file was refused");
    const auto& second = again.Get().getAllProperties();
    Require (! second.getIgnoresCase(), "the settings compare keys ignoring case");
    Require (second.size() == first.size(), "a key was lost or added on the way through the file");
    for (const auto& key : first.getAllKeys())
        Require (second.containsKey (key) && second[key] == first[key], "a value changed on the way through the file");
    return 0;
}
