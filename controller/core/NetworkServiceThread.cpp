/*
 * Repeats the pass on a worker thread and posts the follow-up through a juce::AsyncUpdater, so
 * several passes that end before the message thread gets round to it lead to one follow-up call.
 */
#include "NetworkServiceThread.h"

NetworkServiceThread::NetworkServiceThread (std::function<void()> p, std::function<void()> f, int period)
    : juce::Thread ("Network service"),
      pass (std::move (p)),
      followUp (std::move (f)),
      periodMs (period)
{
}

NetworkServiceThread::~NetworkServiceThread()
{
    Stop (0);
}

void NetworkServiceThread::Start()
{
    if (! isThreadRunning())
        startThread();
}

void NetworkServiceThread::Stop (int timeoutMs)
{
    if (! isThreadRunning())
    {
        followUp.cancelPendingUpdate();
        return;
    }

    signalThreadShouldExit();
    // Cuts the pause in run() short; without it the stop could wait for up to a whole period.
    notify();
    if (! waitForThreadToExit (timeoutMs))
    {
        juce::Logger::writeToLog ("The network service did not end within " + juce::String (timeoutMs)
                                  + " ms; waiting for its bus request");
        // Ending it by force would leave the bus and the controller locked.
        waitForThreadToExit (-1);
    }
    // Comes after the wait, since a running loop could still post another follow-up.
    followUp.cancelPendingUpdate();
}

void NetworkServiceThread::run()
{
    while (! threadShouldExit())
    {
        pass();
        if (threadShouldExit())
            break;
        followUp.triggerAsyncUpdate();
        wait (periodMs);
    }
}
