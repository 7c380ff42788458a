#pragma once

#include "CloudConnection.h"

#include <juce_core/juce_core.h>

#include <atomic>

class CloudService;

// Who the program is to the cloud service. A user who logged in earlier (the
// user setting "LoginID") is looked up on the service; anybody else is
// registered under the logon name as a user who is not logged in, so cloud
// calibration and support requests always carry a user id.
//
// The identity is replaced as a whole under a lock, so worker threads that
// read it while a reload runs on the message thread see the old or the new
// identity, never a mix.
class LoginState
{
public:
    static constexpr const char* kLoginIdKey = "LoginID";
    static constexpr const char* kLoggedIn = "loggedin";
    static constexpr const char* kNotLoggedIn = "nonlogged";
    static constexpr int kMaxUserNameLength = 255;

    struct Identity
    {
        bool loggedIn = false;
        juce::String loginStatus { kNotLoggedIn };
        juce::String loginId;
        juce::String userId;
        juce::String userName;
        juce::String userEmail;
        juce::String userInfoLine4;
        juce::String userInfoLine5;
    };

    LoginState() = default;

    // Fills the identity from the stored login id, asking the service. A
    // missing network leaves the user not logged in; nothing is thrown or shown.
    void LoadUserData (const juce::PropertySet& settings, CloudService& cloud, const juce::String& logonUserName);
    void LoadUserData (const juce::PropertySet& settings, CloudService& cloud);

    Identity GetIdentity() const;
    bool IsLoggedIn() const;

    // How the last look-up of a stored login id ended: complete when the
    // service answered (whatever it said), else why no answer came.
    CloudReply::Ending GetLastLookUpEnding() const noexcept { return lastLookUpEnding.load(); }

    // Keep the login over a restart; true from start-up, cleared by a login
    // whose keep-logged-in choice is off.
    bool GetKeepLoggedIn() const noexcept { return keepLoggedIn; }
    void SetKeepLoggedIn (bool keep) noexcept { keepLoggedIn = keep; }

    // At shutdown a logged-in user who chose not to stay logged in is logged out.
    bool ShouldLogOutAtShutdown() const;

    // Forgets the stored login id; true when the setting reads empty afterwards.
    // The account's state on the service is not touched.
    static bool Logout (juce::PropertySet& settings);

    // The user's logon name, at most kMaxUserNameLength characters.
    static juce::String GetWindowsUserName();

    // Lines of a look-up reply, split at every carriage return and line feed,
    // empty lines dropped.
    static juce::StringArray SplitReplyLines (const juce::String& reply);

    // True when the text begins with a non-zero decimal number.
    static bool BeginsWithNonZeroNumber (const juce::String& text);

    // The identity a user look-up reply gives the stored login id: logged in
    // when its first three lines (user id, screen name, e-mail address) are
    // there. kNoUserData gives an identity that is not logged in.
    static Identity IdentityOfUserInfo (const juce::String& loginId, const juce::String& userInfo);

    // The user id of a registration reply: the reply when it begins with a
    // non-zero number, else the empty text.
    static juce::String UserIdOfRegistration (const juce::String& reply);

private:
    mutable juce::SpinLock identityLock;
    Identity identity;
    std::atomic<bool> keepLoggedIn { true };
    std::atomic<CloudReply::Ending> lastLookUpEnding { CloudReply::Ending::complete };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginState)
};
