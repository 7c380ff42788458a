#pragma once

#include "VirtualLoudspeaker.h"
#include "VirtualSubwooferSound.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// What the generation-2 loudspeakers on the simulated bus share: the requests
// that set level, start-up level, optional gain, delay, QVZ, LED, crossover,
// full band and input routing, store and reset, the status request, the
// filter slots of five floating-point terms and what tests count of them.
// The settings themselves differ from family to family; VirtualGen2Family
// keeps them, and each family adds the requests only it knows.
//
// The monitors and the woofer system lay out their slots alike: low shelves
// 0 and 1, high shelves 2 and 3, notches from slot 4. Delays travel as
// samples at 48 kHz in every family, whatever rate its filters run at.
class VirtualGen2Loudspeaker : public VirtualLoudspeaker
{
public:
    static constexpr int kShelfCount = 2;
    static constexpr int kFirstHighShelfSlot = kShelfCount;
    static constexpr int kFirstNotchSlot = 2 * kShelfCount;
    static constexpr double kDelayRate = 48000.0;

    // Requests every generation-2 loudspeaker knows, besides the ones of
    // every loudspeaker.
    static constexpr uint8_t kSettingsCommand = 0x10;
    static constexpr uint8_t kLevelParameter = 0x01;
    static constexpr uint8_t kLevelSelector = 0x00;
    static constexpr uint8_t kStartupLevelSelector = 0x05;
    static constexpr uint8_t kOptionalGainSelector = 0x09;
    static constexpr uint8_t kDelayParameter = 0x02;
    static constexpr uint8_t kDelaySelector = 0x00;
    static constexpr uint8_t kWriteFilter = 0x0E;
    static constexpr uint8_t kReadFilter = 0x8E;
    static constexpr uint8_t kStoreCommand = 0x15;
    static constexpr uint8_t kStoreSettings = 0x33;
    static constexpr uint8_t kControlCommand = 0x17;
    static constexpr uint8_t kControlReset = 0x01;
    static constexpr uint8_t kQvzCommand = 0x3A;
    static constexpr uint8_t kQvzDelayWord = 0x01;
    static constexpr uint8_t kQvzSensitivityWord = 0x02;
    static constexpr uint8_t kLedSelector = 0x06;
    static constexpr uint8_t kCrossoverCommand = 0x3B;
    static constexpr uint8_t kFullBandCommand = 0x3D;
    static constexpr uint8_t kRoutingCommand = 0x40;
    static constexpr uint8_t kStatusCommand = 0x55;
    static constexpr uint8_t kStatusSelector = 0x84;
    static constexpr uint8_t kBroadcast04Command = 0x04;

    // Status reply: eight status bytes, three unused, the value byte.
    static constexpr size_t kStatusBytes = 8;
    static constexpr size_t kStatusUnusedBytes = 3;
    static constexpr int kStoredSwitchByte = 3;

    // Five terms as the processor runs them: b0, b1, b2, -a1, -a2.
    struct Biquad
    {
        std::array<float, 5> terms { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

        bool operator== (const Biquad& other) const noexcept { return terms == other.terms; }

        bool IsFlat() const noexcept;
        bool IsFinite() const noexcept;
        // Poles inside the unit circle.
        bool IsStable() const noexcept;
        std::complex<double> Response (double hz, double sampleRate) const;
        double ResponseDb (double hz, double sampleRate) const;

        // Filters the signal in place, from rest.
        template <typename Sample>
        void Run (std::vector<Sample>& signal) const
        {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (auto& s : signal)
            {
                const double x0 = s;
                const double y0 = terms[0] * x0 + terms[1] * x1 + terms[2] * x2 + terms[3] * y1 + terms[4] * y2;
                x2 = x1;
                x1 = x0;
                y2 = y1;
                y1 = y0;
                s = (Sample) y0;
            }
        }
    };

    // A peaking filter read back from its terms.
    struct NotchReading
    {
        bool flat = true;          // the identity terms: no filter at all
        double frequency = 0.0;    // Hz
        double gainDb = 0.0;
        double q = 0.0;
    };

    int GetResets() const noexcept { return resets; }
    int GetStores() const noexcept { return stores; }
    int GetBroadcast04Count() const noexcept { return broadcast04; }
    int GetFilterWrites() const noexcept { return filterWrites; }
    int GetFilterReads() const noexcept { return filterReads; }
    // Filter writes carrying a term that is no number, or poles outside the
    // unit circle: the processor would fall silent or oscillate.
    int GetUnplayableFilterWrites() const noexcept { return unplayableFilterWrites; }

    // ---- what the loudspeaker reports ---------------------------------------

    // The rear-panel switch that makes the loudspeaker start with its stored
    // settings (a family reporting its own status bytes leaves it aside).
    bool storedSettingsSwitch = false;
    // The status value, reported in tenths with its sign removed.
    uint8_t statusValueTenths = 0;
    // The rate a filter read reports for every slot.
    uint32_t reportedSampleRate = 48000;

    // Requests answered with a refusal: command and first payload byte
    // (-1: any).
    void RefuseRequests (uint8_t command, int selector = -1);
    void AcceptAllRequests() { refused.clear(); }

    bool IsStoredSwitchOn() const override { return (StatusBytes()[kStoredSwitchByte] & storedSwitchBit) != 0; }

protected:
    // filterRate: the rate the slots' terms run at, which a filter read also
    // reports; storedSwitchBit: the bit of status byte 3 the stored-settings
    // switch sets.
    VirtualGen2Loudspeaker (Identity identity, Acoustics acoustics, double filterRate, uint8_t storedSwitchBit);

    std::optional<KNetReplyFrame> HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;

    // The family's own requests, asked before the shared ones; handled
    // false passes the request on.
    virtual std::optional<KNetReplyFrame> HandleFamilyRequest (const KNetRequestFrame& request, bool& handled);
    // The eight status bytes of [a 55 84].
    virtual std::array<uint8_t, kStatusBytes> StatusBytes() const;

    bool IsRefused (const KNetRequestFrame& request) const;
    static KNetReplyFrame Refusal() { return KNetReplyFrame { kRefusedStatus, {} }; }
    KNetReplyFrame StatusReply() const;
    // Reply to a filter read of one slot.
    KNetReplyFrame FilterReadReply (int slot, const Biquad& biquad) const;

    template <size_t Count>
    static bool IsModelIn (const std::string& model, const char* const (&models)[Count])
    {
        return IsModelIn (model, models, Count);
    }

    // Request words: 24 bits unsigned and 32 bits signed, high byte first,
    // and five little-endian floats.
    static uint32_t Word24 (const KNetRequestFrame& request, size_t from);
    static int32_t Word32 (const KNetRequestFrame& request, size_t from);
    static Biquad TermsAt (const KNetRequestFrame& request, size_t from);

    static NotchReading ReadNotch (const Biquad& biquad, double sampleRate);
    static double LowShelfGainOf (const Biquad& biquad);
    static double HighShelfGainOf (const Biquad& biquad);
    static double LevelDbOf (uint32_t levelWord);   // -inf for a level word of 0
    // The delay a loudspeaker holds comes on top of the sound's travel time.
    static void DelaySignal (std::vector<float>& signal, uint32_t delaySamples, double sampleRate);

    const double filterRate;
    const uint8_t storedSwitchBit;
    int resets = 0;
    int stores = 0;
    int broadcast04 = 0;
    int filterWrites = 0;
    int filterReads = 0;
    int unplayableFilterWrites = 0;

private:
    static bool IsModelIn (const std::string& model, const char* const* models, size_t count);

    std::set<int> refused;
};

// What the monitors and the woofer system keep alike; a family with more
// derives its settings from it.
template <int SlotCount>
struct VirtualGen2Settings
{
    static constexpr int kSlotCount = SlotCount;

    std::array<VirtualGen2Loudspeaker::Biquad, SlotCount> slots {};
    uint32_t levelWord = VirtualLoudspeaker::kFullScaleGain;
    uint32_t startupLevelWord = VirtualLoudspeaker::kFullScaleGain;
    uint32_t delaySamples = 0;
    int optionalGainTenths = 0;
    int crossoverHz = 85;
    int fullBand = 0;
    std::array<uint8_t, 3> routing { 0x01, 0x02, 0x00 };   // analogue input 4
    int32_t qvzDelay = 0;
    int32_t qvzSensitivity = -75;
    int ledDisable = 0;

    // Every setting alike: two loudspeakers that play and start the same.
    bool operator== (const VirtualGen2Settings& o) const
    {
        return slots == o.slots && levelWord == o.levelWord && startupLevelWord == o.startupLevelWord
               && delaySamples == o.delaySamples && optionalGainTenths == o.optionalGainTenths
               && crossoverHz == o.crossoverHz && fullBand == o.fullBand && routing == o.routing
               && qvzDelay == o.qvzDelay && qvzSensitivity == o.qvzSensitivity && ledDisable == o.ledDisable;
    }
};

// A generation-2 family keeping its Settings: what it runs with ("live")
// and what its memory keeps. Settings has at least `slots` (an array of
// Biquad), levelWord, startupLevelWord, delaySamples, optionalGainTenths,
// crossoverHz, fullBand, qvzDelay, qvzSensitivity, ledDisable and routing.
// A routing of three bytes is taken here; a family with another routing
// answers that request itself.
//
// Tests inspect it the way an engineer would look at the loudspeaker: "notch
// 3 now runs at 1 kHz with -6 dB", "the level is -10 dB". Filter indexes are
// 0-based like the models' operations.
template <typename Settings>
class VirtualGen2Family : public VirtualGen2Loudspeaker
{
public:
    using RoutingRow = std::array<uint8_t, 3>;

    // ---- inspection ---------------------------------------------------------

    const Settings& Live() const noexcept { return live; }
    const Settings& Memory() const noexcept { return memory; }

    const Biquad& Slot (int slot) const { return live.slots.at ((size_t) slot); }
    NotchReading NotchAt (int index) const { return ReadNotch (Slot (kFirstNotchSlot + index), filterRate); }
    // A shelf's gain where it is full: towards 0 Hz for a low shelf, towards
    // Nyquist for a high shelf.
    double LowShelfGainDb (int index) const { return LowShelfGainOf (Slot (index)); }
    double HighShelfGainDb (int index) const { return HighShelfGainOf (Slot (kFirstHighShelfSlot + index)); }
    // All slots together.
    double FilterResponseDb (double hz) const
    {
        double sum = 0.0;
        for (const auto& b : live.slots)
            if (! b.IsFlat())
                sum += b.ResponseDb (hz, filterRate);
        return sum;
    }

    // All slots together, with their phase.
    std::complex<double> FilterResponse (double hz) const
    {
        std::complex<double> product = 1.0;
        for (const auto& b : live.slots)
            if (! b.IsFlat() && b.IsStable())
                product *= b.Response (hz, filterRate);
        return product;
    }

    double LevelDb() const { return LevelDbOf (live.levelWord); }   // -inf while the level word is 0
    double DelayMs() const { return live.delaySamples / (kDelayRate / 1000.0); }
    double OptionalGainDb() const { return live.optionalGainTenths / 10.0; }

    // Starts at its start-up level, with its memory or its factory settings.
    void PowerCycle() override
    {
        VirtualGen2Loudspeaker::PowerCycle();
        live = IsStoredSwitchOn() ? memory : Settings();
        masterGainWord = live.startupLevelWord;
    }

protected:
    using VirtualGen2Loudspeaker::VirtualGen2Loudspeaker;

    std::optional<KNetReplyFrame> HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override
    {
        if (IsRefused (request))
            return Refusal();

        bool handled = true;
        auto reply = HandleFamilyRequest (request, handled);
        if (handled)
            return reply;

        const uint8_t selector = request.PayloadByte (0);
        switch (request.command)
        {
            case kSettingsCommand:
                return HandleSettings (request);

            case kStoreCommand:
                if (selector != kStoreSettings)
                    break;
                memory = live;
                ++stores;
                return Accept();

            case kControlCommand:
                if (selector != kControlReset)
                    break;
                // Back to what the memory holds, as after switching on.
                live = memory;
                ++resets;
                return Accept();

            case kQvzCommand:
                if (selector == kQvzDelayWord)
                    live.qvzDelay = Word32 (request, 1);
                else if (selector == kQvzSensitivityWord)
                    live.qvzSensitivity = Word32 (request, 1);
                else if (selector == kLedSelector)
                    live.ledDisable = request.PayloadByte (1);
                else
                    break;
                return Accept();

            case kCrossoverCommand:
                live.crossoverHz = request.PayloadByte (1);
                return Accept();

            case kFullBandCommand:
                live.fullBand = request.PayloadByte (1);
                return Accept();

            case kRoutingCommand:
                if constexpr (std::is_same_v<decltype (live.routing), RoutingRow>)
                {
                    live.routing = { request.PayloadByte (1), request.PayloadByte (2), request.PayloadByte (3) };
                    return Accept();
                }
                break;

            case kStatusCommand:
                if (selector != kStatusSelector)
                    break;
                return StatusReply();

            default:
                break;
        }
        return VirtualLoudspeaker::HandleAddressedRequest (request, network);
    }

    double MeasurementPeakDb (const MeasurementSetup& setup) const override
    {
        const double level = LevelDb();
        if (! std::isfinite (level))
            return -HUGE_VAL;
        return VirtualLoudspeaker::MeasurementPeakDb (setup) + level;
    }

    // Level, filters and delay; a monitor's bass-management high-pass at its
    // crossover (1 Hz: full band), the half of a crossover whose other half
    // a subwoofer plays.
    std::complex<double> OwnResponse (double hz) const override
    {
        const double level = LevelDb();
        if (! std::isfinite (level))
            return 0.0;
        auto h = std::pow (10.0, level / 20.0) * FilterResponse (hz) * VirtualSubwooferSound::DelayAt (DelayMs() / 1000.0, hz);
        const bool monitor = identity.type == "2" || identity.type == "3";
        if (monitor && live.crossoverHz > 1)
            h *= VirtualSubwooferSound::ResponseAt (VirtualSubwooferSound::HighPassCrossover (live.crossoverHz, kDelayRate), hz, kDelayRate);
        return h;
    }

    // The filter chain slot by slot at the recording's rate, then the delay.
    // A slot the processor could not run (no number, unstable) is passed
    // over here and counted where it arrived.
    void ApplyResponse (std::vector<float>& signal, double sampleRate) const override
    {
        for (const auto& b : live.slots)
            if (! b.IsFlat() && b.IsStable())
                b.Run (signal);
        DelaySignal (signal, live.delaySamples, sampleRate);
    }

    Settings live;
    Settings memory;

private:
    // [10 0E slot t0 t1 t2 t3 t4 00]: selector, slot, five floats, one 00.
    static constexpr size_t kFilterWritePayload = 2 + 5 * 4 + 1;

    std::optional<KNetReplyFrame> HandleSettings (const KNetRequestFrame& request)
    {
        const uint8_t parameter = request.PayloadByte (0);
        const uint8_t selector = request.PayloadByte (1);

        if (parameter == kWriteFilter)
            return WriteFilter (request);
        if (parameter == kReadFilter)
            return ReadFilter (request);

        if (parameter == kLevelParameter && selector == kLevelSelector)
            live.levelWord = Word24 (request, 2);
        else if (parameter == kLevelParameter && selector == kStartupLevelSelector)
            live.startupLevelWord = Word24 (request, 2);
        else if (parameter == kLevelParameter && selector == kOptionalGainSelector)
            live.optionalGainTenths = request.PayloadByte (4);
        else if (parameter == kDelayParameter && selector == kDelaySelector)
            live.delaySamples = Word24 (request, 2);
        else
            return std::nullopt;
        return Accept();
    }

    std::optional<KNetReplyFrame> WriteFilter (const KNetRequestFrame& request)
    {
        const size_t slot = request.PayloadByte (1);
        if (slot >= live.slots.size() || request.payload.size() < kFilterWritePayload)
            return Refusal();

        const Biquad b = TermsAt (request, 2);
        if (! b.IsStable())
            ++unplayableFilterWrites;
        live.slots[slot] = b;
        ++filterWrites;
        return Accept();
    }

    std::optional<KNetReplyFrame> ReadFilter (const KNetRequestFrame& request)
    {
        const size_t slot = request.PayloadByte (1);
        if (slot >= live.slots.size())
            return Refusal();
        ++filterReads;
        return FilterReadReply ((int) slot, live.slots[slot]);
    }
};
