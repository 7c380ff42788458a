// A level asked behind the window, from each place a level comes from: what
// the loudspeakers get, what the setup keeps, and who hears of it besides
// them (the remote's fader, which is not sent back a level it sent itself,
// and the pages).
#include "controller/ControllerTestSupport.h"
#include "support/WaitFor.h"

namespace
{
using From = MainController::LevelFrom;

constexpr float kMaxLimitDb = -20.0f;
constexpr float kKeptBeforeDb = -30.0f;
constexpr float kAskedDb = -5.0f;   // above the maximum

struct RoadCase
{
    const char* label;
    From from;
    float played;     // what the loudspeakers get and the pages show
    bool kept;        // the setup keeps it (and its file holds it)
    int remoteEchoes;
    int pageNotices;
};

class LevelRoad : public ::testing::TestWithParam<RoadCase>
{
protected:
    SimController sim;
    CountingFeedback feedback;

    void SetUp() override
    {
        sim->SetRemoteFeedback (&feedback);
        sim.Tick();
        ASSERT_TRUE (sim->IsAdapterPresent());
        sim.Setup().SetVolumeMaxLimit (kMaxLimitDb);
        // The window reads the maximum from the copy the bus side publishes.
        sim->PublishView();
        sim.Setup().SetVolume (kKeptBeforeDb);
        sim->SetLevelOnThisThread (kKeptBeforeDb);
        sim.network.ClearLogs();
    }

    void TearDown() override { sim->SetRemoteFeedback (nullptr); }
};

TEST_P (LevelRoad, PlaysKeepsAndTellsAsItsSourceAsks)
{
    const auto& c = GetParam();
    BroadcastCounter pages (sim->volumeBroadcaster);
    const int echoesBefore = feedback.volume;

    sim->RequestLevel (sim->CurrentSetupId(), kAskedDb, c.from);
    EXPECT_EQ (sim->GetVolume(), c.played) << "shown at once";
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the level sent"));

    EXPECT_EQ (sim.RequestsStartingWith ("FF 1F"), (std::vector<std::string> { MasterLevelRequest (c.played) }))
        << "what the loudspeakers hear";
    EXPECT_EQ (sim.Setup().GetVolume(), c.kept ? c.played : kKeptBeforeDb) << "what the setup keeps";
    EXPECT_EQ (feedback.volume - echoesBefore, c.remoteEchoes) << "the remote's fader";
    EXPECT_EQ (pages.Take(), c.pageNotices) << "the pages";
}

INSTANTIATE_TEST_SUITE_P (Sources, LevelRoad, ::testing::Values (
    // The page limits its level itself, to the maximum it shows.
    RoadCase { "MainPage", From::mainPage, kAskedDb, true, 1, 0 },
    RoadCase { "Remote", From::remote, kMaxLimitDb, true, 0, 1 },
    // The remote limits it before its group switch and follows by itself.
    RoadCase { "RemoteGroupButton", From::remoteGroupButton, kAskedDb, true, 0, 0 },
    RoadCase { "Knob", From::knob, kMaxLimitDb, true, 1, 0 },
    RoadCase { "UserLevel", From::userLevel, kMaxLimitDb, true, 1, 1 },
    RoadCase { "Keys", From::keys, kAskedDb, false, 0, 1 },
    RoadCase { "Program", From::program, kAskedDb, false, 0, 0 }),
    [] (const auto& info) { return std::string (info.param.label); });

// The file holds the user's level: a page's, never a key's step.
TEST (LevelRoadKept, OnlyTheKeptLevelReachesTheWrittenSetup)
{
    SimController sim;
    sim.Tick();
    sim.Setup().SetVolume (kKeptBeforeDb);
    const int id = sim->CurrentSetupId();

    sim->RequestLevel (id, -12.0f, From::keys);
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the key's level sent"));
    EXPECT_EQ (sim.Setup().GetVolume(), kKeptBeforeDb);

    const auto file = sim.home.folder.getChildFile ("levels.tqx4");
    ASSERT_TRUE (sim->WriteSetup (file.getFullPathName(), false));
    EXPECT_TRUE (file.loadFileAsString().contains ("Volume: -30")) << "the key's step is not the user's level";

    sim->RequestLevel (id, -14.0f, From::mainPage);
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the page's level sent"));
    ASSERT_TRUE (sim->WriteSetup (file.getFullPathName(), false));
    EXPECT_TRUE (file.loadFileAsString().contains ("Volume: -14")) << "the page's level is";
}
}
