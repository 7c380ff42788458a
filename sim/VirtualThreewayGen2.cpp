/*
 * Adds to the generation-2 family what a three-way monitor does differently: two further settings
 * commands and a filter path at 96 kHz. Requests write into the live settings, and ApplyResponse
 * reads the live filter slots and delay when a measurement is rendered. Nothing here touches what
 * the memory keeps.
 */
#include "VirtualThreewayGen2.h"

#include <algorithm>
#include <cmath>

namespace
{
    const char* const kModels[] = { "K205B", "K206A", "K207A", "K208A" };

    constexpr uint8_t kStoredSwitchBit = 0x01;   // of status byte 3
}

bool VirtualThreewayGen2::IsThreewayGen2Model (const std::string& model)
{
    return IsModelIn (model, kModels);
}

VirtualThreewayGen2::VirtualThreewayGen2 (Identity id, Acoustics a)
    : VirtualGen2Family (std::move (id), a, kProcessingRate, kStoredSwitchBit)
{
}

std::optional<KNetReplyFrame> VirtualThreewayGen2::HandleFamilyRequest (const KNetRequestFrame& request, bool& handled)
{
    // Set first and taken back in the default case, because an empty reply alone would not tell an
    // unknown command from an unanswered one.
    handled = true;
    switch (request.command)
    {
        case kGroupDelayCommand:
            live.groupDelayMode = request.PayloadByte (1);
            return Accept();

        case kExtensionCrossoverCommand:
            live.extensionCrossoverHz = Word24 (request, 1);
            return Accept();

        default:
            handled = false;
            return std::nullopt;
    }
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
            // With a factor of 2, samples 0 and 1 become 0, 0.5, 1, 1: the last sample has no
            // successor and is held.
            const double from = signal[i], to = i + 1 < signal.size() ? signal[i + 1] : signal[i];
            for (int k = 0; k < factor; ++k)
                fast[i * (size_t) factor + (size_t) k] = from + (to - from) * k / factor;
        }
        // An unstable slot is skipped, since its output would grow without bound.
        for (const auto& b : live.slots)
            if (! b.IsFlat() && b.IsStable())
                b.Run (fast);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = (float) fast[i * (size_t) factor];
    }

    DelaySignal (signal, live.delaySamples, sampleRate);
}
