#pragma once

#include <juce_core/juce_core.h>

// What a model's class name (as a setup file and a node give it) says about
// the loudspeaker, decided here once for every layer that asks.
namespace ModelClasses
{
    // SubwooferGen1, QJSubwooferGen1 or SubwooferGen2, exactly as written.
    // A woofer extension is none: it plays as a part of its monitor.
    bool IsSubwoofer (const juce::String& className);
}
