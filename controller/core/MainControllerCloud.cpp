/*
 * Creates the cloud service on first use, loads the user's login data through it, and passes
 * microphone corrections from the calibration to the adapter.
 */
#include "MainController.h"

void MainController::SetCloudUrls()
{
    // Replaces any earlier service, so a reference taken from CloudInForce before this call must
    // not be used after it.
    cloud = std::make_unique<CloudService> (CloudAddresses::FromBaseUrl (CloudAddresses::ResolveBaseUrl (settings)));
    loginState.SetKeepLoggedIn (true);
}

CloudService& MainController::CloudInForce()
{
    if (cloud == nullptr)
        SetCloudUrls();
    return *cloud;
}

void MainController::LoadUserData()
{
    auto& inForce = CloudInForce();
    if (settings != nullptr)
    {
        loginState.LoadUserData (*settings, inForce);
    }
    else
    {
        const juce::PropertySet noSettings;
        loginState.LoadUserData (noSettings, inForce);
    }
}

void MainController::CheckMicCorrectionFile()
{
    if (calibration == nullptr || adapter == nullptr)
        return;
    calibration->CheckMicCorrectionFile (adapter->ReadMicSerial());
}

void MainController::ReadMicCorrection (const juce::String& serial)
{
    if (calibration == nullptr || adapter == nullptr)
        return;
    // When no correction is found for the serial, the adapter keeps the one it has.
    if (const auto correction = calibration->ReadMicCorrection (serial))
        adapter->SetMicCorrection (*correction);
}
