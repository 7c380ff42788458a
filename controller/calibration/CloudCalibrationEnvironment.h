#pragma once

#include "CloudCalibrationSession.h"

class WindowDoor;

// What a cloud calibration session takes from the running program: the
// calibration service's address, the user's identity (looked up once more
// when it is empty), the stored hardware address (user setting "MacAddress")
// and the computer's own, the DSP folder.
namespace CloudCalibrationEnvironment
{
constexpr const char* kMacAddressKey = "MacAddress";

CloudCalibrationSession::Environment For (WindowDoor& controller);

// The computer's network adapters' addresses as the system lists them.
juce::StringArray SystemMacAddresses();
// "pc" on Windows, "mac" on macOS, empty elsewhere.
juce::String ComputerType();
}
