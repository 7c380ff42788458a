#include "UnKnowDevice.h"

#include "ModelBlockFormat.h"

namespace
{
    constexpr const char* kSerialKey = "Serial";
    constexpr const char* kGroupOnKey = "Group_ON";
}

UnKnowDevice::UnKnowDevice()
{
    className = kClassName;
}

UnKnowDevice::UnKnowDevice (const DeviceModel& source, bool copyCalibration)
    : DeviceModel (source, copyCalibration)
{
    className = kClassName;
}

bool UnKnowDevice::SaveBlock (juce::OutputStream& stream)
{
    return WriteBlockStart (stream)
        && WriteInteger (stream, juce::String (kSerialKey) + ":", serial)
        && WriteBool (stream, juce::String (kGroupOnKey) + ":", groupOn)
        && WriteBlockEnd (stream);
}

bool UnKnowDevice::LoadBlock (juce::InputStream& stream)
{
    // Only the keys this class keeps; a block of another family loads its
    // Serial and Group_ON and leaves the rest behind.
    juce::String key, value;
    while (ReadKeyValue (stream, key, value))
    {
        if (key == ModelBlockFormat::kDataEndKey)
            return true;
        if (key == kSerialKey || key == kGroupOnKey)
            LoadSharedKey (key, value);
    }
    return false;
}
