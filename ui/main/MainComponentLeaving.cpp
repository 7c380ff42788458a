// The one rule for every way that leaves the page shown other than its own
// Confirm: first what only the user can decide is asked (a finished run the
// page holds, a setup no file holds), then what the page holds unconfirmed
// is dropped as its Cancel drops it. Quitting, opening or starting another
// setup, the cloud pages, logging out, the close button and the Setup menu's
// Max Level choices (which write the setup from any page) all come here.

#include "MainComponent.h"

#include "LeavingRules.h"
#include "NestedLoops.h"
#include "PageWork.h"
#include "UnsavedSetup.h"

#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"
#include "ui/calibration/CalibrationSetupWrites.h"
#include "ui/calibration/NewSetupFileQuestion.h"

namespace
{
// The page shown and the setup as the rules see them. A page whose run the
// user kept on the way out holds nothing unconfirmed any more.
LeavingRules::Situation Describe (const PageWork* work, bool kept, WindowDoor& controller, bool setupGoes,
                                  bool userCanAnswer, bool pageEditsToAskAbout = false)
{
    LeavingRules::Situation situation;
    situation.pageHoldsSetupEdits = work != nullptr && ! kept && work->HoldsSetupEdits();
    situation.pageEditsToAskAbout = pageEditsToAskAbout;
    situation.pageHasFinishedRun = work != nullptr && ! kept && work->GetKeepQuestion().text.isNotEmpty();
    situation.setupHasFile = controller.GetCurrentSetupPath().isNotEmpty();
    situation.setupHasWorkWithoutFile = setupGoes && userCanAnswer && UnsavedSetup::HasWorkWithoutFile (controller, work);
    situation.setupGoes = setupGoes;
    situation.userCanAnswer = userCanAnswer;
    return situation;
}
}

bool MainComponent::IsPageKept() const
{
    return content != nullptr && content.get() == pageKept.getComponent();
}

bool MainComponent::AskBeforeLeaving (bool setupGoes, bool pageEditsToAskAbout)
{
    auto* work = dynamic_cast<PageWork*> (content.get());
    const bool kept = IsPageKept();
    const auto steps = LeavingRules::Decide (Describe (work, kept, controller, setupGoes, true, pageEditsToAskAbout));

    auto& ui = controller.GetUi();
    if (steps.askToKeepRun)
    {
        const auto question = work->GetKeepQuestion();
        switch (ui.AskSaveDontSaveCancel (question.title, question.text))
        {
            case ControllerUi::SaveChoice::cancel:
                return false;
            case ControllerUi::SaveChoice::save:
                // Kept as the page's Confirm keeps it: the run is the user's.
                controller.RequestConfirmSetupWork();
                if (! work->KeepFinishedRun())
                    return false;
                pageKept = content.get();
                break;
            case ControllerUi::SaveChoice::dontSave:
                juce::Logger::writeToLog ("\tA finished run is dropped at the user's word");
                break;
        }
    }

    if (steps.askToKeepEdits)
    {
        switch (ui.AskSaveDontSaveCancel ("Changes not confirmed",
                                          "The changes made on this page have not been confirmed. Save them to the setup?"))
        {
            case ControllerUi::SaveChoice::cancel:
                return false;
            case ControllerUi::SaveChoice::save:
                // Kept as the page's Confirm keeps them: the setup as the
                // page has it is the user's, in its file.
                if (! SaveSetupNamingIt())
                    return false;
                pageKept = content.get();
                break;
            case ControllerUi::SaveChoice::dontSave:
                juce::Logger::writeToLog ("\tThe page's edits are dropped at the user's word");
                break;
        }
    }

    if (steps.askToSaveSetup)
    {
        switch (ui.AskSaveDontSaveCancel ("Setup not saved", "This setup has never been saved and will be lost. Save it first?"))
        {
            case ControllerUi::SaveChoice::cancel:
                return false;
            case ControllerUi::SaveChoice::save:
                return SaveSetupNamingIt();
            case ControllerUi::SaveChoice::dontSave:
                juce::Logger::writeToLog ("\tA setup that was never saved is left unsaved at the user's word");
                break;
        }
    }
    return true;
}

bool MainComponent::DropPageOwnChanges()
{
    auto* work = dynamic_cast<PageWork*> (content.get());
    const bool kept = IsPageKept();
    pageKept = nullptr;
    const bool readAgain = LeavingRules::Decide (Describe (work, kept, controller, false, false)).readSetupAgain;

    if (readAgain)
        work->DropOwnChanges();
    return readAgain;
}

void MainComponent::DropPageWork()
{
    const bool readAgain = DropPageOwnChanges();
    // The page shows the setup about to be put back.
    RetirePage();
    if (readAgain)
        controller.RequestRestoreConfirmedSetup ([] (bool restored)
        {
            if (! restored)
                juce::Logger::writeToLog ("\tNothing confirmed to put back: what the page changed stays in memory");
        });
    PlayUsersLevel();
}

void MainComponent::PlayUsersLevel()
{
    // Asked here, before the next page is made: it shows the level from
    // the start, and a page's own level (the silence a search left) never
    // comes back from its controls as the user's.
    controller.RequestLevel (ShownSetupId(), controller.GetUserLevel(), LevelFrom::userLevel);
}

bool MainComponent::LeavePageAtEnd()
{
    const bool readAgain = DropPageOwnChanges();
    RemovePage();
    return readAgain;
}

bool MainComponent::LeaveUnconfirmedWork()
{
    auto* work = dynamic_cast<PageWork*> (content.get());
    const auto steps = LeavingRules::Decide (Describe (work, IsPageKept(), controller, false, true));
    if (! steps.askToKeepRun && ! steps.readSetupAgain)
        return true;
    if (! AskBeforeLeaving (false))
        return false;
    DropPageWork();
    ShowSetupInMemory();
    return true;
}

void MainComponent::LeaveForMainView()
{
    if (! AskBeforeLeaving (false))
        return;
    ShowMainView();
}

void MainComponent::CloseButtonPressed (std::function<void()> quitNow)
{
    if (closeRunning || closeWaiting)
        return;
    if (NestedLoops::AnyRunning())
    {
        closeWaiting = true;
        juce::Component::SafePointer<MainComponent> self (this);
        NestedLoops::WhenNoneRuns ([self, quitNow]
        {
            if (self == nullptr)
                return;
            self->closeWaiting = false;
            self->CloseButtonPressed (quitNow);
        });
        return;
    }
    const juce::ScopedValueSetter<bool> running (closeRunning, true);
    if (GetCloseAction() == CloseAction::showMainView)
    {
        LeaveForMainView();
        return;
    }
    // A setup that no file holds yet is saved, or dropped, at the user's
    // word; the file is written behind the window, and the end writes it
    // once more when the bus has stopped.
    if (AskBeforeLeaving (true))
        WriteThenQuit (std::move (quitNow));
}

void MainComponent::WriteThenQuit (std::function<void()> quitNow)
{
    const auto path = controller.GetCurrentSetupPath();
    if (path.isEmpty())
    {
        quitNow();
        return;
    }
    // The file gets what the user asked last: the write goes behind what
    // was asked before it. A failure is said in the one question below.
    juce::Component::SafePointer<MainComponent> self (this);
    controller.RequestWriteSetupBeforeQuit (ShownSetupId(), path, [self, path, quitNow] (bool written, const juce::String& why)
    {
        if (written)
            quitNow();
        else if (self != nullptr)
            self->AskAfterFailedWrite (path, why, quitNow);
    });
}

void MainComponent::AskAfterFailedWrite (const juce::String& path, const juce::String& why, std::function<void()> quitNow)
{
    auto& ui = controller.GetUi();
    const auto text = juce::translate ("The setup could not be written to its file:") + " " + path
                    + (why.isNotEmpty() ? "\n" + why : juce::String()) + "\n\n"
                    + juce::translate ("Save it elsewhere, quit without saving it, or cancel to stay and try again.");
    switch (ui.AskSaveDontSaveCancel ("Setup not saved", text))
    {
        case ControllerUi::SaveChoice::save:
        {
            const auto file = CalibrationPageSupport::AskForNewSetupFile (controller);
            if (file == juce::File())
                return;
            juce::Component::SafePointer<MainComponent> self (this);
            const auto elsewhere = file.getFullPathName();
            controller.RequestWriteSetupSayingWhy (ShownSetupId(), elsewhere, true,
                                                   [self, elsewhere, quitNow] (bool written, const juce::String& failure)
            {
                if (written)
                {
                    juce::Logger::writeToLog ("\tThe setup was saved elsewhere before quitting: " + elsewhere);
                    quitNow();
                }
                else if (self != nullptr)
                {
                    self->AskAfterFailedWrite (elsewhere, failure, quitNow);
                }
            });
            return;
        }
        case ControllerUi::SaveChoice::dontSave:
            juce::Logger::writeToLog ("\tThe setup could not be written; the program ends without it at the user's word");
            quitNow();
            return;
        case ControllerUi::SaveChoice::cancel:
            controller.ResumeAfterQuitCancelled();
            return;
    }
}

bool MainComponent::SaveSetupNamingIt()
{
    controller.GetUi().CloseAllWindows();
    if (auto* work = dynamic_cast<PageWork*> (content.get()))
        work->TakePendingEdits();
    return CalibrationPageSupport::WriteSetupNamingItFirst (controller);
}

bool MainComponent::SetupInMemoryShowsMainPage() const
{
    const auto view = controller.View();
    auto* group = view->ActiveGroup();
    return controller.IsSetupLoaded() || (group != nullptr && group->defined);
}

void MainComponent::ShowSetupInMemory()
{
    menuBar->setModel (this);
    ReplaceContent (SetupInMemoryShowsMainPage() ? pages.mainPage() : pages.layoutWizard());
}
