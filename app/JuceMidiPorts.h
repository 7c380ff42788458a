#pragma once

#include "controller/remote/MidiPorts.h"

#include <memory>

// The system's MIDI devices through the framework (ALSA on Linux, the
// Windows MIDI service there). Where the system has no MIDI service the
// lists are empty.
std::unique_ptr<MidiPorts> CreateSystemMidiPorts();
