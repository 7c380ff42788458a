/*
 * Counts the online nodes at each state change of the controller and logs the count if it differs
 * from the last one.
 */
#include "LoudspeakerCountLog.h"

#include "controller/core/MainController.h"

#include <algorithm>

LoudspeakerCountLog::LoudspeakerCountLog (MainController& c)
    : controller (c)
{
    controller.stateBroadcaster.addChangeListener (this);
}

LoudspeakerCountLog::~LoudspeakerCountLog()
{
    controller.stateBroadcaster.removeChangeListener (this);
}

void LoudspeakerCountLog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto view = controller.View();
    const int online = (int) std::count_if (view->nodes.begin(), view->nodes.end(), [] (const NodeView& n) { return n.online; });

    // lastCount starts at 0, so nothing is logged until a first loudspeaker is online.
    if (online != lastCount)
        juce::Logger::writeToLog (kLinePrefix + juce::String (online));
    lastCount = online;
}
