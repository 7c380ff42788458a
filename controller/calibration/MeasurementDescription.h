#pragma once

#include <juce_core/juce_core.h>

// The two files that tell the room optimiser what was measured: the cloud
// optimiser reads "totrimora.json", the local one "zelbor.txt", each beside
// the recordings in the DSP folder. Both are read by programs that compare
// bytes, so their form is fixed here and nowhere else.
namespace MeasurementDescription
{
    constexpr const char* kJsonFileName = "totrimora.json";
    constexpr const char* kTextFileName = "zelbor.txt";

    // What the writers need of one loudspeaker (a node and its model).
    struct Loudspeaker
    {
        juce::int64 serial = 0;
        juce::String name, model, type, microVersion, barcode;
        juce::String uniqueName;        // the serial, or the QJ form
        juce::String modelClassName;    // "TwowayGen2", ...
        int groupDelayCompensation = 0; // 0 without it, 1 off, 2 on
    };

    // What they need of the run.
    struct Run
    {
        juce::String micSerial;
        juce::String appVersion;
        juce::Time now = juce::Time::getCurrentTime();
    };

    // The capture's and the response's file names at position k.
    juce::String CaptureName (const juce::String& uniqueName, int position);
    juce::String ResponseName (const juce::String& uniqueName, int position);

    // The names the optimisers know the Models by.
    juce::String OptimiserModelName (const juce::String& model);
    juce::String JsonModelName (const juce::String& model);
    juce::String JsonType (const juce::String& type);

    // "2024-3-7" and "9:5:7" (local time, no leading zeros).
    juce::String FormatDate (const juce::Time& t);
    juce::String FormatTime (const juce::Time& t);

    // Six significant digits, exponent form only for very small or large values.
    juce::String FormatLevel (double dB);

    // One line of the text file, with its CR LF.
    juce::String TextLine (const Loudspeaker& speaker, int position, double level, const juce::String& micSerial);

    // The JSON document after one more write: existing is the file's text
    // (empty when there is none or it is not a JSON object; a new root is
    // started then).
    juce::String UpdatedJson (const juce::String& existing, const Loudspeaker& speaker, const Loudspeaker& partner,
                              int position, double level, const Run& run);

    // The writers on the files in folder. A file that cannot be written is
    // skipped; false then.
    bool WriteJson (const juce::File& folder, const Loudspeaker& speaker, const Loudspeaker& partner,
                    int position, double level, const Run& run);
    bool AppendText (const juce::File& folder, const Loudspeaker& speaker, const Loudspeaker& partner,
                     int position, double level, const juce::String& micSerial);
}
