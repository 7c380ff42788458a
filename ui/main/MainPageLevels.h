#pragma once

#include "controller/core/AdapterState.h"

#include <juce_core/juce_core.h>

#include <optional>

// The level rules of the main control page, apart from its widgets: the
// maximum level, a level typed into the readout, and the texts of the
// readout, the preset buttons and the microphone. Levels in dB.
namespace MainPageLevels
{
constexpr double kSliderMinDb = -130.0;
constexpr double kSliderMaxDb = 0.0;
constexpr double kSliderIntervalDb = 0.5;
constexpr int kCtrlWheelIntervals = 4;
// A calibrated level at or below this means the group has no reference level.
constexpr float kNoReferenceLevelDb = -120.0f;
// Microphone RMS meter (dB re full scale) to sound pressure level.
constexpr int kMicrophoneSplOffset = 114;

// The group's reference-level calibration and whether the page shows levels
// as sound pressure levels.
struct Reference
{
    bool on = false;
    int targetLevel = 0;            // dBSPL at the calibrated level
    float calibratedLevel = kNoReferenceLevelDb;

    bool IsCalibrated() const noexcept { return calibratedLevel > kNoReferenceLevelDb; }
    bool ShowsSpl() const noexcept { return on && IsCalibrated(); }
};

// The level played for a requested one: never above the setup's maximum
// (0 dB, the default, is no limit).
float LimitToMaximum (float level, float maxLimit) noexcept;
// Whether the maximum-level restriction holds the level back.
bool IsAtMaximum (double level, float maxLimit) noexcept;

// The number typed into the readout, read whole as every number box reads
// it (TypedNumber::Parse), with the readout's own unit ("dB", "dBSPL")
// allowed after it; none for a text that is no number.
std::optional<double> TypedNumber (const juce::String& text);
// The level a typed number asks for: a sound pressure level while the page
// shows them, else dB where a positive number means its negative.
double TypedLevel (double typedNumber, const Reference& reference) noexcept;

// Numbers as the page shows them: whole numbers without decimals.
juce::String NumberText (double value);

// The readout under the slider: "-30.0 dB", or "80.0 dBSPL".
juce::String ReadoutText (double sliderLevel, const Reference& reference);
// The text of a preset button: "-40.0 dB", or "70 dBSPL".
juce::String PresetText (float preset, const Reference& reference);
// The microphone's sound pressure level ("83 dBSPL"); empty without a microphone.
juce::String MicrophoneText (bool present, int rmsDb, double correctionDb);

// The change of level of one wheel event: one slider interval, four with
// Ctrl, down for a negative vertical delta; 0 for a purely horizontal one.
double WheelStep (float deltaY, bool ctrlDown) noexcept;

// How the link to the adapter answers (the bus master's last adapter check):
// quick, slow (later than the shortest wait: it works, slowly), or too slow
// for any wait (the adapter then only seems gone).
using LinkPace = AdapterState::LinkPace;

// The status line's text (untranslated): a link too slow to reach the
// adapter first, then the adapter, then a loudspeaker of the setup that is
// offline, then a device on the bus that misbehaves (its details are the
// line's tooltip), then a slow link.
juce::String StatusText (bool adapterOnline, bool loudspeakerOffline, bool deviceFault = false, LinkPace pace = LinkPace::quick);
// The status line's tooltip (untranslated): what a misbehaving device or the
// link's pace tells, in the order of the line; empty when nothing is wrong.
juce::String StatusTooltip (const juce::String& deviceFault, LinkPace pace);
constexpr const char* kSlowLinkTooltip = NEEDS_TRANS ("Replies from the adapter come late: the link works, slowly.");
constexpr const char* kLinkTooSlowTooltip
    = NEEDS_TRANS ("Replies from the adapter come later than the program waits for them: the link is too slow to work with.");

// The status line while a measurement holds the bus and a level change waits
// for it (untranslated).
juce::String LevelWaitsForMeasurementText();

// The status line while a group's settings go to the loudspeakers (untranslated).
juce::String ApplyingGroupText();
}
