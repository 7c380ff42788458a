#pragma once

#include "VirtualDevice.h"

#include <cstdint>
#include <string>
#include <vector>

class VirtualLoudspeaker;

// The TQX Adapter as a KNet device at address 1. Besides answering its own
// requests it records the measurement microphone: when a loudspeaker accepts
// a measurement request, the adapter streams the recording back to the host
// as 64-byte sample reports closed by an end record.
class VirtualTqxAdapter : public VirtualDevice
{
public:
    static constexpr uint8_t kAddress = 0x01;
    static constexpr uint8_t kPingCommand = 0x08;
    static constexpr uint8_t kIdentityGen2Command = 0x39;

    // Ping status items.
    static constexpr uint8_t kItemPotentiometerPresent = 0x30;
    static constexpr uint8_t kItemMicrophonePresent = 0x32;
    static constexpr uint8_t kItemMicrophoneGone = 0x33;
    static constexpr uint8_t kItemPotentiometerLevel = 0xDF;

    // The stream: one 64-byte report per millisecond (a USB full-speed
    // interrupt endpoint), starting shortly after the reply.
    static constexpr int kSampleReportBytes = 64;
    static constexpr int kSamplesPerReport = 32;
    static constexpr double kReportIntervalMs = 1.0;
    static constexpr double kStreamStartMs = 5.0;
    static constexpr double kSampleRate = 48000.0;

    struct Microphone
    {
        bool present = true;
        double fullScaleSpl = 130.0;     // SPL that drives the input to full scale
        double noiseDbFs = -80.0;        // RMS of the room and preamplifier noise
        std::string serial = "000000";
    };

    struct Potentiometer
    {
        bool present = false;
        double levelDb = 0.0;
    };

    // Fault knobs of the measurement stream, named after what they simulate.
    struct CaptureFaults
    {
        int stallsAfterReports = -1;          // the stream stops after this many sample reports, no end record
        int endRecordCountError = 0;          // added to the count the end record announces
        int lookAlikeEndRecordAt = -1;        // this sample report (from 0) starts with the end record's bytes
        bool streamsAfterRefusedCapture = false;
    };

    VirtualTqxAdapter() { busAddress = kAddress; }

    std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;
    void AfterTransaction (const KNetRequestFrame& request, const std::optional<KNetReplyFrame>& reply,
                           double replyReadableAtMs, SimulatedKNetNetwork& network) override;

    int firmwareBuild = 4167;
    Microphone microphone;
    Potentiometer potentiometer;
    CaptureFaults captureFaults;

    int pingsAnswered = 0;
    int capturesStreamed = 0;

    // The 64-byte reports of a recording, little-endian samples.
    static std::vector<std::vector<uint8_t>> MakeSampleReports (const std::vector<int16_t>& samples);
    // The record that closes a stream: 3F 05 00 00 00 00 7E, the count in bytes 13 and 14.
    static std::vector<uint8_t> MakeEndRecord (int count);

    // What the microphone records of the loudspeaker: its sound, the room
    // noise, quantised to 16 bits. seed makes the noise repeatable.
    std::vector<int16_t> Record (const VirtualLoudspeaker& loudspeaker, const KNetRequestFrame& request, int samples, uint32_t seed) const;

protected:
    virtual KNetReplyFrame BuildPingReply();
    virtual std::string IdentityTextGen2() const;
};
