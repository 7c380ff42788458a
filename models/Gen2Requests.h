#pragma once

#include "TwowayGen2Filters.h"

#include "network/KNetMessage.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class DeviceModel;

// The requests every generation-2 family builds and sends the same way: the
// start-up level, the store into the loudspeaker's memory, input routing
// rows, QVZ power saving, the front LED and the status read. A family holds
// one, bound to itself. Each request is built in a message of the call's
// own: the family's operations run on several threads.
//
// The sending calls go to the owner's bus address and expect the owner to
// be online: the caller asks IsOnline() first.
class Gen2Requests
{
public:
    // QVZ sensitivity words for the sensitivity settings 0, 1 and anything else.
    static constexpr int kQvzSensitivityLow = -75;
    static constexpr int kQvzSensitivityMedium = -68;
    static constexpr int kQvzSensitivityHigh = -61;

    // Status reply: eight status bytes from reply byte 2, then three bytes
    // not used, then the value byte (tenths, sign removed).
    static constexpr int kStatusByteCount = 8;

    explicit Gen2Requests (DeviceModel& owner) noexcept;

    // ---- building -------------------------------------------------------

    // [a 10 01 05 g g g]: the level the loudspeaker starts with, at most 0 dB.
    static void BuildStartupLevel (KNetMessage& message, uint8_t address, double db);
    // [a 15 33 00]: the live settings into the memory.
    static void BuildStore (KNetMessage& message, uint8_t address);
    // [a 40 row a b c]
    static void BuildRouting (KNetMessage& message, uint8_t address, uint8_t row, uint8_t a, uint8_t b, uint8_t c);
    // [a 3A 06 v]
    static void BuildLedDisable (KNetMessage& message, uint8_t address, int value);
    // [a 55 84]
    static void BuildStatusRead (KNetMessage& message, uint8_t address);
    // The status bytes and value of a status reply; false, leaving both
    // alone, when the reply is too short to hold the value byte.
    static bool ReadStatusReply (const KNetMessage& message, int status[kStatusByteCount], double& value) noexcept;

    static int QvzSensitivityWord (int sensitivity) noexcept;

    // Where the two-way and three-way monitors take their signal from.
    enum class Source { analogue, digitalA, digitalB };

    // The routing row [a 40 00 f e g] of the two-way and three-way monitors
    // for an input; false for an input the source has no row for.
    struct Route
    {
        uint8_t f = 0, e = 0, g = 0;
    };
    static bool MonitorRoute (int input, Source source, Route& route) noexcept;

    // ---- sending (true when the loudspeaker accepted) ---------------------

    bool Send (KNetMessage& message);
    bool SendStartupLevel (double db);
    bool SendStore();
    bool SendRouting (uint8_t row, uint8_t a, uint8_t b, uint8_t c);
    // The monitors' routing row of an input; an input without one is
    // logged and nothing is sent.
    bool SendMonitorRouting (int input, Source source);
    bool SendLedDisable (int value);
    // The delay, then (once the delay was taken) the sensitivity word.
    bool SendQvz (int delay, int sensitivity);
    // What the memory keeps as defaults, before the family's own steps:
    // start-up level 0 dB, QVZ delay 0 and the low sensitivity, each only
    // after the loudspeaker took the one before.
    bool SendStoreDefaultsStart();
    // The monitors' whole sequence: the start above, then the memory takes a
    // full-band monitor and the live crossover comes back after it.
    bool StoreMonitorDefaults();
    // Reads the status; a reply too short for it is logged and ignored.
    bool ReadStatus (int status[kStatusByteCount], double& value);

    // A filter slot's five terms. A filter the processor cannot run at
    // sampleRate (see the outcome) goes out flat, and is logged by what it
    // is ("notch", number, frequency).
    bool SendFilter (int slot, const TwowayGen2Filters::Biquad& biquad, TwowayGen2Filters::Outcome outcome,
                     const char* what, int number, float frequency, int sampleRate);
    // Asks for a filter slot; with rate, its processing rate is read from
    // the reply (false, rate untouched, when the reply carries none).
    bool SendFilterRead (int slot, int* rate = nullptr);

    // One line for the owner's log, prefixed with its class name.
    void Log (const juce::String& text) const;

private:
    uint8_t Address() const noexcept;

    DeviceModel& owner;

    JUCE_DECLARE_NON_COPYABLE (Gen2Requests)
};
