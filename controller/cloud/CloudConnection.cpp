#include "CloudConnection.h"

#include "HttpExchange.h"

#include "models/ParserGuard.h"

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

    // In one pass: a reply of megabytes must not take minutes.
    return ParserGuard::FromLatin1 (reinterpret_cast<const uint8_t*> (bytes), (size_t) size, true);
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

CloudReply CloudConnection::Send (const CloudRequest& request, const std::function<bool()>& stop) const
{
    juce::MemoryOutputStream body;
    const auto outcome = HttpExchange::Run (request, [&] (const void* data, size_t size)
    {
        // A longer reply is not one of the service's.
        if (body.getDataSize() + size > (size_t) request.maxReplyBytes)
            return false;
        return body.write (data, size);
    }, stop);

    CloudReply reply;
    reply.status = outcome.status;
    reply.ending = outcome.ending;
    if (outcome.ending != CloudReply::Ending::complete)
        return reply;   // a reply cut short is a truncated body, not a reply
    reply.body = body.getMemoryBlock();
    reply.received = true;
    return reply;
}

CloudReply CloudConnection::SendToFile (const CloudRequest& request, const juce::File& target,
                                        const std::function<bool()>& stop) const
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
        }, stop);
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
