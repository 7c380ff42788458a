/*
 * Keeps snapshots of models and groups in two process-wide maps, so that a setup can be written
 * from the held values in place of the live ones. Holding a group also holds each member's model,
 * and all access goes through one lock. The keys are plain addresses, so a release finds its entry
 * without using the object behind it.
 */
#include "ConfirmedSetupValues.h"

#include "controller/core/SpeakerGroup.h"
#include "models/DeviceModel.h"

#include <map>
#include <mutex>
#include <vector>

namespace
{
    struct HeldBlock
    {
        int holds = 0;
        bool confirmedMeanwhile = false;
        juce::MemoryBlock block;
    };

    struct HeldGroup
    {
        ConfirmedSetupValues::Profile profile;
        // The members as they were when the hold began; the release works through this list and so
        // needs nothing from the group.
        std::vector<const DeviceModel*> members;
    };

    std::map<const DeviceModel*, HeldBlock>& HeldBlocks()
    {
        static std::map<const DeviceModel*, HeldBlock> blocks;
        return blocks;
    }

    std::map<const SpeakerGroup*, HeldGroup>& HeldGroups()
    {
        static std::map<const SpeakerGroup*, HeldGroup> groups;
        return groups;
    }

    // Holds are taken on the bus side and let go from the window.
    std::recursive_mutex& HeldLock()
    {
        // Recursive because HoldProfile and ReleaseProfile call HoldModel and ReleaseModel with
        // the lock already taken.
        static std::recursive_mutex lock;
        return lock;
    }
}

namespace ConfirmedSetupValues
{
void HoldModel (DeviceModel& model)
{
    std::lock_guard<std::recursive_mutex> g (HeldLock());
    auto& held = HeldBlocks()[&model];
    if (held.holds++ > 0)
        return;
    juce::MemoryOutputStream out (held.block, false);
    model.SaveBlock (out);
}

bool ReleaseModel (const DeviceModel* model, bool confirmed)
{
    std::lock_guard<std::recursive_mutex> g (HeldLock());
    auto& blocks = HeldBlocks();
    const auto it = blocks.find (model);
    if (it == blocks.end())
        return false;
    if (--it->second.holds > 0)
    {
        it->second.confirmedMeanwhile = it->second.confirmedMeanwhile || confirmed;
        return false;
    }
    // Only confirmations from earlier releases count here. With two holders, a confirmed release
    // returns false and the unconfirmed last one then returns true; a sole holder gets false even
    // when it confirms.
    const bool unwritten = it->second.confirmedMeanwhile;
    blocks.erase (it);
    return unwritten;
}

bool IsModelHeld (const DeviceModel& model)
{
    std::lock_guard<std::recursive_mutex> g (HeldLock());
    return HeldBlocks().count (&model) > 0;
}

bool SaveModelBlock (DeviceModel& model, juce::OutputStream& stream)
{
    std::lock_guard<std::recursive_mutex> g (HeldLock());
    const auto& blocks = HeldBlocks();
    const auto it = blocks.find (&model);
    if (it == blocks.end())
        return model.SaveBlock (stream);
    return stream.write (it->second.block.getData(), it->second.block.getSize());
}

void HoldProfile (SpeakerGroup& group)
{
    std::lock_guard<std::recursive_mutex> g (HeldLock());
    auto& groups = HeldGroups();
    // Unlike model holds, profile holds are not counted: a second one changes nothing, and the
    // first release ends the hold.
    if (groups.count (&group) > 0)
        return;
    HeldGroup held;
    held.profile.roomProfile = group.GetRoomProfile();
    group.GetProfileShelves (held.profile.low, held.profile.high);
    for (auto& member : group.Members())
    {
        HoldModel (*member);
        held.members.push_back (member);
    }
    groups[&group] = std::move (held);
}

bool ReleaseProfile (const SpeakerGroup* group, bool confirmed)
{
    std::lock_guard<std::recursive_mutex> g (HeldLock());
    auto& groups = HeldGroups();
    const auto it = groups.find (group);
    if (it == groups.end())
        return false;
    bool unwritten = false;
    // ReleaseModel stands first so that it runs for each member; the other way round, the first
    // true result would skip the rest and leave their holds in place.
    for (auto* member : it->second.members)
        unwritten = ReleaseModel (member, confirmed) || unwritten;
    groups.erase (it);
    return unwritten;
}

std::optional<Profile> HeldProfile (const SpeakerGroup& group)
{
    std::lock_guard<std::recursive_mutex> g (HeldLock());
    const auto& groups = HeldGroups();
    const auto it = groups.find (&group);
    return it != groups.end() ? std::optional<Profile> (it->second.profile) : std::nullopt;
}
}
