#include "MainController.h"

#include "controller/cloud/CloudSetupArchive.h"
#include "controller/setupfiles/FileOperations.h"
#include "controller/setupfiles/ProgramLeftovers.h"
#include "controller/setupfiles/SetupSaveAs.h"
#include "controller/core/SystemSetup.h"

namespace
{
    constexpr const char* kLastUsedSetupKey = "lastUsedSetup";
}

// ---- folders and file operations ------------------------------------------------------------

void MainController::InitDirectories()
{
    folders.Initialise (appVersion, settings);

    // What the last run left when a kill or a power cut ended it: a save
    // under way is finished or undone, then the temporary files of its
    // writes go. Nothing of this run writes there yet.
    const auto pendingSaves = folders.GetSystemDir().getChildFile (SetupSaveAs::kPendingListName);
    juce::StringArray setupFiles;
    if (settings != nullptr)
        setupFiles.add (settings->getValue (kLastUsedSetupKey));
    if (RecentFiles recent; recent.Read (GetRecentFilesFile()))
        setupFiles.addArray (recent.GetAll());
    auto places = ProgramLeftovers::PlacesOf (folders, setupFiles);
    for (const auto& folder : SetupSaveAs::PendingFolders (pendingSaves))
        places.setupFolders.addIfNotAlreadyThere (folder);

    SetupSaveAs::RecoverPending (pendingSaves);
    CloudSetupArchive::RecoverInterruptedSwaps (folders.GetSetupFilesDir());
    ProgramLeftovers::Remove (places);
}

bool MainController::createDirectory (const juce::String& path)
{
    return FileOperations::CreateDirectory (path);
}

bool MainController::copyFile (const juce::String& source, const juce::String& destination)
{
    return FileOperations::CopyFile (source, destination);
}

bool MainController::copyFileWithExtension (const juce::String& sourceFolder, const juce::String& destinationFolder,
                                            const juce::String& pattern)
{
    return FileOperations::CopyFilesMatching (sourceFolder, destinationFolder, pattern);
}

bool MainController::deleteFilesWithExtension (const juce::String& folder, const juce::String& pattern)
{
    return FileOperations::DeleteFilesMatching (folder, pattern);
}

bool MainController::copyDirectory (const juce::String& source, const juce::String& destination)
{
    return FileOperations::CopyDirectory (source, destination);
}

juce::String MainController::GetOlderSetupsDir() const
{
    return folders.GetOlderSetupsDir().getFullPathName();
}

// ---- recent files ------------------------------------------------------------------------------

juce::File MainController::GetRecentFilesFile() const
{
    return folders.GetSystemDir().getChildFile (RecentFiles::kFileName);
}

bool MainController::ReadRecentFiles()
{
    return recentFiles.Read (GetRecentFilesFile());
}

bool MainController::WriteRecentFiles()
{
    const auto result = recentFiles.Write (GetRecentFilesFile());
    if (result.failed())
        juce::Logger::writeToLog ("\tCannot write the recent files list: " + result.getErrorMessage());
    return result.wasOk();
}

bool MainController::GetRecentFile (int index, juce::String& path) const
{
    return recentFiles.Get (index, path);
}

void MainController::AddRecentFile()
{
    if (currentSetupPath.Get().isEmpty())
        return;
    recentFiles.Add (currentSetupPath.Get());
    WriteRecentFiles();
}

// ---- last used setup -------------------------------------------------------------------------------

bool MainController::ReadLastUsedSetup (juce::String& path) const
{
    juce::Logger::writeToLog ("reading last used setup...");
    path = settings != nullptr ? settings->getValue (kLastUsedSetupKey) : juce::String();
    if (path.isNotEmpty())
        return true;
    juce::Logger::writeToLog ("returning...");
    return false;
}

bool MainController::StoreLastUsedSetup()
{
    if (settings != nullptr && settings->getValue (kLastUsedSetupKey) != currentSetupPath)
    {
        settings->setValue (kLastUsedSetupKey, currentSetupPath.Get());
        if (storeSettingsNow != nullptr)
            storeSettingsNow();
    }
    AddRecentFile();
    return true;
}

void MainController::LoadLastUsedSetup()
{
    pollingEnabled = true;
    if (engine != nullptr)
        engine->ResetNetwork();

    // A replacement by Open from Cloud that a crash or a power cut cut short
    // is completed backwards first: the setup it had moved aside returns.
    CloudSetupArchive::RecoverInterruptedSwaps (folders.GetSetupFilesDir());

    juce::String path;
    // A file that has gone since is not an error to show: the program simply
    // starts with a new setup. Whatever else is found there (a folder, a
    // link that leads nowhere) is no setup, and opening it says why.
    const bool found = ReadLastUsedSetup (path) && juce::File::isAbsolutePath (path)
                    && FileOperations::KindOf (juce::File (path)) != FileOperations::EntryKind::missing;
    if (! found && path.isNotEmpty())
        juce::Logger::writeToLog ("\tLast used setup not found: " + path);

    if (found && OpenSetup (path))
    {
        const float level = std::min (setup->GetVolumeMaxLimit(), setup->GetVolume());
        volumeDb = level;
        SetLevelOnThisThread (level);
        setup->SetVolume (level);
        if (feedback != nullptr)
            feedback->SendVolumeFeedback();
        setupLoaded = setup->GetGroupCount() > 0;
        return;
    }
    setupLoaded = false;
}
