#include "UnKnowDevice.h"

#include "ModelBlockFormat.h"

namespace
{
    namespace Keys = ModelBlockFormat::BlockKeys;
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
    return WriteBlockHead (stream)
        && WriteBool (stream, ModelBlockFormat::KeyLine (Keys::kGroupOn), groupOn)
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
        if (key == Keys::kSerial || key == Keys::kGroupOn)
            LoadSharedKey (key, value);
    }
    return false;
}
