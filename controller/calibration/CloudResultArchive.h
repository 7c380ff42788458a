#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The result archive of a cloud calibration ("ToDownload.zip"), unpacked
// into the DSP folder. What comes from the server is checked whole before
// anything is written: only flat names of result files are taken (".json"
// and ".txt"; no folder, no "..", no absolute or drive path, no control
// character, no link), never one of the optimiser's own files (its programs,
// their run-time libraries and its data file "_Varnoke.mat" live in that
// folder), nor a measurement description sent to the optimiser, nor the
// exchange archives themselves, and the archive may unpack to no more than
// kMaxUnpackedBytes. The files are unpacked beside
// the folder's own first and put in place only when all of them came out
// whole, so a refused or broken archive changes nothing.
namespace CloudResultArchive
{
constexpr int kMaxEntries = 2000;
constexpr juce::int64 kMaxUnpackedBytes = (juce::int64) 256 * 1024 * 1024;

// Whether an entry so named (as stored) may be unpacked into the folder.
bool IsAcceptableName (const juce::String& storedName);

// Unpacks archive into folder. shouldContinue is asked for every entry and
// every block; false stops with the folder untouched.
juce::Result Extract (const juce::File& archive, const juce::File& folder, const std::function<bool()>& shouldContinue = {},
                      juce::int64 maxUnpackedBytes = kMaxUnpackedBytes);
}
