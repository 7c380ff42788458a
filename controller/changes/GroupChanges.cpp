/*
 * Builds the deferred edits of one group, each carrying its arguments by value until its turn
 * comes. Most go through OnGroup, which finds the group again by id when the change runs and
 * refuses if another one is active by then. PutBack and Rename are steps instead: they receive the
 * window's door, reach the controller through it and manage the locking themselves. KeepBlock and
 * PutBack form a pair around one shared memory block, the first filling it and the second
 * restoring from it.
 */
#include "GroupChanges.h"

#include "ChangeLookups.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"

namespace
{
    // Returns a change that answers false only when the group is not active at its turn. Once the
    // callback has run the answer is true, whatever the setters inside it did with the value.
    SetupChange OnGroup (const juce::String& what, int groupId, std::function<void (SystemSetup&, SpeakerGroup&)> change)
    {
        return { what + " of group " + juce::String (groupId), [groupId, change = std::move (change)] (SystemSetup& setup)
        {
            auto* group = ChangeLookups::ActiveGroupWithId (setup, groupId);
            if (group == nullptr)
            {
                juce::Logger::writeToLog ("\tThe group page's change was not made: its group is no longer the active one");
                return false;
            }
            change (setup, *group);
            return true;
        } };
    }
}

namespace GroupChanges
{
    SetupChange SystemDelay (int groupId, int ms)
    {
        return OnGroup ("system delay " + juce::String (ms), groupId, [ms] (SystemSetup& s, SpeakerGroup&) { s.SetSystemDelay (ms); });
    }

    SetupChange Sensitivity (int groupId, float dB)
    {
        return OnGroup ("sensitivity " + juce::String (dB), groupId, [dB] (SystemSetup& s, SpeakerGroup&) { s.SetGroupSensitivity (dB); });
    }

    SetupChange GlobalCrossover (int groupId, int hz)
    {
        return OnGroup ("crossover " + juce::String (hz), groupId, [hz] (SystemSetup&, SpeakerGroup& g) { g.SetBassManagement (hz, true); });
    }

    SetupChange IndividualCrossovers (int groupId)
    {
        return OnGroup ("individual crossovers", groupId, [] (SystemSetup&, SpeakerGroup& g) { g.SetCrossoverGlobalMode (false); });
    }

    SetupChange InputMode (int groupId, int mode)
    {
        return OnGroup ("input mode " + juce::String (mode), groupId, [mode] (SystemSetup& s, SpeakerGroup&) { s.SetGroupInputMode (mode); });
    }

    SetupChange PhaseLinearity (int groupId, int compensation)
    {
        return OnGroup ("phase linearity " + juce::String (compensation), groupId,
                        [compensation] (SystemSetup&, SpeakerGroup& g) { g.SetGroupDelayCompensation (compensation); });
    }

    SetupChange KeepBlock (int groupId, std::shared_ptr<juce::MemoryBlock> block)
    {
        return OnGroup ("block kept", groupId, [block] (SystemSetup&, SpeakerGroup& g)
        {
            // The block is emptied and rewritten at the change's turn, so the caller finds the
            // data only after that. The pointer must not be null here; PutBack does check it. The
            // stream settles the block's final size when it is destroyed at the end of the
            // callback.
            block->reset();
            juce::MemoryOutputStream out (*block, false);
            g.WriteBlock (out);
        });
    }

    SetupStep PutBack (int groupId, std::shared_ptr<const juce::MemoryBlock> block)
    {
        return { "group " + juce::String (groupId) + " put back", [groupId, block] (WindowDoor& door)
        {
            auto& controller = BusSide::Of (door);
            // Tested at the step's turn rather than when it is built, because the block may still
            // be waiting for KeepBlock to fill it.
            if (block == nullptr || block->isEmpty())
                return false;
            // The group list changes: an ordinary holder's work.
            std::lock_guard<ControllerLock> g (controller.GetControllerLock());
            auto* setup = controller.GetSetup();
            if (setup == nullptr)
                return false;
            // Groups are numbered from 1, hence the inclusive upper bound. The search covers the
            // whole list, since the group to restore is normally not the active one.
            for (int n = 1; n <= setup->GetGroupCount(); ++n)
                if (auto* group = setup->GetGroup (n); group != nullptr && group->GetId() == groupId)
                    return setup->RestoreGroup (group, *block);
            return false;
        } };
    }

    SetupStep Rename (int groupId, juce::String name, std::shared_ptr<RenameResult> result)
    {
        return { "group " + juce::String (groupId) + " named \"" + name + "\"", [groupId, name, result] (WindowDoor& door)
        {
            // The inner scope gives up the hold before RenameGroup is called, because that call
            // takes the lock itself. The early test keeps a name meant for this group from being
            // checked while another one is active.
            auto& controller = BusSide::Of (door);
            {
                auto hold = controller.HoldSetup();
                if (! hold || ChangeLookups::ActiveGroupWithId (*hold, groupId) == nullptr)
                    return false;
            }
            // Checks the name against the other groups and copies the data
            // folder, which writes the setup: it takes the lock itself.
            auto checked = name;
            // RenameGroup works on a copy that it may alter; what it leaves there goes back to the
            // page as nameKept.
            result->code = controller.RenameGroup (checked);
            result->nameKept = checked;
            // A refused name still counts as a step carried out: the page learns of the refusal
            // from result->code, not from the step's answer.
            if (result->code != 0)
                return true;
            // The lock was free during RenameGroup, so the setup and its active group are looked
            // up afresh instead of reusing the earlier lookup.
            auto hold = controller.HoldSetup();
            if (auto* group = hold ? ChangeLookups::ActiveGroupWithId (*hold, groupId) : nullptr)
                group->SetName (name);
            return true;
        } };
    }

    SetupChange NameIfFree (int groupId, juce::String name)
    {
        return OnGroup ("name \"" + name + "\"", groupId, [name] (SystemSetup& s, SpeakerGroup& g)
        {
            auto checked = name;
            // This return leaves only the callback, so OnGroup still answers true: an unchanged or
            // taken name is no failure and does not hold up a save.
            if (name == g.GetName() || s.IsGroupNameTaken (checked))
                return;
            g.SetName (name);
            juce::Logger::writeToLog ("\tThe group name typed on the group page goes into the setup saved: " + name);
        });
    }

    SetupChange MarkDefined (int groupId)
    {
        return OnGroup ("defined", groupId, [] (SystemSetup& s, SpeakerGroup&) { s.MarkActiveGroupDefined(); });
    }
}
