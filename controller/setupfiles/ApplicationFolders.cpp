/*
 * Derives the program's folder paths from a set of base locations, creates the folders and stocks
 * them with a version file and the local optimisers. Construction only works out paths; Initialise
 * does the disk work. It resolves the optimiser install folder a second time because only then is
 * the user setting at hand, and this has to come before the copying, which reads the resolved
 * folder. Its result tells about folder creation alone: trouble with the version file or the
 * copies does not change it.
 */
#include "ApplicationFolders.h"

#include "SafeFileWriter.h"

const juce::StringArray& ApplicationFolders::OptimizerFileNames()
{
    static const juce::StringArray names {
        "zelbor", "zelbor.exe", "ox_lem", "ox_lem.exe", "zmkl.dll", "zmkl_p4p.dll", "zlibmmd.dll", "zdforrt.dll", "dformd.dll",
        "dforrt.dll", "libmmd.dll", "mkl.dll", "mkl_def.dll", "mkl_p3.dll", "mkl_p4.dll", "mkl_p4p.dll",
        "_Varnoke.mat",
    };
    return names;
}

ApplicationFolders::Locations ApplicationFolders::Locations::ForUser()
{
    Locations l;
    l.documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    l.home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    l.desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    l.applicationData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return l;
}

ApplicationFolders::Locations ApplicationFolders::Locations::ForHome (const juce::File& home)
{
    Locations l;
    l.documents = home.getChildFile ("Documents");
    l.home = home;
    l.desktop = home.getChildFile ("Desktop");
    l.applicationData = home.getChildFile (".config");
    return l;
}

ApplicationFolders::ApplicationFolders (Locations locationsToUse)
    : locations (std::move (locationsToUse))
{
    rootDir = locations.documents.getChildFile (kMakerFolder).getChildFile (kProgramFolder);
    dspDir = rootDir.getChildFile (kDspFolder);
    systemDir = rootDir.getChildFile (kSystemFolder);
    setupFilesDir = rootDir.getChildFile (kSetupFilesFolder);
    microphonesDir = dspDir.getChildFile (kMicrophonesFolder);
    // Without settings this gives the environment variable's folder or the platform default;
    // Initialise replaces it once the settings are there.
    optimizerInstallDir = ResolveOptimizerInstallDir (nullptr);
}

bool ApplicationFolders::Initialise (const juce::String& appVersion, const juce::PropertySet* settings)
{
    optimizerInstallDir = ResolveOptimizerInstallDir (settings);

    bool ok = true;
    // createDirectory also makes missing parents, so the root needs no entry of its own. A failure
    // does not end the loop: the folders after it are still tried.
    for (auto* folder : { &dspDir, &systemDir, &setupFilesDir, &microphonesDir })
    {
        if (folder->isDirectory())
            continue;
        const auto result = folder->createDirectory();
        if (result.failed())
        {
            juce::Logger::writeToLog ("\tCannot create " + folder->getFullPathName() + " directory");
            ok = false;
        }
    }

    WriteVersionFile (appVersion);
    CopyOptimizerFiles();
    return ok;
}

bool ApplicationFolders::WriteVersionFile (const juce::String& appVersion) const
{
    // getNumBytesAsUTF8 leaves out the terminator, so that byte is added separately: "4.1" gives
    // three bytes here and a file of four.
    juce::MemoryBlock content (appVersion.toRawUTF8(), appVersion.getNumBytesAsUTF8());
    content.append ("", 1);   // the zero byte the readers of this file expect
    const auto result = SafeFileWriter::Write (GetVersionFile(), content);
    if (result.failed())
        juce::Logger::writeToLog ("\tCannot write the version file: " + result.getErrorMessage());
    return result.wasOk();
}

int ApplicationFolders::CopyOptimizerFiles() const
{
    // The optimisers are installed separately, so a missing install folder is an ordinary case:
    // nothing is copied or logged.
    if (! optimizerInstallDir.isDirectory() || ! dspDir.isDirectory())
        return 0;

    int copied = 0;
    for (auto& name : OptimizerFileNames())
    {
        const auto source = optimizerInstallDir.getChildFile (name);
        const auto destination = dspDir.getChildFile (name);
        if (! source.existsAsFile())
            continue;
        // The size alone decides: an installation with the same sizes is
        // taken as the one already copied.
        const auto destinationSize = destination.existsAsFile() ? destination.getSize() : 0;
        // An empty source file is also skipped when there is no copy yet, since both sizes are
        // then 0.
        if (source.getSize() == destinationSize)
            continue;
        // A failed copy is not counted, and the remaining files still get their turn.
        if (SafeFileWriter::Copy (source, destination).wasOk())
            ++copied;
    }
    return copied;
}

juce::File ApplicationFolders::ResolveOptimizerInstallDir (const juce::PropertySet* settings)
{
    const auto environmentValue = juce::SystemStats::getEnvironmentVariable (kOptimizerDirEnvironmentVariable, {});
    const auto settingValue = settings != nullptr ? settings->getValue (kOptimizerDirSettingKey) : juce::String();
    return ResolveOptimizerInstallDir (environmentValue, settingValue);
}

juce::File ApplicationFolders::ResolveOptimizerInstallDir (const juce::String& environmentValue, const juce::String& settingValue)
{
    // The first full path wins, and blanks alone count as unset. On Linux, with "tools" in the
    // environment and "/srv/opt" as the setting, the first is logged and passed over and the
    // second is taken. Whether the folder exists is not checked here; CopyOptimizerFiles does
    // that.
    for (auto& value : { environmentValue.trim(), settingValue.trim() })
    {
        if (value.isEmpty())
            continue;
        if (juce::File::isAbsolutePath (value))
            return juce::File (value);
        juce::Logger::writeToLog ("\tOptimiser install folder \"" + value + "\" is not a full path; ignored");
    }

   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectoryX86)
               .getChildFile (kMakerFolder)
               .getChildFile (kOptimizerFolder);
   #else
    return juce::File (kLinuxOptimizerInstallDir);
   #endif
}

juce::File ApplicationFolders::GetOlderSetupsDir() const
{
    return locations.home.getChildFile (kMakerFolder).getChildFile (kOlderProgramFolder).getChildFile (kSetupFilesFolder);
}

juce::File ApplicationFolders::GetLogFile() const
{
    return locations.applicationData.getChildFile (kMakerFolder).getChildFile (kLogFileName);
}
