// The layout editor's rules without a window: templates, the grid square,
// Confirm Layout, the drag levels per family and what a drop does.

#include "ui/layout/LayoutDrop.h"
#include "ui/layout/LayoutRules.h"

#include <gtest/gtest.h>

namespace
{

// Rectangles are compared with position as well as size, so even the rows whose square is empty
// fix where it must lie.
TEST (LayoutRules, GridSquareIsTheLargestCentredSquareBesideTheSideColumns)
{
    struct Case { int w, h; juce::Rectangle<int> square; };
    // The expected values follow from 150 pixels taken off each side and 40 off the top. The side
    // is the smaller of a and b, never below 0, and the spare room is halved. For 900 x 560, a =
    // 900 - 300 = 600 and b = 560 - 40 = 520, so the side is 520, x = 150 + (600 - 520) / 2 = 190
    // and y = 40. For 600 x 400, y = 40 + (360 - 300) / 2 = 70. On a page smaller than the margins
    // the corner stops at the page's own edge, as in 100 x 30.
    const Case cases[] = {
        { 600, 400, { 150, 70, 300, 300 } },    // a = 300, b = 360
        { 900, 560, { 190, 40, 520, 520 } },    // a = 600, b = 520
        { 900, 1000, { 150, 220, 600, 600 } },  // a tall page: centred vertically
        { 350, 400, { 150, 195, 50, 50 } },     // a = 50
        { 300, 400, { 150, 220, 0, 0 } },       // the right column takes everything left: a = 0
        { 200, 100, { 150, 70, 0, 0 } },
        { 100, 30, { 100, 30, 0, 0 } },         // smaller than the margins
        { 0, 0, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LayoutRules::GridSquare (c.w, c.h), c.square) << c.w << " x " << c.h;
}

TEST (LayoutRules, TemplatesAreFoundIgnoringCaseWithTheirRingCount)
{
    struct Case { const char* text; const char* name; int rings; };
    // The text in any case must come back in the template's own spelling, so "auro 3d" gives "Auro
    // 3D". The ring count doesn't identify a template: Stereo, 2.1, 5.1 and Small all have 3.
    const Case cases[] = {
        { "Stereo", "Stereo", 3 }, { "stereo", "Stereo", 3 }, { "2.1", "2.1", 3 },     { "5.1", "5.1", 3 },
        { "5.1.2", "5.1.2", 4 },   { "5.1.4", "5.1.4", 4 },   { "7.1", "7.1", 4 },     { "7.1.2", "7.1.2", 4 },
        { "7.1.4", "7.1.4", 4 },   { "auro 3d", "Auro 3D", 4 }, { "small", "Small", 3 }, { "Medium", "Medium", 4 },
        { "LARGE", "Large", 5 },   { "Huge", "Huge", 6 },
    };
    for (const auto& c : cases)
    {
        const auto found = LayoutRules::FindTemplate (c.text);
        // A fatal check, because the next lines dereference the optional.
        ASSERT_TRUE (found.has_value()) << c.text;
        EXPECT_EQ (found->name, c.name);
        EXPECT_EQ (found->rings, c.rings) << c.text;
    }
    // Only case is forgiven: a trailing space or a left-out inner space makes the text unknown.
    for (auto* none : { "", "Mono", "5.1 ", "Auro3D" })
        EXPECT_FALSE (LayoutRules::FindTemplate (none).has_value()) << none;

    // Every item of the page's list is a template; the list has the page's order.
    const auto& items = LayoutRules::TemplateItems();
    // Fatal as well, since a shorter list would make the indexed reads below meaningless.
    ASSERT_EQ (items.size(), 13);
    EXPECT_EQ (items[0], "Stereo");
    EXPECT_EQ (items[8], "Auro 3D");
    EXPECT_EQ (items[12], "Huge");
    for (auto& item : items)
        EXPECT_EQ (LayoutRules::FindTemplate (item)->name, item);
}

TEST (LayoutRules, TheTemplateAPageStartsWith)
{
    struct Case { const char* stored; int gridSize; bool edit; const char* initial; };
    // A stored name wins over everything and is returned unchanged, even in lower case or when
    // unknown. Without one, the wizard gives Stereo whatever the grid size. Edit mode goes by the
    // size: 3, 4 and 5 give Stereo, Medium and Large, and the other sizes tried here, 0 included,
    // give Huge. Size 3 yields Stereo although Small has 3 rings too.
    const Case cases[] = {
        { "", 7, false, "Stereo" },   // a new setup in the wizard
        { "", 7, true, "Huge" },      // a setup without a template, default grid size
        { "", 3, true, "Stereo" },
        { "", 4, true, "Medium" },
        { "", 5, true, "Large" },
        { "", 6, true, "Huge" },
        { "", 0, true, "Huge" },
        { "5.1", 3, true, "5.1" },    // the setup's own
        { "small", 3, false, "small" },
        { "Mono", 3, true, "Mono" },  // kept as it is: it matches no template
    };
    for (const auto& c : cases)
        EXPECT_EQ (LayoutRules::InitialTemplate (c.stored, c.gridSize, c.edit), c.initial)
            << "\"" << c.stored << "\" " << c.gridSize << (c.edit ? " edit" : " wizard");
}

TEST (LayoutRules, ConfirmLayout)
{
    using C = LayoutRules::Confirm;
    struct Case { bool edit; int unplaced, placed; C result; };
    // In the wizard the unplaced count is decisive first: at 0 the page proceeds, even with
    // nothing placed. With some still unplaced, the placed count chooses between asking (1
    // unplaced, 3 placed) and refusing to go on (4 unplaced, 0 placed).
    const Case cases[] = {
        { true, 3, 0, C::save },            // edit mode never asks
        { true, 0, 2, C::save },
        { false, 0, 4, C::proceed },
        { false, 0, 0, C::proceed },        // everything Not Used
        { false, 1, 3, C::askUnplaced },
        { false, 4, 0, C::tellToPlaceFirst },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LayoutRules::DecideConfirm (c.edit, c.unplaced, c.placed), c.result)
            << c.edit << " " << c.unplaced << " " << c.placed;
}

TEST (LayoutRules, MasterLevelWhileALoudspeakerIsDragged)
{
    struct Case { const char* modelClass; std::optional<float> dB; };
    // An empty optional means the class has no drag level of its own, which differs from a level
    // of 0 dB. The generation alone doesn't settle the level: SubwooferGen2 has -10 while the
    // other Gen2 classes here have -18.
    const Case cases[] = {
        { "SubwooferGen1", -20.0f },  { "QJSubwooferGen1", -20.0f }, { "SubwooferGen2", -10.0f },
        { "TwowayGen1", -50.0f },     { "ThreewayGen1", -50.0f },    { "ThreewayGen1_1", -50.0f },
        { "QJMonitorGen1", -30.0f },  { "TwowayGen2", -18.0f },      { "ThreewayGen2", -18.0f },
        { "WooferExtensionGen2", -18.0f },
        { "AesEbuDev", std::nullopt }, { "UnKnowDevice", std::nullopt }, { "", std::nullopt },
        { "twowaygen2", std::nullopt },   // compared exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ (LayoutRules::DragLevelDb (c.modelClass), c.dB) << c.modelClass;
}

// ---- the drop ---------------------------------------------------------------------------------

using namespace LayoutDrop;

// Turns the whole action list into one string, so a single comparison checks the steps, their
// arguments and their order, and a failure prints both sequences in readable form.
juce::String Describe (const std::vector<Action>& actions)
{
    juce::StringArray lines;
    for (auto& a : actions)
        lines.add (ToString (a));
    return lines.joinIntoString ("; ");
}

// What every drop that puts the loudspeaker down ends with.
juce::String Settled (const char* state, const char* name = nullptr)
{
    // The state text is "layout" for a grid cell and "notplaced" for UnPlaced or Not Used. Callers
    // put any placing steps in front, each ending in "; ", because the joined text has no
    // separator at its end.
    juce::String text = juce::String ("setImageState \"") + state + "\"; settle 200 ms; restoreOutputMode; updateState; ";
    // A null name means that no naming step may appear at all, not that an empty name is given.
    if (name != nullptr)
        text << "nameDropped \"" << name << "\"; ";
    return text + "showDroppedInCell; refreshPage; repaintCell";
}

Situation Drop (Mode mode, Place cell, const char* cellName, Place dropped)
{
    // Fields not set here keep the defaults of Situation; tests that need an occupant add it
    // through WithOccupant.
    Situation s;
    s.mode = mode;
    s.cell = cell;
    s.cellName = cellName;
    s.hasDropped = true;
    s.dropped = dropped;
    return s;
}

// Works on a copy, so it can wrap the result of Drop inside a table row. It leaves
// occupantIsDropped alone; a test in which both are the same loudspeaker sets that itself.
Situation WithOccupant (Situation s, Place occupant, bool online, bool sameModel)
{
    s.hasOccupant = true;
    s.occupant = occupant;
    s.occupantOnline = online;
    s.sameModel = sameModel;
    return s;
}

TEST (LayoutDropDecision, EveryPlacementRule)
{
    // Places off the grid are marked by negative coordinates: -1 for UnPlaced, -10 for Not Used.
    const Place unplaced { -1, -1, 0 }, notUsed { -10, -10, 0 };
    const Place left { 1, 5, 0 }, centre { 1, 0, 0 }, somewhere { 2, 3, 0 };

    struct Case { const char* what; Situation situation; juce::String actions; };
    // The rows differ by mode, target and occupant. On the grid the wizard swaps: the occupant
    // gets the place the dropped one came from, and is moved first. Edit mode never swaps; it
    // exchanges only with an offline occupant of the same model. Off the grid nobody is pushed
    // out. In the UnPlaced row with a loudspeaker shown, the third value -1 comes from the
    // occupant's place, as the cell itself has 0.
    const Case cases[] = {
        { "wizard, from UnPlaced onto an empty cell",
          Drop (Mode::wizard, left, "", unplaced),
          "placeDropped (1, 5, 0); " + Settled ("layout") },
        { "wizard, onto the empty cell named Left",
          Drop (Mode::wizard, left, "Left", unplaced),
          "placeDropped (1, 5, 0); " + Settled ("layout", "Left") },
        { "wizard, from UnPlaced onto Left held by another: a swap, the other goes to UnPlaced",
          WithOccupant (Drop (Mode::wizard, left, "Left", unplaced), left, true, true),
          "placeOccupant (-1, -1, 0); placeDropped (1, 5, 0); " + Settled ("layout", "Left") },
        { "wizard, grid to grid onto an occupied cell: the two change places",
          WithOccupant (Drop (Mode::wizard, centre, "", somewhere), centre, false, true),
          "placeOccupant (2, 3, 0); placeDropped (1, 0, 0); " + Settled ("layout") },
        { "edit, onto an empty cell keeps the group state and re-applies bass management",
          Drop (Mode::edit, left, "", unplaced),
          "placeDropped (1, 5, 0, keep); applyBassManagement; " + Settled ("layout") },
        { "edit, onto an offline loudspeaker of the same model: an exchange, nothing else",
          WithOccupant (Drop (Mode::edit, left, "Left", unplaced), left, false, true),
          "exchange; markStateDirty" },
        { "edit, onto an online loudspeaker: nothing moves, the dropped one is named and settles",
          WithOccupant (Drop (Mode::edit, left, "Left", somewhere), left, true, true),
          Settled ("layout", "Left") },
        { "edit, onto an offline loudspeaker of another model: nothing moves",
          WithOccupant (Drop (Mode::edit, left, "", somewhere), left, false, false),
          Settled ("layout") },
        { "either mode, onto the UnPlaced cell showing a loudspeaker: it joins the unplaced",
          WithOccupant (Drop (Mode::wizard, unplaced, "", left), { -1, -1, -1 }, true, true),
          "placeDropped (-1, -1, -1); applyBassManagement; " + Settled ("notplaced") },
        { "edit, onto the Not Used cell showing a loudspeaker",
          WithOccupant (Drop (Mode::edit, notUsed, "", left), notUsed, false, true),
          "placeDropped (-10, -10, 0); applyBassManagement; " + Settled ("notplaced") },
        { "wizard, onto the empty UnPlaced cell",
          Drop (Mode::wizard, unplaced, "", left),
          "placeDropped (-1, -1, 0); " + Settled ("notplaced") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Describe (Decide (c.situation)), c.actions) << c.what;
}

TEST (LayoutDropDecision, ALoudspeakerDroppedOnItsOwnPlaceMovesNothing)
{
    for (auto mode : { Mode::wizard, Mode::edit })
    {
        // Offline and of its own model: still no exchange with itself.
        auto s = WithOccupant (Drop (mode, { 1, 5, 0 }, "Left", { 1, 5, 0 }), { 1, 5, 0 }, false, true);
        // Without this flag the edit pass would match the exchange case, being offline and of the
        // same model.
        s.occupantIsDropped = true;
        EXPECT_EQ (Describe (Decide (s)), Settled ("layout", "Left"));

        // The same holds off the grid: no placing step and no bass management, just settling with
        // the "notplaced" image.
        auto back = WithOccupant (Drop (mode, { -1, -1, 0 }, "", { -1, -1, 0 }), { -1, -1, 0 }, true, true);
        back.occupantIsDropped = true;
        EXPECT_EQ (Describe (Decide (back)), Settled ("notplaced"));
    }
}

TEST (LayoutDropDecision, ALoudspeakerGoneFromTheSetupOnlyRefreshesThePage)
{
    Situation s;
    s.cell = { 1, 2, 0 };
    // With no loudspeaker to act on, the steps that set its image, settle it or name it must all
    // be absent, although a valid grid cell is given.
    s.hasDropped = false;
    EXPECT_EQ (Describe (Decide (s)), "refreshPage; repaintCell");
}

TEST (LayoutDropDecision, ADragReleasedOutsideEveryCellPutsTheLoudspeakerDownWhereItStood)
{
    // The image state follows the place the loudspeaker stood on. No cell was hit, so the naming,
    // showDroppedInCell and repaintCell steps of a normal drop are missing.
    EXPECT_EQ (Describe (DragAbandoned ({ 2, 4, 0 })),
               "setImageState \"layout\"; settle 200 ms; restoreOutputMode; updateState; refreshPage");
    EXPECT_EQ (Describe (DragAbandoned ({ -1, -1, 0 })),
               "setImageState \"notplaced\"; settle 200 ms; restoreOutputMode; updateState; refreshPage");
}

// ---- the dropped loudspeaker's name ----------------------------------------------------------

// Which names are given (and kept) is the node's rule: SpeakerNodePlacing,
// NamesTheProgramMakesAreNotGiven; the page reads it from the copy.
TEST (LayoutDropNaming, ADropKeepsANameSomeoneGave)
{
    LayoutDrop::Situation s;
    s.cell = { 1, 0, 0 };
    s.cellName = "Center ";
    s.hasDropped = true;
    // Collects the text of every naming step, so comparing with a one-element array also proves
    // that the name is given exactly once.
    auto names = [] (const std::vector<LayoutDrop::Action>& actions)
    {
        juce::StringArray given;
        for (auto& a : actions)
            if (a.step == LayoutDrop::Step::nameDropped)
                given.add (a.text);
        return given;
    };
    // An unnamed loudspeaker takes the cell's name unchanged, trailing space included.
    EXPECT_EQ (names (LayoutDrop::Decide (s)), juce::StringArray ("Center "));
    // Same drop, but now the loudspeaker carries a given name, which must win over the cell's
    // "Center ".
    s.droppedNamed = true;
    s.droppedName = "Subwoofer";
    EXPECT_EQ (names (LayoutDrop::Decide (s)), juce::StringArray ("Subwoofer")) << "placing renames it, the name is put back";
}

}
