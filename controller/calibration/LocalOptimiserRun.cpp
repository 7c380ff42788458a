#include "LocalOptimiserRun.h"

#include "ChildProcesses.h"
#include "LocalOptimiserRules.h"

#include <thread>

juce::StringArray LocalOptimiserRun::WrappedCommand (const juce::File& folder, int loudspeakers, int positions)
{
    // "$0" is the folder, the rest the optimiser's own command line; exec
    // leaves no shell between this program and the optimiser, so a kill
    // reaches the optimiser itself.
    juce::StringArray command { "/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.getFullPathName() };
    command.addArray (LocalOptimiserRules::OptimiserCommand (folder.getChildFile (kProgramName), loudspeakers, positions));
    return command;
}

juce::StringArray LocalOptimiserRun::WrappedProgramCommand (const juce::File& folder, const juce::String& programName,
                                                            const juce::StringArray& arguments)
{
    juce::StringArray command { "/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.getFullPathName(),
                                folder.getChildFile (programName).getFullPathName() };
    command.addArray (arguments);
    return command;
}

LocalOptimiserRun::Outcome LocalOptimiserRun::Run (const juce::File& dspFolder, int loudspeakers, int positions,
                                                   std::function<bool()> shouldStop)
{
    return RunProgram (dspFolder, kProgramName, { juce::String (loudspeakers), juce::String (positions) }, std::move (shouldStop));
}

LocalOptimiserRun::Outcome LocalOptimiserRun::RunProgram (const juce::File& dspFolder, const juce::String& programName,
                                                          const juce::StringArray& arguments, std::function<bool()> shouldStop)
{
    outputBytes = 0;
    const auto program = dspFolder.getChildFile (programName);
    if (! program.existsAsFile())
    {
        juce::Logger::writeToLog ("\tThe optimiser " + program.getFullPathName() + " is not installed");
        return Outcome::notStarted;
    }
    // A copy into the DSP folder may not keep the permission to run it.
    program.setExecutePermission (true);

    SpawnedProgram child;
    if (! child.Start (WrappedProgramCommand (dspFolder, programName, arguments)))
    {
        juce::Logger::writeToLog ("\tThe optimiser " + program.getFullPathName() + " could not be started");
        return Outcome::notStarted;
    }
    // Known to the program's end until it is reaped below.
    const ChildProcesses::Registration registration (child);

    // The read blocks until output arrives or the pipe closes (when the
    // optimiser ends or is killed), so it has a thread of its own.
    std::thread drain ([this, &child]
    {
        char buffer[4096];
        for (;;)
        {
            const int n = child.ReadOutput (buffer, (int) sizeof (buffer));
            if (n <= 0)
                break;
            outputBytes += n;
        }
    });

    bool cancelled = false;
    while (child.IsRunning())
    {
        if ((shouldStop != nullptr && shouldStop()) || ChildProcesses::IsEnding())
        {
            cancelled = true;
            child.Kill();
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    drain.join();
    // Reaps the killed optimiser before its folder is used again.
    child.WaitForEnd (5000);
    return cancelled ? Outcome::cancelled : Outcome::ended;
}
