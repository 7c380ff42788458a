// Room grid timings: a grid full of loudspeakers shown from a new copy of
// the setup (the main page gets one with every change of state) and one
// paint of the whole grid. Needs a display
// (Xvfb is enough).

#include "controller/view/SetupViewBuilder.h"
#include "models/TestModels.h"
#include "network/SpeakerNode.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/main/KestrovLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    constexpr int kRings = 7;             // the grid size of a new setup
    constexpr int kLoudspeakers = 123;    // every address of the bus
    constexpr int kGridSide = 800;

    const char* const kModels[][2] = { { "K205B", "3" }, { "K201A", "2" }, { "K225A", "1" }, { "K222DF", "3" },
                                       { "K236A", "4" }, { "K240A", "9" }, { "K238A", "2" } };
    const char* const kStates[] = { "normal", "muted", "soloed", "normal" };

    class BenchModel final : public TestModelBase
    {
    public:
        BenchModel() : TestModelBase ("TwowayGen2") {}
    };

    // A setup's worth of placed nodes, each with a model on in the group,
    // and the copy of them the grid shows.
    struct FullGrid
    {
        std::vector<std::unique_ptr<SpeakerNode>> nodes;
        std::vector<std::unique_ptr<BenchModel>> models;
        std::shared_ptr<SetupView> view = std::make_shared<SetupView>();
        std::unique_ptr<CustomHexLayoutComponent> grid;

        FullGrid()
        {
            int placed = 0;
            for (int ring = 0; ring < kRings && placed < kLoudspeakers; ++ring)
                for (int index = 0; index < HexGridGeometry::CellCount (ring) && placed < kLoudspeakers; ++index)
                {
                    const auto* model = kModels[placed % std::size (kModels)];
                    const auto block = juce::String ("Model:") + model[0] + "\r\nType:" + model[1] + "\r\nName:"
                                     + model[0] + " " + juce::String (placed) + "\r\nXPos:" + juce::String (ring)
                                     + "\r\nYPos:" + juce::String (index) + "\r\nData_End: \r\n";
                    juce::MemoryInputStream in (block.toRawUTF8(), block.getNumBytesAsUTF8(), false);
                    auto node = std::make_unique<SpeakerNode>();
                    node->ReadSetupBlock (in);
                    auto m = std::make_unique<BenchModel>();
                    m->SetGroupOn (placed % 9 != 0);
                    node->SetDeviceModel (m.get());
                    node->SetOnline (placed % 11 != 0);
                    node->SetImageState (kStates[placed % std::size (kStates)]);
                    view->nodes.push_back (SetupViewBuilder::ViewOfNode (*node));
                    nodes.push_back (std::move (node));
                    models.push_back (std::move (m));
                    ++placed;
                }

            grid = std::make_unique<CustomHexLayoutComponent> (kRings, false);
            grid->setSize (kGridSide, kGridSide);
            view->setupId = 1;
            view->hasSetup = true;
            grid->ShowSetup (view, false);
            grid->SetShowLevelMeters (true);
            grid->RefreshCells();
        }
    };

    void GridRefresh (benchmark::State& state)
    {
        FullGrid full;
        for (auto _ : state)
            full.grid->ShowSetup (full.view, false);
        state.SetLabel (juce::String (full.nodes.size()).toStdString() + " loudspeakers");
    }

    void GridPaint (benchmark::State& state)
    {
        KestrovLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme());
        FullGrid full;
        full.grid->setLookAndFeel (&lookAndFeel);
        full.grid->RefreshCells();
        juce::Image image (juce::Image::ARGB, kGridSide, kGridSide, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            full.grid->paintEntireComponent (g, true);
        }
        full.grid->setLookAndFeel (nullptr);
    }
}

BENCHMARK (GridRefresh)->Unit (benchmark::kMillisecond);
BENCHMARK (GridPaint)->Unit (benchmark::kMillisecond);
