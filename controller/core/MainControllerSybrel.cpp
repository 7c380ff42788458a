/*
 * Aligns the phase of subwoofers against their partner loudspeakers, and lets the user choose
 * which two belong together. The sweep runs on the calling thread: it counts the setup's pairs,
 * waits through a countdown, then solos and measures one pair after another through callbacks
 * handed to SybrelRules. The choosing needs two calls, one per loudspeaker, with selectedMain and
 * selectedPartner remembering the half already chosen. The link itself is kept in the device
 * models, each holding the other's serial.
 */
#include "MainController.h"

#include "models/ModelClasses.h"

// Without a setup the report comes back empty. cancelAsked must be callable, since it is called
// unchecked; progress may be empty.
MainController::SybrelReport MainController::RunSybrelSweep (const std::function<bool()>& cancelAsked,
                                                             const std::function<void (int, int, double)>& progress,
                                                             const std::function<void (int)>& countdown)
{
    SybrelReport report;
    auto* s = GetSetup();
    if (s == nullptr)
        return report;

    // The level before the sweep is not remembered: the sweep leaves the system at kEndVolumeDb,
    // also after a cancel.
    SetVolume (0.0f);
    {
        std::lock_guard<ControllerLock> lock (GetControllerLock());
        for (auto node : s->Nodes())
            if (node->GetDeviceModel() != nullptr && node->GetDeviceModel()->GetGroupOn())
                node->SetImageState (SpeakerNode::kImageLayout);
        report.pairs = s->CountSybrelPairs();
    }

    const auto waitCancelled = [this, &cancelAsked] (int ms)
    {
        // Short slices, so that a cancel ends a wait at once.
        for (int waited = 0; waited < ms; waited += 50)
        {
            if (cancelAsked())
                return true;
            SleepMs (std::min (50, ms - waited));
        }
        // Asked once more after the last slice, so a cancel during it counts too. A wait of 120 ms
        // sleeps 50, 50 and 20 ms and asks four times.
        return cancelAsked();
    };

    // The user has a moment to step away from the microphone and quieten the room.
    report.cancelled = ! SybrelRules::RunCountdown (countdown, waitCancelled);

    // Pairs are numbered from 1. A cancel during the countdown skips them all but still reaches
    // the closing volume and state reset.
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
            // Without an adapter the reading is 66 dB below kSilenceDb, not a level that could
            // pass for sound.
            return a != nullptr ? (double) a->GetMicRmsLevel() : SybrelRules::kSilenceDb - 66.0;
        };
        const auto result = SybrelRules::RunSweep (seams);

        switch (result.outcome)
        {
            case SybrelRules::SweepOutcome::completed:
                s->ApplySybrelPhase (result.quietestPhase);
                // Holds completed pairs only, so an index is not a pair number: if pair 1 is not
                // heard and pair 2 completes, entry 0 belongs to pair 2.
                report.measuredPhases.push_back (result.quietestPhase);
                juce::Logger::writeToLog ("Subwoofer phase alignment: pair " + juce::String (n) + " cancels at "
                                          + juce::String (result.quietestPhase) + " degrees");
                break;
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

namespace
{
    bool IsSubwooferNode (const SpeakerNode& n)
    {
        return ModelClasses::IsSubwoofer (n.GetModelClassName());
    }
}

void MainController::RestartPairSelection()
{
    // Loudspeakers may have left the setup since the last call, so a remembered pointer is looked
    // up before it is used. The caller makes sure that setup is not null.
    const auto nodes = setup->Nodes();
    if (! nodes.Contains (selectedMain))
        selectedMain = nullptr;
    if (! nodes.Contains (selectedPartner))
        selectedPartner = nullptr;

    for (auto* n : { selectedMain, selectedPartner })
        if (n != nullptr)
            n->SetImageState (SpeakerNode::kImageLayout);
}

// Writes one direction only, and nothing if either side has no device model.
void MainController::LinkPartner (SpeakerNode& from, SpeakerNode& to)
{
    if (from.GetDeviceModel() != nullptr && to.GetDeviceModel() != nullptr)
        from.GetDeviceModel()->SetPhaseCalibratedWith (to.GetDeviceModel()->GetSerialString());
}

bool MainController::SelectSybrelPair (SpeakerNode* c)
{
    if (c == nullptr || setup == nullptr)
        return false;
    // One step: the pair's models and images change together, beside a
    // pass that may be adding loudspeakers.
    auto step = setup->Guard (*c);
    RestartPairSelection();

    if (IsSubwooferNode (*c))
    {
        // Linked before the stored serial is read below, so that a main chosen first completes the
        // pair in this same call.
        if (c != selectedPartner && selectedMain != nullptr)
            LinkPartner (*c, *selectedMain);
        selectedPartner = c;
        const auto t = c->GetDeviceModel() != nullptr ? c->GetDeviceModel()->GetPhaseCalibratedWith() : juce::String();
        // An empty serial or "0" counts as no link; the subwoofer then just flashes and waits for
        // its main.
        if (! t.equalsIgnoreCase ("0") && t.isNotEmpty() && selectedMain != nullptr)
        {
            // The stored serial wins over the main chosen; if no loudspeaker carries it, the
            // chosen main stays.
            if (auto* named = setup->FindNode ([&t] (const SpeakerNode& node)
                                               { return node.GetDeviceModel() != nullptr && node.GetDeviceModel()->GetSerialString() == t; }))
                selectedMain = named;
            LinkPartner (*selectedMain, *c);
            selectedMain->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
            c->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
            selectedMain = selectedPartner = nullptr;
        }
        else
            c->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
        stateBroadcaster.sendChangeMessage();
        return true;
    }

    if (c->GetModelClassName().equalsIgnoreCase ("WooferExtensionGen2"))
        return false;

    selectedMain = c;
    c->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
    if (selectedPartner != nullptr)
    {
        LinkPartner (*selectedPartner, *c);
        selectedPartner->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
        LinkPartner (*c, *selectedPartner);
        // Both are forgotten once linked, so the next call starts a new pair.
        selectedMain = selectedPartner = nullptr;
    }
    stateBroadcaster.sendChangeMessage();
    return true;
}
