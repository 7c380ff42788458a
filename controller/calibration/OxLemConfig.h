#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// "ox_lem_config.txt": which woofer extension belongs to which main monitor,
// at which level each woofer extension was measured, the microphone, and the
// crossover window and mode the group asks for. The woofer-system optimiser
// compares its keys and their order, so the document's form is fixed here.
namespace OxLemConfig
{
    // What the document needs of one node of the setup's list.
    struct Node
    {
        bool wooferExtension = false;   // of the woofer-extension class
        bool online = false;
        bool hasModel = false;
        bool inGroup = false;
        int ring = -1, index = -1;
        juce::String type, model, name, uniqueName;
        juce::int64 serial = 0;
        juce::String pairedWith;        // the woofer extension's partner's unique name
        int level = 0;                  // measurement level at this position, whole dB
    };

    struct Settings
    {
        juce::String micSerial;
        int mode = 0, lowerHz = 150, upperHz = 250;
    };

    // The document's text. measured holds one flag per node position: a
    // woofer extension written as another's mirror partner is marked and
    // not visited on its own again.
    juce::String Build (const std::vector<Node>& nodes, const Settings& settings, std::vector<bool>& measured);
}
