/*
 * Pairs subwoofers with monitors from clicks, then sweeps the phase of one pair after another
 * while reading the microphone level the adapter reports. The setup holds the pair in play:
 * soloing it there is what lets the tone object find both members, so the solo has to come before
 * any tone. The quietest phase, where the two cancel, decides the phase kept. A cancel or a change
 * of group is polled during the waits and between the pairs.
 */
#include "SybrelAlignment.h"

#include "CalibrationPairing.h"
#include "CalibrationRules.h"
#include "SybrelPairTones.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "models/DeviceModel.h"
#include "models/ModelClasses.h"
#include "network/AdapterDevice.h"
#include "network/SpeakerNode.h"
#include "controller/core/SystemSetup.h"

SybrelAlignment::SybrelAlignment (WindowDoor& door) noexcept : controller (BusSide::Of (door)) {}

// Blocks its thread until the sweep ends. Both early returns come before this method touches a
// level, an image or a tone; after them, stopped and finished sweeps alike reach the closing
// block, which sets the end volume and resets the node states. An empty progress is skipped, but
// cancelAsked is called unchecked and must hold a function.
SybrelAlignment::Report SybrelAlignment::RunSybrelSweep (const std::function<bool()>& cancelAsked,
                                                         const std::function<void (int, int, double)>& progress,
                                                         const std::function<void (int)>& countdown, GroupInForce seen)
{
    Report report;
    constexpr const char* kWhat = "The subwoofer phase alignment";
    const auto inForce = controller.TakeGroupInForce (seen, kWhat);
    if (! inForce)
    {
        report.groupLeft = true;
        return report;
    }
    auto* s = controller.GetSetup();
    if (s == nullptr)
        return report;
    SybrelPairTones tones (*s);

    controller.SetLevelOnThisThread (0.0f);
    {
        // Held for the node walk and the pair count only; the countdown, tones and waits run
        // outside this scope, so the lock is not kept for a whole sweep.
        ControllerLock::Yielding lock (controller.GetControllerLock());
        for (auto node : s->Nodes())
            if (node->GetDeviceModel() != nullptr && node->GetDeviceModel()->GetGroupOn())
                node->SetImageState (SpeakerNode::kImageLayout);
        report.pairs = s->CountSybrelPairs();
    }

    // Another group put in force while a pair plays (a remote's group
    // button) plays other settings: the sweep stops there.
    const auto stopAsked = [this, &cancelAsked, &inForce, &report]
    {
        // Once set, groupLeft stays set and short-circuits the user's cancel, which keeps the two
        // reasons for stopping apart in the report.
        if (! report.groupLeft && ! controller.IsStillInForce (inForce, kWhat))
            report.groupLeft = true;
        return report.groupLeft || cancelAsked();
    };
    const auto waitCancelled = [this, &stopAsked] (int ms)
    {
        // Short slices, so that a cancel ends a wait at once.
        for (int waited = 0; waited < ms; waited += 50)
        {
            if (stopAsked())
                return true;
            // A wait of 120 ms sleeps 50, 50 and 20 ms, with a check before each slice and one
            // more at the end. A wait of 0 still checks once.
            controller.SleepMs (std::min (50, ms - waited));
        }
        return stopAsked();
    };

    // The user has a moment to step away from the microphone and quieten the room.
    report.cancelled = ! SybrelRules::RunCountdown (countdown, waitCancelled) && ! report.groupLeft;

    for (int n = 1; n <= report.pairs && ! report.cancelled && ! stopAsked(); ++n)
    {
        controller.ApplySettingsToAllNodes();
        {
            ControllerLock::Yielding lock (controller.GetControllerLock());
            s->SoloSybrelPair (n);
        }
        tones.RunSybrelMeasurement();
        tones.MeasureSybrelStep (SybrelRules::kFirstPhase);

        SybrelRules::SweepSeams seams;
        seams.measureStep = [&tones] (int phase) { tones.MeasureSybrelStep (phase); };
        seams.progress = [&] (int k) { if (progress) progress (n, report.pairs, SybrelRules::SweepProgress (k)); };
        seams.waitCancelled = waitCancelled;
        seams.readMicrophoneDb = [this]
        {
            // The meter the adapter reports with its next status.
            controller.ServiceNetwork();
            auto* a = controller.GetAdapter();
            // Without an adapter the reading lies 66 dB under kSilenceDb, so a missing device
            // cannot pass for a signal.
            return a != nullptr ? (double) a->GetMicRmsLevel() : SybrelRules::kSilenceDb - 66.0;
        };
        const auto result = SybrelRules::RunSweep (seams);

        switch (result.outcome)
        {
            case SybrelRules::SweepOutcome::completed:
                if (stopAsked())
                {
                    // A stop that arrives as the last step ends still wins: the measured phase is
                    // neither applied nor reported.
                    tones.StopSybrelMeasurement();
                    break;
                }
                tones.ApplySybrelPhase (result.quietestPhase);
                // This is the measured null, not the converted phase that ApplySybrelPhase stores.
                // Pairs that heard nothing add no entry, so an index is not a pair number: with
                // pair 2 of 3 silent, the second entry belongs to pair 3.
                report.measuredPhases.push_back (result.quietestPhase);
                juce::Logger::writeToLog ("Subwoofer phase alignment: pair " + juce::String (n) + " cancels at "
                                          + juce::String (result.quietestPhase) + " degrees");
                break;
            case SybrelRules::SweepOutcome::heardNothing:
                tones.StopSybrelMeasurement();
                report.pairsHeardNothing.push_back (n);
                juce::Logger::writeToLog ("Subwoofer phase alignment: the microphone heard nothing of pair "
                                          + juce::String (n) + "; its phase is unchanged");
                break;
            case SybrelRules::SweepOutcome::cancelled:
                tones.StopSybrelMeasurement();
                // A group put in force meanwhile is no cancel of the user's.
                report.cancelled = ! report.groupLeft;
                break;
        }
    }

    controller.SetLevelOnThisThread ((float) SybrelRules::kEndVolumeDb);
    {
        ControllerLock::Yielding lock (controller.GetControllerLock());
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

// The first click leaves its loudspeaker's name in the controller's selection, and a later call
// looks it up there to complete the pair. Names are resolved anew on each call, so no node pointer
// is kept between clicks.
bool SybrelAlignment::SelectSybrelPair (SpeakerNode* c)
{
    auto* setup = controller.GetSetup();
    if (c == nullptr || setup == nullptr)
        return false;
    // One step: the pair's models and images change together, beside a
    // pass that may be adding loudspeakers.
    auto step = setup->Guard (*c);
    auto& selection = controller.GetPairSelection();
    CalibrationPairing::Restart (selection, *setup);

    if (IsSubwooferNode (*c))
    {
        auto* main = CalibrationPairing::Find (*setup, selection.main);
        if (c->GetUniqueName() != selection.partner && main != nullptr)
            CalibrationPairing::LinkPartner (*c, *main);
        selection.partner = c->GetUniqueName();
        const auto t = c->GetDeviceModel() != nullptr ? c->GetDeviceModel()->GetPhaseCalibratedWith() : juce::String();
        // An empty serial or "0" means no partner is recorded. Then, or with no monitor chosen
        // yet, the subwoofer just flashes and stays in the selection. Otherwise the monitor
        // bearing the recorded serial takes precedence over the chosen one, and the selection is
        // cleared for the next pair.
        if (! t.equalsIgnoreCase ("0") && t.isNotEmpty() && main != nullptr)
        {
            if (auto* named = setup->FindNode ([&t] (const SpeakerNode& node)
                                               { return node.GetDeviceModel() != nullptr && node.GetDeviceModel()->GetSerialString() == t; }))
                main = named;
            CalibrationPairing::LinkPartner (*main, *c);
            main->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
            c->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
            selection = {};
        }
        else
            c->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
        controller.stateBroadcaster.sendChangeMessage();
        return true;
    }

    if (c->GetModelClassName().equalsIgnoreCase ("WooferExtensionGen2"))
        return false;

    CalibrationPairing::ChooseMain (selection, *setup, *c);
    controller.stateBroadcaster.sendChangeMessage();
    return true;
}
