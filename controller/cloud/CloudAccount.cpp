/*
 * Turns each cloud operation into one CloudRequest, has the CloudConnection carry it out on the
 * calling thread, and reduces the reply to a word, a flag or a failure text. Most requests go
 * through Call, which logs a missing reply; login, download and location use the connection
 * directly, as they log in their own way or not at all. The addresses are fixed at construction,
 * while the time-out limit can change later and applies to the next request built. The ids come in
 * as arguments, also the login id that Login puts into the settings.
 */
#include "CloudAccount.h"

#include "LoginState.h"

#include "models/OptimiserResult.h"

namespace
{
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusServerError = 500;

// Compares whole names in lower case, so the caller lowers the host first; other addresses of the
// loopback range do not count.
bool IsLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}
}

CloudAccount::CloudAccount (const CloudAddresses& a, juce::String geolocation)
    : addresses (a), geolocationUrl (std::move (geolocation))
{
}

juce::String CloudAccount::DefaultGeolocationUrl()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (kGeolocationEnvironmentVariable, {});
    // The prefix test is case-sensitive: a value in capitals falls back to the default, as an
    // unset variable does.
    return fromEnvironment.startsWith ("http://") || fromEnvironment.startsWith ("https://") ? fromEnvironment
                                                                                          : juce::String (kDefaultGeolocationUrl);
}

bool CloudAccount::MayCarrySecret (const juce::String& address)
{
    if (address.startsWithIgnoreCase ("https://"))
        return true;
    if (! address.startsWithIgnoreCase ("http://"))
        return false;
    // Only plain http gets this far. An address whose host cannot be read gives an empty host and
    // is refused.
    const auto host = HostOfHttpAddress (address);
    return host.isNotEmpty() && IsLoopbackHost (host.toLowerCase());
}

juce::String CloudAccount::HostOfHttpAddress (const juce::String& address)
{
    // scheme "://" [user information "@"] host [":" port] then "/", "?", "#"
    // or the end. The user information may itself hold ":" and "@"; the
    // host follows the last "@" of the authority.
    const int schemeEnd = address.indexOf ("://");
    // -1 means there is no separator, 0 that the scheme is empty.
    if (schemeEnd <= 0)
        return {};
    const auto rest = address.substring (schemeEnd + 3);
    int authorityEnd = rest.length();
    // The earliest stop wins. The backslash is one of them so that other\@localhost gives the host
    // other; otherwise the part after the "@" would pass for this computer.
    for (auto stop : { '/', '?', '#', '\\' })
        if (const int at = rest.indexOfChar (stop); at >= 0)
            authorityEnd = juce::jmin (authorityEnd, at);
    const auto authority = rest.substring (0, authorityEnd);
    // Without an "@" the whole authority is kept. From me:pw@localhost:8080 this leaves
    // localhost:8080, which splits below into the host localhost and the port 8080.
    const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);

    juce::String host, port;
    // A bracketed IPv6 host holds colons itself, so the port is looked for only after the closing
    // bracket: [::1]:8080 gives the host [::1] and the port 8080.
    if (hostAndPort.startsWith ("["))
    {
        const int close = hostAndPort.indexOfChar (']');
        if (close < 0)
            return {};
        host = hostAndPort.substring (0, close + 1);
        const auto after = hostAndPort.substring (close + 1);
        if (after.isNotEmpty() && ! after.startsWith (":"))
            return {};
        port = after.substring (1);
    }
    else
    {
        host = hostAndPort.upToFirstOccurrenceOf (":", false, false);
        port = hostAndPort.fromFirstOccurrenceOf (":", false, false);
    }
    // A missing port passes, since containsOnly holds for an empty text. An IPv6 host without
    // brackets is refused here: ::1 is cut at its first colon, which leaves no host.
    if (host.isEmpty() || ! port.containsOnly ("0123456789") || port.length() > 5)
        return {};
    return host;
}

CloudReply CloudAccount::Call (const CloudRequest& request)
{
    auto reply = connection.Send (request);
    // Only a reply that did not arrive whole is logged; one with an error status counts as
    // received and goes back to the caller unlogged.
    if (! reply.received)
        CloudConnection::LogFailure (request.address);
    return reply;
}

juce::String CloudAccount::LoginResultOfReply (const CloudReply& reply, juce::String& loginId)
{
    // Cleared first, so that loginId is filled only together with kLoginOk.
    loginId.clear();
    // No whole reply: say why, so the user knows what to check.
    if (! reply.received)
    {
        if (reply.ending == CloudReply::Ending::stopped)
            return kLoginStopped;
        if (reply.ending == CloudReply::Ending::deadline)
            return kCloudSilent;
        // An exchange that was refused or redirected, or that has a status already, goes on to the
        // status checks: a redirect with 302 ends as kStatusError followed by 302.
        if (reply.status == 0 && reply.ending == CloudReply::Ending::unreachable)
            return kCloudUnreachable;
    }
    if (reply.status == CloudReply::kStatusOk)
    {
        // The status was 200, but the body was not taken whole.
        if (! reply.received)
            return kParsingError;

        juce::var json;
        // The framework's parser is not safe on every text a server may send
        // (deep nesting, overlong numbers): those are refused first.
        if (OptimiserResult::ParseDocument (reply.Text(), json).failed())
            return kParsingError;

        // getProperty gives its default on anything but an object, so a document that parses but
        // is no object also ends here as kWrongCredential.
        if (json.getProperty ("sessionId", {}).toString().isEmpty())
            return kWrongCredential;

        const auto user = json.getProperty ("user", {});
        const auto id = user.getProperty ("loginId", {}).toString();
        const auto email = user.getProperty ("emailAddress", {}).toString();
        const auto screenName = user.getProperty ("screenName", {}).toString();
        // A session alone is not enough: id, e-mail and screen name must all be there, though only
        // the id is kept.
        if (id.isEmpty() || email.isEmpty() || screenName.isEmpty())
            return kTokenMissing;

        loginId = id;
        return kLoginOk;
    }
    if (reply.status == kStatusUnauthorized)
        return kUnauthorized;
    if (reply.status == kStatusServerError)
        return kDatabaseError;
    return kStatusError + juce::String (reply.status);
}

juce::String CloudAccount::Login (const juce::String& email, const juce::String& password, juce::PropertySet& settings)
{
    CloudRequest request;
    request.address = addresses.communityLoginUrl + "userlogin.php";
    request.With ("emailAddress", email).With ("password", password);
    request.timeoutMs = Limited (kLoginTimeoutMs);
    request.maxRedirects = 0;

    juce::String result, loginId;
    if (! MayCarrySecret (request.address))
    {
        juce::Logger::writeToLog ("\tThe password is not sent over plain http to " + CloudConnection::LoggableAddress (request.address));
        // Nothing was sent, so 0 stands where the HTTP status would be.
        result = kStatusError + juce::String (0);
    }
    else
    {
        // Sent without Call, so a failure is logged once, as the result below, and not as a failed
        // URL too.
        result = LoginResultOfReply (connection.Send (request), loginId);
    }

    if (result == kLoginOk)
        settings.setValue (LoginState::kLoginIdKey, loginId);
    else
        juce::Logger::writeToLog ("In Utils.Login(), " + result);
    return result;
}

juce::String CloudAccount::CheckUserSpace (const juce::String& userId, const juce::String& loginId, const juce::String& setupName)
{
    CloudRequest request;
    request.address = addresses.backupServiceUrl + "checkuserspace.php";
    request.With ("user_id", userId).With ("login_id", loginId).With ("setup_name", setupName);
    request.timeoutMs = Limited (kSpaceCheckTimeoutMs);
    auto reply = Call (request);
    // The HTTP status is not looked at: the body of an error page comes back as text too, so only
    // an exact reply word tells the outcome. Upload and deletion answer the same way.
    return reply.received ? reply.Text() : juce::String();
}

juce::String CloudAccount::UploadSetup (const juce::String& userId, const juce::String& loginId, const juce::String& setupName,
                                        const juce::File& archive, ShouldContinue shouldContinue)
{
    CloudRequest request;
    request.address = addresses.backupServiceUrl + "setupUpload.php";
    request.With ("user_id", userId).With ("login_id", loginId).With ("setup_name", setupName);
    request.files.push_back ({ "file", archive, "application/zip" });
    request.timeoutMs = Limited (kTransferTimeoutMs);
    // Asked while the archive is sent; false ends the call with an empty answer, the same as a
    // lost connection.
    request.shouldContinue = std::move (shouldContinue);
    auto reply = Call (request);
    return reply.received ? reply.Text() : juce::String();
}

bool CloudAccount::DownloadSetup (const juce::String& userId, const juce::String& loginId, const juce::String& setupName,
                                  const juce::File& target, ShouldContinue shouldContinue)
{
    CloudRequest request;
    request.address = addresses.backupServiceUrl + "setupDownload.php";
    request.With ("user_id", userId).With ("login_id", loginId).With ("setup_name", setupName);
    request.timeoutMs = Limited (kTransferTimeoutMs);
    // The default bound of 4 MB would refuse a larger archive.
    request.maxReplyBytes = kMaxArchiveBytes;
    request.shouldContinue = std::move (shouldContinue);

    const auto reply = connection.SendToFile (request, target);
    if (! reply.received)
    {
        CloudConnection::LogFailure (request.address);
        // 0 means that no status came, and with 200 the failure lay in the body or the file, so
        // neither number would explain anything in the log.
        if (reply.status != 0 && reply.status != CloudReply::kStatusOk)
            juce::Logger::writeToLog ("\tHTTP status " + juce::String (reply.status));
    }
    return reply.received && target.existsAsFile();
}

juce::String CloudAccount::DeleteCloudSetup (const juce::String& userId, const juce::String& loginId, const juce::String& setupName)
{
    CloudRequest request;
    request.address = addresses.backupServiceUrl + "deletesetup.php";
    request.With ("user_id", userId).With ("login_id", loginId).With ("setup_name", setupName);
    request.timeoutMs = Limited (kDeleteTimeoutMs);
    auto reply = Call (request);
    return reply.received ? reply.Text() : juce::String();
}

juce::String CloudAccount::NoAnswerText (CloudReply::Ending ending)
{
    switch (ending)
    {
        case CloudReply::Ending::deadline:    return kCloudSilent;
        case CloudReply::Ending::unreachable: return kCloudUnreachable;
        // These endings have no text for the user; the caller gets an empty string and must expect
        // it.
        case CloudReply::Ending::complete:
        case CloudReply::Ending::stopped:
        case CloudReply::Ending::refused:
        case CloudReply::Ending::redirected:  break;
    }
    return {};
}

juce::String CloudAccount::UploadAttachment (const juce::String& userId, const juce::String& loginId, const Attachments& a,
                                             CloudReply::Ending* ending)
{
    CloudRequest request;
    request.address = addresses.supportServiceUrl + "attachmentUpload.php";
    request.With ("user_id", userId).With ("login_id", loginId).With ("attachment", a.mode);
    // The extension has to go with the text parameters and the image with the files, hence two
    // tests of a.image that must stay alike.
    if (a.image != juce::File())
        request.With ("image_extension", a.imageExtension);
    if (a.setupArchive != juce::File())
        request.files.push_back ({ "setupfile", a.setupArchive, "application/zip" });
    if (a.image != juce::File())
        request.files.push_back ({ "imagefile", a.image, a.imageMimeType });
    request.timeoutMs = Limited (kSupportTimeoutMs);
    auto reply = Call (request);
    // Set after a whole reply too, so a caller can tell an empty reply (complete) from none.
    if (ending != nullptr)
        *ending = reply.ending;
    return reply.received ? reply.Text() : juce::String();
}

juce::String CloudAccount::SendRequest (const std::vector<std::pair<juce::String, juce::String>>& fields)
{
    CloudRequest request;
    request.address = addresses.supportServiceUrl + "SendRequest.php";
    // The fields travel in the body, so a long message does not lengthen the address.
    request.method = CloudRequest::Method::postForm;
    for (auto& f : fields)
        request.With (f.first, f.second);
    request.timeoutMs = Limited (kSupportTimeoutMs);
    auto reply = Call (request);
    return reply.received ? reply.Text() : juce::String (kNoRequestSent);
}

juce::String CloudAccount::LocationOfReply (const CloudReply& reply)
{
    const auto notDetected = juce::String (kNotDetected) + "/" + kNotDetected;
    if (! reply.received)
        return notDetected;
    juce::var json;
    // The status field inside the JSON decides here, not the HTTP status.
    if (OptimiserResult::ParseDocument (reply.Text(), json).failed() || ! json.isObject()
        || json.getProperty ("status", {}).toString() != "success")
        return notDetected;
    // A missing field leaves its side empty: a success with the country France and no city gives
    // "France/".
    return json.getProperty ("country", {}).toString() + "/" + json.getProperty ("city", {}).toString();
}

juce::String CloudAccount::GetUserLocation()
{
    CloudRequest request;
    request.address = geolocationUrl;
    request.timeoutMs = Limited (kLocationTimeoutMs);
    // Far below the default bound, as only a few short fields are read; a longer reply is refused
    // and reads as not detected.
    request.maxReplyBytes = 64 * 1024;
    return LocationOfReply (connection.Send (request));
}
