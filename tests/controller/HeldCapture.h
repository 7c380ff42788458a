#pragma once

#include "support/SimBus.h"
#include "support/WaitFor.h"

#include "network/kesKNetEngine.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/VirtualLoudspeaker.h"

#include <atomic>
#include <thread>

// A loudspeaker whose measurement holds the bus until the test lets it go,
// as a recording of several seconds holds it.
class BusHoldingLoudspeaker final : public VirtualLoudspeaker
{
public:
    using VirtualLoudspeaker::VirtualLoudspeaker;

    std::vector<float> RenderMeasurement (const MeasurementSetup& setup) const override
    {
        playing.signal();
        released.wait (kStateDeadlineMs);
        return std::vector<float> ((size_t) setup.sampleCount, 0.1f);
    }

    mutable juce::WaitableEvent playing { true }, released { true };
};

// A measurement capture on a thread of its own, holding the bus from Start
// until Release (or the end of the object).
class HeldCapture
{
public:
    static constexpr uint8_t kAddress = 0x70;

    HeldCapture (SimulatedKNetNetwork& n, kesKNetEngine& e) : network (n), engine (e)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = 2999999;
        speaker = &network.Add<BusHoldingLoudspeaker> (identity);
        speaker->SetBusAddress (kAddress);
        speaker->acoustics.captureReports = 300;
    }

    ~HeldCapture()
    {
        Release();
        network.RemoveDevice (*speaker);
    }

    // True once the capture holds the bus.
    bool Start()
    {
        worker = std::thread ([this]
        {
            KNetMessage message;
            SimBus::Build (message, SimBus::CaptureRequest (kAddress));
            engine.Transact (message);
            ended = true;
        });
        return speaker->playing.wait (kStateDeadlineMs);
    }

    void Release()
    {
        speaker->released.signal();
        if (worker.joinable())
            worker.join();
    }

    bool HasEnded() const { return ended.load(); }

private:
    SimulatedKNetNetwork& network;
    kesKNetEngine& engine;
    BusHoldingLoudspeaker* speaker = nullptr;
    std::thread worker;
    std::atomic<bool> ended { false };
};
