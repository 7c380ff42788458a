#include "CalibrationPageSupport.h"
#include "controller/calibration/CalibrationResultFiles.h"

#include "CalibrationRules.h"

#include "controller/cloud/CloudAccount.h"
#include "controller/core/MainController.h"
#include "controller/calibration/CalibrationServices.h"
#include "controller/calibration/MicrophoneFileCheck.h"
#include "shell/NameAndVersionChecks.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/MonitorControllerComponent.h"

namespace CalibrationPageSupport
{
HexTestComponent* CellPressed (const juce::MouseEvent& e)
{
    auto* cell = dynamic_cast<HexTestComponent*> (e.originalComponent);
    if (cell == nullptr && e.originalComponent != nullptr)
        cell = e.originalComponent->findParentComponentOfClass<HexTestComponent>();
    return cell;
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
            if (auto* adapter = c.GetAdapter())
                adapter->WriteMicSerial (serial);
            return true;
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
    auto file = ui.ChooseFile ({ "TQX4 - Save As...", folder, "*.kjv", true, suggested });
    if (file == juce::File())
        return {};
    if (! file.hasFileExtension ("kjv"))
        file = file.withFileExtension ("kjv");
    if (! Utils::IsValidName (CalibrationRules::SetupNameOfPath (file.getFullPathName())))
    {
        ui.ShowMessage ("Error", "Setup name contains invalid charaters, please type in a name without special characters.",
                        ControllerUi::Icon::warning);
        return {};
    }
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
    if (! kept.keep || kept.writeTo.isEmpty())
        return false;
    // A setup named only now had no data folder while the results were
    // taken in: what the optimiser left in the DSP folder goes to the
    // group's folder once the file is written.
    const bool namedNow = controller.GetCurrentSetupPath().isEmpty();
    // The kept results, with what the wizard did before them, are the user's.
    controller.ConfirmSetupWork();
    if (controller.WriteSetup (kept.writeTo, false))
    {
        if (namedNow)
            KeepCalibrationFiles (controller);
        return true;
    }
    controller.GetUi().ShowMessage ("Error", "The setup could not be saved.", ControllerUi::Icon::warning);
    return false;
}

bool NameBeforeApplying (MainController& controller, const KeptResults& kept)
{
    if (! kept.keep || kept.writeTo.isEmpty() || controller.GetCurrentSetupPath().isNotEmpty())
        return true;
    controller.ConfirmSetupWork();
    if (controller.WriteSetup (kept.writeTo, false))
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

bool CommitAndTell (MainController& controller, CalibrationResultFiles::KeptFiles& kept)
{
    auto& ui = controller.GetUi();
    const bool committed = CalibrationResultFiles::Commit (kept);
    if (kept.HasFolder() && ! committed)
        ui.ShowMessage (kKeepingFilesTitle, kKeepingFailedMessage, ControllerUi::Icon::warning);
    if (! kept.skipped.isEmpty())
        ui.ShowMessage (kKeepingFilesTitle, juce::translate (kSkippedFilesMessage) + "\n\n" + kept.skipped.joinIntoString ("\n"),
                        ControllerUi::Icon::warning);
    return committed && kept.skipped.isEmpty();
}
}

bool ApplyKeepingFiles (MainController& controller, const juce::StringArray& resultFiles, const std::function<bool()>& apply)
{
    auto kept = CalibrationResultFiles (controller).PlanTrimoraFiles (resultFiles);
    if (! StageWithProgress (controller, kept))
        return false;
    if (apply == nullptr || ! apply())
    {
        CalibrationResultFiles::Discard (kept);
        return false;
    }
    // The results the import took in the end (a road that names them only
    // as it imports): small files it has just read.
    kept.resultFiles = controller.GetImportedResultFiles();
    CalibrationResultFiles::Stage (kept);
    CommitAndTell (controller, kept);
    return true;
}

bool KeepCalibrationFiles (MainController& controller)
{
    auto kept = CalibrationResultFiles (controller).PlanTrimoraFiles (controller.GetImportedResultFiles());
    if (! StageWithProgress (controller, kept))
        return false;
    return CommitAndTell (controller, kept);
}

void ShowMainPageWithTheGroup (MainController& controller, PageNavigator* navigator, bool reopenTheFile)
{
    if (navigator == nullptr)
        return;
    // The calibration left the system silent; the main page plays again at
    // the listener's level (a wired potentiometer's, which would not move
    // the level until turned), and shows it.
    controller.RestoreUserLevel();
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
    controller.ConfirmSetupWork();
    const auto path = controller.GetCurrentSetupPath();
    if (path.isNotEmpty())
        return controller.WriteSetup (path, false);

    const auto file = AskForNewSetupFile (controller);
    return file != juce::File() && controller.WriteSetup (file.getFullPathName(), true);
}
}
