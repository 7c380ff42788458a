#include "CalibrationPageSupport.h"

#include "CalibrationPageRules.h"

#include "controller/calibration/CalibrationResultFiles.h"
#include "controller/calibration/CalibrationRoadChanges.h"
#include "controller/calibration/CalibrationServices.h"
#include "controller/calibration/MicrophoneFileCheck.h"
#include "controller/calibration/RoomMeasurementRun.h"
#include "controller/changes/CalibrationChanges.h"
#include "controller/cloud/CloudAccount.h"
#include "controller/core/MainController.h"
#include "controller/view/SetupView.h"
#include "network/NodeImageStates.h"
#include "shell/SetupFileChoice.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/MonitorControllerComponent.h"

namespace CalibrationPageSupport
{
namespace
{
bool StageWithProgress (MainController& controller, CalibrationResultFiles::KeptFiles& kept);
bool WriteAndTell (MainController& controller, CalibrationResultFiles::KeptFiles& staged);
bool WriteOnAWorker (MainController& controller, const juce::String& path, const std::function<bool()>& write);
}

HexTestComponent* CellPressed (const juce::MouseEvent& e)
{
    auto* cell = dynamic_cast<HexTestComponent*> (e.originalComponent);
    if (cell == nullptr && e.originalComponent != nullptr)
        cell = e.originalComponent->findParentComponentOfClass<HexTestComponent>();
    return cell;
}

void ShowPictures (MainController& controller, const std::function<juce::String (const NodeView&)>& stateFor)
{
    const auto view = controller.View();
    for (const auto& node : view->nodes)
    {
        const auto state = stateFor (node);
        if (state.isNotEmpty())
            controller.RequestSetupChange (view->setupId, CalibrationChanges::ImageState (node.uniqueName, state));
    }
}

void ShowGroupAsMeasured (MainController& controller)
{
    ShowPictures (controller, [] (const NodeView& node) { return node.IsInGroup() ? juce::String (NodeImageStates::kLayout) : juce::String(); });
}

void RestoreMeasuredLoudspeakers (MainController& controller)
{
    // The bus side looks again whether each still answers.
    const auto view = controller.View();
    for (const auto& node : view->nodes)
        if (node.IsInGroup() && RoomMeasurementRun::IsMeasuredClass (node.ModelClass()))
            controller.RequestSetupChange (view->setupId, CalibrationRoadChanges::RestoreMeasuredLoudspeaker (controller, node.uniqueName));
}

GroupInForce GroupShown (MainController& controller)
{
    const auto view = controller.View();
    return GroupInForce::SeenBy (*view);
}

bool WaitForRequests (MainController& controller, const std::function<bool()>& stop)
{
    while (controller.IsSendingUserActions())
    {
        if (stop != nullptr && stop())
            return false;
        juce::Thread::sleep (5);
    }
    return stop == nullptr || ! stop();
}

void WriteSetupThen (MainController& controller, const juce::String& path, bool duplicate, std::function<void (bool)> then)
{
    const int setupId = controller.View().SetupId();
    controller.RequestSetupChange (setupId, CalibrationChanges::ConfirmPageWork (controller));
    controller.RequestWriteSetup (setupId, path, duplicate, std::move (then));
}

bool WriteSetupAndWait (MainController& controller, const juce::String& path, bool duplicate)
{
    if (path.isEmpty())
        return false;
    return WriteOnAWorker (controller, path, [&controller, &path, duplicate] { return controller.WriteSetup (path, duplicate); });
}

bool CheckMicrophoneFile (MainController& c, const juce::String& serial, bool cloudMethod, bool askCloudForFile,
                          const juce::String& noCorrectionFileMessage)
{
    auto outcome = MicrophoneFileCheck::Outcome::noCloud;
    auto* cloud = c.GetCloud();
    auto* services = c.GetCalibration();
    auto* microphone = services != nullptr ? &services->GetMicrophoneCorrection() : nullptr;
    if (! c.GetUi().RunWithProgress ("Microphone correction file", [&] (ControllerUi::Progress& progress)
        {
            progress.SetProgress (-1.0);
            progress.SetStatus ("Checking the microphone correction file...");
            outcome = MicrophoneFileCheck::Run (cloud, microphone, cloudMethod, serial, askCloudForFile);
            // The serial goes into the adapter, a request on the bus.
            if (outcome == MicrophoneFileCheck::Outcome::writeSerial)
                if (auto* adapter = c.GetAdapter())
                    adapter->WriteMicSerial (serial);
        }))
    {
        c.GetUi().ShowMessage ("Microphone correction file", juce::translate (CloudAccount::kRequestCancelled),
                               ControllerUi::Icon::info);
        return false;
    }

    switch (outcome)
    {
        case MicrophoneFileCheck::Outcome::noCorrectionFile:
            c.GetUi().ShowMessage ("Error", noCorrectionFileMessage, ControllerUi::Icon::warning);
            return false;
        case MicrophoneFileCheck::Outcome::noCloud:
            c.GetUi().ShowMessage ("Cloud connection error", "Please check your Internet connection and then press Start Calibration!",
                                   ControllerUi::Icon::warning);
            return false;
        case MicrophoneFileCheck::Outcome::writeSerial:
        case MicrophoneFileCheck::Outcome::ready:
            break;
    }
    return true;
}

juce::File AskForNewSetupFile (MainController& controller)
{
    auto& ui = controller.GetUi();
    const juce::File folder (controller.GetFolders().GetSetupFilesDir());
    const auto suggested = folder.getNonexistentChildFile (juce::translate ("Setup"), ".kjv", true).getFileName();
    const auto chosen = ui.ChooseFile ({ "TQX4 - Save As...", folder, "*.kjv", true, suggested });
    if (chosen == juce::File())
        return {};
    const auto taken = SetupFileChoice::Take (chosen, folder);
    if (! taken.Taken())
    {
        ui.ShowMessage ("Error", taken.refusal, ControllerUi::Icon::warning);
        return {};
    }
    const auto& file = taken.file;
    if (file.exists()
        && ! ui.AskYesNo ("TQX4 - Save As...",
                          juce::translate ("The file already exists. Do you want to replace it?") + "\n" + file.getFullPathName()))
        return {};
    return file;
}

KeptResults AskToKeepResults (MainController& controller)
{
    auto& ui = controller.GetUi();
    KeptResults kept;
    if (controller.GetCurrentSetupPath().isNotEmpty())
    {
        kept.keep = ui.AskYesNo ("Calibration Completed", "Save acoustic settings to the Group preset?");
        if (kept.keep)
            kept.writeTo = controller.GetCurrentSetupPath();
        return kept;
    }

    // A setup never saved: the user learns why a name is asked; without one
    // the results stay in memory only if the user says so.
    kept.keep = true;
    for (;;)
    {
        // Read first: the chooser opens once the message is closed.
        ui.ShowMessageAndWait ("Calibration Completed", kNameTheSetupMessage, ControllerUi::Icon::info);
        const auto file = AskForNewSetupFile (controller);
        if (file != juce::File())
        {
            kept.writeTo = file.getFullPathName();
            return kept;
        }
        if (ui.AskYesNo ("Calibration Completed", kKeepUnsavedQuestion))
            return kept;
    }
}

bool WriteKeptResults (MainController& controller, const KeptResults& kept)
{
    CalibrationResultFiles::KeptFiles nothingStaged;
    return WriteKeptResults (controller, kept, nothingStaged);
}

bool WriteKeptResults (MainController& controller, const KeptResults& kept, CalibrationResultFiles::KeptFiles& staged)
{
    if (! kept.keep || kept.writeTo.isEmpty())
    {
        CalibrationResultFiles::Discard (staged);
        return false;
    }
    // A setup named only now had no data folder while the results were
    // taken in: what the optimiser left in the DSP folder goes to the
    // group's folder once the file is written.
    const bool namedNow = controller.GetCurrentSetupPath().isEmpty();
    // Each write makes the kept results, with what the wizard did before
    // them, the user's first.
    bool written = false;
    if (! namedNow && kept.writeTo == controller.GetCurrentSetupPath())
    {
        written = WriteAndTell (controller, staged);
    }
    else
    {
        CalibrationResultFiles::Discard (staged);
        written = WriteSetupAndWait (controller, kept.writeTo, false);
        if (written && namedNow)
            KeepCalibrationFiles (controller);
    }
    if (! written)
        controller.GetUi().ShowMessage ("Error", "The setup could not be saved.", ControllerUi::Icon::warning);
    return written;
}

bool NameBeforeApplying (MainController& controller, const KeptResults& kept)
{
    if (! kept.keep || kept.writeTo.isEmpty() || controller.GetCurrentSetupPath().isNotEmpty())
        return true;
    if (WriteSetupAndWait (controller, kept.writeTo, false))
        return true;
    controller.GetUi().ShowMessage ("Error", "The setup could not be saved.", ControllerUi::Icon::warning);
    return false;
}

namespace
{
// The copies made aside on a worker the user may stop; false, told, when
// nothing may be applied.
bool StageWithProgress (MainController& controller, CalibrationResultFiles::KeptFiles& kept)
{
    auto& ui = controller.GetUi();
    if (! kept.HasFolder())
        return true;
    ui.RunWithProgress (kKeepingFilesTitle, [&kept] (ControllerUi::Progress& progress)
    {
        progress.SetProgress (-1.0);
        CalibrationResultFiles::Stage (kept, [&progress] { return progress.ShouldExit(); });
    });
    if (kept.stopped)
    {
        ui.ShowMessage (kKeepingFilesTitle, kKeepingStoppedMessage, ControllerUi::Icon::warning);
        return false;
    }
    if (kept.failure.isNotEmpty())
    {
        ui.ShowMessage (kKeepingFilesTitle, juce::translate (kKeepingFailedMessage) + "\n\n" + kept.failure,
                        ControllerUi::Icon::warning);
        return false;
    }
    return true;
}

// The setup written with the staged files kept in the group's folder, as
// one; what went wrong with the files, or what was not kept, is told.
bool WriteAndTell (MainController& controller, CalibrationResultFiles::KeptFiles& staged)
{
    auto& ui = controller.GetUi();
    const bool staging = staged.HasFolder() && staged.staging != juce::File();
    const bool written = WriteOnAWorker (controller, controller.GetCurrentSetupPath(), [&controller, &staged]
    {
        return CalibrationResultFiles (controller).WriteSetupKeeping (staged);
    });
    // A write dropped before it began leaves the copies aside unused.
    if (! written)
        CalibrationResultFiles::Discard (staged);
    if (staging && ! written && staged.failure.isNotEmpty())
        ui.ShowMessage (kKeepingFilesTitle, juce::translate (kKeepingFailedMessage) + "\n\n" + staged.failure,
                        ControllerUi::Icon::warning);
    if (written && ! staged.skipped.isEmpty())
        ui.ShowMessage (kKeepingFilesTitle, juce::translate (kSkippedFilesMessage) + "\n\n" + staged.skipped.joinIntoString ("\n"),
                        ControllerUi::Icon::warning);
    return written;
}

// The setup written on the bus side of the window, as every write the
// window asks for: on a worker behind a progress window, once the requests
// the page asked before have been made (so that the file holds them), and
// only for the setup the page saw. What the page did, with the requests it
// made, is the user's then. False when nothing was written.
bool WriteOnAWorker (MainController& controller, const juce::String& path, const std::function<bool()>& write)
{
    const int setupId = controller.View().SetupId();
    bool written = false;
    controller.GetUi().RunWithProgress (kSavingTitle, [&] (ControllerUi::Progress& progress)
    {
        progress.SetProgress (-1.0);
        if (! WaitForRequests (controller, [&progress] { return progress.ShouldExit(); }))
            return;
        if (controller.View().SetupId() != setupId)
        {
            juce::Logger::writeToLog ("\tA write asked for a setup that is no longer open was dropped: " + path);
            return;
        }
        controller.ConfirmSetupWork();
        written = write();
    });
    return written;
}
}

bool ApplyKeepingFiles (MainController& controller, const juce::StringArray& resultFiles, const std::function<bool()>& apply,
                        CalibrationResultFiles::KeptFiles& staged)
{
    const auto view = controller.View();
    staged = CalibrationResultFiles (controller).PlanTrimoraFiles (resultFiles, view->ActiveGroup());
    if (! StageWithProgress (controller, staged))
        return false;
    if (apply == nullptr || ! apply())
    {
        CalibrationResultFiles::Discard (staged);
        return false;
    }
    // The results the import took in the end (a road that names them only
    // as it imports): small files it has just read.
    staged.resultFiles = controller.GetImportedResultFiles();
    CalibrationResultFiles::Stage (staged);
    return true;
}

bool StageCalibrationFiles (MainController& controller, CalibrationResultFiles::KeptFiles& staged)
{
    const auto view = controller.View();
    staged = CalibrationResultFiles (controller).PlanImportedFiles (view->ActiveGroup());
    return StageWithProgress (controller, staged);
}

bool KeepCalibrationFiles (MainController& controller)
{
    CalibrationResultFiles::KeptFiles staged;
    StageCalibrationFiles (controller, staged);
    return WriteAndTell (controller, staged);
}

void ShowMainPageWithTheGroup (MainController& controller, PageNavigator* navigator, bool reopenTheFile)
{
    if (navigator == nullptr)
        return;
    // The calibration left the system silent; the main page plays again at
    // the listener's level (a wired potentiometer's, which would not move
    // the level until turned), and shows it.
    controller.RequestLevel (controller.CurrentSetupId(), controller.GetUserLevel(), MainController::LevelFrom::userLevel);
    if (reopenTheFile)
        navigator->ShowMainView();
    else
        navigator->ShowMainPage();
    if (auto* page = dynamic_cast<MonitorControllerComponent*> (navigator->GetContent()))
        page->ApplyCurrentGroup();
}

bool WriteSetupNamingItFirst (MainController& controller)
{
    // Written at the user's word (a page's Confirm, a setup saved on the way
    // out): what is open is the user's.
    const auto path = controller.GetCurrentSetupPath();
    if (path.isNotEmpty())
        return WriteSetupAndWait (controller, path, false);

    const auto file = AskForNewSetupFile (controller);
    return file != juce::File() && WriteSetupAndWait (controller, file.getFullPathName(), true);
}

void WriteSetupNamingItFirst (MainController& controller, std::function<void (bool)> then)
{
    const auto path = controller.GetCurrentSetupPath();
    if (path.isNotEmpty())
    {
        WriteSetupThen (controller, path, false, std::move (then));
        return;
    }
    const auto file = AskForNewSetupFile (controller);
    if (file != juce::File())
        WriteSetupThen (controller, file.getFullPathName(), true, std::move (then));
}
}
