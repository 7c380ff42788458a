#include "controller/CloudTestSupport.h"

#include "shell/NewestVersionCheck.h"

struct NewestVersionCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<void (CloudStandIn&)> cloudState;
    const char* answer;
};

class NewestVersion : public CloudFixture, public ::testing::WithParamInterface<NewestVersionCase> {};

TEST_P (NewestVersion, ComparesThePublishedVersionWithOurs)
{
    GetParam().cloudState (standIn);
    // A named local, so that it lives until the check below is done; a temporary would be gone
    // before the call.
    CloudService::StartupCalls shortWait (*cloud, kShortTimeoutMs);

    EXPECT_EQ (Utils::CheckNewestVersion (*cloud, "4.1.0"), GetParam().answer);
}

// "4.10" is newer than "4.1.0" because its second field is ten, not one.
INSTANTIATE_TEST_SUITE_P (Replies, NewestVersion, ::testing::Values (
    NewestVersionCase { "Same", [] (CloudStandIn& s) { s.SetNewestVersion ("4.1.0"); }, "no" },
    NewestVersionCase { "NewerPatch", [] (CloudStandIn& s) { s.SetNewestVersion ("4.1.1"); }, "yes" },
    NewestVersionCase { "NewerMinor", [] (CloudStandIn& s) { s.SetNewestVersion ("4.2.0"); }, "yes" },
    NewestVersionCase { "Older", [] (CloudStandIn& s) { s.SetNewestVersion ("4.0.9"); }, "no" },
    NewestVersionCase { "TwoDigitMinor", [] (CloudStandIn& s) { s.SetNewestVersion ("4.10"); }, "yes" },
    NewestVersionCase { "EmptyBody", [] (CloudStandIn& s) { s.SetNewestVersion (""); }, "" },
    NewestVersionCase { "NoCloud", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::refusing); }, "" },
    NewestVersionCase { "SilentCloud", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::silent); }, "" },
    // A "404 Not Found" page would otherwise read as version 404.
    NewestVersionCase { "ErrorPage", [] (CloudStandIn& s) { s.SetForcedStatus (404); }, "" }),
    [] (const auto& info) { return std::string (info.param.name); });
