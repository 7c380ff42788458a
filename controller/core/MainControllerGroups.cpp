// The groups of the open setup: added, duplicated, deleted, renamed and
// restored, each with its data folder.
#include "MainController.h"
#include "MainControllerRequest.h"
#include "SetupPaths.h"

#include "controller/setupfiles/FileOperations.h"
#include "controller/core/SystemSetup.h"

namespace
{
    using Kind = UserActionQueue::Kind;
    using SetupPaths::FileOf;
}

// ---- the window's requests -------------------------------------------------------------------

void MainController::RequestAddGroup (int setupId, std::function<void (bool)> onDone)
{
    PostRequest (Kind::other, std::move (onDone), [this, setupId] (const UserActionQueue::StopAsked& stopAsked)
    {
        bool added = false;
        if (IsOpenSetup (setupId, "group added") && WaitWhileCaptureRuns (stopAsked))
        {
            // The copy keeps the group in force until the new one is.
            auto adding = BeginViewChange (View().Groups() + 1);
            // A loudspeaker's requests at a time, the setup kept alive: what
            // is asked meanwhile goes out between two of them.
            const auto keep = setup.Share();
            if (keep != nullptr && keep->GetGroupCount() < SetupView::kMaxGroups)
            {
                keep->AddGroup();
                keep->ResetNodeStates();
                added = true;
            }
        }
        PublishView();
        if (added)
            groupBroadcaster.sendChangeMessage();
        return added;
    });
}

void MainController::RequestDuplicateGroup (int setupId, std::function<void (bool)> onDone)
{
    PostRequest (Kind::other, std::move (onDone), [this, setupId] (const UserActionQueue::StopAsked& stopAsked)
    {
        bool duplicated = false;
        if (IsOpenSetup (setupId, "group duplicated") && WaitWhileCaptureRuns (stopAsked)
            && View().Groups() < SetupView::kMaxGroups)
        {
            // The copy keeps the group in force until its copy is bound. The
            // copy plays as the group it copies: nothing more is sent.
            auto duplicating = BeginViewChange (View().Groups() + 1);
            DuplicateGroup();
            KeepAskedSetupVolume();
            WriteSetup (currentSetupPath.Get(), false);
            duplicated = true;
        }
        PublishView();
        return duplicated;
    });
}

void MainController::RequestDeleteGroup (int setupId, int groupId, std::function<void (bool)> onDone)
{
    PostRequest (Kind::other, std::move (onDone), [this, setupId, groupId] (const UserActionQueue::StopAsked& stopAsked)
    {
        bool deleted = false;
        if (IsOpenSetup (setupId, "group deleted") && WaitWhileCaptureRuns (stopAsked))
        {
            bool activeIsAsked = false;
            {
                ControllerLock::StepGuard g (deviceListMutex);
                auto* active = GetActiveGroup();
                activeIsAsked = active != nullptr && active->GetId() == groupId && setup->GetGroupCount() > 1;
            }
            if (activeIsAsked)
            {
                // The copy keeps the group deleted in force until the group
                // that follows it is, as a group switch does.
                auto deleting = BeginViewChange (0);
                DeleteGroup();
                KeepAskedSetupVolume();
                WriteSetup (currentSetupPath.Get(), false);
                deleted = true;
                const int generation = setupGeneration.load();
                int next = 0;
                {
                    ControllerLock::StepGuard g (deviceListMutex);
                    next = setup != nullptr ? setup->GetActiveGroupIndex() : 0;
                }
                // With no bus master (the adapter away) only the file changes.
                if (next >= 1 && engine != nullptr && ApplyGroupOnThisThread (next, false, GroupLevels::all, stopAsked, generation))
                    groupBroadcaster.sendChangeMessage();
            }
            else
            {
                juce::Logger::writeToLog ("\tA group asked to be deleted is no longer the active one, or the last: nothing deleted");
            }
        }
        PublishView();
        return deleted;
    });
}

void MainController::RequestRenameGroup (int setupId, int groupId, const juce::String& newName,
                                         std::function<void (int, const juce::String&)> onDone)
{
    PostRequest (Kind::other, std::move (onDone), [this, setupId, groupId, newName] (const UserActionQueue::StopAsked&)
    {
        int result = kRenameNameRefused;
        auto name = newName;
        bool activeIsAsked = false;
        if (IsOpenSetup (setupId, "group renamed"))
        {
            ControllerLock::StepGuard g (deviceListMutex);
            auto* active = GetActiveGroup();
            activeIsAsked = active != nullptr && active->GetId() == groupId;
        }
        if (activeIsAsked)
        {
            result = RenameGroup (name);
            if (result == 0)
            {
                ControllerLock::StepGuard g (deviceListMutex);
                if (auto* active = GetActiveGroup())
                {
                    active->SetName (name.trim());
                    name = active->GetName();
                }
            }
        }
        PublishView();
        return std::make_tuple (result, name);
    }, { kRenameNameRefused, newName });
}

// ---- groups and their data folders ----------------------------------------------------------

void MainController::DeleteGroup()
{
    if (setup == nullptr || setup->GetGroupCount() <= 1)
        return;

    const auto folder = FileOf (GetGroupFolder());
    // Only ever a folder strictly inside this setup's own data folder.
    if (folder.isDirectory() && FileOperations::IsStrictChildOf (folder, FileOf (GetGroupsFolder())))
    {
        if (! folder.deleteRecursively())
            juce::Logger::writeToLog ("\tCannot delete the group folder " + folder.getFullPathName());
    }

    std::unique_ptr<SpeakerGroup> removed;
    {
        // A pass on another thread may be walking the nodes' models.
        std::lock_guard<ControllerLock> g (deviceListMutex);
        removed = setup->RemoveActiveGroup();
    }
    removed.reset();
    stateBroadcaster.sendChangeMessage();
}

void MainController::DuplicateGroup()
{
    if (setup == nullptr)
        return;

    const auto source = FileOf (GetGroupFolder());
    {
        // The group list changes under one hold; the copy is then bound a
        // loudspeaker at a time, what is asked meanwhile going out between two.
        ControllerLock::Yielding g (deviceListMutex);
        setup->DuplicateGroup();
    }
    const auto destination = FileOf (GetGroupFolder());

    if (source.isDirectory() && destination != juce::File() && destination != source)
        copyDirectory (source.getFullPathName(), destination.getFullPathName());
    stateBroadcaster.sendChangeMessage();
}

int MainController::RenameGroup (juce::String& newName)
{
    juce::Logger::writeToLog ("RenameGroup START ");
    auto* group = GetActiveGroup();
    if (group == nullptr)
        return 0;

    // The group keeps its name trimmed; compare and check what it will be.
    const auto wanted = newName.trim();
    if (wanted == group->GetName())
        return 0;
    if (! FileOperations::IsSafeFolderName (wanted))
    {
        newName = group->GetName();
        juce::Logger::writeToLog ("\tGroup name cannot name a folder: \"" + wanted + "\"");
        return kRenameNameRefused;
    }
    // Two groups of one name would share one data folder and overwrite each
    // other's calibration, whether or not the setup has been written yet.
    auto checked = wanted;
    if (setup->IsGroupNameTaken (checked))
    {
        newName = checked;
        juce::Logger::writeToLog ("\tGroup name exists already: " + newName);
        return kRenameNameTaken;
    }
    if (GetSetupFileName().isEmpty())
        return 0;

    const auto source = GroupFolderFor (group->GetName());
    const auto destination = GroupFolderFor (wanted);
    if (source.isNotEmpty() && FileOf (source).isDirectory())
    {
        juce::Logger::writeToLog ("\tCopy directory from " + source + " to " + destination);
        // The old folder stays: nothing of a calibration is lost by a rename.
        if (! copyDirectory (source, destination) || ! WriteSetup (currentSetupPath.Get(), false))
            juce::Logger::writeToLog ("Failed to copy directory to with a new name (RenameGroup).");
    }
    else
    {
        juce::Logger::writeToLog ("\tNOT directory.");
    }
    return 0;
}

bool MainController::RestoreGroup (const SpeakerGroup* group, const juce::MemoryBlock& block)
{
    // The group list changes: an ordinary holder's work.
    std::lock_guard<ControllerLock> g (deviceListMutex);
    return setup != nullptr && setup->RestoreGroup (group, block);
}
