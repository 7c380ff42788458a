#pragma once

struct SetupView;
class WindowDoor;
class PageWork;

// A setup built since File > New (or the first start) that no file holds
// yet: leaving the program drops it unless the user saves it first.
namespace UnsavedSetup
{
// The setup a copy shows holds work that no file holds: it has no file and
// a group was defined on the group page or added, or a loudspeaker was
// placed in the layout. A new setup's one empty group alone is no work.
bool HasWorkWithoutFile (const SetupView& view, bool setupHasFile);
// The same for the setup open now as the user sees it: its latest copy,
// or the page's (shownBy, may be null) where that shows a change the queue
// has still to make, so a loudspeaker dropped just before a way out counts.
// (The ways that would lose it ask first: MainComponent::AskBeforeLeaving.)
bool HasWorkWithoutFile (WindowDoor& controller, const PageWork* shownBy);
// The same for a published copy and, when given, the page's copy ahead of it.
bool HasWorkWithoutFile (const SetupView& published, const SetupView* shownAhead, bool setupHasFile);
}
