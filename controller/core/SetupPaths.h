#pragma once

// A setup file's path taken apart, for the files that name, write and zip
// a setup and its data folder.
#include <juce_core/juce_core.h>

namespace SetupPaths
{
    inline juce::File FileOf (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // A path split at its last separator, and its file name at the last dot.
    struct PathParts
    {
        juce::String folder, name, extension;
        bool hasFolder = false;

        explicit PathParts (const juce::String& path)
        {
            const auto separator = juce::File::getSeparatorString();
            const int lastSeparator = path.lastIndexOf (separator);
            hasFolder = lastSeparator >= 0;
            folder = hasFolder ? path.substring (0, lastSeparator) : juce::String();
            const auto fileName = path.substring (lastSeparator + separator.length());
            const int dot = fileName.lastIndexOfChar ('.');
            name = dot >= 0 ? fileName.substring (0, dot) : fileName;
            extension = dot >= 0 ? fileName.substring (dot) : juce::String();
        }
    };
}
