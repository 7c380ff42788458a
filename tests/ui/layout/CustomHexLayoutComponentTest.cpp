/*
 * Checks a hexagonal grid of loudspeaker cells: how many rings it builds, how it names and lays
 * out its cells, and which node each cell ends up showing. Cells are addressed by ring and index,
 * ring 0 being the single centre cell. Content comes in through ShowSetup, which takes a view of
 * placed nodes, or through ShowCells, which takes finished cell states without nodes. What a cell
 * displays also depends on the page around the grid, so the page test puts the grid under a page
 * before filling it.
 */
#include "ui/GuiTestSupport.h"

#include "support/LogCapture.h"
#include "ui/layout/CustomHexLayoutComponent.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace
{

std::string CellName (const CustomHexLayoutComponent& grid, int ring, int index)
{
    // A missing cell gives a text of its own, so a test that expects the empty name fails when the
    // cell itself is absent.
    auto* cell = grid.GetCell (ring, index);
    return cell != nullptr ? cell->getName().toStdString() : "(no cell)";
}

// The unique name of the loudspeaker a cell shows; empty for none.
juce::String ShownIn (const CustomHexLayoutComponent& grid, int ring, int index)
{
    auto* cell = grid.GetCell (ring, index);
    return cell != nullptr ? cell->GetNodeName() : "(no cell)";
}

TEST (CustomHexLayoutComponent, BuildsRingsOfCellsWithABorder)
{
    CustomHexLayoutComponent grid (4, false);
    EXPECT_EQ (grid.GetRingCount(), 4);
    // Ring 0 has one cell and ring r has 6 * r, 61 in all here. The cells must be the grid's only
    // direct children, or this count breaks.
    EXPECT_EQ (grid.getNumChildComponents(), 1 + 6 + 12 + 18 + 24);
    for (int r = 0; r <= 4; ++r)
    {
        // Both edges of the index range: ring 4 has 24 cells, so index 23 exists and index 24
        // gives nullptr.
        EXPECT_NE (grid.GetCell (r, HexGridGeometry::CellCount (r) - 1), nullptr) << r;
        EXPECT_EQ (grid.GetCell (r, HexGridGeometry::CellCount (r)), nullptr) << r;
    }
    EXPECT_EQ (grid.GetCell (5, 0), nullptr);
    EXPECT_EQ (grid.GetCell (-1, -1), nullptr);

    grid.ForEachCell ([] (HexTestComponent& cell) {
        // The border is the outermost ring, the one whose number equals the ring count. Its cells
        // are disabled, yet a node placed there is still shown, as the placing test below checks.
        EXPECT_EQ (cell.IsBorder(), cell.GetRing() == 4);
        EXPECT_EQ (cell.isEnabled(), ! cell.IsBorder());
    });

    EXPECT_EQ (CellName (grid, 4, 0), "top");
    // A sixth of the way round the 24 cells, index 4 is the next corner after "top". Index 22 lies
    // midway between the corner at 20 and the start.
    EXPECT_EQ (CellName (grid, 4, 4), "topright");
    EXPECT_EQ (CellName (grid, 4, 22), "6/6");
    EXPECT_EQ (CellName (grid, 3, 0), "");
}

TEST (CustomHexLayoutComponent, TemplateNamesOnlyWhenAsked)
{
    CustomHexLayoutComponent hints (3, true, "5.1");
    CustomHexLayoutComponent plain (3, false, "5.1");
    CustomHexLayoutComponent lowerCase (3, true, "stereo");

    EXPECT_EQ (CellName (hints, 1, 0), "Center");
    EXPECT_EQ (CellName (hints, 2, 11), "Sub");
    EXPECT_EQ (CellName (hints, 3, 0), "top");   // the border keeps its names
    EXPECT_EQ (CellName (plain, 1, 0), "");
    // Template names are asked for here too, but the template name in lower case yields no cell
    // name.
    EXPECT_EQ (CellName (lowerCase, 1, 1), "");
}

TEST (CustomHexLayoutComponent, CellsLaidOutByTheGridSize)
{
    CustomHexLayoutComponent grid (3, false);
    grid.setSize (600, 400);
    // The middle cell is centred in the grid: 264 + 72 / 2 = 300 and 168 + 64 / 2 = 200.
    EXPECT_EQ (grid.GetCell (0, 0)->getBounds(), juce::Rectangle<int> (264, 168, 72, 64));
    // A neighbouring column is three quarters of a cell width away and half a cell higher: 264 +
    // 54 = 318, 168 - 32 = 136.
    EXPECT_EQ (grid.GetCell (1, 1)->getBounds(), juce::Rectangle<int> (318, 136, 72, 64));
    // Index 0 is straight above the centre, one cell height per ring: 168 - 3 * 64 = -24, so the
    // border is partly cut off by the grid's edge.
    EXPECT_EQ (grid.GetCell (3, 0)->getBounds(), juce::Rectangle<int> (264, -24, 72, 64));

    grid.setSize (1200, 800);
    // Twice the grid size does not give exactly twice the cell size (152 by 132, not 144 by 128),
    // so expected bounds can't be had by scaling the ones above.
    EXPECT_EQ (grid.GetCell (0, 0)->getBounds(), juce::Rectangle<int> (524, 334, 152, 132));
}

// A grid size of 0 or less (from a damaged setup file) builds one ring, and a
// huge one no more than the grid can hold: no division by zero, no runaway.
TEST (CustomHexLayoutComponent, GridSizesFromADamagedFileAreBroughtIntoRange)
{
    struct Case
    {
        int requested, built;
        const char* log;
    };
    const Case cases[] = {
        { 0, 1, "grid size 0 is out of range; 1 is used" },
        { -4, 1, "grid size -4 is out of range; 1 is used" },
        { 1000000, 12, "grid size 1000000 is out of range; 12 is used" },
        { 7, 7, nullptr },
    };
    for (const auto& c : cases)
    {
        // The capture has to exist before the grid, because the constructor is what logs the
        // corrected size.
        LogCapture log;
        CustomHexLayoutComponent grid (c.requested, false);
        EXPECT_EQ (grid.GetRingCount(), c.built) << c.requested;
        if (c.log != nullptr)
        {
            EXPECT_TRUE (log.Contains (c.log)) << log.Lines().joinIntoString ("\n");
        }
        else
        {
            EXPECT_EQ (log.Lines().size(), 0);
        }

        // With 12 rings in a height of 200 the cells get small, but their height must not round
        // down to 0.
        grid.setSize (300, 200);
        EXPECT_GT (grid.GetCell (0, 0)->getHeight(), 0) << c.requested;
        const auto image = Render (grid);   // paints without trouble
        EXPECT_EQ (image.getWidth(), 300);
    }
}

//==============================================================================
struct Nodes
{
    // Ring and index are the third and fourth values. The places are chosen for a grid of three
    // rings, where ring 3 is the border.
    PlacedNode centre { "K205B", "3", 0, 0 };
    PlacedNode first { "K201A", "2", 1, 2, "TwowayGen2", 2001 };
    // Same ring and index as the node before it, so the order in List() decides which of the two
    // is shown.
    PlacedNode samePlace { "K238A", "2", 1, 2, "TwowayGen2", 2002 };
    PlacedNode offGroup { "K225A", "1", 2, 3, "SubwooferGen1", 2003 };
    PlacedNode noModel { "K222A", "3", 2, 4, nullptr, 2004 };
    PlacedNode beyond { "K201A", "2", 4, 0, "TwowayGen2", 2005 };
    // Ring 1 has the indices 0 to 5, so 6 is one past its end.
    PlacedNode badIndex { "K201A", "2", 1, 6, "TwowayGen2", 2006 };
    PlacedNode unplaced { "K201A", "2", -1, -1, "TwowayGen2", 2007 };
    PlacedNode notUsed { "K201A", "2", -10, -10, "TwowayGen2", 2008 };
    PlacedNode border { "K201A", "2", 3, 1, "TwowayGen2", 2009 };

    Nodes() { offGroup.model->SetGroupOn (false); }

    std::vector<SpeakerNode*> List()
    {
        // The pointers lead to this object's own members, so the list must not outlive it.
        return { &centre.node, &first.node, &samePlace.node, &offGroup.node, &noModel.node, &beyond.node,
                 &badIndex.node, &unplaced.node, &notUsed.node, &border.node };
    }
};

TEST (CustomHexLayoutComponent, NodesGoToTheCellOfTheirPlace)
{
    for (bool onlyGroupMembers : { false, true })
    {
        Nodes nodes;
        CustomHexLayoutComponent grid (3, false);
        grid.ShowSetup (ViewOfNodes (nodes.List()), onlyGroupMembers);

        std::map<juce::String, int> shownIn;
        grid.ForEachCell ([&] (HexTestComponent& cell) {
            if (cell.GetNodeName().isNotEmpty())
            {
                // Counted rather than just noted, so a node that turns up in two cells is caught.
                ++shownIn[cell.GetNodeName()];
                // A failed ASSERT leaves only this lambda call; the remaining cells are still
                // visited.
                ASSERT_NE (cell.GetNodeView(), nullptr);
                EXPECT_EQ (cell.GetNodeView()->uniqueName, cell.GetNodeName());
            }
            EXPECT_TRUE (cell.isVisible());
        });

        // These three are shown with and without the group filter.
        const PlacedNode* expected[] = { &nodes.centre, &nodes.first, &nodes.border };
        EXPECT_EQ (ShownIn (grid, 0, 0), nodes.centre.node.GetUniqueName());
        EXPECT_EQ (ShownIn (grid, 1, 2), nodes.first.node.GetUniqueName()) << "the earlier node wins the place";
        EXPECT_EQ (ShownIn (grid, 3, 1), nodes.border.node.GetUniqueName());
        for (auto* n : expected)
            EXPECT_EQ (shownIn[n->node.GetUniqueName()], 1);

        // Members only: a model that is off in the group, or missing, shows nothing.
        EXPECT_EQ (ShownIn (grid, 2, 3), onlyGroupMembers ? juce::String() : nodes.offGroup.node.GetUniqueName());
        EXPECT_EQ (ShownIn (grid, 2, 4), onlyGroupMembers ? juce::String() : nodes.noModel.node.GetUniqueName());
        // Five places are filled without the filter: centre, first, offGroup, noModel and border.
        // The filter removes offGroup and noModel. The lookups above use operator[], which adds
        // absent names, so they must ask only for nodes that are shown.
        EXPECT_EQ (shownIn.size(), onlyGroupMembers ? 3u : 5u);
        ASSERT_NE (grid.GetView(), nullptr);
        EXPECT_EQ (grid.GetView()->nodes.size(), 10u) << "the grid keeps the whole copy, unplaced ones too";
    }
}

TEST (CustomHexLayoutComponent, CellsShowTheirNodesModelAndPicture)
{
    Nodes nodes;
    CustomHexLayoutComponent grid (3, false);
    grid.ShowSetup (ViewOfNodes (nodes.List()), false);

    // This pointer is used again after the second ShowSetup, so the grid has to refill its cells
    // and not build new ones.
    auto* cell = grid.GetCell (0, 0);
    ASSERT_NE (cell->GetPicture(), nullptr);
    EXPECT_EQ (cell->GetPicture()->GetDrawing(), SpeakerPictures::Drawing::threewayK205);
    EXPECT_EQ (cell->GetLabel().getText(), "K205B");
    // The label already holds the model name but stays hidden, as this grid sits in no page.
    EXPECT_FALSE (cell->GetLabel().isVisible());
    bool clicks = true, childClicks = true;
    cell->GetPicture()->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "clicks and drags go to the cell";

    // An emptied cell drops its picture and label text.
    grid.ShowSetup (ViewOfNodes ({}), false);
    EXPECT_EQ (cell->GetPicture(), nullptr);
    EXPECT_EQ (cell->GetLabel().getText(), "");
    EXPECT_TRUE (cell->GetNodeName().isEmpty());
}

// Pages are told apart by the nearest page ancestor of the grid.
class TestPage : public juce::Component, public GridPageHost
{
public:
    TestPage (GridPage p, bool meters, std::optional<juce::String> label = std::nullopt)
        : page (p), showMeters (meters), ownLabel (std::move (label))
    {
    }
    GridPage GetGridPage() const override { return page; }
    bool GetShowLevelMeterSetting() const override { return showMeters; }
    // The same answer for every node; nullopt means the page has no text of its own, and the cell
    // then chooses its label.
    std::optional<juce::String> GetCellLabel (const NodeView&) const override { return ownLabel; }

private:
    GridPage page;
    bool showMeters;
    std::optional<juce::String> ownLabel;   // what the page labels cells with itself
};

TEST (CustomHexLayoutComponent, CellsBehaveByThePageTheySitIn)
{
    struct Case
    {
        GridPage page;
        bool meterSetting;
        // Expected results, apart from the setting: only the main control page shows meters, and
        // only with the setting on.
        bool meters, strip;
        const char* pageLabel;   // the page's own label for its cells; nullptr: none
        // A single space is not nullptr: the label is then visible but blank. The strip is
        // independent of it, as a store page with nothing read has the strip and a hidden label.
        const char* label;       // of the centre cell after a refresh; nullptr: hidden
    };
    const Case cases[] = {
        { GridPage::mainControl, true, true, false, nullptr, nullptr },
        { GridPage::mainControl, false, false, false, nullptr, nullptr },
        { GridPage::layout, true, false, false, nullptr, "K205B 1000" },
        { GridPage::layout, true, false, false, "Front", "Front" },   // the page's own text wins
        { GridPage::store, true, false, true, "On", "On" },           // the stored switch the dialog read
        { GridPage::store, true, false, true, nullptr, nullptr },     // not read yet
        { GridPage::sybrel, false, false, true, nullptr, " " },   // no in-group subwoofer pairs the monitor
        { GridPage::oxLem, false, false, true, nullptr, " " },
        { GridPage::group, true, false, false, nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        Nodes nodes;
        TestPage page (c.page, c.meterSetting,
                       c.pageLabel != nullptr ? std::optional<juce::String> (c.pageLabel) : std::nullopt);
        juce::Component panel;   // the grid need not be the page's own child
        page.addAndMakeVisible (panel);
        CustomHexLayoutComponent grid (3, false);
        panel.addAndMakeVisible (grid);
        // Members only, which the centre node passes, so its cell is filled on each page.
        grid.ShowSetup (ViewOfNodes (nodes.List()), true);
        grid.RefreshCells();

        auto* cell = grid.GetCell (0, 0);
        EXPECT_EQ (cell->GetPage(), c.page);
        EXPECT_EQ (cell->GetShowLevelMeter(), c.meters) << (int) c.page;
        EXPECT_EQ (cell->HasLabelStrip(), c.strip) << (int) c.page;
        EXPECT_EQ (cell->GetLabel().isVisible(), c.label != nullptr) << (int) c.page;
        if (c.label != nullptr)
        {
            EXPECT_EQ (cell->GetLabel().getText(), c.label) << (int) c.page;
        }
        if (c.strip)
        {
            EXPECT_EQ (cell->GetLabel().getBottom(), cell->getHeight()) << (int) c.page;
        }
    }
}

TEST (CustomHexLayoutComponent, DescribedCellsNeedNoNodes)
{
    CustomHexLayoutComponent grid (3, false);
    GridCellState clipped;
    clipped.hasDevice = true;
    clipped.pictureKey = "DK240";
    clipped.model = "K240A";
    clipped.inGroup = true;
    clipped.online = true;
    clipped.clipped = true;
    clipped.showLabel = true;
    clipped.label = "AES";

    // Ring 7 does not exist in a grid of three rings; that entry must be dropped without
    // disturbing the valid one.
    grid.ShowCells ({ { 1, 3, clipped }, { 7, 0, clipped } });
    auto* cell = grid.GetCell (1, 3);
    EXPECT_TRUE (cell->GetNodeName().isEmpty());
    EXPECT_EQ (cell->GetNodeView(), nullptr);
    ASSERT_NE (cell->GetPicture(), nullptr);
    EXPECT_EQ (cell->GetPicture()->GetDrawing(), SpeakerPictures::Drawing::interfaceK240);
    // Opaque red as alpha, red, green, blue: the clipped state colours the picture's body.
    EXPECT_EQ (Argb (cell->GetPicture()->GetBodyColour()), "ffff0000");
    EXPECT_TRUE (cell->GetLabel().isVisible());
    EXPECT_EQ (cell->GetLabel().getText(), "AES");

    int shown = 0;
    // Counts the filled cells over the whole grid, to show that the entry for ring 7 did not land
    // in some other cell.
    grid.ForEachCell ([&] (HexTestComponent& c) { shown += c.GetState().hasDevice ? 1 : 0; });
    EXPECT_EQ (shown, 1);

    // The clip is over: the next description brings the theme's body back.
    clipped.clipped = false;
    grid.ShowCells ({ { 1, 3, clipped } });
    EXPECT_EQ (cell->GetPicture()->GetBodyColour(), KestrovLookAndFeel::ThemeColour (255, true));
}

} // namespace
