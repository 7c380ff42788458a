#include "NewestVersionCheck.h"

#include "NameAndVersionChecks.h"
#include "controller/CloudService.h"

namespace Utils
{
juce::String CheckNewestVersion (CloudService& cloud, const juce::String& ownVersion)
{
    const auto newest = cloud.GetNewestVersion();
    if (newest.isEmpty())
        return {};
    return CompareVersions (newest, ownVersion) == 1 ? kNewerVersionAvailable : kNoNewerVersion;
}
}
