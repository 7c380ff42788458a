#include "LoudspeakerCountLog.h"

#include "controller/core/MainController.h"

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
    int online = 0;
    for (auto node : controller.Nodes())
        online += node->IsOnline() ? 1 : 0;

    if (online != lastCount)
        juce::Logger::writeToLog (kLinePrefix + juce::String (online));
    lastCount = online;
}
