/*
 * Reads a setup text from one stream in three stages: header lines, node blocks, group blocks. The
 * stream's position is the state the stages share: the header loop has to stop exactly at its end
 * line, and each node or group then takes its own lines from there. Values go straight into the
 * setup as they are read, so a refused text leaves it partly filled. The counts from the header
 * only bound the loops, and the checks on the groups, the active group and the node count come
 * after everything was read.
 */
#include "SetupFileReader.h"

#include "controller/core/SystemSetup.h"

#include "models/ModelBlockFormat.h"

namespace
{
    constexpr const char* kHeaderEndKey = "Header_End";

    void Log (const juce::String& text)
    {
        juce::Logger::writeToLog ("In SystemSetup.ReadFromStream(), " + text);
    }
}

bool SetupFileReader::Read (SystemSetup& setup, juce::InputStream* stream)
{
    using namespace ModelBlockFormat;
    if (stream == nullptr)
        return false;
    auto& in = *stream;

    // ---- header ----------------------------------------------------------------
    bool headerEnded = false;
    // Stays a local, because the group loop lowers it when a block is broken.
    int groupCount = 0;
    // A header without Active_Group leaves this 0, which the range check at the end refuses.
    int activeGroup = 0;
    juce::String key, value;
    // Holds value by reference, so a call converts the line read last, not the text there was when
    // the lambda was made.
    const auto real = [&value] { return (float) ParseNumber (value); };

    // The flag is tested before the next read: otherwise the line after Header_End, which belongs
    // to the blocks, would be swallowed here. Of a key that occurs twice, the later line wins.
    while (! headerEnded && ReadKeyValue (in, key, value))
    {
        if (key == kHeaderEndKey)                   headerEnded = true;
        else if (key == "Magic")                    setup.magic = value;
        else if (key == "Adapter_SW_Version")       setup.adapterVersion = value;
        else if (key == "TQXTheme")                 setup.theme = value;
        else if (key == "Setup_Name")               setup.setupName = value;
        else if (key == "Created")                  setup.created = value;
        else if (key == "Modified")                 setup.modified = value;
        else if (key == "Devices")                  setup.deviceCount = ParseInteger (value);
        else if (key == "MicReferenceLevel")        setup.micReferenceLevel = ParseInteger (value);
        else if (key == "LEDOFF")                   setup.ledOff = ParseInteger (value);
        else if (key == "ShowInfoType")             setup.showInfoType = ParseInteger (value);
        else if (key == "QVZDelay")                 setup.qvzDelay = ParseInteger (value);
        else if (key == "QVZSensitivity")           setup.qvzSensitivity = ParseInteger (value);
        else if (key == "LEDDisable")               setup.ledDisable = ParseInteger (value);
        else if (key == "InputMode")                setup.inputMode = ParseInteger (value);
        else if (key == "GridSize")                 setup.gridSize = ParseInteger (value);
        else if (key == "Groups")                   groupCount = ParseInteger (value);
        else if (key == "Active_Group")             activeGroup = ParseInteger (value);
        else if (key == "Volume")                   setup.volume = real();
        else if (key == "Volume_Max_Limit")         setup.volumeMaxLimit = real();
        else if (key == "StartupLevel")             setup.startupLevel = real();
        else if (key == "SystemSensitivity")        setup.systemSensitivity = real();
        else if (key == "LevelPanelEnabled")        setup.levelPanelEnabled = ParseBool (value);
        else if (key == "AutomaticPowerUp")         setup.automaticPowerUp = ParseBool (value);
        else if (key == "AutomaticShutDown")        setup.automaticShutDown = ParseBool (value);
        else if (key == "PowerMateKnopEnabled")
        {
            if (value == "0")
                setup.powerMateEnabled = false;
            else
                setup.SetPowerMateEnabled (true);
        }
    }

    if (! headerEnded)
    {
        Log ("the header has no end");
        return false;
    }

    // ---- nodes -----------------------------------------------------------------------
    for (int i = 0; i < setup.deviceCount && ! in.isExhausted(); ++i)
    {
        auto node = std::make_unique<SpeakerNode>();
        // A broken node costs only itself and the read goes on, whereas a broken group below fails
        // the whole read.
        if (node->ReadSetupBlock (in))
            setup.AppendNode (std::move (node));
        else
            Log ("node block " + juce::String (i + 1) + " has no end: dropped");
    }

    // ---- groups -----------------------------------------------------------------------
    bool groupFailed = false;
    for (int i = 0; i < groupCount; ++i)
    {
        // Asked before each group, so "Groups: 3" over a text with two whole blocks ends here and
        // logs 2 of 3.
        if (in.isExhausted())
        {
            Log ("the file ends after " + juce::String (setup.GetGroupCount()) + " of " + juce::String (groupCount) + " groups");
            groupFailed = true;
            break;
        }

        auto group = std::make_unique<SpeakerGroup>();
        // The engine is set before the block is read, and the group joins the setup only once its
        // block proved whole.
        group->SetEngine (setup.engine);
        if (group->ReadBlock (in))
        {
            group->MarkDefined();
            setup.AddReadGroup (std::move (group));
        }
        else
        {
            // A group without its end line has taken the lines after it: the
            // blocks still counted are not there to be read.
            Log ("group block " + juce::String (i + 1) + " has no Group_End");
            groupFailed = true;
            // With "Groups: 3" and a broken first block the count drops to 2, so just one more
            // block is tried. The result is already false by then; going on only adds to the log.
            --groupCount;
        }
    }

    if (groupFailed || setup.groups.empty())
    {
        // The other ways to get here have logged their reason already.
        if (setup.groups.empty())
            Log ("the setup has no group");
        return false;
    }
    // A negative node count gets this far because the node loop simply runs zero times for it.
    if (activeGroup < 1 || setup.deviceCount < 0)
    {
        Log ("Active_Group " + juce::String (activeGroup) + " or Devices " + juce::String (setup.deviceCount) + " is out of range");
        return false;
    }

    // Done after the groups are in, as the index refers to them. The next call asks the setup for
    // the index instead of using the header's number, so that a value the setter corrected is the
    // one activated.
    setup.SetActiveGroupIndex (activeGroup);
    // Read aside: nothing reaches the bus until the setup is the open one.
    setup.ActivateGroup (setup.GetActiveGroupIndex(), false);
    return true;
}

bool SystemSetup::ReadFromStream (juce::InputStream* stream)
{
    return SetupFileReader::Read (*this, stream);
}
