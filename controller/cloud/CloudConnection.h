#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

// One request to the cloud service: a script address and its parameters. The
// parameters travel URL-encoded, in the address for a GET and as a form body
// for a POST; they are never written into the address text by hand, so a
// value holding "&", "=", "+", "%" or a blank reaches the server intact.
struct CloudRequest
{
    enum class Method
    {
        get,
        postForm
    };

    // A file sent as its own part of a multipart form, after the text
    // parameters (a request with files is always a multipart POST).
    struct FilePart
    {
        juce::String fieldName;
        juce::File file;
        juce::String mimeType;
    };

    static constexpr int kDefaultMaxReplyBytes = 4 * 1024 * 1024;

    juce::String address;   // service address and script name, no query
    std::vector<std::pair<juce::String, juce::String>> parameters;
    Method method = Method::get;
    int timeoutMs = 10000;
    // A longer reply is no answer of the service; it is cut off and refused.
    int maxReplyBytes = kDefaultMaxReplyBytes;
    std::vector<FilePart> files;
    // A redirect is followed only to the scheme, host and port the request
    // was sent to, and at most this many times; any other ends the request
    // unanswered (Ending::redirected). The login sets 0: its password goes
    // nowhere but to the address it was sent to.
    int maxRedirects = 5;
    // Asked at least every few tens of milliseconds while the request is
    // sent and its reply read; false stops it and the request counts as not
    // answered. A request made on a thread that is asked to exit stops the
    // same way without it.
    std::function<bool()> shouldContinue;

    CloudRequest& With (const juce::String& name, const juce::String& value)
    {
        parameters.emplace_back (name, value);
        return *this;
    }
};

// What came back: whether a reply stream opened and was read to its end, the
// HTTP status (0 when no connection was made) and the body as it arrived.
struct CloudReply
{
    // How the exchange ended: the reply read to its end, no connection to
    // the server, the deadline passed first, the caller stopped it, the
    // body was refused (too long, or its file could not be written), or the
    // server redirected the request where it may not follow (status holds
    // the redirect's).
    enum class Ending
    {
        complete,
        unreachable,
        deadline,
        stopped,
        refused,
        redirected
    };

    bool received = false;
    int status = 0;
    juce::MemoryBlock body;
    Ending ending = Ending::unreachable;

    bool IsOk() const noexcept { return received && status == kStatusOk; }

    // The body as text: UTF-8 when it is valid UTF-8, else byte by byte (a
    // zero byte shown as U+FFFD), so garbage stays visible as garbage.
    juce::String Text() const;

    static constexpr int kStatusOk = 200;
};

// Makes requests to the cloud service, blocking the calling thread until the
// reply is complete, the time-out ends or the caller stops it. The time-out is
// the deadline of the whole exchange: connection, request, reply and body
// (rounded up to whole seconds), so a server that trickles its reply cannot
// hold the caller longer. Safe to use from several threads.
class CloudConnection
{
public:
    // stop, when given, is asked while the exchange runs: true breaks it off.
    CloudReply Send (const CloudRequest& request, const std::function<bool()>& stop = {}) const;

    // Like Send, but the body goes into the target file and only a complete
    // reply with status 200 takes the target's place (written beside it
    // first, then renamed): any other reply leaves the target as it was.
    // The reply's body stays empty; received is false unless the file was
    // written. maxReplyBytes bounds the file.
    CloudReply SendToFile (const CloudRequest& request, const juce::File& target,
                           const std::function<bool()>& stop = {}) const;

    // The address without its query or fragment: what is requested, with
    // the parameters added anew.
    static juce::String AddressWithoutQuery (const juce::String& address);

    // The address that a failure line may show: without any query, so no
    // parameter (a login id among them) reaches the log, and without the
    // user and password that a base address may carry.
    static juce::String LoggableAddress (const juce::String& address);

    // "Using URL <address without query> failed!"
    static void LogFailure (const juce::String& address);
};
