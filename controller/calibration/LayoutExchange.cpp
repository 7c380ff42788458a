/*
 * Forwards the layout page's exchange and its Cancel to CalibrationFileExchange, moving the
 * arguments on, so the shared records are handed over without another reference.
 */
#include "LayoutExchange.h"

#include "CalibrationFileExchange.h"

namespace LayoutExchange
{
SetupStep Exchange (juce::String uniqueA, juce::String uniqueB, std::shared_ptr<Record> record)
{
    return CalibrationFileExchange::Exchange (std::move (uniqueA), std::move (uniqueB), std::move (record));
}

SetupStep GiveBack (std::vector<std::shared_ptr<Record>> records)
{
    return CalibrationFileExchange::GiveBack (std::move (records));
}
}
