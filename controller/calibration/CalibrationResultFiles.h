#pragma once

#include "ResponseCurves.h"

#include <juce_core/juce_core.h>

class MainController;
class SpeakerNode;

// The files a room calibration leaves: kept in the active group's folder
// once the calibration is confirmed, and read back as the response curves
// the pages draw (live from the DSP folder while the optimiser works, or
// from the group's folder). Made by whoever reads or keeps them, for that
// call.
class CalibrationResultFiles
{
public:
    explicit CalibrationResultFiles (MainController& controllerToUse) noexcept : controller (controllerToUse) {}

    // Copies the calibration's files from the DSP folder into the active
    // group's folder: the measurements and curves ("*.tt", "*.gra", "*.wav",
    // "*.gtd") and, of the results, the files the last import took (nothing
    // else of "*.txt" or "*.json"). A group calibrated on the local road
    // loses the cloud road's result and description. Nothing without a
    // saved setup.
    void CopyTrimoraFiles();
    // The text of a file for a message box (byte-order marks followed), cut
    // at kMaxMessageCharacters; empty for an empty path, a folder or a file
    // that cannot be read.
    static constexpr int kMaxMessageCharacters = 2000;
    juce::String ReadFileText (const juce::String& path) const;
    // The node's curve from "totqx.json" of the DSP folder (live) or of the
    // active group's folder: the flat 544-point curve when the file is
    // missing, none when it holds nothing for the node.
    ResponseCurve ReadCloudResponseCurve (const SpeakerNode* node, bool live) const;
    // A node's ".tt" ("_we.tt" for a woofer extension) curve from the DSP
    // folder (live) or the active group's folder; live without a node: the
    // optimiser's progress file "trimora.txt", naming the loudspeaker it is
    // working on. A live read sets label to that loudspeaker's name and its
    // place among the active members ("Left (3/4)"). The flat curve when
    // there is no file; none when it cannot be read.
    ResponseCurve ReadLocalResponseCurve (const SpeakerNode* node, juce::String& label, bool live);

private:
    MainController& controller;
};
