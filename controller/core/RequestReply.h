#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>

// The caller's answer to a request of the window: told once, from whichever
// thread settles it (the action that ran, or the queue that dropped it), on
// the message thread while the controller lives (alive).
template <typename... Values>
class RequestReply
{
public:
    using Done = std::function<void (Values...)>;
    // What the caller is told, as one value.
    using Told = std::tuple<Values...>;

    static std::shared_ptr<RequestReply> Make (std::shared_ptr<std::atomic<bool>> alive, Done done)
    {
        return std::make_shared<RequestReply> (std::move (alive), std::move (done));
    }

    RequestReply (std::shared_ptr<std::atomic<bool>> a, Done d) : alive (std::move (a)), done (std::move (d)) {}

    void Tell (Values... values)
    {
        Done toCall;
        {
            std::lock_guard<std::mutex> g (lock);
            toCall = std::move (done);
            done = nullptr;
        }
        if (toCall == nullptr)
            return;
        juce::MessageManager::callAsync ([a = alive, f = std::move (toCall), values...]
        {
            if (a->load())
                f (values...);
        });
    }

    void TellAll (const Told& told)
    {
        std::apply ([this] (const Values&... values) { Tell (values...); }, told);
    }

private:
    std::shared_ptr<std::atomic<bool>> alive;
    std::mutex lock;
    Done done;
};

using Reply = RequestReply<bool>;
