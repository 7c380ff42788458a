#include "controller/CloudTestSupport.h"

#include "controller/cloud/LoginState.h"
#include "shell/UserSettings.h"
#include "support/TempFolder.h"

namespace
{
const CloudStandIn::User kAnna { "42", "Anna", "anna@example.com", "extra 4", "extra 5" };
}

class LoginStateTest : public CloudFixture
{
protected:
    // The id must be in the settings before LoadUserData runs, since that is where it is read
    // from. An empty id stands for nobody having logged in.
    void Load (const juce::String& storedLoginId, const juce::String& logonName = "engineer")
    {
        settings.setValue (LoginState::kLoginIdKey, storedLoginId);
        state.LoadUserData (settings, *cloud, logonName);
    }

    // Held in memory only; the restart test uses UserSettings on a folder instead.
    juce::PropertySet settings;
    LoginState state;
};

TEST_F (LoginStateTest, StoredLoginIdThatTheCloudKnowsLogsIn)
{
    standIn.AddUser ("known-id", kAnna);

    Load ("known-id");

    const auto id = state.GetIdentity();
    EXPECT_TRUE (id.loggedIn);
    EXPECT_EQ (id.loginStatus, "loggedin");
    EXPECT_EQ (id.loginId, "known-id");
    EXPECT_EQ (id.userId, "42");
    EXPECT_EQ (id.userName, "Anna");
    EXPECT_EQ (id.userEmail, "anna@example.com");
    EXPECT_EQ (id.userInfoLine4, "extra 4");
    EXPECT_EQ (id.userInfoLine5, "extra 5");
    EXPECT_TRUE (standIn.GetRequests ("DbInsertUser_nonlogged.php").empty()) << "a logged-in user is not registered";
}

// With an empty id there is nothing to look up, so the only script called is the registration,
// once, and its reply becomes the user id.
TEST_F (LoginStateTest, NoStoredLoginIdRegistersTheLogonUserWithoutALookUp)
{
    Load ("");

    const auto id = state.GetIdentity();
    EXPECT_FALSE (id.loggedIn);
    EXPECT_EQ (id.loginStatus, "nonlogged");
    EXPECT_EQ (id.userName, "engineer");
    EXPECT_EQ (id.userId, juce::String (CloudStandIn::kFirstUnloggedUserId));
    EXPECT_EQ (id.loginId, "");
    EXPECT_TRUE (standIn.GetRequests ("getuserlogininfo.php").empty());
    ASSERT_EQ (standIn.GetRequests ("DbInsertUser_nonlogged.php").size(), 1u);
    EXPECT_EQ (standIn.GetRequests ("DbInsertUser_nonlogged.php")[0].parameters.find ("user_name")->second, "engineer");
}

TEST_F (LoginStateTest, UnknownLoginIdIsNotKeptAndTheUserIsRegistered)
{
    Load ("stale-id");

    const auto id = state.GetIdentity();
    EXPECT_FALSE (id.loggedIn);
    EXPECT_EQ (id.loginId, "");
    EXPECT_EQ (id.userName, "engineer");
    EXPECT_EQ (id.userId, juce::String (CloudStandIn::kFirstUnloggedUserId));
}

struct LookUpReplyCase
{
    const char* name;
    const char* reply;
    bool loggedIn;
    const char* userId;
    const char* userName;
    const char* userEmail;
};

class LoginStateLookUpReply : public LoginStateTest, public ::testing::WithParamInterface<LookUpReplyCase> {};

TEST_P (LoginStateLookUpReply, LinesAreReadInOrderWithBlankLinesDropped)
{
    standIn.SetScriptReply ("getuserlogininfo.php", GetParam().reply);
    // The number 77 shows which reply supplied the user id: 7 in a row means the look-up, 77 the
    // registration.
    standIn.SetScriptReply ("DbInsertUser_nonlogged.php", "77");

    Load ("some-id");

    const auto id = state.GetIdentity();
    EXPECT_EQ (id.loggedIn, GetParam().loggedIn);
    EXPECT_EQ (id.loginStatus, GetParam().loggedIn ? "loggedin" : "nonlogged");
    EXPECT_EQ (id.userId, GetParam().userId);
    EXPECT_EQ (id.userName, GetParam().userName);
    EXPECT_EQ (id.userEmail, GetParam().userEmail);
    // An answer other than "no such user" keeps the id, even when incomplete.
    EXPECT_EQ (id.loginId, "some-id");
}

INSTANTIATE_TEST_SUITE_P (Replies, LoginStateLookUpReply, ::testing::Values (
    LookUpReplyCase { "Complete", "7\r\nBo\r\nbo@example.com\r\nl4\r\nl5", true, "7", "Bo", "bo@example.com" },
    LookUpReplyCase { "BlankLinesBetween", "\r\n7\r\n\r\n\nBo\n\rbo@example.com\r\n\r\n", true, "7", "Bo", "bo@example.com" },
    LookUpReplyCase { "ExtraLinesIgnored", "7\nBo\nbo@example.com\nl4\nl5\nl6\nl7", true, "7", "Bo", "bo@example.com" },
    // Fewer than three lines: not logged in, registered under the logon name instead.
    LookUpReplyCase { "TwoLines", "7\r\nBo", false, "77", "engineer", "" },
    LookUpReplyCase { "EmptyReply", "", false, "77", "engineer", "" }),
    [] (const auto& info) { return std::string (info.param.name); });

struct RegistrationCase
{
    const char* reply;
    const char* userId;
};

class LoginStateRegistration : public LoginStateTest, public ::testing::WithParamInterface<RegistrationCase> {};

// The reply is judged by the number at its very start but kept whole, so "42 registered" and
// "0042" are stored as they came. Zero in any length, a minus sign, a leading blank or a word
// leaves the user id empty.
TEST_P (LoginStateRegistration, UserIdOnlyWhenTheReplyBeginsWithANonZeroNumber)
{
    standIn.SetScriptReply ("DbInsertUser_nonlogged.php", GetParam().reply);

    Load ("");

    EXPECT_EQ (state.GetIdentity().userId, GetParam().userId);
}

INSTANTIATE_TEST_SUITE_P (Replies, LoginStateRegistration, ::testing::Values (
    RegistrationCase { "42", "42" },
    RegistrationCase { "0042", "0042" },
    RegistrationCase { "42 registered", "42 registered" },
    RegistrationCase { "0", "" },
    RegistrationCase { "000", "" },
    RegistrationCase { "error", "" },
    RegistrationCase { "-5", "" },
    RegistrationCase { " 42", "" },
    RegistrationCase { "", "" }));

// A refused connection, unlike an empty reply, leaves no login id in the identity.
TEST_F (LoginStateTest, WithoutCloudTheUserStaysNotLoggedInAndKeepsTheLogonName)
{
    standIn.SetBehaviour (CloudStandIn::Behaviour::refusing);

    Load ("known-id");

    const auto id = state.GetIdentity();
    EXPECT_FALSE (id.loggedIn);
    EXPECT_EQ (id.loginStatus, "nonlogged");
    EXPECT_EQ (id.userId, "");
    EXPECT_EQ (id.loginId, "");
    EXPECT_EQ (id.userName, "engineer");
    // Two addresses are tried, for the look-up and then for the registration, so the failure of
    // the first does not stop the second.
    EXPECT_EQ (CountLines (log, "Using URL "), 2);
    // The stored id is enough to log a user in, so it must not appear in the log.
    EXPECT_FALSE (Joined (log).contains ("known-id"));
}

// With neither an id nor a name there is nothing to ask, so the cloud gets no request at all.
TEST_F (LoginStateTest, EmptyLogonNameIsNotRegistered)
{
    Load ("", "");

    EXPECT_EQ (state.GetIdentity().userId, "");
    EXPECT_TRUE (standIn.GetRequests().empty());
}

// The mail address and extra lines came from the first load and the registration supplies none, so
// they would linger if the second load only filled in what it received.
TEST_F (LoginStateTest, ReloadAfterLogoutReplacesTheWholeIdentity)
{
    standIn.AddUser ("known-id", kAnna);
    Load ("known-id");
    ASSERT_TRUE (state.IsLoggedIn());

    // Logout is given only the settings, so the state object takes up the change with the next
    // load.
    ASSERT_TRUE (LoginState::Logout (settings));
    state.LoadUserData (settings, *cloud, "engineer");

    const auto id = state.GetIdentity();
    EXPECT_FALSE (id.loggedIn);
    EXPECT_EQ (id.userEmail, "");
    EXPECT_EQ (id.userInfoLine4, "");
    EXPECT_EQ (id.userName, "engineer");
}

TEST_F (LoginStateTest, LoginSurvivesARestartThroughTheSettingsFile)
{
    standIn.AddUser ("known-id", kAnna);
    TempFolder folder;
    {
        // The first settings object ends with this block, before the second opens the same folder,
        // so the id can reach the second run only through the file.
        UserSettings firstRun (folder.folder);
        firstRun.Get().setValue (LoginState::kLoginIdKey, "known-id");
    }

    UserSettings nextRun (folder.folder);
    LoginState restored;
    restored.LoadUserData (nextRun.Get(), *cloud, "engineer");

    EXPECT_TRUE (restored.IsLoggedIn());
    EXPECT_EQ (restored.GetIdentity().userId, "42");
}

struct ShutdownCase
{
    bool loggedIn;
    bool keepLoggedIn;
    bool logsOut;
};

class LoginStateShutdown : public LoginStateTest, public ::testing::WithParamInterface<ShutdownCase> {};

// Logging out at shutdown needs both a logged-in user and the keep choice switched off; the table
// runs through all four combinations.
TEST_P (LoginStateShutdown, OnlyALoggedInUserWhoDidNotChooseToStayIsLoggedOut)
{
    standIn.AddUser ("known-id", kAnna);
    Load (GetParam().loggedIn ? "known-id" : "");
    state.SetKeepLoggedIn (GetParam().keepLoggedIn);

    EXPECT_EQ (state.ShouldLogOutAtShutdown(), GetParam().logsOut);
}

INSTANTIATE_TEST_SUITE_P (States, LoginStateShutdown, ::testing::Values (
    ShutdownCase { true, true, false },
    ShutdownCase { true, false, true },
    ShutdownCase { false, false, false },
    ShutdownCase { false, true, false }));

// A fresh state has made no load yet, and its status must already be the text nonlogged, not an
// empty one.
TEST (LoginState, KeepLoggedInIsOnFromTheStart)
{
    LoginState state;
    EXPECT_TRUE (state.GetKeepLoggedIn());
    EXPECT_FALSE (state.IsLoggedIn());
    EXPECT_EQ (state.GetIdentity().loginStatus, "nonlogged");
}

TEST (LoginState, LogoutEmptiesTheStoredIdAndSucceedsWhenNobodyWasLoggedIn)
{
    juce::PropertySet settings;
    EXPECT_TRUE (LoginState::Logout (settings));

    settings.setValue (LoginState::kLoginIdKey, "known-id");
    EXPECT_TRUE (LoginState::Logout (settings));
    // The fallback "unset" would come back if the key had been removed, so this shows that it
    // stays with an empty value.
    EXPECT_EQ (settings.getValue (LoginState::kLoginIdKey, "unset"), "");
}
