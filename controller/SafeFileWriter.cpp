/*
 * Puts new content in place of a file by way of a temporary one. The byte and memory block forms
 * of Write end in the form that takes a function, while Copy runs its own block loop; both then
 * compare the size on disk and leave the rename to ReplaceTarget. No state is shared between
 * calls, and each outcome travels back as a juce::Result whose message names the file concerned
 * when there is one.
 */
#include "SafeFileWriter.h"

#include <memory>

namespace
{
    constexpr int kCopyBlockSize = 65536;

    // The reason is added in brackets only when it is a failure with a text, so callers may pass a
    // stream status that is still ok.
    juce::Result Failure (const juce::String& what, const juce::File& file, const juce::Result& reason = juce::Result::ok())
    {
        auto text = what + " " + file.getFullPathName();
        if (reason.failed() && reason.getErrorMessage().isNotEmpty())
            text << " (" << reason.getErrorMessage() << ")";
        return juce::Result::fail (text);
    }
}

juce::File SafeFileWriter::TemporaryFileBeside (const juce::File& target)
{
    // Hidden, in the target's own folder: the final rename stays on one disk
    // and so replaces the target in one step.
    return target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + "-", ".tmp", false);
}

juce::Result SafeFileWriter::ReplaceTarget (const juce::File& temporary, const juce::File& target)
{
    // Asked again although the callers asked before writing: a folder may have appeared under that
    // name in the meantime.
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

juce::Result SafeFileWriter::Write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    if (target == juce::File())
        return juce::Result::fail ("No file to write");
    if (target.isDirectory())
        return Failure ("A folder is in the way of", target);

    const auto temporary = TemporaryFileBeside (target);
    juce::int64 size = 0;
    {
        // FileOutputStream appends to a file that exists. The temporary name was free when chosen,
        // so the content starts at byte 0 and the end position is also the expected size.
        juce::FileOutputStream out (temporary);
        if (out.failedToOpen())
            return Failure ("Cannot open for writing", temporary, out.getStatus());

        // The stream reports a short write (a full disk, a size limit) only
        // through a write's result, not always through its status: the size
        // on disk is checked below as well.
        bool written = writeContent == nullptr || writeContent (out);
        // The stream buffers, so a late write error can show up only in this flush; position and
        // status are read after it. Without a writeContent function the result is an empty file.
        out.flush();
        size = out.getPosition();
        written = written && out.getStatus().wasOk();
        if (! written)
        {
            const auto status = out.getStatus();
            temporary.deleteFile();
            return Failure ("Cannot write", temporary, status);
        }
    }

    // The stream was closed at the end of its scope, so this is the size the finished file has.
    if (temporary.getSize() != size)
    {
        temporary.deleteFile();
        return Failure ("Incomplete write of", temporary);
    }
    return ReplaceTarget (temporary, target);
}

juce::Result SafeFileWriter::Write (const juce::File& target, const void* data, size_t size)
{
    // Zero bytes succeed without a write, so data may be null then and the target becomes empty.
    return Write (target, [data, size] (juce::OutputStream& out) { return size == 0 || out.write (data, size); });
}

juce::Result SafeFileWriter::Write (const juce::File& target, const juce::MemoryBlock& content)
{
    return Write (target, content.getData(), content.getSize());
}

juce::Result SafeFileWriter::Copy (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile())
        return Failure ("No file to copy at", source);
    if (target == juce::File())
        return juce::Result::fail ("No file to copy to");
    if (target.isDirectory())
        return Failure ("A folder is in the way of", target);

    juce::FileInputStream in (source);
    if (in.failedToOpen())
        return Failure ("Cannot open for reading", source, in.getStatus());

    const auto temporary = TemporaryFileBeside (target);
    // The length is taken once before copying. A source that grows or shrinks during the copy no
    // longer matches it, and the copy fails.
    const auto expected = in.getTotalLength();
    {
        juce::FileOutputStream out (temporary);
        if (out.failedToOpen())
            return Failure ("Cannot open for writing", temporary, out.getStatus());

        // Each block's write result counts: the framework's own stream copy
        // does not look at it.
        bool written = true;
        juce::int64 copied = 0;
        juce::HeapBlock<char> buffer (kCopyBlockSize);
        for (;;)
        {
            const int got = in.read (buffer.get(), kCopyBlockSize);
            // End of file and a read error both leave the loop here; comparing copied with
            // expected afterwards tells a complete copy from one cut short.
            if (got <= 0)
                break;
            if (! out.write (buffer.get(), (size_t) got))
            {
                written = false;
                break;
            }
            copied += got;
        }
        out.flush();
        if (! written || copied != expected || ! out.getStatus().wasOk())
        {
            const auto status = out.getStatus();
            temporary.deleteFile();
            return Failure ("Cannot write", temporary, status);
        }
    }

    if (temporary.getSize() != expected)
    {
        temporary.deleteFile();
        return Failure ("Incomplete copy to", temporary);
    }
    return ReplaceTarget (temporary, target);
}
