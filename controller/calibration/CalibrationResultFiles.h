#pragma once

#include "ResponseCurves.h"

#include "controller/cloud/SetupSwap.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class WindowDoor;
struct GroupView;
struct SetupView;

// The files a room calibration leaves: kept in the active group's folder
// once the calibration is confirmed, and read back as the response curves
// the pages draw (live from the DSP folder while the optimiser works, or
// from the group's folder). Made by whoever reads or keeps them, for that
// call.
class CalibrationResultFiles
{
public:
    explicit CalibrationResultFiles (WindowDoor& door) noexcept;

    // The calibration's files kept with the active group: the measurements
    // and curves of the DSP folder ("*.tt", "*.gra", "*.wav", "*.gtd") and,
    // of the results, the files the import took (nothing else of "*.txt" or
    // "*.json"). A group calibrated on the local road loses the cloud road's
    // result and description. Nothing without a saved setup.
    //
    // Only regular files are copied, each no heavier than the largest the
    // calibration makes of its kind: a pipe, a device, a link or a folder of
    // such a name is skipped and named, never opened. The copies are made
    // aside (Stage, on a worker, stopped between blocks) and only then put
    // in the group's folder together with the setup file's new content
    // (Commit), as one: a stop, a failure or a kill at any moment leaves
    // the old calibration (folder and file) or the new one, never a mix.
    struct KeptFiles
    {
        juce::File dsp, groupFolder;   // from where, to where (none without a saved setup)
        juce::StringArray resultFiles;
        bool cloud = false;

        juce::File staging;            // the copies until they are put in place
        juce::StringArray staged;      // their names
        juce::StringArray skipped;     // "name: why", not kept
        juce::String failure;          // why nothing could be kept
        bool stopped = false;

        bool HasFolder() const noexcept { return groupFolder != juce::File(); }
        bool Ready() const noexcept { return failure.isEmpty() && ! stopped; }
    };

    // What to keep where: the import's result files, on the road the
    // calibration took, for the group as a copy of the setup shows it (none:
    // nothing to keep), for a page. (The bus side plans for the live group:
    // KeptCalibrationWrite.)
    KeptFiles PlanTrimoraFiles (const juce::StringArray& resultFiles, const GroupView* group) const;
    // The files of the calibration the user kept, for the group as a copy of
    // the setup shows it: what the last import took, with the measurements
    // and curves of its run. Nothing to keep (no folder) when no import was
    // taken since the DSP folder was last emptied: what lies there then is
    // a run the user declined, or one that failed or never ended, and it
    // never joins the group's folder.
    KeptFiles PlanImportedFiles (const GroupView* group) const;
    // An import was taken since the DSP folder was last emptied; says so in
    // the log when none was.
    static bool AnyCalibrationKept (const WindowDoor& door);
    // Copies the files aside, beside the group's folder, from any thread; a
    // second call copies what the first did not (result files named since).
    static void Stage (KeptFiles& kept, const std::function<bool()>& shouldStop = {});
    // The group's new folder (the staged copies and what the group's folder
    // holds that this calibration does not replace) and the setup file's
    // new content take the place of the old folder and file in one swap
    // through the journal the setup's saves keep (SetupSaveAs): the next
    // start finishes or undoes one a kill cut short. A failure (told in
    // the log) leaves both as they were. setupFile is the open setup's,
    // whose data folder holds the group's folder; pendingList the list of
    // folders with a save under way.
    static juce::Result Commit (KeptFiles& kept, const juce::File& setupFile, const juce::MemoryBlock& setupContent,
                                const juce::File& pendingList, SetupSwap::SwapFiles& files = SetupSwap::SwapFiles::Disk());
    static void Discard (KeptFiles& kept);

    // The heaviest file of this name a calibration makes: a recording as
    // long as the adapter's capture buffer holds, or a result.
    static juce::int64 MaxBytesOf (const juce::String& fileName);
    // The text of a file for a message box (byte-order marks followed), cut
    // at kMaxMessageCharacters; empty for an empty path, a folder or a file
    // that cannot be read.
    static constexpr int kMaxMessageCharacters = 2000;
    juce::String ReadFileText (const juce::String& path) const;
    // The optimiser's progress file "trimora.txt" of the DSP folder, with
    // the loudspeaker it names found in a copy of the setup: for the window
    // that shows the optimiser at work.
    ResponseCurve ReadLocalProgressCurve (const SetupView& view, juce::String& label) const;

    // A loudspeaker's curve from a group's folder (or, live, the DSP folder),
    // named by its values as a page reads them from the copy of the setup:
    // from the folder's "totqx.json" (by serial), or its own ".tt" ("_we.tt")
    // file (className chooses the columns). The flat 544-point curve when the
    // file is missing; none when it cannot be read or holds nothing for it.
    static ResponseCurve ReadKeptCloudCurve (const juce::String& groupFolder, int64_t serial);
    static ResponseCurve ReadKeptLocalCurve (const juce::String& groupFolder, const juce::String& uniqueName,
                                             const juce::String& className);

private:
    friend class KeptCalibrationWrite;
    // What to keep where, once the road (cloud) and the group's folder are
    // known: none without a saved setup.
    static KeptFiles PlanFor (const WindowDoor& door, const juce::StringArray& resultFiles, bool cloud,
                              const juce::String& groupFolder);

    WindowDoor& controller;
};
