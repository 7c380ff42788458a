#include "VirtualSubwooferGen2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr uint8_t kRefusedStatus = 0x0A;

    const char* const kModels[] = { "K225A", "K226A", "K227A", "K228A", "K229A", "K230A" };

    // [10 0E slot t0 t1 t2 t3 t4 00]: selector, slot, five floats, one 00.
    constexpr size_t kFilterWritePayload = 2 + 5 * 4 + 1;
    // [40 row a b c]
    constexpr size_t kRoutingPayload = 4;
    constexpr size_t kStatusUnusedBytes = 3;

    uint32_t Word24 (const KNetRequestFrame& r, size_t from)
    {
        return ((uint32_t) r.PayloadByte (from) << 16) | ((uint32_t) r.PayloadByte (from + 1) << 8) | r.PayloadByte (from + 2);
    }

    int32_t Word32 (const KNetRequestFrame& r, size_t from)
    {
        const uint32_t w = ((uint32_t) r.PayloadByte (from) << 24) | ((uint32_t) r.PayloadByte (from + 1) << 16)
                         | ((uint32_t) r.PayloadByte (from + 2) << 8) | r.PayloadByte (from + 3);
        int32_t v;
        std::memcpy (&v, &w, sizeof (v));
        return v;
    }

    float FloatAt (const KNetRequestFrame& r, size_t from)
    {
        uint32_t bits = 0;
        for (size_t i = 0; i < 4; ++i)
            bits |= (uint32_t) r.PayloadByte (from + i) << (8 * i);
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    void AppendFloat (std::vector<uint8_t>& data, float f)
    {
        uint32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        for (int i = 0; i < 4; ++i)
            data.push_back ((uint8_t) (bits >> (8 * i)));
    }

    int Key (int command, int selector)
    {
        return command * 512 + selector + 1;
    }
}

bool VirtualSubwooferGen2::IsSubwooferGen2Model (const std::string& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

VirtualSubwooferGen2::VirtualSubwooferGen2 (Identity id)
    : VirtualSubwooferGen2 (std::move (id), Acoustics())
{
}

VirtualSubwooferGen2::VirtualSubwooferGen2 (Identity id, Acoustics a)
    : VirtualLoudspeaker (std::move (id), a)
{
}

void VirtualSubwooferGen2::RefuseRequests (uint8_t command, int selector)
{
    refused.insert (Key (command, selector));
}

bool VirtualSubwooferGen2::IsRefused (const KNetRequestFrame& request) const
{
    return refused.count (Key (request.command, -1)) > 0
        || (! request.payload.empty() && refused.count (Key (request.command, request.payload[0])) > 0);
}

std::optional<KNetReplyFrame> VirtualSubwooferGen2::HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    if (IsRefused (request))
        return KNetReplyFrame { kRefusedStatus, {} };

    const uint8_t selector = request.PayloadByte (0);
    switch (request.command)
    {
        case kSettingsCommand:
            if (auto reply = HandleSettings (request))
                return reply;
            break;

        case kStoreCommand:
            if (selector != kStoreSettings)
                break;
            memory = live;
            ++stores;
            return Accept();

        case kControlCommand:
            if (selector != kControlReset)
                break;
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

        case kAnalogHighPassCommand:
            live.analogHighPass = request.PayloadByte (1);
            return Accept();

        case kFullBandCommand:
            live.fullBand = request.PayloadByte (1);
            return Accept();

        case kLfeGainCommand:
            live.lfeGain = request.PayloadByte (1);
            return Accept();

        case kMultiChannelCommand:
            live.multiChannel = request.PayloadByte (1);
            return Accept();

        case kRoutingCommand:
            if (request.payload.size() < kRoutingPayload || selector > 1)
                return KNetReplyFrame { kRefusedStatus, {} };
            live.routing[selector] = { request.PayloadByte (1), request.PayloadByte (2), request.PayloadByte (3) };
            return Accept();

        case kStatusCommand:
        {
            if (selector != kStatusSelector)
                break;
            std::vector<uint8_t> data (statusBytes.begin(), statusBytes.end());
            data.insert (data.end(), kStatusUnusedBytes, 0);
            data.push_back (statusValueTenths);
            return Accept (std::move (data));
        }

        default:
            break;
    }
    return VirtualLoudspeaker::HandleAddressedRequest (request, network);
}

std::optional<KNetReplyFrame> VirtualSubwooferGen2::HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    if (request.command == kBroadcast04Command)
        ++broadcast04;
    return VirtualLoudspeaker::HandleBroadcast (request, network);
}

std::optional<KNetReplyFrame> VirtualSubwooferGen2::HandleSettings (const KNetRequestFrame& request)
{
    const uint8_t parameter = request.PayloadByte (0);
    const uint8_t selector = request.PayloadByte (1);

    if (parameter == kWriteFilter)
    {
        if (selector >= kSlotCount || request.payload.size() < kFilterWritePayload)
            return KNetReplyFrame { kRefusedStatus, {} };
        Biquad b;
        for (size_t i = 0; i < b.terms.size(); ++i)
            b.terms[i] = FloatAt (request, 2 + 4 * i);
        if (! b.IsStable())
            ++unplayableFilterWrites;
        live.slots[selector] = b;
        ++filterWrites;
        return Accept();
    }
    if (parameter == kReadFilter)
    {
        if (selector >= kSlotCount)
            return KNetReplyFrame { kRefusedStatus, {} };
        ++filterReads;
        std::vector<uint8_t> data { selector, kReadFilter, 0x00,
                                    (uint8_t) (reportedSampleRate >> 16), (uint8_t) (reportedSampleRate >> 8), (uint8_t) reportedSampleRate };
        for (float t : live.slots[selector].terms)
            AppendFloat (data, t);
        return Accept (std::move (data));
    }

    if (parameter == kLevelParameter && selector == kLevelSelector)
        live.levelWord = Word24 (request, 2);
    else if (parameter == kLevelParameter && selector == kStartupLevelSelector)
        live.startupLevelWord = Word24 (request, 2);
    else if (parameter == kLevelParameter && selector == kOptionalGainSelector)
        live.optionalGainTenths = request.PayloadByte (4);
    else if (parameter == kDelayParameter && selector == 0x00)
        live.delaySamples = Word24 (request, 2);
    else
        return std::nullopt;
    return Accept();
}

// ---- inspection and sound -----------------------------------------------------------

VirtualSubwooferSound::Peaking VirtualSubwooferGen2::NotchAt (int slot) const
{
    const auto& b = Slot (slot);
    if (! b.IsStable())
        return {};
    return VirtualSubwooferSound::DecodeFloatTerms (b.terms, kFilterRate);
}

double VirtualSubwooferGen2::LevelDb() const
{
    if (live.levelWord == 0)
        return -HUGE_VAL;
    return 20.0 * std::log10 (live.levelWord / (double) kFullScaleGain);
}

std::vector<VirtualSubwooferSound::Section> VirtualSubwooferGen2::Chain (double sampleRate) const
{
    // The notches run at 12 kHz; heard at another rate they are the same
    // peaking filters designed for that rate. A slot it could not run
    // (unstable terms) is passed over here and counted where it arrived.
    std::vector<VirtualSubwooferSound::Section> chain;
    for (int i = 0; i < kSlotCount; ++i)
    {
        const auto section = VirtualSubwooferSound::PeakingSection (NotchAt (i), sampleRate);
        if (! section.IsFlat())
            chain.push_back (section);
    }
    const auto lowPass = VirtualSubwooferSound::LowPassCrossover ((double) live.crossoverHz, sampleRate);
    chain.insert (chain.end(), lowPass.begin(), lowPass.end());
    return chain;
}

double VirtualSubwooferGen2::FilterResponseDb (double hz) const
{
    return 20.0 * std::log10 (std::abs (VirtualSubwooferSound::ResponseAt (Chain (kDelayRate), hz, kDelayRate)));
}

std::complex<double> VirtualSubwooferGen2::ToneAtMicrophone (double hz, double microphoneFullScaleSpl) const
{
    const double level = LevelDb();
    if (! std::isfinite (level) || GetMasterGain() <= 0.0)
        return 0.0;
    const double spreadDb = 20.0 * std::log10 (std::max (acoustics.distanceM, 0.1));
    const double db = acoustics.sensitivityDb + 20.0 * std::log10 (GetMasterGain()) + acoustics.levelDb + level - spreadDb
                      - microphoneFullScaleSpl;
    const double seconds = acoustics.distanceM / VirtualSubwooferSound::kSpeedOfSoundMs + DelayMs() / 1000.0;
    return std::pow (10.0, db / 20.0) * VirtualSubwooferSound::ResponseAt (Chain (kDelayRate), hz, kDelayRate)
           * VirtualSubwooferSound::DelayAt (seconds, hz);
}

double VirtualSubwooferGen2::MeasurementPeakDb (const MeasurementSetup& setup) const
{
    const double level = LevelDb();
    if (! std::isfinite (level))
        return -HUGE_VAL;
    return VirtualLoudspeaker::MeasurementPeakDb (setup) + level;
}

void VirtualSubwooferGen2::ApplyResponse (std::vector<float>& signal, double sampleRate) const
{
    VirtualSubwooferSound::Run (Chain (sampleRate), signal);
    VirtualSubwooferSound::Delay (signal, DelayMs() / 1000.0, sampleRate);
}
