/*
 * Builds the firmware update requests a page hands over; nothing is updated here. Each request
 * pairs a run with a flag that both share, and the run, once started, reaches the controller
 * through its door, calls the updater and stores its result in the flag.
 */
#include "FirmwareRuns.h"

#include "CalibrationRunWork.h"
#include "MainController.h"

#include "controller/window/BusSide.h"
#include "network/FirmwareUpdateProgress.h"

namespace
{
    // What the updaters report, published for the page through the run's
    // progress; the page's stop is the updaters' cancel.
    class PublishedUpdateProgress final : public FirmwareUpdateProgress
    {
    public:
        explicit PublishedUpdateProgress (ControllerUi::Progress& p) : progress (p) {}

        void SetProgress (double fraction) override { progress.SetProgress (fraction); }
        void SetStatusMessage (const juce::String& text) override { progress.SetStatus (text); }
        bool ShouldCancel() const override { return progress.ShouldExit(); }

    private:
        ControllerUi::Progress& progress;
    };

    // The flag is shared because the run and the page may let go of it in either order. It starts
    // false and is written only after update returns, so false during the run, or after one that
    // never started, does not mean the device refused its image.
    template <typename Update>
    FirmwareUpdateAsked Asked (const juce::String& what, Update update)
    {
        auto taken = std::make_shared<std::atomic<bool>> (false);
        return { CalibrationRun (what, [taken, update] (WindowDoor& door, ControllerUi::Progress& progress)
        {
            PublishedUpdateProgress published (progress);
            *taken = update (BusSide::Of (door), published);
        }), taken };
    }
}

namespace FirmwareRuns
{
FirmwareUpdateAsked OfLoudspeaker (const juce::String& uniqueName)
{
    // The name is captured by value since the run outlives this call; the loudspeaker is looked up
    // by it only when the run executes.
    return Asked ("The firmware update of " + uniqueName, [uniqueName] (MainController& controller, FirmwareUpdateProgress& progress)
    {
        return controller.UpdateLoudspeakerFirmware (uniqueName, progress);
    });
}

FirmwareUpdateAsked OfAdapter()
{
    return Asked ("The adapter's firmware update", [] (MainController& controller, FirmwareUpdateProgress& progress)
    {
        return controller.UpdateAdapterFirmware (progress);
    });
}
}
