/*
 * Works out who is using the program and keeps the answer as one Identity. A stored login id is
 * looked up at the cloud service first; if that gives no complete user, the logon name is
 * registered there instead. The new identity is built in a local variable and swapped in under a
 * spin lock, so readers on other threads get either the old one or the new one whole.
 */
#include "LoginState.h"

#include "CloudService.h"

juce::StringArray LoginState::SplitReplyLines (const juce::String& reply)
{
    juce::StringArray lines;
    // Each of the two characters splits, so "7\r\nAnn" first gives "7", "" and "Ann"; the empty
    // entries are then dropped, while lines of spaces stay.
    lines.addTokens (reply, "\r\n", "");
    lines.removeEmptyStrings (false);
    return lines;
}

bool LoginState::BeginsWithNonZeroNumber (const juce::String& text)
{
    // Only the leading digits count: "105 ok" is true, while "000", "x7" and an empty text are
    // false.
    auto p = text.getCharPointer();
    bool nonZeroDigit = false;
    for (; *p >= '0' && *p <= '9'; ++p)
        nonZeroDigit = nonZeroDigit || *p != '0';
    return nonZeroDigit;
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
    if (storedLoginId.isNotEmpty())
    {
        const auto reply = cloud.GetUserLoginInfo (storedLoginId);
        if (reply != CloudService::kNoUserData)
        {
            loaded.loginId = storedLoginId;
            const auto lines = SplitReplyLines (reply);
            // StringArray gives an empty string for an index past its end, so a short reply leaves
            // the remaining fields empty and fails the test below.
            loaded.userId = lines[0];
            loaded.userName = lines[1];
            loaded.userEmail = lines[2];
            loaded.userInfoLine4 = lines[3];
            loaded.userInfoLine5 = lines[4];

            if (loaded.userId.isNotEmpty() && loaded.userName.isNotEmpty() && loaded.userEmail.isNotEmpty())
            {
                loaded.loggedIn = true;
                loaded.loginStatus = kLoggedIn;
            }
        }
    }

    if (! loaded.loggedIn)
    {
        loaded.userName = logonUserName;
        if (logonUserName.isNotEmpty())
        {
            const auto reply = cloud.InsertNonloggedUser (logonUserName);
            if (BeginsWithNonZeroNumber (reply))
                loaded.userId = reply;
        }
    }

    // Held for the move only; the cloud calls are over by now, as a reader would otherwise spin
    // for as long as they take.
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
    // The key stays with an empty value, which LoadUserData treats as no stored login. Reading it
    // back gives the result; the identity in memory is not touched.
    settings.setValue (kLoginIdKey, juce::String());
    return settings.getValue (kLoginIdKey, {}).isEmpty();
}
