#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// A folder of its own under the system's temporary folder, removed with
// everything in it at the end of the test.
struct TempFolder
{
    // A unique name: test programs run side by side, and two of them picking
    // the same "nonexistent" name would delete each other's files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tqx-test-" + juce::Uuid().toString());

    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

    static std::vector<uint8_t> ReadBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto* p = static_cast<const uint8_t*> (block.getData());
        return std::vector<uint8_t> (p, p + block.getSize());
    }
};
