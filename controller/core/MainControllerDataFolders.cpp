// The open setup's name, its folder, its data folder and each group's
// folder in it.
#include "MainController.h"
#include "SetupPaths.h"

#include "controller/setupfiles/FileOperations.h"
#include "controller/core/SystemSetup.h"

namespace
{
    using SetupPaths::PathParts;
}

// Rewrites the path in place: "/a/b/room.x" becomes "/a/b/_room".
void MainController::GetSetupDataFolder (juce::String& path)
{
    const auto separator = juce::File::getSeparatorString();
    const int lastSeparator = path.lastIndexOf (separator);
    const int lastDot = path.lastIndexOfChar ('.');
    const int nameStart = lastSeparator + separator.length();

    // A dot counts as the start of an extension only after the last separator. In "/a.b/room" the
    // dot is at 2 and the separator at 4, so the name is the whole "room".
    const auto name = lastDot > lastSeparator ? path.substring (nameStart, lastDot) : path.substring (nameStart);
    const auto folder = lastSeparator >= 0 ? path.substring (0, lastSeparator) : path;
    path = folder + separator + "_" + name;
}

juce::String MainController::GetSetupFileName() const
{
    const auto separator = juce::File::getSeparatorString();
    const int lastSeparator = currentSetupPath.Get().lastIndexOf (separator);
    // A path without a separator is already a bare file name and is returned whole.
    return lastSeparator >= 0 ? currentSetupPath.Get().substring (lastSeparator + separator.length()) : currentSetupPath.Get();
}

juce::String MainController::GetCurrentSetupDir() const
{
    return PathParts (currentSetupPath.Get()).folder;
}

// Empty when no setup path is set or the name is unsuitable, so callers must test the result
// before using it as a path.
juce::String MainController::GroupFolderFor (const juce::String& groupName) const
{
    if (currentSetupPath.Get().isEmpty())
        return {};
    // The group name becomes a part of the path, so it is checked before it is joined on.
    if (! FileOperations::IsSafeFolderName (groupName))
    {
        juce::Logger::writeToLog ("\tThe group name \"" + groupName + "\" cannot name a folder");
        return {};
    }
    return GetGroupsFolder() + juce::File::getSeparatorString() + groupName;
}

juce::String MainController::GetGroupsFolder() const
{
    if (currentSetupPath.Get().isEmpty())
        return {};
    return GetCurrentSetupDir() + juce::File::getSeparatorString() + "_" + PathParts (currentSetupPath.Get()).name.trim();
}

// Empty without an active group, and in the cases where GroupFolderFor gives an empty path.
juce::String MainController::GetGroupFolder() const
{
    auto* group = GetActiveGroup();
    return group != nullptr ? GroupFolderFor (group->GetName()) : juce::String();
}
