#pragma once

struct SetupView;
class MainController;

// A setup built since File > New (or the first start) that no file holds
// yet: leaving the program drops it unless the user saves it first.
namespace UnsavedSetup
{
// The setup a copy shows holds work that no file holds: it has no file and
// a group was defined on the group page or added, or a loudspeaker was
// placed in the layout. A new setup's one empty group alone is no work.
bool HasWorkWithoutFile (const SetupView& view, bool setupHasFile);
// The same for the setup open now, read from its latest copy. (The ways
// that would lose it ask first: MainComponent::AskBeforeLeaving.)
bool HasWorkWithoutFile (MainController& controller);
// The same for the setup as the user sees it: the published copy or, when
// given, the page's, which may show a change the queue has still to make.
// Asked before a way out decides, so a loudspeaker dropped just before the
// close button is asked about, not lost.
bool HasWorkWithoutFile (const SetupView& published, const SetupView* shownAhead, bool setupHasFile);
}
