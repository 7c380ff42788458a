// The QJ monitors' block in setup files.
#include "QJMonitorGen1.h"

#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

namespace
{
    namespace Keys
    {
        using namespace ModelBlockFormat::BlockKeys;
        constexpr const char* kQJOutput = "QJ_Output";
    }
    using ModelBlockFormat::KeyLine;

    // Neither Optional_Gain nor GroupDelayCompensation is one of this family's lines.
    constexpr int kSettingsLines = ModelBlockFormat::kPlainSettingsLines;
}

bool QJMonitorGen1::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockHead (stream)
           && WriteInteger (stream, KeyLine (Keys::kQJOutput), qjOutput)
           && WriteSettingsLines (stream, kSettingsLines)
           && WriteInteger (stream, KeyLine (Keys::kAesChannel), aesChannels[0])
           && FilterBlockLines::WriteNotches (stream, notches);
    return ok && WriteBlockEnd (stream);
}

bool QJMonitorGen1::LoadBlock (juce::InputStream& stream)
{
    // A block cut short still keeps the monitor in its group with what was
    // read: its subwoofer's node and the other monitors stay, so this one must too.
    LoadBlockLines (stream, kSettingsLines, [this] (ModelBlockFormat::LineReader& line, bool& blockEnded)
    {
        const auto key = line.Key();
        const auto value = line.Value();
        if (key == Keys::kQJOutput)
            qjOutput = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kAesChannel)
            aesChannels[0] = ModelBlockFormat::ParseInteger (value);
        else if (key == FilterBlockLines::kNotchKey)
        {
            // The sample-rate word is the subwoofer's: it is asked for again.
            return LoadNotchLines (line, ModelBlockFormat::ParseInteger (value), notches,
                                   [] (std::string_view) { return 0; }, blockEnded, "monitor");
        }
        return true;
    });
    return true;
}
