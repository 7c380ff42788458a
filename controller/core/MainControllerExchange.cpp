/*
 * Remembers files as they were before an exchange overwrites them, so that a Cancel can put them
 * back. BeginKeepingFiles must run first for the pair of names; CopyKeepingForCancel then records
 * each destination before copying, and RestoreKeptFiles undoes the copies and forgets the pair.
 */
#include "MainController.h"

void MainController::BeginKeepingFiles (const juce::String& sa, const juce::String& sb)
{
    auto& kept = exchangeKeptFiles[{ sa, sb }];
    kept.clear();
    keptForCancel = &kept;
}

void MainController::KeepForCancel (const juce::File& file)
{
    if (keptForCancel == nullptr)
        return;
    // Only the first record of a file counts: a second would hold what the exchange itself wrote.
    for (auto& kept : *keptForCancel)
        if (kept.file == file)
            return;
    KeptFile kept;
    kept.file = file;
    kept.existed = file.existsAsFile();
    if (kept.existed && ! file.loadFileAsData (kept.bytes))
        juce::Logger::writeToLog ("\tCannot keep " + file.getFullPathName() + " for a Cancel");
    keptForCancel->push_back (std::move (kept));
}

bool MainController::CopyKeepingForCancel (const juce::String& source, const juce::String& destination)
{
    if (! juce::File (source).existsAsFile())
        return false;
    KeepForCancel (juce::File (destination));
    return copyFile (source, destination);
}

// No value means nothing was begun for this pair; false means at least one file could not be put
// back.
std::optional<bool> MainController::RestoreKeptFiles (const juce::String& sa, const juce::String& sb)
{
    const auto found = exchangeKeptFiles.find ({ sa, sb });
    if (found == exchangeKeptFiles.end())
        return {};
    bool restored = true;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
    {
        if (it->existed)
            restored = it->file.replaceWithData (it->bytes.getData(), it->bytes.getSize()) && restored;
        else if (it->file.existsAsFile())
            restored = it->file.deleteFile() && restored;
    }
    exchangeKeptFiles.erase (found);
    return restored;
}
