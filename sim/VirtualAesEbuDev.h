#pragma once

#include "VirtualLoudspeaker.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

// The AES/EBU multichannel interface on the simulated bus. It keeps what it
// is sent: the channels summed onto the subwoofer link ([a 40 00 mode 00
// mask]), the LFE channel of the link ([a 40 01 mode 00 mask]), the LFE
// routing ([a 11 mode channels]), the LFE crossover ([a 10 03 04 hz hz hz]),
// the power-saving delay ([a 3A 01 ...]); the store request [a 15 33 00]
// copies that into its memory. It takes part in discovery, identity and
// pings like every loudspeaker and plays no sound of its own.
//
// Channel masks: bit k stands for channel k + 1 in the order 1A, 1B, 2A,
// 2B, 3A, 3B, 4A, 4B.
class VirtualAesEbuDev final : public VirtualLoudspeaker
{
public:
    static constexpr uint8_t kRoutingCommand = 0x40;
    static constexpr uint8_t kSumLink = 0x00;
    static constexpr uint8_t kLfeLink = 0x01;
    static constexpr uint8_t kRoutedMode = 0x02;
    static constexpr uint8_t kClearedMode = 0x00;
    static constexpr uint8_t kLfeRoutingCommand = 0x11;
    static constexpr uint8_t kSettingsCommand = 0x10;
    static constexpr uint8_t kCrossoverParameter = 0x03;
    static constexpr uint8_t kLfeCrossoverSelector = 0x04;
    static constexpr uint8_t kQvzCommand = 0x3A;
    static constexpr uint8_t kQvzDelayWord = 0x01;
    static constexpr uint8_t kStoreCommand = 0x15;
    static constexpr uint8_t kStoreSettings = 0x33;

    // The Model text of the interface.
    static bool IsAesEbuDevModel (const std::string& model);

    struct Link
    {
        uint8_t mode = kClearedMode;   // 02 routed, 00 cleared
        uint8_t mask = 0;

        bool operator== (const Link& o) const noexcept { return mode == o.mode && mask == o.mask; }
    };

    struct Settings
    {
        Link sum;                        // channels summed onto the link
        Link lfe;                        // the LFE channel on the link
        uint8_t lfeRoutingMode = 0;      // 0 plain, 1 redirected, 2 +10 dB
        uint8_t lfeRoutingChannels = 0;
        uint32_t lfeCrossoverHz = 0;
        int32_t qvzDelay = 0;

        bool operator== (const Settings& o) const
        {
            return sum == o.sum && lfe == o.lfe && lfeRoutingMode == o.lfeRoutingMode
                   && lfeRoutingChannels == o.lfeRoutingChannels && lfeCrossoverHz == o.lfeCrossoverHz && qvzDelay == o.qvzDelay;
        }
    };

    explicit VirtualAesEbuDev (Identity identity);
    VirtualAesEbuDev (Identity identity, Acoustics acoustics);

    // ---- inspection ---------------------------------------------------------

    const Settings& Live() const noexcept { return live; }
    const Settings& Memory() const noexcept { return memory; }

    // The channels the link carries now: summed, and as LFE (0 while cleared).
    uint8_t SummedChannels() const noexcept { return live.sum.mode == kRoutedMode ? live.sum.mask : 0; }
    uint8_t LfeChannels() const noexcept { return live.lfe.mode == kRoutedMode ? live.lfe.mask : 0; }
    bool IsLinkCleared() const noexcept { return live.sum.mode == kClearedMode && live.lfe.mode == kClearedMode; }

    int GetStores() const noexcept { return stores; }

    // The interface has no switch: it always starts with its memory.
    bool IsStoredSwitchOn() const override { return true; }
    void PowerCycle() override
    {
        VirtualLoudspeaker::PowerCycle();
        live = memory;
    }
    int GetRoutingRequests() const noexcept { return routingRequests; }

    void RefuseRequests (uint8_t command, int selector = -1);
    void AcceptAllRequests() { refused.clear(); }

protected:
    std::optional<KNetReplyFrame> HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;
    // The interface has no loudspeaker: a measurement records silence.
    double MeasurementPeakDb (const MeasurementSetup&) const override;

private:
    bool IsRefused (const KNetRequestFrame& request) const;

    Settings live;
    Settings memory;
    int stores = 0;
    int routingRequests = 0;
    std::set<int> refused;
};
