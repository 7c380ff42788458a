/*
 * Decides whether a calibration page may start, and tells the user what is in the way. Pass is the
 * way in: it has Run gather the readings from the door's view and adapter state, and Run has
 * Decide turn them into a single problem, or none. Title and Message supply the words for that
 * problem, which Pass shows before it refuses. When nothing is wrong, Pass goes on to the
 * loudspeakers' pictures, the question about noise and the page's own question, in that order.
 */
#include "CalibrationStartCheck.h"

#include "MeasurementRules.h"
#include "OxLemRules.h"
#include "controller/changes/CalibrationChanges.h"
#include "network/NodeImageStates.h"

#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"
#include "models/ModelClasses.h"

#include <algorithm>

// The first check that fails is the only one reported, so their order decides what the user reads:
// with the adapter offline and the microphone unplugged, only the adapter is named.
CalibrationStartCheck::Result CalibrationStartCheck::Decide (Page page, const Readings& readings)
{
    Result result;
    // Fills the shared result and returns a copy of it, so each check can leave in one line.
    auto fail = [&result, page] (Problem problem)
    {
        result.problem = problem;
        result.title = Title (problem, page);
        result.message = Message (problem, page);
        return result;
    };

    // The room measurement works without pairs, so their state is ignored for that page.
    if (page != Page::room && ! readings.pairsComplete)
        return fail (Problem::pairsIncomplete);
    if (! readings.adapterOnline)
        return fail (Problem::adapterOffline);
    if (readings.loudspeakerOffline)
        return fail (Problem::loudspeakerOffline);
    if (! readings.microphoneConnected)
        return fail (Problem::microphoneMissing);

    // Asked for last, once the adapter and microphone are known to be there. Without a function
    // the level counts as 0, neither too quiet nor noisy.
    const int level = readings.microphoneLevel != nullptr ? readings.microphoneLevel() : 0;
    if (level == -1)
        return fail (Problem::microphoneTooQuiet);
    // Noise is not a problem here, only a mark: Failed stays false and Pass lets the user decide.
    result.noisy = level == 1;
    return result;
}

CalibrationStartCheck::Result CalibrationStartCheck::Run (WindowDoor& door, Page page)
{
    const auto view = door.View();
    Readings readings;
    switch (page)
    {
        // Leaves pairsComplete at its default, which Decide doesn't look at for this page.
        case Page::room: break;
        case Page::phaseAlignment: readings.pairsComplete = SybrelPairsComplete (*view); break;
        case Page::wooferSystem: readings.pairsComplete = WooferSystemPairsComplete (*view); break;
    }

    // The adapter as the pages read it: its values, not the device.
    const auto adapter = door.GetAdapterState();
    readings.adapterOnline = adapter.present && adapter.online;
    readings.microphoneConnected = adapter.present && adapter.microphone;
    // Loudspeakers outside the group may be offline without stopping the start.
    readings.loudspeakerOffline = std::any_of (view->nodes.begin(), view->nodes.end(),
                                               [] (const NodeView& node) { return node.IsInGroup() && ! node.online; });
    // Read only with the adapter online and the microphone plugged in.
    readings.microphoneLevel = [adapter]
    {
        // Works on the captured copy of the adapter's state, so the level belongs to the same
        // moment as the online and microphone flags above.
        return MeasurementRules::LevelVerdict (MeasurementRules::SoundLevel (adapter.micRmsLevel, adapter.micCorrection));
    };
    return Decide (page, readings);
}

// True means the page may begin. Each way to false goes through refuse, so onRefused, when set, is
// called once for a refused start and never for a granted one.
bool CalibrationStartCheck::Pass (WindowDoor& door, const Start& start)
{
    auto& ui = door.GetUi();
    const auto refuse = [&start]
    {
        if (start.onRefused != nullptr)
            start.onRefused();
        return false;
    };

    // Without a question of its own, the page's call counts as the user's word that the microphone
    // is in place, so the position is reported before the checks. With a question, that waits
    // until it has been answered with yes.
    if (start.askToStart == nullptr)
        door.MicrophonePlaced (start.position);
    const auto check = Run (door, start.page);
    if (check.Failed())
    {
        ui.ShowMessage (check.title, check.message, ControllerUi::Icon::info);
        return refuse();
    }
    if (start.showGroupAsMeasured)
    {
        // Each picture by a request of its own, behind the window.
        const auto view = door.View();
        // The requests go out before the questions below, so the pictures are asked for even if
        // the user then declines. They carry the id of the setup this view shows.
        for (const auto& node : view->nodes)
            if (node.IsInGroup())
                door.RequestSetupChange (view->setupId, CalibrationChanges::ImageState (node.uniqueName, NodeImageStates::kLayout));
    }
    // The question is put only when the level was noisy; a no is treated like any other refusal.
    if (check.noisy && ! ui.AskYesNo (kNoisyTitle, kNoisyQuestion))
        return refuse();
    if (start.askToStart != nullptr)
    {
        if (! start.askToStart())
            return refuse();
        // Reported only after the yes, so a declined start leaves the position unreported on this
        // path.
        door.MicrophonePlaced (start.position);
    }
    return true;
}

namespace
{
    // Every loudspeaker of the group that the test picks has a partner of
    // the group that answers; its own answer is asked for by mustBeOnline.
    template <typename Picks>
    bool PairsComplete (const SetupView& view, Picks picks, bool mustBeOnline)
    {
        // Stays true only while each picked loudspeaker finds its partner; one whose partner's
        // name is not in the view turns it false.
        bool complete = true;
        for (const auto& node : view.nodes)
        {
            // Loudspeakers outside the group or of another model need no partner and are passed
            // over.
            if (! node.IsInGroup() || ! picks (node.ModelClass()))
                continue;
            const auto partner = node.settings->phaseCalibratedWith;
            // An empty name means no pair was ever clicked for this loudspeaker.
            if (partner.isEmpty() || (mustBeOnline && ! node.online))
                return false;
            bool paired = false;
            for (const auto& other : view.nodes)
            {
                if (other.uniqueName != partner)
                    continue;
                // A partner that exists but is offline or has left the group is no use for
                // measuring, so the answer is no at once. Its model isn't looked at.
                if (! other.online || ! other.IsInGroup())
                    return false;
                paired = true;
            }
            complete = complete && paired;
        }
        // A group without any picked loudspeaker counts as complete, but a view with no
        // loudspeakers at all does not.
        return complete && ! view.nodes.empty();
    }
}

bool CalibrationStartCheck::SybrelPairsComplete (const SetupView& view)
{
    // With false, a subwoofer that is itself offline doesn't spoil the pairs, so Decide gets as
    // far as its loudspeaker check and reports it there. An offline partner is still reported as
    // an incomplete pair.
    return PairsComplete (view, [] (const juce::String& c) { return ModelClasses::IsSubwoofer (c); }, false);
}

bool CalibrationStartCheck::WooferSystemPairsComplete (const SetupView& view)
{
    // With true, an offline woofer extension already counts as an incomplete pair, and that
    // message comes before the one for offline loudspeakers.
    return PairsComplete (view, [] (const juce::String& c) { return c == OxLemRules::kWooferExtensionClass; }, true);
}

// The page matters only for incomplete pairs. Decide never reports those for the room page, so the
// subwoofer wording is for the phase alignment.
juce::String CalibrationStartCheck::Title (Problem problem, Page page)
{
    switch (problem)
    {
        case Problem::none: return {};
        case Problem::pairsIncomplete:
            return page == Page::wooferSystem ? "Select the woofer extension and monitor pair(s)"
                                              : "Select the subwoofer and monitor pair(s)";
        case Problem::adapterOffline: return "KNet adapter offline";
        case Problem::loudspeakerOffline: return "Loudspeakers Offline";
        case Problem::microphoneMissing: return "Microphone not connected";
        case Problem::microphoneTooQuiet: return "Microphone level problem";
    }
    // Reached only by a value outside the enum; a new problem needs a case both here and in
    // Message, or the user gets an empty box.
    return {};
}

juce::String CalibrationStartCheck::Message (Problem problem, Page page)
{
    switch (problem)
    {
        case Problem::none: return {};
        case Problem::pairsIncomplete:
            // The system's own words, spelling included.
            return page == Page::wooferSystem
                       ? "Please select the woofer extenxsion and monitor pair(s) by clicking first the woofer extension icon and then click the monitor icon that used to calibrate the woofer system. Then click the Calibrate button again."
                       : "Please select the subwoofer and monitor pair(s) by first clicking the subwoofer icon, then clicking the monitor icon that is used to calibrate the subwoofer phase.Then click the Calibrate button again.";
        case Problem::adapterOffline: return "The KNet adapter is offline, please check the USB connection and re-try.";
        case Problem::loudspeakerOffline:
            return "One(or more) loudspeakers are offline and calibration cannot be started, please check the connections, power and re - try.";
        case Problem::microphoneMissing:
            return "The calibration microphone is not connected, please check the connection and re-try.";
        case Problem::microphoneTooQuiet:
            return "The microphone level is too low! There may be a connection issue, or the microphone may be faulty.";
    }
    return {};
}
