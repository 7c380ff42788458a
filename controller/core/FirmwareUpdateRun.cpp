#include "FirmwareUpdateRun.h"

#include "network/AdapterDevice.h"
#include "network/Clock.h"
#include "network/FirmwareUpdaterGen2.h"

#include <cmath>

namespace
{
    constexpr double kIndefiniteProgress = -1.0;

    // Lifts the pause however the update ends.
    class ServicePause
    {
    public:
        explicit ServicePause (AdapterDevice* a) noexcept : adapter (a)
        {
            if (adapter != nullptr)
                adapter->SetBusy (true);
        }
        ~ServicePause() { Lift(); }
        ServicePause (const ServicePause&) = delete;
        ServicePause& operator= (const ServicePause&) = delete;

        void Lift() noexcept
        {
            if (adapter != nullptr)
                adapter->SetBusy (false);
            adapter = nullptr;
        }

    private:
        AdapterDevice* adapter;
    };

    void Wait (Clock& clock, int milliseconds, const FirmwareUpdateProgress& progress)
    {
        // The bus's clock: the device's restart is measured in the same time
        // as the update's own pauses.
        const double end = clock.NowMs() + milliseconds;
        while (! progress.ShouldCancel())
        {
            const double remaining = end - clock.NowMs();
            if (remaining <= 0.0)
                break;
            clock.SleepMs ((int) std::ceil (juce::jmin (remaining, (double) FirmwareUpdateRun::kWaitSliceMs)));
        }
    }
}

bool FirmwareUpdateRun::WithServicePaused (AdapterDevice* busyAdapter, Clock& clock, const Update& update,
                                           FirmwareUpdateProgress& progress)
{
    // Keeps the service pass and the adapter's ping off the bus while the
    // device takes its image and restarts.
    ServicePause pause (busyAdapter);
    const bool updated = update != nullptr && update (progress);

    Wait (clock, kSettleMs, progress);

    progress.SetStatusMessage (kAlmostDoneText);
    pause.Lift();

    progress.SetProgress (kIndefiniteProgress);
    Wait (clock, kFinishMs, progress);
    return updated;
}

bool FirmwareUpdateRun::UpdateAdapter (AdapterDevice& adapter, FirmwareUpdateProgress& progress)
{
    juce::String status;
    if (adapter.CheckFirmwareUpdate (status) == FirmwareUpdaterGen2::kCheckNoImage && adapter.IsOnline())
    {
        juce::Logger::writeToLog ("\tAdapter firmware left as it is: " + status);
        return true;
    }
    return adapter.UpdateFirmware (&progress);
}
