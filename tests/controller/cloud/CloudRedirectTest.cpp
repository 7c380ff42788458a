// Redirects: the server's answer may send a request elsewhere. It is followed
// only to the server it was sent to, over the same kind of connection; any
// other redirect ends the request unanswered and says so in the log, so the
// login id, a session id or the user's files never reach another server, and
// a page from elsewhere never passes for the service's reply.
#include "CloudAccountTestSupport.h"

#include "controller/calibration/MicrophoneCorrection.h"
#include "controller/cloud/CloudSetupList.h"
#include "controller/cloud/HttpExchange.h"

namespace
{
// ---- the rule, without a server ------------------------------------------------------------

TEST (CloudRedirectRule, OnlyTheSameSchemeHostAndPortAreTheSameServer)
{
    const struct { const char* from; const char* to; bool same; } cases[] = {
        { "http://127.0.0.1:8080/a/setupOpen.php", "http://127.0.0.1:8080/b/list.php?x=1", true },
        { "https://cloud.example.com/a", "https://CLOUD.example.com:443/b", true },
        { "http://cloud.example.com/a", "http://cloud.example.com:80/b", true },
        { "https://cloud.example.com/a", "http://cloud.example.com/b", false },        // a weaker connection
        { "https://cloud.example.com/a", "http://cloud.example.com:443/b", false },
        { "http://cloud.example.com/a", "https://cloud.example.com/b", false },        // another port
        { "http://127.0.0.1:8080/a", "http://127.0.0.1:8081/list-followed", false },
        { "http://127.0.0.1:8080/a", "http://localhost:8080/a", false },
        { "https://cloud.example.com/a", "https://cloud.example.com.evil.test/a", false },
        { "https://cloud.example.com/a", "https://cloud.example.com@evil.test/a", false },
        { "https://cloud.example.com/a", "https://evil.test/?https://cloud.example.com/", false },
        { "ftp://cloud.example.com/a", "ftp://cloud.example.com/b", false },
        { "https://cloud.example.com/a", "not an address", false },
        { "https://cloud.example.com/a", "", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (HttpExchange::IsSameOrigin (c.from, c.to), c.same) << c.from << " -> " << c.to;
}

// ---- one request, against the stand-in ----------------------------------------------------------

// The stand-in the requests go to, and another server on another port that
// records whatever reaches it.
class Redirects : public CloudFixture
{
protected:
    // The second server is started after the fixture's own set-up. If it does not start, the fatal
    // failure keeps GoogleTest from running the test body, where an empty request list would
    // otherwise pass for a redirect not followed.
    void SetUp() override
    {
        CloudFixture::SetUp();
        ASSERT_TRUE (elsewhere.Start());
    }

    // The base URL ends in a slash, so the path is appended without one. The default path is the
    // one the log check looks for.
    std::string Elsewhere (const std::string& path = "list-followed") const { return elsewhere.GetBaseUrl() + path; }
    juce::String Backup (const char* script) const
    {
        return CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).backupServiceUrl + script;
    }

    CloudStandIn elsewhere;
};

// One way of sending parameters. The forms are kept apart because each puts the login id in a
// different place: the query, the form body or a multipart body.
struct FormCase
{
    const char* name;
    const char* script;
    CloudRequest::Method method;
    bool withFile;
};

TEST_F (Redirects, ARedirectToAnotherServerIsNeverFollowedWhateverTheFormOrStatus)
{
    TempFolder files;
    const auto archive = files.folder.getChildFile ("setup.zip");
    // The file must exist with some content, or the multipart request would have nothing to
    // upload.
    archive.replaceWithText ("the user's setup");
    const FormCase forms[] = {
        { "GET", "checkuserspace.php", CloudRequest::Method::get, false },
        { "form POST", "setupOpen.php", CloudRequest::Method::postForm, false },
        { "multipart POST", "setupUpload.php", CloudRequest::Method::postForm, true },
    };
    // Three forms by five statuses make fifteen requests. The statuses 307 and 308 would repeat a
    // POST with its body, the other three would turn it into a GET; none of them may reach the
    // other server.
    for (auto& form : forms)
        for (int status : { 301, 302, 303, 307, 308 })
        {
            // Both records are emptied each round, since the checks below expect exactly one
            // request here and none there for this round alone.
            standIn.ClearRequests();
            elsewhere.ClearRequests();
            standIn.ClearScriptReplies();
            standIn.SetScriptRedirect (form.script, Elsewhere(), status);
            CloudRequest request;
            request.address = Backup (form.script);
            request.method = form.method;
            request.With ("user_id", "1001").With ("login_id", "demo-login-0001");
            if (form.withFile)
                request.files.push_back ({ "file", archive, "application/zip" });
            // Bounds the wait, so that a request that went wrong fails the test soon instead of
            // holding up all fifteen rounds.
            request.timeoutMs = kShortTimeoutMs;

            const auto reply = CloudConnection().Send (request);

            const auto what = juce::String (form.name) + " " + juce::String (status);
            EXPECT_EQ (standIn.GetRequests (form.script).size(), 1u) << what;
            EXPECT_TRUE (elsewhere.GetRequests().empty()) << what << ": the login id reached another server";
            EXPECT_FALSE (reply.received) << what;
            // The ending tells an unfollowed redirect from silence or a refused connection, which
            // also leave received false. The status stays that of the redirect itself.
            EXPECT_EQ (reply.ending, CloudReply::Ending::redirected) << what;
            EXPECT_EQ (reply.status, status) << what;
            EXPECT_EQ (reply.body.getSize(), 0u) << what << ": the redirect's page is no reply";
        }
    // Checked once after the loop, so one matching line is enough. It names the address the
    // redirect pointed to and the reason why it was not taken.
    EXPECT_TRUE (log.Contains ("redirected it to http://127.0.0.1:" + juce::String (elsewhere.GetPort())
                               + "/list-followed; not followed: it leads to another server"))
        << Joined (log);
}

TEST_F (Redirects, ARedirectToTheSameServerIsFollowedAsBrowsersDo)
{
    // A server whose list moved to another script of its own, which answers
    // a GET and a POST alike.
    CloudStandIn moved;
    // Registered for GET and POST, because the status decides with which method the followed
    // request arrives.
    for (bool post : { false, true })
        moved.AddScript ("BackupService/setupList.php", post, [] (const CloudStandIn::ReceivedRequest&)
        {
            return CloudStandIn::ScriptAnswer { 200, "Studio.kjv" };
        });
    ASSERT_TRUE (moved.Start());
    const auto backup = CloudAddresses::FromBaseUrl (moved.GetBaseUrl()).backupServiceUrl;
    const struct { int status; const char* method; bool formAgain; } cases[] = {
        { 307, "POST", true }, { 308, "POST", true }, { 301, "GET", false }, { 302, "GET", false }, { 303, "GET", false },
    };
    for (auto& c : cases)
    {
        moved.ClearRequests();
        moved.SetScriptRedirect ("setupOpen.php", (backup + "setupList.php").toStdString(), c.status);
        CloudRequest request;
        request.address = backup + "setupOpen.php";
        request.method = CloudRequest::Method::postForm;
        request.With ("user_id", "1001").With ("login_id", "demo-login-0001");
        request.timeoutMs = kShortTimeoutMs;

        const auto reply = CloudConnection().Send (request);

        const auto followed = moved.GetRequests ("setupList.php");
        // ASSERT, because the lines below read the first element.
        ASSERT_EQ (followed.size(), 1u) << c.status;
        EXPECT_EQ (followed[0].method, c.method) << c.status;
        // count is 1 when the parameter arrived and 0 when it was dropped with the form.
        EXPECT_EQ (followed[0].parameters.count ("login_id"), c.formAgain ? 1u : 0u) << c.status;
        EXPECT_TRUE (reply.received) << c.status;
        EXPECT_EQ (reply.status, 200) << c.status;
        EXPECT_EQ (reply.Text(), "Studio.kjv") << c.status << ": the last reply's body alone is the reply";
    }
}

TEST_F (Redirects, TheLoginFollowsNoRedirectNotEvenToItsOwnServer)
{
    standIn.AddCommunityAccount ("demo.engineer@example.com", "demo-password", "demo-login-0001");
    const auto addresses = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl());
    // The target is the same server and the status is 307, which an ordinary request would follow,
    // form included. Nothing but the login's own ban on redirects stops it here. A followed
    // request would reach the same script again and raise the count below to two.
    standIn.SetScriptRedirect ("userlogin.php", (addresses.communityLoginUrl + "userlogin.php?again=1").toStdString(), 307);
    CloudAccount account (addresses, juce::String (standIn.GetBaseUrl()) + "json/");
    account.SetTimeoutLimitMs (kShortTimeoutMs);
    juce::PropertySet settings;

    // The redirect is reported like any other unexpected status, with its number, and no login id
    // is stored.
    EXPECT_EQ (account.Login ("demo.engineer@example.com", "demo-password", settings), "An error occurred! status code: 307");

    EXPECT_EQ (standIn.GetRequests ("userlogin.php").size(), 1u) << "the password went once";
    EXPECT_FALSE (settings.containsKey ("LoginID"));
    EXPECT_TRUE (log.Contains ("not followed: this request follows no redirect")) << Joined (log);
}

TEST_F (Redirects, ARedirectLoopEndsAfterTheAllowedNumber)
{
    // The script redirects to itself, so each followed request earns the next redirect and only
    // the limit ends the chain.
    standIn.SetScriptRedirect ("ping.php", (CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).cloudTrimoraUrl + "ping.php").toStdString(), 302);
    CloudRequest request;
    request.address = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).cloudTrimoraUrl + "ping.php";
    request.timeoutMs = kShortTimeoutMs;

    const auto reply = CloudConnection().Send (request);

    EXPECT_EQ (standIn.GetRequests ("ping.php").size(), (size_t) request.maxRedirects + 1);
    EXPECT_FALSE (reply.received);
    EXPECT_EQ (reply.ending, CloudReply::Ending::redirected);
    EXPECT_TRUE (log.Contains ("not followed: it was redirected more than 5 times")) << Joined (log);
}

TEST_F (Redirects, ARedirectThatNamesNoAddressIsNoReply)
{
    // A 302 without a target. Its body is the very word that PingCloud takes as a good answer, so
    // a connection that handed the page on would report a working cloud.
    standIn.SetScriptReply ("ping.php", "success", 302);
    CloudRequest request;
    request.address = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).cloudTrimoraUrl + "ping.php";
    request.timeoutMs = kShortTimeoutMs;

    const auto reply = CloudConnection().Send (request);

    EXPECT_FALSE (reply.received);
    EXPECT_EQ (reply.ending, CloudReply::Ending::redirected);
    EXPECT_EQ (reply.status, 302);
    // The redirect's own page must not come through as the reply's text.
    EXPECT_NE (reply.Text(), "success");
    EXPECT_TRUE (log.Contains ("redirected it to nowhere; not followed: it names no address to go to")) << Joined (log);
}

TEST_F (Redirects, ADownloadRedirectedElsewhereLeavesItsTargetAlone)
{
    // The other server holds a setup for this user under this name, and the redirect leads to the
    // script that delivers it. A followed redirect would therefore succeed and replace the target
    // with the wrong content, instead of failing by chance.
    elsewhere.AddStoredSetup ("1001", "Studio", "PK not the user's setup");
    standIn.SetScriptRedirect ("setupDownload.php", Elsewhere ("KestrovCloud/CloudServices/1.2/BackupService/setupDownload.php"), 302);
    TempFolder files;
    const auto target = files.folder.getChildFile ("Studio.zip");
    // The target exists beforehand, so the test can tell "left alone" from "deleted" and from
    // "overwritten".
    target.replaceWithText ("before");
    CloudRequest request;
    request.address = Backup ("setupDownload.php");
    request.With ("user_id", "1001").With ("login_id", "demo-login-0001").With ("setup_name", "Studio");
    request.timeoutMs = kShortTimeoutMs;

    const auto reply = CloudConnection().SendToFile (request, target);

    EXPECT_FALSE (reply.received);
    EXPECT_TRUE (elsewhere.GetRequests().empty());
    EXPECT_EQ (target.loadFileAsString(), "before");
    // The one file left is the target itself; a partial download beside it would make two.
    EXPECT_EQ (files.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";
}

// ---- every call that carries the account, through the program's own calls ----------------------

class AccountRedirects : public CloudAccountFixture
{
protected:
    void SetUp() override
    {
        standIn.AddDemoContent();
        CloudAccountFixture::SetUp();
        ASSERT_TRUE (elsewhere.Start());
        // Another server that would deliver whatever it is asked for.
        elsewhere.AddDemoContent();
        elsewhere.AddMicFile ("150123", "nothing here");
        LogIn();
        // The open setup is "Studio" while the demo content stores "Studio A". A completed upload
        // would thus show as a second name in the cloud's list.
        SaveOpenSetup ("Studio");
    }

public:
    CloudStandIn elsewhere;
};

// One call of the program that sends account data or fetches a file. The same script name is
// redirected, looked up among the requests and searched for in the log.
struct CallCase
{
    const char* name;
    const char* script;
    // Makes the call and checks its own failure value in place, because the calls return different
    // types. The test body then checks the traffic and the log, which are alike for all rows.
    std::function<void (AccountRedirects&)> act;
    // Whether the call also reports "<script> failed!". The Login row is the one that sets it to
    // false.
    bool logsUsingUrl;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CallCase. Without it a parameter would be printed as its raw bytes, which says nothing and may
// differ from run to run.
void PrintTo (const CallCase& c, std::ostream* out)
{
    *out << c.script;
}

class EachAccountCall : public AccountRedirects, public ::testing::WithParamInterface<CallCase> {};

TEST_P (EachAccountCall, SendsNothingToTheServerTheRedirectNames)
{
    const auto& c = GetParam();
    // Drops what the set-up sent, the login among it, so that a request found below was made by
    // this call.
    standIn.ClearRequests();
    // The log also holds lines from the set-up. Remembering its length lets the checks read just
    // the lines added by the call.
    const auto before = log.Lines().size();
    // 307 keeps the method and the form, so a followed redirect would deliver the account's data
    // in full.
    standIn.SetScriptRedirect (c.script, elsewhere.GetBaseUrl() + "list-followed", 307);

    c.act (*this);

    // Guards against an empty success: a call that sent nothing at all would satisfy the next
    // check as well.
    EXPECT_FALSE (standIn.GetRequests (c.script).empty()) << "the call was made";
    EXPECT_TRUE (elsewhere.GetRequests().empty()) << "the account's data reached another server";
    juce::StringArray added;
    const auto lines = log.Lines();
    for (int i = before; i < lines.size(); ++i)
        added.add (lines[i]);
    EXPECT_TRUE (added.joinIntoString ("\n").contains ("not followed")) << added.joinIntoString ("\n");
    if (c.logsUsingUrl)
    {
        EXPECT_TRUE (added.joinIntoString ("\n").contains (juce::String (c.script) + " failed!")) << added.joinIntoString ("\n");
    }
}

// Each row expects what its call gives when the cloud does not answer: an empty text, false, or an
// outcome other than success. The two support rows differ in the flag passed to
// SendSupportRequest; with true the attachment script is the one redirected, with false the
// message script.
INSTANTIATE_TEST_SUITE_P (Calls, EachAccountCall, ::testing::Values (
    CallCase { "OpenFromCloudList", "setupOpen.php", [] (AccountRedirects& f)
               { EXPECT_NE (f.operations->PrepareOpen(), CloudOperations::MenuStep::showList); }, true },
    CallCase { "UserLookUp", "getuserlogininfo.php", [] (AccountRedirects& f)
               { f.sim->LoadUserData(); EXPECT_FALSE (f.sim->GetLoginState().IsLoggedIn()); }, true },
    CallCase { "SpaceCheck", "checkuserspace.php", [] (AccountRedirects& f)
               { EXPECT_EQ (f.operations->GetAccount().CheckUserSpace (CloudAccountFixture::kUserId, CloudAccountFixture::kLoginId, "Studio"), ""); }, true },
    CallCase { "SetupUpload", "setupUpload.php", [] (AccountRedirects& f)
               {
                   // The step's result is not looked at. The proof is the cloud's list, which
                   // still holds just "Studio A".
                   f.operations->PrepareSave();
                   EXPECT_EQ (f.standIn.GetSetupNames (CloudAccountFixture::kUserId), std::vector<std::string> { "Studio A" });
               }, true },
    CallCase { "SetupDownload", "setupDownload.php", [] (AccountRedirects& f)
               { EXPECT_FALSE (OpenFromCloudAndWait (*f.operations, "Studio A.kjv")); }, true },
    CallCase { "SetupDeletion", "deletesetup.php", [] (AccountRedirects& f)
               { EXPECT_EQ (f.operations->GetAccount().DeleteCloudSetup (CloudAccountFixture::kUserId, CloudAccountFixture::kLoginId, "Studio A"), ""); }, true },
    CallCase { "SupportAttachment", "attachmentUpload.php", [] (AccountRedirects& f)
               { EXPECT_NE (f.operations->SendSupportRequest ("The subwoofer hums.", true, {}), "MessageSent"); }, true },
    CallCase { "SupportMessage", "SendRequest.php", [] (AccountRedirects& f)
               { EXPECT_NE (f.operations->SendSupportRequest ("The subwoofer hums.", false, {}), "MessageSent"); }, true },
    CallCase { "Login", "userlogin.php", [] (AccountRedirects& f)
               { EXPECT_EQ (f.operations->LogIn (CloudAccountFixture::kEmail, CloudAccountFixture::kPassword, true), CloudOperations::LoginOutcome::failed); }, false },
    CallCase { "MicrophoneFile", "micDownload.php", [] (AccountRedirects& f)
               {
                   juce::MemoryBlock content;
                   EXPECT_FALSE (f.sim->GetCloud()->DownloadMicFile ("150123", content));
               }, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// The incident as it was seen: the microphone file answered with a redirect
// to a server that delivers twelve bytes of something else.
TEST_F (AccountRedirects, AMicrophoneFileFromElsewhereIsNeitherFetchedNorStored)
{
    // Unlike the table's "list-followed", this target really delivers: the other server holds
    // "nothing here" for this serial, twelve bytes that would be stored as a correction file if
    // the redirect were followed.
    standIn.SetScriptRedirect ("micDownload.php",
                               elsewhere.GetBaseUrl() + "KestrovCloud/CloudServices/1.2/CloudTrimora/micDownload.php?mic_sn=150123", 302);
    TempFolder desktop;
    MicrophoneCorrection microphone (sim->GetFolders().GetDspDir(), sim->GetCloud(), desktop.folder);

    microphone.CheckMicCorrectionFile ("150123");

    EXPECT_TRUE (elsewhere.GetRequests().empty());
    // Neither the foreign content nor an empty file may stand at this place, since a later start
    // could take it for a correction.
    EXPECT_FALSE (microphone.GetCorrectionFile ("150123").exists());
    // Both lines are checked, because a download that reported failure and success at once would
    // mislead whoever reads the log.
    EXPECT_TRUE (log.Contains ("Microphone correction file could not be downloaded.")) << log.Lines().joinIntoString ("\n");
    EXPECT_FALSE (log.Contains ("Microphone correction file successfully downloaded.")) << log.Lines().joinIntoString ("\n");
}
}
