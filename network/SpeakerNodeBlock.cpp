#include "SpeakerNode.h"

#include "models/ModelBlockFormat.h"

#include <limits>

namespace
{
    namespace Keys
    {
        constexpr const char* kModel = "Model";
        constexpr const char* kType = "Type";
        constexpr const char* kSerial = "Serial";
        constexpr const char* kName = "Name";
        constexpr const char* kUniqId = "Uniq_ID";
        constexpr const char* kBarcode = "Barcode";
        constexpr const char* kHardwareVersion = "Hardware_Version";
        constexpr const char* kDspVersion = "DSP_Sw_Version";
        constexpr const char* kMicroVersion = "Micro_Sw_Version";
        constexpr const char* kDbmFilter = "DBM_Filter";
        constexpr const char* kSineTone = "SineTone_Supported";
        constexpr const char* kRing = "XPos";
        constexpr const char* kIndex = "YPos";
        constexpr const char* kLayer = "ZPos";
        constexpr const char* kQJOutput = "QJ_Output";
    }

    // The node block's dash line is two dashes longer than a model block's.
    constexpr int kSeparatorLength = 48;

    juce::String WithColon (const char* key)
    {
        return juce::String (key) + ":";
    }

    // A text value is one line of the file: a line break inside it would end
    // the line early and turn the rest into a key of its own.
    juce::String OneLine (const juce::String& text)
    {
        if (! text.containsAnyOf ("\r\n"))
            return text;
        return text.replaceCharacters ("\r\n", "  ");
    }

    bool WriteLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
    {
        return ModelBlockFormat::WriteKeyValue (stream, key, OneLine (value));
    }

    // The leading integer of a value. A value whose number does not fit the
    // field's range reads as the field's default (with a log line), so a
    // damaged file cannot put a node at a position or output that does not exist.
    int64_t ReadWhole (const juce::String& key, const juce::String& value, int64_t low, int64_t high, int64_t fallback)
    {
        // ParseInteger64 reads a number past 64 bits as 0: count its digits.
        auto digits = value.trimStart();
        if (digits.startsWithChar ('-') || digits.startsWithChar ('+'))
            digits = digits.substring (1);
        const int digitCount = digits.initialSectionContainingOnly ("0123456789").trimCharactersAtStart ("0").length();

        const int64_t number = ModelBlockFormat::ParseInteger64 (value);
        if (digitCount > 18 || number < low || number > high)
        {
            juce::Logger::writeToLog ("In SpeakerNode.ReadSetupBlock(), " + key + " \"" + value.substring (0, 40)
                                      + "\" is out of range; " + juce::String (fallback) + " is used");
            return fallback;
        }
        return number;
    }

    constexpr int64_t kIntMin = std::numeric_limits<int>::min();
    constexpr int64_t kIntMax = std::numeric_limits<int>::max();
}

bool SpeakerNode::WriteSetupBlock (juce::OutputStream& stream) const
{
    return WriteLine (stream, WithColon (Keys::kModel), modelText)
        && WriteLine (stream, juce::String::repeatedString ("-", kSeparatorLength), {})
        && WriteLine (stream, WithColon (Keys::kType), type)
        && WriteLine (stream, WithColon (Keys::kSerial), ModelBlockFormat::FormatInteger (serial))
        && WriteLine (stream, WithColon (Keys::kName), name)
        && WriteLine (stream, WithColon (Keys::kUniqId), uniqIdText)
        && WriteLine (stream, WithColon (Keys::kBarcode), barcode)
        && WriteLine (stream, WithColon (Keys::kHardwareVersion), hardwareVersion)
        && WriteLine (stream, WithColon (Keys::kDspVersion), dspVersion)
        && WriteLine (stream, WithColon (Keys::kMicroVersion), microVersion)
        && WriteLine (stream, WithColon (Keys::kDbmFilter), ModelBlockFormat::FormatBool (dbmFilter))
        && WriteLine (stream, WithColon (Keys::kSineTone), ModelBlockFormat::FormatBool (sineTone))
        && WriteLine (stream, WithColon (Keys::kRing), ModelBlockFormat::FormatInteger (ring))
        && WriteLine (stream, WithColon (Keys::kIndex), ModelBlockFormat::FormatInteger (index))
        && WriteLine (stream, WithColon (Keys::kLayer), ModelBlockFormat::FormatInteger (layer))
        && WriteLine (stream, WithColon (Keys::kQJOutput), ModelBlockFormat::FormatInteger (qjOutput))
        && WriteLine (stream, WithColon (ModelBlockFormat::kDataEndKey) + " ", {})
        && WriteLine (stream, " ", {});
}

bool SpeakerNode::ReadSetupBlock (juce::InputStream& stream)
{
    juce::String key, value;
    while (ModelBlockFormat::ReadKeyValue (stream, key, value))
    {
        if (key == ModelBlockFormat::kDataEndKey)
        {
            // The picture follows from Model and Type; the pages show it
            // before the device is found on the bus.
            UpdatePictureKey();
            // The file keeps the name, not who gave it: one the program
            // would not make up was given.
            nameGiven = ! IsProgramName (name, modelText, serial);
            return true;
        }

        if (key == Keys::kSerial)
            SetSerial (ReadWhole (key, value, 0, kMaxSerial, 0));
        else if (key == Keys::kQJOutput)
            SetQJOutput ((int) ReadWhole (key, value, 0, kQJOutputCount, 0));
        else if (key == Keys::kName)
            name = value;
        else if (key == Keys::kUniqId)
            uniqIdText = value;
        else if (key == Keys::kBarcode)
            barcode = value;
        else if (key == Keys::kModel)
            modelText = value;
        else if (key == Keys::kType)
            type = value;
        else if (key == Keys::kHardwareVersion)
            hardwareVersion = value;
        else if (key == Keys::kDspVersion)
            dspVersion = value;
        else if (key == Keys::kMicroVersion)
            microVersion = value;
        else if (key == Keys::kDbmFilter)
            dbmFilter = ModelBlockFormat::ParseBool (value);
        else if (key == Keys::kRing)
            ring = (int) ReadWhole (key, value, kIntMin, kIntMax, -1);
        else if (key == Keys::kIndex)
            index = (int) ReadWhole (key, value, kIntMin, kIntMax, -1);
        else if (key == Keys::kLayer)
            layer = (int) ReadWhole (key, value, kIntMin, kIntMax, 1);
        // Anything else (the sine-tone flag, the dash and blank lines, keys of
        // later versions) is not the node's to keep.
    }
    return false;
}
