#include "HttpExchange.h"

#include <curl/curl.h>

#include <memory>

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

struct Transfer
{
    const HttpExchange::Sink* sink = nullptr;
    bool sinkRefused = false;
};

size_t Write (char* data, size_t size, size_t count, void* userData)
{
    auto& transfer = *static_cast<Transfer*> (userData);
    const auto bytes = size * count;
    if (bytes == 0)
        return 0;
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

    std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    if (easy == nullptr || multi == nullptr)
        return outcome;

    const auto url = AddressWithParameters (request);
    const bool post = IsPost (request);
    const auto address = url.toString (! post);
    const auto deadlineMs = DeadlineMsOf (request.timeoutMs);

    juce::MemoryBlock body;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    const auto addHeader = [&headers] (const juce::String& line)
    {
        headers.reset (curl_slist_append (headers.release(), line.toRawUTF8()));
    };
    if (post)
    {
        if (! request.files.empty())
        {
            juce::String contentType;
            if (! BuildMultipart (request, body, contentType))
            {
                outcome.ending = CloudReply::Ending::refused;
                return outcome;
            }
            addHeader (contentType);
        }
        else
        {
            const auto form = url.getQueryString().fromFirstOccurrenceOf ("?", false, false);
            body.append (form.toRawUTF8(), form.getNumBytesAsUTF8());
            addHeader ("Content-Type: application/x-www-form-urlencoded");
        }
        addHeader ("Expect:");   // no wait for a "100 Continue" that a server may never send
    }

    Transfer transfer;
    transfer.sink = &sink;
    const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    auto* e = easy.get();
    curl_easy_setopt (e, CURLOPT_URL, address.toRawUTF8());
    curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt (e, CURLOPT_MAXREDIRS, (long) juce::jmax (0, request.maxRedirects));
    curl_easy_setopt (e, CURLOPT_USERAGENT, userAgent.toRawUTF8());
    curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) deadlineMs);
    curl_easy_setopt (e, CURLOPT_TIMEOUT_MS, (long) deadlineMs);
    curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt (e, CURLOPT_WRITEDATA, &transfer);
    if (post)
    {
        curl_easy_setopt (e, CURLOPT_POST, 1L);
        curl_easy_setopt (e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) body.getSize());
        curl_easy_setopt (e, CURLOPT_POSTFIELDS, body.getData());
    }
    if (headers != nullptr)
        curl_easy_setopt (e, CURLOPT_HTTPHEADER, headers.get());

    if (curl_multi_add_handle (multi.get(), e) != CURLM_OK)
        return outcome;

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
        curl_multi_poll (multi.get(), nullptr, 0, kStopCheckMs, nullptr);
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
    curl_multi_remove_handle (multi.get(), e);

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
    return outcome;
}
