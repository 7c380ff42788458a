// Arbitrary replies of the cloud service to the user look-up, the
// registration, the newest-version query, the setup list and the
// microphone-file check: a reply word counts only when the body is exactly
// that word, a logged-in identity has all its lines, a user id is a number,
// and garbage never becomes a setup name or a newer version.
//
// Input: a selector byte (bits 0-2 the call, bits 3-4 the HTTP status: 200,
// 200, 404 or a reply that did not arrive), then the reply body.
#include "controller/cloud/CloudService.h"
#include "controller/cloud/LoginState.h"
#include "shell/NameAndVersionChecks.h"
#include "shell/NewestVersionCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    void Check (bool ok, const char* what)
    {
        if (! ok)
        {
            std::fprintf (stderr, "%s\n", what);
            std::abort();
        }
    }

    constexpr const char* kOwnVersion = "4.1.0";

    bool BodyIs (const CloudReply& reply, const char* word)
    {
        return reply.body.getSize() == std::strlen (word) && std::memcmp (reply.body.getData(), word, reply.body.getSize()) == 0;
    }

    // A reply's text equals a reply word only when the body is that word.
    void CheckWords (const CloudReply& reply)
    {
        const auto text = reply.Text();
        for (auto* word : { CloudService::kMicFileExists, CloudService::kPingSuccess, CloudService::kServerGreeting,
                            CloudService::kUserError, CloudService::kUserDoesNotExist, "NoSetupFound", kOwnVersion })
            if (text == word)
                Check (BodyIs (reply, word), "a reply that is not the word reads as the word");
    }

    bool IsOneLine (const juce::String& text)
    {
        return ! text.containsAnyOf ("\r\n");
    }

    void UserLookup (const CloudReply& reply)
    {
        const auto info = CloudService::UserLoginInfoOfReply (reply);
        if (! reply.IsOk())
            Check (info == CloudService::kNoUserData, "user data without a reply");
        const auto identity = LoginState::IdentityOfUserInfo ("login-7", info);
        if (identity.loggedIn)
        {
            Check (identity.loginId == "login-7", "logged in under another login id");
            Check (identity.userId.isNotEmpty() && identity.userName.isNotEmpty() && identity.userEmail.isNotEmpty(),
                   "logged in without user id, name or e-mail address");
        }
        for (auto* field : { &identity.userId, &identity.userName, &identity.userEmail, &identity.userInfoLine4, &identity.userInfoLine5 })
            Check (IsOneLine (*field), "a user field spans lines");
    }

    void Registration (const CloudReply& reply)
    {
        const auto userId = LoginState::UserIdOfRegistration (CloudService::TextOfReply (reply, CloudService::kNoResponse));
        if (userId.isEmpty())
            return;
        Check (reply.IsOk(), "a user id without a reply");
        Check (userId[0] >= '0' && userId[0] <= '9', "a user id that is no number");
    }

    void NewestVersion (const CloudReply& reply)
    {
        const auto newest = CloudService::TextOfReply (reply, {});
        const auto answer = Utils::NewestVersionAnswer (newest, kOwnVersion);
        Check (answer.isEmpty() || answer == Utils::kNewerVersionAvailable || answer == Utils::kNoNewerVersion, "an unknown answer");
        Check (answer.isNotEmpty() == newest.isNotEmpty(), "an answer without a version, or none for a version");

        // The order of versions is an order.
        const auto forward = Utils::CompareVersions (newest, kOwnVersion);
        Check (forward == -Utils::CompareVersions (kOwnVersion, newest), "versions compare differently both ways round");
        Check (Utils::CompareVersions (newest, newest) == 0, "a version differs from itself");
    }

    void SetupList (const CloudReply& reply)
    {
        const auto list = CloudService::TextOfReply (reply, {});
        const auto files = CloudService::SetupFilesOfList (list);
        if (list.isEmpty() || list == "NoSetupFound")
            Check (files.isEmpty(), "setup files in an empty list");
        for (const auto& f : files)
        {
            Check (f.contains (".kjv") && ! f.containsChar ('*'), "a setup file that the list does not name");
            Check (list.contains (f), "a setup file made up");
        }
    }

    void MicFileCheck (const CloudReply& reply)
    {
        const auto inCloud = CloudService::MicFileCheckOfReply (reply);
        Check (inCloud.has_value() == reply.IsOk(), "a check result without a reply, or none with one");
        if (inCloud.value_or (false))
            Check (BodyIs (reply, CloudService::kMicFileExists), "a microphone file found on another word");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    CloudReply reply;
    reply.body.append (data + 1, size - 1);
    switch ((data[0] >> 3) & 3)
    {
        case 2: reply.received = true; reply.status = 404; break;
        case 3: reply.received = false; reply.status = 0; break;
        default: reply.received = true; reply.status = CloudReply::kStatusOk; break;
    }

    CheckWords (reply);
    switch (data[0] & 7)
    {
        case 0: UserLookup (reply); break;
        case 1: Registration (reply); break;
        case 2: NewestVersion (reply); break;
        case 3: SetupList (reply); break;
        case 4: MicFileCheck (reply); break;
        default:
            UserLookup (reply);
            Registration (reply);
            NewestVersion (reply);
            SetupList (reply);
            MicFileCheck (reply);
            break;
    }
    return 0;
}
