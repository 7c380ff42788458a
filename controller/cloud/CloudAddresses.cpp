/*
 * Chooses the root address of the cloud service and derives the service addresses from it.
 * ResolveBaseUrl takes the first candidate that IsUsableBaseUrl accepts, else the production
 * server. FromBaseUrl builds on whatever root it is given and does not check it again.
 */
#include "CloudAddresses.h"

#include "CloudConnection.h"

CloudAddresses CloudAddresses::FromBaseUrl (const juce::String& baseUrl)
{
    CloudAddresses a;
    a.cloudApiVersion = kApiVersion;
    a.cloudBaseUrl = baseUrl.endsWithChar ('/') ? baseUrl : baseUrl + "/";
    a.cloudTestBaseUrl = kTestBaseUrl;
    // The addresses from here on extend earlier ones and end in a slash, so the order of the lines
    // matters: root/ leads to root/KestrovCloud/CloudServices/1.2/Login/kestrovcommunity/.
    a.cloudServicesUrl = a.cloudBaseUrl + "KestrovCloud/CloudServices/" + a.cloudApiVersion + "/";
    a.cloudTrimoraUrl = a.cloudServicesUrl + "CloudTrimora/";
    a.backupServiceUrl = a.cloudServicesUrl + "BackupService/";
    a.supportServiceUrl = a.cloudServicesUrl + "SupportService/";
    a.loginServiceUrl = a.cloudServicesUrl + "Login/";
    a.communityLoginUrl = a.loginServiceUrl + "kestrovcommunity/";
    return a;
}

bool CloudAddresses::IsUsableBaseUrl (const juce::String& address)
{
    const auto lower = address.toLowerCase();
    // The length of the prefix, which is where the host starts, or 0 for any other scheme.
    const auto scheme = lower.startsWith ("https://") ? 8 : lower.startsWith ("http://") ? 7 : 0;
    if (scheme == 0)
        return false;

    // A host must follow, and no query or fragment: script names are appended.
    const auto rest = address.substring (scheme);
    return rest.isNotEmpty() && ! rest.startsWithChar ('/')
        && ! address.containsAnyOf ("?# \t\r\n");
}

juce::String CloudAddresses::ResolveBaseUrl (const juce::String& environmentValue, const juce::String& settingValue)
{
    for (auto* candidate : { &environmentValue, &settingValue })
    {
        const auto value = candidate->trim();
        // An empty value is passed over silently; an unusable one is logged and the next candidate
        // is tried.
        if (value.isEmpty())
            continue;
        if (IsUsableBaseUrl (value))
            return value.endsWithChar ('/') ? value : value + "/";

        juce::Logger::writeToLog ("Ignoring the cloud address " + CloudConnection::LoggableAddress (value).quoted() + ": not an http or https address");
    }
    return kProductionBaseUrl;
}

juce::String CloudAddresses::ResolveBaseUrl (const juce::PropertySet* settings)
{
    return ResolveBaseUrl (juce::SystemStats::getEnvironmentVariable (kBaseUrlEnvironmentVariable, {}),
                           settings != nullptr ? settings->getValue (kBaseUrlSettingKey) : juce::String());
}
