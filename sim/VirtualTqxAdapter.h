#pragma once

#include <optional>

#include "VirtualDevice.h"
#include "VirtualFirmwareReceiverGen2.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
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

    static constexpr uint8_t kSettingsCommand = 0x10;
    static constexpr uint8_t kBarcodeCommand = 0x19;
    static constexpr uint8_t kIndicatorCommand = 0x2B;
    static constexpr uint8_t kCommitCommand = 0x33;
    static constexpr uint8_t kMicSerialCommand = 0x51;
    static constexpr uint8_t kMicSerialRead = 0x82;
    static constexpr uint8_t kMicSerialWrite = 0x02;
    static constexpr uint8_t kRefusedStatus = 0x0A;
    // [01 15 05 0B 00 00 0F A0] then, per loudspeaker, its length + 2, its
    // whole tone frame and that frame's CRC: the adapter passes each on.
    static constexpr uint8_t kCombinedToneCommand = 0x15;

    // Ping status items.
    static constexpr uint8_t kItemPotentiometerPresent = 0x30;
    static constexpr uint8_t kItemPotentiometerGone = 0x31;
    static constexpr uint8_t kItemMicrophonePresent = 0x32;
    static constexpr uint8_t kItemMicrophoneGone = 0x33;
    static constexpr uint8_t kItemEvent = 0xDC;
    static constexpr uint8_t kItemRms = 0xDD;
    static constexpr uint8_t kItemPeak = 0xDE;
    static constexpr uint8_t kItemPotentiometerLevel = 0xDF;

    // Event values: builds from kEventCodingBuild on name each event; older
    // builds report knob turns by sign and a press by kOldKnobPress, and know
    // no remote control.
    static constexpr int kEventCodingBuild = 3000;
    static constexpr int32_t kKnobUp = 0x080000;
    static constexpr int32_t kRemoteVolumeUp = 0x080001;
    static constexpr int32_t kVolumeDown = 0x088000;
    static constexpr int32_t kMuteToggle = 0x068000;
    static constexpr int32_t kGroupUp = 0x100000;
    static constexpr int32_t kGroupDown = 0x108000;
    static constexpr int32_t kOldKnobUp = 1;
    static constexpr int32_t kOldKnobDown = -1;
    static constexpr int32_t kOldKnobPress = 0x800000;

    // Events a ping reply carries at most (the rest wait for the next ping),
    // so that a reply always fits its frame.
    static constexpr int kMaxEventsPerReply = 16;
    static constexpr size_t kMaxQueuedEvents = 10000;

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
        // Meter values of items 0xDD and 0xDE (full scale 2^31), sent while
        // the microphone is present.
        int32_t rmsRaw = RawForDbFs (-80.0);
        int32_t peakRaw = RawForDbFs (-70.0);
        // In the simulated room: every loudspeaker's sound is shaped by its
        // own room (SimulatedRoom) at the microphone's listening position,
        // and the meters follow what the microphone hears when a ping is
        // answered instead of the fixed values above.
        bool room = false;
        int position = 0;
        // The listening positions of a calibration at several positions, the
        // primary one first: how far each loudspeaker (by serial) is from
        // the microphone there. Empty: the microphone has one position.
        // SimulatedMicrophonePlacement moves it from one to the next.
        struct Position
        {
            std::string name;
            std::map<uint32_t, double> distancesM;
        };
        std::vector<Position> positions;
        // A calibration's sound in the room (dBFS at the microphone), while
        // it gives one; it stands above the noise like a loudspeaker's.
        std::function<std::optional<double> (double nowMs)> calibrationSound;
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

    enum class Remote { volumeUp, volumeDown, mute, groupUp, groupDown };

    VirtualTqxAdapter();

    std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;
    void AfterTransaction (const KNetRequestFrame& request, const std::optional<KNetReplyFrame>& reply,
                           double replyReadableAtMs, SimulatedKNetNetwork& network) override;

    int firmwareBuild = 4167;
    std::string softwareVersion = "1.2.1";   // microcontroller version before the build
    std::string barcode = "TQXAW2100001";
    Microphone microphone;
    Potentiometer potentiometer;
    CaptureFaults captureFaults;
    // Runs as each accepted capture starts to stream, on the thread that
    // asked for it and with the bus held, as a real recording of several
    // seconds holds it: a test acts there in the middle of a measurement.
    std::function<void()> whileCapturing;

    // Takes new firmware like a generation-2 loudspeaker; an installed image
    // sets softwareVersion and firmwareBuild.
    VirtualFirmwareReceiverGen2 firmware;

    // Requests with these commands are refused (status 0x0A).
    std::set<uint8_t> refusedCommands;
    // This many pings go unanswered before the adapter answers again.
    int pingsIgnored = 0;

    int pingsAnswered = 0;
    int capturesStreamed = 0;
    // Tone frames passed on from combined requests, and combined requests
    // refused for a sub-frame that was cut short or whose CRC did not match.
    int toneFramesPassedOn = 0;
    int combinedTonesRefused = 0;
    int settingsCommits = 0;
    // The start-up level it was sent, and the one a commit made it keep over
    // a power cycle; without a host it sends the kept one as the master
    // level when it starts.
    uint32_t startupGainWord = 0x7FFFFF;
    uint32_t storedStartupGainWord = 0x7FFFFF;
    void PowerCycle();
    uint8_t indicatorBits = 0;

    // Knob and remote-control events, reported with the next pings in the
    // coding of the firmware build at that time.
    void TurnKnob (int detents);             // positive: clockwise (louder)
    void PressKnob();
    void SendRemote (Remote command);
    void InjectEventValue (int32_t value);   // any value, as item 0xDC carries it
    size_t GetQueuedEventCount() const noexcept { return events.size(); }

    // Meter raw value for a level in dB re full scale.
    static int32_t RawForDbFs (double dB);

    // The 64-byte reports of a recording, little-endian samples.
    static std::vector<std::vector<uint8_t>> MakeSampleReports (const std::vector<int16_t>& samples);
    // The record that closes a stream: 3F 05 00 00 00 00 7E, the count in bytes 13 and 14.
    static std::vector<uint8_t> MakeEndRecord (int count);

    // What the microphone records of the loudspeaker: its sound, the room
    // noise, quantised to 16 bits. seed makes the noise repeatable.
    std::vector<int16_t> Record (const VirtualLoudspeaker& loudspeaker, const KNetRequestFrame& request, int samples, uint32_t seed) const;

    // In the room: the meters for what the microphone hears at this bus
    // time (set when a ping is answered); the end of the last loudspeaker's sound.
    void UpdateMetersForRoom (double nowMs);
    double GetSoundUntilMs() const noexcept { return soundUntilMs; }

protected:
    virtual KNetReplyFrame BuildPingReply();
    virtual std::string IdentityTextGen2() const;

private:
    enum class EventKind { knobUp, knobDown, knobPress, remote, raw };
    struct QueuedEvent
    {
        EventKind kind = EventKind::raw;
        Remote remote = Remote::volumeUp;
        int32_t value = 0;
    };

    void Queue (QueuedEvent event);
    // The item value of an event for the current build; false when this
    // build does not report it.
    bool EncodeEvent (const QueuedEvent& event, int32_t& value) const;
    std::optional<KNetReplyFrame> HandleSettingRequest (const KNetRequestFrame& request);
    KNetReplyFrame PassOnToneFrames (const KNetRequestFrame& request, SimulatedKNetNetwork& network);

    std::deque<QueuedEvent> events;

    double soundUntilMs = -1.0;
    double soundPeakDbFs = -200.0;
    double soundRmsDbFs = -200.0;
};
