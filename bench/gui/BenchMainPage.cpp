// Main control page timings on a setup of 123 loudspeakers (every address
// of the bus) in one group: the page's 500 ms refresh (the grid's cells and
// the microphone's level) and one paint of the whole page. Needs a display
// (Xvfb is enough).

#include "controller/core/MainController.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/VirtualClock.h"
#include "sim/VirtualTqxAdapter.h"
#include "ui/layout/HexGridGeometry.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/MonitorControllerComponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include "controller/core/SystemSetup.h"

namespace
{
    // Times the main page's refresh, its full paint, and the grid's refresh and paint together, by
    // calling them directly instead of running a message loop. FullRoom writes loudspeakers as
    // setup text, has nodes parse it and hands the finished setup to a controller on a simulated
    // network; Page then builds the real page on that controller. Look-and-feel, room and page are
    // created in that order and must be torn down in reverse.
    constexpr int kRings = 7;
    constexpr int kLoudspeakers = 123;
    constexpr int kPageWidth = 900, kPageHeight = 586;   // the page of a 900 x 650 window

    const char* const kModels[][2] = { { "K205B", "3" }, { "K203A", "2" }, { "K226A", "1" }, { "K222DF", "3" },
                                       { "K236A", "4" }, { "K240A", "9" }, { "K238A", "2" } };

    // A controller on a simulated bus with a setup that fills the grid.
    struct FullRoom
    {
        VirtualClock clock;
        SimulatedKNetNetwork network { clock };
        VirtualTqxAdapter& adapter = network.Add<VirtualTqxAdapter>();
        juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tqx-bench-main-page", "");
        juce::PropertySet settings;
        std::unique_ptr<MainController> controller;

        FullRoom()
        {
            // Set before the controller and the page are built, since the meter benchmark counts
            // on cells that show their meters.
            settings.setValue ("ShowLevelMeter", true);
            MainController::Options options;
            options.hid = network.CreateHidApi();
            options.clock = &clock;
            // With neither this timer nor the network service started, nothing here runs the
            // service pass, so the timed loops do not compete with it.
            options.runServiceTimer = false;
            options.folders = ApplicationFolders::Locations::ForHome (home);
            options.settings = &settings;
            controller = std::make_unique<MainController> (std::move (options));
            controller->Initialise ("4.1.0");

            auto setup = controller->CreateSetup();
            auto group = std::make_unique<SpeakerGroup>();
            int placed = 0;
            // Rings fill outwards from 0 and placed runs on across them. Rings 1 to 6 alone have 6
            // + 12 + 18 + 24 + 30 + 36 = 126 cells, so 123 loudspeakers fit.
            for (int ring = 0; ring < kRings && placed < kLoudspeakers; ++ring)
                for (int index = 0; index < HexGridGeometry::CellCount (ring) && placed < kLoudspeakers; ++index, ++placed)
                {
                    const auto* model = kModels[placed % std::size (kModels)];
                    // XPos is the ring and YPos the place in it, not plane coordinates. With
                    // placed at 8, for instance, the model is entry 8 % 7 = 1: K203A, type 2,
                    // serial 3000008.
                    const auto block = juce::String ("Model:") + model[0] + "\r\nType:" + model[1] + "\r\nSerial:"
                                     + juce::String (3000000 + placed) + "\r\nXPos:" + juce::String (ring)
                                     + "\r\nYPos:" + juce::String (index) + "\r\nZPos:0\r\nData_End: \r\n \r\n";
                    // The stream reads block's own bytes without copying them, so block has to
                    // outlive it.
                    juce::MemoryInputStream in (block.toRawUTF8(), block.getNumBytesAsUTF8(), false);
                    auto node = std::make_unique<SpeakerNode>();
                    node->ReadSetupBlock (in);
                    // The node joins the group before the move below, which leaves the pointer
                    // null.
                    group->AddDevice (*node).SetGroupOn (true);
                    setup->AddNode (std::move (node));
                }
            setup->AddReadGroup (std::move (group));
            setup->SetActiveGroupIndex (1);
            controller->ReplaceSetup (std::move (setup));
            controller->ActivateGroup (1, false);
            // No discovery has run, so the nodes are marked online by hand, reached through the
            // controller because setup was moved into it.
            for (auto node : controller->GetSetup()->Nodes())
                node->SetOnline (true);
        }

        ~FullRoom()
        {
            // The controller goes first, as its folders lie under home.
            controller.reset();
            home.deleteRecursively();
        }
    };

    struct Page
    {
        KestrovLookAndFeel lookAndFeel { juce::LookAndFeel_V4::getDarkColourScheme() };
        FullRoom room;
        std::unique_ptr<MonitorControllerComponent> page;

        Page()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            page = std::make_unique<MonitorControllerComponent> (*room.controller);
            page->setSize (kPageWidth, kPageHeight);
            page->timerCallback();
        }

        ~Page()
        {
            // The page goes while the controller and the look-and-feel still exist; the default is
            // then cleared because JUCE does not own it and the member is about to be destroyed.
            page.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }
    };

    void MainPageRefresh (benchmark::State& state)
    {
        Page p;
        for (auto _ : state)
            p.page->timerCallback();
        state.SetLabel (std::to_string (kLoudspeakers) + " loudspeakers");
    }

    void MainPagePaint (benchmark::State& state)
    {
        Page p;
        juce::Image image (juce::Image::ARGB, kPageWidth, kPageHeight, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            p.page->paintEntireComponent (g, true);
        }
        state.SetLabel (std::to_string (kLoudspeakers) + " loudspeakers");
    }

    // The grid alone, every cell with its level meter (the setting is on).
    void MainPageRefreshCellsWithMeters (benchmark::State& state)
    {
        Page p;
        auto& grid = p.page->GetGrid();
        int meters = 0;
        // The conditional covers the whole && expression: a cell adds 1 if its meter is on and it
        // has a node name, so empty cells add 0.
        grid.ForEachCell ([&meters] (HexTestComponent& cell) { meters += cell.GetShowLevelMeter() && cell.GetNodeName().isNotEmpty() ? 1 : 0; });
        juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
        for (auto _ : state)
        {
            grid.RefreshCells();
            juce::Graphics g (image);
            grid.paintEntireComponent (g, true);
        }
        state.counters["meters"] = meters;
        state.SetLabel (std::to_string (kLoudspeakers) + " loudspeakers, refresh and paint");
    }
}

BENCHMARK (MainPageRefreshCellsWithMeters)->Unit (benchmark::kMillisecond);
BENCHMARK (MainPageRefresh)->Unit (benchmark::kMillisecond);
BENCHMARK (MainPagePaint)->Unit (benchmark::kMillisecond);
