/*
 * Decides what the calibration pages show and where they lead, from the arguments alone; in each
 * chain of tests the first match wins.
 */
#include "CalibrationPageRules.h"

#include "controller/view/SetupView.h"
#include "network/NodeImageStates.h"

namespace CalibrationPageRules
{

juce::String GroupMicSerial (const juce::String& adapterSerial)
{
    if (adapterSerial == "0")
        return "000000";
    if (adapterSerial == "1")
        return "000001";
    return adapterSerial;
}

Forward DecideForward (bool hasActiveSubwoofer, bool hasActiveWooferExtension, bool setupHasFile)
{
    // With both active the subwoofer decides; the file counts only when neither is.
    if (hasActiveSubwoofer)
        return Forward::sybrelPage;
    if (hasActiveWooferExtension)
        return Forward::oxLemPage;
    return setupHasFile ? Forward::writeAndShowMainPage : Forward::askForFile;
}

juce::String SetupNameOfPath (const juce::String& path)
{
    // Without a separator both searches give -1, so the name starts at 0; "a.b/x.y.kjv" gives
    // "x.y", as only dots after the separator count.
    const int slash = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    const auto file = path.substring (slash + 1);
    const int dot = file.lastIndexOfChar ('.');
    return dot >= 0 ? file.substring (0, dot) : file;
}

int InitialMethod (bool localInstalled, bool groupCloudCalibrated)
{
    return localInstalled && ! groupCloudCalibrated ? kLocalMethod : kCloudMethod;
}

bool CanPlayTheReference (const juce::String& modelClass)
{
    // Any class not listed, an empty one included, counts as able to play.
    for (auto* sub : { "SubwooferGen1", "SubwooferGen2", "QJSubwooferGen1", "WooferExtensionGen2" })
        if (modelClass.equalsIgnoreCase (sub))
            return false;
    return true;
}

juce::String ReferenceSoloPicture (const NodeView& node, const juce::String& soloed)
{
    if (! node.settings.has_value())
        return {};
    if (soloed.isEmpty())
        return node.IsInGroup() ? juce::String (NodeImageStates::kNormal) : juce::String();
    // Tested before the name, so a loudspeaker outside the group never shows as soloed.
    if (! node.IsInGroup())
        return NodeImageStates::kGroupOff;
    return node.uniqueName == soloed ? NodeImageStates::kSoloed : NodeImageStates::kMuted;
}

}
