#pragma once

#include "CloudAddresses.h"
#include "CloudConnection.h"

#include <functional>
#include <vector>

// The account side of the cloud service: login, the setup storage (space
// check, upload, download, deletion) and the support service. Each call
// blocks its thread for at most its own time-out and answers the service's
// reply word, or its failure value when no reply came back (logged as
// "Using URL <address without query> failed!").
//
// The password is sent only to the community login, never over plain http
// to another computer than this one, never after a redirect, and never
// written to the log.
class CloudAccount
{
public:
    static constexpr int kLoginTimeoutMs = 10000;
    static constexpr int kSpaceCheckTimeoutMs = 10000;
    static constexpr int kTransferTimeoutMs = 300000;
    static constexpr int kDeleteTimeoutMs = 10000;
    static constexpr int kSupportTimeoutMs = 30000;
    static constexpr int kLocationTimeoutMs = 3000;
    // A setup with its recordings stays far below this; a longer download is
    // no setup archive.
    static constexpr int kMaxArchiveBytes = 512 * 1024 * 1024;

    // Results of the login.
    static constexpr const char* kLoginOk = "LoginOK";
    static constexpr const char* kWrongCredential = "WrongCredential";
    static constexpr const char* kParsingError = "Parsing Error";
    static constexpr const char* kTokenMissing = "An error occurred: token missing";
    static constexpr const char* kUnauthorized = "An error occurred: unauthorized request";
    static constexpr const char* kDatabaseError = "Database connection error occurred in cloud.";
    static constexpr const char* kStatusError = "An error occurred! status code: ";
    static constexpr const char* kCloudUnreachable =
        "The Kestrov Cloud could not be reached. Please check the Internet connection, and that no firewall or proxy blocks TQX4.";
    static constexpr const char* kCloudSilent =
        "The Kestrov Cloud did not answer in time. Please check the Internet connection and try again later.";
    static constexpr const char* kLoginStopped = "The login was cancelled.";
    // What every other cloud request the user cancelled says: nothing failed.
    static constexpr const char* kRequestCancelled = "The request to the Kestrov Cloud was cancelled.";

    // Reply words of the service.
    static constexpr const char* kFull = "Full";
    static constexpr const char* kNotFull = "NotFull";
    static constexpr const char* kFileUploaded = "FileUploaded";
    static constexpr const char* kSetupDeleted = "SetupDeleted";
    static constexpr const char* kMessageSent = "MessageSent";
    static constexpr const char* kNoRequestSent = "empty";

    static constexpr const char* kNotDetected = "NotDetected";
    static constexpr const char* kGeolocationEnvironmentVariable = "TQX4_GEOLOCATION_URL";
    static constexpr const char* kDefaultGeolocationUrl = "http://ip-api.com/json/";

    using ShouldContinue = std::function<bool()>;

    explicit CloudAccount (const CloudAddresses& addresses, juce::String geolocationUrl = DefaultGeolocationUrl());

    const CloudAddresses& GetAddresses() const noexcept { return addresses; }

    // Caps every call's time-out (0: each call's own); a test of a silent
    // cloud shortens the waits with it.
    void SetTimeoutLimitMs (int ms) noexcept { timeoutLimitMs = ms; }

    // Logs in with the community account; on kLoginOk the account's login id
    // is stored in the settings under "LoginID". Any other result is logged
    // as "In Utils.Login(), <result>" and leaves the settings as they were.
    juce::String Login (const juce::String& email, const juce::String& password, juce::PropertySet& settings);

    // The login's result for a reply, and the login id it carries.
    static juce::String LoginResultOfReply (const CloudReply& reply, juce::String& loginId);

    // Why no answer came, for the user: kCloudSilent after the deadline,
    // kCloudUnreachable without a connection; empty otherwise.
    static juce::String NoAnswerText (CloudReply::Ending ending);

    // A secret may travel to the address: https, or plain http to this
    // computer. The address is read as a URL: user information before the
    // authority's last "@" is no host.
    static bool MayCarrySecret (const juce::String& address);

    // The host of an http(s) address ("[::1]" with its brackets); empty when
    // the address has no well-formed authority.
    static juce::String HostOfHttpAddress (const juce::String& address);

    // kFull, kNotFull or another reply word; empty without an answer.
    juce::String CheckUserSpace (const juce::String& userId, const juce::String& loginId, const juce::String& setupName);

    // Sends the archive as the account's setup of that name; kFileUploaded
    // on success, empty without an answer.
    juce::String UploadSetup (const juce::String& userId, const juce::String& loginId, const juce::String& setupName,
                              const juce::File& archive, ShouldContinue shouldContinue = {});

    // The account's archive of the setup into the target file. True only for
    // a complete reply with status 200; the target is written through a
    // temporary file and any other reply leaves it as it was.
    bool DownloadSetup (const juce::String& userId, const juce::String& loginId, const juce::String& setupName,
                        const juce::File& target, ShouldContinue shouldContinue = {});

    // kSetupDeleted when the service deleted the setup; empty without an answer.
    juce::String DeleteCloudSetup (const juce::String& userId, const juce::String& loginId, const juce::String& setupName);

    // The support request's attachments; kFileUploaded on success, empty
    // without an answer.
    struct Attachments
    {
        juce::String mode;
        juce::File setupArchive;     // sent when it is set
        juce::File image;            // sent when it is set
        juce::String imageExtension; // sent with an image
        juce::String imageMimeType;
    };
    // ending, when given, tells how the exchange ended.
    juce::String UploadAttachment (const juce::String& userId, const juce::String& loginId, const Attachments& attachments,
                                   CloudReply::Ending* ending = nullptr);

    // The support request's form fields in their order; the reply, or
    // kNoRequestSent without an answer.
    juce::String SendRequest (const std::vector<std::pair<juce::String, juce::String>>& fields);

    // "<country>/<city>" of the caller's public address, or
    // "NotDetected/NotDetected"; nothing is logged.
    juce::String GetUserLocation();
    static juce::String LocationOfReply (const CloudReply& reply);

    static juce::String DefaultGeolocationUrl();

private:
    CloudReply Call (const CloudRequest& request);
    int Limited (int timeoutMs) const noexcept { return timeoutLimitMs > 0 ? juce::jmin (timeoutMs, timeoutLimitMs) : timeoutMs; }

    const CloudAddresses addresses;
    const juce::String geolocationUrl;
    CloudConnection connection;
    int timeoutLimitMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudAccount)
};
