/*
 * Keeps a speaker group's settings and owns its member models. A setter that reaches the members
 * stores the group's value first and then passes it down the list; shelves, backups and restores
 * go only to members whose GetGroupOn is true. Members, GetMemberCount and GetMember hold
 * memberLock, while the other loops take no lock of their own, so the list must stay unchanged
 * while they run.
 */
#include "SpeakerGroup.h"

#include "models/ModelFactory.h"
#include "models/UnKnowDevice.h"
#include "network/SpeakerNode.h"

#include <algorithm>
#include <climits>

namespace
{
    constexpr const char* kAesEbuClass = "AesEbuDev";

    // GetMaxDelay skips members of these two classes, so their headroom cannot lower the group's
    // limit.
    bool TakesPartInDelay (const DeviceModel& model)
    {
        return model.GetClassName() != kAesEbuClass && model.GetClassName() != UnKnowDevice::kClassName;
    }

    // Shelf settings of the room profiles 1 to 4: the low shelf stays flat.
    struct ProfileShelf
    {
        int profile;
        double highShelfHz;
        double highShelfGainDb;
    };

    constexpr ProfileShelf kProfileShelves[] = {
        { 1, 6000.0, -2.0 },
        { 2, 6000.0, -4.0 },
        { 3, 6000.0, 3.0 },
        { 4, 8000.0, -14.0 },
    };
}

int SpeakerGroup::NextId() noexcept
{
    static std::atomic<int> last { 0 };
    // The increment is atomic, so two threads asking at once get different ids; the first id is 1.
    return ++last;
}

SpeakerGroup::SpeakerGroup()
    : message (std::make_unique<KNetMessage>())
{
    ResetShelves (lpShelf, hpShelf);
}

// Without copyCalibration the fields set only in the first branch, such as the name, the room
// profile and the loudness levels, keep their initial values. The flag is also handed to
// ModelFactory for each member.
SpeakerGroup::SpeakerGroup (const SpeakerGroup& source, bool copyCalibration)
    : message (std::make_unique<KNetMessage>())
{
    volumePreset1 = source.volumePreset1;
    volumePreset2 = source.volumePreset2;
    videoDelay = source.videoDelay;
    crossoverGlobalMode = source.crossoverGlobalMode;
    beXoMin = source.beXoMin;
    beXoMax = source.beXoMax;
    beMode = source.beMode;
    groupDelayCompensation = source.groupDelayCompensation;
    microphoneSerial = source.microphoneSerial;
    crossover = source.crossover;
    audioInput = source.audioInput;
    cloudCalibrated = source.cloudCalibrated;

    if (copyCalibration)
    {
        // An atomic cannot be assigned from another, hence the loads. Each value is read on its
        // own, not all three as one snapshot.
        volumeMute = source.volumeMute.load();
        volumeDim = source.volumeDim.load();
        subwooferBypass = source.subwooferBypass.load();
        name = source.name;
        calibrationStatus = source.calibrationStatus;
        calibrated = source.calibrated;
        spareText1 = source.spareText1;
        spareText2 = source.spareText2;
        roomProfileMidRange = source.roomProfileMidRange;
        roomProfileStrength = source.roomProfileStrength;
        roomProfile = source.roomProfile;
        referenceLevelActive = source.referenceLevelActive;
        loudnessSignalLevel = source.loudnessSignalLevel;
        loudnessTargetLevel = source.loudnessTargetLevel;
        loudnessCalibratedLevel = source.loudnessCalibratedLevel;
        lpShelf = source.lpShelf;
        hpShelf = source.hpShelf;
        // The members keep the sensitivity they were copied with; the group
        // shows the value they play with.
        sensitivity = source.sensitivity;
    }
    else
    {
        // These override what was copied above: the video delay, the delay compensation and
        // cloudCalibrated do not follow the source here.
        videoDelay = 0;
        groupDelayCompensation = DeviceModel::kGroupDelayCompensationOn;
        cloudCalibrated = true;
        ResetShelves (lpShelf, hpShelf);
    }

    // Members are copied in order, so an index means the same member in both groups.
    for (auto& member : source.members)
        members.push_back (ModelFactory::Copy (*member, copyCalibration));
}

SpeakerGroup::~SpeakerGroup()
{
    while (! members.empty())
        members.pop_back();
    message.reset();
}

// The fresh record puts every field not set here back to its default. A gain of 0 dB makes a shelf
// flat, while its type, corner and Q stand ready, so that a profile need only change the gain and
// the high shelf's frequency.
void SpeakerGroup::ResetShelves (FilterRecord& low, FilterRecord& high)
{
    low = FilterRecord();
    low.type = FilterRecord::kTypeLowShelf;
    low.frequency = kLowShelfHz;
    low.gain = 0.0;
    low.q = kShelfQ;
    low.sampleRate = FilterRecord::kDefaultSampleRate;

    high = FilterRecord();
    high.type = FilterRecord::kTypeHighShelf;
    high.frequency = kHighShelfHz;
    high.gain = 0.0;
    high.q = kShelfQ;
    high.sampleRate = FilterRecord::kDefaultSampleRate;
}

// ---- members ------------------------------------------------------------------------

void SpeakerGroup::AddMember (std::unique_ptr<DeviceModel> model)
{
    // A null is dropped, because the loops over the members dereference each one without a test.
    if (model != nullptr)
        members.push_back (std::move (model));
}

// Only the pointers are copied. The models still belong to the group and are destroyed with it, so
// a copy must not be used after the group is gone.
std::vector<DeviceModel*> SpeakerGroup::Members() const
{
    ControllerLock::StepGuard hold (memberLock);
    std::vector<DeviceModel*> copy;
    copy.reserve (members.size());
    for (auto& m : members)
        copy.push_back (m.get());
    return copy;
}

int SpeakerGroup::GetMemberCount() const
{
    ControllerLock::StepGuard hold (memberLock);
    return (int) members.size();
}

DeviceModel* SpeakerGroup::GetMember (int index) const
{
    ControllerLock::StepGuard hold (memberLock);
    return index >= 0 && index < (int) members.size() ? members[(size_t) index].get() : nullptr;
}

// A member is tied to its node by text: its serial string must equal the node's unique name. The
// first match in list order wins.
DeviceModel* SpeakerGroup::FindMemberFor (const SpeakerNode& node) const
{
    const auto uniqueName = node.GetUniqueName();
    for (auto& member : members)
        if (member->GetSerialString() == uniqueName)
            return member.get();
    return nullptr;
}

// Compares addresses and never reads through model, so two models with equal settings still count
// as different.
bool SpeakerGroup::HasMember (const DeviceModel* model) const noexcept
{
    for (auto& member : members)
        if (member.get() == model)
            return true;
    return false;
}

// ---- settings that reach the members ------------------------------------------------------

void SpeakerGroup::SetGroupDelayCompensation (int mode)
{
    groupDelayCompensation = mode;
    for (auto& member : members)
        member->SetGroupDelayCompensation (mode, false);
}

// With globalMode false only the flag changes, and the crossovers of the group and its members
// stay as they were.
void SpeakerGroup::SetBassManagement (int crossoverHz, bool globalMode, bool)
{
    crossoverGlobalMode = globalMode;
    if (! globalMode)
        return;

    crossover = crossoverHz;
    for (auto& member : members)
    {
        // A member whose crossover is 0 is left alone: setting 85 Hz on members at 60, 0 and 100
        // gives 85, 0 and 85. Starting from 0 also skips a model that does not fill the value in.
        int current = 0;
        member->GetCrossover (current);
        if (current > 0)
            member->SetCrossover (crossoverHz, false);
    }
}

void SpeakerGroup::GetBassManagement (int& crossoverHz, bool& globalMode) const noexcept
{
    crossoverHz = crossover;
    globalMode = crossoverGlobalMode;
}

void SpeakerGroup::SetSensitivity (float dB)
{
    sensitivity = dB;
    for (auto& member : members)
    {
        member->SetGroupSensitivity (dB);
        // The level is unchanged but set again, after the group sensitivity, so that SetLevel runs
        // with the new sensitivity in place.
        member->SetLevel (member->GetLevel(), false);
    }
}

void SpeakerGroup::SetVideoDelay (int ms)
{
    videoDelay = ms;
    for (auto& member : members)
        member->SetVideoDelay (ms, false);
}

// The member with the least headroom limits the whole group.
int SpeakerGroup::GetMaxDelay() const
{
    int smallest = INT_MAX;
    for (auto& member : members)
        if (TakesPartInDelay (*member))
            smallest = std::min (smallest, member->GetDelayHeadroom());

    // One below the smallest headroom: 120 and 80 give 79. When no member takes part, or the
    // smallest is 1 or less, the fixed limit is returned instead.
    return smallest != INT_MAX && smallest > 1 ? smallest - 1 : kMaxDelayWithoutHeadroom;
}

int SpeakerGroup::GetAudioInputMode() const
{
    // A stored mode other than analog is returned as it is; the members are looked at only when
    // the group says analog.
    if (audioInput != kAnalogInput)
        return audioInput;

    // Bits 0 and 1 of an input select one of the digital channels.
    for (auto& member : members)
        if (member->GetGroupOn() && (member->GetInput() & 3) != 0)
            return kDigitalInput;
    return kAnalogInput;
}

// ---- profile shelves --------------------------------------------------------------------

void SpeakerGroup::SetProfileShelvesFor (int profile)
{
    // Changes the group's stored shelves only; the members get them through SetProfileShelves.
    // Without a profile just the gains go to 0, so after profile 4 the high shelf is flat but
    // still stands at 8000 Hz.
    if (profile == kNoRoomProfile)
    {
        lpShelf.gain = 0.0;
        hpShelf.gain = 0.0;
        return;
    }
    // A profile that is not in the table matches no row and leaves both shelves as they were.
    for (auto& row : kProfileShelves)
    {
        if (row.profile != profile)
            continue;
        lpShelf.gain = 0.0;
        hpShelf.frequency = row.highShelfHz;
        hpShelf.gain = row.highShelfGainDb;
        return;
    }
}

void SpeakerGroup::SetRoomProfile (int profile)
{
    roomProfile = profile;
    ApplyRoomProfilePreset (profile);
}

// Applies a profile's shelves without recording it as the group's profile, which SetRoomProfile
// does.
void SpeakerGroup::ApplyRoomProfilePreset (int profile)
{
    SetProfileShelvesFor (profile);
    // SetProfileShelves takes references and writes to lpShelf and hpShelf, so it is given copies
    // instead of those same fields.
    const FilterRecord low = lpShelf, high = hpShelf;
    SetProfileShelves (low, high);
}

int SpeakerGroup::GetRoomProfile()
{
    // This read can change the group: with no profile and a negative strength, the profile taken
    // from the strength is stored, and a later copy with calibration carries it along.
    if (roomProfile == kNoRoomProfile && roomProfileStrength < 0)
        roomProfile = kRoomProfileFromStrength;
    return roomProfile;
}

void SpeakerGroup::SetProfileShelves (const FilterRecord& low, const FilterRecord& high)
{
    lpShelf = low;
    hpShelf = high;
    for (auto& member : members)
    {
        if (! member->GetGroupOn())
            continue;
        // The values are read afresh for each member, so whatever a setter does to its arguments
        // stays with that member. Only frequency and gain are passed on, not the Q.
        float lowHz = (float) lpShelf.frequency, lowGain = (float) lpShelf.gain;
        float highHz = (float) hpShelf.frequency, highGain = (float) hpShelf.gain;
        member->SetLowShelf (0, lowHz, lowGain, false);
        member->SetHighShelf (0, highHz, highGain, false);
    }
}

// Belongs before ApplyProfileShelves, which restores the members that are in the group at that
// time. One that joins between the two calls has no backup from here.
void SpeakerGroup::BackupMembers()
{
    for (auto& member : members)
        if (member->GetGroupOn())
            member->BackupSettings();
}

void SpeakerGroup::ApplyProfileShelves (const FilterRecord& low, const FilterRecord& high)
{
    lpShelf = low;
    hpShelf = high;
    for (auto& member : members)
    {
        if (! member->GetGroupOn())
            continue;
        // Restoring comes first, so that what is sent is the restored state. The new shelves are
        // kept in the group and not set on the member here, unlike in SetProfileShelves.
        member->RestoreSettings();
        member->SendAllSettings();
    }
}

void SpeakerGroup::GetProfileShelves (FilterRecord& low, FilterRecord& high) const
{
    low = lpShelf;
    high = hpShelf;
}

std::vector<FilterRecord> SpeakerGroup::GetProfileFilters() const
{
    // Coefficients are computed in these copies, low shelf first, and the stored shelves stay
    // untouched.
    std::vector<FilterRecord> filters { lpShelf, hpShelf };
    for (auto& f : filters)
        f.ComputeCoefficients();
    return filters;
}

// ---- plain values -------------------------------------------------------------------------

void SpeakerGroup::SetVolumePreset (int which, float dB) noexcept
{
    // Presets are numbered 1 and 2. Any other number is ignored here, and reading it gives
    // kNoVolumePreset.
    if (which == 1)
        volumePreset1 = dB;
    else if (which == 2)
        volumePreset2 = dB;
}

float SpeakerGroup::GetVolumePreset (int which) const noexcept
{
    if (which == 1)
        return volumePreset1;
    if (which == 2)
        return volumePreset2;
    return kNoVolumePreset;
}

void SpeakerGroup::SetCalibrationTexts (const juce::String& status, const juce::String& saved)
{
    calibrationStatus = status;
    calibrated = saved;
}

void SpeakerGroup::GetCalibrationTexts (juce::String& status, juce::String& saved) const
{
    status = calibrationStatus;
    saved = calibrated;
}

void SpeakerGroup::SetLoudness (int signalLevel, int targetLevel, float calibratedLevel) noexcept
{
    loudnessSignalLevel = signalLevel;
    loudnessTargetLevel = targetLevel;
    loudnessCalibratedLevel = calibratedLevel;
}

void SpeakerGroup::GetLoudness (int& signalLevel, int& targetLevel, float& calibratedLevel) const noexcept
{
    signalLevel = loudnessSignalLevel;
    targetLevel = loudnessTargetLevel;
    calibratedLevel = loudnessCalibratedLevel;
}

void SpeakerGroup::SetBassExtension (int mode, int lowerHz, int upperHz) noexcept
{
    // The span is judged on the arguments, so that moving one handle pushes
    // the other one away instead of letting them cross.
    const bool wideEnough = upperHz - lowerHz >= kMinBeXoSpanHz;
    beMode = mode;
    // A limit is written only if it differs from the stored one. With 40 to 100 stored and a least
    // span of, say, 20, asking for 90 to 100 leaves the upper limit at 100 and stops the lower one
    // at 100 - 20 = 80.
    if (upperHz != beXoMax)
        beXoMax = wideEnough ? upperHz : lowerHz + kMinBeXoSpanHz;
    if (lowerHz != beXoMin)
        beXoMin = wideEnough ? lowerHz : upperHz - kMinBeXoSpanHz;
}

void SpeakerGroup::GetBassExtension (int& mode, int& lowerHz, int& upperHz) const noexcept
{
    mode = beMode;
    lowerHz = beXoMin;
    upperHz = beXoMax;
}
