/*
 * Carries out one service request over a stream that another thread can cut off. Send and
 * SendToFile each open an OpenStream, which registers with the caller's CloudAbort before it
 * connects and unregisters before the stream is destroyed. A body counts as received only with the
 * OK status, a size within the request's limit and no error or abort by the end. One mutex guards
 * CloudAbort's flag and current stream; the flag stays set until Reset, so later requests are
 * refused too.
 */
#include "CloudCalibrationTransport.h"

void CloudAbort::Abort()
{
    std::lock_guard<std::mutex> g (lock);
    aborted = true;
    // Cancelled with the lock held: Unregister has to wait for it, so the stream can't be
    // destroyed during the call.
    if (current != nullptr)
        current->cancel();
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

// True when the whole time passed, false as soon as an abort is set, even one set beforehand. The
// predicate absorbs spurious wake-ups.
bool CloudAbort::Wait (int ms) const
{
    std::unique_lock<std::mutex> g (lock);
    return ! changed.wait_for (g, std::chrono::milliseconds (juce::jmax (0, ms)), [this] { return aborted; });
}

bool CloudAbort::Register (juce::WebInputStream* stream)
{
    std::lock_guard<std::mutex> g (lock);
    // An abort that came before this stream had nothing to cancel, so it takes effect here.
    if (aborted)
        return false;
    current = stream;
    return true;
}

void CloudAbort::Unregister()
{
    std::lock_guard<std::mutex> g (lock);
    current = nullptr;
}

namespace
{
// The stream is known to the abort from before it connects until it is gone,
// so that Abort can break off the connection as well as a blocking read.
class OpenStream
{
public:
    OpenStream (const CloudRequest& request, CloudAbort& a, bool (CloudAbort::*registerStream) (juce::WebInputStream*),
                void (CloudAbort::*unregisterStream)())
        : abort (a), unregister (unregisterStream)
    {
        juce::URL url (CloudConnection::AddressWithoutQuery (request.address));
        for (auto& p : request.parameters)
            url = url.withParameter (p.first, p.second);
        for (auto& f : request.files)
            url = url.withFileToUpload (f.fieldName, f.file, f.mimeType);
        const bool post = request.method == CloudRequest::Method::postForm || ! request.files.empty();

        stream = std::make_unique<juce::WebInputStream> (url, post);
        stream->withConnectionTimeout (juce::jmax (1, request.timeoutMs));
        stream->withNumRedirectsToFollow (juce::jmax (0, request.maxRedirects));
        // Registering comes before connecting, so an Abort from here on reaches the stream; if
        // refused, connect is skipped and IsOk is false.
        registered = (abort.*registerStream) (stream.get());
        if (registered)
            connected = stream->connect (nullptr) && ! stream->isError();
        status = stream->getStatusCode();
    }

    ~OpenStream()
    {
        // The destructor's body runs before the members are destroyed, so the abort lets go of the
        // stream while it still exists.
        if (registered)
            (abort.*unregister)();
    }

    bool IsOk() const { return registered && connected && status == CloudReply::kStatusOk; }

    CloudAbort& abort;
    void (CloudAbort::*unregister)();
    std::unique_ptr<juce::WebInputStream> stream;
    bool registered = false, connected = false;
    int status = 0;
};
}

CloudReply CloudCalibrationTransport::Send (const CloudRequest& request, CloudAbort& abort)
{
    OpenStream open (request, abort, &CloudAbort::Register, &CloudAbort::Unregister);
    CloudReply reply;
    reply.status = juce::jmax (0, open.status);
    if (! open.IsOk())
        return reply;

    juce::MemoryOutputStream body;
    char buffer[8192];
    for (;;)
    {
        const auto n = open.stream->read (buffer, (int) sizeof (buffer));
        if (n <= 0)
            break;
        if (body.getDataSize() + (size_t) n > (size_t) request.maxReplyBytes)
            return { false, reply.status, {} };
        body.write (buffer, (size_t) n);
    }
    // The loop also ends when a read fails or is cancelled, so a truncated body has to be told
    // from a complete one here.
    if (open.stream->isError() || abort.IsAborted())
        return { false, reply.status, {} };

    reply.body = body.getMemoryBlock();
    reply.received = true;
    return reply;
}

CloudReply CloudCalibrationTransport::SendToFile (const CloudRequest& request, const juce::File& target, CloudAbort& abort)
{
    OpenStream open (request, abort, &CloudAbort::Register, &CloudAbort::Unregister);
    CloudReply reply;
    reply.status = juce::jmax (0, open.status);
    if (! open.IsOk())
        return reply;

    // Every early return leaves the target as it was; the temporary file is deleted with this
    // object.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return reply;
        juce::HeapBlock<char> buffer (65536);
        juce::int64 written = 0;
        for (;;)
        {
            const auto n = open.stream->read (buffer.get(), 65536);
            if (n <= 0)
                break;
            written += n;
            if (written > (juce::int64) request.maxReplyBytes || ! out.write (buffer.get(), (size_t) n))
                return reply;
        }
        if (open.stream->isError() || abort.IsAborted())
            return reply;
        out.flush();
        if (out.getStatus().failed())
            return reply;
    }
    reply.received = temporary.overwriteTargetFileWithTemporary();
    return reply;
}
