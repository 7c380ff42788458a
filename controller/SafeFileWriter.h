#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Writes and copies user files so that a failure never costs the file that
// was there before: the new content goes to a hidden temporary file beside
// the target, is checked (every byte written, flushed to the disk, the size
// on disk as expected) and only then takes the target's place in one rename.
// A failed write or copy removes its temporary file and leaves the target as
// it was.
class SafeFileWriter
{
public:
    // The target's content becomes exactly these bytes.
    static juce::Result Write (const juce::File& target, const void* data, size_t size);
    static juce::Result Write (const juce::File& target, const juce::MemoryBlock& content);

    // The target's content becomes what the function writes into the stream;
    // a false answer from it fails the write.
    static juce::Result Write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent);

    // The target becomes a copy of the source. The target is not touched
    // before the copy is complete.
    static juce::Result Copy (const juce::File& source, const juce::File& target);

private:
    static juce::File TemporaryFileBeside (const juce::File& target);
    static juce::Result ReplaceTarget (const juce::File& temporary, const juce::File& target);
};
