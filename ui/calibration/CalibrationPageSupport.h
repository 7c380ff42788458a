#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>


class HexTestComponent;
class PageNavigator;
class MainController;

// What the calibration pages share.
namespace CalibrationPageSupport
{
// The bottom row of buttons stands this far above the page's lower edge, as
// on the layout and group pages, so Previous and Confirm do not jump when
// the wizard moves on.
constexpr int kButtonRowBottomMargin = 8;

    // The grid cell a press on the page landed in (the cell or a child of
    // it), or null.
    HexTestComponent* CellPressed (const juce::MouseEvent& e);

    // The microphone-file check of a calibration's Start: the cloud probe, the
    // correction-file check and a download wait on the network, so they run
    // on a worker behind a progress window; the outcome is told and the
    // serial written into the adapter here. False when nothing may be
    // measured (told, or the check's window was cancelled).
    bool CheckMicrophoneFile (MainController& controller, const juce::String& serial, bool cloudMethod, bool askCloudForFile,
                              const juce::String& noCorrectionFileMessage);

    // Asks for the file a setup never saved is to be written to: a ".kjv"
    // file in the Setup Files folder, replacing an existing one only when the
    // user agrees, with a name a setup may have. A default File when the user
    // gave none (a refused name has been told).
    juce::File AskForNewSetupFile (MainController& controller);

    constexpr const char* kNameTheSetupMessage
        = "This setup has never been saved. Please give it a name: the calibration is saved with the setup.";
    constexpr const char* kKeepUnsavedQuestion
        = "The setup has no name yet. Keep the calibration without saving it for now? Choose No to name the setup.";

    struct KeptResults
    {
        bool keep = false;
        juce::String writeTo;   // empty: kept in memory only, until the user saves the setup
    };

    // Before a calibration's results are applied: a saved setup asks whether
    // to keep them (and write them to its file); a setup never saved is named
    // first, the user told why, and a refused name asks whether to keep the
    // results in memory or name the setup again.
    KeptResults AskToKeepResults (MainController& controller);

    // After the results were applied: writes the setup where the user chose.
    // False when the results stay in memory only (a failed write is told).
    bool WriteKeptResults (MainController& controller, const KeptResults& kept);

    // Before results are applied to a setup never saved: writes it where the
    // user chose, so that its data folder, where the calibration's files
    // go, exists. False when that write failed (told); true when there is
    // nothing to write.
    bool NameBeforeApplying (MainController& controller, const KeptResults& kept);

    constexpr const char* kKeepingFilesTitle = "Keeping the calibration files";
    constexpr const char* kKeepingStoppedMessage = "Keeping the calibration files was cancelled. Nothing was changed.";
    constexpr const char* kKeepingFailedMessage = "The calibration files could not be kept with the group. Nothing was changed.";
    constexpr const char* kSkippedFilesMessage
        = "These files were not kept with the group: they are not regular files, or are larger than any file a calibration makes.";

    // Applies a calibration's results with its files: the files are copied
    // aside on a worker behind a progress window the user may cancel, then
    // apply runs, then the copies go into the group's folder. A cancelled or
    // failed copy applies nothing (told); files not kept are named. A setup
    // without a file gets no files. False when nothing was applied.
    bool ApplyKeepingFiles (MainController& controller, const juce::StringArray& resultFiles, const std::function<bool()>& apply);

    // Keeps the files of the import already applied (a page that keeps them
    // once the setup is written), the same way. False when not all were kept.
    bool KeepCalibrationFiles (MainController& controller);

    // Leaves a calibration page for the main page, which then plays the
    // group as the page left it at the listener's level (the one they chose,
    // or a wired potentiometer's); reopenTheFile (Cancel): the setup as its
    // file has it, dropping what the page changed.
    void ShowMainPageWithTheGroup (MainController& controller, PageNavigator* navigator, bool reopenTheFile);

    // Writes the open setup to its file; a setup never saved gets its name
    // first. False when no name was given or the write failed.
    bool WriteSetupNamingItFirst (MainController& controller);
}
