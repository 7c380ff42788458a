#pragma once

#include <juce_core/juce_core.h>

// The addresses of the Kestrov cloud service. Every script the program calls
// is a name appended to one of the service addresses below, all derived from
// one root address.
//
// The root address is the production server unless it is overridden, first
// by the environment variable TQX4_CLOUD_BASE_URL, then by the user setting
// "CloudBaseUrl". Tests and the demo point it at the cloud stand-in
// ("http://127.0.0.1:<port>/"); a value that is no http or https address is
// ignored with a log line.
struct CloudAddresses
{
    static constexpr const char* kProductionBaseUrl = "https://cloud.kestrov.com/";
    static constexpr const char* kTestBaseUrl = "https://cloudtest.kestrov.com/";
    static constexpr const char* kApiVersion = "1.2";
    static constexpr const char* kBaseUrlEnvironmentVariable = "TQX4_CLOUD_BASE_URL";
    static constexpr const char* kBaseUrlSettingKey = "CloudBaseUrl";

    juce::String cloudApiVersion;
    juce::String cloudBaseUrl;
    juce::String cloudTestBaseUrl;   // kept for a test deployment; no call uses it
    juce::String cloudServicesUrl;
    juce::String cloudTrimoraUrl;     // calibration service: also ping, microphone files, newest version, registration
    juce::String backupServiceUrl;    // setup storage
    juce::String supportServiceUrl;
    juce::String loginServiceUrl;     // user look-up
    juce::String communityLoginUrl;   // login with e-mail and password

    // All addresses derived from the given root (a "/" is added when missing).
    static CloudAddresses FromBaseUrl (const juce::String& baseUrl);

    // The root in force: the environment variable, else the setting, else
    // production. Settings may be null (no settings file yet).
    static juce::String ResolveBaseUrl (const juce::PropertySet* settings);
    static juce::String ResolveBaseUrl (const juce::String& environmentValue, const juce::String& settingValue);

    static bool IsUsableBaseUrl (const juce::String& address);
};
