#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One side of a KNet exchange: the request or the reply bytes.
// Builders advance the cursor while writing; reply readers use it to walk the
// reply. 256 bytes is the limit of a frame on the bus; every writer stays inside.
struct KNetBuffer
{
    static constexpr int kCapacity = 256;

    std::array<uint8_t, kCapacity> data {};
    int32_t capacity = kCapacity;
    int32_t length = 0;
    int32_t cursor = 0;

    // Stores at the cursor and advances it; length is set by the builder at
    // the end. A write past the buffer is dropped (the cursor still moves, so
    // the builder's length check can see the overflow).
    void AppendByte (uint8_t value) noexcept;

    // Reads at the cursor and advances it; past the length it reads 0.
    uint8_t ReadByte() noexcept;

    void Clear() noexcept;
};

// A request and its reply. Every object that talks to the bus owns one; a
// message is used by one thread at a time.
class KNetMessage
{
public:
    static constexpr uint8_t kStatusAccepted = 0x09;

    KNetMessage() = default;

    KNetBuffer request;
    KNetBuffer response;

    // Set once the bus master has framed the request in place; a message sent
    // again unchanged (a retry) then goes out as the identical frame.
    bool requestFramed = false;

    // Zeroes both sides, so an unanswered request leaves status 0x00.
    void Clear() noexcept;

    // Starts a request: clears the message and writes address and command.
    void BeginRequest (uint8_t address, uint8_t command) noexcept;

    // Ends a request: the length covers the bytes written plus the three
    // trailer bytes (CRC high, CRC low, end flag) that the bus master fills.
    void EndRequest() noexcept;

    // Reply status (index 1); 0 when nothing came back.
    uint8_t ResponseStatus() const noexcept;
    bool IsAccepted() const noexcept { return ResponseStatus() == kStatusAccepted; }

    KNetMessage (const KNetMessage&) = delete;
    KNetMessage& operator= (const KNetMessage&) = delete;
};
