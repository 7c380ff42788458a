/*
 * Runs the woofer-system optimiser, either as a local program or through a cloud session, and sees
 * to it that result files end up in the DSP folder. Run first removes the error and progress
 * files, then takes one of the two roads. The local road stores its outcome; the cloud road may
 * leave work that RunAfterWorker performs once the worker has ended.
 */
#include "OxLemOptimisationRun.h"

#include "controller/window/WindowDoor.h"
#include "OxLemCloudRoad.h"
#include "OxLemRules.h"

OxLemOptimisationRun::OxLemOptimisationRun (WindowDoor& c, int loudspeakers, int modeIndex, bool localMethod,
                                            OxLemCloudRoad::Runner cloud)
    : controller (c), loudspeakerCount (loudspeakers), mode (modeIndex), local (localMethod), cloudRoad (std::move (cloud))
{
}

void OxLemOptimisationRun::Run (ControllerUi::Progress& progress)
{
    const juce::File dsp (controller.GetDspDir());
    // Files of an earlier run must not pass for this one's.
    dsp.getChildFile (OxLemRules::kErrorFileName).deleteFile();
    dsp.getChildFile (OxLemRules::kProgressFileName).deleteFile();

    if (! local)
    {
        RunCloud (progress, dsp);
        return;
    }
    progress.SetStatus (juce::translate ("Optimizing... "));
    localOutcome = optimiser.RunProgram (dsp, OxLemRules::kProgramName, {}, [&progress] { return progress.ShouldExit(); });
}

// Takes the work out and clears the member before calling it, so a second call does nothing.
void OxLemOptimisationRun::RunAfterWorker()
{
    const auto work = std::move (afterWorker);
    afterWorker = nullptr;
    if (work != nullptr)
        work();
}

void OxLemOptimisationRun::RunCloud (ControllerUi::Progress& progress, const juce::File& dsp)
{
    if (cloudRoad == nullptr)
    {
        juce::Logger::writeToLog ("Woofer-system optimisation: no cloud session client; nothing was obtained");
        return;
    }

    OxLemCloudRoad::Job job;
    job.dspFolder = dsp;
    job.loudspeakerCount = loudspeakerCount;
    // Item ids start at 1, so mode 0 (Complementary) is sent as 1.
    job.modeItemId = mode + 1;
    job.progress = &progress;
    // The job points into this object, which must therefore outlive the session.
    job.afterWorker = &afterWorker;
    job.cloudUnreachable = &cloudUnreachable;
    const auto folder = cloudRoad (job);
    if (folder == juce::File())
    {
        juce::Logger::writeToLog ("Woofer-system optimisation: the cloud session obtained nothing");
        return;
    }
    // Files already in the DSP folder need no copy. Otherwise only matching files directly in the
    // session's folder are copied.
    if (folder == dsp || ! folder.isDirectory())
        return;

    // The session left its files elsewhere: the import reads the DSP folder.
    for (auto* pattern : { "*_WS.txt", "*_Main.txt", OxLemRules::kErrorFileName })
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, pattern, juce::File::findFiles))
            entry.getFile().copyFileTo (dsp.getChildFile (entry.getFile().getFileName()));
}
