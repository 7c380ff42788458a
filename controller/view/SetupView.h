#pragma once

#include "models/FilterRecord.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the pages show of the open setup, as plain values: a copy the bus
// side makes of its setup, groups, loudspeakers and models after each change
// and publishes whole (MainController::View). Nothing here points into the
// live setup: the window reads a copy that never changes under it, and asks
// for every change by a request that names the setup it was made for
// (setupId).
//
// A copy is either settled or says that a change of the whole is under way
// (a group switch, loudspeakers being bound, a new setup being sent): while
// one is, the copy keeps the settled state from before it (changing set), so
// a page never shows half of one group and half of another as if it were so.

// One loudspeaker's settings in the active group (its model there).
struct ModelView
{
    juce::String className;
    bool groupOn = false;
    double level = 0.0;              // dB
    double calibrationLevel = 0.0;   // dB, 0 without a calibration
    double delay = 0.0;              // time of flight, ms
    int videoDelay = 0;              // ms
    int delayHeadroom = 0;           // ms the system delay may still add
    int input = 0;
    std::array<int, 4> aesChannels {};
    int crossover = 0;               // Hz
    int phase = 0;                   // degrees
    juce::String phaseCalibratedWith;
    bool phaseNegative = false;
    bool passThrough = false;
    int rollOff = 0;
    int bassExtensionMode = 0;
    int bassExtensionHz = 0;
    int lfeChannel = 0;
    int lfeHz = 0;
    bool lfePlus10dB = false;
    bool lfeRedirect = false;
    int lfeRedirectChannel = 0;
    bool hasOptionalGain = false;
    float optionalGain = 0.0f;       // dB
    bool multiChannelAesEbu = false;
    int qjOutput = 0;
    int groupDelayCompensation = 0;
    float ratingFlatness = 0.0f;     // percent
    float ratingCorrelated = 0.0f;   // percent
    // The acoustic editor's filters, in their rows' order.
    std::vector<FilterRecord> filters;
    // A woofer system's ratings were measured (ratingFlatness and
    // ratingCorrelated say something).
    bool hasRatings = false;
    // The model's serial as a partner's phaseCalibratedWith names it.
    juce::String serialText;

    bool operator== (const ModelView& other) const;
    bool operator!= (const ModelView& other) const { return ! (*this == other); }
};

// One loudspeaker of the setup: what it says of itself, where it stands,
// how the pages show it, and its settings in the active group.
struct NodeView
{
    // A level or temperature the loudspeaker's family does not report.
    static constexpr int kNotReported = -999;

    juce::String uniqueName;         // ties it to its model in every group; requests name it
    int64_t serial = 0;
    juce::String name;
    bool givenName = false;
    juce::String model, type, descriptor;
    juce::String hardwareVersion, microVersion, dspVersion, barcode;
    int address = 0;                 // 0 offline
    bool online = false;
    int ring = -1, index = -1, layer = 0;
    juce::String pictureKey, imageState;
    int outputLevel = 0, inputLevel = 0, temperature = 0;
    bool protectionOn = false, clipped = false;
    int controlState = 0;
    bool hasStoredSwitch = false;
    bool supportsOptionalGain = false;
    bool hasAnalogOutputHighPass = false;
    bool sineTone = false;
    bool dbmFilter = false;
    int qjOutput = 0;
    int qjInput = 0;
    // The active group's model of the loudspeaker; none while it has none.
    std::optional<ModelView> settings;

    bool IsPlaced() const noexcept { return ring >= 0 && index >= 0; }
    // In the active group and on.
    bool IsInGroup() const noexcept { return settings.has_value() && settings->groupOn; }
    juce::String ModelClass() const { return settings.has_value() ? settings->className : juce::String(); }

    bool operator== (const NodeView& other) const;
    bool operator!= (const NodeView& other) const { return ! (*this == other); }
};

// One group preset's own values (its members' settings are in the nodes'
// settings while it is the active one).
struct GroupView
{
    // roomProfile when no profile preset shapes the group's shelves.
    static constexpr int kNoRoomProfile = 0;

    int id = 0;                      // stays with the group while the setup is open; requests name it
    int number = 0;                  // counted from 1
    juce::String name;
    bool defined = false;
    juce::String calibrated;         // the text the file keeps ("Not calibrated!")
    juce::String calibrationStatus;
    bool isCalibrated = false;
    bool cloudCalibrated = false;
    bool volumeMute = false, volumeDim = false, subwooferBypass = false;
    bool referenceLevelActive = false;
    int crossover = 0;
    bool crossoverGlobalMode = false;
    float sensitivity = 0.0f;
    int videoDelay = 0;
    int maxDelay = 0;
    int audioInputMode = 0;
    int audioInput = 0;
    std::array<float, 2> volumePresets {};
    int loudnessSignalLevel = 0, loudnessTargetLevel = 0;
    float loudnessCalibratedLevel = 0.0f;
    int bassExtensionMode = 0, bassExtensionLowerHz = 0, bassExtensionUpperHz = 0;
    int roomProfile = 0, roomProfileMidRange = 0, roomProfileStrength = 0;
    int symmetricalEq = 0;
    juce::String microphoneSerial;
    int groupDelayCompensation = 0;
    FilterRecord lowShelf, highShelf;
    int memberCount = 0;

    bool operator== (const GroupView& other) const;
    bool operator!= (const GroupView& other) const { return ! (*this == other); }
};

struct SetupView
{
    // The rings of the room grid of a setup that does not say, and of the
    // grid the pages draw when there is no setup.
    static constexpr int kDefaultGridSize = 7;
    // A setup holds at most this many group presets.
    static constexpr int kMaxGroups = 10;

    // The setup this copy is of: a request made from it names it, and is
    // dropped when another setup has been opened since. 0: no setup.
    int setupId = 0;
    bool hasSetup = false;
    // A change of the whole is under way: the values are the settled ones
    // from before it. changingTo: the group a switch goes to (0 for another
    // change).
    bool changing = false;
    int changingTo = 0;

    int activeGroup = 0;             // counted from 1; 0 without groups
    std::vector<GroupView> groups;
    std::vector<NodeView> nodes;     // in the setup's order

    // The system settings the setup file keeps in its header.
    int gridSize = 0;
    juce::String layoutTemplate;
    float volume = 0.0f, volumeMaxLimit = 0.0f, startupLevel = 0.0f;
    int inputMode = 0;
    int ledOff = 0, ledDisable = 0;
    bool automaticPowerUp = false, automaticShutDown = false;
    bool powerMateEnabled = false, levelPanelEnabled = false;
    int showInfoType = 0;
    float qvzDelay = 0.0f, qvzSensitivity = 0.0f;
    int micReferenceLevel = 0;
    float systemSensitivity = 0.0f;
    juce::String theme, setupName, adapterVersion;

    // The phase alignment's current pair (unique names; empty when none).
    juce::String sybrelSubwoofer, sybrelMonitor;

    // What the pages ask of the active group as a whole.
    bool hasActiveSubwoofer = false;
    bool hasActiveWooferExtension = false;
    int activeSubwooferCount = 0;
    bool hasK210 = false;
    bool hasAesInputChannel = false;
    int maxSystemDelay = 0;
    int groupAudioInputMode = 0;

    const GroupView* ActiveGroup() const noexcept { return Group (activeGroup); }
    // Group n counted from 1; null outside 1..count.
    const GroupView* Group (int n) const noexcept;
    const GroupView* GroupWithId (int id) const noexcept;
    // The number (from 1) of the group with the id; 0 when none has it.
    int GroupNumberWithId (int id) const noexcept;
    const NodeView* FindNode (const juce::String& uniqueName) const noexcept;
    // The first loudspeaker placed at the cell; null when none stands there.
    const NodeView* NodeAt (int ring, int index) const noexcept;
    int GroupCount() const noexcept { return (int) groups.size(); }

    bool operator== (const SetupView& other) const;
    bool operator!= (const SetupView& other) const { return ! (*this == other); }
};

// What the pages need of the live classes' own values, without them: the
// builder checks that they agree.
namespace SetupViewDefaults
{
    // The system delay's room (ms) without a group.
    constexpr int kMaxDelayWithoutHeadroom = 10;
    // A group's input modes.
    constexpr int kAnalogInput = 4;
    constexpr int kDigitalInput = 1;
}

// What the main window shows of the live classes' own values, without them:
// the builder checks that they agree.
namespace SetupViewLimits
{
    // A group's calibrated loudness before its reference level was calibrated.
    constexpr float kNoLoudnessCalibration = -120.0f;
    // The setup's maximum level when none is set.
    constexpr float kNoMaxLevel = 0.0f;
}
