/*
 * Fetches the cloud's version, then compares it in a separate function that needs no network;
 * equal versions and a newer ownVersion both answer "no".
 */
#include "NewestVersionCheck.h"

#include "NameAndVersionChecks.h"
#include "controller/cloud/CloudService.h"

namespace Utils
{
juce::String CheckNewestVersion (CloudService& cloud, const juce::String& ownVersion)
{
    return NewestVersionAnswer (cloud.GetNewestVersion(), ownVersion);
}

juce::String NewestVersionAnswer (const juce::String& newest, const juce::String& ownVersion)
{
    if (newest.isEmpty())
        return {};
    return CompareVersions (newest, ownVersion) == 1 ? kNewerVersionAvailable : kNoNewerVersion;
}
}
