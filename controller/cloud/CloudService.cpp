/*
 * Turns each question to the cloud into one blocking HTTP exchange and reduces its reply to a
 * text, a yes or no, or a failure value. The public calls fill in a request and pass it to Call,
 * which sends it through the shared connection and logs failures. Separate static functions then
 * read the reply without touching the network. A StartupCalls object changes how Call behaves
 * through three atomic members of the service, so it must not outlive the service.
 */
#include "CloudService.h"

CloudService::CloudService (const CloudAddresses& a)
    : addresses (a)
{
}

CloudService::StartupCalls::StartupCalls (CloudService& s, int timeoutMs, const std::atomic<bool>* stop)
    : service (s)
{
    // The time-out is stored last because Call reads it first: once Call sees a value above 0, the
    // stop flag and the cleared silence are already in place.
    service.silentDuringStartup = false;
    service.startupStop = stop;
    // At least 1, because 0 is the value that means no start-up is running.
    service.startupTimeoutMs = juce::jmax (1, timeoutMs);
}

CloudService::StartupCalls::~StartupCalls()
{
    // Cleared first, so that calls beginning from here on ignore the other two members.
    service.startupTimeoutMs = 0;
    service.startupStop = nullptr;
    service.silentDuringStartup = false;
}

// Sends one request under the rules in force and logs any failure. The reply goes back as it came,
// so judging its status stays with the functions that read replies.
CloudReply CloudService::Call (CloudRequest request)
{
    // Read once, so that a call keeps the same rules to its end even when the StartupCalls object
    // goes away meanwhile.
    const int startupLimit = startupTimeoutMs;
    if (startupLimit > 0)
    {
        // The limit only shortens: with 2000 ms a 10000 ms look-up waits 2000 ms, while a request
        // of 1000 ms would keep its own time.
        request.timeoutMs = juce::jmin (request.timeoutMs, startupLimit);
        const auto* ending = startupStop.load();
        if (silentDuringStartup || (ending != nullptr && ending->load()))
        {
            CloudConnection::LogFailure (request.address);
            juce::Logger::writeToLog (silentDuringStartup ? "\tNot sent: the cloud did not answer earlier during start-up"
                                                          : "\tNot sent: the program is ending");
            return {};
        }
    }

    std::function<bool()> stop;
    // The lambda holds the flag's own address, not startupStop, so clearing that member during the
    // exchange does not affect it. Outside start-up, stop remains empty.
    if (const auto* ending = startupLimit > 0 ? startupStop.load() : nullptr)
        stop = [ending] { return ending->load(); };
    auto reply = connection.Send (request, stop);
    // Only a missing reply silences the rest of the start-up. An error status such as 503 is
    // logged below, but the next call is still sent, since the server did answer.
    if (! reply.received)
    {
        CloudConnection::LogFailure (request.address);
        if (reply.ending == CloudReply::Ending::stopped)
            juce::Logger::writeToLog ("\tBroken off: the program is ending");
        if (startupLimit > 0)
            silentDuringStartup = true;
    }
    else if (reply.status != CloudReply::kStatusOk)
    {
        CloudConnection::LogFailure (request.address);
        juce::Logger::writeToLog ("\tHTTP status " + juce::String (reply.status));
    }
    return reply;
}

juce::String CloudService::CallForText (CloudRequest request, const juce::String& failureValue)
{
    return TextOfReply (Call (std::move (request)), failureValue);
}

juce::String CloudService::TextOfReply (const CloudReply& reply, const juce::String& failureValue)
{
    return reply.IsOk() ? reply.Text() : failureValue;
}

juce::String CloudService::UserLoginInfoOfReply (const CloudReply& reply)
{
    // No reply and the service's two failure words end in the same value, so callers have one
    // value to compare.
    const auto text = TextOfReply (reply, kNoUserData);
    if (text == kUserError || text == kUserDoesNotExist)
        return kNoUserData;
    return text;
}

std::optional<bool> CloudService::MicFileCheckOfReply (const CloudReply& reply)
{
    // Keeps "not known" apart from "not there": a failed exchange gives no value, while a reply
    // with status 200 and any other text gives false.
    if (! reply.IsOk())
        return std::nullopt;
    return reply.Text() == kMicFileExists;
}

juce::StringArray CloudService::SetupFilesOfList (const juce::String& setupList)
{
    juce::StringArray pieces;
    // Without quote characters, a quotation mark in a name cannot hide a separator.
    // "a.kjv***b.kjv" gives "a.kjv", two empty pieces and "b.kjv"; the loop drops the empty ones.
    pieces.addTokens (setupList, "*", "");

    juce::StringArray files;
    for (const auto& piece : pieces)
    {
        // The trimmed text serves only this test; the piece is added with its blanks.
        const bool onlyWhiteSpace = piece.trimCharactersAtStart (" \t\r\n\v\f").isEmpty();
        if (! onlyWhiteSpace && piece.contains (".kjv"))
            files.add (piece);
    }
    return files;
}

juce::String CloudService::GetUserLoginInfo (const juce::String& loginId, CloudReply::Ending* ending)
{
    CloudRequest request;
    request.address = addresses.loginServiceUrl + "checking/getuserlogininfo.php";
    request.With ("login_id", loginId);
    request.timeoutMs = kUserLookupTimeoutMs;

    const auto reply = Call (std::move (request));
    // Passed on before the text is reduced, because kNoUserData alone cannot tell an unknown id
    // from a service that did not answer.
    if (ending != nullptr)
        *ending = reply.ending;
    return UserLoginInfoOfReply (reply);
}

juce::String CloudService::InsertNonloggedUser (const juce::String& userName)
{
    CloudRequest request;
    request.address = addresses.cloudTrimoraUrl + "DbInsertUser_nonlogged.php";
    request.With ("user_name", userName);
    request.timeoutMs = kRegistrationTimeoutMs;
    return CallForText (std::move (request), kNoResponse);
}

juce::String CloudService::GetCloudSetupList (const juce::String& userId, const juce::String& loginId)
{
    CloudRequest request;
    request.address = addresses.backupServiceUrl + "setupOpen.php";
    request.method = CloudRequest::Method::postForm;
    request.With ("user_id", userId).With ("login_id", loginId);
    request.timeoutMs = kSetupListTimeoutMs;
    return CallForText (std::move (request), {});
}

bool CloudService::IsCloudServerAvailable()
{
    CloudRequest request;
    request.address = addresses.cloudBaseUrl;
    request.timeoutMs = kServerCheckTimeoutMs;
    return CallForText (std::move (request), {}) == kServerGreeting;
}

bool CloudService::PingCloud()
{
    CloudRequest request;
    request.address = addresses.cloudTrimoraUrl + "ping.php";
    request.timeoutMs = kPingTimeoutMs;
    return CallForText (std::move (request), {}) == kPingSuccess;
}

juce::String CloudService::GetNewestVersion()
{
    CloudRequest request;
    request.address = addresses.cloudTrimoraUrl + "getnewesttqx4version.php";
    request.timeoutMs = kNewestVersionTimeoutMs;
    return CallForText (std::move (request), {});
}

std::optional<bool> CloudService::IsMicFileInCloud (const juce::String& serial)
{
    CloudRequest request;
    request.address = addresses.cloudTrimoraUrl + "checkmicfile.php";
    request.With ("mic_serial", serial);
    request.timeoutMs = kMicCheckTimeoutMs;

    return MicFileCheckOfReply (Call (std::move (request)));
}

bool CloudService::DownloadMicFile (const juce::String& serial, juce::MemoryBlock& content)
{
    CloudRequest request;
    request.address = addresses.cloudTrimoraUrl + "micDownload.php";
    request.With ("mic_sn", serial);
    request.timeoutMs = kMicDownloadTimeoutMs;

    auto reply = Call (std::move (request));
    // content is replaced only after this test, so a failed download leaves the caller's block as
    // it was.
    if (! reply.IsOk())
        return false;
    content = std::move (reply.body);
    return true;
}
