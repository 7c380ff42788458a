#pragma once

class MainController;

// A setup built since File > New (or the first start) that no file holds
// yet: leaving the program drops it unless the user saves it first.
namespace UnsavedSetup
{
// The open setup has no file and holds work: a group defined on the group
// page or added, or a loudspeaker placed in the layout. (The ways that
// would lose it ask first: MainComponent::AskBeforeLeaving.)
bool HasWorkWithoutFile (MainController& controller);
}
