#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// What a copy takes from its source, beyond the rule that the source is a
// regular file (a pipe would hold the copy for ever, a device never end it).
struct SafeCopyOptions
{
    // A source heavier than this is refused unread (and one that grows past
    // it while read is refused); negative: no bound.
    juce::int64 maxBytes = -1;
    // False: a source that is a symbolic link is refused, wherever it leads.
    bool followLinks = true;
    // Asked between blocks; true ends the copy as failed, the target as it was.
    std::function<bool()> shouldStop;
};

// Writes and copies user files so that a failure never costs the file that
// was there before: the new content goes to a hidden temporary file beside
// the target, is checked (every byte written, flushed to the disk, the size
// on disk as expected) and only then takes the target's place in one rename.
// A failed write or copy removes its temporary file and leaves the target as
// it was. The temporary files an interrupted write of a target (a crash, a
// power cut) left beside it are removed by the next write of that target;
// what else lies in the folder, whoever's it is, stays (ProgramLeftovers
// says what is the program's own).
class SafeFileWriter
{
public:
    // Who may read the written file: as the system gives new files, or its
    // owner alone (for files that hold a credential). The temporary file is
    // made so before any content goes in.
    enum class Access { asUsual, ownerOnly };

    // A temporary file untouched for this long belongs to no write under way.
    static constexpr int kStaleTemporaryFileSeconds = 120;

    // The target's content becomes exactly these bytes.
    static juce::Result Write (const juce::File& target, const void* data, size_t size, Access access = Access::asUsual);
    static juce::Result Write (const juce::File& target, const juce::MemoryBlock& content, Access access = Access::asUsual);

    // The target's content becomes what the function writes into the stream;
    // a false answer from it fails the write.
    static juce::Result Write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent,
                               Access access = Access::asUsual);

    // The target becomes a copy of the source, a regular file. The target is
    // not touched before the copy is complete.
    static juce::Result Copy (const juce::File& source, const juce::File& target, const SafeCopyOptions& options = {});

    // True for a name this writer gives its temporary files.
    static bool IsTemporaryFileName (const juce::String& fileName);

    // Removes the stale temporary files earlier writes of the target left
    // beside it (ProgramLeftovers::IsLeftover of the write's place); the
    // number removed.
    static int RemoveStaleTemporaryFiles (const juce::File& target, juce::Time now = juce::Time::getCurrentTime());

private:
    static juce::File TemporaryFileBeside (const juce::File& target);
    static juce::Result ReplaceTarget (const juce::File& temporary, const juce::File& target);
};
