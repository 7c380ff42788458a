#include "controller/CloudTestSupport.h"

#include "controller/cloud/CloudConnection.h"

#include <atomic>

namespace
{
CloudRequest PingRequest (const CloudStandIn& standIn)
{
    CloudRequest request;
    request.address = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).cloudTrimoraUrl + "ping.php";
    request.timeoutMs = kShortTimeoutMs;
    return request;
}
}

struct StatusCase
{
    int forcedStatus;   // 0: the script's own reply
    int expectedStatus;
    bool ok;
    const char* bodyStart;
};

class CloudConnectionStatus : public CloudFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P (CloudConnectionStatus, ReplyCarriesStatusAndBody)
{
    standIn.SetForcedStatus (GetParam().forcedStatus);

    const auto reply = CloudConnection().Send (PingRequest (standIn));

    EXPECT_TRUE (reply.received);
    EXPECT_EQ (reply.status, GetParam().expectedStatus);
    EXPECT_EQ (reply.IsOk(), GetParam().ok);
    EXPECT_TRUE (reply.Text().startsWith (GetParam().bodyStart)) << reply.Text();
}

INSTANTIATE_TEST_SUITE_P (Statuses, CloudConnectionStatus, ::testing::Values (
    StatusCase { 0, 200, true, "success" },
    StatusCase { 401, 401, false, "<html>" },
    StatusCase { 500, 500, false, "<html>" },
    StatusCase { 503, 503, false, "<html>" }));

TEST_F (CloudFixture, RefusedConnectionGivesNoReplyAndStatusZero)
{
    standIn.SetBehaviour (CloudStandIn::Behaviour::refusing);

    const auto reply = CloudConnection().Send (PingRequest (standIn));

    EXPECT_FALSE (reply.received);
    EXPECT_EQ (reply.status, 0);
    EXPECT_FALSE (reply.IsOk());
}

TEST_F (CloudFixture, CloudThatComesBackIsReachedAgain)
{
    standIn.SetBehaviour (CloudStandIn::Behaviour::refusing);
    ASSERT_FALSE (CloudConnection().Send (PingRequest (standIn)).received);

    standIn.SetBehaviour (CloudStandIn::Behaviour::answering);
    const auto reply = CloudConnection().Send (PingRequest (standIn));

    EXPECT_TRUE (reply.IsOk());
    EXPECT_EQ (reply.Text(), "success");
}

TEST_F (CloudFixture, SilentCloudIsGivenUpAfterTheTimeOut)
{
    // The stand-in holds a silent request far longer than the time-out: a
    // reply here would mean the call waited for it.
    standIn.SetBehaviour (CloudStandIn::Behaviour::silent);

    const auto reply = CloudConnection().Send (PingRequest (standIn));

    EXPECT_FALSE (reply.received);
    EXPECT_EQ (standIn.GetRequests ("ping.php").size(), 1u);
}

TEST_F (CloudFixture, SlowReplyWithinTheTimeOutArrives)
{
    standIn.SetBehaviour (CloudStandIn::Behaviour::slow, 300);

    const auto reply = CloudConnection().Send (PingRequest (standIn));

    EXPECT_TRUE (reply.IsOk());
    EXPECT_EQ (reply.Text(), "success");
}

TEST_F (CloudFixture, GarbageIsReadAsTextWithoutBeingAReplyWord)
{
    standIn.SetBehaviour (CloudStandIn::Behaviour::garbage);

    const auto reply = CloudConnection().Send (PingRequest (standIn));

    ASSERT_TRUE (reply.received);
    EXPECT_GT (reply.body.getSize(), 10u);
    EXPECT_NE (reply.Text(), "success");
    EXPECT_TRUE (reply.Text().startsWith (juce::String::charToString (0x89)));
}

TEST_F (CloudFixture, OversizedReplyIsRefused)
{
    standIn.SetScriptReply ("ping.php", std::string (5000, 'x'));
    auto request = PingRequest (standIn);
    request.maxReplyBytes = 4096;

    const auto reply = CloudConnection().Send (request);

    EXPECT_FALSE (reply.received);
    EXPECT_EQ (reply.body.getSize(), 0u);
}

struct EncodingCase
{
    CloudRequest::Method method;
    const char* name;
};

class CloudConnectionEncoding : public CloudFixture, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P (CloudConnectionEncoding, ParameterValuesReachTheServerIntact)
{
    const juce::String awkward = juce::CharPointer_UTF8 ("A&B=C+D 50% #1?x/y \xc3\xa4\xe4\xb8\xad");
    CloudRequest request;
    request.address = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).backupServiceUrl + "setupOpen.php";
    request.method = GetParam().method;
    request.With ("user_id", awkward).With ("login_id", "second");
    request.timeoutMs = kShortTimeoutMs;

    CloudConnection().Send (request);

    const auto received = standIn.GetRequests ("setupOpen.php");
    ASSERT_EQ (received.size(), 1u) << "the script address itself must stay intact";
    auto& r = received[0];
    ASSERT_EQ (r.parameters.count ("user_id"), 1u);
    EXPECT_EQ (juce::String::fromUTF8 (r.parameters.find ("user_id")->second.c_str()), awkward);
    ASSERT_EQ (r.parameters.count ("login_id"), 1u);
    EXPECT_EQ (r.parameters.find ("login_id")->second, "second");
    EXPECT_EQ (r.parameters.size(), 2u) << "no value may split into extra parameters";
}

INSTANTIATE_TEST_SUITE_P (Methods, CloudConnectionEncoding, ::testing::Values (
    EncodingCase { CloudRequest::Method::get, "Get" },
    EncodingCase { CloudRequest::Method::postForm, "PostForm" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (CloudFixture, GetCarriesParametersInTheQueryAndPostInTheBody)
{
    CloudRequest get;
    get.address = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).cloudTrimoraUrl + "checkmicfile.php";
    get.With ("mic_serial", "a b&c").timeoutMs = kShortTimeoutMs;
    CloudConnection().Send (get);

    CloudRequest post;
    post.address = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).backupServiceUrl + "setupOpen.php";
    post.method = CloudRequest::Method::postForm;
    post.With ("user_id", "7").With ("login_id", "x y").timeoutMs = kShortTimeoutMs;
    CloudConnection().Send (post);

    const auto requests = standIn.GetRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].target.find ("a b"), std::string::npos) << requests[0].target;
    EXPECT_NE (requests[0].target.find ("mic_serial=a"), std::string::npos) << requests[0].target;
    EXPECT_EQ (requests[1].method, "POST");
    EXPECT_EQ (requests[1].target.find ('?'), std::string::npos) << requests[1].target;
    EXPECT_EQ (requests[1].body.rfind ("user_id=7&login_id=", 0), 0u) << requests[1].body;
}

TEST (CloudConnection, LoggableAddressDropsTheQuery)
{
    EXPECT_EQ (CloudConnection::LoggableAddress ("https://h/KestrovCloud/x.php?login_id=secret&a=1"), "https://h/KestrovCloud/x.php");
    EXPECT_EQ (CloudConnection::LoggableAddress ("https://h/x.php#login_id=secret"), "https://h/x.php");
    EXPECT_EQ (CloudConnection::LoggableAddress ("https://h/x.php"), "https://h/x.php");
}

TEST (CloudConnection, LoggableAddressDropsUserAndPassword)
{
    const struct
    {
        const char* address;
        const char* logged;
    } cases[] = {
        { "https://user:secret@h.example/KestrovCloud/x.php?login_id=1", "https://h.example/KestrovCloud/x.php" },
        { "https://user@h.example:8443/x.php", "https://h.example:8443/x.php" },
        { "https://us@er:p@ss@h.example/x.php", "https://h.example/x.php" },
        { "http://h.example/a@b/x.php", "http://h.example/a@b/x.php" },   // an "@" in the path is no user
        { "user:secret@h.example/x.php", "h.example/x.php" },
        { "https://user:secret@h.example", "https://h.example" },
    };
    for (const auto& c : cases)
    {
        const auto logged = CloudConnection::LoggableAddress (c.address);
        EXPECT_EQ (logged, c.logged) << c.address;
        EXPECT_FALSE (logged.contains ("secret")) << c.address;
    }
    // The request itself keeps them.
    EXPECT_EQ (CloudConnection::AddressWithoutQuery ("https://user:secret@h/x.php?a=1"), "https://user:secret@h/x.php");
}

TEST (CloudReplyText, InvalidUtf8IsReadByteByByte)
{
    CloudReply reply;
    const char bytes[] = { 'o', 'k', (char) 0xC3, '(', (char) 0xFF };
    reply.body.append (bytes, sizeof (bytes));

    const auto text = reply.Text();

    ASSERT_EQ (text.length(), 5);
    EXPECT_EQ (text[2], (juce::juce_wchar) 0xC3);
    EXPECT_EQ (text[4], (juce::juce_wchar) 0xFF);
}

// A reply of megabytes that is not UTF-8 (the service's or a stranger's)
// becomes text whole: every byte its Latin-1 character, a zero U+FFFD.
TEST (CloudReplyText, ALargeReplyThatIsNotUtf8IsReadWhole)
{
    constexpr int kBytes = 4 * 1024 * 1024;
    CloudReply reply;
    reply.body.setSize ((size_t) kBytes);
    auto* bytes = static_cast<uint8_t*> (reply.body.getData());
    for (int i = 0; i < kBytes; ++i)
        bytes[i] = (uint8_t) (i % 7 == 0 ? 0 : 0x80 + i % 128);

    const auto text = reply.Text();

    ASSERT_EQ (text.length(), kBytes);
    for (int i : { 0, 1, 2, 127, 128, kBytes / 2, kBytes - 1 })
        EXPECT_EQ (text[i], i % 7 == 0 ? (juce::juce_wchar) 0xFFFD : (juce::juce_wchar) (0x80 + i % 128)) << i;
}

// A body is its text only as a whole: a zero byte neither ends it nor lets
// the bytes before it pass for a reply word.
TEST (CloudReplyText, ZeroByteDoesNotCutTheBodyShort)
{
    struct Case
    {
        std::string body;
        juce::String text;
    };
    const juce::String replacement = juce::String::charToString ((juce::juce_wchar) 0xFFFD);
    const Case cases[] = {
        { std::string ("success\0junk", 12), "success" + replacement + "junk" },
        { std::string ("MicFileExists\0", 14), juce::String ("MicFileExists") + replacement },
        { "success", "success" },
        { "caf\xc3\xa9", juce::String::fromUTF8 ("caf\xc3\xa9") },
    };
    for (const auto& c : cases)
    {
        CloudReply reply;
        reply.received = true;
        reply.status = CloudReply::kStatusOk;
        reply.body.append (c.body.data(), c.body.size());
        EXPECT_EQ (reply.Text(), c.text) << c.body;
    }

    CloudReply mic { true, CloudReply::kStatusOk, juce::MemoryBlock ("MicFileExists\0", 14) };
    EXPECT_EQ (CloudService::MicFileCheckOfReply (mic), std::optional<bool> (false));
}

// ---- deadlines and breaking off ----------------------------------------------------------------

namespace
{
double MsToSend (const CloudRequest& request, CloudReply& reply)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    reply = CloudConnection().Send (request);
    return juce::Time::getMillisecondCounterHiRes() - start;
}
}

TEST_F (CloudFixture, ATricklingServerEndsAtTheDeadlineNotAtTheLastByte)
{
    // "success" one byte every 800 ms would take 5.6 s; the deadline is 2 s
    // for connection, reply and body together.
    standIn.SetBehaviour (CloudStandIn::Behaviour::trickling, 800);
    auto request = PingRequest (standIn);
    request.timeoutMs = 2000;

    CloudReply reply;
    const auto ms = MsToSend (request, reply);

    EXPECT_FALSE (reply.received);
    EXPECT_EQ (reply.ending, CloudReply::Ending::deadline);
    EXPECT_GE (ms, 1900.0);
    EXPECT_LT (ms, 5000.0);
}

TEST_F (CloudFixture, ATricklingReplyWithinTheDeadlineArrivesWhole)
{
    standIn.SetBehaviour (CloudStandIn::Behaviour::trickling, 20);
    auto request = PingRequest (standIn);
    request.timeoutMs = 10000;

    CloudReply reply;
    MsToSend (request, reply);

    EXPECT_TRUE (reply.IsOk());
    EXPECT_EQ (reply.Text(), "success");
    EXPECT_EQ (reply.ending, CloudReply::Ending::complete);
}

struct EndingCase
{
    const char* name;
    CloudStandIn::Behaviour behaviour;
    CloudReply::Ending ending;
};

class CloudConnectionEnding : public CloudFixture, public ::testing::WithParamInterface<EndingCase> {};

TEST_P (CloudConnectionEnding, SaysWhyNoReplyCame)
{
    standIn.SetBehaviour (GetParam().behaviour);
    CloudReply reply;
    MsToSend (PingRequest (standIn), reply);
    EXPECT_FALSE (reply.received);
    EXPECT_EQ (reply.ending, GetParam().ending);
}

INSTANTIATE_TEST_SUITE_P (Faults, CloudConnectionEnding, ::testing::Values (
    EndingCase { "refused", CloudStandIn::Behaviour::refusing, CloudReply::Ending::unreachable },
    EndingCase { "silent", CloudStandIn::Behaviour::silent, CloudReply::Ending::deadline }),
    [] (const auto& info) { return std::string (info.param.name); });

struct StopCase
{
    const char* name;
    CloudStandIn::Behaviour behaviour;
    int delayMs;
    bool byThread;   // the thread asked to exit, else the request's own shouldContinue
};

class CloudConnectionStop : public CloudFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P (CloudConnectionStop, BreaksOffTheRequestInFlight)
{
    standIn.SetBehaviour (GetParam().behaviour, GetParam().delayMs);
    auto request = PingRequest (standIn);
    request.timeoutMs = 60000;
    std::atomic<bool> stop { false };
    if (! GetParam().byThread)
        request.shouldContinue = [&stop] { return ! stop.load(); };

    struct Sender final : public juce::Thread
    {
        explicit Sender (const CloudRequest& r) : juce::Thread ("sender"), request (r) {}
        void run() override { reply = CloudConnection().Send (request); }
        CloudRequest request;
        CloudReply reply;
    } sender (request);
    sender.startThread();

    for (int i = 0; i < 500 && standIn.GetRequests ("ping.php").empty(); ++i)
        juce::Thread::sleep (10);
    ASSERT_FALSE (standIn.GetRequests ("ping.php").empty()) << "the request reached the server";

    const auto pressed = juce::Time::getMillisecondCounterHiRes();
    if (GetParam().byThread)
        sender.signalThreadShouldExit();
    else
        stop = true;
    EXPECT_TRUE (sender.waitForThreadToExit (5000)) << "a 60 s request broken off";
    const auto stoppedMs = juce::Time::getMillisecondCounterHiRes() - pressed;
    sender.waitForThreadToExit (-1);

    EXPECT_FALSE (sender.reply.received);
    EXPECT_EQ (sender.reply.ending, CloudReply::Ending::stopped);
    RecordProperty ("stopMs", juce::String (stoppedMs, 1).toStdString());
}

INSTANTIATE_TEST_SUITE_P (Faults, CloudConnectionStop, ::testing::Values (
    StopCase { "silentByThread", CloudStandIn::Behaviour::silent, 0, true },
    StopCase { "silentByRequest", CloudStandIn::Behaviour::silent, 0, false },
    StopCase { "tricklingByThread", CloudStandIn::Behaviour::trickling, 1000, true },
    StopCase { "heldByRequest", CloudStandIn::Behaviour::slow, 60000, false }),
    [] (const auto& info) { return std::string (info.param.name); });
