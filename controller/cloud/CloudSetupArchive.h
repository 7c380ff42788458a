#pragma once

#include <juce_core/juce_core.h>

#include "SetupSwap.h"

#include <functional>

// A setup archive from the cloud: "<N>.kjv", the data folder "_<N>/..." and
// the program log "tqx4.log", nothing else. An archive is checked whole
// before anything is written: a name outside those three, a path that climbs
// out ("..", an absolute path, a backslash), a symbolic link, an archive
// without "<N>.kjv" or one that unpacks beyond its limits is refused.
//
// Unpacking goes to a hidden folder beside the setups first; only a complete
// unpacking of a readable setup takes the place of the local setup file and
// its data folder, so a failure leaves both as they were.
namespace CloudSetupArchive
{
constexpr int kMaxEntries = 20000;
constexpr juce::int64 kMaxUnpackedBytes = (juce::int64) 2 * 1024 * 1024 * 1024;
// Setups are archived stored or lightly compressed: an archive that claims
// to unpack to far more than its own size is a ZIP bomb, not a setup.
constexpr juce::int64 kMaxCompressionRatio = 200;
constexpr juce::int64 kUnpackAllowanceBytes = 1024 * 1024;
constexpr const char* kLogFileName = "tqx4.log";

enum class EntryKind
{
    setupFile,
    dataFolder,   // a folder entry inside the data folder
    dataFile,
    log,
    refused
};

// What the archive entry's name (as stored, before any separator mapping)
// is for the setup named setupName (without ".kjv").
EntryKind KindOfEntry (const juce::String& storedName, const juce::String& setupName);

// Unpacks the archive of setupName into setupFolder, storing the setup as
// storeAsName (the same name, or another one for a copy beside the open
// setup): "<storeAsName>.kjv" and "_<storeAsName>" replace the local ones
// only when the whole archive unpacked. shouldContinue is asked for every
// entry and every block; false stops with the local setup untouched.
// isReadableSetup, when given, is asked about the unpacked setup file before
// anything local is touched: a setup the program cannot read changes nothing.
// The local pair is replaced by SetupSwap: a kill at any moment leaves the
// old pair or the new one, and "<storeAsName>.kjv" exists at every moment;
// the archive's "tqx4.log" is not kept. files is the swap's seam to the disk.
juce::Result Extract (const juce::File& archive, const juce::File& setupFolder, const juce::String& setupName,
                      const juce::String& storeAsName, const std::function<bool()>& shouldContinue = {},
                      const std::function<bool (const juce::File&)>& isReadableSetup = {},
                      SetupSwap::SwapFiles& files = SetupSwap::SwapFiles::Disk());

// Where a download waits to be unpacked (a hidden file of the setup folder,
// "<prefix><name>.zip"), so that one a crash left behind is found again.
constexpr const char* kDownloadPrefix = ".tqx-download-";

// At start-up: finishes or undoes every replacement a crash or a power cut
// interrupted (SetupSwap::Recover), and removes the downloads left behind,
// with the temporary files of a download cut short. Each change is logged.
void RecoverInterruptedSwaps (const juce::File& setupFolder);
}
