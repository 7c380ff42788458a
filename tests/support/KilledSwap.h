#pragma once

// A setup swap (Open from Cloud, Save As) as a program killed in the middle
// of it leaves the disk: the swap's file operations stop reaching the disk
// after a given number of them. And the disk as a tree of names and
// contents, to compare what a kill and the recovery left with the old and
// the new pair.

#include "controller/cloud/SetupSwap.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>

// The disk as a program sees it that is killed after `allowed` operations:
// nothing after that reaches the disk.
class KilledAfter final : public SetupSwap::SwapFiles
{
public:
    explicit KilledAfter (int operationsAllowed) : allowed (operationsAllowed) {}

    bool CreateFolder (const juce::File& f) override { return Step() && SwapFiles::CreateFolder (f); }
    bool Rename (const juce::File& a, const juce::File& b) override { return Step() && SwapFiles::Rename (a, b); }
    bool DeleteRecursively (const juce::File& f) override { return Step() && SwapFiles::DeleteRecursively (f); }
    bool WriteText (const juce::File& f, const juce::String& t) override { return Step() && SwapFiles::WriteText (f, t); }
    bool WriteData (const juce::File& f, const juce::MemoryBlock& d) override { return Step() && SwapFiles::WriteData (f, d); }
    bool CopyFile (const juce::File& a, const juce::File& b) override { return Step() && SwapFiles::CopyFile (a, b); }

    int done = 0;

private:
    bool Step()
    {
        if (done >= allowed)
            return false;
        ++done;
        return true;
    }

    const int allowed;
};

using Tree = std::map<std::string, std::string>;

// Every file and folder below the folder, hidden ones included: a file's
// content, or "<folder>" for a folder.
inline Tree Snapshot (const juce::File& folder)
{
    Tree tree;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        tree[f.getRelativePathFrom (folder).toStdString()] = f.isDirectory() ? "<folder>" : f.loadFileAsString().toStdString();
    return tree;
}

// Writes the tree below the folder (folders named by "<folder>").
inline void Write (const juce::File& folder, const Tree& tree)
{
    for (const auto& [path, content] : tree)
    {
        const auto f = folder.getChildFile (path);
        if (content == "<folder>")
            f.createDirectory();
        else
        {
            f.getParentDirectory().createDirectory();
            f.replaceWithText (content);
        }
    }
}
