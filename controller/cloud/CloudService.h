#pragma once

#include "CloudAddresses.h"
#include "CloudConnection.h"

#include <atomic>
#include <optional>

// The calls the program makes to the Kestrov cloud service. Each call blocks
// its thread for at most its own time-out, compares the service's reply words
// exactly (nothing trimmed) and answers its failure value when no reply came
// back, writing one "Using URL <address> failed!" line without the query.
//
// A reply counts only with HTTP status 200: an error page of a busy or broken
// server is no user id, no version and no setup list. Such a reply is logged
// like a failed request, with its status on a detail line.
//
// During start-up (a StartupCalls object alive) every call uses the short
// start-up time-out, and once one call got no reply the rest are not sent:
// a silent cloud costs the start-up one short time-out, not one per call.
class CloudService
{
public:
    static constexpr int kUserLookupTimeoutMs = 10000;
    static constexpr int kRegistrationTimeoutMs = 10000;
    static constexpr int kSetupListTimeoutMs = 10000;
    static constexpr int kServerCheckTimeoutMs = 5000;
    static constexpr int kPingTimeoutMs = 10000;
    static constexpr int kNewestVersionTimeoutMs = 5000;
    static constexpr int kMicCheckTimeoutMs = 5000;
    static constexpr int kMicDownloadTimeoutMs = 10000;
    static constexpr int kStartupTimeoutMs = 2000;

    // Failure values of the calls, as their callers compare them.
    static constexpr const char* kNoUserData = "NoUserData";
    static constexpr const char* kNoResponse = "NoResponse";

    // Reply words of the service.
    static constexpr const char* kUserError = "error";
    static constexpr const char* kUserDoesNotExist = "UserDoesNotExist";
    static constexpr const char* kServerGreeting = "Kestrov Cloud Server";
    static constexpr const char* kPingSuccess = "success";
    static constexpr const char* kMicFileExists = "MicFileExists";

    explicit CloudService (const CloudAddresses& addresses);

    const CloudAddresses& GetAddresses() const noexcept { return addresses; }

    // The user data for a stored login id: lines of user id, screen name,
    // e-mail address and two further fields; kNoUserData when the service does
    // not know the id or did not answer.
    // ending, when given, tells how the exchange ended (complete: the service
    // answered, whatever it said).
    juce::String GetUserLoginInfo (const juce::String& loginId, CloudReply::Ending* ending = nullptr);

    // Registers a user who is not logged in under the given name; the service
    // answers with the user id. kNoResponse without an answer.
    juce::String InsertNonloggedUser (const juce::String& userName);

    // The account's stored setups: names joined by "***", or "NoSetupFound";
    // the empty text without an answer.
    juce::String GetCloudSetupList (const juce::String& userId, const juce::String& loginId);

    // True exactly when the server's root answers kServerGreeting.
    bool IsCloudServerAvailable();

    // True exactly when the calibration service answers kPingSuccess.
    bool PingCloud();

    // The newest published program version as the service states it; the
    // empty text without an answer.
    juce::String GetNewestVersion();

    // Whether the service holds the correction file of the microphone; none
    // without an answer.
    std::optional<bool> IsMicFileInCloud (const juce::String& serial);

    // The microphone's correction file; false unless the service delivered it
    // (status 200). Without a reply the failure is logged.
    bool DownloadMicFile (const juce::String& serial, juce::MemoryBlock& content);

    // How the calls read the service's replies, kept apart from the requests
    // so that any reply can be checked without a server.

    // The reply's text, or failureValue when no reply with status 200 came.
    static juce::String TextOfReply (const CloudReply& reply, const juce::String& failureValue);

    // The user look-up's result: the reply text, or kNoUserData when no reply
    // came or the service answered one of its failure words.
    static juce::String UserLoginInfoOfReply (const CloudReply& reply);

    // The microphone-file check's result: none without a reply, else whether
    // the service answered kMicFileExists.
    static std::optional<bool> MicFileCheckOfReply (const CloudReply& reply);

    // The setup files a setup-list reply names, in reply order: the reply cut
    // at every "*", pieces that are empty or only white space dropped, and of
    // the others those that contain ".kjv" (exact case), untrimmed.
    static juce::StringArray SetupFilesOfList (const juce::String& setupList);

    // Marks the start-up calls: short time-outs, and no further requests once
    // the cloud has not answered one. When stop (which must outlive the
    // object) turns true, the call in flight is broken off at once and none
    // follows: the program is ending.
    class StartupCalls
    {
    public:
        explicit StartupCalls (CloudService& service, int timeoutMs = kStartupTimeoutMs,
                               const std::atomic<bool>* stop = nullptr);
        ~StartupCalls();

    private:
        CloudService& service;
        JUCE_DECLARE_NON_COPYABLE (StartupCalls)
    };

private:
    CloudReply Call (CloudRequest request);
    juce::String CallForText (CloudRequest request, const juce::String& failureValue);

    const CloudAddresses addresses;
    CloudConnection connection;
    std::atomic<int> startupTimeoutMs { 0 };
    std::atomic<bool> silentDuringStartup { false };
    std::atomic<const std::atomic<bool>*> startupStop { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudService)
};
