#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class WindowDoor;
struct NodeView;

namespace CalibrationPageSupport
{
    // The pictures of the loudspeakers of the latest copy of the setup, each
    // set by a request of its own (the picture also sets what the
    // loudspeaker's indicators and mute say): stateFor names a loudspeaker's
    // new picture (NodeImageStates), or nothing to leave it as it is.
    void ShowPictures (WindowDoor& controller, const std::function<juce::String (const NodeView&)>& stateFor);

    // A calibration whose checks have passed shows the group's loudspeakers
    // as its measurement does (the "layout" picture), also while the user is
    // asked to start; a check that fails leaves every picture as it was.
    void ShowGroupAsMeasured (WindowDoor& controller);

    // Every loudspeaker a room measurement played through gets back what the
    // setup holds for it, each by a request of its own: at every end of a
    // room calibration that imports no result.
    void RestoreMeasuredLoudspeakers (WindowDoor& controller);
}
