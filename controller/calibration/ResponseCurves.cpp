/*
 * Turns result files into response curves by two routes. Cloud JSON goes through a guarded parse,
 * a search for the loudspeaker by serial, and a pairing of frequencies with levels. Local text is
 * first split into a name and data lines, which are then read into points, so the caller runs
 * those two steps in that order. Both routes put a finite number, or 0, into each field of a
 * point. A fixed frequency grid, built once, serves the flat curve that stands in when there is no
 * data.
 */
#include "ResponseCurves.h"

#include "models/ModelBlockFormat.h"
#include "models/OptimiserResult.h"

#include <cmath>

namespace ResponseCurves
{
namespace
{
    constexpr double kLowGridStartHz = 9375.0 / 1024.0;   // 9.1552734375
    constexpr double kHighGridStartHz = 500.9765625;
    // Entries 0 to 275 climb from the low start and entries from 276 climb from the high one. The
    // two runs do not join evenly: entry 275 is about 485.6 Hz and entry 276 is 500.977 Hz, more
    // than a 1/48 octave step.
    constexpr int kHighGridFirstEntry = 276;
    constexpr double kLastGridHz = 23999.6;
    // Kept as a double so that step / kStepsPerOctave is a fraction; with an int, the steps within
    // an octave would all collapse onto its first frequency.
    constexpr double kStepsPerOctave = 48.0;

    // Accepts an optional sign, digits, an optional fraction and an optional exponent, and nothing
    // after them. Each part that is begun must have a digit: "-3,5" and "1e-4" pass, while "12.",
    // "1e-", ".5" and an empty field fail.
    bool IsWholeNumber (const juce::String& field)
    {
        auto t = field.trim();
        int i = 0;
        const int n = t.length();
        if (i < n && (t[i] == '-' || t[i] == '+'))
            ++i;
        int digits = 0;
        while (i < n && juce::CharacterFunctions::isDigit (t[i]))
            ++i, ++digits;
        if (digits == 0)
            return false;
        if (i < n && (t[i] == '.' || t[i] == ','))
        {
            ++i;
            int fraction = 0;
            while (i < n && juce::CharacterFunctions::isDigit (t[i]))
                ++i, ++fraction;
            if (fraction == 0)
                return false;
        }
        if (i < n && (t[i] == 'e' || t[i] == 'E'))
        {
            ++i;
            if (i < n && (t[i] == '-' || t[i] == '+'))
                ++i;
            int exponent = 0;
            while (i < n && juce::CharacterFunctions::isDigit (t[i]))
                ++i, ++exponent;
            if (exponent == 0)
                return false;
        }
        return i == n;
    }

    bool IsSoundDataLine (const juce::String& line)
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        if (fields.size() != 4)
            return false;
        for (auto& f : fields)
            if (! IsWholeNumber (f))
                return false;
        return true;
    }

    // The pointer leads into the object's own property set, so it is good only while that object
    // lives and is not changed.
    const juce::var* FindProperty (const juce::var& object, const char* key)
    {
        if (auto* o = object.getDynamicObject())
            if (o->hasProperty (key))
                return o->getProperties().getVarPointer (key);
        return nullptr;
    }

    // "speaker" may be a list or a single entry. The first match wins, and no match gives a void
    // var, in which FindProperty then finds nothing.
    juce::var FindSpeakerEntry (const juce::var& speakers, const juce::String& uid)
    {
        auto matches = [&uid] (const juce::var& entry)
        {
            const auto* id = FindProperty (entry, "uid");
            return id != nullptr && id->toString() == uid;
        };
        if (auto* list = speakers.getArray())
        {
            for (auto& entry : *list)
                if (matches (entry))
                    return entry;
            return {};
        }
        return matches (speakers) ? speakers : juce::var();
    }

    float ToFloat (const juce::var& v)
    {
        const double d = v.isString() ? ParseField (v.toString()) : (double) v;
        const auto f = (float) d;
        return std::isfinite (f) ? f : 0.0f;
    }
}

double RoundToSixDigits (double value)
{
    if (! std::isfinite (value) || value == 0.0)
        return value;
    const int exponent = (int) std::floor (std::log10 (std::abs (value)));
    const double scale = std::pow (10.0, 5 - exponent);
    const double scaled = std::abs (value) * scale;
    const double rounded = std::floor (scaled + 0.5) / scale;
    return std::copysign (rounded, value);
}

const std::array<double, kFrequencyCount>& ResponseFrequencies()
{
    static const auto table = []
    {
        std::array<double, kFrequencyCount> t {};
        for (int k = 0; k < kFrequencyCount - 1; ++k)
        {
            const bool high = k >= kHighGridFirstEntry;
            const double start = high ? kHighGridStartHz : kLowGridStartHz;
            const int step = high ? k - kHighGridFirstEntry : k;
            t[(size_t) k] = RoundToSixDigits (start * std::pow (2.0, step / kStepsPerOctave));
        }
        // The loop stops one short for this entry: the formula would give about 23675 Hz here.
        t[kFrequencyCount - 1] = kLastGridHz;
        return t;
    }();
    return table;
}

ResponseCurve FlatCurve()
{
    ResponseCurve curve;
    curve.reserve (kFrequencyCount);
    for (double f : ResponseFrequencies())
        curve.push_back ({ (float) f, 0.0f, 0.0f, 0.0f });
    return curve;
}

juce::String DecodeText (const juce::MemoryBlock& bytes)
{
    // The framework's reading follows the byte-order marks; text that is not
    // UTF-8 is taken byte by byte rather than cut off.
    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
}

juce::String ReadFileText (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    return DecodeText (bytes);
}

ResponseCurve ReadCloudCurve (const juce::String& jsonText, int64_t serial)
{
    ResponseCurve curve;
    juce::var document;
    // The guarded parser: a damaged download's runs of digits or nesting
    // must not reach the framework's parser.
    if (OptimiserResult::ParseDocument (jsonText, document).failed())
        return curve;

    const auto* frequencies = FindProperty (document, "f");
    const auto* speakers = FindProperty (document, "speaker");
    if (frequencies == nullptr || speakers == nullptr || ! frequencies->isArray())
        return curve;

    // A local copy that keeps the entry alive, since the pointers taken below lead into it.
    const auto entry = FindSpeakerEntry (*speakers, juce::String (serial));
    const auto* raw = FindProperty (entry, "raw");
    if (raw == nullptr)
        return curve;
    const auto* levels = FindProperty (*raw, "Hmsmdb");
    // The fallback depends on the key being absent: an "Hmsmdb" that is present but no array gives
    // an empty curve.
    if (levels == nullptr)
        levels = FindProperty (*raw, "Hsmdb");
    if (levels == nullptr || ! levels->isArray())
        return curve;

    const auto* type = FindProperty (entry, "type");
    const bool sub = type != nullptr && type->toString() == "sub";

    const auto& f = *frequencies->getArray();
    const auto& l = *levels->getArray();
    const int count = juce::jmin (f.size(), l.size());
    curve.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const ResponsePoint p { ToFloat (f[i]), ToFloat (l[i]), 0.0f, 0.0f };
        // Ends the curve at the first frequency above the limit, so later points are dropped even
        // if they fall back below it. Exactly 200 Hz is kept here, unlike in ReadLocalPoints.
        if (sub && p.frequency > kSubwooferLimitHz)
            break;
        curve.push_back (p);
    }
    return curve;
}

juce::String MeasurementName (const juce::String& firstLine)
{
    return firstLine.trimCharactersAtEnd (".gtd");
}

LocalCurveText SplitLocalCurve (const juce::String& text)
{
    LocalCurveText result;
    juce::StringArray lines;
    auto p = text.getCharPointer();
    auto lineStart = p;
    // Starts true so that an empty text yields no lines at all, not one empty name.
    bool lastEnded = true;
    while (! p.isEmpty())
    {
        const auto c = *p;
        if (c == '\n' || c == '\r')
        {
            // Lines that end in a break are taken unchecked, blank ones included; ReadLocalPoints
            // drops those without four fields.
            lines.add (juce::String (lineStart, p));
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            lineStart = p;
            lastEnded = true;
        }
        else
        {
            ++p;
            lastEnded = false;
        }
    }
    if (! lastEnded)
    {
        const juce::String last (lineStart, p);
        // The name line always counts; a data line only when it is whole.
        if (lines.isEmpty() || IsSoundDataLine (last))
            lines.add (last);
    }

    if (lines.isEmpty())
        return result;
    result.name = MeasurementName (lines[0]);
    lines.remove (0);
    result.dataLines = std::move (lines);
    return result;
}

float ParseField (const juce::String& field)
{
    // The setup files' reading: locale-free, a ',' as the point, and 0 for
    // what is no number or does not fit a float.
    const auto value = (float) ModelBlockFormat::ParseNumber (field);
    return std::isfinite (value) ? value : 0.0f;
}

ResponseCurve ReadLocalPoints (const juce::StringArray& dataLines, Columns columns, bool subwooferLimit)
{
    ResponseCurve curve;
    // Starting at 0 also drops points whose frequency is zero, negative or unreadable, since
    // ParseField gives 0 for the last.
    float last = 0.0f;
    for (auto& line : dataLines)
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        if (fields.size() != 4)
            continue;
        ResponsePoint p;
        p.frequency = ParseField (fields[0]);
        p.filterSum = ParseField (fields[2]);
        if (columns == Columns::wooferExtension)
            p.measured = p.corrected = ParseField (fields[3]);
        else
        {
            p.measured = ParseField (fields[1]);
            p.corrected = ParseField (fields[3]);
        }
        // A frequency that falls back is a repeated or garbled line: the
        // curve keeps rising from the last point it kept.
        if (p.frequency > last && (! subwooferLimit || p.frequency < kSubwooferLimitHz))
        {
            // Only a kept point moves the mark. With the subwoofer limit, 100, 2500, 110 keeps 100
            // and 110; without it, 2500 is kept and 110 is then dropped as falling back.
            curve.push_back (p);
            last = p.frequency;
        }
    }
    return curve;
}
}
