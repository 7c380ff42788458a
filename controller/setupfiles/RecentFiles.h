#pragma once

#include <juce_core/juce_core.h>

// The ten setup files used last, most recent first, kept in
// "recentfileslist.txt": one full path per line, each ended by CR LF.
//
// Paths are compared exactly (case counts). Reading drops empty lines and
// paths that no longer name a file, so the list heals itself with the next
// write.
class RecentFiles
{
public:
    static constexpr int kMaxEntries = 10;
    static constexpr const char* kFileName = "recentfileslist.txt";

    // Replaces the list by the file's entries; false, leaving the list as it
    // was, when the file is missing or cannot be read.
    bool Read (const juce::File& listFile);

    // Writes the list safely (the old file stays whole when this fails).
    juce::Result Write (const juce::File& listFile) const;

    // The path becomes entry 0: an entry equal to it moves to the front,
    // otherwise the others move down and the tenth drops out. Empty paths and
    // paths with a line break are not taken.
    void Add (const juce::String& path);

    // Entry index (0 = most recent); false for an empty or missing entry.
    bool Get (int index, juce::String& path) const;

    int GetCount() const noexcept { return entries.size(); }
    const juce::StringArray& GetAll() const noexcept { return entries; }
    void Clear() { entries.clear(); }

private:
    juce::StringArray entries;
};
