#include "CloudCalibrationEnvironment.h"

#include "controller/cloud/CloudAccount.h"
#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"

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
    auto& controller = BusSide::Of (door);
    if (controller.GetCloud() == nullptr)
        controller.SetCloudUrls();
    auto* cloud = controller.GetCloud();

    CloudCalibrationSession::Environment e;
    e.serviceUrl = cloud->GetAddresses().cloudTrimoraUrl;
    e.cloudApiVersion = cloud->GetAddresses().cloudApiVersion;
    e.geolocationUrl = CloudAccount::DefaultGeolocationUrl();
    e.appVersion = controller.GetAppVersion();
    e.dspFolder = juce::File (controller.GetDspDir());
    e.identity = [&controller]
    {
        const auto i = controller.GetLoginState().GetIdentity();
        return CloudCalibrationSession::Environment::Identity { i.userId, i.userName, i.loginStatus, i.loginId };
    };
    e.loadUserData = [&controller] { controller.LoadUserData(); };
    // The ping is the session's own request, which a cancel breaks off.
    auto* settings = controller.GetSettings();
    e.readMacSetting = [settings] { return settings != nullptr ? settings->getValue (kMacAddressKey) : juce::String(); };
    e.writeMacSetting = [settings] (const juce::String& mac) { if (settings != nullptr) settings->setValue (kMacAddressKey, mac); };
    e.macAddresses = SystemMacAddresses;
    e.computerType = ComputerType();
    return e;
}
}
