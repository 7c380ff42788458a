#pragma once

#include <juce_core/juce_core.h>

// Reads an optimiser's result file whole, before anything is taken from it.
// Only a regular file is opened (a pipe or device of the same name would hold
// the reader for ever), a file heavier than any result is refused unread,
// and the bytes come in large blocks, never one per system call.
namespace ResultFileReader
{
    // A result (text, JSON or filter groups, with curves) weighs well under this.
    constexpr size_t kMaxResultBytes = 8 * 1024 * 1024;

    enum class Status { read, missing, notRegularFile, tooLarge, unreadable };

    struct Outcome
    {
        Status status = Status::missing;
        juce::String reason;   // for the user and the log; empty when read

        bool Read() const noexcept { return status == Status::read; }
    };

    // The file's bytes into bytes (emptied first).
    Outcome Read (const juce::File& file, juce::MemoryBlock& bytes, size_t maxBytes = kMaxResultBytes);

    // The file's text for a message box: at most maxBytes of it, decoded as
    // UTF-8 (Latin-1 when it is not), cut at maxCharacters with an ellipsis.
    juce::String ReadForMessage (const juce::File& file, int maxCharacters);
}
