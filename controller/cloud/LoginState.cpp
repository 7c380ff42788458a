/*
 * Works out which user the cloud service sees and holds the answer for other threads. LoadUserData
 * turns the stored login id into an identity through the service's look-up reply, and registers
 * the logon name when that gives no complete login. It builds the result in a local copy and
 * publishes it under identityLock, which the getters also take. Logout clears only the setting, so
 * the identity in memory stays until the next LoadUserData.
 */
#include "LoginState.h"

#include "CloudService.h"

juce::StringArray LoginState::SplitReplyLines (const juce::String& reply)
{
    juce::StringArray lines;
    lines.addTokens (reply, "\r\n", "");
    // A CR LF pair leaves an empty token between its two characters, which goes here; false keeps
    // lines made only of blanks.
    lines.removeEmptyStrings (false);
    return lines;
}

bool LoginState::BeginsWithNonZeroNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool nonZeroDigit = false;
    // Stops at the first non-digit and converts nothing, so a long id cannot overflow: "0120x"
    // passes, "000", "-5" and an empty text do not.
    for (; *p >= '0' && *p <= '9'; ++p)
        nonZeroDigit = nonZeroDigit || *p != '0';
    return nonZeroDigit;
}

LoginState::Identity LoginState::IdentityOfUserInfo (const juce::String& loginId, const juce::String& userInfo)
{
    Identity identity;
    if (userInfo == CloudService::kNoUserData)
        return identity;

    identity.loginId = loginId;
    const auto lines = SplitReplyLines (userInfo);
    // An index past the end reads as an empty string, so a short reply just leaves the later
    // fields empty.
    identity.userId = lines[0];
    identity.userName = lines[1];
    identity.userEmail = lines[2];
    identity.userInfoLine4 = lines[3];
    identity.userInfoLine5 = lines[4];

    if (identity.userId.isNotEmpty() && identity.userName.isNotEmpty() && identity.userEmail.isNotEmpty())
    {
        identity.loggedIn = true;
        identity.loginStatus = kLoggedIn;
    }
    return identity;
}

juce::String LoginState::UserIdOfRegistration (const juce::String& reply)
{
    return BeginsWithNonZeroNumber (reply) ? reply : juce::String();
}

juce::String LoginState::GetWindowsUserName()
{
    return juce::SystemStats::getLogonName().substring (0, kMaxUserNameLength);
}

void LoginState::LoadUserData (const juce::PropertySet& settings, CloudService& cloud)
{
    LoadUserData (settings, cloud, GetWindowsUserName());
}

void LoginState::LoadUserData (const juce::PropertySet& settings, CloudService& cloud, const juce::String& logonUserName)
{
    Identity loaded;

    const auto storedLoginId = settings.getValue (kLoginIdKey, {});
    auto lookUp = CloudReply::Ending::complete;
    if (storedLoginId.isNotEmpty())
        loaded = IdentityOfUserInfo (storedLoginId, cloud.GetUserLoginInfo (storedLoginId, &lookUp));
    lastLookUpEnding = lookUp;

    if (! loaded.loggedIn)
    {
        loaded.userName = logonUserName;
        if (logonUserName.isNotEmpty())
        {
            const auto userId = UserIdOfRegistration (cloud.InsertNonloggedUser (logonUserName));
            if (userId.isNotEmpty())
                loaded.userId = userId;
        }
    }

    // A look-up broken off by its worker's stop request found out nothing:
    // a login stays as it was; after a log-out the user is logged out, only
    // without the id the registration would have brought.
    if (juce::Thread::currentThreadShouldExit())
    {
        // The identity stays, though lastLookUpEnding already holds how this look-up ended.
        if (storedLoginId.isNotEmpty())
            return;
        loaded = {};
        loaded.userName = logonUserName;
    }

    // Taken only now, so that no reader spins while the service is being asked.
    const juce::SpinLock::ScopedLockType g (identityLock);
    identity = std::move (loaded);
}

LoginState::Identity LoginState::GetIdentity() const
{
    const juce::SpinLock::ScopedLockType g (identityLock);
    return identity;
}

bool LoginState::IsLoggedIn() const
{
    const juce::SpinLock::ScopedLockType g (identityLock);
    return identity.loggedIn;
}

bool LoginState::ShouldLogOutAtShutdown() const
{
    return IsLoggedIn() && ! keepLoggedIn;
}

bool LoginState::Logout (juce::PropertySet& settings)
{
    settings.setValue (kLoginIdKey, juce::String());
    return settings.getValue (kLoginIdKey, {}).isEmpty();
}
