#pragma once

#include "CloudConnection.h"

#include <functional>

// One HTTP request and its reply, the way every cloud call makes it: the
// whole exchange (connection, request, reply and body) ends by its deadline,
// and it is broken off within a few tens of milliseconds when the caller's
// request says stop or when the calling thread is asked to exit. Nothing
// blocks longer than one short wait, so a cancelled worker ends at once
// however silent, slow or trickling the server is.
//
// Redirects are followed here and nowhere else: only to the scheme, host and
// port the request was sent to, and at most the request's maxRedirects
// times. Any other redirect (also one that names no address) ends the
// exchange as Ending::redirected with a log line naming where it pointed; the
// page that comes with a redirect never reaches the sink.
class HttpExchange
{
public:
    // Takes each piece of the body as it arrives; false stops the exchange
    // (too long a reply, a file that cannot be written).
    using Sink = std::function<bool (const void* data, size_t size)>;

    struct Outcome
    {
        CloudReply::Ending ending = CloudReply::Ending::unreachable;
        int status = 0;   // 0 when no reply header came
    };

    // The deadline of a request with this time-out: whole seconds, at least
    // one, so a short time-out still leaves a loaded machine time to answer.
    static int DeadlineMsOf (int timeoutMs) noexcept;

    // Longest wait between two looks at the stop request.
    static constexpr int kStopCheckMs = 20;

    // Runs the request; extraStop, when given, is asked with the request's
    // own shouldContinue.
    static Outcome Run (const CloudRequest& request, const Sink& sink, const std::function<bool()>& extraStop = {});

    // Whether a redirect from one address to another stays with the same
    // server: the same scheme (http or https), host and port, as the
    // transfer reads them. False for anything that is no http(s) address.
    static bool IsSameOrigin (const juce::String& from, const juce::String& to);

    // Whether the caller wants the exchange to stop now: its request's
    // shouldContinue said no, or its thread was asked to exit.
    static bool StopRequested (const CloudRequest& request);
};
