/*
 * Writes or copies a file by filling a hidden temporary beside the target and then putting it in
 * the target's place, so a failure before that last step leaves the old content untouched. The
 * Write overloads all end in the one taking a function, and Copy reads through CopySource; both
 * get their temporary from TemporaryFileBeside, compare its size on disk with the expected one and
 * finish in ReplaceTarget. TemporaryFileBeside first sweeps old temporaries of the same target,
 * asking ProgramLeftovers::IsLeftover, which in turn relies on IsTemporaryFileName. Once the
 * temporary is open, the failure branches delete it before they answer.
 */
#include "SafeFileWriter.h"

#include "ProgramLeftovers.h"

#include <memory>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    constexpr int kCopyBlockSize = 65536;

    constexpr const char* kTemporaryPrefix = ".";
    constexpr const char* kTemporaryMark = "-";
    // ProgramLeftovers takes names apart by this layout with its own literals, so prefix, mark and
    // suffix must change there too.
    constexpr const char* kTemporarySuffix = ".tmp";

    bool MakeOwnerOnly (const juce::File& file)
    {
       #if JUCE_WINDOWS
        juce::ignoreUnused (file);
        return true;
       #else
        // Read and write for the owner, nothing for group and others. On Windows the file's rights
        // stay as they are and the answer is true.
        return ::chmod (file.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) == 0;
       #endif
    }

    // The default reason is a success and adds nothing; a failed one with a text is appended in
    // brackets.
    juce::Result Failure (const juce::String& what, const juce::File& file, const juce::Result& reason = juce::Result::ok())
    {
        auto text = what + " " + file.getFullPathName();
        if (reason.failed() && reason.getErrorMessage().isNotEmpty())
            text << " (" << reason.getErrorMessage() << ")";
        return juce::Result::fail (text);
    }
}

bool SafeFileWriter::IsTemporaryFileName (const juce::String& fileName)
{
    // ".<target name>-<number or nothing>.tmp"
    if (! fileName.startsWith (kTemporaryPrefix) || ! fileName.endsWith (kTemporarySuffix))
        return false;
    // ".Studio.kjv-3.tmp" leaves "Studio.kjv-3", with the mark at 10 and "3" behind it. The name
    // ".tmp" alone satisfies both tests above, but leaves an empty text without a mark and is
    // refused.
    const auto inner = fileName.substring (1, fileName.length() - juce::String (kTemporarySuffix).length());
    const int mark = inner.lastIndexOf (kTemporaryMark);
    return mark > 0 && inner.substring (mark + 1).containsOnly ("0123456789");
}

int SafeFileWriter::RemoveStaleTemporaryFiles (const juce::File& target, juce::Time now)
{
    int removed = 0;
    const auto folder = target.getParentDirectory();
    if (target == juce::File() || ! folder.isDirectory())
        return removed;
    const auto place = ProgramLeftovers::PlacesOfWrite (target);
    const auto staleBefore = now - juce::RelativeTime::seconds (kStaleTemporaryFileSeconds);
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String (kTemporaryPrefix) + "*" + kTemporarySuffix,
                                                            juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        // The age test spares a temporary that another write may still be filling: only files last
        // changed before the limit are considered.
        if (entry.getModificationTime() >= staleBefore || ! ProgramLeftovers::IsLeftover (file, place))
            continue;
        // A file that cannot be deleted is passed over without failing the write; the new
        // temporary then simply gets another name.
        if (file.deleteFile())
        {
            ++removed;
            juce::Logger::writeToLog ("\tRemoved the temporary file of an interrupted write: " + file.getFullPathName());
        }
    }
    return removed;
}

juce::File SafeFileWriter::TemporaryFileBeside (const juce::File& target)
{
    // Hidden, in the target's own folder: the final rename stays on one disk
    // and so replaces the target in one step.
    const auto folder = target.getParentDirectory();
    RemoveStaleTemporaryFiles (target);
    // The first choice for "Studio.kjv" is ".Studio.kjv-.tmp"; a number goes in before the suffix
    // when that name is taken.
    return folder.getNonexistentChildFile (kTemporaryPrefix + target.getFileName() + kTemporaryMark, kTemporarySuffix, false);
}

// Takes charge of the temporary: it either becomes the target or is deleted. Its stream must be
// closed before the call.
juce::Result SafeFileWriter::ReplaceTarget (const juce::File& temporary, const juce::File& target)
{
    // Asked again although the callers checked at their start, since a folder may have appeared
    // there while the content was being written.
    if (target.isDirectory())
    {
        temporary.deleteFile();
        return Failure ("A folder is in the way of", target);
    }
    if (! temporary.replaceFileIn (target))
    {
        temporary.deleteFile();
        return Failure ("Cannot replace", target);
    }
    return juce::Result::ok();
}

juce::Result SafeFileWriter::Write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent,
                                    Access access)
{
    if (target == juce::File())
        return juce::Result::fail ("No file to write");
    if (target.isDirectory())
        return Failure ("A folder is in the way of", target);

    const auto temporary = TemporaryFileBeside (target);
    juce::int64 size = 0;
    {
        // The enclosing block closes the stream before the size is read from disk and the file is
        // moved.
        juce::FileOutputStream out (temporary);
        if (out.failedToOpen())
            return Failure ("Cannot open for writing", temporary, out.getStatus());
        // The rights are narrowed while the file is still empty, before writeContent puts anything
        // in it.
        if (access == Access::ownerOnly && ! MakeOwnerOnly (temporary))
        {
            temporary.deleteFile();
            return Failure ("Cannot keep to its owner", temporary);
        }

        // The stream reports a short write (a full disk, a size limit) only
        // through a write's result, not always through its status: the size
        // on disk is checked below as well.
        bool written = writeContent == nullptr || writeContent (out);
        // Buffered bytes may fail only when they are flushed, so position and status are read
        // after this.
        out.flush();
        // The position is taken as the expected size, so writeContent must leave the stream at the
        // end of what it wrote.
        size = out.getPosition();
        written = written && out.getStatus().wasOk();
        if (! written)
        {
            const auto status = out.getStatus();
            temporary.deleteFile();
            return Failure ("Cannot write", temporary, status);
        }
    }

    // If the stream accepted 5000 bytes and only 4096 are on disk, the write fails here and the
    // target keeps its old content.
    if (temporary.getSize() != size)
    {
        temporary.deleteFile();
        return Failure ("Incomplete write of", temporary);
    }
    return ReplaceTarget (temporary, target);
}

juce::Result SafeFileWriter::Write (const juce::File& target, const void* data, size_t size, Access access)
{
    // Size 0 succeeds without touching data, which may then be null, and produces an empty file.
    return Write (target, [data, size] (juce::OutputStream& out) { return size == 0 || out.write (data, size); }, access);
}

juce::Result SafeFileWriter::Write (const juce::File& target, const juce::MemoryBlock& content, Access access)
{
    return Write (target, content.getData(), content.getSize(), access);
}

namespace
{
    // The source, open for reading: a regular file only, opened without
    // waiting (a pipe's open would wait for a writer).
    class CopySource
    {
    public:
        // Problems are recorded in status rather than thrown; the caller must check it before
        // calling Read or trusting length.
        CopySource (const juce::File& file, const SafeCopyOptions& options)
        {
           #if JUCE_WINDOWS
            if (! options.followLinks && file.isSymbolicLink())
            {
                status = Failure ("A link is not copied:", file);
                return;
            }
            stream = std::make_unique<juce::FileInputStream> (file);
            if (stream->failedToOpen())
            {
                status = Failure ("Cannot open for reading", file, stream->getStatus());
                return;
            }
            length = stream->getTotalLength();
           #else
            // With O_NOFOLLOW the open itself fails on a link, with ELOOP, so no separate check
            // can be overtaken by a change at the path. O_CLOEXEC keeps the descriptor out of
            // programs started meanwhile.
            fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (options.followLinks ? 0 : O_NOFOLLOW));
            if (fd < 0)
            {
                status = errno == ELOOP ? Failure ("A link is not copied:", file)
                                        : Failure ("Cannot open for reading", file, juce::Result::fail (std::strerror (errno)));
                return;
            }
            struct stat info {};
            // Kind and length are asked of the open descriptor, so they belong to the very file
            // that Read will deliver.
            if (::fstat (fd, &info) != 0)
            {
                status = Failure ("Cannot read", file, juce::Result::fail (std::strerror (errno)));
                return;
            }
            if (! S_ISREG (info.st_mode))
            {
                status = Failure ("Not a regular file:", file);
                return;
            }
            length = (juce::int64) info.st_size;
           #endif
            // A negative maxBytes means no limit; a length equal to the limit is still accepted.
            if (options.maxBytes >= 0 && length > options.maxBytes)
                status = Failure ("Larger than " + juce::String (options.maxBytes) + " bytes:", file);
        }

        ~CopySource()
        {
           #if ! JUCE_WINDOWS
            // Also reached when a check after the open failed, so a refused source does not keep
            // its descriptor.
            if (fd >= 0)
                ::close (fd);
           #endif
        }

        // Bytes read, 0 at the end, -1 after an error.
        int Read (char* buffer, int size)
        {
           #if JUCE_WINDOWS
            return stream->read (buffer, size);
           #else
            for (;;)
            {
                const auto got = ::read (fd, buffer, (size_t) size);
                // A read interrupted by a signal before it delivered anything is repeated; other
                // errors go back as -1.
                if (got >= 0 || errno != EINTR)
                    return (int) got;
            }
           #endif
        }

        juce::Result status = juce::Result::ok();
        juce::int64 length = 0;

    private:
       #if JUCE_WINDOWS
        std::unique_ptr<juce::FileInputStream> stream;
       #else
        int fd = -1;
       #endif
    };
}

juce::Result SafeFileWriter::Copy (const juce::File& source, const juce::File& target, const SafeCopyOptions& options)
{
    // Links are let through here whatever they lead to; CopySource decides about them by the
    // options.
    if (! source.existsAsFile() && ! source.isSymbolicLink())
        return Failure ("No file to copy at", source);
    if (target == juce::File())
        return juce::Result::fail ("No file to copy to");
    if (target.isDirectory())
        return Failure ("A folder is in the way of", target);

    CopySource in (source, options);
    // The source is checked before a temporary is made, so a refused one leaves nothing beside the
    // target.
    if (in.status.failed())
        return in.status;

    const auto temporary = TemporaryFileBeside (target);
    const auto expected = in.length;
    {
        juce::FileOutputStream out (temporary);
        if (out.failedToOpen())
            return Failure ("Cannot open for writing", temporary, out.getStatus());

        // Each block's write result counts: the framework's own stream copy
        // does not look at it.
        bool written = true, stopped = false;
        juce::int64 copied = 0;
        juce::HeapBlock<char> buffer (kCopyBlockSize);
        for (;;)
        {
            // Asked before each block, so at most 65536 bytes are copied between two questions.
            if (options.shouldStop != nullptr && options.shouldStop())
            {
                stopped = true;
                break;
            }
            const int got = in.Read (buffer.get(), kCopyBlockSize);
            if (got <= 0)
            {
                // Zero is the regular end, a negative count a read error.
                written = got == 0;
                break;
            }
            // A file that grows while it is copied is not the file that was
            // looked at.
            if (copied + got > expected || ! out.write (buffer.get(), (size_t) got))
            {
                written = false;
                break;
            }
            copied += got;
        }
        out.flush();
        // The count catches a source that shrank: for 100000 expected bytes the blocks are 65536
        // and 34464, but one cut to 90000 meanwhile ends early and fails here.
        if (stopped || ! written || copied != expected || ! out.getStatus().wasOk())
        {
            const auto status = out.getStatus();
            temporary.deleteFile();
            return stopped ? Failure ("Copy stopped before it was complete:", target) : Failure ("Cannot write", temporary, status);
        }
    }

    // The stream is closed by now, so this sees what really reached the disk, as in Write.
    if (temporary.getSize() != expected)
    {
        temporary.deleteFile();
        return Failure ("Incomplete copy to", temporary);
    }
    return ReplaceTarget (temporary, target);
}
