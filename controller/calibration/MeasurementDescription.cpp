/*
 * Builds the two descriptions of a measurement and writes them to the DSP folder. WriteJson reads
 * the present file, has UpdatedJson merge one more measurement into that text and replaces the
 * whole content, while AppendText adds a line for the loudspeaker and one for its partner behind
 * what is already there. The JSON gains a speaker entry only at position 0 and later just a new
 * position count, whereas the text file gains lines at each position.
 */
#include "MeasurementDescription.h"
#include "models/ParserGuard.h"

#include <cstdio>

namespace MeasurementDescription
{

namespace
{
    // Position 0 has no suffix: "abc" gives "abc.wav" there and "abc_2.wav" at position 2.
    juce::String PositionSuffix (int position)
    {
        return position == 0 ? juce::String() : "_" + juce::String (position);
    }

    juce::var SpeakerObject (const Loudspeaker& speaker, const Loudspeaker& partner, double level)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("uid", juce::String (speaker.serial));
        o->setProperty ("name", speaker.name);
        o->setProperty ("model", JsonModelName (speaker.model));
        o->setProperty ("type", JsonType (speaker.type));
        o->setProperty ("generation", speaker.modelClassName);
        o->setProperty ("splcategory", juce::String());
        o->setProperty ("firmwareversion", speaker.microVersion);
        o->setProperty ("sn", speaker.barcode);
        o->setProperty ("levelsweep", level);
        // A loudspeaker passed as its own partner has the same serial and so counts as unpaired.
        o->setProperty ("sympair", partner.serial != speaker.serial ? 1 : 0);
        o->setProperty ("subpair", 0);
        o->setProperty ("groupdelaycompensation", speaker.groupDelayCompensation);
        return juce::var (o);
    }
}

juce::String CaptureName (const juce::String& uniqueName, int position)
{
    return uniqueName + PositionSuffix (position) + ".wav";
}

juce::String ResponseName (const juce::String& uniqueName, int position)
{
    return uniqueName + PositionSuffix (position) + ".gtd";
}

juce::String OptimiserModelName (const juce::String& model)
{
    // Matched exactly, case included, and looked up once; a model without an entry passes through
    // unchanged.
    static const std::pair<const char*, const char*> names[] = {
        { "K232A", "K233A" }, { "K229A", "K233A" }, { "K230A", "K233A" },
        { "QJ Monitor", "K215A" },
        { "K222AC", "K222A" }, { "K222DF", "K222CF" }, { "K218AC", "K218A" }, { "K210A", "K202A" },
        { "K216C", "K221A" }, { "K217A", "K221A" }, { "K224A", "K221A" }, { "K209A", "K221A" }, { "K238A", "K221A" },
        { "K205B", "K205A" }, { "K206A", "K205A" },
        { "K207A", "K208A" }, { "K208A", "K208A" },
        { "K239B", "K203A" }, { "K239R", "K203A" }, { "K239", "K203A" },
    };
    for (auto& n : names)
        if (model == n.first)
            return n.second;
    return model;
}

juce::String JsonModelName (const juce::String& model)
{
    return model == "K239R" || model == "K239" ? juce::String ("K239B") : model;
}

juce::String JsonType (const juce::String& type)
{
    if (type.equalsIgnoreCase ("1"))
        return "sub";
    if (type.equalsIgnoreCase ("2") || type.equalsIgnoreCase ("3"))
        return "mon";
    if (type.equalsIgnoreCase ("4"))
        return "ws";
    return "unknow";
}

juce::String FormatDate (const juce::Time& t)
{
    // getMonth counts from 0, so March comes as 2 and is written as 3.
    return juce::String (t.getYear()) + "-" + juce::String (t.getMonth() + 1) + "-" + juce::String (t.getDayOfMonth());
}

juce::String FormatTime (const juce::Time& t)
{
    return juce::String (t.getHours()) + ":" + juce::String (t.getMinutes()) + ":" + juce::String (t.getSeconds());
}

juce::String FormatLevel (double dB)
{
    char text[32] = {};
    // %g drops trailing zeros: -12.50 becomes "-12.5" and 0.0 becomes "0".
    std::snprintf (text, sizeof (text), "%g", dB);
    return juce::String (text);
}

juce::String TextLine (const Loudspeaker& speaker, int position, double level, const juce::String& micSerial)
{
    juce::StringArray fields;
    fields.add (CaptureName (speaker.uniqueName, position));
    fields.add (OptimiserModelName (speaker.model));
    fields.add ("0001");
    fields.add ("0001");
    fields.add (micSerial);
    fields.add (ResponseName (speaker.uniqueName, position));
    fields.add (FormatLevel (level));
    fields.add (speaker.model + "_" + speaker.name);
    // The empty last field makes the line end with a tab before its CR LF.
    fields.add ({});
    return fields.joinIntoString ("\t") + "\r\n";
}

juce::String UpdatedJson (const juce::String& existing, const Loudspeaker& speaker, const Loudspeaker& partner,
                          int position, double level, const Run& run)
{
    juce::var root;
    if (existing.isNotEmpty() && ParserGuard::ParseJson (existing, root).wasOk() && root.getDynamicObject() != nullptr)
    {
        // Only the count moves here; the microphone, date and time stay those of the write that
        // created the root. At position 0 the old count is kept.
        if (position > 0)
            root.getDynamicObject()->setProperty ("nmultipoint", position);
    }
    else
    {
        // A missing file, or one that holds no object: a new description.
        auto* o = new juce::DynamicObject();
        o->setProperty ("micsn", run.micSerial);
        o->setProperty ("tqxversion", run.appVersion);
        o->setProperty ("date", FormatDate (run.now));
        o->setProperty ("time", FormatTime (run.now));
        o->setProperty ("nmultipoint", position);
        root = juce::var (o);
    }

    // The speakers are listed once, at position 0. The partner gets no entry from this call; it
    // only sets sympair in the speaker's own.
    if (position == 0)
    {
        auto* o = root.getDynamicObject();
        auto entry = SpeakerObject (speaker, partner, level);
        // getArray points into the root's own array, so add changes the document in place. A
        // missing or non-array "speakers" is replaced by a new array.
        if (o->hasProperty ("speakers") && o->getProperty ("speakers").isArray())
            o->getProperty ("speakers").getArray()->add (entry);
        else
            o->setProperty ("speakers", juce::Array<juce::var> { entry });
    }

    // Spread over several lines, with doubles such as levelsweep limited to two decimal places.
    return juce::JSON::toString (root, false, 2);
}

bool WriteJson (const juce::File& folder, const Loudspeaker& speaker, const Loudspeaker& partner,
                int position, double level, const Run& run)
{
    const auto file = folder.getChildFile (kJsonFileName);
    // Read before the output stream opens, because the truncation below discards the old text.
    const auto existing = file.existsAsFile() ? file.loadFileAsString() : juce::String();
    const auto text = UpdatedJson (existing, speaker, partner, position, level, run);

    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    // A FileOutputStream opens an existing file at its end; without the rewind and truncation the
    // new document would follow the old one.
    out.setPosition (0);
    out.truncate();
    out.writeText (text, false, false, nullptr);
    out.flush();
    return ! out.getStatus().failed();
}

bool AppendText (const juce::File& folder, const Loudspeaker& speaker, const Loudspeaker& partner,
                 int position, double level, const juce::String& micSerial)
{
    juce::FileOutputStream out (folder.getChildFile (kTextFileName));
    if (! out.openedOk())
        return false;
    // The stream's starting place at the end of the file does the appending. The null line ending
    // leaves the CR LF of TextLine as it is.
    out.writeText (TextLine (speaker, position, level, micSerial) + TextLine (partner, position, level, micSerial),
                   false, false, nullptr);
    out.flush();
    return ! out.getStatus().failed();
}

}
