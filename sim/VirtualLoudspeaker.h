#pragma once

#include "VirtualDevice.h"
#include "VirtualFirmwareReceiverGen2.h"

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

// A loudspeaker on the simulated KNet bus: it takes part in discovery, tells
// its identity, answers pings, follows the master level and plays the
// measurement signal that the adapter's microphone records.
//
// Family devices derive from it and add the requests of their family:
//  - HandleAddressedRequest: handle the family's own requests first and pass
//    everything else to this class's version;
//  - HandleBroadcast: the same for broadcasts (this class keeps the master gain);
//  - BuildPingReply: the ping reply (this class builds it from `status`);
//  - IdentityText / IdentityTextGen2: the texts of requests 0x22 and 0x39;
//  - HandleSignalMode: signal modes other than the measurement;
//  - ApplyResponse / MeasurementPeakDb / RenderMeasurement: what the
//    microphone hears of the loudspeaker (filters, level, phase, polarity).
// Discovery itself ([FF FE], [F0 02 ...], [FF 03]) is fixed: it is the same
// for every device on the bus.
class VirtualLoudspeaker : public VirtualDevice
{
public:
    static constexpr uint8_t kPingCommand = 0x08;
    static constexpr uint8_t kIdentityCommand = 0x22;
    static constexpr uint8_t kIdentityGen2Command = 0x39;
    static constexpr uint8_t kSignalModeCommand = 0x05;
    static constexpr uint8_t kCaptureMode = 0x05;
    static constexpr uint8_t kAssignAddressCommand = 0x02;
    static constexpr uint8_t kAddressResetCommand = 0x03;
    static constexpr uint8_t kMasterVolumeCommand = 0x1F;
    static constexpr uint8_t kRefusedStatus = 0x0A;
    static constexpr uint32_t kFullScaleGain = 0x7FFFFF;
    static constexpr double kSpeedOfSoundMs = 343.0;
    static constexpr uint8_t kBarcodeCommand = 0x19;
    static constexpr uint8_t kBarcodeSelector = 0x01;
    static constexpr uint8_t kIndicatorCommand = 0x2B;

    struct Identity
    {
        uint32_t serial = 0;             // 24-bit unique id
        std::string model = "K203A";
        std::string type = "2";          // "1" subwoofer, "2" two-way, "3" three-way, "4" woofer system, "9" AES/EBU
        std::string hardwareVersion = "0.2.0";
        std::string microVersion = "1.4.5.2831";
        std::string dspVersion = "2831";
        bool generation2 = true;         // answers identity request 0x39
        std::string barcode;             // answer to [a 19 01]; empty: Model + "W" + serial
    };

    // What the loudspeaker reports in its ping replies. Generation-2 devices
    // send tagged items: 02/03 protection on/off, 04 clipping, then 'A'
    // temperature, 'B' input level, 'C' 'D' 'E' output levels and 'G' control
    // state, each followed by one signed byte, then extraItems as they are.
    // Generation-1 devices send generation1Bytes status bytes (zeros), of which
    // the program reads only the count.
    struct Status
    {
        bool protection = false;
        bool clip = false;
        int temperature = 35;                     // degrees C
        int inputLevel = -40;                     // dB
        int outputLevels[3] = { -40, -40, -40 };  // dB
        int controlState = 1;                     // 1: takes indicator requests
        std::vector<uint8_t> extraItems;
        int generation1Bytes = 2;
    };

    struct Acoustics
    {
        double sensitivityDb = 110.0;    // dB SPL at 1 m for a full-scale signal at 0 dB level
        double distanceM = 2.0;          // to the measurement microphone
        double levelDb = 0.0;            // the loudspeaker's own level
        double testSignalDb = -12.0;     // peak of the measurement signal, dB re full scale
        int captureReports = 3000;       // sample reports of a measurement (32 samples each)
    };

    // Fault knobs, each named after what it simulates.
    struct Faults
    {
        bool neverAcknowledgesAddress = false;        // hears its address but never takes it
        bool answersIdentityBroadcastForever = false; // still answers [FF FE] once addressed
        bool shortIdentityBroadcastReply = false;     // its serial comes back two bytes short
        int identityFieldsDropped = 0;                // identity texts lose this many trailing fields
        bool refusesCapture = false;                  // answers a measurement request with a refusal
    };

    struct MeasurementSetup
    {
        const KNetRequestFrame* request = nullptr;   // the capture request
        int sampleCount = 0;
        double sampleRate = 48000.0;
        double microphoneFullScaleSpl = 130.0;       // SPL that drives the microphone to full scale
    };

    explicit VirtualLoudspeaker (Identity identity);
    VirtualLoudspeaker (Identity identity, Acoustics acoustics);

    // Discovery is handled here for every device; everything else goes to the
    // overridable handlers.
    std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) final;

    const Identity& GetIdentity() const noexcept { return identity; }
    uint32_t GetSerial() const noexcept { return identity.serial; }
    bool IsGeneration2() const noexcept { return identity.generation2; }

    Acoustics acoustics;
    Faults faults;
    Status status;

    // The barcode text the device reports.
    std::string GetBarcode() const;

    // The payload of the last signal-mode request [a 05 ...]; empty until one.
    const std::vector<uint8_t>& GetLastSignalMode() const noexcept { return lastSignalMode; }

    // Indicator bytes of every [a 2B bits] request, oldest first.
    const std::vector<uint8_t>& GetIndicatorRequests() const noexcept { return indicatorRequests; }
    void ClearIndicatorRequests() noexcept { indicatorRequests.clear(); }

    // Generation-2 devices take new firmware over the bus; an installed
    // image changes the versions the device reports.
    VirtualFirmwareReceiverGen2 firmware;

    // Master gain as last broadcast ([FF 1F g2 g1 g0]); full scale until then.
    uint32_t GetMasterGainWord() const noexcept { return masterGainWord; }
    double GetMasterGain() const noexcept { return masterGainWord / (double) kFullScaleGain; }

    void SetLevelDb (double dB) noexcept { acoustics.levelDb = dB; }
    double GetLevelDb() const noexcept { return acoustics.levelDb; }

    int GetPingsAnswered() const noexcept { return pingsAnswered; }

    // Switched off and on again with nothing attached: the loudspeaker
    // drops its bus address and starts with what it keeps over a power
    // cycle (a family with a settings memory: what it stored, when its
    // stored-settings switch is on, else its factory settings).
    virtual void PowerCycle();
    // The rear-panel switch that makes it start with its stored settings,
    // as its status reports it; false for a loudspeaker without one.
    virtual bool IsStoredSwitchOn() const { return false; }
    int GetPowerCycles() const noexcept { return powerCycles; }
    int GetCaptureRequests() const noexcept { return captureRequests; }

    // Sound pressure at the microphone while the loudspeaker plays the
    // measurement signal, in microphone full-scale units (1.0 = clip);
    // setup.sampleCount samples.
    virtual std::vector<float> RenderMeasurement (const MeasurementSetup& setup) const;

    // What the microphone hears of a full-scale sine the loudspeaker plays
    // at hz, as pressure in microphone full-scale units: its sensitivity, the
    // master level, its levels, filters and delay as it runs them, its
    // processing latency and its way through the air. The two level
    // calibrations hear the loudspeakers through it.
    std::complex<double> PlayedAtMicrophone (double hz, double microphoneFullScaleSpl) const;

    // The pressure waveform of an exponential sine sweep of the given length,
    // peak 1.0, with short fades at both ends.
    static std::vector<float> MakeTestSignal (int samples, double sampleRate);

    // The time from the signal's arrival to its sound leaving the drivers, as
    // the program's model of the loudspeaker reports it; the second
    // generation's 15.21 ms unless the family says otherwise.
    static constexpr double kProcessingLatencySeconds = 0.01521;
    virtual double ProcessingLatencySeconds() const { return kProcessingLatencySeconds; }

protected:
    virtual std::optional<KNetReplyFrame> HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network);
    virtual std::optional<KNetReplyFrame> HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network);
    virtual KNetReplyFrame BuildPingReply();
    virtual std::optional<KNetReplyFrame> HandleSignalMode (const KNetRequestFrame& request);
    // While this answers true the device hears nothing, discovery included
    // (a loudspeaker restarting after a firmware stage). Asked before every
    // request with the bus's time.
    virtual bool IsRestarting (double nowMs) { (void) nowMs; return false; }

    // Text of 0x22: Model, Type and the three versions joined by blanks; the
    // versions without their points (points end a field there) and at most
    // eight characters each.
    virtual std::string IdentityText() const;
    // Text of 0x39: name-value fields joined by ";" (type, model,
    // microcontroller, hardware and DSP version). The reply carries one more
    // byte after it, a terminator.
    virtual std::string IdentityTextGen2() const;

    // Peak of the measurement signal at the microphone, dB re microphone full
    // scale: sensitivity, signal, master gain and own level, less the spread
    // over the distance. -infinity when the master gain is 0.
    virtual double MeasurementPeakDb (const MeasurementSetup& setup) const;
    // The loudspeaker's own response applied to the dry signal (filters,
    // crossover, polarity); nothing here.
    virtual void ApplyResponse (std::vector<float>& signal, double sampleRate) const {}
    // The loudspeaker's own part of what it plays at hz: its level, filters,
    // crossover and delay as it holds them; nothing here.
    virtual std::complex<double> OwnResponse (double hz) const { (void) hz; return 1.0; }

    Identity identity;
    uint32_t masterGainWord = kFullScaleGain;
    int pingsAnswered = 0;
    int captureRequests = 0;
    int powerCycles = 0;
    std::vector<uint8_t> lastSignalMode;
    std::vector<uint8_t> indicatorRequests;

private:
    std::optional<KNetReplyFrame> HandleDiscovery (const KNetRequestFrame& request, bool& handled);
    static std::string DropTrailingFields (const std::string& text, char separator, int count);
};
