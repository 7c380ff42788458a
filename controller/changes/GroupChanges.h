#pragma once

#include "controller/core/SetupChange.h"

#include <juce_core/juce_core.h>

#include <memory>

// What the group page asks of the group it shows, named by its id
// (GroupView::id). Each change acts only while that group is the active
// one, and answers false otherwise: a change meant for one group never
// reaches another (the page then makes its group active again first).
namespace GroupChanges
{
    SetupChange SystemDelay (int groupId, int ms);
    SetupChange Sensitivity (int groupId, float dB);
    // One crossover for the whole group (global mode), sent to its loudspeakers.
    SetupChange GlobalCrossover (int groupId, int hz);
    // Each loudspeaker keeps a crossover of its own; nothing is sent.
    SetupChange IndividualCrossovers (int groupId);
    SetupChange InputMode (int groupId, int mode);
    SetupChange PhaseLinearity (int groupId, int compensation);

    // The group as it stands, written into block (SpeakerGroup::WriteBlock),
    // so that the page can put it back when it leaves the group unconfirmed.
    SetupChange KeepBlock (int groupId, std::shared_ptr<juce::MemoryBlock> block);
    // A group that is no longer the active one back as its block held it
    // (read on the bus side when its turn comes): what the page changed in
    // it is dropped. Nothing for the active group or an empty block.
    SetupStep PutBack (int groupId, std::shared_ptr<const juce::MemoryBlock> block);

    // The name typed, checked on the bus side where the group list is:
    // MainController::RenameGroup's answer goes to result (0, or
    // kRenameNameTaken with the group's own name in nameKept, or
    // kRenameNameRefused), the group's data folder is copied for the new
    // name, and the group takes it.
    struct RenameResult
    {
        int code = 0;
        juce::String nameKept;
    };
    SetupStep Rename (int groupId, juce::String name, std::shared_ptr<RenameResult> result);

    // The name typed becomes the group's when no other group has it (a
    // setup saved on the way out keeps what the page holds).
    SetupChange NameIfFree (int groupId, juce::String name);

    // Confirm Group: the group is defined.
    SetupChange MarkDefined (int groupId);
}
