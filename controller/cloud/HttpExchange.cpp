#include "HttpExchange.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace
{
struct CurlGlobal
{
    CurlGlobal() { curl_global_init (CURL_GLOBAL_ALL); }
};

void InitialiseCurlOnce()
{
    static CurlGlobal global;
    juce::ignoreUnused (global);
}

struct EasyDeleter
{
    void operator() (CURL* c) const noexcept { curl_easy_cleanup (c); }
};
struct MultiDeleter
{
    void operator() (CURLM* m) const noexcept { curl_multi_cleanup (m); }
};
struct ListDeleter
{
    void operator() (curl_slist* l) const noexcept { curl_slist_free_all (l); }
};

struct UrlDeleter
{
    void operator() (CURLU* u) const noexcept { curl_url_cleanup (u); }
};

bool IsRedirectStatus (long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

long StatusOf (CURL* easy)
{
    long status = 0;
    return curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK ? status : 0;
}

// Where a finished redirect reply sends the request: the absolute address
// the transfer resolved from its Location; empty when it names none.
juce::String RedirectTarget (CURL* easy)
{
    char* target = nullptr;
    if (curl_easy_getinfo (easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || target == nullptr)
        return {};
    return juce::String::fromUTF8 (target);
}

struct Transfer
{
    CURL* easy = nullptr;
    const HttpExchange::Sink* sink = nullptr;
    bool sinkRefused = false;
    bool bodyLooked = false;
    bool redirectBody = false;
};

size_t Write (char* data, size_t size, size_t count, void* userData)
{
    auto& transfer = *static_cast<Transfer*> (userData);
    const auto bytes = size * count;
    if (bytes == 0)
        return 0;
    // The page that comes with a redirect is nobody's reply: it never
    // reaches the caller, whether the redirect is followed or not.
    if (! transfer.bodyLooked)
    {
        transfer.bodyLooked = true;
        transfer.redirectBody = IsRedirectStatus (StatusOf (transfer.easy));
    }
    if (transfer.redirectBody)
        return bytes;
    if (! (*transfer.sink) (data, bytes))
    {
        transfer.sinkRefused = true;
        return 0;   // curl ends the transfer with a write error
    }
    return bytes;
}

juce::URL AddressWithParameters (const CloudRequest& request)
{
    juce::URL url (CloudConnection::AddressWithoutQuery (request.address));
    for (auto& p : request.parameters)
        url = url.withParameter (p.first, p.second);
    return url;
}

// A server that took the connection and then kept silent or trickled ran
// out the deadline; one that was never reached was unreachable.
bool Connected (CURL* easy)
{
    curl_off_t connectTime = 0;
    return curl_easy_getinfo (easy, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0;
}

bool IsPost (const CloudRequest& request)
{
    return request.method == CloudRequest::Method::postForm || ! request.files.empty();
}

// A multipart form: the text parameters first, then the files, each file
// read whole (an unreadable file fails the request before it is sent).
bool BuildMultipart (const CloudRequest& request, juce::MemoryBlock& body, juce::String& contentType)
{
    const auto boundary = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    contentType = "Content-Type: multipart/form-data; boundary=" + boundary;

    juce::MemoryOutputStream data (body, false);
    data << "--" << boundary;
    for (auto& p : request.parameters)
        data << "\r\nContent-Disposition: form-data; name=\"" << p.first << "\"\r\n\r\n" << p.second << "\r\n--" << boundary;

    for (auto& f : request.files)
    {
        juce::MemoryBlock content;
        if (! f.file.loadFileAsData (content))
            return false;
        data << "\r\nContent-Disposition: form-data; name=\"" << f.fieldName << "\"; filename=\"" << f.file.getFileName() << "\"\r\n";
        if (f.mimeType.isNotEmpty())
            data << "Content-Type: " << f.mimeType << "\r\n";
        data << "Content-Transfer-Encoding: binary\r\n\r\n";
        data << content;
        data << "\r\n--" << boundary;
    }
    data << "--\r\n";
    data.flush();
    return true;
}

// One request and its reply, without following a redirect: the caller
// decides whether the request goes on to where the reply points.
struct Hop
{
    HttpExchange::Outcome outcome;
    bool redirect = false;         // a complete reply with a redirect's status
    juce::String redirectTarget;   // where it points; empty when it names no address
};

Hop RunHop (const juce::String& address, const juce::MemoryBlock* postBody, const juce::String& contentType, int timeoutMs,
            const HttpExchange::Sink& sink, const std::function<bool()>& stopNow)
{
    Hop hop;
    auto& outcome = hop.outcome;
    std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    if (easy == nullptr || multi == nullptr)
        return hop;

    std::unique_ptr<curl_slist, ListDeleter> headers;
    const auto addHeader = [&headers] (const juce::String& line)
    {
        headers.reset (curl_slist_append (headers.release(), line.toRawUTF8()));
    };
    if (postBody != nullptr)
    {
        addHeader (contentType);
        addHeader ("Expect:");   // no wait for a "100 Continue" that a server may never send
    }

    Transfer transfer;
    auto* e = easy.get();
    transfer.easy = e;
    transfer.sink = &sink;
    const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    curl_easy_setopt (e, CURLOPT_URL, address.toRawUTF8());
    curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by the exchange itself, never by the transfer.
    curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt (e, CURLOPT_USERAGENT, userAgent.toRawUTF8());
    curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) timeoutMs);
    curl_easy_setopt (e, CURLOPT_TIMEOUT_MS, (long) timeoutMs);
    curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt (e, CURLOPT_WRITEDATA, &transfer);
    if (postBody != nullptr)
    {
        curl_easy_setopt (e, CURLOPT_POST, 1L);
        curl_easy_setopt (e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) postBody->getSize());
        curl_easy_setopt (e, CURLOPT_POSTFIELDS, postBody->getData());
    }
    if (headers != nullptr)
        curl_easy_setopt (e, CURLOPT_HTTPHEADER, headers.get());

    if (curl_multi_add_handle (multi.get(), e) != CURLM_OK)
        return hop;

    bool stopped = false;
    for (;;)
    {
        int running = 0;
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
            break;
        if (running == 0)
            break;
        if (stopNow())
        {
            stopped = true;
            break;
        }
        curl_multi_poll (multi.get(), nullptr, 0, HttpExchange::kStopCheckMs, nullptr);
    }

    CURLcode result = CURLE_OK;
    bool done = false;
    int left = 0;
    while (auto* message = curl_multi_info_read (multi.get(), &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == e)
        {
            result = message->data.result;
            done = true;
        }

    long status = 0;
    curl_easy_getinfo (e, CURLINFO_RESPONSE_CODE, &status);
    outcome.status = (int) status;

    if (stopped)
        outcome.ending = CloudReply::Ending::stopped;
    else if (! done)
        outcome.ending = CloudReply::Ending::unreachable;
    else if (result == CURLE_OK)
        outcome.ending = CloudReply::Ending::complete;
    else if (transfer.sinkRefused)
        outcome.ending = CloudReply::Ending::refused;
    else if (result == CURLE_OPERATION_TIMEDOUT && Connected (e))
        outcome.ending = CloudReply::Ending::deadline;
    else
        outcome.ending = CloudReply::Ending::unreachable;

    if (outcome.ending == CloudReply::Ending::complete && IsRedirectStatus (status))
    {
        hop.redirect = true;
        hop.redirectTarget = RedirectTarget (e);
    }
    curl_multi_remove_handle (multi.get(), e);
    return hop;
}

struct Origin
{
    juce::String scheme, host, port;
};

// The scheme, host and port of an absolute http(s) address, as the transfer
// reads it (the port a scheme's default when none is written); none for
// anything else.
std::optional<Origin> OriginOf (const juce::String& address)
{
    std::unique_ptr<CURLU, UrlDeleter> url (curl_url());
    if (url == nullptr || curl_url_set (url.get(), CURLUPART_URL, address.toRawUTF8(), 0) != CURLUE_OK)
        return std::nullopt;
    const auto part = [&url] (CURLUPart which, unsigned int flags) -> std::optional<juce::String>
    {
        char* text = nullptr;
        if (curl_url_get (url.get(), which, &text, flags) != CURLUE_OK || text == nullptr)
            return std::nullopt;
        const auto value = juce::String::fromUTF8 (text);
        curl_free (text);
        return value;
    };
    const auto scheme = part (CURLUPART_SCHEME, 0);
    const auto host = part (CURLUPART_HOST, 0);
    const auto port = part (CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (! scheme || ! host || ! port || host->isEmpty())
        return std::nullopt;
    const auto lowerScheme = scheme->toLowerCase();
    if (lowerScheme != "http" && lowerScheme != "https")
        return std::nullopt;
    return Origin { lowerScheme, host->toLowerCase(), *port };
}
}

int HttpExchange::DeadlineMsOf (int timeoutMs) noexcept
{
    const auto seconds = (juce::jmax (1, timeoutMs) + 999) / 1000;
    return seconds * 1000;
}

bool HttpExchange::StopRequested (const CloudRequest& request)
{
    return juce::Thread::currentThreadShouldExit() || (request.shouldContinue != nullptr && ! request.shouldContinue());
}

bool HttpExchange::IsSameOrigin (const juce::String& from, const juce::String& to)
{
    const auto a = OriginOf (from);
    const auto b = OriginOf (to);
    return a && b && a->scheme == b->scheme && a->host == b->host && a->port == b->port;
}

HttpExchange::Outcome HttpExchange::Run (const CloudRequest& request, const Sink& sink, const std::function<bool()>& extraStop)
{
    InitialiseCurlOnce();
    Outcome outcome;

    const auto stopNow = [&] { return StopRequested (request) || (extraStop != nullptr && extraStop()); };
    if (stopNow())
    {
        outcome.ending = CloudReply::Ending::stopped;
        return outcome;
    }

    const auto url = AddressWithParameters (request);
    bool post = IsPost (request);
    const auto firstAddress = url.toString (! post);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) DeadlineMsOf (request.timeoutMs);

    juce::MemoryBlock body;
    juce::String contentType;
    if (post)
    {
        if (! request.files.empty())
        {
            if (! BuildMultipart (request, body, contentType))
            {
                outcome.ending = CloudReply::Ending::refused;
                return outcome;
            }
        }
        else
        {
            const auto form = url.getQueryString().fromFirstOccurrenceOf ("?", false, false);
            body.append (form.toRawUTF8(), form.getNumBytesAsUTF8());
            contentType = "Content-Type: application/x-www-form-urlencoded";
        }
    }

    auto address = firstAddress;
    for (int redirects = 0;; ++redirects)
    {
        // The deadline holds for the whole exchange, however often it is sent on.
        const auto remainingMs = (int) (deadline - juce::Time::getMillisecondCounter());
        if (remainingMs <= 0)
        {
            outcome.ending = CloudReply::Ending::deadline;
            return outcome;
        }

        const auto hop = RunHop (address, post ? &body : nullptr, contentType, remainingMs, sink, stopNow);
        outcome = hop.outcome;
        if (! hop.redirect)
            return outcome;

        // Whatever the request carries (a login id, a session id, the user's
        // files) goes nowhere but to the server it was meant for, and never
        // over a weaker connection than the one it was sent on.
        juce::String refusal;
        if (hop.redirectTarget.isEmpty())
            refusal = "it names no address to go to";
        else if (! IsSameOrigin (firstAddress, hop.redirectTarget))
            refusal = "it leads to another server or over another kind of connection";
        else if (request.maxRedirects <= 0)
            refusal = "this request follows no redirect";
        else if (redirects >= request.maxRedirects)
            refusal = "it was redirected more than " + juce::String (request.maxRedirects) + " times";
        if (refusal.isNotEmpty())
        {
            const auto target = hop.redirectTarget.isNotEmpty() ? CloudConnection::LoggableAddress (hop.redirectTarget)
                                                                : juce::String ("nowhere");
            juce::Logger::writeToLog ("The reply to " + CloudConnection::LoggableAddress (address) + " redirected it to " + target
                                      + "; not followed: " + refusal);
            outcome.ending = CloudReply::Ending::redirected;
            return outcome;
        }

        // As browsers do: only 307 and 308 send the form again; the others
        // fetch the new address.
        if (post && hop.outcome.status != 307 && hop.outcome.status != 308)
        {
            post = false;
            body.reset();
            contentType.clear();
        }
        address = hop.redirectTarget;
    }
}
