/*
 * Decides small calibration questions from plain values alone, without a controller or any stored
 * state.
 */
#include "CalibrationRules.h"

namespace CalibrationRules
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
    // The order matters: with both present the subwoofer wins, and setupHasFile counts only when
    // neither is.
    if (hasActiveSubwoofer)
        return Forward::sybrelPage;
    if (hasActiveWooferExtension)
        return Forward::oxLemPage;
    return setupHasFile ? Forward::writeAndShowMainPage : Forward::askForFile;
}

juce::String SetupNameOfPath (const juce::String& path)
{
    // "C:\Rooms\Hall.v2.kjv" has its last separator at 8, leaving "Hall.v2.kjv", and gives
    // "Hall.v2". Without a separator both searches return -1, so the substring starts at 0.
    const int slash = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    const auto file = path.substring (slash + 1);
    const int dot = file.lastIndexOfChar ('.');
    return dot >= 0 ? file.substring (0, dot) : file;
}

int InitialMethod (bool localInstalled, bool groupCloudCalibrated)
{
    return localInstalled && ! groupCloudCalibrated ? kLocalMethod : kCloudMethod;
}

}
