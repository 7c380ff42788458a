// The family's block in setup files: the settings, the notches, and the
// room filters and both banks as their terms ("COEFF" lines).
#include "WooferExtensionGen2.h"

#include "ModelBlockFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
    namespace Keys
    {
        constexpr const char* kSerial = "Serial";
        constexpr const char* kGroupOn = "Group_ON";
        constexpr const char* kLevel = "Level_Sensitivity";
        constexpr const char* kCalibrationLevel = "Calibration_Level";
        constexpr const char* kOptionalGain = "Optional_Gain";
        constexpr const char* kTimeOfFlight = "Time-of-flight_Compensation";
        constexpr const char* kVideoDelay = "Video_Delay";
        constexpr const char* kGroupSensitivity = "Group_Sensitivity";
        constexpr const char* kInput = "Input";
        constexpr const char* kCrossover = "CrossoverFrequency(Hz)";
        constexpr const char* kOlderCrossover = "Crossover_Frequency";
        constexpr const char* kBassExtension = "BassExtensionXO(Hz)";
        constexpr const char* kBassExtensionMode = "BassExtensionMode";
        constexpr const char* kRateFlatness = "RateFlatness";
        constexpr const char* kRateCorrelated = "RateCorrelated";
        constexpr const char* kPartner = "PhaseCalibratedWith";
        constexpr const char* kAesChannel = "Input1_AES_EBUChannel";
        constexpr const char* kLowShelf = "LP_Shelve";
        constexpr const char* kHighShelf = "HP_Shelve";
        constexpr const char* kNotch = "Notch";
        constexpr const char* kRoomFilter = "ROOM_FILT";
        constexpr const char* kBwFilter = "BW_FILT";
        constexpr const char* kFwFilter = "FW_FILT";
        constexpr const char* kCoefficients = "COEFF";
        constexpr const char* kBwDelayA = "BW_FILT_DELAY_A";
        constexpr const char* kBwDelayB = "BW_FILT_DELAY_B";
        constexpr const char* kFwDelayA = "FW_FILT_DELAY_A";
        constexpr const char* kFwDelayB = "FW_FILT_DELAY_B";
        constexpr const char* kFrequency = "Frequency";
        constexpr const char* kGain = "Gain";
        constexpr const char* kQ = "Q_Value";
        constexpr const char* kSampleRate = "SR";
    }

    constexpr const char* kSharedKeys[] = { Keys::kSerial, Keys::kGroupOn, Keys::kLevel, Keys::kCalibrationLevel,
                                            Keys::kTimeOfFlight, Keys::kVideoDelay, Keys::kGroupSensitivity, Keys::kInput };

    juce::String Line (const char* key)
    {
        return juce::String (key) + ":";
    }

    constexpr int kShelfValueLines = 3;   // frequency, gain, sample-rate word
    constexpr int kNotchValueLines = 4;   // frequency, gain, Q, sample-rate word

    // Room filters are written as numbers 13 to 18 (slot-bank entries 12 to
    // 17); the reader takes 1 to 19, the banks' lines 1 to 21.
    constexpr int kLastReadRoomFilterNumber = 19;
    constexpr int kLastReadBankFilterNumber = 21;

    constexpr int kCoefficientDecimals = 15;
    constexpr const char* kCoefficientSeparator = "; ";

    // Fixed notation with 15 decimals, with a '.' whatever the locale.
    juce::String FormatCoefficient (float value)
    {
        if (! std::isfinite (value))
            return "0.000000000000000";
        char buffer[80];
        const auto r = std::to_chars (buffer, buffer + sizeof (buffer), (double) value, std::chars_format::fixed, kCoefficientDecimals);
        if (r.ec != std::errc())
            return "0.000000000000000";
        return juce::String (buffer, (size_t) (r.ptr - buffer));
    }

    juce::String FormatCoefficients (const FilterBankEntry& entry)
    {
        juce::StringArray parts;
        for (float c : entry.coefficients)
            parts.add (FormatCoefficient (c));
        return parts.joinIntoString (kCoefficientSeparator);
    }

    // A whole number read as a fraction and cut towards 0; 0 outside the int range.
    int TruncatedInteger (const juce::String& text)
    {
        const double whole = std::trunc (DeviceModel::ParseNumber (text));
        if (whole < (double) std::numeric_limits<int>::min() || whole > (double) std::numeric_limits<int>::max())
            return 0;
        return (int) whole;
    }
}

bool WooferExtensionGen2::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockStart (stream) && WriteInteger (stream, Line (Keys::kSerial), serial);
    // A woofer system without a serial has nothing worth keeping.
    if (serial <= 0)
        return ok && WriteBlockEnd (stream);

    ok = ok && WriteBool (stream, Line (Keys::kGroupOn), groupOn)
            && WriteNumber (stream, Line (Keys::kLevel), level)
            && WriteNumber (stream, Line (Keys::kCalibrationLevel), calibrationLevel)
            && WriteInteger (stream, Line (Keys::kOptionalGain), optionalGain)
            && WriteNumber (stream, Line (Keys::kTimeOfFlight), timeOfFlightDelay)
            && WriteNumber (stream, Line (Keys::kVideoDelay), videoDelay)
            && WriteNumber (stream, Line (Keys::kGroupSensitivity), groupSensitivity)
            && WriteInteger (stream, Line (Keys::kInput), input)
            && WriteInteger (stream, Line (Keys::kCrossover), crossoverFrequency)
            && WriteInteger (stream, Line (Keys::kBassExtension), BassExtensionXO)
            && WriteInteger (stream, Line (Keys::kBassExtensionMode), BassExtensionMode)
            && WriteNumber (stream, Line (Keys::kRateFlatness), rateFlatness)
            && WriteNumber (stream, Line (Keys::kRateCorrelated), rateCorrelated)
            && WriteKeyValue (stream, Line (Keys::kPartner), phaseCalibratedWith)
            && WriteInteger (stream, Line (Keys::kAesChannel), aesChannels[0]);

    auto writeShelves = [&] (const char* key, const std::array<Shelf, kShelfCount>& shelves)
    {
        for (int n = 0; n < kShelfCount && ok; ++n)
        {
            const auto& s = shelves[(size_t) n];
            ok = WriteInteger (stream, Line (key), n + 1)
              && WriteNumber (stream, Line (Keys::kFrequency), s.frequency)
              && WriteNumber (stream, Line (Keys::kGain), s.gain)
              && WriteInteger (stream, Line (Keys::kSampleRate), s.sampleRateWord);
        }
    };
    writeShelves (Keys::kLowShelf, lowShelves);
    writeShelves (Keys::kHighShelf, highShelves);

    for (int n = 0; n < kNotchCount && ok; ++n)
    {
        const auto& e = slotBank.entries[(size_t) n];
        ok = WriteInteger (stream, Line (Keys::kNotch), n + 1)
          && WriteNumber (stream, Line (Keys::kFrequency), e.frequency)
          && WriteNumber (stream, Line (Keys::kGain), e.gain)
          && WriteNumber (stream, Line (Keys::kQ), e.q)
          && WriteInteger (stream, Line (Keys::kSampleRate), e.sampleRate);
    }

    auto writeTerms = [&] (const char* key, int number, const FilterBankEntry& entry)
    {
        ok = ok && WriteInteger (stream, Line (key), number)
                && WriteKeyValue (stream, Line (Keys::kCoefficients), FormatCoefficients (entry));
    };
    for (int i = kFirstRoomEntry; i < kFirstRoomEntry + kRoomEntryCount; ++i)
        writeTerms (Keys::kRoomFilter, i + 1, slotBank.entries[(size_t) i]);
    for (int i = 0; i < kBankEntryCount; ++i)
        writeTerms (Keys::kBwFilter, i + 1, bwBank.entries[(size_t) i]);
    for (int i = 0; i < kBankEntryCount; ++i)
        writeTerms (Keys::kFwFilter, i + 1, fwBank.entries[(size_t) i]);

    return ok && WriteBlockEnd (stream);
}

bool WooferExtensionGen2::LoadBlock (juce::InputStream& stream)
{
    juce::String key, value;
    while (ReadKeyValue (stream, key, value))
    {
        if (key == ModelBlockFormat::kDataEndKey)
            return true;

        bool blockEnded = false;
        if (std::any_of (std::begin (kSharedKeys), std::end (kSharedKeys), [&key] (const char* k) { return key == k; }))
            LoadSharedKey (key, value);
        else if (key == Keys::kOptionalGain)
            optionalGain = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kAesChannel)
            aesChannels[0] = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kCrossover || key == Keys::kOlderCrossover)
            crossoverFrequency = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kBassExtension)
            BassExtensionXO = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kBassExtensionMode)
            BassExtensionMode = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kRateFlatness)
            rateFlatness = (float) ParseNumber (value);
        else if (key == Keys::kRateCorrelated)
            rateCorrelated = (float) ParseNumber (value);
        else if (key == Keys::kPartner)
            phaseCalibratedWith = value;
        else if (key == Keys::kBwDelayA)
            bwBank.delayA = (float) ParseNumber (value);
        else if (key == Keys::kBwDelayB)
            bwBank.delayB = (float) ParseNumber (value);
        else if (key == Keys::kFwDelayA)
            fwBank.delayA = (float) ParseNumber (value);
        else if (key == Keys::kFwDelayB)
            fwBank.delayB = (float) ParseNumber (value);
        else if (key == Keys::kLowShelf || key == Keys::kHighShelf || key == Keys::kNotch)
        {
            if (! LoadFilterLines (stream, key, ModelBlockFormat::ParseInteger (value), blockEnded))
                return blockEnded;
        }
        else if (key == Keys::kRoomFilter || key == Keys::kBwFilter || key == Keys::kFwFilter)
        {
            if (! LoadCoefficientLine (stream, key, ModelBlockFormat::ParseInteger (value), blockEnded))
                return blockEnded;
        }
    }
    return false;
}

bool WooferExtensionGen2::LoadFilterLines (juce::InputStream& stream, const juce::String& key, int number, bool& blockEnded)
{
    const bool isNotch = key == Keys::kNotch;
    juce::StringArray values;
    if (! ReadFollowingValues (stream, isNotch ? kNotchValueLines : kShelfValueLines, values, blockEnded))
        return false;

    const int index = number - 1;
    const int count = isNotch ? kNotchCount : kShelfCount;
    if (index < 0 || index >= count)
    {
        Log ("setup file names " + key + " " + juce::String (number) + ", which this loudspeaker does not have: skipped");
        return true;
    }

    const float frequency = (float) ParseNumber (values[0]);
    const float gain = (float) ParseNumber (values[1]);
    if (isNotch)
    {
        auto& e = slotBank.entries[(size_t) index];
        e.frequency = frequency;
        e.gain = gain;
        e.q = (float) ParseNumber (values[2]);
        e.sampleRate = TruncatedInteger (values[3]);
    }
    else
    {
        auto& s = (key == Keys::kLowShelf ? lowShelves : highShelves)[(size_t) index];
        s.frequency = frequency;
        s.gain = gain;
        s.sampleRateWord = ModelBlockFormat::ParseInteger (values[2]);
    }
    return true;
}

bool WooferExtensionGen2::LoadCoefficientLine (juce::InputStream& stream, const juce::String& key, int number, bool& blockEnded)
{
    juce::String coefficientKey, coefficients;
    if (! ReadKeyValue (stream, coefficientKey, coefficients))
        return false;
    if (coefficientKey == ModelBlockFormat::kDataEndKey)
    {
        blockEnded = true;
        return false;
    }
    if (coefficientKey != Keys::kCoefficients)
    {
        Log (key + " " + juce::String (number) + " is not followed by its terms: skipped");
        return true;
    }

    const bool room = key == Keys::kRoomFilter;
    const int last = room ? kLastReadRoomFilterNumber : kLastReadBankFilterNumber;
    juce::StringArray parts;
    parts.addTokens (coefficients, ";", {});
    if (number < 1 || number > last || parts.size() != FilterBankEntry::kTermCount)
    {
        Log (key + " " + juce::String (number) + " with " + juce::String (parts.size()) + " terms cannot be taken: skipped");
        return true;
    }

    auto& bank = room ? slotBank : key == Keys::kBwFilter ? bwBank : fwBank;
    auto& entry = bank.entries[(size_t) (number - 1)];
    entry.index = number - 1;
    for (int t = 0; t < FilterBankEntry::kTermCount; ++t)
        entry.coefficients[(size_t) t] = (float) ParseNumber (parts[t]);
    return true;
}
