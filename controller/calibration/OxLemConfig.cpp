/*
 * Builds the configuration text from plain node data, without touching the setup. Each woofer
 * extension that qualifies is written with its monitor and followed by its mirror image on the
 * same ring, or by itself again when it has none. The measured flags carry the state of the walk:
 * an image already written does not start a pair of its own.
 */
#include "OxLemConfig.h"

#include "OxLemRules.h"

namespace OxLemConfig
{
namespace
{
    // A null side is written as "-" and 0, which is how the closing entry is made. The returned
    // var takes ownership of the object.
    juce::var Pair (const Node* w, const Node* m, int gain)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("WE_description", w != nullptr ? w->name : juce::String ("-"));
        o->setProperty ("WE_UID", w != nullptr ? w->serial : (juce::int64) 0);
        o->setProperty ("WE_model", w != nullptr ? w->model : juce::String ("-"));
        o->setProperty ("Main_description", m != nullptr ? m->name : juce::String ("-"));
        o->setProperty ("Main_UID", m != nullptr ? m->serial : (juce::int64) 0);
        o->setProperty ("Main_model", m != nullptr ? m->model : juce::String ("-"));
        o->setProperty ("Gain", gain);
        return juce::var (o);
    }

    const Node* NodeNamed (const std::vector<Node>& nodes, const juce::String& uniqueName)
    {
        for (auto& n : nodes)
            if (n.uniqueName == uniqueName)
                return &n;
        return nullptr;
    }
}

juce::String Build (const std::vector<Node>& nodes, const Settings& settings, std::vector<bool>& measured)
{
    if (measured.size() < nodes.size())
        measured.resize (nodes.size(), false);

    juce::Array<juce::var> pairs;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const auto& w = nodes[i];
        // A flag set by the caller has the same effect as one set below: the node starts no pair.
        if (! w.wooferExtension || ! w.online || ! w.hasModel || ! w.inGroup || measured[i])
            continue;
        const auto* m = NodeNamed (nodes, w.pairedWith);
        if (m != nullptr)
            pairs.add (Pair (&w, m, w.level));

        bool mirrored = false;
        if (w.ring > 0 && w.index >= 0 && w.type != "1")
        {
            for (size_t j = 0; j < nodes.size(); ++j)
            {
                const auto& w2 = nodes[j];
                // The mirror image on ring r sits at 6 * r - index: on ring 2, index 3 looks for
                // 12 - 3 = 9. Index 6 gives 6 again, its own place, and j == i rules the node
                // itself out.
                if (j == i || ! w2.hasModel || ! w2.inGroup || w2.ring != w.ring || w2.index != 6 * w.ring - w.index
                    || w2.model != w.model)
                    continue;
                mirrored = true;
                // Marked before its monitor is looked up, so an image without one writes nothing
                // and is not visited later either.
                measured[j] = true;
                if (const auto* m2 = NodeNamed (nodes, w2.pairedWith))
                    pairs.add (Pair (&w2, m2, w2.level));
            }
        }
        // The optimiser reads the pairs two by two: a woofer system without
        // a mirror image stands in for its own.
        if (! mirrored && m != nullptr)
            pairs.add (Pair (&w, m, w.level));
    }
    // A blank entry closes the list, even when no pair was written.
    pairs.add (Pair (nullptr, nullptr, 0));

    const int microphone = OxLemRules::MicrophoneNumber (settings.micSerial);
    // JUCE writes properties in the order they were set, so moving one of these lines changes the
    // document's form.
    auto* a = new juce::DynamicObject();
    a->setProperty ("Positions", 1);
    a->setProperty ("Microphone", microphone);
    a->setProperty ("Cal_mode", settings.mode);
    a->setProperty ("BassExtensionXOMIN", settings.lowerHz);
    a->setProperty ("BassExtensionXOMAX", settings.upperHz);
    // The crossover starts at the window's upper end, 250 with the default settings.
    a->setProperty ("BassExtensionXO", settings.upperHz);
    a->setProperty ("Pairs", pairs);

    auto* b = new juce::DynamicObject();
    b->setProperty ("Positions", 1);
    b->setProperty ("Microphone", microphone);
    b->setProperty ("Cal_mode", settings.mode);
    // The text "null", not a JSON null: the second measurement has no pair list.
    b->setProperty ("Pairs", "null");

    auto* root = new juce::DynamicObject();
    root->setProperty ("FileVersion", 1);
    root->setProperty ("Measurement", juce::Array<juce::var> { juce::var (a), juce::var (b) });
    return juce::JSON::toString (juce::var (root), false, 2);
}
}
