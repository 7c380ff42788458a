/*
 * Saves a group as a block of "key: value" text lines and builds a group again from such a block.
 * Writing goes through the settings in a fixed order, then the member count, then one model block
 * per member, then the end line. Reading picks each setting by its key, so their order is free,
 * except that a shelf's values follow its key by position and the models follow the count. The key
 * table serves both directions. The line reader and the models being loaded take turns on one
 * stream, so each must leave it exactly where the other goes on.
 */
#include "SpeakerGroup.h"

#include "controller/setupfiles/ConfirmedSetupValues.h"
#include "controller/setupfiles/SetupFileWriter.h"

#include "models/ModelBlockFormat.h"
#include "models/ModelFactory.h"

#include <cmath>
#include <limits>

namespace
{
    namespace Keys
    {
        // The keys stand here without the colon that Key() adds when writing; ReadBlock compares
        // against the bare text. Changing one cuts the tie to files already saved: their line then
        // matches nothing and the field keeps its default.
        constexpr const char* kName = "Group_Name";
        constexpr const char* kCalibrated = "Group_Calibrated";
        constexpr const char* kCloud = "Trimora_Cloud";
        constexpr const char* kReferenceLevelActive = "ReferenceLevelActive";
        constexpr const char* kLoudnessSignalLevel = "Loudness_Signal_Level";
        constexpr const char* kLoudnessTargetLevel = "Loudness_Target_Level";
        constexpr const char* kLoudnessCalibratedLevel = "Loudness_Calibrated_Level";
        constexpr const char* kVolumePreset1 = "VolumePreset1";
        constexpr const char* kVolumePreset2 = "VolumePreset2";
        constexpr const char* kVolumeMute = "VolumeMute";
        constexpr const char* kVolumeDim = "VolumeDim";
        constexpr const char* kSubwooferBypass = "SubwooferBypass";
        constexpr const char* kVideoDelay = "Video_Delay";
        constexpr const char* kSensitivity = "Group_Sensitivity";
        constexpr const char* kMicrophoneSerial = "Group_Microphone_Serial";
        constexpr const char* kCrossover = "Group_Crossover";
        constexpr const char* kCrossoverGlobalMode = "Group_Crossover_GlobalMode";
        constexpr const char* kBeXoMin = "Group_BE_XOMin";
        constexpr const char* kBeXoMax = "Group_BE_XOMax";
        constexpr const char* kBeMode = "Group_BE_Mode";
        constexpr const char* kDelayCompensation = "GroupDelayCompensation";
        constexpr const char* kRoomProfile = "Group_RoomProfile";
        constexpr const char* kRoomProfileMidRange = "Group_RoomProfile_MidRange";
        constexpr const char* kRoomProfileStrength = "Group_RoomProfile_Strength";
        constexpr const char* kLowShelf = "Group_LP_Shelve";
        constexpr const char* kHighShelf = "Group_HP_Shelve";
        // These three come under both shelf keys, so they can't tell the shelves apart. ReadBlock
        // takes the lines by position after the shelf's key instead.
        constexpr const char* kFrequency = "Frequency";
        constexpr const char* kGain = "Gain";
        constexpr const char* kSampleRate = "SR";
        constexpr const char* kSymmetricalEq = "Group_SymmetricalEQ";
        constexpr const char* kAudio = "Group_Audio";
        constexpr const char* kNodes = "Group_Nodes";
    }

    // Length of the dashed line under the group name. ReadBlock has no key for that line and
    // passes over it.
    constexpr int kRuleLength = 46;

    // The value written after a shelf's key: the shelf is always present.
    constexpr const char* kShelfPresent = "1";

    // A whole number that may come in the exponent form the writer gives
    // values of a million and more ("1e+06"); the fraction is cut off, and a
    // value beyond the int range reads as 0.
    int WholeNumber (std::string_view value)
    {
        // "1e+06" becomes 1000000; "-3.7" becomes -3, as the cut goes towards zero.
        const double number = std::trunc (ModelBlockFormat::ParseNumber (value));
        // Compared as double before the cast, because converting a double outside the int range is
        // undefined. Not-a-number fails both comparisons and so gives 0 too.
        const bool fits = number >= (double) std::numeric_limits<int>::min() && number <= (double) std::numeric_limits<int>::max();
        return fits ? (int) number : 0;
    }

    juce::String Key (const char* key)
    {
        return juce::String (key) + ":";
    }

    juce::String Real (double value) { return SetupFileWriter::FormatReal (value); }
    juce::String Integer (int value) { return ModelBlockFormat::FormatInteger (value); }
    juce::String Flag (bool value) { return ModelBlockFormat::FormatBool (value); }

    // Writes four lines, the key and then frequency, gain and sample rate. That order is a
    // contract with readShelf, which ignores the three keys; swapping two lines would swap the
    // values on reading.
    void WriteShelf (juce::OutputStream& out, const char* key, const FilterRecord& shelf)
    {
        SetupFileWriter::WriteLine (out, Key (key), kShelfPresent);
        SetupFileWriter::WriteLine (out, Key (Keys::kFrequency), Real (shelf.frequency));
        SetupFileWriter::WriteLine (out, Key (Keys::kGain), Real (shelf.gain));
        SetupFileWriter::WriteLine (out, Key (Keys::kSampleRate), Real (shelf.sampleRate));
    }
}

// The caller holds the controller lock: the member count and the models are taken from the list in
// separate steps, and a member appended in between would give more model blocks than the count
// says.
bool SpeakerGroup::WriteBlock (juce::OutputStream& out)
{
    const auto WriteLine = &SetupFileWriter::WriteLine;
    WriteLine (out, Key (Keys::kName), name);
    WriteLine (out, juce::String::repeatedString ("-", kRuleLength), {});
    WriteLine (out, Key (Keys::kCalibrated), calibrated);
    WriteLine (out, Key (Keys::kCloud), Flag (cloudCalibrated));
    WriteLine (out, Key (Keys::kReferenceLevelActive), Flag (referenceLevelActive));
    WriteLine (out, Key (Keys::kLoudnessSignalLevel), Integer (loudnessSignalLevel));
    WriteLine (out, Key (Keys::kLoudnessTargetLevel), Integer (loudnessTargetLevel));
    WriteLine (out, Key (Keys::kLoudnessCalibratedLevel), Real (loudnessCalibratedLevel));
    WriteLine (out, Key (Keys::kVolumePreset1), Real (volumePreset1));
    WriteLine (out, Key (Keys::kVolumePreset2), Real (volumePreset2));
    WriteLine (out, Key (Keys::kVolumeMute), Flag (volumeMute));
    WriteLine (out, Key (Keys::kVolumeDim), Flag (volumeDim));
    WriteLine (out, Key (Keys::kSubwooferBypass), Flag (subwooferBypass));
    WriteLine (out, Key (Keys::kVideoDelay), Integer (videoDelay));
    WriteLine (out, Key (Keys::kSensitivity), SetupFileWriter::FormatOneDecimal (sensitivity));
    WriteLine (out, Key (Keys::kMicrophoneSerial), microphoneSerial);
    WriteLine (out, Key (Keys::kCrossover), Integer (crossover));
    WriteLine (out, Key (Keys::kCrossoverGlobalMode), Flag (crossoverGlobalMode));
    WriteLine (out, Key (Keys::kBeXoMin), Integer (beXoMin));
    WriteLine (out, Key (Keys::kBeXoMax), Integer (beXoMax));
    WriteLine (out, Key (Keys::kBeMode), Integer (beMode));
    WriteLine (out, Key (Keys::kDelayCompensation), Integer (groupDelayCompensation));
    // An open profiler's choices are not the file's until confirmed.
    const auto held = ConfirmedSetupValues::HeldProfile (*this);
    // While a profile is held, the room profile and both shelves all come from it, so the file
    // never mixes a confirmed profile with unconfirmed shelves. Mid range and strength are the
    // group's own either way. The field is written as it stands, since GetRoomProfile may turn 0
    // into 6 and store that.
    WriteLine (out, Key (Keys::kRoomProfile), Integer (held.has_value() ? held->roomProfile : roomProfile));
    WriteLine (out, Key (Keys::kRoomProfileMidRange), Integer (roomProfileMidRange));
    WriteLine (out, Key (Keys::kRoomProfileStrength), Integer (roomProfileStrength));
    WriteShelf (out, Keys::kLowShelf, held.has_value() ? held->low : lpShelf);
    WriteShelf (out, Keys::kHighShelf, held.has_value() ? held->high : hpShelf);
    WriteLine (out, Key (Keys::kSymmetricalEq), Integer (symmetricalEq));
    WriteLine (out, Key (Keys::kAudio), Integer (audioInput));
    // Has to come straight before the models: ReadBlock starts looking for model blocks at this
    // line and stops after this many.
    WriteLine (out, Key (Keys::kNodes), Integer (GetMemberCount()));
    WriteLine (out, " ", {});
    for (auto& member : members)
        ConfirmedSetupValues::SaveModelBlock (*member, out);
    WriteLine (out, Key (ModelBlockFormat::kGroupEndKey), {});
    return WriteLine (out, " ", {});
}

// Works on a new group whose engine is already set, because each model is given it on the way.
// Unknown keys are skipped, a missing key leaves the default, and of a repeated key the last line
// counts.
bool SpeakerGroup::ReadBlock (juce::InputStream& in)
{
    using namespace ModelBlockFormat;
    const auto real = [] (std::string_view v) { return ParseNumber (v); };

    // A new group starts with the compensation on, so the value alone can't show whether the file
    // had the line. This flag does.
    bool delayCompensationRead = false;
    // Each line's key and value are views of the text being read, valid
    // until the next line; what is kept is taken as text.
    LineReader lines (in);

    const auto readShelf = [&] (FilterRecord& shelf)
    {
        // The three lines after the shelf's key are its values by position,
        // whatever their keys say.
        double values[2] {};
        for (auto& v : values)
        {
            if (! lines.Next())
                return;
            // Turned into a number at once, as the view ends with the next line.
            v = real (lines.Value());
        }
        if (! lines.Next())
            return;
        // Stored only after all three lines were there: a stream that ends within the shelf leaves
        // it unchanged. Lines with 100, -2 and 48000 give frequency 100, gain -2 and sample rate
        // 48000.
        shelf.frequency = values[0];
        shelf.gain = values[1];
        shelf.sampleRate = WholeNumber (lines.Value());
    };

    while (lines.Next())
    {
        const auto key = lines.Key();
        const auto value = lines.Value();
        if (key == kGroupEndKey)
        {
            // Reached for a block that ends without the compensation line; a written 0 or 1 is
            // left alone.
            if (! delayCompensationRead)
                groupDelayCompensation = DeviceModel::kGroupDelayCompensationOff;
            return true;
        }

        // The name goes through its setter, which trims it. The other values go straight into the
        // fields, bypassing the setters that reach the members: those bring their own settings in
        // their model blocks.
        if (key == Keys::kName)                          SetName (lines.ValueText());
        else if (key == Keys::kCalibrated)               calibrated = lines.ValueText();
        else if (key == Keys::kMicrophoneSerial)         microphoneSerial = lines.ValueText();
        else if (key == Keys::kCloud)                    cloudCalibrated = ParseBool (value);
        else if (key == Keys::kReferenceLevelActive)     referenceLevelActive = ParseBool (value);
        else if (key == Keys::kVolumeMute)               volumeMute = ParseBool (value);
        else if (key == Keys::kVolumeDim)                volumeDim = ParseBool (value);
        else if (key == Keys::kSubwooferBypass)          subwooferBypass = ParseBool (value);
        else if (key == Keys::kCrossoverGlobalMode)      crossoverGlobalMode = ParseBool (value);
        else if (key == Keys::kLoudnessSignalLevel)      loudnessSignalLevel = ParseInteger (value);
        else if (key == Keys::kLoudnessTargetLevel)      loudnessTargetLevel = ParseInteger (value);
        else if (key == Keys::kVideoDelay)               videoDelay = ParseInteger (value);
        else if (key == Keys::kAudio)                    audioInput = ParseInteger (value);
        else if (key == Keys::kCrossover)                crossover = ParseInteger (value);
        else if (key == Keys::kBeXoMin)                  beXoMin = ParseInteger (value);
        else if (key == Keys::kBeXoMax)                  beXoMax = ParseInteger (value);
        else if (key == Keys::kBeMode)                   beMode = ParseInteger (value);
        else if (key == Keys::kRoomProfile)              roomProfile = ParseInteger (value);
        else if (key == Keys::kSymmetricalEq)            symmetricalEq = ParseInteger (value);
        else if (key == Keys::kRoomProfileMidRange)      roomProfileMidRange = ParseInteger (value);
        else if (key == Keys::kRoomProfileStrength)      roomProfileStrength = ParseInteger (value);
        else if (key == Keys::kLoudnessCalibratedLevel)  loudnessCalibratedLevel = (float) real (value);
        else if (key == Keys::kVolumePreset1)            volumePreset1 = (float) real (value);
        else if (key == Keys::kVolumePreset2)            volumePreset2 = (float) real (value);
        // Older files wrote the sensitivity in the writer's locale: "-3,5"
        // reads as -3, as it always has.
        else if (key == Keys::kSensitivity)              sensitivity = (float) ParseNumberWithoutComma (value);
        else if (key == Keys::kDelayCompensation)
        {
            groupDelayCompensation = ParseInteger (value);
            delayCompensationRead = true;
        }
        else if (key == Keys::kLowShelf)                 readShelf (lpShelf);
        else if (key == Keys::kHighShelf)                readShelf (hpShelf);
        else if (key == Keys::kNodes)
        {
            // Destroys the models held so far, so a second count line replaces the members instead
            // of adding to them. Nodes point at members without owning them, one more reason to
            // read into a new group.
            members.clear();
            // Parsed before the loop, whose first Next() ends the view. A count of 0 or less skips
            // the loop, and reading goes on by key.
            const auto wanted = ParseInteger64 (value);
            for (int64_t handled = 0; handled < wanted && lines.Next();)
            {
                // The block ends here; the compensation keeps what it had.
                if (lines.KeyIs (kGroupEndKey))
                    return true;
                // Lines between the models, such as blank ones, are passed over without using up
                // the count.
                if (! lines.KeyIs (kClassKey))
                    continue;

                // Counted before loading, so a dropped model uses its place too: with a count of 2
                // and a second block that fails, one member remains and the loop ends. The count
                // is tested before Next(), which leaves the line after the last model to the outer
                // loop.
                ++handled;
                const auto className = lines.ValueText();
                auto model = ModelFactory::CreateByClassName (className);
                // Set before loading, so the engine is in place while the model reads its values.
                model->SetEngine (engine);
                // The model reads its block from the stream where this line left it.
                if (model->LoadBlock (in))
                    members.push_back (std::move (model));
                else
                    juce::Logger::writeToLog ("\tModel block of class " + className.substring (0, 40)
                                              + " ends without Data_End: dropped");
            }
        }
    }
    // The stream ran out before the end line. What was read stays in the group, and a missing
    // compensation line has not been turned into off.
    return false;
}
