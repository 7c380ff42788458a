/*
 * Drives a simulated controller with two loudspeakers and two groups, and checks what the
 * published copy of the setup shows before and after changes. Changes go in as requests carrying a
 * setup id. Their callbacks set flags that the tests wait for with PumpUntilTrue, and only then is
 * a fresh copy taken and compared. One test goes round the controller's own publishing and calls a
 * separate publisher directly, so that it can look at the copy in the middle of a switch.
 */
#include "support/ViewNow.h"
#include "controller/ControllerTestModels.h"
#include "controller/ControllerTestSupport.h"

#include "controller/view/SetupViewBuilder.h"
#include "controller/view/SetupViewPublisher.h"
#include "models/ModelFactory.h"

namespace
{

// Two placed K203A loudspeakers and two groups, "Music" and "Film", that
// play them at different levels and delays, as a setup file gives them.
struct TwoGroupsView : public ::testing::Test
{
    SimController sim;

    void SetUp() override
    {
        sim.AddLoudspeaker (1001);
        sim.AddLoudspeaker (1002);
        sim.Tick();

        // Each entry is serial, level, delay: 1001 plays at -6.0 with delay 3.0 in Music and at
        // -12.0 with delay 0.0 in Film. No value is shared between a loudspeaker's two entries, so
        // a copy of the wrong group can't pass.
        sim->ReplaceSetup (MusicAndFilmSetup (sim->CreateSetup(),
                                              { { 1001, -6.0, 3.0 }, { 1002, -7.0, 1.0 } },
                                              { { 1001, -12.0, 0.0 }, { 1002, -11.0, 2.5 } }));
        // The tests count on starting in group 1, Music, with both loudspeakers found by the
        // discovery rounds that follow.
        sim->ActivateGroup (1, false);
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
    }

    // The level and delay the copy gives a loudspeaker in the active group.
    static std::pair<double, double> Shown (const SetupView& view, const juce::String& uniqueName)
    {
        const auto* node = view.FindNode (uniqueName);
        EXPECT_NE (node, nullptr) << uniqueName;
        // EXPECT_NE doesn't end the function, so a missing node must be caught here before it is
        // read. No test expects the pair 0.0, 0.0, so this fallback fails the caller's comparison
        // as well.
        if (node == nullptr || ! node->settings.has_value())
            return { 0.0, 0.0 };
        return { node->settings->level, node->settings->delay };
    }
};

TEST_F (TwoGroupsView, TheCopyShowsTheActiveGroupAsTheLoudspeakersPlayIt)
{
    auto view = sim->View();
    ASSERT_TRUE (view->hasSetup);
    EXPECT_FALSE (view->changing);
    ASSERT_EQ (view->GroupCount(), 2);
    EXPECT_EQ (view->ActiveGroup()->name, "Music");
    EXPECT_EQ (Shown (*view, "1001"), std::make_pair (-6.0, 3.0));
    EXPECT_EQ (Shown (*view, "1002"), std::make_pair (-7.0, 1.0));
    EXPECT_TRUE (view->FindNode ("1001")->online);
    EXPECT_EQ (view->NodeAt (1, 1)->uniqueName, "1002");

    bool switched = false;
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::all, [&switched] (bool applied) { switched = applied; }));
    // The flag takes the callback's answer, so a switch answered with false fails here as a wait
    // that never ends well.
    ASSERT_TRUE (PumpUntilTrue ([&switched] { return switched; }, "the switch to Film"));

    view = sim->View();
    EXPECT_FALSE (view->changing);
    EXPECT_EQ (view->activeGroup, 2);
    EXPECT_EQ (view->ActiveGroup()->name, "Film");
    EXPECT_EQ (Shown (*view, "1001"), std::make_pair (-12.0, 0.0));
    EXPECT_EQ (Shown (*view, "1002"), std::make_pair (-11.0, 2.5));
}

TEST_F (TwoGroupsView, AGroupIdStaysWithItsGroupWhileTheSetupIsOpen)
{
    // Held to the end of the test, because the ids from before the switch are looked up in the
    // copy from after it.
    const auto before = sim->View();
    const int filmId = before->Group (2)->id;
    EXPECT_NE (before->Group (1)->id, filmId);

    bool switched = false;
    sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::all, [&switched] (bool applied) { switched = applied; });
    ASSERT_TRUE (PumpUntilTrue ([&switched] { return switched; }, "the switch to Film"));
    const auto after = sim->View();
    ASSERT_NE (after->GroupWithId (filmId), nullptr);
    EXPECT_EQ (after->GroupWithId (filmId)->name, "Film");
    EXPECT_EQ (after->GroupNumberWithId (filmId), 2);
    EXPECT_EQ (after->GroupNumberWithId (before->Group (1)->id), 1);
    // An id that belongs to neither group gives 0, which is no group's number as they count from
    // 1.
    EXPECT_EQ (after->GroupNumberWithId (filmId + 1000), 0);
}

TEST_F (TwoGroupsView, ARequestForASetupNoLongerOpenIsDroppedAndItsCallerTold)
{
    const int oldSetup = sim->View().SetupId();
    sim->NewSetup();
    ASSERT_NE (sim->View().SetupId(), oldSetup);

    // Both results start at the opposite of, or apart from, what a dropped request must give:
    // applied has to be set to false by the callback, and ran has to stay untouched.
    bool applied = true, told = false, ran = false;
    sim->RequestSetupChange (oldSetup, SetupChange { "a change for the setup left", [&ran] (SystemSetup&) { ran = true; return true; } },
                             [&] (bool made) { applied = made; told = true; });
    ASSERT_TRUE (PumpUntilTrue ([&told] { return told; }, "the caller told"));
    EXPECT_FALSE (applied);
    EXPECT_FALSE (ran);
}

TEST_F (TwoGroupsView, APageChangeIsInTheCopyWhenItsCallerHearsOfIt)
{
    const auto view = sim->View();
    bool applied = false;
    // Below any delay the copy can give here, so the wait ends once the callback has run. Even the
    // 0.0 that Shown returns for a missing node ends it, and the comparison with 4.0 then fails.
    double shownDelay = -1.0;
    // The copy is read inside the callback, since reading it after the wait would also pass if it
    // were published late. Node 1 counts from zero and is 1002, whose delay goes from 1.0 to 4.0.
    sim->RequestSetupChange (view->setupId,
                             SetupChange { "delay of 1002", [] (SystemSetup& setup) { return setup.SetNodeDelay (1, 4.0); } },
                             [&] (bool made) { applied = made; shownDelay = Shown (*ViewNow (*sim), "1002").second; });
    ASSERT_TRUE (PumpUntilTrue ([&shownDelay] { return shownDelay >= 0.0; }, "the change done"));
    EXPECT_TRUE (applied);
    EXPECT_DOUBLE_EQ (shownDelay, 4.0);
}

// The publisher on its own: a setup held still while a change of the whole
// is framed around it.
TEST_F (TwoGroupsView, WhileAChangeIsUnderWayTheCopyKeepsTheSettledStateAndSaysSo)
{
    SetupViewPublisher publisher;
    // Held to the end of the test, as the setup is read and altered here directly instead of
    // through a request.
    std::lock_guard<ControllerLock> hold (sim->GetControllerLock());
    ASSERT_TRUE (publisher.Publish (&sim.Setup(), 7));
    const auto settled = publisher.Latest();
    EXPECT_FALSE (publisher.Publish (&sim.Setup(), 7)) << "an equal copy is published again";

    publisher.BeginChange (2);
    EXPECT_TRUE (publisher.Latest()->changing) << "said at once, before anything else is published";
    // The setup itself is now at group 2 while the change is still open, which is the half-done
    // state the copy must not show.
    sim.Setup().SetActiveGroupIndex (2);
    EXPECT_FALSE (publisher.Publish (&sim.Setup(), 7)) << "half a switch is nothing new to publish";
    auto during = publisher.Latest();
    EXPECT_TRUE (during->changing);
    EXPECT_EQ (during->changingTo, 2);
    EXPECT_EQ (during->activeGroup, 1) << "half a switch shown";
    EXPECT_EQ (during->nodes, settled->nodes);

    publisher.EndChange();
    // With the change closed, the same call that gave false above gives true, because group 2
    // differs from the settled copy.
    ASSERT_TRUE (publisher.Publish (&sim.Setup(), 7));
    EXPECT_FALSE (publisher.Latest()->changing);
    EXPECT_EQ (publisher.Latest()->activeGroup, 2);
    // Puts the setup back to the group the controller activated, before the lock is released.
    sim.Setup().SetActiveGroupIndex (1);
}
}

namespace
{
// What the loudspeaker pages read of a model: the serial its partner names
// and whether it has ratings, published when they change.
TEST_F (TwoGroupsView, AModelsPartnerSerialAndRatingsAreInTheCopy)
{
    const auto before = sim->View();
    ASSERT_TRUE (before->FindNode ("1001")->settings.has_value());
    EXPECT_EQ (before->FindNode ("1001")->settings->serialText, "1001");
    EXPECT_FALSE (before->FindNode ("1001")->settings->hasRatings) << "a two-way monitor has none";

    bool done = false;
    sim->RequestSetupChange (before->setupId, SetupChange { "a woofer system's ratings", [] (SystemSetup& setup)
    {
        auto* group = setup.GetActiveGroup();
        auto extension = ModelFactory::CreateByClassName ("WooferExtensionGen2");
        extension->SetSerial (1003);
        extension->SetRatings (87.5f, 90.0f);
        extension->SetGroupOn (true);
        auto node = MakeNode ("K236A", 1003, 1, 2);
        // The node takes the plain pointer first, because the move into the group below leaves
        // extension empty. The model itself stays at the same address, now held by the group.
        node->SetDeviceModel (extension.get());
        group->AddMember (std::move (extension));
        setup.AddNode (std::move (node));
        return true;
    } }, [&done] (bool) { done = true; });
    // The flag is set whatever the answer was, so it is the checks on node 1003 that prove the
    // change was made.
    ASSERT_TRUE (PumpUntilTrue ([&done] { return done; }, "the change done"));

    const auto view = sim->View();
    const auto* extension = view->FindNode ("1003");
    ASSERT_NE (extension, nullptr);
    ASSERT_TRUE (extension->settings.has_value());
    EXPECT_TRUE (extension->settings->hasRatings);
    EXPECT_FLOAT_EQ (extension->settings->ratingFlatness, 87.5f);
    EXPECT_EQ (extension->settings->serialText, "1003");
    // Both sides are dereferenced, so this compares the contents of the two copies and not their
    // addresses.
    EXPECT_NE (*ViewNow (*sim), *before);
}
}
