// The published copy as the window gets it: a pointer read from it lives as
// long as the caller holds the copy, and a temporary cannot be read through.
#include "controller/ControllerTestSupport.h"
#include "controller/view/HeldView.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace
{
// Whether an expression of type T can be read through with ->, * or get().
template <typename T, typename = void>
struct ReadsThrough : std::false_type {};
template <typename T>
struct ReadsThrough<T, std::void_t<decltype (std::declval<T>()->setupId)>> : std::true_type {};

template <typename T, typename = void>
struct Dereferences : std::false_type {};
template <typename T>
struct Dereferences<T, std::void_t<decltype ((*std::declval<T>()).setupId)>> : std::true_type {};

template <typename T, typename = void>
struct GivesItsPointer : std::false_type {};
template <typename T>
struct GivesItsPointer<T, std::void_t<decltype (std::declval<T>().get())>> : std::true_type {};

// c.View()->ActiveGroup() and for (auto& n : c.View()->nodes) would keep a
// pointer into a copy no one holds: they do not compile. A copy held by name
// reads as before.
static_assert (! ReadsThrough<HeldView>::value);
static_assert (! Dereferences<HeldView>::value);
static_assert (! GivesItsPointer<HeldView>::value);
static_assert (ReadsThrough<const HeldView&>::value);
static_assert (Dereferences<const HeldView&>::value);
static_assert (GivesItsPointer<const HeldView&>::value);
static_assert (std::is_same_v<decltype (std::declval<MainController&>().View()), HeldView>);

// A copy held keeps what was read from it while the bus side publishes new
// ones: the group read before a switch is still there, as it was.
TEST (HeldView, WhatWasReadStaysWhileTheCopyIsHeldThoughNewerOnesArePublished)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    std::optional<bool> added;
    sim->RequestAddGroup (sim->CurrentSetupId(), [&added] (bool a) { added = a; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return added.has_value(); }, "a second group"));
    ASSERT_TRUE (*added);

    const auto held = sim->View();
    const auto* group = held->ActiveGroup();
    ASSERT_NE (group, nullptr);
    const auto name = group->name;
    const int number = group->number;
    ASSERT_EQ (number, 2);

    std::optional<bool> switched;
    ASSERT_TRUE (sim->RequestGroup (held.SetupId(), 1, MainController::GroupLevels::all, [&switched] (bool s) { switched = s; }));
    ASSERT_TRUE (PumpUntilTrue ([&] { return switched.has_value(); }, "the switch to group 1"));
    ASSERT_TRUE (*switched);
    ASSERT_EQ (sim->View().ActiveGroupNumber(), 1) << "a newer copy is published";
    ASSERT_FALSE (sim->View() == held.Share());

    // The group read from the copy held is the one it was.
    EXPECT_EQ (group->number, number);
    EXPECT_EQ (group->name, name);
    EXPECT_EQ (held->activeGroup, 2);
    // Values read from a temporary are copies.
    EXPECT_EQ (sim->View().Groups(), 2);
    EXPECT_EQ (sim->View().SetupId(), sim->CurrentSetupId());
}
}
