#include "SetupFileImportV3.h"

#include "SetupFileWriter.h"
#include "controller/core/SystemSetup.h"

#include <algorithm>
#include <limits>

namespace
{
    struct Cell
    {
        int ring, index;
    };

    // The listening area of the old grid: those cells keep their place.
    constexpr Cell kKeep { -1, -1 };

    // Rows are the old YPos, columns the old XPos.
    constexpr Cell kGrid9[9][9] = {
        { { 5, 26 }, { 4, 21 }, { 4, 22 }, { 4, 23 }, { 4, 0 }, { 4, 1 }, { 4, 2 }, { 4, 3 }, { 5, 4 } },
        { { 5, 25 }, { 4, 20 }, { 3, 16 }, { 3, 17 }, { 3, 0 }, { 3, 1 }, { 3, 2 }, { 4, 4 }, { 5, 5 } },
        { { 5, 24 }, { 4, 19 }, { 3, 15 }, { 2, 11 }, { 2, 0 }, { 2, 1 }, { 3, 3 }, { 4, 5 }, { 5, 6 } },
        { { 5, 23 }, { 3, 14 }, { 2, 10 }, { 1, 5 }, { 1, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 5, 7 } },
        { { 4, 18 }, { 3, 13 }, { 2, 9 }, kKeep, kKeep, kKeep, { 2, 3 }, { 3, 5 }, { 4, 6 } },
        { { 4, 17 }, { 3, 12 }, { 2, 8 }, { 1, 4 }, kKeep, { 1, 2 }, { 2, 4 }, { 3, 6 }, { 4, 7 } },
        { { 5, 20 }, { 4, 16 }, { 3, 11 }, { 2, 7 }, { 1, 3 }, { 2, 5 }, { 3, 7 }, { 4, 8 }, { 5, 10 } },
        { { 5, 19 }, { 4, 15 }, { 4, 14 }, { 3, 10 }, { 2, 6 }, { 3, 8 }, { 4, 10 }, { 4, 9 }, { 5, 11 } },
        { { 5, 18 }, { 5, 17 }, { 5, 16 }, { 4, 13 }, { 4, 9 }, { 4, 11 }, { 5, 14 }, { 5, 13 }, { 5, 12 } },
    };

    constexpr Cell kGrid7[7][7] = {
        { { 4, 20 }, { 3, 16 }, { 3, 17 }, { 3, 0 }, { 3, 1 }, { 3, 2 }, { 4, 4 } },
        { { 4, 19 }, { 3, 15 }, { 2, 11 }, { 2, 0 }, { 2, 1 }, { 3, 3 }, { 4, 5 } },
        { { 3, 14 }, { 2, 10 }, { 1, 5 }, { 1, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 } },
        { { 3, 13 }, { 2, 9 }, kKeep, kKeep, kKeep, { 2, 3 }, { 3, 5 } },
        { { 3, 12 }, { 2, 8 }, { 1, 4 }, kKeep, { 1, 2 }, { 2, 4 }, { 3, 6 } },
        { { 4, 16 }, { 3, 11 }, { 2, 7 }, { 1, 3 }, { 2, 5 }, { 3, 7 }, { 4, 8 } },
        { { 4, 15 }, { 4, 14 }, { 3, 10 }, { 2, 6 }, { 3, 8 }, { 4, 10 }, { 4, 9 } },
    };

    constexpr Cell kGrid5[5][5] = {
        { { 3, 15 }, { 2, 11 }, { 2, 0 }, { 2, 1 }, { 3, 3 } },
        { { 2, 10 }, { 1, 5 }, { 1, 0 }, { 1, 1 }, { 2, 2 } },
        { { 2, 9 }, kKeep, kKeep, kKeep, { 2, 3 } },
        { { 2, 8 }, { 1, 4 }, kKeep, { 1, 2 }, { 2, 4 } },
        { { 3, 11 }, { 2, 7 }, { 1, 3 }, { 2, 5 }, { 3, 7 } },
    };

    template <size_t N>
    bool Look (const Cell (&table)[N][N], int x, int y, int& ring, int& index)
    {
        if (x < 0 || y < 0 || x >= (int) N || y >= (int) N)
            return false;
        const auto& cell = table[y][x];
        if (cell.ring == kKeep.ring && cell.index == kKeep.index)
            return false;
        ring = cell.ring;
        index = cell.index;
        return true;
    }
}

bool SetupFileImportV3::ConvertCell (int oldGridSize, int x, int y, int& ring, int& index)
{
    switch (oldGridSize)
    {
        case 9: return Look (kGrid9, x, y, ring, index);
        case 7: return Look (kGrid7, x, y, ring, index);
        case 5: return Look (kGrid5, x, y, ring, index);
        default: return false;
    }
}

juce::String SetupFileImportV3::TemplateForMaxRing (int maxRing)
{
    switch (maxRing)
    {
        case 2: return "small";
        case 3: return "medium";
        case 4: return "large";
        default: return "huge";
    }
}

bool SetupFileImportV3::ConvertOldLayout (SystemSetup& setup)
{
    if (! setup.GetMagic().contains (kOlderMagic))
        return false;

    // The new grid passed to the nodes; they do not use it.
    constexpr int kNewGridSize = 7;
    const int oldGridSize = setup.GetGridSize();
    int maxRing = kMinMaxRing;

    if (oldGridSize == 9 || oldGridSize == 7 || oldGridSize == 5)
    {
        for (auto node : setup.Nodes())
        {
            // A converted cell's layer takes the index as well; kept cells
            // keep all three old values.
            int ring = node->GetRing(), index = node->GetIndex(), layer = node->GetLayer();
            if (ConvertCell (oldGridSize, node->GetRing(), node->GetIndex(), ring, index))
                layer = index;

            // On the smaller grids a node left off the old grid stays where it is.
            if (oldGridSize != 9 && ring < 0)
                continue;
            node->SetLayoutPosition (kNewGridSize, ring, index, layer, true);
            maxRing = std::max (maxRing, ring);
        }
    }

    // A damaged file may place a loudspeaker at the largest ring there is.
    setup.SetGridSize (std::min (maxRing, std::numeric_limits<int>::max() - 1) + 1);
    setup.SetLayoutTemplate (TemplateForMaxRing (maxRing));
    // Written again, it is a setup of this generation.
    setup.SetMagic (SetupFileWriter::kMagic);
    return true;
}

bool SystemSetup::ConvertOldLayout()
{
    return SetupFileImportV3::ConvertOldLayout (*this);
}
