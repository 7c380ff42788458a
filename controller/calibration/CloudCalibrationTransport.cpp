#include "CloudCalibrationTransport.h"

#include "controller/cloud/HttpExchange.h"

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
    return ! changed.wait_for (g, std::chrono::milliseconds (juce::jmax (0, ms)), [this] { return aborted; });
}

CloudReply CloudCalibrationTransport::Send (const CloudRequest& request, CloudAbort& abort)
{
    juce::MemoryOutputStream body;
    const auto outcome = HttpExchange::Run (request, [&] (const void* data, size_t size)
    {
        return body.getDataSize() + size <= (size_t) request.maxReplyBytes && body.write (data, size);
    }, [&abort] { return abort.IsAborted(); });

    CloudReply reply;
    reply.status = outcome.status;
    reply.ending = outcome.ending;
    if (outcome.ending != CloudReply::Ending::complete || reply.status != CloudReply::kStatusOk)
        return reply;
    reply.body = body.getMemoryBlock();
    reply.received = true;
    return reply;
}

CloudReply CloudCalibrationTransport::SendToFile (const CloudRequest& request, const juce::File& target, CloudAbort& abort)
{
    CloudReply reply;
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
        {
            reply.ending = CloudReply::Ending::refused;
            return reply;
        }
        juce::int64 written = 0;
        const auto outcome = HttpExchange::Run (request, [&] (const void* data, size_t size)
        {
            written += (juce::int64) size;
            return written <= (juce::int64) request.maxReplyBytes && out.write (data, size);
        }, [&abort] { return abort.IsAborted(); });
        reply.status = outcome.status;
        reply.ending = outcome.ending;
        if (outcome.ending != CloudReply::Ending::complete || reply.status != CloudReply::kStatusOk)
            return reply;
        out.flush();
        if (out.getStatus().failed())
        {
            reply.ending = CloudReply::Ending::refused;
            return reply;
        }
    }
    reply.received = temporary.overwriteTargetFileWithTemporary();
    return reply;
}
