#include "CloudConnection.h"

juce::String CloudReply::Text() const
{
    const auto* bytes = static_cast<const char*> (body.getData());
    const auto size = (int) body.getSize();
    if (size == 0)
        return {};

    if (juce::CharPointer_UTF8::isValidString (bytes, size))
        return juce::String::fromUTF8 (bytes, size);

    juce::String text;
    text.preallocateBytes ((size_t) size * 2);
    for (int i = 0; i < size; ++i)
        text += juce::String::charToString (bytes[i] == 0 ? (juce::juce_wchar) 0xFFFD : (juce::juce_wchar) (uint8_t) bytes[i]);
    return text;
}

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
    const int at = plain.substring (authorityStart, authorityEnd).lastIndexOfChar ('@');
    if (at < 0)
        return plain;
    return plain.substring (0, authorityStart) + plain.substring (authorityStart + at + 1);
}

void CloudConnection::LogFailure (const juce::String& address)
{
    juce::Logger::writeToLog ("Using URL " + LoggableAddress (address) + " failed!");
}

CloudReply CloudConnection::Send (const CloudRequest& request) const
{
    juce::URL url (AddressWithoutQuery (request.address));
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
