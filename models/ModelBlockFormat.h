#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The text format of the models' blocks in setup files and of the optimiser's
// text results: one key and value per line, numbers that read the same on
// every machine whatever its locale, and readers that never trust a value.
namespace ModelBlockFormat
{
    // Keys as they come back from a line (without their colon).
    constexpr const char* kClassKey = "Class";
    constexpr const char* kDataEndKey = "Data_End";
    constexpr const char* kGroupEndKey = "Group_End";

    constexpr const char* kLineEnd = "\r\n";
    constexpr int kSeparatorLength = 46;

    // The dash line between the class line and the model's keys.
    juce::String SeparatorKey();

    // Keys that more than one family's block holds.
    namespace BlockKeys
    {
        constexpr const char* kSerial = "Serial";
        constexpr const char* kGroupOn = "Group_ON";
        constexpr const char* kLevel = "Level_Sensitivity";
        constexpr const char* kCalibrationLevel = "Calibration_Level";
        constexpr const char* kOptionalGain = "Optional_Gain";
        constexpr const char* kTimeOfFlight = "Time-of-flight_Compensation";
        constexpr const char* kVideoDelay = "Video_Delay";
        constexpr const char* kGroupSensitivity = "Group_Sensitivity";
        constexpr const char* kGroupDelayCompensation = "GroupDelayCompensation";
        constexpr const char* kInput = "Input";
        constexpr const char* kAesChannel = "Input1_AES_EBUChannel";
        constexpr const char* kCrossover = "CrossoverFrequency(Hz)";
        constexpr const char* kOlderCrossover = "Crossover_Frequency";
        constexpr const char* kBassExtension = "BassExtensionXO(Hz)";
        constexpr const char* kRateFlatness = "RateFlatness";
        constexpr const char* kRateCorrelated = "RateCorrelated";
        constexpr const char* kPhase = "Phase(degrees)";
        constexpr const char* kPhaseCalibratedWith = "PhaseCalibratedWith";
        constexpr const char* kLfeChannel = "LFE_Channel";
        constexpr const char* kLfeCrossover = "LFE_CrossoverFrequency(Hz)";
    }

    // Which of the optional settings lines a family's block holds.
    enum SettingsLineOptions
    {
        kPlainSettingsLines = 0,
        kWithOptionalGain = 1,             // Optional_Gain after Calibration_Level
        kWithGroupDelayCompensation = 2    // GroupDelayCompensation before Input
    };

    // The key as a line starts with it: "Serial" -> "Serial:".
    juce::String KeyLine (const char* key);

    // A line without a key (no ':' or no ']') reads as this key, which no
    // reader acts on.
    constexpr const char* kNoKey = " ";

    // ---- writing --------------------------------------------------------

    // Six significant digits in the general format ("%g"), always with a '.'
    // as the decimal point: 0.5, -3.5, 48000, -999, 1.23457e+06. A value that
    // is not finite is written as 0 so that a file never holds "nan" or "inf".
    juce::String FormatNumber (double value);

    juce::String FormatInteger (int64_t value);

    // The same texts written into a buffer: the number of characters used
    // (never more than the buffer holds; no terminating NUL).
    using NumberText = std::array<char, 32>;
    size_t FormatNumberInto (NumberText& text, double value) noexcept;
    size_t FormatIntegerInto (NumberText& text, int64_t value) noexcept;

    juce::String FormatBool (bool value);

    // ---- reading numbers ------------------------------------------------
    // All readers take the value's leading number (leading white space
    // skipped) and ignore what follows it. Text without a number, and numbers
    // that are not finite or do not fit the field, read as 0.

    // Each reader takes the value as a string or as the bytes of a line
    // (LineReader's views); both read alike.

    // Fractions: a ',' reads as the decimal point; the result carries single
    // precision. "-3,5" -> -3.5, "1e3" -> 1000, "abc" -> 0.
    double ParseNumber (std::string_view text) noexcept;
    double ParseNumber (const juce::String& text);
    double ParseNumber (const char* text);
    double ParseNumber (const char* begin, const char* end) noexcept;

    // Fractions without the comma rule: "1,5" -> 1. Single precision.
    double ParseNumberWithoutComma (std::string_view text) noexcept;
    double ParseNumberWithoutComma (const juce::String& text);
    double ParseNumberWithoutComma (const char* text);

    // The leading decimal integer with optional sign: "12.7" -> 12, "1e3" -> 1.
    int64_t ParseInteger64 (std::string_view text) noexcept;
    int64_t ParseInteger64 (const juce::String& text);
    int64_t ParseInteger64 (const char* text);
    int ParseInteger (std::string_view text) noexcept;
    int ParseInteger (const juce::String& text);
    int ParseInteger (const char* text);

    // True unless the value is exactly "0" (an empty value reads as true).
    bool ParseBool (std::string_view text) noexcept;
    bool ParseBool (const juce::String& text);
    bool ParseBool (const char* text);

    // A line's bytes as text: UTF-8, or Latin-1 where they are not UTF-8.
    juce::String Text (std::string_view bytes);

    // ---- looking keys up --------------------------------------------------

    // A fixed table of the keys a reader acts on: each line's key is looked
    // up once, and the reader switches on what it names.
    template <typename Id>
    struct KeyEntry
    {
        std::string_view key;
        Id id {};
    };

    template <typename Id, size_t N>
    struct KeyTable
    {
        std::array<KeyEntry<Id>, N> entries;

        // The key's id, or none when the table does not hold the key.
        constexpr Id Find (std::string_view key, Id none) const noexcept
        {
            // Keys differ in their length or first letter far more often
            // than further on.
            for (const auto& e : entries)
                if (e.key.size() == key.size() && (key.empty() || e.key[0] == key[0]) && e.key == key)
                    return e.id;
            return none;
        }
    };

    // MakeKeyTable<Id> ({ { "Serial", Id::serial }, ... }): the table holds
    // exactly the entries given.
    template <typename Id, size_t N>
    constexpr KeyTable<Id, N> MakeKeyTable (const KeyEntry<Id> (&entries)[N]) noexcept
    {
        KeyTable<Id, N> table {};
        for (size_t i = 0; i < N; ++i)
            table.entries[i] = entries[i];
        return table;
    }

    // ---- reading lines --------------------------------------------------

    // Reads a text's lines one at a time, each split into key and value where
    // it lies: no string is made for a line. Key() is the part before the
    // first ':' without its tabs, Value() the rest without its leading white
    // space; a line without ':' has the key kNoKey and an empty value. A line
    // ends at LF, CR or CR LF; NUL bytes are dropped.
    //
    // Key() and Value() view the stream's own bytes when the stream is a
    // MemoryInputStream, else (and for a line that had to be cleaned) the
    // reader's copy of the line. They are valid until the next Next() and
    // never beyond the reader or the stream: take what must be kept as text
    // (KeyText, ValueText). The stream's position follows every line, so a
    // reader may hand the stream on to another reader between two lines.
    class LineReader
    {
    public:
        explicit LineReader (juce::InputStream& stream);

        // The next line; false, with the views left as they were, when the
        // stream has nothing left.
        bool Next();

        std::string_view Key() const noexcept { return key; }
        std::string_view Value() const noexcept { return value; }
        bool KeyIs (std::string_view k) const noexcept { return key == k; }

        // The same as text, the bytes that are not UTF-8 taken as Latin-1.
        juce::String KeyText() const;
        juce::String ValueText() const;
        juce::String LineText() const;

    private:
        void SplitLine() noexcept;

        juce::InputStream& stream;
        juce::MemoryInputStream* memory;
        const char* line = nullptr;
        size_t lineSize = 0;
        bool utf8 = true;
        std::string_view key, value;
        std::string lineCopy, keyCopy;

        JUCE_DECLARE_NON_COPYABLE (LineReader)
    };

    // The next line of the stream; a line ends at LF, CR or CR LF. Bytes that
    // are not UTF-8 are taken as Latin-1 so that no line is lost. False, with
    // line untouched, when the stream has nothing left.
    bool ReadLine (juce::InputStream& stream, juce::String& line);

    // "key:value" with the key's tabs removed and the value's leading white
    // space removed; the value keeps any further colons.
    void SplitKeyValue (const juce::String& line, juce::String& key, juce::String& value);

    // "[key] value" with the key's brackets kept.
    void SplitBracketKeyValue (const juce::String& line, juce::String& key, juce::String& value);

    // One line: key (with its colon) and value, then CR LF.
    bool WriteKeyValue (juce::OutputStream& stream, const juce::String& key, const juce::String& value);
    bool WriteKeyValue (juce::OutputStream& stream, const char* key, const juce::String& value);

    // One line with a number in the formats above, without a string for it.
    bool WriteNumberLine (juce::OutputStream& stream, const juce::String& key, double value);
    bool WriteNumberLine (juce::OutputStream& stream, const char* key, double value);
    bool WriteIntegerLine (juce::OutputStream& stream, const juce::String& key, int64_t value);
    bool WriteIntegerLine (juce::OutputStream& stream, const char* key, int64_t value);

    // The same with the key given without its colon ("Serial" writes
    // "Serial:..."), for keys the readers look up as they are.
    bool WriteKeyNumberLine (juce::OutputStream& stream, const char* key, double value);
    bool WriteKeyIntegerLine (juce::OutputStream& stream, const char* key, int64_t value);

    // The next line's key (without its colon) and value. False, with key and
    // value untouched, when the stream has nothing left.
    bool ReadKeyValue (juce::InputStream& stream, juce::String& key, juce::String& value);

    // The same for a "[key] value" line.
    bool ReadBracketKeyValue (juce::InputStream& stream, juce::String& key, juce::String& value);

    // Reads the value lines that follow a filter's number line ("Notch:3"
    // then frequency, gain, ...), taken by position whatever their keys.
    // Stops early at "Data_End" (blockEnded is then set) or at the end of the
    // stream; returns true only when all count values were read.
    bool ReadFollowingValues (juce::InputStream& stream, int count, juce::StringArray& values, bool& blockEnded);

    // The same for a filter's value lines without a string per value: the
    // first numberCount values read as ParseNumber reads them, the one after
    // them (the sample-rate word) as text. The values mean something only
    // when the result is true.
    bool ReadFilterValues (juce::InputStream& stream, int numberCount, double* numbers, juce::String& text, bool& blockEnded);

    // The same through a reader of the block, the word as its bytes.
    bool ReadFilterValues (LineReader& lines, int numberCount, double* numbers, std::string& word, bool& blockEnded);
}
