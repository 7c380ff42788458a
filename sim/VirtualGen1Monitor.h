#pragma once

#include "VirtualLoudspeaker.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

// A generation-1 two-way or three-way monitor on the simulated bus.
//
// Settings: it keeps what it is sent (four shelves as fixed-point K S G R
// words, up to six notches as fixed-point biquad terms, level, start-up
// level, delay, optional-gain code, crossover, full band, input, QVZ),
// answers the sample-rate, status, latency and QVZ reads, and keeps a memory
// that the store request fills and the reset brings back.
//
// Flash: 32 KB in 512-byte sectors, as the firmware update drives it. An
// erase sets a sector to FF; a write can only clear bits, as flash does (a
// write over bytes not erased is counted); reads return what the flash
// holds. The memory of the settings lives in the flash at 7600..79FF (first
// byte 55 when valid), so an update that loses it loses the settings.
// [a 32] installs the microcontroller part staged at 4000..7BFF into
// 0000..3BFF and restarts the loudspeaker: it drops its address, hears
// nothing for restartMs, then answers discovery again with its serial.
// [a 1A] boots the new firmware, [a 15 19 00 text 00] writes its barcode.
//
// Filter indexes are 0-based like the models' operations.
class VirtualGen1Monitor final : public VirtualLoudspeaker
{
public:
    static constexpr int kShelfCount = 2;
    static constexpr int kMaxNotchCount = 6;
    static constexpr int kFlashBytes = 0x8000;
    static constexpr int kSectorBytes = 0x200;
    static constexpr int kStoredSettingsAddress = 0x7600;
    static constexpr int kStoredSettingsBytes = 0x400;
    static constexpr uint8_t kValidSettingsMark = 0x55;
    // The microcontroller part is staged in the application area and
    // installed in the program area.
    static constexpr int kProgramAddress = 0x0000;
    static constexpr int kStagingAddress = 0x4000;
    static constexpr int kProgramBytes = 0x3C00;
    static constexpr double kDefaultRestartMs = 1500.0;
    static constexpr uint32_t kDefaultSampleRateWord = 48000;
    static constexpr uint32_t kDefaultLatencyUs = 15210;

    // Requests it knows, besides the ones of every loudspeaker.
    static constexpr uint8_t kSettingsCommand = 0x10;
    static constexpr uint8_t kServiceCommand = 0x15;
    static constexpr uint8_t kEraseSelector = 0x30;
    static constexpr uint8_t kWriteSelector = 0x06;
    static constexpr uint8_t kBarcodeWriteSelector = 0x19;
    static constexpr uint8_t kStoreSelector = 0x17;
    static constexpr uint8_t kReadMemoryCommand = 0x07;
    static constexpr uint8_t kUpdateSoftwareCommand = 0x32;
    static constexpr uint8_t kBootCommand = 0x1A;
    static constexpr uint8_t kControlCommand = 0x17;
    static constexpr uint8_t kControlReset = 0x01;
    static constexpr uint8_t kControlStatus = 0x04;
    static constexpr uint8_t kInputCommand = 0x0D;
    static constexpr uint8_t kCrossoverCommand = 0x3B;
    static constexpr uint8_t kFullBandCommand = 0x3D;
    static constexpr uint8_t kBroadcast04Command = 0x04;

    // The Model texts of the generation-1 two-way and three-way monitors,
    // and how many notches each has.
    static bool IsGen1MonitorModel (const std::string& model);
    static int NotchCountOf (const std::string& model);

    struct ShelfWords
    {
        bool written = false;
        uint32_t k = 0, s = 0, g = 0, r = 0;
    };

    struct NotchTerms
    {
        bool written = false;
        std::array<uint8_t, 18> bytes {};   // C, rate, A, K, S, P as sent
    };

    // What the loudspeaker runs with, and what its memory keeps.
    struct Settings
    {
        std::array<ShelfWords, 2 * kShelfCount> shelves {};   // low 1, low 2, high 1, high 2
        std::array<NotchTerms, kMaxNotchCount> notches {};
        uint32_t levelWord = kFullScaleGain;
        uint32_t startupLevelWord = kFullScaleGain;
        uint32_t delaySamples = 0;
        uint8_t optionalGainCode = 0;
        uint8_t crossoverHz = 85;
        uint8_t fullBand = 0;
        uint8_t inputMode = 0x00;       // [a 0D m c]: analogue input 4
        uint8_t inputChannel = 0x01;
        uint8_t qvzCode = 0x00;
        uint8_t qvzDelay = 0;

        bool operator== (const Settings& other) const;
    };

    // A filter read back from its words: where it is centred and how much it
    // changes the sound.
    struct FilterReading
    {
        bool written = false;
        double frequency = 0.0;    // Hz
        double gainDb = 0.0;
        uint32_t sampleRateWord = 0;
    };

    using Flash = std::array<uint8_t, kFlashBytes>;

    explicit VirtualGen1Monitor (Identity identity);
    VirtualGen1Monitor (Identity identity, Acoustics acoustics);

    // ---- inspection ---------------------------------------------------------

    const Settings& Live() const noexcept { return live; }
    // The settings memory as the flash holds it; nullopt when it holds none.
    std::optional<Settings> Memory() const;

    FilterReading LowShelf (int index) const;
    FilterReading HighShelf (int index) const;
    FilterReading Notch (int index) const;
    double LevelDb() const;                  // -inf while the level word is 0
    double DelayMs() const { return live.delaySamples / 48.0; }

    const Flash& GetFlash() const noexcept { return flash; }
    // Puts bytes into the flash as they would be after an erase and write.
    void SetFlashBytes (int address, const std::vector<uint8_t>& bytes);
    // Fills the flash with a pattern, as if an older firmware were installed.
    void FillFlash (uint8_t seed);

    int GetErases() const noexcept { return erases; }
    int GetWrites() const noexcept { return writes; }
    int GetReads() const noexcept { return reads; }
    // Writes that tried to set bits the flash had cleared: data lost.
    int GetWritesOverUnerasedBytes() const noexcept { return writesOverUnerased; }
    int GetRestarts() const noexcept { return restarts; }
    int GetBoots() const noexcept { return boots; }
    int GetStores() const noexcept { return stores; }
    int GetResets() const noexcept { return resets; }
    int GetBroadcast04Count() const noexcept { return broadcast04; }
    bool IsRestartingNow() const noexcept { return restarting; }

    // ---- what the loudspeaker reports ---------------------------------------

    uint32_t sampleRateWord = kDefaultSampleRateWord;   // in every rate reply
    std::array<uint8_t, 4> statusBytes {};               // [a 17 04]

    // Bit 0 of the first status byte.
    bool IsStoredSwitchOn() const override { return (statusBytes[0] & 0x01) != 0; }
    // Boots with its memory or its factory settings, at its start-up level.
    void PowerCycle() override;
    // [a 10 82 84]; the model's listed latency (SimulatedProcessingLatency).
    uint32_t latencyUs = kDefaultLatencyUs;
    double ProcessingLatencySeconds() const override { return latencyUs * 1.0e-6; }

    // ---- restart ------------------------------------------------------------

    double restartMs = kDefaultRestartMs;
    bool returnsAfterRestart = true;

    // ---- faults -------------------------------------------------------------

    // Requests answered with a refusal: command and first payload byte (-1: any).
    void RefuseRequests (uint8_t command, int selector = -1);
    void AcceptAllRequests() { refused.clear(); refuseWhen = nullptr; }
    // Any further request for which this answers true is refused.
    std::function<bool (const KNetRequestFrame&)> refuseWhen;
    // Reads of this flash address return it changed (a flash cell gone bad).
    long corruptsReadAt = -1;

    // Decoded flash address of an erase, write or read request (-1 for others).
    static long FlashAddressOf (const KNetRequestFrame& request);

protected:
    std::optional<KNetReplyFrame> HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;
    std::optional<KNetReplyFrame> HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;
    bool IsRestarting (double nowMs) override;
    double MeasurementPeakDb (const MeasurementSetup& setup) const override;
    // Level and delay; its fixed-point shelves and notches are kept, not played.
    std::complex<double> OwnResponse (double hz) const override;

private:
    std::optional<KNetReplyFrame> HandleSettings (const KNetRequestFrame& request);
    std::optional<KNetReplyFrame> HandleService (const KNetRequestFrame& request);
    KNetReplyFrame Erase (const KNetRequestFrame& request);
    KNetReplyFrame Write (const KNetRequestFrame& request);
    KNetReplyFrame Read (const KNetRequestFrame& request);
    void InstallStagedProgram (double nowMs);
    void StoreSettings();
    void LoadSettingsFromMemory();
    bool IsRefused (const KNetRequestFrame& request) const;
    KNetReplyFrame RateReply (uint8_t selector, uint8_t id) const;
    static FilterReading ReadShelf (const ShelfWords& words);

    static std::vector<uint8_t> Serialise (const Settings& settings);
    static std::optional<Settings> Deserialise (const uint8_t* bytes);

    Settings live;
    Flash flash;
    int notchCount = kMaxNotchCount;
    bool restarting = false;
    double wakeAtMs = 0.0;
    int erases = 0;
    int writes = 0;
    int reads = 0;
    int writesOverUnerased = 0;
    int restarts = 0;
    int boots = 0;
    int stores = 0;
    int resets = 0;
    int broadcast04 = 0;
    std::set<int> refused;
};
