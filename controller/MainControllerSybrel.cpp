/*
 * Steps through the subwoofer pairs and gives each the phase at which the microphone hears it
 * quietest. The run sets the volume to 0, counts the pairs under the controller lock and then,
 * pair by pair, applies the settings again, solos the pair, starts its measurement and hands the
 * stepping to SybrelRules::RunSweep, which works through the callbacks set here. A cancelled run
 * still passes through the closing volume and state reset.
 */
#include "MainController.h"

MainController::SybrelReport MainController::RunSybrelSweep (const std::function<bool()>& cancelAsked,
                                                             const std::function<void (int, int, double)>& progress)
{
    SybrelReport report;
    auto* s = GetSetup();
    if (s == nullptr)
        return report;

    SetVolume (0.0f);
    {
        std::lock_guard<ControllerLock> lock (GetControllerLock());
        report.pairs = s->CountSybrelPairs();
    }

    // A wait of 120 ms sleeps 50, 50 and 20 ms, asking for a cancel before each slice and once
    // more at the end; a wait of 0 ms still asks once. cancelAsked must hold a callable, whereas
    // an empty progress is skipped.
    const auto waitCancelled = [this, &cancelAsked] (int ms)
    {
        // Short slices, so that a cancel ends a wait at once.
        for (int waited = 0; waited < ms; waited += 50)
        {
            if (cancelAsked())
                return true;
            SleepMs (std::min (50, ms - waited));
        }
        return cancelAsked();
    };

    for (int n = 1; n <= report.pairs && ! report.cancelled; ++n)
    {
        ApplySettingsToAllNodes();
        {
            std::lock_guard<ControllerLock> lock (GetControllerLock());
            s->SoloSybrelPair (n);
        }
        s->RunSybrelMeasurement();
        s->MeasureSybrelStep (SybrelRules::kFirstPhase);

        SybrelRules::SweepSeams seams;
        seams.measureStep = [s] (int phase) { s->MeasureSybrelStep (phase); };
        seams.progress = [&] (int k) { if (progress) progress (n, report.pairs, SybrelRules::SweepProgress (k)); };
        seams.waitCancelled = waitCancelled;
        seams.readMicrophoneDb = [this]
        {
            // The meter the adapter reports with its next status.
            ServiceNetwork();
            auto* a = GetAdapter();
            // Without an adapter the reading lies 66 dB under kSilenceDb, so that it does not pass
            // for sound.
            return a != nullptr ? (double) a->GetMicRmsLevel() : SybrelRules::kSilenceDb - 66.0;
        };
        const auto result = SybrelRules::RunSweep (seams);

        switch (result.outcome)
        {
            case SybrelRules::SweepOutcome::completed:
                s->ApplySybrelPhase (result.quietestPhase);
                report.measuredPhases.push_back (result.quietestPhase);
                juce::Logger::writeToLog ("Subwoofer phase alignment: pair " + juce::String (n) + " cancels at "
                                          + juce::String (result.quietestPhase) + " degrees");
                break;
            // measuredPhases gets no entry here, so its index does not give the pair number: if
            // pair 2 of 3 is silent, measuredPhases[1] belongs to pair 3.
            case SybrelRules::SweepOutcome::heardNothing:
                s->StopSybrelMeasurement();
                report.pairsHeardNothing.push_back (n);
                juce::Logger::writeToLog ("Subwoofer phase alignment: the microphone heard nothing of pair "
                                          + juce::String (n) + "; its phase is unchanged");
                break;
            case SybrelRules::SweepOutcome::cancelled:
                s->StopSybrelMeasurement();
                report.cancelled = true;
                break;
        }
    }

    SetVolume ((float) SybrelRules::kEndVolumeDb);
    {
        std::lock_guard<ControllerLock> lock (GetControllerLock());
        s->ResetNodeStates();
    }
    return report;
}
