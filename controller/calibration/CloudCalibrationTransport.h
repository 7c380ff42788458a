#pragma once

#include "controller/cloud/CloudConnection.h"

#include <condition_variable>
#include <mutex>

// Breaks off the request a calibration session has in flight, from any
// thread: the user's Cancel must not wait for a server that takes twenty
// minutes to answer, or never does. Once aborted, every further request and
// pause of its holder ends at once until Reset.
class CloudAbort
{
public:
    CloudAbort() = default;

    void Abort();
    void Reset();
    bool IsAborted() const;

    // Waits ms milliseconds; false (at once) when aborted meanwhile.
    bool Wait (int ms) const;

private:
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    bool aborted = false;

    JUCE_DECLARE_NON_COPYABLE (CloudAbort)
};

// The requests of a calibration session: like CloudConnection (the exchange
// also looks at the CloudAbort while it waits, so Abort breaks off the
// request in flight within a few tens of milliseconds), and a reply counts only
// with HTTP status 200 (a busy server's error page is no reply word and no
// result archive). Replies longer than the request's maxReplyBytes are
// refused as soon as they pass it.
class CloudCalibrationTransport
{
public:
    virtual ~CloudCalibrationTransport() = default;

    // The body of a complete reply with status 200; received false for no
    // reply, another status, a broken-off or an oversized reply.
    virtual CloudReply Send (const CloudRequest& request, CloudAbort& abort);

    // The body of a complete reply with status 200 into target (written
    // beside it first, then renamed over it); any other reply leaves target
    // as it was. received tells whether the file was written.
    virtual CloudReply SendToFile (const CloudRequest& request, const juce::File& target, CloudAbort& abort);
};
