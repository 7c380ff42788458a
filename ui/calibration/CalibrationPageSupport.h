#pragma once

#include "controller/calibration/CalibrationResultFiles.h"
#include "controller/core/GroupInForce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>


class HexTestComponent;
class PageNavigator;
class MainController;
struct NodeView;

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

    // The setup and group the window shows now, as a calibration road
    // started from it names them.
    GroupInForce GroupShown (MainController& controller);

    // The microphone-file check of a calibration's Start: the cloud probe, the
    // correction-file check, a download and the serial written into the
    // adapter wait on the network, so they run on a worker behind a progress
    // window; the outcome is told here. False when nothing may be measured
    // (told, or the check's window was cancelled).
    bool CheckMicrophoneFile (MainController& controller, const juce::String& serial, bool cloudMethod, bool askCloudForFile,
                              const juce::String& noCorrectionFileMessage);

    // The pictures of the loudspeakers of the latest copy of the setup, each
    // set by a request of its own (the picture also sets what the
    // loudspeaker's indicators and mute say): stateFor names a loudspeaker's
    // new picture (NodeImageStates), or nothing to leave it as it is.
    void ShowPictures (MainController& controller, const std::function<juce::String (const NodeView&)>& stateFor);

    // A calibration whose checks have passed shows the group's loudspeakers
    // as its measurement does (the "layout" picture), also while the user is
    // asked to start; a check that fails leaves every picture as it was.
    void ShowGroupAsMeasured (MainController& controller);

    // Every loudspeaker a room measurement played through gets back what the
    // setup holds for it, each by a request of its own: at every end of a
    // room calibration that imports no result.
    void RestoreMeasuredLoudspeakers (MainController& controller);

    // On a worker: waits until the requests asked so far have been made (a
    // run that must find what the page asked for: a solo, the pairs, the
    // group's values). False when stop answered true first.
    bool WaitForRequests (MainController& controller, const std::function<bool()>& stop);

    // Writes the open setup on the bus side, after every request the page
    // asked before: what the page did becomes the user's setup, then the
    // file is written (MainController::RequestWriteSetup); then (written)
    // on the message thread. duplicate: Save As, the data folder copied
    // along.
    void WriteSetupThen (MainController& controller, const juce::String& path, bool duplicate,
                         std::function<void (bool written)> then);
    // The same for a caller that must know the outcome before it goes on
    // (a way out of the page that keeps its run, a calibration's
    // completion): written on a worker behind a progress window. False when
    // it was not written (a failed write is told by the controller).
    static constexpr const char* kSavingTitle = "Saving the setup";
    bool WriteSetupAndWait (MainController& controller, const juce::String& path, bool duplicate);

    // Opens the acoustic editor of the loudspeaker a page's cell shows.
    // partnerRule: a monitor that forms a woofer system opens the woofer
    // system's editor.
    void ShowAcousticEditor (MainController& controller, PageNavigator* navigator, const juce::String& uniqueName,
                             bool partnerRule);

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

    // After the results were applied: writes the setup where the user chose
    // (on a worker, as WriteSetupAndWait), with the calibration's files
    // staged (ApplyKeepingFiles) put in the group's folder in the same
    // step, as one. False when the results stay
    // in memory only (a failed write is told); staged files not written are
    // dropped.
    bool WriteKeptResults (MainController& controller, const KeptResults& kept, CalibrationResultFiles::KeptFiles& staged);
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
    // aside (into staged) on a worker behind a progress window the user may
    // cancel, then apply runs; the copies go into the group's folder with
    // the setup's write (WriteKeptResults). A cancelled or failed copy
    // applies nothing (told). A setup without a file gets no files. False
    // when nothing was applied.
    bool ApplyKeepingFiles (MainController& controller, const juce::StringArray& resultFiles, const std::function<bool()>& apply,
                            CalibrationResultFiles::KeptFiles& staged);

    // The files of the import already applied, copied aside the same way
    // for a write to come; false when nothing may be kept (told). Nothing is
    // copied when no import was taken since the last measurement: a run the
    // user declined never joins the group's folder.
    bool StageCalibrationFiles (MainController& controller, CalibrationResultFiles::KeptFiles& staged);

    // Writes the open setup to its file (on a worker, as WriteSetupAndWait)
    // with the files of the import already applied kept in the group's
    // folder, as one; what the page did is the user's then. Files not kept
    // are named, and a copy cancelled or failed is told and the setup
    // written without them. False when the setup was not written.
    bool KeepCalibrationFiles (MainController& controller);

    // Leaves a calibration page for the main page, which then plays the
    // group as the page left it at the listener's level (the one they chose,
    // or a wired potentiometer's); reopenTheFile (Cancel): the setup as its
    // file has it, dropping what the page changed.
    void ShowMainPageWithTheGroup (MainController& controller, PageNavigator* navigator, bool reopenTheFile);

    // Writes the open setup to its file (WriteSetupAndWait); a setup never
    // saved gets its name first. False when no name was given or the write
    // failed.
    bool WriteSetupNamingItFirst (MainController& controller);
    // The same without waiting: then (written) on the message thread; not
    // called when the user gave no name.
    void WriteSetupNamingItFirst (MainController& controller, std::function<void (bool written)> then);
}
