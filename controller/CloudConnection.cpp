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

    juce::String text;
    text.preallocateBytes ((size_t) size * 2);
    for (int i = 0; i < size; ++i)
        text += juce::String::charToString (bytes[i] == 0 ? (juce::juce_wchar) 0xFFFD : (juce::juce_wchar) (uint8_t) bytes[i]);
    return text;
}

juce::String CloudConnection::LoggableAddress (const juce::String& address)
{
    return address.upToFirstOccurrenceOf ("?", false, false)
                  .upToFirstOccurrenceOf ("#", false, false);
}

void CloudConnection::LogFailure (const juce::String& address)
{
    juce::Logger::writeToLog ("Using URL " + LoggableAddress (address) + " failed!");
}

CloudReply CloudConnection::Send (const CloudRequest& request) const
{
    juce::URL url (LoggableAddress (request.address));
    for (auto& p : request.parameters)
        url = url.withParameter (p.first, p.second);

    const auto handling = request.method == CloudRequest::Method::postForm
                              ? juce::URL::ParameterHandling::inPostData
                              : juce::URL::ParameterHandling::inAddress;

    CloudReply reply;
    int status = 0;
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (handling)
                                             .withConnectionTimeoutMs (juce::jmax (1, request.timeoutMs))
                                             .withStatusCode (&status));
    reply.status = juce::jmax (0, status);

    if (stream == nullptr)
        return reply;

    juce::MemoryOutputStream body;
    char buffer[8192];
    for (;;)
    {
        const auto n = stream->read (buffer, (int) sizeof (buffer));
        if (n <= 0)
            break;
        if (body.getDataSize() + (size_t) n > (size_t) request.maxReplyBytes)
            return { false, reply.status, {} };   // not a reply of the service
        body.write (buffer, (size_t) n);
    }

    // A stream that broke off mid-way delivered a truncated body, not a reply.
    if (auto* web = dynamic_cast<juce::WebInputStream*> (stream.get()); web != nullptr && web->isError())
        return { false, reply.status, {} };

    reply.body = body.getMemoryBlock();
    reply.received = true;
    return reply;
}
