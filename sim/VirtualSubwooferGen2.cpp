/*
 * Answers the requests particular to this subwoofer and works out its sound from the live
 * settings. HandleFamilyRequest stores the values it is sent, and the base class supplies the
 * slots, level and delay. Chain decodes the slots into peaking filters and adds the crossover
 * low-pass; the tone calculation and the rendered signal both build on it, so a change there
 * affects both.
 */
#include "VirtualSubwooferGen2.h"

#include <algorithm>
#include <cmath>

namespace
{
    const char* const kModels[] = { "K225A", "K226A", "K227A", "K228A", "K229A", "K230A" };

    // [40 row a b c]
    constexpr size_t kRoutingPayload = 4;
    // Its status bytes are set as a whole; no switch of its own sets a bit.
    constexpr uint8_t kNoStoredSwitchBit = 0x00;
}

bool VirtualSubwooferGen2::IsSubwooferGen2Model (const std::string& model)
{
    return IsModelIn (model, kModels);
}

VirtualSubwooferGen2::VirtualSubwooferGen2 (Identity id, Acoustics a)
    : VirtualGen2Family (std::move (id), a, kFilterRate, kNoStoredSwitchBit)
{
}

std::optional<KNetReplyFrame> VirtualSubwooferGen2::HandleFamilyRequest (const KNetRequestFrame& request, bool& handled)
{
    // Set in advance for the cases below. The default case clears it, so the caller can tell an
    // unknown command from an answered one.
    handled = true;
    const uint8_t selector = request.PayloadByte (0);
    switch (request.command)
    {
        case kAnalogHighPassCommand:
            live.analogHighPass = request.PayloadByte (1);
            return Accept();

        case kLfeGainCommand:
            live.lfeGain = request.PayloadByte (1);
            return Accept();

        case kMultiChannelCommand:
            live.multiChannel = request.PayloadByte (1);
            return Accept();

        case kRoutingCommand:
            // There are two routing rows, so a selector above 1 would index past them. The payload
            // must hold the row and its three bytes: 01 01 01 00 sets row 1 to 01 01 00.
            if (request.payload.size() < kRoutingPayload || selector > 1)
                return Refusal();
            live.routing[selector] = { request.PayloadByte (1), request.PayloadByte (2), request.PayloadByte (3) };
            return Accept();

        default:
            handled = false;
            return std::nullopt;
    }
}

// ---- inspection and sound -----------------------------------------------------------

VirtualSubwooferSound::Peaking VirtualSubwooferGen2::NotchAt (int slot) const
{
    const auto& b = Slot (slot);
    if (! b.IsStable())
        return {};
    // The terms fix a frequency only relative to their own rate, so they are decoded at 12 kHz
    // wherever they are played later: an angle of pi / 100 per sample is 60 Hz here, but would
    // read as 240 Hz at 48 kHz.
    return VirtualSubwooferSound::DecodeFloatTerms (b.terms, kFilterRate);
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
    // The chain must be designed and evaluated at the same rate, or its filters would appear at
    // shifted frequencies.
    return 20.0 * std::log10 (std::abs (VirtualSubwooferSound::ResponseAt (Chain (kDelayRate), hz, kDelayRate)));
}

std::complex<double> VirtualSubwooferGen2::OwnResponse (double hz) const
{
    // A silent level gives zero pressure. Otherwise the level scales the filter response and the
    // delay turns only its phase.
    const double level = LevelDb();
    if (! std::isfinite (level))
        return 0.0;
    return std::pow (10.0, level / 20.0) * VirtualSubwooferSound::ResponseAt (Chain (kDelayRate), hz, kDelayRate)
           * VirtualSubwooferSound::DelayAt (DelayMs() / 1000.0, hz);
}

std::complex<double> VirtualSubwooferGen2::ToneAtMicrophone (double hz, double microphoneFullScaleSpl) const
{
    // Timed from the sound leaving the drivers.
    return PlayedAtMicrophone (hz, microphoneFullScaleSpl) * VirtualSubwooferSound::DelayAt (-ProcessingLatencySeconds(), hz);
}

void VirtualSubwooferGen2::ApplyResponse (std::vector<float>& signal, double sampleRate) const
{
    // The level is not applied to the samples here, only the filters and the delay.
    VirtualSubwooferSound::Run (Chain (sampleRate), signal);
    VirtualSubwooferSound::Delay (signal, DelayMs() / 1000.0, sampleRate);
}
