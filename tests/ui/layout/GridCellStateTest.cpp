#include "network/ThreadRules.h"
#include "ui/GuiTestSupport.h"

#include "ui/layout/CellLabels.h"
#include "ui/layout/GridCellLook.h"
#include "ui/layout/GridCellState.h"

#include "network/SpeakerNodeTestModel.h"
#include "sim/ScriptedDevice.h"

#include <gtest/gtest.h>

namespace
{

using Look = GridCellLook;

// What a cell reads of a live node once the bus side has copied it.
GridCellState Read (const SpeakerNode& node)
{
    return GridCellState::FromView (SetupViewBuilder::ViewOfNode (node));
}

// A node in a copy of the setup, found by its unique name.
const NodeView& In (const SetupView& view, const PlacedNode& node)
{
    const auto* found = view.FindNode (node.node.GetUniqueName());
    EXPECT_NE (found, nullptr) << node.node.GetUniqueName();
    static const NodeView none;
    return found != nullptr ? *found : none;
}

GridCellState Device (const char* imageState, bool inGroup, bool online, bool clipped, bool protection)
{
    GridCellState s;
    s.hasDevice = true;
    s.imageState = imageState;
    s.inGroup = inGroup;
    s.online = online;
    s.clipped = clipped;
    s.protection = protection;
    return s;
}

Look MakeLook (Look::Fill fill, bool shade, Look::Ring ring, bool alarm, bool faded)
{
    Look l;
    l.fill = fill;
    l.offlineShade = shade;
    l.ring = ring;
    l.alarmBody = alarm;
    l.faded = faded;
    return l;
}

//==============================================================================
struct LookCase
{
    const char* name;
    GridCellState state;
    Look look;
};

void PrintTo (const LookCase& c, std::ostream* os)
{
    *os << c.name;
}

class CellLook : public ::testing::TestWithParam<LookCase> {};

TEST_P (CellLook, FollowsTheLoudspeakersState)
{
    EXPECT_TRUE (Look::Of (GetParam().state) == GetParam().look);
}

using F = Look::Fill;
using R = Look::Ring;

INSTANTIATE_TEST_SUITE_P (States, CellLook, ::testing::Values (
    LookCase { "Empty", GridCellState(), MakeLook (F::none, false, R::none, false, false) },
    LookCase { "NormalOnline", Device ("normal", true, true, false, false), MakeLook (F::none, false, R::none, false, false) },
    LookCase { "Offline", Device ("normal", true, false, false, false), MakeLook (F::none, true, R::none, false, false) },
    LookCase { "Muted", Device ("muted", true, true, false, false), MakeLook (F::none, false, R::muted, false, false) },
    LookCase { "Soloed", Device ("soloed", true, true, false, false), MakeLook (F::none, false, R::soloed, false, false) },
    LookCase { "GroupOffIsFaded", Device ("groupoff", false, true, false, false), MakeLook (F::none, false, R::none, false, true) },
    LookCase { "ClippedInGroup", Device ("normal", true, true, true, false), MakeLook (F::clipped, false, R::none, true, false) },
    // Out of the group the fill stays, the picture shows no alarm.
    LookCase { "ClippedOutOfGroup", Device ("groupoff", false, true, true, false), MakeLook (F::clipped, false, R::none, false, true) },
    LookCase { "Protection", Device ("normal", true, true, false, true), MakeLook (F::protection, false, R::none, true, false) },
    LookCase { "ClipWinsOverProtection", Device ("normal", true, true, true, true), MakeLook (F::clipped, false, R::none, true, false) },
    LookCase { "MutedOfflineClipped", Device ("muted", true, false, true, false), MakeLook (F::clipped, true, R::muted, true, false) },
    LookCase { "LayoutStatesHaveNoRing", Device ("layout_flashing_mute", true, true, false, false), MakeLook (F::none, false, R::none, false, false) }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (GridCellState, ReadFromAPlacedNode)
{
    PlacedNode speaker ("K205B", "3", 2, 5);
    speaker.node.SetOnline (true);
    speaker.node.SetImageState ("muted");

    const auto s = Read (speaker.node);
    EXPECT_TRUE (s.hasDevice);
    EXPECT_EQ (s.pictureKey, "ThreewayK205");
    EXPECT_EQ (s.imageState, "muted");
    EXPECT_EQ (s.model, "K205B");
    EXPECT_EQ (s.name, "K205B 1000");
    EXPECT_TRUE (s.inGroup);
    EXPECT_TRUE (s.online);
    EXPECT_FALSE (s.clipped);
    EXPECT_EQ (s.outputLevel, -130);   // generation 2, nothing heard yet

    speaker.model->SetGroupOn (false);
    EXPECT_FALSE (Read (speaker.node).inGroup);

    speaker.node.SetDeviceModel (nullptr);
    const auto bare = Read (speaker.node);
    EXPECT_FALSE (bare.inGroup);
    EXPECT_EQ (bare.outputLevel, GridCellState::kNoLevel);
}

// Clip, protection and levels as a loudspeaker reports them in its ping reply.
TEST (GridCellState, ReportedStatusReachesTheCell)
{
    struct Case
    {
        const char* reply;
        bool clipped, protection;
        int outputLevel;
    };
    const Case cases[] = {
        { "41 1E 43 EC 44 D8 45 D8", false, false, -20 },
        { "04 41 1E 43 F6", true, false, -10 },
        { "02 41 1E 43 C4", false, true, -60 },
    };
    for (const auto& c : cases)
    {
        // The bus is the test's own to drive, as the service pass drives it.
        ThreadRules::BusSide pass;
        BoundNode bound;
        bound.bus.network.Add<ScriptedDevice> (BoundNode::kAddress, [&c] (const KNetRequestFrame& r) {
            return r.command == 0x08 ? std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, FromHex (c.reply) })
                                     : std::nullopt;
        });
        bound.Bind ("TwowayGen2");
        ASSERT_TRUE (bound.node.Ping());
        bound.node.ParseStatusReply();

        const auto s = Read (bound.node);
        EXPECT_EQ (s.clipped, c.clipped) << c.reply;
        EXPECT_EQ (s.protection, c.protection) << c.reply;
        EXPECT_EQ (s.outputLevel, c.outputLevel) << c.reply;
    }
}

//==============================================================================
// Phase-alignment page, in-group nodes in the order M1, S, M2, M3, S2; the
// user paired S with M3 and S2 with M1 (a subwoofer holds its monitor's
// serial). Each pair is numbered by its subwoofer, on both its cells; a
// monitor nobody paired, a lone subwoofer and a node out of the group show
// no mark.
TEST (CellLabels, SubwooferPairMarks)
{
    PlacedNode m1 ("K203A", "2", 1, 0, "TwowayGen2", 11);
    PlacedNode s ("K226A", "1", 1, 1, "SubwooferGen2", 12);
    PlacedNode m2 ("K203A", "2", 1, 2, "TwowayGen2", 13);
    PlacedNode m3 ("K203A", "2", 1, 3, "TwowayGen2", 14);
    PlacedNode lone ("K225A", "1", 1, 4, "SubwooferGen1", 15);
    PlacedNode off ("K226A", "1", 1, 5, "SubwooferGen2", 16);
    PlacedNode s2 ("K226A", "1", 1, 6, "SubwooferGen2", 17);
    s.model->partner = "14";
    s2.model->partner = "11";
    off.model->partner = "13";
    off.model->SetGroupOn (false);
    const std::vector<SpeakerNode*> nodes { &m1.node, &s.node, &m2.node, &off.node, &m3.node, &lone.node, &s2.node };
    const auto paired = ViewOfNodes (nodes);
    auto mark = [&paired] (const PlacedNode& n) { return CellLabels::SubwooferPairMark (In (*paired, n), paired->nodes); };

    EXPECT_EQ (mark (s), "[1]");
    EXPECT_EQ (mark (m3), "[1]");
    EXPECT_EQ (mark (s2), "[2]");
    EXPECT_EQ (mark (m1), "[2]");
    EXPECT_EQ (mark (m2), " ");
    EXPECT_EQ (mark (lone), " ");
    EXPECT_EQ (mark (off), " ");

    // Before any pairing no cell carries a mark.
    s.model->partner = "";
    s2.model->partner = "";
    const auto unpaired = ViewOfNodes (nodes);
    ASSERT_EQ (unpaired->nodes.size(), nodes.size());
    for (const auto& n : unpaired->nodes)
        EXPECT_EQ (CellLabels::SubwooferPairMark (n, unpaired->nodes), " ") << n.uniqueName;
}

// Woofer-system page: woofer extensions X1 and X2 both name monitor M.
TEST (CellLabels, WooferSystemPairMarks)
{
    PlacedNode m ("K236A", "4", 1, 0, "TwowayGen2", 21);
    PlacedNode x1 ("K236A", "4", 1, 1, "WooferExtensionGen2", 22);
    PlacedNode other ("K203A", "2", 1, 2, "TwowayGen2", 23);
    PlacedNode x2 ("K236A", "4", 1, 3, "WooferExtensionGen2", 24);
    x1.model->partner = "21";
    x2.model->partner = "21";
    const auto view = ViewOfNodes ({ &m.node, &x1.node, &other.node, &x2.node });
    auto mark = [&view] (const PlacedNode& n) { return CellLabels::WooferSystemPairMark (In (*view, n), view->nodes); };

    EXPECT_EQ (mark (x1), "[1]");
    EXPECT_EQ (mark (x2), "[2]");
    EXPECT_EQ (mark (m), "[1,2]");
    EXPECT_EQ (mark (other), " ");
}

// The store dialog labels its cells itself from the switches it read (a
// Model without a stored-settings switch shows "N/A" there): the copy says
// which have one.
TEST (CellLabels, PageLabels)
{
    PlacedNode withSwitch ("K205B", "3", 1, 0);
    PlacedNode withoutSwitch ("K201A", "2", 1, 1, "TwowayGen2", 1001);
    withSwitch.model->storedSwitchOn = true;
    const auto view = ViewOfNodes ({ &withSwitch.node, &withoutSwitch.node });
    EXPECT_TRUE (In (*view, withSwitch).hasStoredSwitch);
    EXPECT_FALSE (In (*view, withoutSwitch).hasStoredSwitch);

    struct Case
    {
        GridPage page;
        const char* label;   // nullptr: the page shows none
    };
    const Case cases[] = {
        { GridPage::store, nullptr },       { GridPage::layout, "K205B 1000" },
        { GridPage::sybrel, " " },          { GridPage::oxLem, " " },   // no pair made yet
        { GridPage::mainControl, nullptr }, { GridPage::group, nullptr },
        { GridPage::calibrate, nullptr },   { GridPage::refCal, nullptr },
        { GridPage::none, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto label = CellLabels::ForPage (c.page, In (*view, withSwitch), view->nodes);
        EXPECT_EQ (label.has_value(), c.label != nullptr) << (int) c.page;
        if (label && c.label != nullptr)
        {
            EXPECT_EQ (*label, c.label) << (int) c.page;
        }
    }
}

TEST (CellTooltip, NamesTheLoudspeakerItsModelAndSerial)
{
    PlacedNode named ("K203A", "2", 1, 0, "TwowayGen2", 4711);
    named.node.SetName ("Subwoofer");
    EXPECT_EQ (CellLabels::Tooltip (SetupViewBuilder::ViewOfNode (named.node)), "Subwoofer\nK203A\nSerial: 4711");

    // Found on the bus without a name: what the program calls it repeats
    // the model and the serial, which follow anyway.
    PlacedNode found ("K203A", "2", -1, -1, "TwowayGen2", 4712);
    found.node.SetName ("K203A - 4712", false);
    EXPECT_EQ (CellLabels::Tooltip (SetupViewBuilder::ViewOfNode (found.node)), "K203A\nSerial: 4712");
}

} // namespace
