// One program per profile: the lock in the settings folder, held against
// every other start and never taken for held when it cannot be taken; the
// running program hears of a second start through the port it notes in the
// settings folder; a second start finds no program when there is none, or
// only a dead one.

#include "app/SingleInstance.h"
#include "shell/SingleInstanceMessage.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr const char* kApp = "TQXv4";
// Wait given to notifications that are expected to fail, so the cases with no program to reach
// stay short. Tests that expect an answer use kStateDeadlineMs instead.
constexpr int kShortWaitMs = 300;

TEST (SingleInstance, SecondStartReachesTheRunningProgramOnceEachTime)
{
    TempFolder profile;
    int starts = 0;
    SingleInstance running (kApp, profile.folder, [&starts] { ++starts; });
    ASSERT_TRUE (running.IsFirst());
    // Port 0 means that nobody listens, as the tests of refused starts expect. The rest of this
    // test needs a real port, hence the assert.
    ASSERT_GT (running.GetPort(), 0);
    // The note is the decimal port and nothing else: a trailing newline would already fail this
    // comparison.
    EXPECT_EQ (SingleInstance::PortFile (kApp, profile.folder).loadFileAsString(), juce::String (running.GetPort()));

    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_TRUE (SingleInstance::NotifyRunningInstance (kApp, profile.folder, kStateDeadlineMs)) << i;
        EXPECT_TRUE (PumpUntilTrue ([&] { return starts >= i; }, "the start heard"));
        // The wait above stops as soon as the count reaches i. Running what is still posted gives
        // a doubled call the chance to show: in round 2, a start heard twice would make starts 3,
        // not 2.
        RunPostedMessages();
        EXPECT_EQ (starts, i);
    }
}

// The inner block sets the lifetime of the lock: running and second are destroyed at its end,
// before the last start tries the same file.
TEST (SingleInstance, TheLockIsAFileOfTheProfilesOwnHeldAgainstEveryOtherStart)
{
    TempFolder profile;
    const auto lockFile = SingleInstance::LockFile (kApp, profile.folder);
    EXPECT_EQ (lockFile.getParentDirectory(), profile.folder) << "in the user's settings folder, not in a folder every account shares";
    {
        SingleInstance running (kApp, profile.folder, {});
        ASSERT_TRUE (running.IsFirst());
        struct stat status {};
        ASSERT_EQ (::stat (lockFile.getFullPathName().toRawUTF8(), &status), 0);
        // The mask drops the file type bits and keeps the permissions: a plain file's 0100600 &
        // 0777 gives 0600, so no other account may open the lock.
        EXPECT_EQ (status.st_mode & 0777, 0600u);
        EXPECT_EQ (status.st_uid, ::geteuid());

        // Another start in this process, and another process, find it held.
        SingleInstance second (kApp, profile.folder, {});
        EXPECT_FALSE (second.IsFirst());
        // A held lock and an unusable one both make IsFirst false; this is what tells a true
        // second start from a lock that could not be taken.
        EXPECT_FALSE (second.IsLockUnusable());
        EXPECT_EQ (second.GetPort(), 0);

        const auto child = ::fork();
        ASSERT_GE (child, 0);
        // The child leaves through _exit, so it neither returns into the test nor runs the exit
        // handlers and flushes the output buffers it copied from the parent.
        if (child == 0)
        {
            // The child must open the file anew. An flock lock belongs to the open file
            // description, so a descriptor inherited through fork would share the parent's lock,
            // and taking it again would succeed.
            const int fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR);
            // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. Any
            // other error, a failed open included, does not count as held and ends the child with
            // 1.
            const bool held = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::_exit (held ? 0 : 1);
        }
        int childStatus = -1;
        ASSERT_EQ (::waitpid (child, &childStatus, 0), child);
        // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first; a child
        // ended by a signal fails here too.
        EXPECT_TRUE (WIFEXITED (childStatus) && WEXITSTATUS (childStatus) == 0) << "another process could take the lock";
    }
    // Let go with the program: the next start runs.
    SingleInstance next (kApp, profile.folder, {});
    EXPECT_TRUE (next.IsFirst());
}

// A lock that cannot be taken is not held: such a start is neither the
// program that runs nor a second start of it, and writes nothing.
TEST (SingleInstance, ALockThatCannotBeTakenIsNotHeld)
{
    using Reason = ProfileLock::Reason;
    struct Case
    {
        const char* name;
        // Puts the obstacle at lockFile before the start is made. An ASSERT in here leaves only
        // the lambda: the failure is recorded, but the loop still goes on with that case.
        std::function<void (const juce::File& lockFile, const juce::File& elsewhere)> prepare;
        Reason reason;   // for a user who is not root where the two differ
        Reason reasonAsRoot;
    };
    const Case cases[] = {
        { "a folder in its place", [] (const juce::File& lock, const juce::File&) { ASSERT_TRUE (lock.createDirectory()); },
          Reason::folderInPlace, Reason::folderInPlace },
        { "a link in its place", [] (const juce::File& lock, const juce::File& elsewhere)
          {
              // Known content in the link's target lets the check at the end of the loop notice a
              // start that wrote through the link.
              ASSERT_TRUE (elsewhere.replaceWithText ("someone else's file"));
              ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), lock.getFullPathName().toRawUTF8()), 0);
          },
          Reason::linkInPlace, Reason::linkInPlace },
        { "a pipe in its place", [] (const juce::File& lock, const juce::File&)
          {
              // The pipe gets 0600, the same mode as a proper lock file, so its type is what sets
              // this case apart and not its permissions.
              ASSERT_EQ (::mkfifo (lock.getFullPathName().toRawUTF8(), 0600), 0);
          },
          Reason::notPlainFile, Reason::notPlainFile },
        { "a file another user made first", [] (const juce::File& lock, const juce::File&)
          {
              ASSERT_TRUE (lock.replaceWithText (""));
              // getFullPathName returns a reference to the string kept in the File, so this
              // pointer stays valid as long as lock does.
              const auto path = lock.getFullPathName().toRawUTF8();
              // Root may open any file: its owner tells it apart. Any other
              // account is kept out by the mode, as by another user's 0600 file.
              if (::geteuid() == 0)
              {
                  ASSERT_EQ (::chown (path, 65534, 65534), 0);
                  ASSERT_EQ (::chmod (path, 0600), 0);
              }
              else
              {
                  ASSERT_EQ (::chmod (path, 0), 0);
              }
          },
          Reason::fileNotAccessible, Reason::anotherUsersFile },
    };
    for (auto& c : cases)
    {
        // Both folders are new for each case, so no obstacle or port note of an earlier case can
        // be met here.
        TempFolder profile, other;
        const auto lockFile = SingleInstance::LockFile (kApp, profile.folder);
        const auto elsewhere = other.folder.getChildFile ("victim.txt");
        c.prepare (lockFile, elsewhere);
        int starts = 0;

        SingleInstance start (kApp, profile.folder, [&starts] { ++starts; });

        EXPECT_FALSE (start.IsFirst()) << c.name;
        EXPECT_TRUE (start.IsLockUnusable()) << c.name;
        // The expected reason follows the account the test runs under. The two columns differ just
        // for the file of another user, which root can open and others cannot.
        EXPECT_EQ (start.GetLockReason(), ::geteuid() == 0 ? c.reasonAsRoot : c.reason) << c.name;
        EXPECT_EQ (start.GetPort(), 0) << c.name << ": nobody listens for later starts";
        EXPECT_FALSE (SingleInstance::PortFile (kApp, profile.folder).exists()) << c.name;
        // Only the link case creates this file; for the others there is nothing to compare.
        if (elsewhere.existsAsFile())
        {
            EXPECT_EQ (elsewhere.loadFileAsString(), "someone else's file") << c.name;
        }
    }
}

TEST (SingleInstance, TheRunningProgramTakesItsPortNoteAlongWhenItEnds)
{
    TempFolder profile;
    const auto portFile = SingleInstance::PortFile (kApp, profile.folder);
    {
        SingleInstance running (kApp, profile.folder, {});
        // Without this check the last one would also pass if the note had never been written.
        ASSERT_TRUE (portFile.existsAsFile());
    }
    EXPECT_FALSE (portFile.existsAsFile());
}

TEST (SingleInstance, NoProgramToReach)
{
    struct Case
    {
        const char* name;
        // Leaves the port note in the state the case needs; the first case writes none at all.
        std::function<void (const juce::File& portFile)> prepare;
    };
    const Case cases[] = {
        { "no note", [] (const juce::File&) {} },
        { "note of a program that has ended", [] (const juce::File& f)
          {
              // A port that was free a moment ago and is closed now.
              juce::StreamingSocket s;
              // Port 0 lets the system choose a free port. Its number has to be read while the
              // socket is still bound, so getBoundPort comes before close.
              ASSERT_TRUE (s.createListener (0, SingleInstance::kHost));
              const int port = s.getBoundPort();
              s.close();
              f.replaceWithText (juce::String (port));
          } },
        { "note that is no number", [] (const juce::File& f) { f.replaceWithText ("garbage\n"); } },
        { "empty note", [] (const juce::File& f) { f.replaceWithText (""); } },
    };
    for (const auto& c : cases)
    {
        TempFolder profile;
        c.prepare (SingleInstance::PortFile (kApp, profile.folder));
        EXPECT_FALSE (SingleInstance::NotifyRunningInstance (kApp, profile.folder, kShortWaitMs)) << c.name;
    }
}

// Both programs use the same kApp, so the profile folder is all that keeps their locks, notes and
// callbacks apart.
TEST (SingleInstance, ProgramsOfOtherProfilesAreNotDisturbed)
{
    TempFolder mine, other;
    int myStarts = 0, otherStarts = 0;
    SingleInstance myProgram (kApp, mine.folder, [&] { ++myStarts; });
    SingleInstance otherProgram (kApp, other.folder, [&] { ++otherStarts; });

    EXPECT_NE (SingleInstance::LockFile (kApp, mine.folder), SingleInstance::LockFile (kApp, other.folder));
    EXPECT_TRUE (SingleInstance::NotifyRunningInstance (kApp, other.folder, kStateDeadlineMs));
    EXPECT_TRUE (PumpUntilTrue ([&] { return otherStarts >= 1; }, "the start heard"));
    // A start delivered to the wrong program may still be queued once the right one has heard it;
    // it has to run before myStarts is compared with 0.
    RunPostedMessages();
    EXPECT_EQ (myStarts, 0);
    EXPECT_EQ (otherStarts, 1);
}

// True when the running program closed the connection: a read finds the end
// of the stream (rather than data, or nothing until the wait is over).
bool ClosedByTheOtherSide (juce::StreamingSocket& socket)
{
    char byte = 0;
    // Waits in slices of 100 ms, about kStateDeadlineMs in all. Only a result of 1 counts as
    // ready; a timeout or an error goes on to the next try.
    for (int tries = 0; tries < kStateDeadlineMs / 100; ++tries)
    {
        // A socket is ready to read both when data has come and when the other side has closed.
        // The read tells them apart: 1 means a byte arrived, 0 or less means the stream has ended.
        if (socket.waitUntilReady (true, 100) == 1)
            return socket.read (&byte, 1, false) <= 0;
    }
    return false;
}

// Something else on the port that is not a second start of the program.
TEST (SingleInstance, OtherMessagesAreIgnored)
{
    TempFolder profile;
    int starts = 0;
    SingleInstance running (kApp, profile.folder, [&starts] { ++starts; });

    struct Stranger final : juce::InterprocessConnection
    {
        // With false, JUCE makes the callbacks on the connection's own thread and not on the
        // message thread, which is why answered is atomic.
        Stranger() : juce::InterprocessConnection (false, SingleInstanceMessage::kMagic) {}
        // JUCE needs the derived class to disconnect in its own destructor, so that no callback
        // reaches an object whose overrides are already gone.
        ~Stranger() override { disconnect(); }
        void connectionMade() override {}
        void connectionLost() override {}
        void messageReceived (const juce::MemoryBlock&) override { answered = true; }
        std::atomic<bool> answered { false };
    };
    Stranger stranger;
    ASSERT_TRUE (stranger.connectToSocket (SingleInstance::kHost, running.GetPort(), 1000));
    const juce::String text ("Quit");
    // Sent with the right magic number and a correct length, so the text alone makes this message
    // a strange one.
    ASSERT_TRUE (stranger.sendMessage (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())));

    // A raw connection that does not speak the protocol at all.
    juce::StreamingSocket raw;
    ASSERT_TRUE (raw.connect (SingleInstance::kHost, running.GetPort(), 1000));
    raw.write ("GET / HTTP/1.0\r\n\r\n", 18);

    // A second start sent after them is heard alone.
    EXPECT_TRUE (ClosedByTheOtherSide (raw));
    EXPECT_TRUE (SingleInstance::NotifyRunningInstance (kApp, profile.folder, kStateDeadlineMs));
    EXPECT_TRUE (PumpUntilTrue ([&] { return starts >= 1; }, "the second start heard"));
    RunPostedMessages();
    // One in all: neither the strange text nor the raw bytes added to the count.
    EXPECT_EQ (starts, 1);
    EXPECT_FALSE (stranger.answered);
}

TEST (SingleInstance, EveryConnectionThatIsNoSecondStartIsClosed)
{
    TempFolder profile;
    int starts = 0;
    SingleInstance running (kApp, profile.folder, [&starts] { ++starts; });

    // Builds a message by hand: 4 bytes of magic, 4 of length, both little-endian, then the text.
    // The length is passed separately so that a case can announce something other than what it
    // sends; "Quit" with 4 gives 12 bytes.
    auto frame = [] (juce::uint32 magic, juce::uint32 length, const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // With the 9 bytes of "Resume UI", the case that adds "!" sends 8 + 9 + 1 = 18 bytes while its
    // header still announces 9.
    const std::string resume (SingleInstanceMessage::kResume);
    const Case cases[] = {
        { "a stranger's header", juce::MemoryBlock ("GET / HTTP/1.0\r\n\r\n", 18) },
        { "a header announcing 2 GB", frame (SingleInstanceMessage::kMagic, 0x80000000u, "") },
        { "another text", frame (SingleInstanceMessage::kMagic, 4, "Quit") },
        { "bytes after the message", frame (SingleInstanceMessage::kMagic, (juce::uint32) resume.size(), resume + "!") },
        { "nothing at all (idle)", {} },
        { "half a header, then nothing", juce::MemoryBlock ("\x34\x58", 2) },
    };
    for (const auto& c : cases)
    {
        juce::StreamingSocket socket;
        ASSERT_TRUE (socket.connect (SingleInstance::kHost, running.GetPort(), 1000)) << c.name;
        if (c.bytes.getSize() > 0)
            socket.write (c.bytes.getData(), (int) c.bytes.getSize());
        // For the idle and the cut-off case nothing more is ever sent, so the running program has
        // to end the connection by itself. The socket stays open on this side until the check is
        // done.
        EXPECT_TRUE (ClosedByTheOtherSide (socket)) << c.name;
    }
    // Lets a callback that was posted by mistake run before the count is expected to be 0.
    RunPostedMessages();
    EXPECT_EQ (starts, 0);
}

TEST (SingleInstance, ACrowdOfIdleConnectionsDoesNotKeepASecondStartOut)
{
    TempFolder profile;
    int starts = 0;
    SingleInstance running (kApp, profile.folder, [&starts] { ++starts; });

    // Holds the sockets open on this side until the test ends, so a connection found closed below
    // was closed by the running program.
    std::vector<std::unique_ptr<juce::StreamingSocket>> crowd;
    for (int i = 0; i < 100; ++i)
    {
        crowd.push_back (std::make_unique<juce::StreamingSocket>());
        ASSERT_TRUE (crowd.back()->connect (SingleInstance::kHost, running.GetPort(), 1000)) << i;
    }

    EXPECT_TRUE (SingleInstance::NotifyRunningInstance (kApp, profile.folder, kStateDeadlineMs));
    EXPECT_TRUE (PumpUntilTrue ([&] { return starts >= 1; }, "the start heard"));
    RunPostedMessages();
    EXPECT_EQ (starts, 1);

    // None of them is kept open.
    int closed = 0;
    // Checked only after the second start was heard, so the start had to get through whether or
    // not the crowd was gone by then.
    for (auto& s : crowd)
        closed += ClosedByTheOtherSide (*s) ? 1 : 0;
    EXPECT_EQ (closed, (int) crowd.size());
}

}

namespace
{
// Tests the reading of a frame on plain memory, without sockets or a running program.
TEST (SingleInstanceMessageTest, OnlyTheWholeExactFrameIsTaken)
{
    using SingleInstanceMessage::State;
    auto frame = [] (const std::string& text, juce::uint32 length)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) SingleInstanceMessage::kMagic);
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    };
    const std::string resume (SingleInstanceMessage::kResume);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        State expected;
        // What Read leaves in the text: empty unless the frame is complete, and also empty for a
        // complete frame of length 0.
        const char* text;
    };
    // Incomplete means more bytes could still make it valid: half the text is 8 + 4 of 17 bytes.
    // Refused is final and may come early, after one wrong byte or on a header that announces too
    // much. The zero byte case passes its length of 11 explicitly, since a C string would end at
    // the zero and look like a proper "Resume UI".
    const Case cases[] = {
        { "resume", frame (resume, (juce::uint32) resume.size()), State::complete, "Resume UI" },
        { "empty text", frame ("", 0), State::complete, "" },
        { "half the text", frame (resume.substr (0, 4), (juce::uint32) resume.size()), State::incomplete, "" },
        { "first byte of a stranger", juce::MemoryBlock ("G", 1), State::refused, "" },
        { "longer than any message", frame ("", SingleInstanceMessage::kMaxTextBytes + 1), State::refused, "" },
        { "2 GB announced", frame ("", 0x80000000u), State::refused, "" },
        { "a zero byte inside", frame (std::string ("Resume UI\0x", 11), 11), State::refused, "" },
        { "not UTF-8", frame ("\xff\xfe", 2), State::refused, "" },
    };
    for (const auto& c : cases)
    {
        // A new string for each case, so text left from a complete frame cannot hide or cause a
        // failure in the next one.
        juce::String text;
        EXPECT_EQ (SingleInstanceMessage::Read (c.bytes.getData(), c.bytes.getSize(), text), c.expected) << c.name;
        EXPECT_EQ (text, juce::String (c.text)) << c.name;
    }
}
}
