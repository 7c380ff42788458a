/*
 * Builds the acoustic editor's requests as named changes whose lambdas run later against the
 * setup. Each lambda carries its data by value, and those that touch a loudspeaker look its models
 * up again by name when they run, so no model pointer from the time the editor opened is used.
 * When the edited loudspeaker's model is not found they change nothing and answer false, while a
 * missing partner is merely skipped. PlayBox passes true to the model setters for a value that is
 * only played; KeepBoxes and PutBack pass false.
 */
#include "AcousticChanges.h"

#include "ConfirmedHolding.h"
#include "DeviceChangeTargets.h"
#include "FilterRowSending.h"

#include "controller/core/SetupChangeWork.h"
#include "controller/core/SystemSetup.h"
#include "models/DeviceModel.h"

namespace AcousticChanges
{
namespace
{
    // Either pointer may be null. A partner is present only together with own, so testing own is
    // enough to refuse a change.
    struct Models
    {
        DeviceModel* own = nullptr;
        DeviceModel* partner = nullptr;
    };

    Models Find (const SystemSetup& setup, const Target& t)
    {
        Models m;
        m.own = DeviceChangeTargets::ModelInGroup (setup, t.groupId, t.uniqueName);
        if (m.own != nullptr && t.partnerName.isNotEmpty())
            m.partner = DeviceChangeTargets::ModelInGroup (setup, t.groupId, t.partnerName);
        return m;
    }

    // Gives for example "a box played of A and B", or "a box played of A" when the target has no
    // partner.
    juce::String Named (const juce::String& what, const Target& t)
    {
        return what + " of " + t.uniqueName + (t.partnerName.isNotEmpty() ? " and " + t.partnerName : juce::String());
    }
}

SetupChange HoldForFile (Target target, std::shared_ptr<ConfirmedHold> hold)
{
    // The lambda shares ownership of the hold, so the hold lives on even if the editor is gone
    // before the request runs. A hold already released takes nothing more, and the change still
    // answers true.
    return { Named ("values held for the file", target), [target, hold] (SystemSetup& setup)
    {
        const auto m = Find (setup, target);
        if (m.own == nullptr || hold == nullptr)
            return false;
        for (auto* model : { m.own, m.partner })
            if (model != nullptr)
                ConfirmedHolding::HoldModel (*hold, *model);
        return true;
    } };
}

SetupChange PlayBox (Target target, Box box, double value)
{
    return { Named ("a box played", target), [target, box, value] (SystemSetup& setup)
    {
        const auto m = Find (setup, target);
        if (m.own == nullptr)
            return false;
        for (auto* model : { m.own, m.partner })
        {
            if (model == nullptr)
                continue;
            switch (box)
            {
                case Box::level: model->SetLevel (value, true); break;
                case Box::delay: model->SetDelay (value, true); break;
                case Box::gain: model->SetOptionalGain ((float) value, true); break;
                // The cast drops the fraction: 44.9 is played as 44.
                case Box::phase: model->SetPhase ((int) value, true); break;
            }
        }
        return true;
    } };
}

SetupChange FilterRow (Target target, FilterRecord row, float frequency, float gain, float q)
{
    return { Named ("filter row " + juce::String (row.index), target), [target, row, frequency, gain, q] (SystemSetup& setup)
    {
        const auto m = Find (setup, target);
        if (m.own == nullptr)
            return false;
        // The edited model's class decides both which call its own row takes and whether the row
        // is mirrored. For a class that is not a woofer extension the partner's filters stay as
        // they are, even if a partner was found.
        const auto className = m.own->GetClassName();
        FilterRowCalls::Apply (*m.own, FilterRowCalls::OwnCall (className, row), frequency, gain, q, false);
        if (m.partner != nullptr && FilterRowCalls::IsWooferExtension (className))
            FilterRowCalls::Apply (*m.partner, FilterRowCalls::PairedCall (row), frequency, gain, q, false);
        return true;
    } };
}

SetupChange Closing (Target target)
{
    // Answers true without looking for the models, so closing also succeeds after the group was
    // switched or the loudspeaker went away.
    return { Named ("the editor closed", target), [] (SystemSetup&) { return true; } };
}

SetupChange KeepBoxes (Target target, Edits edits, BoxValues values, bool gainShown, bool phaseShown)
{
    return { Named ("the boxes kept", target), [target, edits, values, gainShown, phaseShown] (SystemSetup& setup)
    {
        const auto m = Find (setup, target);
        if (m.own == nullptr)
            return false;
        for (auto* model : { m.own, m.partner })
        {
            if (model == nullptr)
                continue;
            // Both models get the same level and delay here, whereas PutBack gives each model its
            // own.
            if (edits.level)
                model->SetLevel (values.level, false);
            if (edits.delay)
                model->SetDelay (values.delay, false);
            // Gain and phase need two flags: with edits.gain true and gainShown false, the gain is
            // left alone.
            if (edits.gain && gainShown)
                model->SetOptionalGain ((float) values.gain, false);
            if (edits.phase && phaseShown)
                model->SetPhase ((int) values.phase, false);
        }
        return true;
    } };
}

SetupChange PutBack (Target target, Edits edits, bool gainShown, bool phaseShown,
                     std::vector<FilterRecord> ownAsOpened, std::vector<FilterRecord> partnerAsOpened)
{
    // The lists are moved into the lambda because the change runs after PutBack has returned and
    // its parameters are gone.
    return { Named ("the edits put back", target), [target, edits, gainShown, phaseShown, ownAsOpened = std::move (ownAsOpened),
                                                    partnerAsOpened = std::move (partnerAsOpened)] (SystemSetup& setup)
    {
        const auto m = Find (setup, target);
        if (m.own == nullptr)
            return false;
        auto& own = *m.own;
        // Gain and phase are read once, from the edited model, before the loop writes anything, so
        // both models end up with the same pair.
        float gain = 0.0f;
        int phase = 0;
        own.GetOptionalGain (gain);
        own.GetPhase (phase);

        for (auto* model : { m.own, m.partner })
        {
            if (model == nullptr)
                continue;
            // Setting a model to its own level is not idle: PlayBox played another value without
            // storing it, so GetLevel still returns the stored one, and setting that replaces what
            // is playing.
            if (edits.level)
                model->SetLevel (model->GetLevel(), false);
            if (edits.delay)
                model->SetDelay (model->GetDelay(), false);
            if (edits.gain && gainShown)
                model->SetOptionalGain (gain, false);
            if (edits.phase && phaseShown)
                model->SetPhase (phase, false);
        }

        const auto className = own.GetClassName();
        for (const auto& e : ownAsOpened)
        {
            // With edits.filters holding 2 and 5, only the rows with those list positions are
            // restored.
            if (edits.filters.count (e.index) == 0)
                continue;
            // SetFilter puts the whole record back into the model; Apply then takes only its
            // frequency, gain and q through the call that belongs to the row.
            own.SetFilter (e);
            FilterRowCalls::Apply (own, FilterRowCalls::OwnCall (className, e), (float) e.frequency, (float) e.gain,
                                   (float) e.q, false);
            if (m.partner == nullptr)
                continue;
            const int j = FilterRowCalls::PairedListIndex (e);
            // A row may have no counterpart in the monitor's list. With 8 rows kept, both -1 and 8
            // are skipped; the edited loudspeaker's own row is already restored by then.
            if (j < 0 || j >= (int) partnerAsOpened.size())
                continue;
            // The values are the monitor's own, but the call is chosen from the edited
            // loudspeaker's record, just as FilterRow chose it when the row was changed.
            const auto& its = partnerAsOpened[(size_t) j];
            m.partner->SetFilter (its);
            FilterRowCalls::Apply (*m.partner, FilterRowCalls::PairedCall (e), (float) its.frequency, (float) its.gain,
                                   (float) its.q, false);
        }
        return true;
    } };
}
}
