#include "VirtualWooferExtensionGen2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double kPi = 3.14159265358979323846;

    const char* const kModels[] = { "K236A", "K237A" };

    // Selector, index, five floats; slot writes carry one more 00.
    constexpr size_t kTermsPayload = 2 + 5 * 4;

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

    int Key (int command, int selector)
    {
        return command * 512 + selector + 1;
    }
}

bool VirtualWooferExtensionGen2::IsWooferExtensionGen2Model (const std::string& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

VirtualWooferExtensionGen2::VirtualWooferExtensionGen2 (Identity id)
    : VirtualWooferExtensionGen2 (std::move (id), Acoustics())
{
}

VirtualWooferExtensionGen2::VirtualWooferExtensionGen2 (Identity id, Acoustics a)
    : VirtualLoudspeaker (std::move (id), a)
{
}

void VirtualWooferExtensionGen2::RefuseRequests (uint8_t command, int selector)
{
    refused.insert (Key (command, selector));
}

bool VirtualWooferExtensionGen2::IsRefused (const KNetRequestFrame& request) const
{
    return refused.count (Key (request.command, -1)) > 0
        || (! request.payload.empty() && refused.count (Key (request.command, request.payload[0])) > 0);
}

std::optional<KNetReplyFrame> VirtualWooferExtensionGen2::HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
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

        case kExtensionCrossoverCommand:
            live.extensionCrossoverHz = Word24 (request, 1);
            return Accept();

        case kFullBandCommand:
            live.fullBand = request.PayloadByte (1);
            return Accept();

        case kRoutingCommand:
            live.routing = { request.PayloadByte (1), request.PayloadByte (2), request.PayloadByte (3) };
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

std::optional<KNetReplyFrame> VirtualWooferExtensionGen2::HandleSettings (const KNetRequestFrame& request)
{
    const uint8_t parameter = request.PayloadByte (0);
    const uint8_t selector = request.PayloadByte (1);

    if (parameter == kWriteFilter || parameter == kWriteBwBank || parameter == kWriteFwBank)
        return WriteTerms (request);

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

std::optional<KNetReplyFrame> VirtualWooferExtensionGen2::WriteTerms (const KNetRequestFrame& request)
{
    const uint8_t parameter = request.PayloadByte (0);
    const int index = request.PayloadByte (1);
    const bool slot = parameter == kWriteFilter;
    // A slot write ends with one 00 byte; the bank writes do not.
    const size_t expected = kTermsPayload + (slot ? 1 : 0);
    const int count = slot ? kSlotCount : kBankSize;
    if (index >= count || request.payload.size() != expected)
        return KNetReplyFrame { kRefusedStatus, {} };

    Biquad b;
    for (size_t i = 0; i < b.terms.size(); ++i)
        b.terms[i] = FloatAt (request, 2 + 4 * i);
    if (! b.IsStable())
        ++unplayableWrites;

    if (slot)
    {
        live.slots[(size_t) index] = b;
        ++filterWrites;
    }
    else
    {
        (parameter == kWriteBwBank ? live.bw : live.fw)[(size_t) index] = b;
        ++bankWrites;
    }
    return Accept();
}

KNetReplyFrame VirtualWooferExtensionGen2::StatusReply() const
{
    std::vector<uint8_t> data (kStatusBytes + kStatusUnusedBytes + 1, 0);
    if (storedSettingsSwitch)
        data[kStoredSwitchByte] |= kStoredSwitchBit;
    data.back() = statusValueTenths;
    return Accept (std::move (data));
}

// ---- inspection -------------------------------------------------------------------------

const VirtualWooferExtensionGen2::Biquad& VirtualWooferExtensionGen2::Slot (int slot) const
{
    return live.slots.at ((size_t) slot);
}

const VirtualWooferExtensionGen2::Biquad& VirtualWooferExtensionGen2::BwEntry (int index) const
{
    return live.bw.at ((size_t) index);
}

const VirtualWooferExtensionGen2::Biquad& VirtualWooferExtensionGen2::FwEntry (int index) const
{
    return live.fw.at ((size_t) index);
}

VirtualWooferExtensionGen2::NotchReading VirtualWooferExtensionGen2::NotchAt (int index) const
{
    const auto& b = Slot (kFirstNotchSlot + index);
    NotchReading r;
    if (b.IsFlat())
        return r;
    r.flat = false;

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

double VirtualWooferExtensionGen2::LevelDb() const
{
    if (live.levelWord == 0)
        return -HUGE_VAL;
    return 20.0 * std::log10 (live.levelWord / (double) kFullScaleGain);
}

// ---- what the microphone hears ------------------------------------------------------------

double VirtualWooferExtensionGen2::MeasurementPeakDb (const MeasurementSetup& setup) const
{
    const double level = LevelDb();
    if (! std::isfinite (level))
        return -HUGE_VAL;
    return VirtualLoudspeaker::MeasurementPeakDb (setup) + level;
}

void VirtualWooferExtensionGen2::ApplyResponse (std::vector<float>& signal, double sampleRate) const
{
    for (const auto& b : live.slots)
    {
        if (b.IsFlat() || ! b.IsStable())
            continue;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& s : signal)
        {
            const double x0 = s;
            const double y0 = b.terms[0] * x0 + b.terms[1] * x1 + b.terms[2] * x2 + b.terms[3] * y1 + b.terms[4] * y2;
            x2 = x1;
            x1 = x0;
            y2 = y1;
            y1 = y0;
            s = (float) y0;
        }
    }

    const auto shift = (size_t) std::llround (live.delaySamples * sampleRate / kProcessingRate);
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
