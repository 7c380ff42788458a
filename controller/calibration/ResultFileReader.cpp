/*
 * Loads a result file into memory under a size limit and, for messages, turns its beginning into
 * short text. Reading first rules out missing files and folders, then checks the size before
 * loading and again afterwards, because the file may grow meanwhile. A refusal carries a status
 * and a reason that starts with the file's name. The message text is built on that same read and
 * picks its decoding from the byte-order mark or, without one, from whether the bytes are valid
 * UTF-8.
 */
#include "ResultFileReader.h"

#include "models/ParserGuard.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    constexpr size_t kBlockBytes = 64 * 1024;

    ResultFileReader::Outcome Failed (ResultFileReader::Status status, const juce::File& file, const juce::String& why)
    {
        return { status, file.getFileName() + ": " + why };
    }

    juce::String TooLarge (size_t maxBytes)
    {
        return "larger than a result may be (" + juce::String ((juce::int64) (maxBytes / 1024)) + " KB)";
    }
}

namespace ResultFileReader
{
Outcome Read (const juce::File& file, juce::MemoryBlock& bytes, size_t maxBytes)
{
    bytes.reset();
    if (file == juce::File() || ! file.exists())
        return Failed (Status::missing, file, "missing");
    if (file.isDirectory())
        return Failed (Status::notRegularFile, file, "not a file");

#if JUCE_WINDOWS
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return Failed (Status::unreadable, file, "cannot be read (" + in.getStatus().getErrorMessage() + ")");
    if (in.getTotalLength() > (juce::int64) maxBytes)
        return Failed (Status::tooLarge, file, TooLarge (maxBytes));
    juce::MemoryOutputStream out (bytes, false);
    // Asks for one byte beyond the limit: a file of exactly maxBytes passes, while one that grew
    // past it since the length check shows itself.
    if (out.writeFromInputStream (in, (juce::int64) maxBytes + 1) > (juce::int64) maxBytes)
    {
        bytes.reset();
        return Failed (Status::tooLarge, file, TooLarge (maxBytes));
    }
    out.flush();
    bytes.setSize (out.getDataSize());
    return {};
#else
    // Not blocking: opening a pipe for reading would wait for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failed (Status::unreadable, file, "cannot be read (" + juce::String (std::strerror (errno)) + ")");

    // Closes the descriptor on every return below. It is set up only after the open has succeeded,
    // so it never closes -1.
    struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };
    struct stat info {};
    // Asks the open descriptor, not the path, so type and size belong to the very file that is
    // read even if the name now leads elsewhere.
    if (::fstat (fd, &info) != 0)
        return Failed (Status::unreadable, file, "cannot be read (" + juce::String (std::strerror (errno)) + ")");
    if (! S_ISREG (info.st_mode))
        return Failed (Status::notRegularFile, file, "not a regular file");
    if (info.st_size < 0 || (unsigned long long) info.st_size > (unsigned long long) maxBytes)
        return Failed (Status::tooLarge, file, TooLarge (maxBytes));

    // A regular file never blocks; the flag only mattered for the open.
    bytes.ensureSize ((size_t) info.st_size);
    size_t used = 0;
    for (;;)
    {
        // A full buffer must grow before the next read, because a read of zero bytes would return
        // 0 and look like the end of the file. A file of 100000 bytes fills its buffer, grows it
        // to 165536, reads 0 and is trimmed back to 100000. Growth stops once the limit is passed,
        // so the buffer stays within maxBytes plus one block.
        if (used == bytes.getSize())
        {
            if (used > maxBytes)
                break;
            bytes.ensureSize (used + kBlockBytes);
        }
        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + used, bytes.getSize() - used);
        if (got < 0)
        {
            // A signal interrupted the read before any byte arrived; nothing is lost by asking
            // again.
            if (errno == EINTR)
                continue;
            // Taken before the reset, which could change errno.
            const juce::String why (std::strerror (errno));
            bytes.reset();
            return Failed (Status::unreadable, file, "cannot be read (" + why + ")");
        }
        if (got == 0)
            break;
        used += (size_t) got;
    }
    if (used > maxBytes)
    {
        // The file grew while it was read.
        bytes.reset();
        return Failed (Status::tooLarge, file, TooLarge (maxBytes));
    }
    bytes.setSize (used);
    return { Status::read, {} };
#endif
}

juce::String ReadForMessage (const juce::File& file, int maxCharacters)
{
    juce::MemoryBlock bytes;
    const auto outcome = Read (file, bytes, kMaxResultBytes);
    if (! outcome.Read())
        return outcome.status == Status::tooLarge ? "(" + outcome.reason + ")" : juce::String();

    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    size_t size = bytes.getSize();
    // The flag more says that bytes were left undecoded, so the ellipsis appears even when the
    // decoded text fits maxCharacters.
    const auto cut = [maxCharacters] (juce::String text, bool more)
    {
        if (text.length() > maxCharacters || more)
            text = text.substring (0, maxCharacters).trimEnd() + juce::String::fromUTF8 (" \xe2\x80\xa6");
        return text;
    };

    // A character takes at most four bytes: more is never decoded.
    const size_t limit = (size_t) juce::jmax (0, maxCharacters) * 4;
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
    {
        // UTF-16 with its byte-order mark: the framework reads it.
        const size_t shown = std::min (size, limit) & ~(size_t) 1;
        return cut (juce::String::createStringFromData (data, (int) shown), shown < size);
    }
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
    {
        data += 3;
        size -= 3;
    }

    // The cut goes back to the start of a character.
    size_t shown = std::min (size, limit);
    // data[shown] is the first byte left out; while it is a continuation byte, the cut lies inside
    // a character. With a limit of 4 and "abc" followed by the three bytes E2 82 AC, the cut moves
    // from 4 to 3, so the UTF-8 check below is not handed half a character.
    while (shown > 0 && shown < size && (data[shown] & 0xC0) == 0x80)
        --shown;
    return cut (ParserGuard::IsStrictUtf8 (data, shown) ? juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) shown)
                                                        : ParserGuard::FromLatin1 (data, shown),
                shown < size);
}
}
