#include "controller/setupfiles/SafeFileWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// ---- temporary files of interrupted writes ------------------------------------------------------

TEST (SafeFileWriterStale, TheNextWriteInAFolderRemovesTheStaleTemporaryFilesOfInterruptedOnes)
{
    TempFolder folder;
    const auto now = juce::Time::getCurrentTime();
    auto leave = [&] (const char* name, int secondsAgo)
    {
        const auto f = folder / name;
        f.replaceWithText ("left behind");
        f.setLastModificationTime (now - juce::RelativeTime::seconds (secondsAgo));
        return f;
    };
    const auto stale = leave (".Studio.kjv-.tmp", 3600);
    const auto staleNumbered = leave (".TQXv4.cfg-2.tmp", 600);
    const auto underWay = leave (".Other.kjv-.tmp", 1);          // a write that may still be going on
    const auto notOurs = leave (".cache-data.tmp", 3600);        // a hidden file of some other program
    const auto plain = leave ("notes-1.tmp", 3600);

    ASSERT_TRUE (SafeFileWriter::Write (folder / "Studio.kjv", juce::MemoryBlock ("new", 3)).wasOk());
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleNumbered.exists());
    EXPECT_TRUE (underWay.exists());
    EXPECT_TRUE (notOurs.exists());
    EXPECT_TRUE (plain.exists());
    EXPECT_EQ ((folder / "Studio.kjv").loadFileAsString(), "new");
}

TEST (SafeFileWriterStale, OwnerOnlyFilesAreNeverReadableByOthers)
{
    TempFolder folder;
    const auto target = folder / "TQXv4.cfg";
    ASSERT_TRUE (SafeFileWriter::Write (target, "id", 2, SafeFileWriter::Access::ownerOnly).wasOk());
    struct stat st {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0600u);
}
