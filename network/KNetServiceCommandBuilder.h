#pragma once

#include "KNetMessage.h"

#include <cstdint>

// Encoders of the memory and flash service requests. Like KNetCommandBuilder
// they only fill the message; the caller sends it. Each returns whether a
// request was built: a block or name that would not fit the 256-byte request
// leaves the message empty (the bus master then sends nothing) and is logged.
class KNetServiceCommandBuilder
{
public:
    KNetServiceCommandBuilder() = default;

    static constexpr uint8_t kMemoryReadCommand = 0x07;
    static constexpr uint8_t kServiceCommand = 0x15;

    // Longest data block and name that fit a request with their header and trailer.
    static constexpr int kMaxBlockBytes = KNetBuffer::kCapacity - 9;
    static constexpr int kMaxNameBytes = KNetBuffer::kCapacity - 8;

    // [a 07 b1 b2 b3 b4]
    static bool ReadMemory (KNetMessage& message, uint8_t address, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) noexcept;
    // [a 15 30 b1 b2 b3]
    static bool EraseSector (KNetMessage& message, uint8_t address, uint8_t b1, uint8_t b2, uint8_t b3) noexcept;
    // [a 15 06 b1 b2 b3 data...]
    static bool WriteBlock (KNetMessage& message, uint8_t address, uint8_t b1, uint8_t b2, uint8_t b3,
                            const uint8_t* data, int count);
    // [a 15 19 00 text... 00]
    static bool WriteName (KNetMessage& message, uint8_t address, const char* text, int count);
};
