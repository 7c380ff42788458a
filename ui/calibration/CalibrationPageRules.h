#pragma once

#include <juce_core/juce_core.h>

struct NodeView;

// The calibration pages' rules, without a window.
namespace CalibrationPageRules
{
    // Method combo indexes.
    constexpr int kCloudMethod = 0;
    constexpr int kLocalMethod = 1;

    // The serial the group keeps for the microphone the adapter reports: the
    // two short default serials are written out in full.
    juce::String GroupMicSerial (const juce::String& adapterSerial);

    // Where the forward button goes.
    enum class Forward { sybrelPage, oxLemPage, writeAndShowMainPage, askForFile };
    Forward DecideForward (bool hasActiveSubwoofer, bool hasActiveWooferExtension, bool setupHasFile);

    // The setup's name in a chosen file path: between the last "\" or "/"
    // and the last "." after it.
    juce::String SetupNameOfPath (const juce::String& path);

    // The method the page opens with: the local one only when it is
    // installed and the group was last calibrated locally.
    int InitialMethod (bool localInstalled, bool groupCloudCalibrated);

    // The reference-level page: the monitor the search listens to is soloed
    // on its grid; subwoofers and woofer extensions cannot play the
    // reference.
    bool CanPlayTheReference (const juce::String& modelClass);
    // A loudspeaker's picture once the reference is soloed (the group's
    // others muted, those outside the group shown so), or after a click
    // that soloed nothing (soloed empty: the group plays again). Empty:
    // left as it is (no model in the group).
    juce::String ReferenceSoloPicture (const NodeView& node, const juce::String& soloed);
}
