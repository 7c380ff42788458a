#include "MainController.h"
#include "controller/core/SystemSetup.h"

void MainController::FinishStoppedMeasurementLater (std::function<void (const NodeWalk& nodes)> work)
{
    const bool posted = ! ending && ! serviceStopping && engine != nullptr && work != nullptr
        && userActions.Post (UserActionQueue::Kind::restore, [this, finish = std::move (work)] (const UserActionQueue::StopAsked&)
        {
            // Between the service's requests, as a page's would go: the
            // worker that measured gave the bus back as it ended.
            if (! ending)
                finish (Nodes());
            stateBroadcaster.sendChangeMessage();
        });
    if (! posted)
        juce::Logger::writeToLog ("\tThe program ends: the measured loudspeakers get their settings at the next start");
}

void MainController::MicrophonePlaced (int position)
{
    juce::Logger::writeToLog ("The microphone stands at " + (position == 0 ? juce::String ("the primary listening position")
                                                                              : "optional position " + juce::String (position)));
    if (microphonePlaced)
        microphonePlaced (position);
}

bool MainController::IsMeasuredAsPartner (int position) const noexcept
{
    return position >= 0 && position < kMeasurementTableSize && measuredFlags[(size_t) position];
}

int MainController::GetMeasurementLevel (int position) const noexcept
{
    return position >= 0 && position < kMeasurementTableSize ? measurementLevels[(size_t) position] : 0;
}
