// The family's block in setup files.
#include "TwowayGen2.h"

#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

namespace
{
    namespace Keys = ModelBlockFormat::BlockKeys;

    // GroupDelayCompensation is not one of this family's lines.
    constexpr int kSettingsLines = ModelBlockFormat::kWithOptionalGain;

    // The family's own keys; the settings lines are the base's.
    enum class FamilyKey { none, aesChannel, crossover, lowShelf, highShelf, notch };
    // Links the key text in the file to the cases in LoadBlock. A new line needs an entry here, a
    // case there and a write in SaveBlock to survive a save and a load.
    constexpr auto kFamilyKeys = ModelBlockFormat::MakeKeyTable<FamilyKey> ({
        { Keys::kAesChannel, FamilyKey::aesChannel },
        { Keys::kCrossover, FamilyKey::crossover },
        { FilterBlockLines::kLowShelfKey, FamilyKey::lowShelf },
        { FilterBlockLines::kHighShelfKey, FamilyKey::highShelf },
        { FilterBlockLines::kNotchKey, FamilyKey::notch },
    });
}

// Writes head, settings, routing, crossover, filters and end in that order, and gives up at the
// first failure. The stream may then hold an incomplete block.
bool TwowayGen2::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockHead (stream)
           && WriteSettingsLines (stream, kSettingsLines)
           && ModelBlockFormat::WriteKeyIntegerLine (stream, Keys::kAesChannel, aesChannels[0])
           && ModelBlockFormat::WriteKeyIntegerLine (stream, Keys::kCrossover, crossoverFrequency);

    // Skipped when an earlier write failed, so no filters follow a broken line.
    ok = ok && SaveFilterLines (stream);
    return ok && WriteBlockEnd (stream);
}

bool TwowayGen2::LoadBlock (juce::InputStream& stream)
{
    return LoadBlockLines (stream, kSettingsLines, [this] (ModelBlockFormat::LineReader& line, bool& blockEnded)
    {
        // The settings keys named by the mask are left to LoadBlockLines; this switch covers the
        // family's own.
        switch (kFamilyKeys.Find (line.Key(), FamilyKey::none))
        {
            // Only the first aesChannels entry is stored in the file, so the others are not
            // changed here.
            case FamilyKey::aesChannel: aesChannels[0] = ModelBlockFormat::ParseInteger (line.Value()); break;
            case FamilyKey::crossover:  crossoverFrequency = ModelBlockFormat::ParseInteger (line.Value()); break;
            case FamilyKey::lowShelf:   return LoadFilterLines (line, FilterLine::lowShelf, blockEnded);
            case FamilyKey::highShelf:  return LoadFilterLines (line, FilterLine::highShelf, blockEnded);
            case FamilyKey::notch:      return LoadFilterLines (line, FilterLine::notch, blockEnded);
            // Unknown keys are ignored and loading carries on.
            case FamilyKey::none:       break;
        }
        return true;
    });
}
