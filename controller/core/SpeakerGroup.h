#pragma once

#include "ControllerLock.h"

#include "models/DeviceModel.h"
#include "models/FilterRecord.h"
#include "network/KNetMessage.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

class SpeakerNode;
class kesKNetEngine;

// One group preset of a setup: for every node a model holding that
// loudspeaker's settings in this group, and the group's own settings (name,
// level presets, mute and dim, bass management, system delay, sensitivity,
// the two profile shelves, the reference-level and calibration results).
//
// A member stands for the node whose unique name equals the member's serial
// text. The group owns its members; the nodes of the active group point at
// them without owning. The group is also the model factory: it picks the
// model family for a node by the node's Model text.
//
// The member list follows the controller lock as the node list does
// (SetMemberLock): only an ordinary holder appends to it, and it is reached
// by no one but as a copy taken under the lock (Members). Everything else
// here takes no lock: a member's values, and the operations that go through
// the members, are for a caller holding it.
class SpeakerGroup
{
public:
    static constexpr const char* kDefaultName = "Group";
    static constexpr const char* kNotCalibrated = "Not calibrated!";
    static constexpr float kDefaultVolumePreset1 = -40.0f;
    static constexpr float kDefaultVolumePreset2 = -50.0f;
    static constexpr float kNoVolumePreset = -50.0f;
    static constexpr int kDefaultCrossoverHz = 85;
    static constexpr int kAnalogInput = 4;
    static constexpr int kDigitalInput = 1;
    static constexpr int kDefaultBeXoMinHz = 150;
    static constexpr int kDefaultBeXoMaxHz = 250;
    static constexpr int kMinBeXoSpanHz = 50;
    static constexpr int kDefaultLoudnessSignalLevel = -23;
    static constexpr int kDefaultLoudnessTargetLevel = 73;
    static constexpr float kNoLoudnessCalibration = -120.0f;
    static constexpr int kNoRoomProfile = 0;
    static constexpr int kRoomProfileFromStrength = 6;
    static constexpr int kDefaultSymmetricalEq = 1;
    static constexpr int kMaxDelayWithoutHeadroom = 10;
    static constexpr double kLowShelfHz = 100.0;
    static constexpr double kHighShelfHz = 1000.0;
    static constexpr double kShelfQ = 0.5;

    SpeakerGroup();

    // A copy of source for a new group: the calibration results (name, texts,
    // mute, dim, bypass, profile, reference level, shelves) come along only
    // with copyCalibration. The bus master is not copied.
    SpeakerGroup (const SpeakerGroup& source, bool copyCalibration);

    ~SpeakerGroup();

    // Tells the group apart from every other made while the program runs
    // (a copy gets an id of its own): what a page shows of a group, and the
    // requests it makes for it, name the group by it.
    int GetId() const noexcept { return id; }
    // A group put back in place of another (RestoreGroup) is the same group.
    void TakeIdOf (const SpeakerGroup& other) noexcept { id = other.id; }

    // ---- members -------------------------------------------------------------

    // Appends a model of the family the node's Model text names, set up for
    // the node (serial, AES/EBU channels, delay and level 0, group delay
    // compensation), and returns it. By an ordinary holder of the lock.
    DeviceModel& AddDevice (SpeakerNode& node);

    // Appends a model read from a setup file.
    void AddMember (std::unique_ptr<DeviceModel> model);

    // The lock the member list follows; none for a group no other thread sees.
    void SetMemberLock (ControllerLock* lock) noexcept { memberLock = lock; }

    // ---- setup file ------------------------------------------------------------

    // The group's block: its settings, then one model block per member.
    bool WriteBlock (juce::OutputStream& stream);
    // Reads one block into this new group; true when its "Group_End" line was
    // read. Members of unknown classes come back as UnKnowDevice. A block
    // without a "GroupDelayCompensation" line (older files) gets the
    // compensation off.
    bool ReadBlock (juce::InputStream& stream);

    // The members as they stand, a copy taken under the lock: a loudspeaker
    // found meanwhile joins the list, never the copy. The models stay while
    // the group does.
    std::vector<DeviceModel*> Members() const;
    int GetMemberCount() const;
    DeviceModel* GetMember (int index) const;

    // The first member that stands for the node; null when none does.
    DeviceModel* FindMemberFor (const SpeakerNode& node) const;
    bool HasMember (const DeviceModel* model) const noexcept;

    // The family class a Model text gets (the class name; "UnKnowDevice" for
    // any text not in the table), and the AES/EBU channels its new model is
    // given: false when the family takes none. nodeChannel stands for the
    // node's own input channel.
    static juce::String ClassNameForModel (const juce::String& modelText);
    static bool AesChannelsForModel (const juce::String& modelText, int nodeChannel, int channels[4]);

    void SetEngine (kesKNetEngine* newEngine) noexcept { engine = newEngine; }
    kesKNetEngine* GetEngine() const noexcept { return engine; }

    // ---- settings that reach the members ---------------------------------------

    void SetName (const juce::String& text) { name = text.trim(); }
    const juce::String& GetName() const noexcept { return name; }

    void SetGroupDelayCompensation (int mode);
    int GetGroupDelayCompensation() const noexcept { return groupDelayCompensation; }

    // Global mode: one crossover for every member that has a crossover
    // setting. The third argument is kept for callers and not used.
    void SetBassManagement (int crossoverHz, bool globalMode, bool unused = false);
    void GetBassManagement (int& crossoverHz, bool& globalMode) const noexcept;
    int GetCrossover() const noexcept { return crossover; }
    void SetCrossover (int hz) noexcept { crossover = hz; }
    bool IsCrossoverGlobalMode() const noexcept { return crossoverGlobalMode; }
    void SetCrossoverGlobalMode (bool on) noexcept { crossoverGlobalMode = on; }

    void SetSensitivity (float dB);
    float GetSensitivity() const noexcept { return sensitivity; }

    void SetVideoDelay (int ms);
    int GetVideoDelay() const noexcept { return videoDelay; }

    // The system delay still open to every member (whole ms).
    int GetMaxDelay() const;

    // The group's input mode; an analog group with an in-group member set to
    // a digital input counts as digital.
    int GetAudioInputMode() const;
    int GetAudioInput() const noexcept { return audioInput; }
    void SetAudioInput (int mode) noexcept { audioInput = mode; }

    // ---- profile shelves ---------------------------------------------------------

    void SetRoomProfile (int profile);
    void ApplyRoomProfilePreset (int profile);
    // Profile 0 with a negative strength reads (and is stored) as 6.
    int GetRoomProfile();
    int GetRoomProfileMidRange() const noexcept { return roomProfileMidRange; }
    void SetRoomProfileMidRange (int value) noexcept { roomProfileMidRange = value; }
    int GetRoomProfileStrength() const noexcept { return roomProfileStrength; }
    void SetRoomProfileStrength (int value) noexcept { roomProfileStrength = value; }

    void SetProfileShelves (const FilterRecord& low, const FilterRecord& high);
    void BackupMembers();
    void ApplyProfileShelves (const FilterRecord& low, const FilterRecord& high);
    void GetProfileShelves (FilterRecord& low, FilterRecord& high) const;
    std::vector<FilterRecord> GetProfileFilters() const;

    // ---- plain values ----------------------------------------------------------------

    void SetVolumePreset (int which, float dB) noexcept;
    float GetVolumePreset (int which) const noexcept;

    bool GetVolumeMute() const noexcept { return volumeMute; }
    void SetVolumeMute (bool on) noexcept { volumeMute = on; }
    bool GetVolumeDim() const noexcept { return volumeDim; }
    void SetVolumeDim (bool on) noexcept { volumeDim = on; }
    bool GetSubwooferBypass() const noexcept { return subwooferBypass; }
    void SetSubwooferBypass (bool on) noexcept { subwooferBypass = on; }
    bool GetReferenceLevelActive() const noexcept { return referenceLevelActive; }
    void SetReferenceLevelActive (bool on) noexcept { referenceLevelActive = on; }
    int GetSymmetricalEq() const noexcept { return symmetricalEq; }
    void SetSymmetricalEq (int value) noexcept { symmetricalEq = value; }
    bool IsCloudCalibrated() const noexcept { return cloudCalibrated; }
    void SetCloudCalibrated (bool on) noexcept { cloudCalibrated = on; }

    const juce::String& GetMicrophoneSerial() const noexcept { return microphoneSerial; }
    void SetMicrophoneSerial (const juce::String& serial) { microphoneSerial = serial; }

    // status: the calibrating user's text (not stored); saved: the text kept
    // in the setup file ("Not calibrated!" without a calibration).
    void SetCalibrationTexts (const juce::String& status, const juce::String& saved);
    void GetCalibrationTexts (juce::String& status, juce::String& saved) const;
    const juce::String& GetCalibrated() const noexcept { return calibrated; }
    bool IsCalibrated() const { return calibrated != kNotCalibrated; }

    void SetLoudness (int signalLevel, int targetLevel, float calibratedLevel) noexcept;
    void GetLoudness (int& signalLevel, int& targetLevel, float& calibratedLevel) const noexcept;

    // The woofer-system bass extension; the two crossovers keep at least 50 Hz
    // between them.
    void SetBassExtension (int mode, int lowerHz, int upperHz) noexcept;
    void GetBassExtension (int& mode, int& lowerHz, int& upperHz) const noexcept;

    void MarkDefined() noexcept { defined = true; }
    bool IsDefined() const noexcept { return defined; }

    KNetMessage& GetMessage() noexcept { return *message; }

private:
    static void ResetShelves (FilterRecord& low, FilterRecord& high);
    void SetProfileShelvesFor (int profile);

    static int NextId() noexcept;

    int id = NextId();
    std::vector<std::unique_ptr<DeviceModel>> members;
    ControllerLock* memberLock = nullptr;             // not owned
    FilterRecord lpShelf, hpShelf;
    FilterRecord spareFilter1, spareFilter2;
    kesKNetEngine* engine = nullptr;                 // not owned
    std::unique_ptr<KNetMessage> message;

    float volumePreset1 = kDefaultVolumePreset1;
    float volumePreset2 = kDefaultVolumePreset2;
    // Set by the user's actions on their thread while pages read them.
    std::atomic<bool> volumeMute { false };
    std::atomic<bool> volumeDim { false };
    std::atomic<bool> subwooferBypass { false };
    bool crossoverGlobalMode = true;
    int videoDelay = 0;
    float sensitivity = 0.0f;
    int roomProfileMidRange = 0;
    int roomProfileStrength = 0;
    int roomProfile = kNoRoomProfile;
    int symmetricalEq = kDefaultSymmetricalEq;
    bool referenceLevelActive = false;
    int loudnessSignalLevel = kDefaultLoudnessSignalLevel;
    int loudnessTargetLevel = kDefaultLoudnessTargetLevel;
    float loudnessCalibratedLevel = kNoLoudnessCalibration;
    juce::String name { kDefaultName };
    bool cloudCalibrated = true;
    juce::String calibrationStatus { kNotCalibrated };
    juce::String calibrated { kNotCalibrated };
    juce::String spareText1, spareText2;
    juce::String microphoneSerial { "0" };
    int audioInput = kAnalogInput;
    int crossover = kDefaultCrossoverHz;
    int beXoMin = kDefaultBeXoMinHz;
    int beXoMax = kDefaultBeXoMaxHz;
    int beMode = 0;
    int groupDelayCompensation = DeviceModel::kGroupDelayCompensationOn;
    bool defined = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeakerGroup)
};
