#include "VirtualThreewayGen2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kDelayRate = 48000.0;   // delays travel as samples at 48 kHz

    const char* const kModels[] = { "K205B", "K206A", "K207A", "K208A" };

    // [10 0E slot t0 t1 t2 t3 t4 00]: selector, slot, five floats, one 00.
    constexpr size_t kFilterWritePayload = 2 + 5 * 4 + 1;

    constexpr size_t kStatusBytes = 8;
    constexpr size_t kStatusUnusedBytes = 3;
    constexpr int kStoredSwitchByte = 3;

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

    void RunBiquad (const VirtualThreewayGen2::Biquad& b, std::vector<double>& signal)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& s : signal)
        {
            const double x0 = s;
            const double y0 = b.terms[0] * x0 + b.terms[1] * x1 + b.terms[2] * x2 + b.terms[3] * y1 + b.terms[4] * y2;
            x2 = x1;
            x1 = x0;
            y2 = y1;
            y1 = y0;
            s = y0;
        }
    }
}

bool VirtualThreewayGen2::IsThreewayGen2Model (const std::string& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

VirtualThreewayGen2::VirtualThreewayGen2 (Identity id)
    : VirtualThreewayGen2 (std::move (id), Acoustics())
{
}

VirtualThreewayGen2::VirtualThreewayGen2 (Identity id, Acoustics a)
    : VirtualLoudspeaker (std::move (id), a)
{
}

void VirtualThreewayGen2::RefuseRequests (uint8_t command, int selector)
{
    refused.insert (Key (command, selector));
}

bool VirtualThreewayGen2::IsRefused (const KNetRequestFrame& request) const
{
    return refused.count (Key (request.command, -1)) > 0
        || (! request.payload.empty() && refused.count (Key (request.command, request.payload[0])) > 0);
}

std::optional<KNetReplyFrame> VirtualThreewayGen2::HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    if (IsRefused (request))
        return KNetReplyFrame { kRefusedStatus, {} };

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
            live.routing = { request.PayloadByte (1), request.PayloadByte (2), request.PayloadByte (3) };
            return Accept();

        case kGroupDelayCommand:
            live.groupDelayMode = request.PayloadByte (1);
            return Accept();

        case kExtensionCrossoverCommand:
            live.extensionCrossoverHz = Word24 (request, 1);
            return Accept();

        case kStatusCommand:
            if (selector != kStatusSelector)
                break;
            return StatusReply();

        default:
            break;
    }
    return VirtualLoudspeaker::HandleAddressedRequest (request, network);
}

std::optional<KNetReplyFrame> VirtualThreewayGen2::HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    if (request.command == kBroadcast04Command)
        ++broadcast04;
    return VirtualLoudspeaker::HandleBroadcast (request, network);
}

std::optional<KNetReplyFrame> VirtualThreewayGen2::HandleSettings (const KNetRequestFrame& request)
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
    else if (parameter == kDelayParameter && selector == 0x00)
        live.delaySamples = Word24 (request, 2);
    else
        return std::nullopt;
    return Accept();
}

std::optional<KNetReplyFrame> VirtualThreewayGen2::WriteFilter (const KNetRequestFrame& request)
{
    const int slot = request.PayloadByte (1);
    if (slot >= kSlotCount || request.payload.size() < kFilterWritePayload)
        return KNetReplyFrame { kRefusedStatus, {} };

    Biquad b;
    for (size_t i = 0; i < b.terms.size(); ++i)
        b.terms[i] = FloatAt (request, 2 + 4 * i);
    if (! b.IsStable())
        ++unplayableFilterWrites;
    live.slots[(size_t) slot] = b;
    ++filterWrites;
    return Accept();
}

std::optional<KNetReplyFrame> VirtualThreewayGen2::ReadFilter (const KNetRequestFrame& request)
{
    const int slot = request.PayloadByte (1);
    if (slot >= kSlotCount)
        return KNetReplyFrame { kRefusedStatus, {} };
    ++filterReads;

    std::vector<uint8_t> data { (uint8_t) slot, kReadFilter, 0x00,
                                (uint8_t) (reportedSampleRate >> 16), (uint8_t) (reportedSampleRate >> 8), (uint8_t) reportedSampleRate };
    for (float t : live.slots[(size_t) slot].terms)
        AppendFloat (data, t);
    return Accept (std::move (data));
}

KNetReplyFrame VirtualThreewayGen2::StatusReply() const
{
    std::vector<uint8_t> data (kStatusBytes + kStatusUnusedBytes + 1, 0);
    if (storedSettingsSwitch)
        data[kStoredSwitchByte] |= 0x01;
    data.back() = statusValueTenths;
    return Accept (std::move (data));
}

// ---- inspection -------------------------------------------------------------------------

const VirtualThreewayGen2::Biquad& VirtualThreewayGen2::Slot (int slot) const
{
    return live.slots.at ((size_t) slot);
}

VirtualThreewayGen2::NotchReading VirtualThreewayGen2::NotchAt (int index) const
{
    const auto& b = Slot (kFirstNotchSlot + index);
    NotchReading r;
    if (b.IsFlat())
        return r;
    r.flat = false;

    // A normalised peaking filter: 1 + a2 = 2 / a0, cos w0 = -a1 / (1 + a2),
    // b0 - b2 = 2 alpha A / a0, a0 = 1 + alpha / A.
    const double b0 = b.terms[0], b2 = b.terms[2], a1 = -b.terms[3], a2 = -b.terms[4];
    const double a0 = 2.0 / (1.0 + a2);
    const double alphaOverA = a0 - 1.0;
    const double alphaTimesA = (b0 - b2) * a0 / 2.0;
    const double w0 = std::acos (std::clamp (-a1 / (1.0 + a2), -1.0, 1.0));
    const double alpha = std::sqrt (alphaTimesA * alphaOverA);
    r.gainDb = 20.0 * std::log10 (alphaTimesA / alphaOverA);
    r.frequency = w0 * kProcessingRate / (2.0 * kPi);
    r.q = std::sin (w0) / (2.0 * alpha);
    return r;
}

double VirtualThreewayGen2::LowShelfGainDb (int index) const
{
    const auto& t = Slot (index).terms;
    return 20.0 * std::log10 (std::fabs ((t[0] + t[1] + t[2]) / (1.0 - t[3] - t[4])));
}

double VirtualThreewayGen2::HighShelfGainDb (int index) const
{
    const auto& t = Slot (kFirstHighShelfSlot + index).terms;
    return 20.0 * std::log10 (std::fabs ((t[0] - t[1] + t[2]) / (1.0 + t[3] - t[4])));
}

double VirtualThreewayGen2::FilterResponseDb (double hz) const
{
    double sum = 0.0;
    for (const auto& b : live.slots)
        if (! b.IsFlat())
            sum += b.ResponseDb (hz, kProcessingRate);
    return sum;
}

double VirtualThreewayGen2::LevelDb() const
{
    if (live.levelWord == 0)
        return -HUGE_VAL;
    return 20.0 * std::log10 (live.levelWord / (double) kFullScaleGain);
}

// ---- what the microphone hears ------------------------------------------------------------

double VirtualThreewayGen2::MeasurementPeakDb (const MeasurementSetup& setup) const
{
    const double level = LevelDb();
    if (! std::isfinite (level))
        return -HUGE_VAL;
    return VirtualLoudspeaker::MeasurementPeakDb (setup) + level;
}

void VirtualThreewayGen2::ApplyResponse (std::vector<float>& signal, double sampleRate) const
{
    // The processor runs at 96 kHz: the recording's rate is brought up by a
    // whole factor (linear steps), filtered there and taken down again.
    const bool anyFilter = std::any_of (live.slots.begin(), live.slots.end(),
                                        [] (const Biquad& b) { return ! b.IsFlat() && b.IsStable(); });
    if (anyFilter && ! signal.empty())
    {
        const int factor = std::max (1, (int) std::lround (kProcessingRate / sampleRate));
        std::vector<double> fast (signal.size() * (size_t) factor);
        for (size_t i = 0; i < signal.size(); ++i)
        {
            const double from = signal[i], to = i + 1 < signal.size() ? signal[i + 1] : signal[i];
            for (int k = 0; k < factor; ++k)
                fast[i * (size_t) factor + (size_t) k] = from + (to - from) * k / factor;
        }
        for (const auto& b : live.slots)
            if (! b.IsFlat() && b.IsStable())
                RunBiquad (b, fast);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = (float) fast[i * (size_t) factor];
    }

    const auto shift = (size_t) std::llround (live.delaySamples * sampleRate / kDelayRate);
    if (shift == 0)
        return;
    if (shift >= signal.size())
    {
        std::fill (signal.begin(), signal.end(), 0.0f);
        return;
    }
    std::move_backward (signal.begin(), signal.end() - (long) shift, signal.end());
    std::fill (signal.begin(), signal.begin() + (long) shift, 0.0f);
}
