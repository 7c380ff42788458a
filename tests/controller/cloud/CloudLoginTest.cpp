// Login and log-out against the cloud stand-in: every reply road of the
// login call, where the password may travel, and the login state after.
#include "CloudAccountTestSupport.h"

namespace
{
CloudReply Reply (int status, const std::string& body, bool received = true)
{
    CloudReply r;
    r.status = status;
    r.received = received;
    // The length is given explicitly, so an empty body appends nothing and the reply's body stays
    // at size zero, as the noStream, database and noNetwork rows need.
    r.body.append (body.data(), body.size());
    return r;
}

// One reply and the two things expected of it: the result text, and the login id left in the
// out-parameter. An empty loginId means the function must clear what was there.
struct LoginReplyCase
{
    // Becomes the end of the test's name, so it must be unique in the table and, as GoogleTest
    // demands, hold only letters, digits and underscores.
    const char* name;
    int status;
    std::string body;
    bool received;
    juce::String result;
    juce::String loginId;
};

class LoginReplies : public ::testing::TestWithParam<LoginReplyCase> {};

TEST_P (LoginReplies, GiveTheirResult)
{
    const auto& c = GetParam();
    // Starts with a value that no row expects. A road that returned early without touching the
    // login id would leave "before" and fail, so this also proves that failing replies clear an
    // older id.
    juce::String loginId = "before";
    EXPECT_EQ (CloudAccount::LoginResultOfReply (Reply (c.status, c.body, c.received), loginId), c.result);
    EXPECT_EQ (loginId, c.loginId);
}

// A fragment without outer braces. The rows complete it, for example {"sessionId":"s1", + fragment
// + }, so that the session id alone differs between "ok" and "emptySession".
const std::string kGoodUser = R"("user":{"loginId":"L-7","emailAddress":"a@b.c","screenName":"Ann"})";

// At status 200 the body decides. A missing or empty sessionId is WrongCredential, even for
// "[1,2]", which parses but holds no session; a session without a complete user is "token
// missing"; text that is no JSON is "Parsing Error". At another status the body does not count:
// the 401 row carries HTML and still answers "unauthorized request". The rows noStream and
// noNetwork both have received false and an empty body, so the status, 200 or 0, tells them apart.
INSTANTIATE_TEST_SUITE_P (Table, LoginReplies, ::testing::Values (
    LoginReplyCase { "ok", 200, R"({"sessionId":"s1",)" + kGoodUser + "}", true, "LoginOK", "L-7" },
    LoginReplyCase { "emptySession", 200, R"({"sessionId":"",)" + kGoodUser + "}", true, "WrongCredential", "" },
    LoginReplyCase { "noSession", 200, R"({"user":null})", true, "WrongCredential", "" },
    LoginReplyCase { "noScreenName", 200, R"({"sessionId":"s1","user":{"loginId":"L","emailAddress":"a@b.c"}})", true,
                     "An error occurred: token missing", "" },
    LoginReplyCase { "noUser", 200, R"({"sessionId":"s1"})", true, "An error occurred: token missing", "" },
    LoginReplyCase { "htmlPage", 200, "<html><body>Maintenance</body></html>", true, "Parsing Error", "" },
    LoginReplyCase { "jsonArray", 200, "[1,2]", true, "WrongCredential", "" },
    LoginReplyCase { "noStream", 200, "", false, "Parsing Error", "" },
    LoginReplyCase { "unauthorized", 401, "<html>401</html>", true, "An error occurred: unauthorized request", "" },
    LoginReplyCase { "database", 500, "", true, "Database connection error occurred in cloud.", "" },
    LoginReplyCase { "unavailable", 503, "", true, "An error occurred! status code: 503", "" },
    LoginReplyCase { "redirect", 302, "", true, "An error occurred! status code: 302", "" },
    LoginReplyCase { "noNetwork", 0, "", false, CloudAccount::kCloudUnreachable, "" }),
    [] (const auto& info) { return std::string (info.param.name); });

struct SecretAddressCase
{
    const char* address;
    bool allowed;
};

class SecretAddresses : public ::testing::TestWithParam<SecretAddressCase> {};

// The table gives no names, so GoogleTest numbers the rows; the streamed address tells which one
// failed.
TEST_P (SecretAddresses, OnlyHttpsOrThisComputer)
{
    EXPECT_EQ (CloudAccount::MayCarrySecret (GetParam().address), GetParam().allowed) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P (Table, SecretAddresses, ::testing::Values (
    SecretAddressCase { "https://cloud.kestrov.com/x/userlogin.php", true },
    SecretAddressCase { "http://127.0.0.1:8080/x/userlogin.php", true },
    SecretAddressCase { "http://localhost/x", true },
    SecretAddressCase { "http://[::1]:80/x", true },
    SecretAddressCase { "http://cloud.kestrov.com/x/userlogin.php", false },
    SecretAddressCase { "http://127.0.0.1.evil.com/x", false },
    SecretAddressCase { "http://localhost.evil.com:80/x", false },
    SecretAddressCase { "ftp://127.0.0.1/x", false },
    // User information is no host: the text after the authority's last "@" is.
    SecretAddressCase { "http://127.0.0.1:80@other-host:8080/x/userlogin.php", false },
    SecretAddressCase { "http://localhost@other-host/x", false },
    SecretAddressCase { "http://user:pw@127.0.0.1:8080/x", true },
    SecretAddressCase { "http://a@b@127.0.0.1/x", true },
    SecretAddressCase { "http://other-host?@127.0.0.1/x", false },
    SecretAddressCase { "http://other-host#@127.0.0.1/x", false },
    SecretAddressCase { "http://other-host\\@127.0.0.1/x", false },
    SecretAddressCase { "http://127.0.0.1:80x/x", false },
    SecretAddressCase { "http://[::1]x/x", false },
    SecretAddressCase { "http:///x", false }));

class CloudLogin : public CloudAccountFixture {};

TEST_F (CloudLogin, GoodCredentialsStoreTheLoginIdAndLogTheUserIn)
{
    EXPECT_EQ (operations->LogIn (kEmail, kPassword, true), CloudOperations::LoginOutcome::loggedIn);
    EXPECT_EQ (sim.settings.getValue ("LoginID"), kLoginId);
    const auto identity = sim->GetLoginState().GetIdentity();
    EXPECT_EQ (identity.userId, kUserId);
    EXPECT_EQ (identity.userEmail, kEmail);
    EXPECT_TRUE (sim->GetLoginState().GetKeepLoggedIn());
    // The whole list is compared, so a second message box would fail the test too.
    EXPECT_EQ (ui.messages, juce::StringArray ("Logged in: You are now logged in to the Kestrov Cloud."));

    // The password travelled in the login request only, and reached no log line.
    for (auto& r : standIn.GetRequests())
    {
        // The login request has to carry the password and is therefore left out; any other request
        // that showed it in its target would fail here.
        if (r.path.find ("userlogin.php") == std::string::npos)
        {
            EXPECT_EQ (r.target.find (kPassword), std::string::npos) << r.target;
        }
    }
    for (auto& line : log.Lines())
        EXPECT_FALSE (line.contains (kPassword)) << line;
}

TEST_F (CloudLogin, WithoutKeepLoggedInTheLoginEndsWithTheProgram)
{
    // ASSERT, because without a completed login the flags checked below would say nothing about
    // the unticked box.
    ASSERT_EQ (operations->LogIn (kEmail, kPassword, false), CloudOperations::LoginOutcome::loggedIn);
    EXPECT_TRUE (sim->GetLoginState().ShouldLogOutAtShutdown());

    // Log out and in again with the box ticked: the flag stays cleared for the run.
    EXPECT_TRUE (operations->LogOut());
    EXPECT_FALSE (sim->GetLoginState().IsLoggedIn());
    // getValue answers an empty string for a missing key too, so this holds whether the log-out
    // removes the entry or empties it.
    EXPECT_EQ (sim.settings.getValue ("LoginID"), "");
    ASSERT_EQ (operations->LogIn (kEmail, kPassword, true), CloudOperations::LoginOutcome::loggedIn);
    // The second login asks to be kept, yet the first one's wish wins: once a login without the
    // box was made, ShouldLogOutAtShutdown stays true for this controller.
    EXPECT_TRUE (sim->GetLoginState().ShouldLogOutAtShutdown());
}

TEST_F (CloudLogin, KeepLoggedInSurvivesARestart)
{
    ASSERT_EQ (operations->LogIn (kEmail, kPassword, true), CloudOperations::LoginOutcome::loggedIn);
    ASSERT_FALSE (sim->GetLoginState().ShouldLogOutAtShutdown());

    // The next start reads the stored login id back.
    sim.controller.reset();
    // The old controller is destroyed before this line. A plain assignment would build the new one
    // while the old one still lived, which no restart does. The settings belong to sim and outlast
    // both, and they carry the login id across.
    sim.controller = sim.MakeController();
    // The addresses come first, because LoadUserData asks the cloud who the stored login id
    // belongs to.
    sim->SetCloudUrls();
    sim->LoadUserData();
    EXPECT_TRUE (sim->GetLoginState().IsLoggedIn());
    // The new controller started without an identity, so the name shows that the look-up ran again
    // after the restart.
    EXPECT_EQ (sim->GetLoginState().GetIdentity().userName, "Demo Engineer");
}

struct LoginFailureCase
{
    const char* name;
    std::function<void (CloudStandIn&)> fault;
    const char* password;
    juce::String message;   // the box's text after "Login failed: "
};

// WithParamInterface adds just the parameter. TestWithParam would bring in testing::Test a second
// time, beside the one the fixture already derives from.
class CloudLoginFailures : public CloudAccountFixture, public ::testing::WithParamInterface<LoginFailureCase> {};

TEST_P (CloudLoginFailures, LeaveTheStoredLoginAsItWasAndSayWhy)
{
    // Stands for a login kept from an earlier run. A failed attempt must neither clear nor replace
    // it, or the user would lose a login that still works.
    sim.settings.setValue ("LoginID", "earlier-id");
    GetParam().fault (standIn);
    EXPECT_EQ (operations->LogIn (kEmail, GetParam().password, true), CloudOperations::LoginOutcome::failed);
    EXPECT_EQ (sim.settings.getValue ("LoginID"), "earlier-id");
    EXPECT_EQ (ui.messages, juce::StringArray ("Login failed: " + GetParam().message));
    for (auto& line : log.Lines())
        EXPECT_FALSE (line.contains (kPassword)) << line;
}

const juce::String kCheckCredentials = "Please check your email address and password and try again.";

INSTANTIATE_TEST_SUITE_P (Table, CloudLoginFailures, ::testing::Values (
    LoginFailureCase { "wrongPassword", [] (CloudStandIn&) {}, "not-the-password", kCheckCredentials },
    LoginFailureCase { "status401", [] (CloudStandIn& s) { s.SetScriptReply ("userlogin.php", "<html>no</html>", 401); },
                       "demo-password", "An error occurred: unauthorized request" },
    LoginFailureCase { "status500", [] (CloudStandIn& s) { s.SetForcedStatus (500); }, "demo-password",
                       "Database connection error occurred in cloud." },
    LoginFailureCase { "status503", [] (CloudStandIn& s) { s.SetForcedStatus (503); }, "demo-password",
                       "An error occurred! status code: 503" },
    LoginFailureCase { "redirect", [] (CloudStandIn& s) { s.SetScriptReply ("userlogin.php", "", 302); }, "demo-password",
                       "An error occurred! status code: 302" },
    LoginFailureCase { "htmlAt200", [] (CloudStandIn& s) { s.SetScriptReply ("userlogin.php", "<html>Welcome</html>"); },
                       "demo-password", "Parsing Error" },
    LoginFailureCase { "garbage", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::garbage); }, "demo-password",
                       "Parsing Error" },
    LoginFailureCase { "noNetwork", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::refusing); }, "demo-password",
                       "The Kestrov Cloud could not be reached. Please check the Internet connection, and that no firewall or proxy blocks TQX4." },
    LoginFailureCase { "silentCloud", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::silent); }, "demo-password",
                       "The Kestrov Cloud did not answer in time. Please check the Internet connection and try again later." },
    LoginFailureCase { "tricklingCloud", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::trickling, 500); }, "demo-password",
                       "The Kestrov Cloud did not answer in time. Please check the Internet connection and try again later." }),
    [] (const auto& info) { return std::string (info.param.name); });

// The login itself went through, the account's look-up did not: the box
// says why, as the login's own step does when the cloud keeps silent.
struct LookUpCase
{
    const char* name;
    // Touches getuserlogininfo.php alone, so that userlogin.php still accepts the credentials and
    // the failure falls into the second step.
    std::function<void (CloudStandIn&)> fault;
    juce::String message;   // the box's text after "Login failed: "
};

class CloudLoginLookUp : public CloudAccountFixture, public ::testing::WithParamInterface<LookUpCase> {};

// LogIn stores the new login id before it looks the account up. That is why this failure has its
// own outcome, noUserData, and leaves the settings changed, whereas a failure of the login step
// leaves them as they were.
TEST_P (CloudLoginLookUp, SaysWhyTheAccountWasNotFound)
{
    GetParam().fault (standIn);
    EXPECT_EQ (operations->LogIn (kEmail, kPassword, true), CloudOperations::LoginOutcome::noUserData);
    EXPECT_EQ (ui.messages, juce::StringArray ("Login failed: " + GetParam().message));
    EXPECT_EQ (sim.settings.getValue ("LoginID"), kLoginId) << "the new login id stays stored";
    standIn.ClearScriptReplies();
}

// The first row gets no answer and so blames the connection; the second gets a proper answer that
// denies the account, so the text speaks of the login ID instead.
INSTANTIATE_TEST_SUITE_P (Table, CloudLoginLookUp, ::testing::Values (
    LookUpCase { "silentLookUp", [] (CloudStandIn& s) { s.SetScriptSilent ("getuserlogininfo.php"); },
                 "The Kestrov Cloud did not answer in time. Please check the Internet connection and try again later." },
    LookUpCase { "unknownAccount", [] (CloudStandIn& s) { s.SetScriptReply ("getuserlogininfo.php", "UserDoesNotExist"); },
                 "There was a problem with login ID!" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (CloudLogin, ALoginFailureIsLoggedWithItsResult)
{
    standIn.SetScriptReply ("userlogin.php", "<html>Welcome</html>");
    operations->LogIn (kEmail, kPassword, true);
    // The log line ends in the same result word that LoginResultOfReply gives for a page that is
    // no JSON. The outcome and the message box for this reply are covered by the "htmlAt200" row.
    EXPECT_TRUE (log.Contains ("In Utils.Login(), Parsing Error"));
}

struct InputCase
{
    const char* email;
    const char* password;
    // An empty text means that the input is accepted.
    const char* error;
};

class LoginInput : public ::testing::TestWithParam<InputCase> {};

TEST_P (LoginInput, EmptyFieldsAreRefusedBeforeAnyRequest)
{
    EXPECT_EQ (CloudOperations::LoginInputError (GetParam().email, GetParam().password), GetParam().error);
}

// With both fields empty one combined message is expected, not the first of two.
INSTANTIATE_TEST_SUITE_P (Table, LoginInput, ::testing::Values (
    InputCase { "", "", "Email Address and Password cannot be empty!" },
    InputCase { "", "x", "Email Address cannot be empty!" },
    InputCase { "a@b.c", "", "Password cannot be empty!" },
    InputCase { "a@b.c", "x", "" }));

TEST_F (CloudLogin, EmptyInputSendsNothing)
{
    // The password is given, so the empty address is the sole cause. The outcome is refused rather
    // than failed, which tells a caller that the cloud was not asked.
    EXPECT_EQ (operations->LogIn ("", kPassword, true), CloudOperations::LoginOutcome::refused);
    EXPECT_TRUE (standIn.GetRequests ("userlogin.php").empty());
    EXPECT_EQ (ui.messages, juce::StringArray ("Error: Email Address cannot be empty!"));
}

TEST_F (CloudLogin, APlainHttpServiceElsewhereNeverSeesThePassword)
{
    // Plain http to another host is what MayCarrySecret refuses. Names under ".invalid" are
    // reserved and never resolve, so no real server can be involved.
    auto addresses = CloudAddresses::FromBaseUrl ("http://cloud.invalid/");
    CloudAccount account (addresses);
    juce::PropertySet settings;
    // An unreachable cloud also has status 0 but gives kCloudUnreachable, as the "noNetwork" row
    // shows. The different text here marks a login that was turned down before it was sent, not
    // one that found no network.
    EXPECT_EQ (account.Login (kEmail, kPassword, settings), "An error occurred! status code: 0");
    EXPECT_EQ (settings.getValue ("LoginID"), "");
    for (auto& line : log.Lines())
        EXPECT_FALSE (line.contains (kPassword)) << line;
}

TEST_F (CloudLogin, LogOutWhenNobodyWasLoggedInSucceeds)
{
    // No login comes before this, so LogOut may be called in either state and reports success in
    // both.
    EXPECT_TRUE (operations->LogOut());
    EXPECT_EQ (ui.messages, juce::StringArray ("Logged out: You logged out from your Cloud account!"));
}
}
