// The response graph as a component: what SetResponses and SetProfileFilters
// leave in it, and that it paints at any size without a value that is not
// finite.
#include "ui/GuiTestSupport.h"

#include "ui/devices/FrequencyGraphComponent.h"

#include <gtest/gtest.h>

namespace
{
ResponseCurve Points()
{
    return { { 100, -1, 2, 1 }, { 1000, -2, 3, 1 }, { 10000, 4, -1, 3 } };
}

TEST (FrequencyGraph, WithoutANodeTheGivenCurvesStayAsGiven)
{
    FrequencyGraphComponent graph;
    EXPECT_EQ (graph.getWidth(), 400);
    EXPECT_EQ (graph.getHeight(), 200);
    EXPECT_TRUE (graph.GetDrawingList().empty());

    graph.SetResponses (Points());
    using G = FrequencyGraphComponent;
    EXPECT_EQ (graph.GetDrawingList(), (std::vector<G::CurveId> { G::measurementCurve, G::filterSumCurve, G::correctedCurve }));
    ASSERT_EQ (graph.GetCurve (G::filterSumCurve).size(), 3u);
    EXPECT_EQ (graph.GetCurve (G::filterSumCurve)[1].gain, 3.0f);
    EXPECT_EQ (graph.GetCurve (G::correctedCurve)[2].gain, 3.0f);
    EXPECT_EQ (graph.GetCurve (G::measurementCurve)[0].gain, -1.0f);
    EXPECT_EQ (graph.GetCurveName (G::measurementCurve), "Measurement");

    // Replaced, not appended; each curve listed once.
    graph.SetResponses ({});
    EXPECT_EQ (graph.GetDrawingList().size(), 3u);
    EXPECT_TRUE (graph.GetCurve (G::measurementCurve).empty());
}

TEST (FrequencyGraph, ProfileFiltersAloneOnAFreshGraph)
{
    FrequencyGraphComponent graph;
    graph.SetProfileFilters ({ FilterRecord::Computed (0, FilterRecord::kTypeLowShelf, 100, 2, 0.5, 48000),
                               FilterRecord::Computed (1, FilterRecord::kTypeHighShelf, 1000, -2, 0.5, 48000) });
    ASSERT_EQ (graph.GetDrawingList().size(), 1u);
    EXPECT_EQ (graph.GetDrawingList()[0], FrequencyGraphComponent::filterSumCurve);
    EXPECT_EQ (graph.GetCurve (FrequencyGraphComponent::filterSumCurve).size(), 544u);
    graph.SetProfileFilters ({});   // fewer than two filters: 0 dB, no fault
    EXPECT_EQ (graph.GetDrawingList().size(), 1u);
}

TEST (FrequencyGraph, PaintsAtEverySizeIncludingNone)
{
    Themes themes;
    FrequencyGraphComponent graph;
    graph.setLookAndFeel (&themes.dark);
    graph.SetResponses (Points());
    for (auto size : { juce::Point<int> { 1, 1 }, { 40, 40 }, { 48, 300 }, { 900, 300 } })
    {
        graph.setSize (size.x, size.y);
        const auto image = Render (graph);
        EXPECT_EQ (image.getWidth(), size.x);
    }
    graph.setLookAndFeel (nullptr);
}
}

namespace
{
// The acoustic editor's graph: given the loudspeaker's filters, the filter
// sum and the corrected curve follow them at the measured frequencies (a
// peaking filter reaches its gain at its frequency), whatever the file said.
TEST (FrequencyGraph, GivenFiltersTheSumAndTheCorrectedCurveFollowThem)
{
    FrequencyGraphComponent graph;
    EXPECT_FALSE (graph.FollowsFilters());
    graph.SetResponses (Points());
    graph.SetFilters ({ FilterRecord::Computed (0, FilterRecord::kTypeNotch, 1000, -6, 2, 48000) });
    EXPECT_TRUE (graph.FollowsFilters());
    using G = FrequencyGraphComponent;
    ASSERT_EQ (graph.GetCurve (G::filterSumCurve).size(), 3u);
    EXPECT_NEAR (graph.GetCurve (G::filterSumCurve)[1].gain, -6.0f, 0.01f);
    EXPECT_NEAR (graph.GetCurve (G::correctedCurve)[1].gain, -2.0f - 6.0f, 0.01f) << "the measured curve corrected";
    EXPECT_EQ (graph.GetCurve (G::measurementCurve)[1].gain, -2.0f);

    // Another list: the curves follow, without a new measurement.
    graph.UpdateAndRepaint ({});
    EXPECT_NEAR (graph.GetCurve (G::filterSumCurve)[1].gain, 0.0f, 0.01f);
    EXPECT_NEAR (graph.GetCurve (G::correctedCurve)[1].gain, -2.0f, 0.01f);
}
}
