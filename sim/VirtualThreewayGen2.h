#pragma once

#include "VirtualGen2Loudspeaker.h"

#include <array>
#include <cstdint>
#include <string>

// What a generation-2 three-way monitor runs with, and what its memory keeps:
// two low shelves, two high shelves and sixteen notches, and more.
struct VirtualThreewayGen2Settings : VirtualGen2Settings<20>
{
    int groupDelayMode = 2;            // 1 off, 2 on
    uint32_t extensionCrossoverHz = 1; // 1: no woofer system takes the low end

    bool operator== (const VirtualThreewayGen2Settings& o) const
    {
        return VirtualGen2Settings<20>::operator== (o) && groupDelayMode == o.groupDelayMode
               && extensionCrossoverHz == o.extensionCrossoverHz;
    }
};

// A generation-2 three-way monitor on the simulated bus. It keeps what it is
// sent (twenty filter slots of five floating-point terms run at 96 kHz,
// level, delay, optional gain, crossover, bass-extension crossover, group
// delay compensation, input routing, QVZ, LED, start-up level), keeps a
// memory that the store request fills and the reset brings back, answers
// the status and filter reads from what it holds, and plays the measurement
// through its filters, level and delay.
//
// Filter indexes: low shelves 0 and 1, high shelves 0 and 1, notches 0 to
// 15; slots 0 to 19 on the bus.
class VirtualThreewayGen2 final : public VirtualGen2Family<VirtualThreewayGen2Settings>
{
public:
    using Settings = VirtualThreewayGen2Settings;

    static constexpr int kNotchCount = 16;
    static constexpr int kSlotCount = Settings::kSlotCount;
    static constexpr double kProcessingRate = 96000.0;
    static_assert (kSlotCount == 2 * kShelfCount + kNotchCount);

    static constexpr uint8_t kGroupDelayCommand = 0x43;
    static constexpr uint8_t kExtensionCrossoverCommand = 0x4B;

    // The Model texts of the generation-2 three-way monitors.
    static bool IsThreewayGen2Model (const std::string& model);

    explicit VirtualThreewayGen2 (Identity identity, Acoustics acoustics = Acoustics());

protected:
    std::optional<KNetReplyFrame> HandleFamilyRequest (const KNetRequestFrame& request, bool& handled) override;
    void ApplyResponse (std::vector<float>& signal, double sampleRate) const override;
};
