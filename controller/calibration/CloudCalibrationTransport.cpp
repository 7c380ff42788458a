/*
 * Requests poll the abort flag through a callback while pauses sleep on its condition variable, so
 * one Abort ends both, until Reset.
 */
#include "CloudCalibrationTransport.h"

#include "controller/cloud/CloudConnection.h"

void CloudAbort::Abort()
{
    std::lock_guard<std::mutex> g (lock);
    aborted = true;
    changed.notify_all();
}

void CloudAbort::Reset()
{
    std::lock_guard<std::mutex> g (lock);
    aborted = false;
}

bool CloudAbort::IsAborted() const
{
    std::lock_guard<std::mutex> g (lock);
    return aborted;
}

bool CloudAbort::Wait (int ms) const
{
    std::unique_lock<std::mutex> g (lock);
    // wait_for returns the flag, hence the negation: Wait (5000) gives true after five undisturbed
    // seconds, false if aborted before or meanwhile; negative times count as zero.
    return ! changed.wait_for (g, std::chrono::milliseconds (juce::jmax (0, ms)), [this] { return aborted; });
}

CloudReply CloudCalibrationTransport::Send (const CloudRequest& request, CloudAbort& abort)
{
    auto reply = CloudConnection().Send (request, [&abort] { return abort.IsAborted(); });
    if (reply.status != CloudReply::kStatusOk)
    {
        // With status 503, body and received are both cleared, so neither passes for an answer;
        // status stays readable.
        reply.body.reset();
        reply.received = false;
    }
    return reply;
}

CloudReply CloudCalibrationTransport::SendToFile (const CloudRequest& request, const juce::File& target, CloudAbort& abort)
{
    return CloudConnection().SendToFile (request, target, [&abort] { return abort.IsAborted(); });
}
