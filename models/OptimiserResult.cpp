/*
 * Reads optimiser results from text lines or JSON into plain structs, without applying anything to
 * a model. For text, ReadText splits each line and stores its value in the field its key stands
 * for. For JSON, ParseDocument yields the document, SpeakerEntries splits it into entries,
 * ReadEntry turns one entry into numbers and a list of typed items, and FirstOf and PlaceNotches
 * pick from that list. Both paths also record the names of values that are no usable numbers, so a
 * caller can tell a real 0 from a bad value.
 */
#include "OptimiserResult.h"

#include "ModelBlockFormat.h"
#include "ParserGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
    using namespace OptimiserResult;

    constexpr const char* kModelKey = "[Model]";
    constexpr const char* kTimeOfFlightKey = "[Time_of_Flight_s]";
    constexpr const char* kLevelKey = "[Level_dB]";
    constexpr const char* kShelfOffsetKey = "[Shelf_Offset_dB]";
    constexpr const char* kBassRollOffKey = "[Bass_Roll_Off]";

    constexpr const char* kSpeakerMember = "speaker";
    constexpr const char* kUidMember = "uid";
    constexpr const char* kDelayMember = "delayrel";
    constexpr const char* kLevelMember = "levelrelativedb";
    constexpr const char* kFilterMember = "filter";
    constexpr const char* kSosMember = "sos";
    constexpr const char* kTypeMember = "type";
    constexpr const char* kFrequencyMember = "fc";
    constexpr const char* kGainMember = "g";
    constexpr const char* kQMember = "q";

    constexpr const char* kNotchType = "NOTCH";
    constexpr const char* kLowShelfType = "LPS";
    constexpr const char* kHighShelfType = "HPS";

    enum class Field { frequency, gain, q };

    // Where a numbered filter key lands.
    struct FilterKey
    {
        juce::String key;
        bool notch;
        int index;       // from 0
        Field field;
    };

    // Built once, on the first call: 12 notches with three keys each and 4 shelves with two, 44 in
    // all. "[Notch_3_Gain_dB]" gets index 2 and Field::gain. The loop bounds are also the sizes of
    // the arrays in TextResult, so an index from here stays in range.
    const std::vector<FilterKey>& FilterKeys()
    {
        static const std::vector<FilterKey> keys = []
        {
            std::vector<FilterKey> k;
            for (int n = 1; n <= kTextNotchCount; ++n)
            {
                const auto prefix = "[Notch_" + juce::String (n);
                k.push_back ({ prefix + "_Frequency_Hz]", true, n - 1, Field::frequency });
                k.push_back ({ prefix + "_Gain_dB]", true, n - 1, Field::gain });
                k.push_back ({ prefix + "_Q]", true, n - 1, Field::q });
            }
            for (int n = 1; n <= kTextShelfCount; ++n)
            {
                const auto prefix = "[Shelf_" + juce::String (n);
                k.push_back ({ prefix + "_Frequency_Hz]", false, n - 1, Field::frequency });
                k.push_back ({ prefix + "_Gain_dB]", false, n - 1, Field::gain });
            }
            return k;
        }();
        return keys;
    }

    // Whether a value's text is a finite number as a result writes one (a
    // ',' may stand for the point), with nothing before or after it.
    bool IsNumberText (const juce::String& value)
    {
        const auto text = value.trim().replaceCharacter (',', '.');
        // strtod converts nothing from an empty text and leaves end at its start, which the test
        // below would take for success.
        if (text.isEmpty() || text.length() > 64)
            return false;
        const auto utf8 = text.toStdString();
        char* end = nullptr;
        const double d = std::strtod (utf8.c_str(), &end);
        // "12,5" passes as 12.5. "3 dB" fails because strtod stops before the space, and "1e39"
        // fails because it is finite as a double but beyond the float range of about 3.4e38.
        return end == utf8.c_str() + utf8.size() && std::isfinite (d)
            && std::fabs (d) <= (double) std::numeric_limits<float>::max();
    }

    // Tells a missing member from one given as 0, which the result of NumberOf cannot show.
    bool IsGiven (const juce::var& value)
    {
        return ! value.isVoid() && ! value.isUndefined();
    }

    // A value given as a JSON number or a text that is no finite number.
    bool IsUnusable (const juce::var& value)
    {
        if (value.isVoid() || value.isUndefined())
            return false;   // not given
        if (value.isInt() || value.isInt64())
            return false;
        if (value.isDouble())
            return ! std::isfinite ((double) value) || std::fabs ((double) value) > (double) std::numeric_limits<float>::max();
        if (value.isString())
            return ! IsNumberText (value.toString());
        return true;
    }

    // Returns false when the key names no filter field. ReadText calls this last, so false there
    // means the key is outside the vocabulary.
    bool SetFilterField (TextResult& result, const juce::String& key, double value)
    {
        for (const auto& k : FilterKeys())
        {
            if (k.key != key)
                continue;
            auto& filter = k.notch ? result.notches[(size_t) k.index] : result.shelves[(size_t) k.index];
            switch (k.field)
            {
                case Field::frequency: filter.frequency = value; break;
                case Field::gain:      filter.gain = value; break;
                case Field::q:         filter.q = value; break;
            }
            return true;
        }
        return false;
    }

    // A value as text is read like a setup file's number. A JSON number is
    // taken as such, with the same single precision and the same rule for
    // what is no usable number, so that no locale or formatting step sits
    // between the optimiser and the model.
    double NumberOf (const juce::var& value)
    {
        if (value.isInt() || value.isInt64() || value.isDouble())
        {
            const double d = (double) value;
            if (! std::isfinite (d) || std::fabs (d) > (double) std::numeric_limits<float>::max())
                return 0.0;
            // Rounded to float and back, so 0.1 becomes about 0.10000000149.
            return (double) (float) d;
        }
        if (value.isString() || value.isBool())
            return ModelBlockFormat::ParseNumber (value.toString());
        return 0.0;   // missing, a list or an object
    }

    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF,
    // no NUL. The framework's strings are not safe with anything looser.
    juce::var MemberOf (const juce::var& object, const char* name)
    {
        // Null for anything but an object. The void result lets lookups be chained, as for
        // "filter" and then "sos", without a test in between.
        auto* o = object.getDynamicObject();
        return o != nullptr ? o->getProperty (name) : juce::var();
    }

    ItemType TypeOf (const juce::var& value)
    {
        if (! value.isString())
            return ItemType::other;
        const auto text = value.toString();
        // The comparison heeds case: "notch" would come out as ItemType::other.
        if (text == kNotchType)
            return ItemType::notch;
        if (text == kLowShelfType)
            return ItemType::lowShelf;
        if (text == kHighShelfType)
            return ItemType::highShelf;
        return ItemType::other;
    }
}

namespace OptimiserResult
{
    double DelayMsFromSeconds (double seconds)
    {
        constexpr double kLargest = (double) std::numeric_limits<float>::max();
        const double ms = seconds * 1000.0;
        // A NaN has no order that clamp could use, so it is tested first. 0.0025 s gives 2.5 ms;
        // 1e38 s gives 1e41 and is cut to about 3.4e38.
        return std::isnan (ms) ? 0.0 : std::clamp (ms, -kLargest, kLargest);
    }

    std::optional<double> TextResult::TimeOfFlightMs() const
    {
        if (! timeOfFlightSeconds)
            return std::nullopt;
        return DelayMsFromSeconds (*timeOfFlightSeconds);
    }

    double Entry::DelayMs() const
    {
        return DelayMsFromSeconds (delaySeconds);
    }

    TextResult ReadText (juce::InputStream& stream)
    {
        TextResult result;
        juce::String line, key, value;
        while (ModelBlockFormat::ReadLine (stream, line))
        {
            ++result.lines;
            ModelBlockFormat::SplitBracketKeyValue (line, key, value);
            if (key == ModelBlockFormat::kNoKey)
                continue;

            bool known = true;
            // The model name is text and is exempt. Other keys are noted before it is clear
            // whether they belong to the vocabulary, so that the test stands once and not in each
            // branch.
            if (key != kModelKey && ! IsNumberText (value))
                result.unusableKeys.add (key);   // taken out again below when the key is not ours
            if (key == kModelKey)
                result.model = value;
            else if (key == kTimeOfFlightKey)
                result.timeOfFlightSeconds = ModelBlockFormat::ParseNumber (value);
            else if (key == kLevelKey)
                result.levelDb = ModelBlockFormat::ParseNumber (value);
            else if (key == kShelfOffsetKey)
                result.shelfOffsetDb = ModelBlockFormat::ParseNumber (value);
            else if (key == kBassRollOffKey)
                result.bassRollOff = ModelBlockFormat::ParseNumber (value);
            else
                known = SetFilterField (result, key, ModelBlockFormat::ParseNumber (value));

            // "[Foo] abc" was added above, SetFilterField refused its key, and it is the last
            // entry, so it comes out again; "[Level_dB] abc" stays. Foreign keys never remain in
            // the list, so only an entry added for this very line can match. A repeated key is
            // counted each time.
            if (known)
                ++result.keysRecognised;
            else if (result.unusableKeys.size() > 0 && result.unusableKeys[result.unusableKeys.size() - 1] == key)
                result.unusableKeys.remove (result.unusableKeys.size() - 1);
        }
        return result;
    }

    // The check has to come before the parse. When it fails, document is left untouched and the
    // message reads like "result nests deeper than 64 levels".
    juce::Result ParseDocument (const juce::String& text, juce::var& document)
    {
        const auto checked = ParserGuard::CheckJson (text, kMaxJsonDepth);
        if (checked.failed())
            return juce::Result::fail ("result " + checked.getErrorMessage());
        return juce::JSON::parse (text, document);
    }

    juce::Result ParseDocument (const void* data, size_t size, juce::var& document)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        if (size == 0 || bytes == nullptr)
            return ParseDocument (juce::String(), document);
        // fromUTF8 takes its length as an int, and a larger size would change its value in the
        // cast below.
        if (size > (size_t) std::numeric_limits<int>::max())
            return juce::Result::fail ("result too large");
        if (ParserGuard::IsStrictUtf8 (bytes, size))
            return ParseDocument (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size), document);

        // A lone 0xE9, for example, is no UTF-8 but reads here as an e with an acute accent.
        return ParseDocument (ParserGuard::FromLatin1 (bytes, size), document);
    }

    Entry ReadEntry (const juce::var& entry)
    {
        Entry e;
        e.uid = MemberOf (entry, kUidMember).toString();
        e.delaySeconds = NumberOf (MemberOf (entry, kDelayMember));
        e.levelDb = NumberOf (MemberOf (entry, kLevelMember));
        // Taken from the member itself, because a delaySeconds or levelDb of 0 may mean given as
        // 0, missing or unusable.
        e.hasDelay = IsGiven (MemberOf (entry, kDelayMember));
        e.hasLevel = IsGiven (MemberOf (entry, kLevelMember));
        for (auto* member : { kDelayMember, kLevelMember })
            if (IsUnusable (MemberOf (entry, member)))
                e.unusableMembers.add (member);

        const auto sos = MemberOf (MemberOf (entry, kFilterMember), kSosMember);
        if (auto* list = sos.getArray())
        {
            // An empty list sets this too, which keeps it apart from an entry without a list;
            // items is empty in both cases.
            e.hasFilterList = true;
            e.items.reserve ((size_t) list->size());
            for (const auto& v : *list)
            {
                Item item;
                item.type = TypeOf (MemberOf (v, kTypeMember));
                item.frequency = NumberOf (MemberOf (v, kFrequencyMember));
                item.gain = NumberOf (MemberOf (v, kGainMember));
                // For the other types q stays 0 even when the item has one; hasQ below still
                // reports it.
                if (item.type == ItemType::notch)
                    item.q = NumberOf (MemberOf (v, kQMember));
                item.hasFrequency = IsGiven (MemberOf (v, kFrequencyMember));
                item.hasGain = IsGiven (MemberOf (v, kGainMember));
                item.hasQ = IsGiven (MemberOf (v, kQMember));
                // Values of items of type other are not reported, nor is a shelf's q. The test on
                // kQMember compares pointers, which works because the loop runs over these same
                // constants. The names come out as "sos.fc" or "sos.g", without the item's
                // position in the list.
                if (item.type != ItemType::other)
                    for (auto* member : { kFrequencyMember, kGainMember, kQMember })
                        if ((item.type == ItemType::notch || member != kQMember) && IsUnusable (MemberOf (v, member)))
                            e.unusableMembers.add (juce::String (kSosMember) + "." + member);
                // Items of type other are kept as well; FirstOf and PlaceNotches pass over them.
                e.items.push_back (item);
            }
        }
        return e;
    }

    // Gives an empty vector when "speaker" is missing or is neither a list nor an object. The
    // elements of a list are not checked here; ReadEntry finds no members in one that is no
    // object.
    std::vector<juce::var> SpeakerEntries (const juce::var& document)
    {
        const auto speaker = MemberOf (document, kSpeakerMember);
        if (auto* list = speaker.getArray())
            return std::vector<juce::var> (list->begin(), list->end());
        if (speaker.getDynamicObject() != nullptr)
            return std::vector<juce::var> { speaker };
        return {};
    }

    // The pointer leads into the caller's vector, so it holds only while that vector lives and is
    // not changed.
    const Item* FirstOf (const std::vector<Item>& items, ItemType type)
    {
        for (const auto& item : items)
            if (item.type == type)
                return &item;
        return nullptr;
    }

    // Works through the items in order and stops when the notches are full, before any later boost
    // is seen. With boostFirst and three notches, gains of -3, 2 and 4 grow from (-3) to (2, -3)
    // and then (4, -3, 2): the last boost ends up in front. With two notches the 4 is never
    // reached and the result is (2, -3).
    std::vector<Item> PlaceNotches (const std::vector<Item>& items, int notchCount, NotchOrder order)
    {
        std::vector<Item> placed;
        if (notchCount <= 0)
            return placed;
        placed.reserve ((size_t) notchCount);
        for (const auto& item : items)
        {
            if (item.type != ItemType::notch)
                continue;
            if ((int) placed.size() == notchCount)
                break;
            placed.push_back (item);
            // The processors run a boost best from the first notch; the notch
            // that sat there moves to the new one's place.
            if (order == NotchOrder::boostFirst && item.gain > 0.0 && placed.size() > 1)
                std::swap (placed.front(), placed.back());
        }
        return placed;
    }
}
