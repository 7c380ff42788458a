/*
 * Checks what a place in the layout does to a SpeakerNode. The naming functions are tested alone
 * first, from cell to place name and from place name to AES/EBU channel. Placing and the group
 * input mode then run on a node bound to a model that records its calls; the tests compare those
 * calls as text, together with the group flag, name and image state. Other tests work without a
 * model and follow a name through moves, user input, translation and a setup block.
 */
#include "SpeakerNodeTestModel.h"

#include <gtest/gtest.h>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

constexpr int kGridSize = 7;
constexpr uint32_t kSerial = BoundNode::kSerial;

//==============================================================================
struct NameCase
{
    // Ring r has 6r cells, counted from the front centre to the right. In ring 1, index 1 is
    // "Right", 3 is "Rear Center" and 5 is "Left".
    int ring, index;
    const char* name;
};

class PositionNames : public ::testing::TestWithParam<NameCase> {};

TEST_P (PositionNames, OfCells)
{
    EXPECT_EQ (SpeakerNode::PositionName (GetParam().ring, GetParam().index), GetParam().name);
}

// The blank at the end belongs to the name, since the model is appended directly: "Right Side "
// and "K201A" give "Right Side K201A". The cells just past a ring are covered too: index 6 in ring
// 1 and index 30 in ring 5.
INSTANTIATE_TEST_SUITE_P (Cells, PositionNames, ::testing::Values (
    NameCase { 0, 0, "Center " },
    NameCase { 1, 3, "Rear Center " },
    NameCase { 2, 3, "Right Side " },
    NameCase { 2, 9, "Left Side " },
    NameCase { 3, 5, "Surround Right " },
    NameCase { 3, 13, "Surround Left " },
    NameCase { 4, 6, "Right Side " },
    NameCase { 4, 12, "Rear Center " },
    NameCase { 5, 15, "Rear Center " },
    NameCase { 5, 29, "Left " },
    // Outside the named rings and cells: no name.
    NameCase { 0, 1, "" },
    NameCase { 1, 6, "" },
    NameCase { 5, 30, "" },
    NameCase { 6, 0, "" },
    NameCase { -1, 0, "" },
    NameCase { 2, -1, "" }));

// Every cell of rings 0 to 5 is named, and the left side mirrors the right:
// cell i and cell 6r - i carry the same name with Left and Right swapped.
TEST (SpeakerNodePositions, EveryCellNamedAndMirrored)
{
    // The swap goes through a placeholder character. Replacing Left by Right and then Right by
    // Left directly would turn both into Left.
    auto mirrored = [] (const juce::String& name) {
        return name.replace ("Left", "\x01").replace ("Right", "Left").replace ("\x01", "Right");
    };
    for (int ring = 0; ring <= 5; ++ring)
    {
        // Ring 0 needs its own case, because 6 times 0 would leave out the centre cell.
        const int cells = ring == 0 ? 1 : 6 * ring;
        for (int i = 0; i < cells; ++i)
        {
            const auto name = SpeakerNode::PositionName (ring, i);
            EXPECT_TRUE (name.endsWithChar (' ') && name.length() > 1) << ring << "/" << i;
            // Cell 0 has no partner: its mirror index would be the number of cells, which lies
            // outside the ring.
            if (i > 0)
            {
                // In ring 2, with 12 cells, cell 3 is "Right Side " and its partner, cell 9, is
                // "Left Side ".
                EXPECT_EQ (SpeakerNode::PositionName (ring, cells - i), mirrored (name)) << ring << "/" << i;
            }
        }
        EXPECT_EQ (SpeakerNode::PositionName (ring, 0), "Center ");
    }
}

TEST (SpeakerNodePositions, AesChannelOfEachName)
{
    // Names are matched whole, with their closing blank, so "Right" without it gives 0. Centre
    // names go to channel 1 like the left ones.
    struct { const char* name; int channel; } cases[] = {
        { "Center ", 1 }, { "Left ", 1 }, { "Left Side ", 1 }, { "Surround Left ", 1 }, { "Rear Left ", 1 },
        { "Rear Center ", 1 }, { "Right ", 2 }, { "Right Side ", 2 }, { "Surround Right ", 2 }, { "Rear Right ", 2 },
        { "Right", 0 }, { "Center", 0 }, { "", 0 }, { "Surround ", 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ (SpeakerNode::PositionChannel (c.name), c.channel) << "'" << c.name << "'";
}

//==============================================================================
// Placing a node: name, AES/EBU channels, group membership and image state.
struct PlaceCase
{
    const char* label;
    const char* model;
    const char* type;
    int ring, index, layer;
    // When set, placing leaves the model's group flag as it was; otherwise the device and its
    // layer decide it.
    bool keepGroupState;
    bool groupOnBefore;
    const char* name;
    const char* aesCalls;    // SetAesChannels calls, joined by ", "
    bool groupOnAfter;
    const char* imageState;
};

class Placing : public ::testing::TestWithParam<PlaceCase>, protected BoundNode {};

// Places one node and compares everything that this changes in the node and in the model.
TEST_P (Placing, NameChannelsAndGroup)
{
    const auto& c = GetParam();
    Bind ("TwowayGen1");
    if (std::string (c.model) == "QJ Monitor")
    {
        // This device gets its identity from its own call instead of a model text. Output 4
        // appears as "2B" in the expected names.
        node.InitAsQJMonitor (kSerial);
        node.SetQJOutput (4);
    }
    else
        GiveIdentity (node, c.model, c.type);
    // Set before placing, so the result shows whether placing changed the flag or kept it.
    model->SetGroupOn (c.groupOnBefore);

    node.SetLayoutPosition (kGridSize, c.ring, c.index, c.layer, c.keepGroupState);

    std::string aes;
    // Cuts off the first 15 characters, the call name and its blank: "SetAesChannels 2 0 0 0 send"
    // becomes "2 0 0 0 send".
    for (auto& call : model->CallsOf ("SetAesChannels"))
        aes += (aes.empty() ? "" : ", ") + call.substr (15);
    EXPECT_EQ (node.GetName(), c.name);
    EXPECT_EQ (aes, c.aesCalls);
    EXPECT_EQ (model->GetGroupOn(), c.groupOnAfter);
    EXPECT_EQ (node.GetImageState(), c.imageState);
    int ring = 0, index = 0, layer = 0;
    node.GetPosition (ring, index, layer);
    EXPECT_EQ (std::vector<int> ({ ring, index, layer }), std::vector<int> ({ c.ring, c.index, c.layer }));
    // Expects exactly one such call with the same values in each case, even when the node is taken
    // off the layout.
    EXPECT_EQ (model->CallsOf ("SetOutputMode"), std::vector<std::string> { "SetOutputMode 000001000 0 0" });
}

// For K201A the channel follows the place name: "Right Side" gives 2, and a cell without a name
// gives no call. K232A gets a second call with 3 on each channel, while K240A gets only that one.
// Unless the state is kept, the group goes on for ordinary monitors and subwoofers on layer 1, and
// off for K232A, K240A, the QJ Monitor, a negative layer and a node taken off. K232AB is treated
// as an ordinary monitor, because model names are compared whole.
INSTANTIATE_TEST_SUITE_P (Cases, Placing, ::testing::Values (
    PlaceCase { "Monitor", "K201A", "2", 2, 3, 1, false, false, "Right Side K201A", "2 0 0 0 send", true, "layout_flashing_mute" },
    PlaceCase { "MonitorKeepsGroup", "K201A", "2", 1, 5, 1, true, false, "Left K201A", "1 0 0 0 send", false, "layout_flashing_mute" },
    PlaceCase { "OutsideTheNamedRings", "K201A", "2", 6, 0, 1, false, false, "K201A", "", true, "layout_flashing_mute" },
    PlaceCase { "NegativeLayer", "K201A", "2", 1, 0, -1, false, true, "Center K201A", "1 0 0 0 send", false, "layout_flashing_mute" },
    PlaceCase { "Unplacing", "K201A", "2", -1, -1, -1, false, true, "K201A", "", false, "notplaced" },
    PlaceCase { "Multichannel", "K232A", "2", 1, 1, 1, false, true, "Right K232A", "2 0 0 0 send, 3 3 3 3 send", false, "layout_flashing_mute" },
    PlaceCase { "MultichannelKeepsGroup", "K232A", "2", 1, 1, 1, true, true, "Right K232A", "2 0 0 0 send, 3 3 3 3 send", true, "layout_flashing_mute" },
    PlaceCase { "Interface", "K240A", "9", 1, 5, 1, false, true, "Left K240A", "3 3 3 3 send", false, "layout_flashing_mute" },
    PlaceCase { "Subwoofer", "K226A", "1", 1, 1, 1, false, false, "Right K226A", "3 0 0 0 send", true, "layout_flashing_mute" },
    PlaceCase { "SubwooferNotInTheList", "K228A", "1", 1, 1, 1, false, false, "Right K228A", "", true, "layout_flashing_mute" },
    PlaceCase { "K210A", "K210A", "2", 1, 5, 1, false, false, "Left K210A", "1 0 0 0 send, 3 0 0 0 send", true, "layout_flashing_mute" },
    PlaceCase { "QJMonitor", "QJ Monitor", "2", 1, 5, 1, false, true, "Left 2B", "", false, "layout_flashing_mute" },
    PlaceCase { "QJMonitorOutsideTheNamedRings", "QJ Monitor", "2", 7, 2, 1, false, true, "QJ Monitor 2B", "", false, "layout_flashing_mute" },
    PlaceCase { "WholeModelNames", "K232AB", "2", 1, 1, 1, false, false, "Right K232AB", "2 0 0 0 send", true, "layout_flashing_mute" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (SpeakerNodePlacing, AGivenNameGoesWithTheLoudspeakerAPlaceNameDoesNot)
{
    SpeakerNode node;
    GiveIdentity (node, "K203A", "2");
    node.SetLayoutPosition (kGridSize, 1, 0, 1, false);
    EXPECT_EQ (node.GetName(), "Center K203A");
    // A name made from the place is not a given one, so the next place may replace it.
    EXPECT_FALSE (node.HasGivenName());

    // A cell's hint names it until the next place.
    node.SetName ("Left", false);
    // The second argument of the SetName call above marks the name as not given, so this move may
    // overwrite it.
    node.SetLayoutPosition (kGridSize, 1, 3, 1, false);
    EXPECT_EQ (node.GetName(), "Rear Center K203A");

    // The user's name stays wherever it stands, placed or not.
    node.SetName ("Producer desk");
    EXPECT_TRUE (node.HasGivenName());
    // Cells 5 and 2 have names of their own, "Left" and "Surround Right", and neither may replace
    // the user's text.
    for (int index : { 5, 2 })
    {
        node.SetLayoutPosition (kGridSize, 1, index, 1, false);
        EXPECT_EQ (node.GetName(), "Producer desk");
    }
    node.SetLayoutPosition (kGridSize, -1, -1, -1, false);
    EXPECT_EQ (node.GetName(), "Producer desk");

    // An empty text is no name.
    node.SetName ("  ");
    // A text of blanks also clears the given state, so the next place names the node again.
    EXPECT_FALSE (node.HasGivenName());
    node.SetLayoutPosition (kGridSize, 1, 1, 1, false);
    EXPECT_EQ (node.GetName(), "Right K203A");
}

TEST (SpeakerNodePlacing, APlaceNamesAnUnnamedLoudspeakerInTheUsersLanguage)
{
    // German, as its language file has these words.
    auto* german = new juce::LocalisedStrings ("language: German\ncountries: de\n\n\"Left\" = \"Links\"\n"
                                               "\"Surround Right\" = \"Surround rechts\"\n", false);
    // JUCE takes ownership of the object here and deletes it when the mappings are replaced, so it
    // is not deleted in this test.
    juce::LocalisedStrings::setCurrentMappings (german);
    SpeakerNode node;
    GiveIdentity (node, "K226A", "1");
    node.SetLayoutPosition (kGridSize, 1, 5, 1, false);
    // The names are kept in variables and compared after the mappings are reset. The mappings hold
    // for the whole process, so other tests would otherwise run in German.
    const auto left = node.GetName();
    node.SetLayoutPosition (kGridSize, 1, 2, 1, false);
    const auto surroundRight = node.GetName();
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (left, "Links K226A");
    EXPECT_EQ (surroundRight, "Surround rechts K226A");
    // A translated place name still counts as one made by the program.
    EXPECT_FALSE (node.HasGivenName());
}

TEST (SpeakerNodePlacing, NamesTheProgramMakesAreNotGiven)
{
    // The third value says whether the program could have made the name for this model and serial
    // 4711. "K226A 4711" is such a name, while "K226A 4712" carries another serial and "Center
    // K203A" another model, so both count as given.
    struct { const char* name; const char* model; bool programs; } cases[] = {
        { "", "K226A", true },
        { "K226A", "K226A", true },
        { "K226A 4711", "K226A", true },
        { "K226A - 4711", "K226A", true },
        { "Center K226A", "K226A", true },
        { "Left K226A", "K226A", true },      // a cell's hint and the model, from an earlier drop
        { "Surround Left K226A", "K226A", true },
        { "Left 2B", "QJ Monitor", true },
        { "QJ Monitor 2B", "QJ Monitor", true },
        { "Subwoofer", "K226A", false },
        { "Left", "K226A", false },           // a cell's hint alone: kept once written
        { "Studio K226A", "K226A", false },
        { "K226A 4712", "K226A", false },
        { "Center K203A", "K226A", false },   // another model's
    };
    for (const auto& c : cases)
        EXPECT_EQ (SpeakerNode::IsProgramName (c.name, c.model, 4711), c.programs) << c.name;

    // What a setup file holds keeps who gave it, as far as the name tells.
    for (const auto& c : cases)
    {
        SpeakerNode node;
        // The block has no line that says who gave the name, so the reader must work it out from
        // the text. It needs model and serial for that, which is why the block contains both.
        const std::string block = std::string ("Model:") + c.model + "\r\nSerial:4711\r\nName:" + c.name + "\r\nData_End: \r\n";
        juce::MemoryInputStream in (block.data(), block.size(), false);
        ASSERT_TRUE (node.ReadSetupBlock (in));
        EXPECT_EQ (node.HasGivenName(), ! c.programs) << c.name;
    }
}

//==============================================================================
// Group input mode: what input each device stores and whether it stays in
// the group.
struct InputModeCase
{
    const char* label;
    const char* model;
    // 4 in the cases labelled as analog, 1 in those labelled as digital and in the one that is not
    // placed.
    int mode;
    bool placed;
    const char* input;       // SetInput calls
    bool groupOnAfter;
    const char* imageState;
    bool multichannelOff;    // SetMultiChannelAesEbu (false, false) called
};

class InputMode : public ::testing::TestWithParam<InputModeCase>, protected BoundNode {};

// Starts with the group on and a neutral image state, so that both show what the mode changed.
TEST_P (InputMode, StoredInputAndGroup)
{
    const auto& c = GetParam();
    Bind ("TwowayGen1");
    if (std::string (c.model) == "QJ Monitor")
    {
        node.InitAsQJMonitor (kSerial);
        // The digital mode is expected to store this 2 again, while the analog mode stores 0.
        node.SetQJInput (2);
    }
    else
        GiveIdentity (node, c.model, "2");
    if (c.placed)
        node.SetLayoutPosition (kGridSize, 1, 1, 1, true);   // input 1 on AES/EBU channel 2
    node.SetImageState ("normal");
    model->SetGroupOn (true);
    // Binding and placing have recorded calls of their own, so the list is cleared right before
    // the call under test.
    model->calls.clear();

    node.ApplyGroupInputMode (c.mode);

    std::string inputs;
    for (auto& call : model->CallsOf ("SetInput"))
        inputs += (inputs.empty() ? "" : ", ") + call;
    EXPECT_EQ (inputs, c.input);
    EXPECT_EQ (model->GetGroupOn(), c.groupOnAfter);
    EXPECT_EQ (node.GetImageState(), c.imageState);
    // Comparing the count also catches a call made twice, or made for a device that should not get
    // one.
    EXPECT_EQ (model->CallsOf ("SetMultiChannelAesEbu").size(), c.multichannelOff ? 1u : 0u);
    if (c.multichannelOff)
    {
        EXPECT_EQ (model->CallsOf ("SetMultiChannelAesEbu")[0], "SetMultiChannelAesEbu off");
    }
}

// Input 0 goes with leaving the group and the "groupoff" image; the other inputs keep the device
// in the group. The placed K203A gets input 2, because cell 1 of ring 1 is "Right" and that is
// channel 2. A node that is not placed leaves the group without any input being stored. K201A has
// no digital input to offer and drops out, but K201AB stays, as names are compared whole.
INSTANTIATE_TEST_SUITE_P (Cases, InputMode, ::testing::Values (
    InputModeCase { "AnalogMultichannel", "K232A", 4, true, "SetInput 0", false, "groupoff", false },
    InputModeCase { "AnalogInterface", "K240A", 4, true, "SetInput 0", false, "groupoff", false },
    InputModeCase { "AnalogQJSubwoofer", "QJK235A", 4, true, "SetInput 0", false, "groupoff", false },
    InputModeCase { "AnalogQJMonitor", "QJ Monitor", 4, true, "SetInput 0", false, "groupoff", false },
    InputModeCase { "AnalogMonitor", "K201A", 4, true, "SetInput 4", true, "layout", true },
    InputModeCase { "DigitalAnalogOnlyMonitor", "K201A", 1, true, "SetInput 0", false, "groupoff", false },
    InputModeCase { "DigitalMultichannel", "K233A", 1, true, "SetInput 3", true, "layout", false },
    InputModeCase { "DigitalInterface", "K240A", 1, true, "SetInput 3", true, "layout", false },
    InputModeCase { "DigitalQJMonitor", "QJ Monitor", 1, true, "SetInput 2", true, "layout", false },
    InputModeCase { "DigitalMonitorTakesItsChannel", "K203A", 1, true, "SetInput 2", true, "layout", false },
    InputModeCase { "DigitalWholeNamesOnly", "K201AB", 1, true, "SetInput 2", true, "layout", false },
    InputModeCase { "NotPlaced", "K203A", 1, false, "", false, "groupoff", false }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (SpeakerNodeInputMode, NothingWithoutAModel)
{
    SpeakerNode node;
    GiveIdentity (node, "K203A", "2");
    node.SetLayoutPosition (kGridSize, 1, 1, 1, false);
    node.ApplyGroupInputMode (SpeakerNode::kInputModeDigital);
    // The state still comes from the placing above, so without a model the call changes no image
    // and must not fail.
    EXPECT_EQ (node.GetImageState(), "layout_flashing_mute");
}

} // namespace
