#include "controller/CloudTestSupport.h"

#include <functional>

namespace
{
// An unmistakable text, so that finding it in the log can only mean that the login id itself was
// written there.
constexpr const char* kSecretLoginId = "login-7f3a-SECRET";
}

// Every call against a cloud that is down: its failure value and one
// "Using URL ... failed!" line naming the script without any query.
struct FailureCase
{
    const char* name;
    const char* script;
    // Turns every return type into one text so that a single table can hold them all: a bool
    // becomes "true" or "false", an optional becomes "answer" or "none".
    std::function<juce::String (CloudService&)> call;
    const char* failureValue;
};

class CloudCallWithoutCloud : public CloudFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P (CloudCallWithoutCloud, AnswersItsFailureValueAndLogsTheAddressOnce)
{
    standIn.SetBehaviour (CloudStandIn::Behaviour::refusing);

    EXPECT_EQ (GetParam().call (*cloud), GetParam().failureValue);

    const auto lines = log.Lines();
    // ASSERT, because the checks below read the first log line and take it for this one.
    ASSERT_EQ (CountLines (log, "Using URL "), 1) << Joined (log);
    const auto& line = lines[0];
    // The script name must stand directly before " failed!", so a query added to the address would
    // break the match.
    EXPECT_TRUE (line.endsWith (juce::String (GetParam().script) + " failed!")) << line;
    EXPECT_FALSE (line.containsChar ('?')) << line;
    EXPECT_FALSE (Joined (log).contains (kSecretLoginId));
}

// The failure values differ by call: "NoUserData" for the look-up, "NoResponse" for the
// registration, an empty text for the list and the version. MicCheck expects "none", since a cloud
// that is down has not said that the file is missing. ServerCheck asks for the root, so its log
// line ends in "/ failed!".
INSTANTIATE_TEST_SUITE_P (Calls, CloudCallWithoutCloud, ::testing::Values (
    FailureCase { "UserLookup", "getuserlogininfo.php", [] (CloudService& c) { return c.GetUserLoginInfo (kSecretLoginId); }, "NoUserData" },
    FailureCase { "Registration", "DbInsertUser_nonlogged.php", [] (CloudService& c) { return c.InsertNonloggedUser ("anna"); }, "NoResponse" },
    FailureCase { "SetupList", "setupOpen.php", [] (CloudService& c) { return c.GetCloudSetupList ("1001", kSecretLoginId); }, "" },
    FailureCase { "NewestVersion", "getnewesttqx4version.php", [] (CloudService& c) { return c.GetNewestVersion(); }, "" },
    FailureCase { "Ping", "ping.php", [] (CloudService& c) { return juce::String (c.PingCloud() ? "true" : "false"); }, "false" },
    FailureCase { "ServerCheck", "/", [] (CloudService& c) { return juce::String (c.IsCloudServerAvailable() ? "true" : "false"); }, "false" },
    FailureCase { "MicCheck", "checkmicfile.php", [] (CloudService& c) { return juce::String (c.IsMicFileInCloud ("150123").has_value() ? "answer" : "none"); }, "none" },
    FailureCase { "MicDownload", "micDownload.php", [] (CloudService& c) { juce::MemoryBlock b; return juce::String (c.DownloadMicFile ("150123", b) ? "true" : "false"); }, "false" }),
    [] (const auto& info) { return std::string (info.param.name); });

// The login id is a credential: whatever goes wrong with the look-up, it
// never reaches the log.
class LoginIdNotLogged : public CloudFixture, public ::testing::WithParamInterface<std::function<void (CloudStandIn&)>> {};

TEST_P (LoginIdNotLogged, WhateverTheCloudDoes)
{
    GetParam() (standIn);
    // Sets the short time-out for as long as it lives, which keeps the silent case from waiting
    // for the regular one.
    CloudService::StartupCalls startup (*cloud, kShortTimeoutMs);

    EXPECT_EQ (cloud->GetUserLoginInfo (kSecretLoginId), "NoUserData");

    // Without this the two checks below would also pass on an empty log.
    EXPECT_GE (CountLines (log, "Using URL "), 1);
    EXPECT_FALSE (Joined (log).contains (kSecretLoginId)) << Joined (log);
    // The parameter's name is searched for too, so no part of the query may be logged.
    EXPECT_FALSE (Joined (log).contains ("login_id")) << Joined (log);
}

INSTANTIATE_TEST_SUITE_P (Faults, LoginIdNotLogged, ::testing::Values (
    [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::refusing); },
    [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::silent); },
    [] (CloudStandIn& s) { s.SetForcedStatus (500); },
    [] (CloudStandIn& s) { s.SetForcedStatus (503); }));

TEST_F (CloudFixture, UserLookUpAnswersTheUserLinesOrNoUserData)
{
    // The five fields come back joined by carriage return and line feed, with none after the last.
    standIn.AddUser ("known-id", { "42", "Anna", "anna@example.com", "x4", "x5" });

    EXPECT_EQ (cloud->GetUserLoginInfo ("known-id"), "42\r\nAnna\r\nanna@example.com\r\nx4\r\nx5");
    EXPECT_EQ (cloud->GetUserLoginInfo ("unknown-id"), "NoUserData");

    // The scripted reply goes before the stored user, so even a known id now gets the word
    // "error", which the service turns into "NoUserData".
    standIn.SetScriptReply ("getuserlogininfo.php", "error");
    EXPECT_EQ (cloud->GetUserLoginInfo ("known-id"), "NoUserData");

    // Reply words are compared exactly.
    standIn.SetScriptReply ("getuserlogininfo.php", "UserDoesNotExist\n");
    // With the line feed it is none of the known words and comes back unchanged, neither trimmed
    // nor replaced by the failure value.
    EXPECT_EQ (cloud->GetUserLoginInfo ("known-id"), "UserDoesNotExist\n");
}

// An error page is no user data, no user id, no setup list and no version.
class CloudErrorStatus : public CloudFixture, public ::testing::WithParamInterface<int> {};

TEST_P (CloudErrorStatus, IsNotTakenAsAReply)
{
    // The user exists, so the failure values below come from the status and not from an unknown
    // id.
    standIn.AddUser ("known-id", { "42", "Anna", "anna@example.com", "", "" });
    standIn.SetForcedStatus (GetParam());

    EXPECT_EQ (cloud->GetUserLoginInfo ("known-id"), "NoUserData");
    EXPECT_EQ (cloud->InsertNonloggedUser ("anna"), "NoResponse");
    EXPECT_EQ (cloud->GetCloudSetupList ("42", "known-id"), "");
    EXPECT_EQ (cloud->GetNewestVersion(), "");
    EXPECT_FALSE (cloud->PingCloud());
    // No value rather than false: an error page does not say whether the file exists.
    EXPECT_FALSE (cloud->IsMicFileInCloud ("000000").has_value());
    // Six calls were made above, and each must log its status once. A call added to this test
    // raises the number.
    EXPECT_EQ (CountLines (log, "\tHTTP status " + juce::String (GetParam())), 6);
}

INSTANTIATE_TEST_SUITE_P (Statuses, CloudErrorStatus, ::testing::Values (401, 404, 500, 503));

TEST_F (CloudFixture, RegistrationAnswersTheServiceUserId)
{
    // The same name gets the same id again and another name gets a different one, so repeating a
    // registration creates no second user.
    const auto first = cloud->InsertNonloggedUser ("anna");
    EXPECT_EQ (first, juce::String (CloudStandIn::kFirstUnloggedUserId));
    EXPECT_EQ (cloud->InsertNonloggedUser ("anna"), first);
    EXPECT_NE (cloud->InsertNonloggedUser ("bert"), first);
}

TEST_F (CloudFixture, SetupListIsPostedWithUserAndLoginIdInOrder)
{
    standIn.AddUser ("known-id", { "42", "Anna", "anna@example.com", "", "" });
    standIn.AddSetup ("42", "Studio A");
    standIn.AddSetup ("42", "Mix Room");

    // Three stars separate the names, and the reply is passed on as it came. "NoSetupFound" is
    // likewise handed through as text; SetupFilesOfList later makes an empty list of it.
    EXPECT_EQ (cloud->GetCloudSetupList ("42", "known-id"), "Studio A***Mix Room");
    EXPECT_EQ (cloud->GetCloudSetupList ("43", "other-id"), "NoSetupFound");

    const auto requests = standIn.GetRequests ("setupOpen.php");
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method, "POST");
    // The raw body is compared, so the order of the two fields counts as well as their values.
    EXPECT_EQ (requests[0].body, "user_id=42&login_id=known-id");
}

struct ExactWordCase
{
    const char* script;
    const char* reply;
    bool accepted;
};

class CloudExactWords : public CloudFixture, public ::testing::WithParamInterface<ExactWordCase> {};

TEST_P (CloudExactWords, OnlyTheExactReplyWordCounts)
{
    standIn.SetScriptReply (GetParam().script, GetParam().reply);
    const std::string script = GetParam().script;

    // The script chooses the call: "ping.php" goes to PingCloud, any other to
    // IsCloudServerAvailable. A row for a third script would need a branch of its own here.
    const bool accepted = script == "ping.php" ? cloud->PingCloud() : cloud->IsCloudServerAvailable();

    EXPECT_EQ (accepted, GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P (Replies, CloudExactWords, ::testing::Values (
    ExactWordCase { "ping.php", "success", true },
    ExactWordCase { "ping.php", "success\n", false },
    ExactWordCase { "ping.php", "Success", false },
    ExactWordCase { "ping.php", " success", false },
    ExactWordCase { "/", "Kestrov Cloud Server", true },
    ExactWordCase { "/", "kestrov cloud server", false },
    ExactWordCase { "/", "Kestrov Cloud Server\r\n", false },
    ExactWordCase { "/", "It works!", false }));

TEST_F (CloudFixture, MicFileCheckAndDownload)
{
    standIn.AddMicFile ("150123", CloudStandIn::MakeMicFile ("150123", -1.4));

    // The optional has three states: the file is there, the file is not there, and no answer.
    // Comparing with a filled optional rules out the third.
    EXPECT_EQ (cloud->IsMicFileInCloud ("150123"), std::optional<bool> (true));
    EXPECT_EQ (cloud->IsMicFileInCloud ("999999"), std::optional<bool> (false));

    juce::MemoryBlock content;
    ASSERT_TRUE (cloud->DownloadMicFile ("150123", content));
    EXPECT_EQ (content.toString(), juce::String (CloudStandIn::MakeMicFile ("150123", -1.4)));

    juce::MemoryBlock missing;
    EXPECT_FALSE (cloud->DownloadMicFile ("999999", missing));
    // A failed download leaves the caller's block empty, so an error page cannot be mistaken for a
    // correction file.
    EXPECT_EQ (missing.getSize(), 0u);
}

// The README's roads run on the scenarios: the stand-in's demo content has a
// correction file for every scenario's microphone.
TEST_F (CloudFixture, DemoContentKnowsEveryScenariosMicrophone)
{
    standIn.AddDemoContent();
    // Counts the serials that were checked, because a wrong or empty folder would let the loop
    // pass without testing anything.
    int microphones = 0;
    for (const auto& file : juce::File (TQX_SCENARIO_DIR).findChildFiles (juce::File::findFiles, false, "*.json"))
    {
        // A missing "adapter", "microphone" or "serial" yields an empty value instead of an error,
        // so a scenario without a microphone ends up with an empty serial and is skipped.
        const auto serial = juce::JSON::parse (file).getProperty ("adapter", {}).getProperty ("microphone", {})
                                .getProperty ("serial", {}).toString();
        if (serial.isEmpty())
            continue;
        ++microphones;
        EXPECT_EQ (cloud->IsMicFileInCloud (serial), std::optional<bool> (true)) << file.getFileName() << " " << serial;
    }
    EXPECT_GE (microphones, 2);
}

TEST_F (CloudFixture, SilentCloudAtStartUpCostsOneTimeOutNotOnePerCall)
{
    standIn.SetBehaviour (CloudStandIn::Behaviour::silent);
    {
        // Start-up lasts as long as this object lives; the closing brace of the block ends it.
        CloudService::StartupCalls startup (*cloud, kShortTimeoutMs);

        EXPECT_EQ (cloud->GetUserLoginInfo ("some-id"), "NoUserData");
        EXPECT_EQ (cloud->InsertNonloggedUser ("anna"), "NoResponse");
        juce::MemoryBlock content;
        EXPECT_FALSE (cloud->DownloadMicFile ("150123", content));
    }

    // The first call waits for its time-out and the other two return their failure values without
    // sending. That makes one request, while the log still gets a line for each of the three
    // calls.
    EXPECT_EQ (standIn.GetRequests().size(), 1u) << "after the first silence nothing more is sent";
    EXPECT_EQ (CountLines (log, "Using URL "), 3) << Joined (log);

    // Past start-up every call tries again.
    standIn.SetBehaviour (CloudStandIn::Behaviour::answering);
    EXPECT_TRUE (cloud->PingCloud());
}

TEST_F (CloudFixture, ErrorStatusAtStartUpDoesNotStopTheOtherCalls)
{
    // A 503 is an answer, so the cloud is not silent and the calls that follow are still sent.
    standIn.SetForcedStatus (503);
    CloudService::StartupCalls startup (*cloud, kShortTimeoutMs);

    EXPECT_EQ (cloud->GetUserLoginInfo ("some-id"), "NoUserData");
    standIn.SetForcedStatus (0);
    EXPECT_EQ (cloud->InsertNonloggedUser ("anna"), juce::String (CloudStandIn::kFirstUnloggedUserId));
}

// The setup list as the open-from-cloud page reads it: the reply cut at
// every star, only pieces naming a ".kjv" file kept, in reply order.
TEST (CloudSetupList, KeepsThePiecesThatNameSetupFiles)
{
    struct Case
    {
        const char* reply;
        std::vector<std::string> files;
    };
    // Cutting "A.kjv***B.kjv" at every star gives "A.kjv", two empty pieces and "B.kjv"; the empty
    // ones go. The search for ".kjv" minds the letter case but not the position, so "upper.KJV" is
    // dropped while "a.kjv.bak" stays.
    const Case cases[] = {
        { "A.kjv***B.kjv***C.kjv***D.kjv", { "A.kjv", "B.kjv", "C.kjv", "D.kjv" } },
        { "NoSetupFound", {} },
        { "", {} },
        // Blank pieces go; the others are kept as they are, untrimmed.
        { " \t***\r\n*** my setup.kjv ", { " my setup.kjv " } },
        { "upper.KJV***notes.txt***a.kjv.bak", { "a.kjv.bak" } },
        { "*A.kjv*B.kjv*", { "A.kjv", "B.kjv" } },
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> files;
        // Copied into standard strings so that the lists compare directly and GoogleTest prints
        // them readably on a failure.
        for (const auto& f : CloudService::SetupFilesOfList (c.reply))
            files.push_back (f.toStdString());
        EXPECT_EQ (files, c.files) << c.reply;
    }
}
