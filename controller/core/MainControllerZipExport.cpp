// The support ZIP: the open setup's file, its data folder and the
// program's log.
#include "MainController.h"
#include "SetupPaths.h"

#include "controller/setupfiles/SafeFileWriter.h"

namespace
{
    using SetupPaths::FileOf;
    using SetupPaths::PathParts;

    constexpr const char* kZipTargetDesktop = "Desktop";
    constexpr const char* kZipTargetSetupDir = "SetupDir";
    constexpr const char* kSetupZipFileName = "setup.zip";
    constexpr const char* kZipExtension = ".zip";
    // Level 0 makes the builder store the bytes uncompressed.
    constexpr int kStoredInZip = 0;
}

// Settles the destination first, so an unknown target returns false before anything is gathered. A
// missing setup file, data folder or log is only logged: true means that the ZIP was written, not
// that it holds all three.
bool MainController::ZipSetup (const juce::String& target)
{
    juce::Logger::writeToLog ("Compressing setup file...");

    juce::File zip;
    if (target == kZipTargetDesktop)
    {
        auto name = PathParts (GetSetupFileName()).name.trim();
        // A blank name would leave a file called just ".zip"; the fallback takes "setup" from
        // "setup.zip", so the desktop gets setup.zip.
        if (name.isEmpty())
            name = juce::File (kSetupZipFileName).getFileNameWithoutExtension();
        zip = folders.GetLocations().desktop.getChildFile (name + kZipExtension);
    }
    else if (target == kZipTargetSetupDir)
    {
        zip = folders.GetSetupFilesDir().getChildFile (kSetupZipFileName);
    }
    else
    {
        juce::Logger::writeToLog ("\tNo ZIP file for the target " + target);
        return false;
    }

    // addFile only notes each file; the contents are read when writeToStream runs below, so the
    // files must still be there then.
    juce::ZipFile::Builder builder;
    const auto setupFile = FileOf (currentSetupPath.Get());
    if (setupFile.existsAsFile())
        builder.addFile (setupFile, kStoredInZip, setupFile.getFileName());
    else
        juce::Logger::writeToLog ("Could not find setup file (.kjv) for zipping!");

    // GetSetupDataFolder turns the path it is handed into the folder's path, so it gets a local
    // copy.
    auto dataFolderPath = currentSetupPath.Get();
    GetSetupDataFolder (dataFolderPath);
    const auto dataFolder = currentSetupPath.Get().isNotEmpty() ? FileOf (dataFolderPath) : juce::File();
    if (dataFolder.isSymbolicLink())
    {
        // The data folder itself may be a link as well as anything in it.
        juce::Logger::writeToLog ("\tThe setup's data folder is a link: its files are not zipped: "
                                  + dataFolder.getFullPathName());
    }
    else if (dataFolder.isDirectory())
    {
        // Links are skipped as the folder copy skips them: a link may lead
        // anywhere on the disk, and a support ZIP takes the setup's own files.
        auto files = dataFolder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
        // FollowSymlinks::no keeps the search out of linked folders, but a link to a file can
        // still be in the list.
        files.removeIf ([] (const juce::File& f) { return f.isSymbolicLink(); });
        if (files.isEmpty())
            juce::Logger::writeToLog ("Could not find files in _currentSetupDir folder!");
        // Entry names start at the data folder's parent and so keep the folder's own name: a/b.txt
        // in the folder Hall becomes Hall/a/b.txt. ZIP names use forward slashes, hence the
        // replacement on Windows.
        for (auto& f : files)
            builder.addFile (f, kStoredInZip, f.getRelativePathFrom (dataFolder.getParentDirectory()).replaceCharacter ('\\', '/'));
    }
    else
    {
        juce::Logger::writeToLog ("_currentSetupDir folder does not exist in Setup Files.");
    }

    const auto log = folders.GetLogFile();
    if (log.existsAsFile())
        builder.addFile (log, kStoredInZip, log.getFileName());
    else
        juce::Logger::writeToLog ("\tNo program log to add: " + log.getFullPathName());

    // The result is not checked here; the outcome is judged by the write and the existence test
    // below.
    zip.getParentDirectory().createDirectory();
    const auto result = SafeFileWriter::Write (zip, [&builder] (juce::OutputStream& out) { return builder.writeToStream (out, nullptr); });
    if (result.failed())
        juce::Logger::writeToLog ("\tCannot write the ZIP file: " + result.getErrorMessage());
    return result.wasOk() && zip.existsAsFile();
}
