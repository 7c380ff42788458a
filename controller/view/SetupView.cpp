/*
 * Compares two copies of a setup by value and finds groups and loudspeakers within one copy.
 * Equality runs downward: a setup compares its groups and nodes, a node its optional settings, and
 * a model its filters, so one changed filter gain makes two whole setups unequal.
 * SetupViewPublisher uses that answer to decide whether a new copy replaces the current one. The
 * lookups return pointers into the copy's own vectors, which live only as long as the copy.
 */
#include "SetupView.h"

#include <tuple>

namespace
{
    // Compares exactly, without a tolerance, so any change in a coefficient counts as a
    // difference.
    bool SameFilter (const FilterRecord& a, const FilterRecord& b)
    {
        return std::tie (a.index, a.scope, a.type, a.frequency, a.gain, a.q, a.a0, a.a1, a.a2, a.b0, a.b1, a.b2, a.sampleRate, a.enabled)
               == std::tie (b.index, b.scope, b.type, b.frequency, b.gain, b.q, b.a0, b.a1, b.a2, b.b0, b.b1, b.b2, b.sampleRate, b.enabled);
    }

    // Order counts as well as content. Both ends are passed, so lists of different lengths compare
    // unequal instead of being read past the shorter one.
    bool SameFilters (const std::vector<FilterRecord>& a, const std::vector<FilterRecord>& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), SameFilter);
    }

    // The tuple holds references, so it must not outlive m. A field added to ModelView must be
    // added here too, or a change in it alone is never published. The filters are compared
    // separately in operator==.
    auto Values (const ModelView& m)
    {
        return std::tie (m.className, m.groupOn, m.level, m.calibrationLevel, m.delay, m.videoDelay, m.delayHeadroom,
                         m.input, m.aesChannels, m.crossover, m.phase, m.phaseCalibratedWith, m.phaseNegative,
                         m.passThrough, m.rollOff, m.bassExtensionMode, m.bassExtensionHz, m.lfeChannel, m.lfeHz,
                         m.lfePlus10dB, m.lfeRedirect, m.lfeRedirectChannel, m.hasOptionalGain, m.optionalGain,
                         m.multiChannelAesEbu, m.qjOutput, m.groupDelayCompensation, m.ratingFlatness,
                         m.ratingCorrelated, m.hasRatings, m.serialText);
    }

    // Two empty settings are equal, an empty and a filled one differ, and two filled ones go
    // through ModelView's operator==.
    auto Values (const NodeView& n)
    {
        return std::tie (n.uniqueName, n.serial, n.name, n.givenName, n.model, n.type, n.descriptor, n.hardwareVersion,
                         n.microVersion, n.dspVersion, n.barcode, n.address, n.online, n.ring, n.index, n.layer,
                         n.pictureKey, n.imageState, n.outputLevel, n.inputLevel, n.temperature, n.protectionOn,
                         n.clipped, n.controlState, n.hasStoredSwitch, n.supportsOptionalGain,
                         n.hasAnalogOutputHighPass, n.sineTone, n.dbmFilter, n.qjOutput, n.qjInput, n.settings);
    }

    auto Values (const GroupView& g)
    {
        return std::tie (g.id, g.number, g.name, g.defined, g.calibrated, g.calibrationStatus, g.isCalibrated,
                         g.cloudCalibrated, g.volumeMute, g.volumeDim, g.subwooferBypass, g.referenceLevelActive,
                         g.crossover, g.crossoverGlobalMode, g.sensitivity, g.videoDelay, g.maxDelay,
                         g.audioInputMode, g.audioInput, g.volumePresets, g.loudnessSignalLevel,
                         g.loudnessTargetLevel, g.loudnessCalibratedLevel, g.bassExtensionMode,
                         g.bassExtensionLowerHz, g.bassExtensionUpperHz, g.roomProfile, g.roomProfileMidRange,
                         g.roomProfileStrength, g.symmetricalEq, g.microphoneSerial, g.groupDelayCompensation,
                         g.memberCount);
    }

    // changing and changingTo take part, so a copy flagged as changing differs from the settled
    // one with the same values and does get published.
    auto Values (const SetupView& s)
    {
        return std::tie (s.setupId, s.hasSetup, s.changing, s.changingTo, s.activeGroup, s.groups, s.nodes, s.gridSize,
                         s.layoutTemplate, s.volume, s.volumeMaxLimit, s.startupLevel, s.inputMode, s.ledOff,
                         s.ledDisable, s.automaticPowerUp, s.automaticShutDown, s.powerMateEnabled,
                         s.levelPanelEnabled, s.showInfoType, s.qvzDelay, s.qvzSensitivity, s.micReferenceLevel,
                         s.systemSensitivity, s.theme, s.setupName, s.adapterVersion, s.sybrelSubwoofer,
                         s.sybrelMonitor, s.hasActiveSubwoofer, s.hasActiveWooferExtension, s.activeSubwooferCount,
                         s.hasK210, s.hasAesInputChannel, s.maxSystemDelay, s.groupAudioInputMode);
    }
}

bool ModelView::operator== (const ModelView& other) const
{
    return Values (*this) == Values (other) && SameFilters (filters, other.filters);
}

bool NodeView::operator== (const NodeView& other) const
{
    return Values (*this) == Values (other);
}

bool GroupView::operator== (const GroupView& other) const
{
    return Values (*this) == Values (other) && SameFilter (lowShelf, other.lowShelf) && SameFilter (highShelf, other.highShelf);
}

bool SetupView::operator== (const SetupView& other) const
{
    return Values (*this) == Values (other);
}

// With 3 groups, n = 3 reads groups[2] and n = 4 gives null. The 0 that activeGroup holds without
// groups gives null too, so ActiveGroup() works on an empty setup.
const GroupView* SetupView::Group (int n) const noexcept
{
    return n >= 1 && n <= GroupCount() ? &groups[(size_t) (n - 1)] : nullptr;
}

const GroupView* SetupView::GroupWithId (int id) const noexcept
{
    for (const auto& g : groups)
        if (g.id == id)
            return &g;
    return nullptr;
}

// The result fits Group(): an id found at index 2 gives 3, and Group (3) returns that same entry.
int SetupView::GroupNumberWithId (int id) const noexcept
{
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].id == id)
            return (int) i + 1;
    return 0;
}

const NodeView* SetupView::FindNode (const juce::String& uniqueName) const noexcept
{
    for (const auto& n : nodes)
        if (n.uniqueName == uniqueName)
            return &n;
    return nullptr;
}

// The layer is not compared. Unplaced loudspeakers keep a negative ring or index, so no real cell
// matches them.
const NodeView* SetupView::NodeAt (int ring, int index) const noexcept
{
    for (const auto& n : nodes)
        if (n.ring == ring && n.index == index)
            return &n;
    return nullptr;
}
