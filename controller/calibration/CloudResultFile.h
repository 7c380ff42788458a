#pragma once

// The room calibration's result as the cloud optimiser leaves it: in the DSP
// folder while the calibration runs (it reports its progress there too),
// then kept in the group's folder. Pages read it there for the curves.
namespace CloudResultFile
{
    constexpr const char* kName = "totqx.json";
}
