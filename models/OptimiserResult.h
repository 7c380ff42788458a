#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

// The room optimiser's results as every loudspeaker family reads them: the
// local optimiser's text result ("[key] value" lines) and one loudspeaker's
// entry of the cloud's JSON result. The readers only collect what the result
// says; each family maps it onto its own settings.
//
// Numbers are read as setup files read them (ModelBlockFormat::ParseNumber):
// a ',' reads as the decimal point, single precision, and anything that is
// no finite number reads as 0. A result can therefore never bring NaN or an
// infinity into a model.
namespace OptimiserResult
{
    // A delay in seconds as ms. Limited to the single-precision range, in
    // which setup files read numbers back: a result's absurd delay must still
    // be kept and written as it came, not turn into 0 on the next load.
    double DelayMsFromSeconds (double seconds);

    // ---- text result ----------------------------------------------------

    // The vocabulary: notches 1 to 12 and shelves 1 to 4.
    constexpr int kTextNotchCount = 12;
    constexpr int kTextShelfCount = 4;

    // One filter's values as far as the result named them.
    struct TextFilter
    {
        std::optional<double> frequency;   // Hz
        std::optional<double> gain;        // dB
        std::optional<double> q;           // notches only
    };

    struct TextResult
    {
        std::optional<juce::String> model;          // "[Model]"
        std::optional<double> timeOfFlightSeconds;  // "[Time_of_Flight_s]"
        std::optional<double> levelDb;              // "[Level_dB]"
        std::optional<double> shelfOffsetDb;        // "[Shelf_Offset_dB]"
        std::optional<double> bassRollOff;          // "[Bass_Roll_Off]"
        std::array<TextFilter, kTextNotchCount> notches;   // [0] is "[Notch_1_...]"
        std::array<TextFilter, kTextShelfCount> shelves;   // [0] is "[Shelf_1_...]"

        int lines = 0;            // lines read
        int keysRecognised = 0;   // lines whose key is in the vocabulary
        // Keys of the vocabulary whose value was no finite number (read as 0).
        juce::StringArray unusableKeys;

        // The delay in ms when the result gave one (see DelayMsFromSeconds).
        std::optional<double> TimeOfFlightMs() const;
    };

    // Reads "[key] value" lines until the stream has no bytes left. Keys are
    // compared exactly, brackets included; a key given twice keeps its later
    // value; lines without ']' and keys outside the vocabulary are skipped.
    TextResult ReadText (juce::InputStream& stream);

    // ---- JSON result ----------------------------------------------------

    enum class ItemType { notch, lowShelf, highShelf, other };

    // One item of the entry's "filter"."sos" list.
    struct Item
    {
        ItemType type = ItemType::other;
        double frequency = 0.0;   // "fc", Hz
        double gain = 0.0;        // "g", dB
        double q = 0.0;           // "q", read for notches only
        // Which of them the item gave (a missing one reads as 0).
        bool hasFrequency = false, hasGain = false, hasQ = false;
    };

    struct Entry
    {
        juce::String uid;              // "uid"
        double delaySeconds = 0.0;     // "delayrel"
        double levelDb = 0.0;          // "levelrelativedb"
        // Which of the two the entry gave (a missing one reads as 0).
        bool hasDelay = false, hasLevel = false;
        bool hasFilterList = false;    // "filter"."sos" was a list
        std::vector<Item> items;       // in the optimiser's order
        // Members given with a value that is no finite number (read as 0).
        juce::StringArray unusableMembers;

        double DelayMs() const;   // see DelayMsFromSeconds
    };

    // A result document that no valid result nests deeper than this.
    constexpr int kMaxJsonDepth = 64;

    // Parses a result document as JSON. Refuses, before parsing, what the
    // framework's parser cannot take safely: lists or objects nested deeper
    // than kMaxJsonDepth (it recurses once per level, and a damaged download
    // must not exhaust the stack), and numbers with more than 18 digits before
    // the point or more than 9 in the exponent (it would overflow).
    juce::Result ParseDocument (const juce::String& text, juce::var& document);

    // The same for the bytes of a downloaded or stored document. Bytes that
    // are not strict UTF-8 are taken as Latin-1, so that no byte sequence can
    // make a broken text.
    juce::Result ParseDocument (const void* data, size_t size, juce::var& document);

    // One loudspeaker's entry. Every value may come as a JSON number or as a
    // text; a missing member reads as 0.
    Entry ReadEntry (const juce::var& entry);

    // The loudspeaker entries under "speaker" of a result document: its list,
    // or the one entry it holds when it is a single object.
    std::vector<juce::var> SpeakerEntries (const juce::var& document);

    // The first item of the type, or null.
    const Item* FirstOf (const std::vector<Item>& items, ItemType type);

    // How the notch items are laid into a family's notches.
    enum class NotchOrder
    {
        asGiven,        // the k-th notch item goes to notch k
        boostFirst      // as given, but a boosting notch item (gain above 0 dB)
                        // changes place with whatever sits in the first notch
    };

    // The notch items laid out for a family of notchCount notches: at most
    // notchCount of them; items beyond the family's notches are left out.
    std::vector<Item> PlaceNotches (const std::vector<Item>& items, int notchCount, NotchOrder order);
}
