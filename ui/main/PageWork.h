#pragma once

#include <juce_core/juce_core.h>

#include <memory>

struct SetupView;

// What a page holds that its user has not confirmed. The page's own Confirm
// keeps it and its Cancel drops it; every other way that leaves the page
// (quitting, another or a new setup, a cloud page opened from the menu,
// logging out, the close button, a Max Level choice that writes the setup)
// settles it in one place, MainComponent's AskBeforeLeaving and
// DropPageWork: the page only answers here.
class PageWork
{
public:
    virtual ~PageWork() = default;

    // The page acts on the open setup in memory and on the loudspeakers as
    // the user works, beyond what the setup's file holds; dropping that reads
    // the setup again from its file, as the page's Cancel does.
    virtual bool HoldsSetupEdits() const { return true; }

    // A finished run the user may want (a search, an alignment) that only
    // the page's Confirm would keep: the question asked before it is lost,
    // answered "Save", "Don't Save" or "Cancel". No text: nothing to ask.
    struct Question
    {
        juce::String title, text;
    };
    virtual Question GetKeepQuestion() const { return {}; }
    // A question in English; it is translated where it is shown.
    static Question KeepQuestion (const char* title, const char* text) { return { title, text }; }
    // "Save": keeps the run as the page's Confirm does, without leaving the
    // page. False when it was not kept (no name given, a failed write).
    virtual bool KeepFinishedRun() { return false; }

    // What the page changed outside the setup in memory (files an exchange
    // wrote) goes back, before the confirmed setup is put back.
    virtual void DropOwnChanges() {}

    // The user saves the setup from the page (a setup no file holds yet, on
    // the way out): what the page holds that has not reached the setup in
    // memory (a group name typed) goes into it first.
    virtual void TakePendingEdits() {}

    // The setup as the page shows it, where that is ahead of the copy the
    // controller has published: what the page asked and shows already but
    // the queue has not made yet (a drop under way). None when the page
    // shows the published copy.
    virtual std::shared_ptr<const SetupView> SetupShownAhead() const { return nullptr; }
};
