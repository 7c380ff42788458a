// The room grid in a real window (under Xvfb when there is no display), fed
// from loudspeakers on the simulated network, drawn in both themes. The
// pictures are written to build/screenshots/ to be looked at.

#include "network/ThreadRules.h"
#include "ui/GuiTestSupport.h"

#include "network/SpeakerNodeTestModel.h"
#include "sim/SimulatedScenario.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/DrawImageTestComponent.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{

// The loudspeakers of the room, each with what it reports.
const char* kScenario = R"({
    "loudspeakers": [
        { "model": "K205B", "type": "3", "serial": 3000001, "status": { "outputLevel1": -20, "outputLevel3": -30 } },
        { "model": "K201A", "type": "2", "serial": 3000002, "status": { "clip": true } },
        { "model": "K216C", "type": "2", "serial": 3000003, "status": { "protection": true } },
        { "model": "K238A", "type": "2", "serial": 3000004, "status": { "outputLevel1": -60, "outputLevel3": -70 } },
        { "model": "K239", "type": "2", "serial": 3000005 },
        { "model": "K225A", "type": "1", "serial": 3000006, "status": { "outputLevel1": -30, "outputLevel3": -40 } },
        { "model": "K240A", "type": "9", "serial": 3000007 },
        { "model": "K222A", "type": "3", "serial": 3000008 },
        { "model": "K236A", "type": "4", "serial": 3000009 },
        { "model": "K214A", "type": "3", "serial": 3000010 },
        { "model": "K218A", "type": "3", "serial": 3000011 },
        { "model": "K220A", "type": "3", "serial": 3000012 },
        { "model": "K230A", "type": "1", "serial": 3000013 },
        { "model": "K203A", "type": "2", "serial": 3000014 }
    ] })";

// Joins a loudspeaker of kScenario to its place in the grid. Room looks the node up by serial, so
// a row here needs a loudspeaker with the same serial in the scenario.
struct Placement
{
    uint32_t serial;
    const char* className;
    int ring, index;
    const char* imageState;
    bool inGroup;
};

// The order matters: Room::nodes keeps it, and the refresh test takes nodes[1] to be serial
// 3000002, the clipping one. The tests also probe cells by ring and index, so moving a row means
// moving its probes.
const Placement kPlacements[] = {
    { 3000001, "ThreewayGen2", 0, 0, "normal", true },
    { 3000002, "TwowayGen2", 1, 0, "normal", true },         // clipping
    { 3000003, "TwowayGen2", 1, 1, "normal", true },         // in protection
    { 3000004, "TwowayGen2", 1, 2, "muted", true },
    { 3000005, "TwowayGen2", 1, 3, "soloed", true },
    { 3000006, "SubwooferGen2", 1, 4, "normal", true },
    { 3000007, "AesEbuDev", 1, 5, "normal", true },
    { 3000008, "ThreewayGen2", 2, 0, "normal", true },
    { 3000009, "WooferExtensionGen2", 2, 2, "muted", true },
    { 3000010, "ThreewayGen2", 2, 4, "soloed", true },
    { 3000011, "ThreewayGen2", 2, 6, "normal", true },
    { 3000012, "ThreewayGen2", 2, 8, "normal", true },
    { 3000013, "SubwooferGen2", 2, 10, "normal", true },
    { 3000014, "TwowayGen2", 2, 3, "groupoff", false },      // not in the group: not on the main page
};

// A loudspeaker of the setup file that is not on the bus.
constexpr int kOfflineRing = 2, kOfflineIndex = 11;

// The simulated room: discovered, bound, pinged, placed.
struct Room
{
    // Declared first and so destroyed last: the nodes and models hold raw pointers to this bus's
    // engine.
    SimBus bus;
    std::vector<std::unique_ptr<SpeakerNode>> nodes;
    // The nodes get raw pointers to these models, so the room keeps the models alive. Growing the
    // vector moves the unique_ptrs but not the models they point to.
    std::vector<std::unique_ptr<SpeakerNodeTestModel>> models;
    // Its serial is not in kScenario and the constructor does not ping it, so its cell gets the
    // offline shade.
    std::unique_ptr<PlacedNode> missing;

    // Builds the scene in dependency order: devices, link, scan, then one node and model per
    // placement. The checks are EXPECT because gtest's ASSERT macros return from the function and
    // cannot be used in a constructor; a failure here is reported and the building goes on.
    Room()
    {
        // The scene is the test's own, as the bus side.
        ThreadRules::BusSide scene;
        EXPECT_EQ (SimulatedScenario::LoadFromText (kScenario, bus.network), "");
        bus.OpenLink();
        EXPECT_EQ (bus.engine->CheckAdapter(), 4);
        EXPECT_TRUE (bus.engine->ScanNetwork());

        for (const auto& p : kPlacements)
        {
            auto node = std::make_unique<SpeakerNode>();
            // InitFromNetwork is given just a serial, so the node needs its engine before that
            // call.
            node->SetEngine (bus.engine.get());
            EXPECT_TRUE (node->InitFromNetwork (p.serial)) << p.serial;
            auto model = std::make_unique<SpeakerNodeTestModel> (p.className);
            model->SetEngine (bus.engine.get());
            model->SetSerial (p.serial);
            node->SetDeviceModel (model.get());
            // Finds the address by searching the engine's table backwards, from serial to address.
            // There is no break, so if a serial stood at two addresses the last one would win. The
            // ping further down comes after this, once the node knows where to reach its
            // loudspeaker.
            for (int a = SpeakerNode::kFirstAddress; a <= SpeakerNode::kLastAddress; ++a)
                if (bus.engine->GetAddressTableEntry (a) == p.serial)
                    node->SetAddress (a);
            node->SetLayoutPosition (0, p.ring, p.index, 0, true);
            model->SetGroupOn (p.inGroup);
            node->SetImageState (p.imageState);
            // The ping fetches the status and ParseStatusReply takes clip, protection and levels
            // from the reply. Both are needed before a view is made of the node, because the view
            // is a copy.
            EXPECT_TRUE (node->Ping()) << p.serial;
            node->ParseStatusReply();
            models.push_back (std::move (model));
            nodes.push_back (std::move (node));
        }

        missing = std::make_unique<PlacedNode> ("K222DF", "3", kOfflineRing, kOfflineIndex, "ThreewayGen2", 3000099);
    }

    // Gives the fourteen placed nodes in table order and then the missing one. The pointers are
    // borrowed and stay valid as long as the room lives.
    std::vector<SpeakerNode*> List() const
    {
        std::vector<SpeakerNode*> list;
        for (auto& n : nodes)
            list.push_back (n.get());
        list.push_back (&missing->node);
        return list;
    }
};

// A stand-in for the main control page: fills itself with the window
// background and holds the grid.
class MainPage : public juce::Component, public GridPageHost
{
public:
    // Three rings, 0 to 2, are enough for the outermost places in kPlacements.
    CustomHexLayoutComponent grid { 3, false };

    MainPage() { addAndMakeVisible (grid); }
    GridPage GetGridPage() const override { return GridPage::mainControl; }
    // With the meters switched off, the level checks at the lower probe would have nothing to
    // find.
    bool GetShowLevelMeterSetting() const override { return true; }
    // The opaque fill gives the probes a known base colour, over which the expected translucent
    // shades, rings and meters are computed.
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }
    void resized() override { grid.setBounds (getLocalBounds()); }
};

// The parameter is true for the dark theme and false for the light one. gtest builds a new fixture
// for each test, so a status changed in one test does not reach the next.
class GridWindow : public ::testing::TestWithParam<bool>
{
protected:
    // Members are destroyed in reverse order: the window goes first, then the page it shows, then
    // the room, and the themes last, after the components that use them.
    Themes themes;
    Room room;
    MainPage page;
    juce::DocumentWindow window { "TQX4  4.1.0", juce::Colours::black, juce::DocumentWindow::allButtons };

    void SetUp() override
    {
        // JUCE draws this title bar inside the window component, which pushes the page down. That
        // is why the probes convert cell coordinates to window coordinates.
        window.setUsingNativeTitleBar (false);
        window.setLookAndFeel (&themes.Get (GetParam()));
        page.setSize (720, 720);
        // The window does not own the page, which is a member here. The true makes the window fit
        // itself to the page, so the page has to get its size first.
        window.setContentNonOwned (&page, true);
        window.setVisible (true);

        page.grid.ShowSetup (ViewOfNodes (room.List()), true);
        page.grid.RefreshCells();
    }

    void TearDown() override
    {
        // Detaches the page without deleting it, and lets go of the theme before the members are
        // destroyed.
        window.clearContentComponent();
        window.setLookAndFeel (nullptr);
    }

    juce::Colour Theme (int id) { return themes.Get (GetParam()).findColour (id); }
    juce::Colour Background() { return Theme (juce::ResizableWindow::backgroundColourId); }

    // Dereferences without a check, so ring and index must name a cell that exists.
    HexTestComponent& Cell (int ring, int index) { return *page.grid.GetCell (ring, index); }

    // A point of the cell inside its hexagon, left of the picture and above
    // the middle: where the state fills show and the ring does not reach.
    juce::Point<int> SideProbe (HexTestComponent& cell, float heightFraction = 0.45f)
    {
        // Goes 60% of the way from the cell's left edge to its first vertex. With that vertex at x
        // 30 and a cell 100 high, a fraction of 0.6 gives the point (18, 60). Fractions above 0.5
        // lie below the middle, where the level meters are checked.
        const auto x1 = cell.GetVertices()[0].x;
        return window.getLocalPoint (&cell, juce::Point<int> ((int) (0.6f * (float) x1),
                                                              (int) (heightFraction * (float) cell.getHeight())));
    }

    // A point on the ring inside the top edge.
    juce::Point<int> RingProbe (HexTestComponent& cell)
    {
        return window.getLocalPoint (&cell, juce::Point<int> (cell.getWidth() / 2, 3));
    }

    juce::Rectangle<int> PictureArea (HexTestComponent& cell)
    {
        // Needs a cell with a picture; an empty cell returns null from GetPicture.
        return window.getLocalArea (cell.GetPicture(), cell.GetPicture()->getLocalBounds());
    }
};

TEST_P (GridWindow, ShowsTheLoudspeakersStates)
{
    ASSERT_TRUE (window.isOnDesktop());
    const auto image = Render (window);
    SaveScreenshot (image, GetParam() ? "grid_dark" : "grid_light");

    const auto background = Background();
    auto pixel = [&] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };

    // Clipping: the muted colour; protection: orange; both with a red picture body.
    EXPECT_TRUE (ColourNear (pixel (SideProbe (Cell (1, 0))), Theme (KestrovLookAndFeel::mutedColourId)));
    // Orange is a fixed colour, the same in both themes, while the clip fill comes from the theme.
    EXPECT_TRUE (ColourNear (pixel (SideProbe (Cell (1, 1))), juce::Colour (0xffffa500)));
    const juce::Colour red (0xffff0000);
    EXPECT_GT (CountNear (image, PictureArea (Cell (1, 0)), red), 100);
    EXPECT_GT (CountNear (image, PictureArea (Cell (1, 1)), red), 100);
    // The normal cell is the control: without an alarm its picture holds no red at all, so the red
    // counted above comes from the alarm body.
    EXPECT_EQ (CountNear (image, PictureArea (Cell (1, 5)), red, 40), 0);

    // A normal cell shows the background; the offline one is darker.
    EXPECT_TRUE (ColourNear (pixel (SideProbe (Cell (1, 5))), background));
    // Alpha 0x66 is 102 of 255, or 0.4, so black over the background leaves 60% of each channel:
    // 200 becomes 120.
    EXPECT_TRUE (ColourNear (pixel (SideProbe (Cell (kOfflineRing, kOfflineIndex))),
                             background.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x66))));

    // Muted and soloed rings inside the outline.
    EXPECT_TRUE (ColourNear (pixel (RingProbe (Cell (1, 2))),
                             background.overlaidWith (
                                 Theme (KestrovLookAndFeel::mutedColourId).withAlpha ((juce::uint8) 0xd9))));
    // The 0.85 here and the 0xd9 of the muted ring are the same strength, since 0xd9 is 217 of
    // 255.
    EXPECT_TRUE (ColourNear (pixel (RingProbe (Cell (1, 3))),
                             background.overlaidWith (Theme (KestrovLookAndFeel::soloedColourId).withAlpha (0.85f))));
    EXPECT_TRUE (ColourNear (pixel (RingProbe (Cell (1, 5))), background));

    // Level meters: -20 dB reaches above the probe, -60 dB does not.
    const auto meter = background.overlaidWith (Theme (KestrovLookAndFeel::pictureLineColourId).withAlpha (0.4f));
    // Both meter probes sit at 0.6 of the cell height. Cell (0, 0) reports -20 and cell (1, 2)
    // reports -60, so the same spot is covered in one and bare in the other.
    EXPECT_TRUE (ColourNear (pixel (SideProbe (Cell (0, 0), 0.6f)), meter));
    EXPECT_TRUE (ColourNear (pixel (SideProbe (Cell (1, 2), 0.6f)), background));

    // The loudspeaker that is off in the group is not on the main page.
    EXPECT_TRUE (Cell (2, 3).GetNodeName().isEmpty());
    EXPECT_EQ (Cell (2, 3).GetPicture(), nullptr);
}

TEST_P (GridWindow, RefreshShowsWhatTheLoudspeakersReportNext)
{
    // The clipping loudspeaker stops clipping; the next ping and refresh show it.
    auto& clipping = *room.nodes[1];
    // Changes what the simulated device will answer, not what the node knows; the node learns of
    // it from the next ping. The cast skips devices that are not loudspeakers.
    for (auto* d : room.bus.network.GetDevices())
        if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == 3000002)
            s->status.clip = false;
    {
        // The service's ping, the test's own as the bus side.
        ThreadRules::BusSide pass;
        // Fatal, because without a fresh reply the checks below would say nothing about the
        // refresh.
        ASSERT_TRUE (clipping.Ping());
        clipping.ParseStatusReply();
    }

    auto image = Render (window);
    // The node already knows that the clipping has ended, yet the cell keeps its fill: it paints
    // from the view made in SetUp.
    EXPECT_TRUE (ColourNear (image.getPixelAt (SideProbe (Cell (1, 0)).x, SideProbe (Cell (1, 0)).y),
                             Theme (KestrovLookAndFeel::mutedColourId)))
        << "cells paint the copy of the setup they were given";

    // The page hands its grid the next copy, with what the loudspeaker reported.
    page.grid.ShowSetup (ViewOfNodes (room.List()), true);
    image = Render (window);
    EXPECT_TRUE (ColourNear (image.getPixelAt (SideProbe (Cell (1, 0)).x, SideProbe (Cell (1, 0)).y), Background()));
    // The fill and the red picture body both come from the clipped flag, so both have to go.
    EXPECT_EQ (CountNear (image, PictureArea (Cell (1, 0)), juce::Colour (0xffff0000), 40), 0);
}

// Runs each test twice, with names such as Themes/GridWindow.ShowsTheLoudspeakersStates/Dark.
INSTANTIATE_TEST_SUITE_P (Themes, GridWindow, ::testing::Bool(),
                          [] (const auto& info) { return std::string (info.param ? "Dark" : "Light"); });

//==============================================================================
// Every drawing in both themes, body and details in the theme's colours.
TEST (DeviceGallery, EveryPictureInBothThemes)
{
    Themes themes;
    auto drawings = SpeakerPictures::DeviceDrawings();
    // The order must match DeviceDrawings, because key i is compared with drawing i below. A new
    // drawing needs its key at the same position, and the sheet holds just 15.
    const char* keys[] = { "DK240", "adapter", "SubwooferKSC", "xK230", "xK224", "K238", "TwowayKSA", "K239",
                           "ThreewayK222CF", "ThreewayK218", "ThreewayK220", "ThreewayK222", "ThreewayK214",
                           "ThreewayK205", "woofersystem" };
    // Fatal, because the loop indexes drawings by the position of the key.
    ASSERT_EQ (drawings.size(), std::size (keys));

    for (bool dark : { true, false })
    {
        juce::Component sheet;
        sheet.setLookAndFeel (&themes.Get (dark));
        sheet.setSize (5 * 120, 3 * 100);
        std::vector<std::unique_ptr<DrawImageTestComponent>> pictures;
        for (size_t i = 0; i < std::size (keys); ++i)
        {
            auto picture = std::make_unique<DrawImageTestComponent> (keys[i]);
            sheet.addAndMakeVisible (*picture);
            // Five columns of 120 by 100 tiles, with a margin of 4 pixels around each picture. Key
            // 7 is in column 2, row 1, so it lands at (244, 104).
            picture->setBounds ((int) (i % 5) * 120 + 4, (int) (i / 5) * 100 + 4, 112, 92);
            EXPECT_EQ (picture->GetDrawing(), drawings[i]) << keys[i];
            pictures.push_back (std::move (picture));
        }

        juce::Image image (juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
        {
            // The scope ends the Graphics, and with it the drawing, before the image is saved and
            // its pixels are counted.
            juce::Graphics g (image);
            g.fillAll (sheet.findColour (juce::ResizableWindow::backgroundColourId));
            sheet.paintEntireComponent (g, true);
        }
        SaveScreenshot (image, dark ? "pictures_dark" : "pictures_light");

        const auto detail = sheet.findColour (KestrovLookAndFeel::pictureLineColourId);
        // A tolerance of 0 counts exact matches, so blended edge pixels are left out. The sheet is
        // drawn at the image's origin, so a picture's bounds serve as image coordinates.
        for (auto& picture : pictures)
            EXPECT_GT (CountNear (image, picture->getBounds(), detail, 0), 150) << (int) picture->GetDrawing();

        for (auto& picture : pictures)
            sheet.removeChildComponent (picture.get());
        sheet.setLookAndFeel (nullptr);
    }
}

} // namespace

namespace
{

// A setup's default grid (7 rings) full of loudspeakers: every place is
// taken once, and the border ring frames the grid instead of piling up.
TEST (GridWindowFull, DefaultGridWithEveryAddressTaken)
{
    Themes themes;
    // Seven hexagonal rings hold 1 + 6 + 12 + ... + 36 = 127 places, so 123 loudspeakers leave the
    // last four of ring 6 empty.
    constexpr int kRings = 7, kLoudspeakers = 123;
    const char* const models[][2] = { { "K205B", "3" }, { "K201A", "2" }, { "K225A", "1" }, { "K222DF", "3" },
                                      { "K236A", "4" }, { "K216C", "2" }, { "K238A", "2" } };

    std::vector<std::unique_ptr<PlacedNode>> placed;
    std::vector<SpeakerNode*> list;
    for (int r = 0; r < kRings && (int) placed.size() < kLoudspeakers; ++r)
        for (int i = 0; i < HexGridGeometry::CellCount (r) && (int) placed.size() < kLoudspeakers; ++i)
        {
            const auto* m = models[placed.size() % std::size (models)];
            // The running count gives serials 5000 to 5122, which keeps the unique names distinct
            // for the counting below.
            placed.push_back (std::make_unique<PlacedNode> (m[0], m[1], r, i, "TwowayGen2", 5000 + (int) placed.size()));
            // These nodes are not pinged, so they are set online by hand.
            placed.back()->node.SetOnline (true);
            list.push_back (&placed.back()->node);
        }

    MainPage page;
    auto grid = std::make_unique<CustomHexLayoutComponent> (kRings, false);
    // The page's own grid has three rings and makes way for the larger one. It remains a member of
    // the page.
    page.removeChildComponent (&page.grid);
    page.addAndMakeVisible (*grid);
    juce::DocumentWindow window ("TQX4  4.1.0", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (false);
    window.setLookAndFeel (&themes.dark);
    page.setSize (800, 800);
    // MainPage::resized sizes just its own member grid, so this one has to be given its bounds
    // here.
    grid->setBounds (page.getLocalBounds());
    window.setContentNonOwned (&page, true);
    window.setVisible (true);

    grid->ShowSetup (ViewOfNodes (list), true);
    grid->RefreshCells();

    std::map<juce::String, int> shown;
    std::set<std::pair<int, int>> borderPlaces;
    grid->ForEachCell ([&] (HexTestComponent& cell) {
        if (cell.GetNodeName().isNotEmpty())
            ++shown[cell.GetNodeName()];
        // Border cells piled on one spot would collapse into a single entry of the set, and the
        // count below would come out short.
        if (cell.IsBorder())
            borderPlaces.insert ({ cell.getX(), cell.getY() });
    });
    // Has to come before the lookups below, because operator[] adds a missing name with a count of
    // 0 and would raise the size.
    EXPECT_EQ (shown.size(), (size_t) kLoudspeakers);
    for (auto* node : list)
        EXPECT_EQ (shown[node->GetUniqueName()], 1) << node->GetName();
    EXPECT_EQ (borderPlaces.size(), (size_t) HexGridGeometry::CellCount (kRings));

    const auto image = Render (window);
    SaveScreenshot (image, "grid_full_dark");
    // The bottom border cell fades in just below the last ring.
    auto* bottom = grid->GetCell (kRings, 3 * kRings);
    // Two pixels below the top edge of the border cell, in the middle of its width.
    const auto fade = window.getLocalPoint (bottom, juce::Point<int> (bottom->getWidth() / 2, 2));
    EXPECT_GT (image.getPixelAt (fade.x, fade.y).getBrightness(),
               themes.dark.findColour (juce::ResizableWindow::backgroundColourId).getBrightness() + 0.2f);

    // The grid is destroyed before the page, so it is taken off the page while both still exist.
    window.clearContentComponent();
    page.removeChildComponent (grid.get());
    window.setLookAndFeel (nullptr);
}

} // namespace
