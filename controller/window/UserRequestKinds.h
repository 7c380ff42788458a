#pragma once

#include <functional>

// What the window's requests say about themselves, shared by the bus side
// that carries them out and the door the pages reach it through.

// The group's mute and dim are always sent with it; its subwoofer bypass
// (two pauses of the bus) as the group buttons send it, or only when it
// differs from the one in force, as keys and the remote switch groups.
enum class GroupLevels { bypassWhenChanged, all };

// Where a level comes from decides what becomes of it: whether the setup
// keeps it as the user's level (as it goes out, or as the setup is written
// or left first), whether the setup's maximum limits it, and who hears of it
// besides the loudspeakers: the remote's fader, which must not be sent back
// a level it sent itself, and the pages (volumeBroadcaster), of which the
// asking page is one.
enum class LevelFrom
{
    // The main page's slider or box, limited by the page to the maximum it
    // shows: kept; the remote's fader follows.
    mainPage,
    // The remote's fader or a preset button: limited, kept; the pages hear
    // of it.
    remote,
    // The remote's group button bringing the level within the maximum
    // before its switch (the remote limits it and follows by itself): kept;
    // the switch tells the pages once the group is in force.
    remoteGroupButton,
    // The USB knob or the adapter's buttons: limited, kept; the remote's
    // fader follows (the pages hear of it by knobBroadcaster).
    knob,
    // The user's level played again (GetUserLevel: a wired potentiometer
    // turned, the end of a calibration): limited, kept; the remote's fader
    // and the pages follow.
    userLevel,
    // A key's step: the level alone; the pages hear of it.
    keys,
    // A level the program plays for a while (the layout's drag silences a
    // loudspeaker and plays it at its drag level): the level alone, no one
    // told.
    program
};

// Whether a request was made: true once it went out, false when it was
// dropped (its setup no longer open when it was asked or when its turn
// came, or the program ended first). On the message thread.
using RequestDone = std::function<void (bool made)>;
// A group switch: true once the group is in force, false when a later
// switch took its place, another setup was opened first or the program
// ends.
using GroupDone = std::function<void (bool applied)>;

// The group page's rename, refused: another group has that name, or the
// name cannot name a folder.
constexpr int kRenameNameTaken = -1;
constexpr int kRenameNameRefused = -2;
