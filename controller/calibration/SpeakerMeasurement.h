#pragma once

#include <juce_core/juce_core.h>

class MainController;
class WindowDoor;
class SpeakerNode;

// The measurement road of the calibrations: a loudspeaker plays its
// measurement signal while the adapter records, the capture's levels and
// length, the microphone's levels, the description of an accepted
// measurement, the DSP folder's clean-up and the group's loudness
// calibration. Made by its caller for the call; what outlives one call (the
// measured group, the levels and partner flags, the measurement's bypass and
// crossover) the controller keeps.
//
// Called by the calibration workers. A measurement owns the bus: the
// service pass stays away until it ends, and the system is silent before
// and after it.
class SpeakerMeasurement
{
public:
    static constexpr int kMeasurePauseMs = 100;

    explicit SpeakerMeasurement (WindowDoor& door) noexcept;

    // The loudspeaker plays its measurement signal at the level (dB) while the
    // adapter records into the capture file; one retry when the model's
    // preparation fails. True when it succeeded.
    bool MeasureSpeaker (float level, SpeakerNode* node, bool bypass);
    // Every loudspeaker a room measurement plays through goes back to what
    // the setup holds (its delay, level, filters, crossover and input): at
    // every end of a run that does not import a result.
    void RestoreMeasuredLoudspeakers();
    // One of them, when it is one a room measurement plays through (in the
    // active group, online, of a measured family); false, sending nothing,
    // for any other.
    bool RestoreMeasuredLoudspeaker (SpeakerNode& node);
    // A capture stopped early, and the rest of its stream still to come.
    bool IsMeasurementStreamPending() const;
    // A woofer extension measured with the main monitor's settings it is
    // paired with; the three flags choose which outputs play.
    bool MeasureOxLemSpeaker (float level, SpeakerNode* node, bool output1, bool output2, bool output3);
    // The capture's file becomes the DSP folder + the name.
    void SetCaptureFileName (const juce::String& name);
    void GetCaptureLevels (double& peakDb, double& meanDb) const;
    int GetCaptureValueCount() const;
    bool IsCaptureLongEnough() const;
    // Records an accepted measurement in "totrimora.json" (json) or
    // "zelbor.txt", with its symmetric partner when the group is symmetrical.
    void WriteMeasurementDescription (SpeakerNode* node, int position, double level, bool json);
    // Sound levels (dB SPL) of the microphone's RMS and peak meters; always true.
    bool GetMicrophoneLevels (int& rmsLevel, int& peakLevel) const;
    // -1 too quiet (no microphone signal), 1 too loud (background noise), 0 usable.
    int CheckMicrophoneLevel() const;
    // Clears the partner flags and the DSP folder of recordings, responses,
    // results and descriptions (the optimiser's own files stay).
    void ResetMeasurementData();
    // The DSP folder without earlier recordings, responses and uploads.
    void DeleteMeasurementFiles();
    bool IsLocalOptimizerInstalled() const;
    void SetLoudnessCalibration (int signalLevel, int targetLevel, float calibratedLevel);
    void GetLoudnessCalibration (int& signalLevel, int& targetLevel, float& calibratedLevel) const;

    // The serial the calibration names its microphone by.
    juce::String GetMeasurementMicSerial() const;

private:
    bool SendSettingsBack (SpeakerNode& node);
    void WriteJsonDescription (SpeakerNode* node, SpeakerNode* partner, int position, double level);
    void WriteTextDescription (SpeakerNode* node, SpeakerNode* partner, int position, double level);

    MainController& controller;
};
