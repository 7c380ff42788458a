/*
 * Sends a service request and collects the reply in memory or in a file, and turns addresses and
 * replies into text fit for showing or logging. Send and SendToFile both get their stream from
 * OpenReplyStream, then read it block by block, asking the request's shouldContinue before each
 * read. A reply is marked received only at the very end, so a stop, an excess of bytes or a broken
 * stream leaves it unreceived, with the status still filled in.
 */
#include "CloudConnection.h"

#include <cstring>

juce::String CloudReply::Text() const
{
    const auto* bytes = static_cast<const char*> (body.getData());
    const auto size = (int) body.getSize();
    if (size == 0)
        return {};

    // The framework's text ends at a zero byte: a body holding one would read
    // as its beginning only ("success" followed by a zero and anything else
    // would read "success"), so it is shown byte by byte instead.
    if (std::memchr (bytes, 0, (size_t) size) == nullptr && juce::CharPointer_UTF8::isValidString (bytes, size))
        return juce::String::fromUTF8 (bytes, size);

    // Each byte becomes one character, so the text keeps the body's length. A zero byte becomes
    // U+FFFD; the cast to uint8_t keeps high bytes from turning negative where char is signed, so
    // 0xE9 becomes U+00E9.
    juce::String text;
    text.preallocateBytes ((size_t) size * 2);
    for (int i = 0; i < size; ++i)
        text += juce::String::charToString (bytes[i] == 0 ? (juce::juce_wchar) 0xFFFD : (juce::juce_wchar) (uint8_t) bytes[i]);
    return text;
}

// Cuts at the first "?" and then the first "#", so a fragment goes even when there is no query.
// Requests add their parameters separately, which means a query written into the address is not
// sent.
juce::String CloudConnection::AddressWithoutQuery (const juce::String& address)
{
    return address.upToFirstOccurrenceOf ("?", false, false)
                  .upToFirstOccurrenceOf ("#", false, false);
}

juce::String CloudConnection::LoggableAddress (const juce::String& address)
{
    const auto plain = AddressWithoutQuery (address);
    // The authority runs from after "scheme://" (or the start) to the first
    // "/"; user information ends at its last "@".
    const int schemeEnd = plain.indexOf ("://");
    const int authorityStart = schemeEnd >= 0 ? schemeEnd + 3 : 0;
    const int pathStart = plain.indexOfChar (authorityStart, '/');
    const int authorityEnd = pathStart >= 0 ? pathStart : plain.length();
    // Only the authority is searched, so an "@" in the path is left alone.
    const int at = plain.substring (authorityStart, authorityEnd).lastIndexOfChar ('@');
    if (at < 0)
        return plain;
    return plain.substring (0, authorityStart) + plain.substring (authorityStart + at + 1);
}

void CloudConnection::LogFailure (const juce::String& address)
{
    juce::Logger::writeToLog ("Using URL " + LoggableAddress (address) + " failed!");
}

namespace
{
std::unique_ptr<juce::InputStream> OpenReplyStream (const CloudRequest& request, int& status)
{
    juce::URL url (CloudConnection::AddressWithoutQuery (request.address));
    for (auto& p : request.parameters)
        url = url.withParameter (p.first, p.second);
    for (auto& f : request.files)
        url = url.withFileToUpload (f.fieldName, f.file, f.mimeType);

    // Files are sent in a post body, so they force one whatever the method says.
    const auto handling = request.method == CloudRequest::Method::postForm || ! request.files.empty()
                              ? juce::URL::ParameterHandling::inPostData
                              : juce::URL::ParameterHandling::inAddress;

    // The timeout is kept at 1 ms or more because the framework reads 0 as its default and a
    // negative value as no limit.
    const auto options = juce::URL::InputStreamOptions (handling)
                             .withConnectionTimeoutMs (juce::jmax (1, request.timeoutMs))
                             .withNumRedirectsToFollow (juce::jmax (0, request.maxRedirects))
                             .withStatusCode (&status);
    // The callback holds its own copy of shouldContinue and lets it end the request while data is
    // still being sent, before the read loops begin.
    if (request.shouldContinue != nullptr)
        return url.createInputStream (options.withProgressCallback ([keepGoing = request.shouldContinue] (int, int) { return keepGoing(); }));
    return url.createInputStream (options);
}

bool BrokeOff (juce::InputStream& stream)
{
    // A stream of another kind has no such error to report and counts as whole.
    auto* web = dynamic_cast<juce::WebInputStream*> (&stream);
    return web != nullptr && web->isError();
}

bool Stopped (const CloudRequest& request)
{
    return request.shouldContinue != nullptr && ! request.shouldContinue();
}
}

// Unlike SendToFile, this takes a body with any status, so received does not mean the service
// agreed: callers must look at status as well.
CloudReply CloudConnection::Send (const CloudRequest& request) const
{
    CloudReply reply;
    int status = 0;
    auto stream = OpenReplyStream (request, status);
    reply.status = juce::jmax (0, status);

    if (stream == nullptr)
        return reply;

    juce::MemoryOutputStream body;
    char buffer[8192];
    for (;;)
    {
        if (Stopped (request))
            return { false, reply.status, {} };
        const auto n = stream->read (buffer, (int) sizeof (buffer));
        if (n <= 0)
            break;
        // Tested before the block is added: with a limit of 10000, a first read of 8192 bytes is
        // kept, a second would make 16384, and the whole reply is dropped.
        if (body.getDataSize() + (size_t) n > (size_t) request.maxReplyBytes)
            return { false, reply.status, {} };   // not a reply of the service
        body.write (buffer, (size_t) n);
    }

    // A stream that broke off mid-way delivered a truncated body, not a reply.
    if (BrokeOff (*stream))
        return { false, reply.status, {} };

    reply.body = body.getMemoryBlock();
    reply.received = true;
    return reply;
}

CloudReply CloudConnection::SendToFile (const CloudRequest& request, const juce::File& target) const
{
    CloudReply reply;
    int status = 0;
    auto stream = OpenReplyStream (request, status);
    reply.status = juce::jmax (0, status);
    if (stream == nullptr || reply.status != CloudReply::kStatusOk)
        return reply;

    // The download goes to a temporary file first, so a failure part-way leaves an existing target
    // untouched.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return reply;

        char buffer[65536];
        juce::int64 written = 0;
        for (;;)
        {
            if (Stopped (request))
                return reply;
            const auto n = stream->read (buffer, (int) sizeof (buffer));
            if (n <= 0)
                break;
            written += n;
            if (written > (juce::int64) request.maxReplyBytes || ! out.write (buffer, (size_t) n))
                return reply;
        }
        if (BrokeOff (*stream))
            return reply;
        // Buffered bytes may fail only when they are written out, so the status is read after the
        // flush.
        out.flush();
        if (out.getStatus().failed())
            return reply;
    }

    // The inner block has closed the output by now, so the complete file replaces the target; if
    // that fails, the reply stays unreceived.
    reply.received = temporary.overwriteTargetFileWithTemporary();
    return reply;
}
