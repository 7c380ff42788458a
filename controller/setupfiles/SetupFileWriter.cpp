#include "SetupFileWriter.h"

#include "controller/core/SystemSetup.h"

#include "models/ModelBlockFormat.h"
#include "network/AdapterDevice.h"

#include <charconv>
#include <cmath>

namespace
{
    constexpr int kHeaderRuleLength = 50;

    juce::String Integer (int value)
    {
        return ModelBlockFormat::FormatInteger (value);
    }

    juce::String Flag (bool value)
    {
        return ModelBlockFormat::FormatBool (value);
    }
}

juce::String SetupFileWriter::FormatReal (double value)
{
    return ModelBlockFormat::FormatNumber (value);
}

juce::String SetupFileWriter::FormatOneDecimal (double value)
{
    if (! std::isfinite (value))
        return "0.0";
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return "0.0";
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

bool SetupFileWriter::WriteLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
{
    // A line break inside a text would end the line early and make the rest
    // a key of its own.
    if (value.containsAnyOf ("\r\n"))
        return ModelBlockFormat::WriteKeyValue (stream, key, value.replaceCharacters ("\r\n", "  "));
    return ModelBlockFormat::WriteKeyValue (stream, key, value);
}

juce::String SetupFileWriter::MakeStamp (juce::Time now)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const int month = juce::jlimit (0, 11, now.getMonth());
    return kStampPrefix + juce::String (now.getDayOfMonth()) + " " + juce::translate (months[month]) + " "
         + juce::String (now.getYear()).paddedLeft ('0', 4);
}

bool SetupFileWriter::Write (SystemSetup& setup, juce::OutputStream* stream, juce::Time now)
{
    if (stream == nullptr)
        return false;

    auto& out = *stream;
    const auto stamp = MakeStamp (now);

    // One copy of the node list for the count and the blocks: the service
    // pass may append a loudspeaker it found while the file is written, and
    // a reader takes exactly "Devices" node blocks before the groups.
    const auto nodes = setup.Nodes();
    const auto rule = juce::String::repeatedString ("-", kHeaderRuleLength);

    WriteLine (out, rule, {});
    WriteLine (out, " ", {});
    WriteLine (out, "TQX generated file.", {});
    WriteLine (out, "DO NOT EDIT MANUALLY !", {});
    WriteLine (out, " ", {});
    WriteLine (out, rule, {});
    WriteLine (out, " ", {});
    WriteLine (out, "Magic: ", kMagic);
    WriteLine (out, "TQX_Version: ", setup.version);

    if (setup.adapter != nullptr && setup.adapter->IsOnline())
        setup.adapterVersion = setup.adapter->GetDspVersion();
    WriteLine (out, "Adapter_SW_Version: ", setup.adapterVersion);
    WriteLine (out, "Setup_Name: ", setup.setupName);
    if (setup.created.isEmpty())
        setup.created = stamp;
    WriteLine (out, "Created: ", setup.created);
    setup.modified = stamp;
    WriteLine (out, "Modified: ", setup.modified);
    WriteLine (out, " ", {});

    WriteLine (out, "GridSize: ", Integer (setup.gridSize));
    WriteLine (out, "TQXTheme: ", setup.theme);
    WriteLine (out, "Devices: ", Integer ((int) nodes.size()));
    WriteLine (out, "MicReferenceLevel: ", Integer (setup.micReferenceLevel));
    WriteLine (out, "LEDOFF: ", Integer (setup.ledOff));
    WriteLine (out, "Volume: ", FormatReal (setup.volume));
    WriteLine (out, "Volume_Max_Limit: ", FormatReal (setup.volumeMaxLimit));
    WriteLine (out, "PowerMateKnopEnabled: ", Flag (setup.powerMateEnabled));
    WriteLine (out, "LevelPanelEnabled: ", Flag (setup.levelPanelEnabled));
    WriteLine (out, "AutomaticPowerUp: ", Flag (setup.automaticPowerUp));
    WriteLine (out, "AutomaticShutDown: ", Flag (setup.automaticShutDown));
    WriteLine (out, "ShowInfoType: ", Integer (setup.showInfoType));
    WriteLine (out, "StartupLevel: ", FormatReal (setup.startupLevel));
    WriteLine (out, "SystemSensitivity: ", FormatReal (setup.systemSensitivity));
    WriteLine (out, "QVZDelay: ", Integer (setup.qvzDelay));
    WriteLine (out, "QVZSensitivity: ", Integer (setup.qvzSensitivity));
    WriteLine (out, "LEDDisable: ", Integer (setup.ledDisable));
    WriteLine (out, "InputMode: ", Integer (setup.inputMode));
    WriteLine (out, "Groups: ", Integer (setup.GetGroupCount()));
    WriteLine (out, "Active_Group: ", Integer (setup.GetActiveGroupIndex()));
    WriteLine (out, "Header_End: ", {});
    WriteLine (out, " ", {});

    for (auto node : nodes)
        node->WriteSetupBlock (out);
    for (auto& group : setup.groups)
        group->WriteBlock (out);
    return true;
}

bool SystemSetup::WriteToStream (juce::OutputStream* stream, juce::Time now)
{
    return SetupFileWriter::Write (*this, stream, now);
}
