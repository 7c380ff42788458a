#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

// The thread that services the loudspeaker network: one pass, then a pause
// of one period, until it is told to end. The bus waits of a pass (pings and
// their time-outs, discovery, reopening the adapter) happen here, never on
// the message thread. After every pass the follow-up runs on the message
// thread (the knob and adapter events act there, as the pages do).
class NetworkServiceThread final : private juce::Thread
{
public:
    NetworkServiceThread (std::function<void()> pass, std::function<void()> followUpOnMessageThread, int periodMs);
    ~NetworkServiceThread() override;

    void Start();

    // Asks the thread to end and waits for it. The caller makes the pass in
    // progress give up (its remaining requests are not sent), so the wait is
    // one bus request at most; a thread that has not ended after timeoutMs
    // is logged and waited for. Does nothing when it does not run.
    void Stop (int timeoutMs);

    bool IsRunning() const { return isThreadRunning(); }
    // True on the service thread itself.
    bool IsCurrentThread() const { return juce::Thread::getCurrentThread() == this; }

private:
    class FollowUp final : public juce::AsyncUpdater
    {
    public:
        explicit FollowUp (std::function<void()> f) : function (std::move (f)) {}
        ~FollowUp() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override
        {
            if (function != nullptr)
                function();
        }

    private:
        std::function<void()> function;
    };

    void run() override;

    std::function<void()> pass;
    FollowUp followUp;
    const int periodMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NetworkServiceThread)
};
