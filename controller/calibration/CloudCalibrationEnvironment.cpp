/*
 * Gathers what a cloud calibration session needs from the running program. Addresses, version and
 * folder are copied when For is called, whereas the identity, the user data and the stored
 * hardware address stay callbacks that go back to the program each time. The door and its settings
 * therefore have to outlive every use of the returned environment.
 */
#include "CloudCalibrationEnvironment.h"

#include "controller/cloud/CloudAccount.h"
#include "controller/window/WindowDoor.h"

namespace CloudCalibrationEnvironment
{
juce::StringArray SystemMacAddresses()
{
    juce::StringArray addresses;
    for (auto& a : juce::MACAddress::getAllAddresses())
        addresses.add (a.toString());
    return addresses;
}

juce::String ComputerType()
{
   #if JUCE_WINDOWS
    return "pc";
   #elif JUCE_MAC
    return "mac";
   #else
    return {};
   #endif
}

CloudCalibrationSession::Environment For (WindowDoor& door)
{
    const auto& addresses = door.CloudInForce().GetAddresses();

    CloudCalibrationSession::Environment e;
    e.serviceUrl = addresses.cloudTrimoraUrl;
    e.cloudApiVersion = addresses.cloudApiVersion;
    e.geolocationUrl = CloudAccount::DefaultGeolocationUrl();
    e.appVersion = door.GetAppVersion();
    e.dspFolder = juce::File (door.GetDspDir());
    e.identity = [&door]
    {
        const auto i = door.GetLoginState().GetIdentity();
        return CloudCalibrationSession::Environment::Identity { i.userId, i.userName, i.loginStatus, i.loginId };
    };
    e.loadUserData = [&door] { door.LoadUserData(); };
    // The ping is the session's own request, which a cancel breaks off.
    auto* settings = door.GetSettings();
    // Without a settings object the read gives an empty text, which makes the session look up the
    // adapters instead, and the write does nothing.
    e.readMacSetting = [settings] { return settings != nullptr ? settings->getValue (kMacAddressKey) : juce::String(); };
    e.writeMacSetting = [settings] (const juce::String& mac) { if (settings != nullptr) settings->setValue (kMacAddressKey, mac); };
    e.macAddresses = SystemMacAddresses;
    e.computerType = ComputerType();
    return e;
}
}
