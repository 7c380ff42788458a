// The family's block in setup files.
#include "ThreewayGen2.h"

#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

namespace
{
    namespace Keys = ModelBlockFormat::BlockKeys;
    using ModelBlockFormat::KeyLine;

    // SaveBlock and LoadBlock both pass this mask, so the optional settings lines asked for on
    // writing are the same ones asked for on loading.
    constexpr int kSettingsLines = ModelBlockFormat::kWithOptionalGain | ModelBlockFormat::kWithGroupDelayCompensation;

    // The family's own keys; the settings lines are the base's.
    enum class FamilyKey
    {
        none, aesChannel, crossover, bassExtension, rateFlatness, rateCorrelated, phaseCalibratedWith,
        lowShelf, highShelf, notch
    };
    // Built at compile time. A key that is added to SaveBlock needs an entry here and a case in
    // LoadBlock too, or its value is written but not taken back.
    constexpr auto kFamilyKeys = ModelBlockFormat::MakeKeyTable<FamilyKey> ({
        { Keys::kAesChannel, FamilyKey::aesChannel },
        { Keys::kCrossover, FamilyKey::crossover },
        { Keys::kBassExtension, FamilyKey::bassExtension },
        { Keys::kRateFlatness, FamilyKey::rateFlatness },
        { Keys::kRateCorrelated, FamilyKey::rateCorrelated },
        { Keys::kPhaseCalibratedWith, FamilyKey::phaseCalibratedWith },
        { FilterBlockLines::kLowShelfKey, FamilyKey::lowShelf },
        { FilterBlockLines::kHighShelfKey, FamilyKey::highShelf },
        { FilterBlockLines::kNotchKey, FamilyKey::notch },
    });
}

// The && chain stops at the first write that fails, so a false result can leave a partly written
// block in the stream.
bool ThreewayGen2::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockHead (stream)
           && WriteSettingsLines (stream, kSettingsLines)
           && WriteInteger (stream, KeyLine (Keys::kAesChannel), aesChannels[0])
           && WriteInteger (stream, KeyLine (Keys::kCrossover), crossoverFrequency)
           && WriteInteger (stream, KeyLine (Keys::kBassExtension), BassExtensionXO)
           && WriteNumber (stream, KeyLine (Keys::kRateFlatness), rateFlatness)
           && WriteNumber (stream, KeyLine (Keys::kRateCorrelated), rateCorrelated)
           && WriteKeyValue (stream, KeyLine (Keys::kPhaseCalibratedWith), phaseCalibratedWith);

    // The filters follow the plain values, and the block end is written only when everything
    // before it succeeded.
    ok = ok && SaveFilterLines (stream);
    return ok && WriteBlockEnd (stream);
}

bool ThreewayGen2::LoadBlock (juce::InputStream& stream)
{
    // The lambda takes the family's own keys. It puts values straight into the members, with no
    // range check and nothing sent at this point.
    return LoadBlockLines (stream, kSettingsLines, [this] (ModelBlockFormat::LineReader& line, bool& blockEnded)
    {
        const auto value = line.Value();
        switch (kFamilyKeys.Find (line.Key(), FamilyKey::none))
        {
            case FamilyKey::aesChannel:          aesChannels[0] = ModelBlockFormat::ParseInteger (value); break;
            case FamilyKey::crossover:           crossoverFrequency = ModelBlockFormat::ParseInteger (value); break;
            case FamilyKey::bassExtension:       BassExtensionXO = ModelBlockFormat::ParseInteger (value); break;
            // The rating is parsed in double precision and narrowed, as the model keeps it as a
            // float.
            case FamilyKey::rateFlatness:        rateFlatness = (float) ModelBlockFormat::ParseNumber (value); break;
            case FamilyKey::rateCorrelated:      rateCorrelated = (float) ModelBlockFormat::ParseNumber (value); break;
            // Kept as text and not parsed as a number, so leading zeros in a serial survive.
            case FamilyKey::phaseCalibratedWith: phaseCalibratedWith = line.ValueText(); break;
            // The filter cases return the result of LoadFilterLines and hand blockEnded on by
            // reference, so a failure or a block end met while reading filters reaches
            // LoadBlockLines.
            case FamilyKey::lowShelf:            return LoadFilterLines (line, FilterLine::lowShelf, blockEnded);
            case FamilyKey::highShelf:           return LoadFilterLines (line, FilterLine::highShelf, blockEnded);
            case FamilyKey::notch:               return LoadFilterLines (line, FilterLine::notch, blockEnded);
            // A key that is not in the table is no error: the line is passed over and true lets
            // loading go on.
            case FamilyKey::none:                break;
        }
        return true;
    });
}
