/*
 * Copies a live setup into plain values that can be read after the live objects have changed or
 * gone. Build walks the groups and then the nodes, each node bringing the settings of its bound
 * model, and finishes with the setup's own values and the answers about the active group. The
 * ViewOf overloads each turn one live object into its view. The compile-time checks tie the
 * constants repeated in SetupView.h to those of the live classes.
 */
#include "SetupViewBuilder.h"

#include "controller/core/SystemSetup.h"

// SetupView.h repeats these constants so that its readers need not include the live classes. Both
// sides are visible here, so a value changed on one side only stops the build.
static_assert (NodeView::kNotReported == SpeakerNode::kNotReported);
static_assert (GroupView::kNoRoomProfile == SpeakerGroup::kNoRoomProfile);
static_assert (SetupView::kDefaultGridSize == SystemSetup::kDefaultGridSize);

namespace
{
    // Several getters write through a reference to a field of v. The fields start at the defaults
    // given in ModelView, so one that a getter leaves alone keeps its default. A new ModelView
    // field needs a line here as well as in the comparison in SetupView.cpp.
    ModelView ViewOf (DeviceModel& m)
    {
        ModelView v;
        v.className = m.GetClassName();
        v.groupOn = m.GetGroupOn();
        v.level = m.GetLevel();
        v.calibrationLevel = m.GetCalibrationLevel();
        v.delay = m.GetDelay();
        v.videoDelay = m.GetVideoDelay();
        v.delayHeadroom = m.GetDelayHeadroom();
        v.input = m.GetInput();
        // The live model counts its AES channels from 1 and the array from 0: aesChannels[0] takes
        // channel 1 and aesChannels[3] takes channel 4.
        for (int i = 0; i < (int) v.aesChannels.size(); ++i)
            v.aesChannels[(size_t) i] = m.GetAesChannel (i + 1);
        m.GetCrossover (v.crossover);
        m.GetPhase (v.phase);
        v.phaseCalibratedWith = m.GetPhaseCalibratedWith();
        m.GetPhaseNegative (v.phaseNegative);
        m.GetPassThrough (v.passThrough);
        m.GetRollOff (v.rollOff);
        m.GetBassExtension (v.bassExtensionMode, v.bassExtensionHz);
        m.GetLfeSettings (v.lfeChannel, v.lfeHz, v.lfePlus10dB, v.lfeRedirect, v.lfeRedirectChannel);
        // The returned flag is kept beside the value, so that a page can tell a gain of 0 dB from
        // a model that has no such gain.
        v.hasOptionalGain = m.GetOptionalGain (v.optionalGain);
        m.GetMultiChannelAesEbu (v.multiChannelAesEbu);
        v.qjOutput = m.GetQJOutput();
        m.GetGroupDelayCompensation (v.groupDelayCompensation);
        v.hasRatings = m.GetRatings (v.ratingFlatness, v.ratingCorrelated);
        v.filters = m.GetFilters();
        v.serialText = m.GetSerialString();
        return v;
    }

    // Reads the node's own state first, then the model bound to it. The views hold copies and no
    // pointer back to the node.
    NodeView ViewOf (const SpeakerNode& n)
    {
        NodeView v;
        v.uniqueName = n.GetUniqueName();
        v.serial = n.GetSerial();
        v.name = n.GetName();
        v.givenName = n.HasGivenName();
        v.model = n.GetModel();
        v.type = n.GetType();
        v.descriptor = n.GetDescriptor();
        v.hardwareVersion = n.GetHardwareVersion();
        v.microVersion = n.GetMicroVersion();
        v.dspVersion = n.GetDspVersion();
        v.barcode = n.GetBarcode();
        v.address = n.GetAddress();
        v.online = n.IsOnline();
        // Fills ring, index and layer together; NodeView::IsPlaced() later judges the first two.
        n.GetPosition (v.ring, v.index, v.layer);
        v.pictureKey = n.GetPictureKey();
        v.imageState = n.GetImageState();
        v.outputLevel = n.GetOutputLevel();
        v.inputLevel = n.GetInputLevel();
        v.temperature = n.GetTemperature();
        v.protectionOn = n.IsProtectionOn();
        v.clipped = n.IsClipped();
        v.controlState = n.GetControlState();
        v.hasStoredSwitch = n.HasStoredSwitch();
        v.supportsOptionalGain = n.SupportsOptionalGain();
        v.hasAnalogOutputHighPass = n.HasAnalogOutputHighPass();
        v.sineTone = n.IsSineToneSupported();
        v.dbmFilter = n.GetDbmFilter();
        v.qjOutput = n.GetQJOutput();
        v.qjInput = n.GetQJInput();
        // Without a bound model settings stays empty, which makes IsInGroup() false and
        // ModelClass() an empty string.
        if (auto* model = n.GetDeviceModel())
            v.settings = ViewOf (*model);
        return v;
    }

    // The number comes from the caller's loop, while the id is the group's own.
    GroupView ViewOf (SpeakerGroup& g, int number)
    {
        GroupView v;
        v.id = g.GetId();
        v.number = number;
        v.name = g.GetName();
        v.defined = g.IsDefined();
        // The status comes first and the calibrated text second, the reverse of their order in
        // GroupView. Both are strings, so swapping them would still compile.
        g.GetCalibrationTexts (v.calibrationStatus, v.calibrated);
        v.isCalibrated = g.IsCalibrated();
        v.cloudCalibrated = g.IsCloudCalibrated();
        v.volumeMute = g.GetVolumeMute();
        v.volumeDim = g.GetVolumeDim();
        v.subwooferBypass = g.GetSubwooferBypass();
        v.referenceLevelActive = g.GetReferenceLevelActive();
        v.crossover = g.GetCrossover();
        v.crossoverGlobalMode = g.IsCrossoverGlobalMode();
        v.sensitivity = g.GetSensitivity();
        v.videoDelay = g.GetVideoDelay();
        v.maxDelay = g.GetMaxDelay();
        v.audioInputMode = g.GetAudioInputMode();
        v.audioInput = g.GetAudioInput();
        // Presets 1 and 2 of the group land in slots 0 and 1.
        v.volumePresets = { g.GetVolumePreset (1), g.GetVolumePreset (2) };
        g.GetLoudness (v.loudnessSignalLevel, v.loudnessTargetLevel, v.loudnessCalibratedLevel);
        g.GetBassExtension (v.bassExtensionMode, v.bassExtensionLowerHz, v.bassExtensionUpperHz);
        v.roomProfile = g.GetRoomProfile();
        v.roomProfileMidRange = g.GetRoomProfileMidRange();
        v.roomProfileStrength = g.GetRoomProfileStrength();
        v.symmetricalEq = g.GetSymmetricalEq();
        v.microphoneSerial = g.GetMicrophoneSerial();
        v.groupDelayCompensation = g.GetGroupDelayCompensation();
        // Low shelf first, then high: both have the same type, so the compiler would not notice a
        // swap.
        g.GetProfileShelves (v.lowShelf, v.highShelf);
        v.memberCount = g.GetMemberCount();
        return v;
    }
}

NodeView SetupViewBuilder::ViewOfNode (const SpeakerNode& node)
{
    return ViewOf (node);
}

// The caller supplies setupId, which is stored unchanged for later requests to name. changing and
// changingTo keep their defaults, so a copy built here counts as settled.
SetupView SetupViewBuilder::Build (const SystemSetup& setup, int setupId)
{
    SetupView v;
    v.setupId = setupId;
    v.hasSetup = true;

    v.activeGroup = setup.GetActiveGroupIndex();
    // Groups are counted from 1 up to and including the count. A null group is skipped, so it adds
    // no entry.
    for (int n = 1; n <= setup.GetGroupCount(); ++n)
        if (auto* group = setup.GetGroup (n))
            v.groups.push_back (ViewOf (*group, n));

    // One result serves both the reservation and the loop, and its order becomes the order of
    // v.nodes, which decides the first match in FindNode and NodeAt.
    const auto nodes = setup.Nodes().Keep();
    v.nodes.reserve (nodes.size());
    for (auto* node : nodes)
        v.nodes.push_back (ViewOf (*node));

    v.gridSize = setup.GetGridSize();
    v.layoutTemplate = setup.GetLayoutTemplate();
    v.volume = setup.GetVolume();
    v.volumeMaxLimit = setup.GetVolumeMaxLimit();
    v.startupLevel = setup.GetStartupLevel();
    v.inputMode = setup.GetInputMode();
    v.ledOff = setup.GetLedOff();
    v.ledDisable = setup.GetLedDisable();
    v.automaticPowerUp = setup.GetAutomaticPowerUp();
    v.automaticShutDown = setup.GetAutomaticShutDown();
    v.powerMateEnabled = setup.GetPowerMateEnabled();
    v.levelPanelEnabled = setup.GetLevelPanelEnabled();
    v.showInfoType = setup.GetShowInfoType();
    v.qvzDelay = setup.GetQVZDelay();
    v.qvzSensitivity = setup.GetQVZSensitivity();
    v.micReferenceLevel = setup.GetMicReferenceLevel();
    v.systemSensitivity = setup.GetSystemSensitivity();
    v.theme = setup.GetTheme();
    v.setupName = setup.GetSetupName();
    v.adapterVersion = setup.GetAdapterVersion();

    // The pair is kept as unique names, not pointers, so a page can look each one up with
    // FindNode. Without a loudspeaker the name stays empty.
    if (auto* sub = setup.GetSybrelSubwoofer())
        v.sybrelSubwoofer = sub->GetUniqueName();
    if (auto* monitor = setup.GetSybrelMonitor())
        v.sybrelMonitor = monitor->GetUniqueName();

    // These answers are taken in the same pass as the groups and nodes, so the pages need not work
    // them out or ask the live setup.
    v.hasActiveSubwoofer = setup.HasActiveSubwoofer();
    v.hasActiveWooferExtension = setup.HasActiveWooferExtension();
    v.activeSubwooferCount = setup.CountActiveSubwoofers();
    v.hasK210 = setup.HasK210();
    v.hasAesInputChannel = setup.HasAesInputChannel();
    v.maxSystemDelay = setup.GetMaxSystemDelay();
    v.groupAudioInputMode = setup.GetAudioInputMode();
    return v;
}

static_assert (SetupViewDefaults::kMaxDelayWithoutHeadroom == SpeakerGroup::kMaxDelayWithoutHeadroom);
static_assert (SetupViewDefaults::kAnalogInput == SpeakerGroup::kAnalogInput);
static_assert (SetupViewDefaults::kDigitalInput == SpeakerGroup::kDigitalInput);
// Pages compare against these values to recognise a level that is not set, so they must match the
// live constants exactly.
static_assert (SetupViewLimits::kNoLoudnessCalibration == SpeakerGroup::kNoLoudnessCalibration);
static_assert (SetupViewLimits::kNoMaxLevel == SystemSetup::kMaxVolumeLimit);
