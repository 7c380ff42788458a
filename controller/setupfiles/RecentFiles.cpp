/*
 * Keeps the list of recent setup paths in memory and moves it to and from a text file. Read
 * gathers the valid lines apart and replaces the list at the end, Write renders the entries as
 * lines and hands them to SafeFileWriter, and Add keeps order and length.
 */
#include "RecentFiles.h"

#include "SafeFileWriter.h"

#include "models/ModelBlockFormat.h"

namespace
{
    // A list file is a few kilobytes; a far larger one is not ours to load.
    constexpr juce::int64 kMaxListFileBytes = 1 << 20;
}

bool RecentFiles::Read (const juce::File& listFile)
{
    if (! listFile.existsAsFile() || listFile.getSize() > kMaxListFileBytes)
        return false;

    juce::FileInputStream in (listFile);
    if (in.failedToOpen())
        return false;

    juce::StringArray read;
    juce::String line;
    // The limit counts lines read, not entries kept: with three dead paths among the first ten
    // lines, seven entries remain and line eleven is not looked at.
    for (int lines = 0; lines < kMaxEntries && ModelBlockFormat::ReadLine (in, line); ++lines)
    {
        if (line.isEmpty() || ! juce::File::isAbsolutePath (line) || ! juce::File (line).existsAsFile())
            continue;
        read.add (line);
    }
    entries = read;
    return true;
}

juce::Result RecentFiles::Write (const juce::File& listFile) const
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < entries.size() && i < kMaxEntries; ++i)
        out << entries[i] << "\r\n";
    return SafeFileWriter::Write (listFile, out.getData(), out.getDataSize());
}

void RecentFiles::Add (const juce::String& path)
{
    // A line break inside a path would split it into two entries.
    if (path.isEmpty() || path.containsAnyOf ("\r\n"))
        return;
    entries.removeString (path);
    entries.insert (0, path);
    // Index 10 is the eleventh entry, the first one beyond the limit.
    while (entries.size() > kMaxEntries)
        entries.remove (kMaxEntries);
}

bool RecentFiles::Get (int index, juce::String& path) const
{
    if (index < 0 || index >= entries.size() || entries[index].isEmpty())
        return false;
    path = entries[index];
    return true;
}
