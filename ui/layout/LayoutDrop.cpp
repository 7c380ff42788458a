/*
 * Turns a snapshot of a drag's end into an ordered list of steps, without touching a window or a
 * loudspeaker itself. Decide first works out who moves where, then adds a shared tail: image
 * state, settling, output, name and repaint. Two cases return before that tail: a dragged
 * loudspeaker no longer in the setup, and an exchange. DragAbandoned reuses the settling steps for
 * a drag that ended on no cell.
 */
#include "LayoutDrop.h"

namespace
{
    using namespace LayoutDrop;

    constexpr const char* kPlacedState = "layout";
    constexpr const char* kNotPlacedState = "notplaced";

    // These helpers fill Action by position, so they depend on its field order: step, place, keep,
    // text, ms.
    Action Do (Step step) { return { step, {}, false, {}, 0 }; }
    Action At (Step step, Place place, bool keep = false) { return { step, place, keep, {}, 0 }; }
    Action WithText (Step step, const juce::String& text) { return { step, {}, false, text, 0 }; }

    // The loudspeaker's own state once it stands on a cell of that ring.
    void AppendSettle (std::vector<Action>& actions, int ring)
    {
        // Both special cells have negative rings (-1 and -10), so the sign alone tells placed from
        // not placed.
        actions.push_back (WithText (Step::setImageState, ring >= 0 ? kPlacedState : kNotPlacedState));
        actions.push_back (Action { Step::settle, {}, false, {}, kSettleMs });
        actions.push_back (Do (Step::restoreOutputMode));
        actions.push_back (Do (Step::updateState));
    }
}

std::vector<Action> LayoutDrop::Decide (const Situation& s)
{
    std::vector<Action> actions;
    if (! s.hasDropped)
    {
        actions.push_back (Do (Step::refreshPage));
        actions.push_back (Do (Step::repaintCell));
        return actions;
    }

    const bool edit = s.mode == Mode::edit;
    const Place cellPlace { s.cell.ring, s.cell.index, 0 };

    // Tested before the other occupant cases; otherwise a loudspeaker dropped on its own cell
    // could be swapped with itself or placed again.
    if (s.occupantIsDropped)
    {
        // Back on its own place: nothing moves, it only stops flashing.
    }
    else if (s.hasOccupant && s.cell.ring < 0)
    {
        // The UnPlaced or Not Used cell shows the first of its loudspeakers:
        // the dropped one joins them.
        actions.push_back (At (Step::placeDropped, s.occupant));
        actions.push_back (Do (Step::applyBassManagement));
    }
    else if (s.hasOccupant && edit)
    {
        if (! s.occupantOnline && s.sameModel)
        {
            // An exchange ends the list here, with no settling or naming; the dirty state leaves
            // the refresh to the next service pass.
            actions.push_back (Do (Step::exchange));
            actions.push_back (Do (Step::markStateDirty));
            return actions;
        }
    }
    else if (s.hasOccupant)
    {
        // A drag from (2, 5) onto an occupant at (1, 3) gives placeOccupant (2, 5, 0), then
        // placeDropped (1, 3, 0).
        actions.push_back (At (Step::placeOccupant, { s.dropped.ring, s.dropped.index, 0 }));
        actions.push_back (At (Step::placeDropped, cellPlace));
    }
    else if (edit)
    {
        actions.push_back (At (Step::placeDropped, cellPlace, true));
        actions.push_back (Do (Step::applyBassManagement));
    }
    else
    {
        actions.push_back (At (Step::placeDropped, cellPlace));
    }

    AppendSettle (actions, s.cell.ring);
    // Placing names a loudspeaker after its cell; a name someone gave it stays.
    if (s.droppedNamed)
    {
        auto given = WithText (Step::nameDropped, s.droppedName);
        given.keep = true;
        actions.push_back (given);
    }
    else if (s.cellName.isNotEmpty())
        actions.push_back (WithText (Step::nameDropped, s.cellName));
    actions.push_back (Do (Step::showDroppedInCell));
    actions.push_back (Do (Step::refreshPage));
    actions.push_back (Do (Step::repaintCell));
    return actions;
}

std::vector<Action> LayoutDrop::DragAbandoned (const Place& dragged)
{
    std::vector<Action> actions;
    AppendSettle (actions, dragged.ring);
    actions.push_back (Do (Step::refreshPage));
    return actions;
}

juce::String LayoutDrop::ToString (const Action& a)
{
    static const char* names[] = { "placeDropped", "placeOccupant", "applyBassManagement", "exchange",
                                   "markStateDirty", "setImageState", "settle", "restoreOutputMode",
                                   "updateState", "nameDropped", "showDroppedInCell", "refreshPage",
                                   "repaintCell" };
    // Indexed by the enum's value, so the table must name each Step in the order of its
    // declaration.
    juce::String text = names[(int) a.step];
    if (a.step == Step::placeDropped || a.step == Step::placeOccupant)
        text << " (" << a.place.ring << ", " << a.place.index << ", " << a.place.layer << (a.keep ? ", keep)" : ")");
    else if (a.step == Step::settle)
        text << " " << a.ms << " ms";
    else if (a.text.isNotEmpty())
        text << " \"" << a.text << "\"";
    return text;
}

juce::String LayoutDrop::CellNameInUsersLanguage (const juce::String& cellName)
{
    // Trimmed first, as blanks around the hint would miss its translation; a hint without one
    // comes back unchanged.
    return juce::translate (cellName.trim());
}
