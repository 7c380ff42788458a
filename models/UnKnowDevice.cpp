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
    // A group copy keeps what a newer version wrote, like the original.
    if (auto* unknown = dynamic_cast<const UnKnowDevice*> (&source))
    {
        blockClassName = unknown->blockClassName;
        keptLines = unknown->keptLines;
    }
}

bool UnKnowDevice::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteKeyValue (stream, ModelBlockFormat::KeyLine (ModelBlockFormat::kClassKey), blockClassName)
           && WriteKeyValue (stream, ModelBlockFormat::SeparatorKey(), {})
           && WriteInteger (stream, ModelBlockFormat::KeyLine (Keys::kSerial), serial)
           && WriteBool (stream, ModelBlockFormat::KeyLine (Keys::kGroupOn), groupOn);
    for (int i = 0; ok && i < keptLines.size(); ++i)
        ok = WriteKeyValue (stream, keptLines[i], {});
    return ok && WriteBlockEnd (stream);
}

bool UnKnowDevice::LoadBlock (juce::InputStream& stream)
{
    // Serial and Group_ON are this class's own; every other line of the
    // block (but the dash line under the class) is kept as it was read.
    keptLines.clearQuick();
    const auto separator = ModelBlockFormat::SeparatorKey();
    bool separatorSeen = false;
    juce::String line, key, value;
    while (ModelBlockFormat::ReadLine (stream, line))
    {
        ModelBlockFormat::SplitKeyValue (line, key, value);
        if (key == ModelBlockFormat::kDataEndKey)
            return true;
        if (key == Keys::kSerial || key == Keys::kGroupOn)
            LoadSharedKey (key, value);
        else if (key == ModelBlockFormat::kClassKey)
            continue;   // the head, when the caller has not read it already
        else if (! separatorSeen && line.trim() == separator)
            separatorSeen = true;
        else
            keptLines.add (line);
    }
    return false;
}
