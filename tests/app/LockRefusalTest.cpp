// What a start that cannot take the profile's lock says: the lock file and
// the reason the lock gave, in the user's language (read from a settings
// file the start leaves untouched: UserSettingsTest); never that another
// TQX4 may be running.

#include "app/LockRefusal.h"
#include "app/SingleInstance.h"
#include "shell/Language.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// Puts JUCE's process-wide translations into German for as long as the object lives. Texts that
// get translated must therefore be built while it is in scope.
struct German
{
    German()
    {
        const auto* choice = Utils::FindLanguage ("German");
        // setCurrentMappings takes ownership of the new object, so nothing here deletes it. The
        // false keeps the lookup of keys case-sensitive.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (Utils::GetLanguageText (choice->resourceName), false));
    }
    // Runs on an early return from a failed ASSERT too, so German never leaks into the next test
    // of the process.
    ~German() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

// The expected texts hold umlauts, which juce::String's plain char constructor does not decode.
juce::String Utf8 (const char* text) { return juce::String::fromUTF8 (text); }

TEST (LockRefusal, TheBoxNamesTheFileAndTheReasonTheLockGaveInTheUsersLanguage)
{
    TempFolder profile;
    const auto lockFile = SingleInstance::LockFile ("TQXv4", profile.folder);
    // A folder made at the lock file's own path is what gives the reason folderInPlace below.
    ASSERT_TRUE (lockFile.createDirectory());
    const ProfileLock lock (lockFile);
    ASSERT_EQ (lock.GetReason(), ProfileLock::Reason::folderInPlace);

    German german;
    const auto message = LockRefusal::Message (lockFile, lock.GetReason(), lock.GetSystemError());
    EXPECT_TRUE (message.startsWith (Utf8 ("TQX4 kann seine Sperrdatei nicht belegen und startet nicht:\n") + lockFile.getFullPathName()))
        << message;
    EXPECT_TRUE (message.contains (Utf8 ("An der Stelle der Sperrdatei steht ein Ordner."))) << message;
    EXPECT_TRUE (message.contains (Utf8 ("Bitte prüfen Sie, ob der Einstellungsordner Ihnen gehört"))) << message;
    EXPECT_FALSE (message.containsIgnoreCase ("TQX4 may be running")) << message;

    // The terminal and the log keep English, for support.
    const auto line = LockRefusal::LogLine (lockFile, lock.GetReason(), lock.GetSystemError());
    // German is still in force here, so English text shows that the log line bypasses the
    // translations.
    EXPECT_TRUE (line.startsWith ("TQX4 cannot take its lock " + lockFile.getFullPathName() + " and does not start: "
                                  "A folder stands where the lock file belongs.")) << line;
}

TEST (LockRefusal, EveryReasonReadsOnItsOwnWithTheSystemsWords)
{
    using Reason = ProfileLock::Reason;
    const juce::File lockFile ("/home/someone/.config/Kestrov/.TQXv4.lock");
    juce::StringArray reasons;
    // Listed by hand: a new Reason has to be added here and to the count below.
    for (auto reason : { Reason::folderNotMade, Reason::folderNotWritable, Reason::folderInPlace, Reason::linkInPlace,
                         Reason::notPlainFile, Reason::anotherUsersFile, Reason::fileNotAccessible, Reason::notOpened,
                         Reason::notLocked })
    {
        const juce::String text (LockRefusal::ReasonText (reason));
        EXPECT_TRUE (text.isNotEmpty()) << (int) reason;
        // Two reasons sharing one text would leave 8 entries, not 9, and fail the count.
        reasons.addIfNotAlreadyThere (text);
    }
    EXPECT_EQ (reasons.size(), 9) << "each reason says something of its own";

    // Where the system gave words, they follow the reason.
    EXPECT_TRUE (LockRefusal::LogLine (lockFile, Reason::folderNotWritable, "Permission denied")
                     .endsWith ("TQX4 may not write in its settings folder. (Permission denied)"));
    German german;
    // Only the reason is translated; the system's words stay in brackets exactly as passed in.
    EXPECT_TRUE (LockRefusal::Message (lockFile, Reason::folderNotWritable, "Permission denied")
                     .contains (Utf8 ("TQX4 darf nicht in seinen Einstellungsordner schreiben. (Permission denied)")));
}

}
