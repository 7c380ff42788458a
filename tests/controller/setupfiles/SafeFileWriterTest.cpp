#include "controller/setupfiles/SafeFileWriter.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// ---- temporary files of interrupted writes ------------------------------------------------------

TEST (SafeFileWriterStale, TheNextWriteOfAFileRemovesTheStaleTemporaryFilesOfItsInterruptedWrites)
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
    const auto staleNumbered = leave (".Studio.kjv-2.tmp", 600);
    const auto underWay = leave (".Studio.kjv-3.tmp", 1);          // a write that may still be going on
    // Names the writer would give for other files: whoever left them, they
    // are not this write's.
    const auto otherFile = leave (".Other.kjv-.tmp", 3600);
    const auto stranger = leave (".x-1.tmp", 3600);
    const auto report = leave (".report-2024.tmp", 3600);
    const auto notOurs = leave (".cache-data.tmp", 3600);          // a hidden file of some other program
    const auto plain = leave ("notes-1.tmp", 3600);

    ASSERT_TRUE (SafeFileWriter::Write (folder / "Studio.kjv", juce::MemoryBlock ("new", 3)).wasOk());
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleNumbered.exists());
    for (const auto& kept : { underWay, otherFile, stranger, report, notOurs, plain })
        EXPECT_EQ (kept.loadFileAsString(), "left behind") << kept.getFileName();
    EXPECT_EQ ((folder / "Studio.kjv").loadFileAsString(), "new");

    // A copy onto a file sweeps the same way, and only for its target.
    ASSERT_TRUE ((folder / "source.tt").replaceWithText ("curve"));
    const auto staleCurve = leave (".2000101.tt-4.tmp", 3600);
    ASSERT_TRUE (SafeFileWriter::Copy (folder / "source.tt", folder / "2000101.tt").wasOk());
    EXPECT_FALSE (staleCurve.exists());
    EXPECT_TRUE (stranger.existsAsFile());
    EXPECT_TRUE (otherFile.existsAsFile());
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

// A copy takes regular files only, opened without waiting: a pipe named like
// a file is refused at once (a copy that waited for a writer would hold its
// caller for ever: the test then gives it one and fails), a device is never
// read (it would fill the disk), and a link is refused where the caller asks.
TEST (SafeFileWriterCopy, OnlyRegularFilesWithinTheirBound)
{
    TempFolder t;
    const auto target = t / "target.tt";
    ASSERT_TRUE (target.replaceWithText ("before"));
    const auto expectRefused = [&] (const juce::File& source, const SafeCopyOptions& options, const char* why)
    {
        auto copy = std::async (std::launch::async, [&] { return SafeFileWriter::Copy (source, target, options); });
        if (copy.wait_for (std::chrono::milliseconds (kStateDeadlineMs)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the copy waits on " << source.getFullPathName();
            const int writer = ::open (source.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        }
        const auto result = copy.get();
        EXPECT_TRUE (result.failed()) << why;
        EXPECT_EQ (target.loadFileAsString(), "before") << why;
        EXPECT_TRUE (t.folder.findChildFiles (juce::File::findFiles, false, ".*").isEmpty()) << why << ": no temporary file left";
    };

    const auto pipe = t / "pipe.tt";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    expectRefused (pipe, {}, "a pipe");

    const auto zero = t / "zero.wav";
    ASSERT_EQ (::symlink ("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);
    expectRefused (zero, {}, "a link to a device, followed");
    expectRefused (juce::File ("/dev/zero"), {}, "a device");

    const auto regular = t / "regular.tt";
    ASSERT_TRUE (regular.replaceWithText ("0123456789"));
    const auto linked = t / "linked.tt";
    ASSERT_EQ (::symlink (regular.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);
    SafeCopyOptions noLinks;
    noLinks.followLinks = false;
    expectRefused (linked, noLinks, "a link the caller refuses");
    SafeCopyOptions bounded;
    bounded.maxBytes = 9;
    expectRefused (regular, bounded, "heavier than its bound");
    SafeCopyOptions stopped;
    stopped.shouldStop = [] { return true; };
    expectRefused (regular, stopped, "stopped");

    bounded.maxBytes = 10;
    EXPECT_TRUE (SafeFileWriter::Copy (regular, target, bounded).wasOk());
    EXPECT_EQ (target.loadFileAsString(), "0123456789");
    EXPECT_TRUE (SafeFileWriter::Copy (linked, t / "followed.tt").wasOk()) << "a link is followed by default";
}
