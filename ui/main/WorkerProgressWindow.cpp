#include "WorkerProgressWindow.h"

#include "AlertBoxFit.h"
#include "NestedLoops.h"
#include "PopUpWindows.h"
#include "WindowPlacement.h"

#include "controller/core/ControllerEnd.h"

class WorkerProgressWindow::Worker final : public juce::Thread
{
public:
    explicit Worker (WorkerProgressWindow& w) : juce::Thread ("WorkerProgressWindow"), window (w) {}
    void run() override { window.run(); }

private:
    WorkerProgressWindow& window;
};

class WorkerProgressWindow::ControllerWatch final : private ControllerEnd::Listener
{
public:
    ControllerWatch (WindowDoor& c, WorkerProgressWindow& w) : controller (c), window (w)
    {
        ControllerEnd::Add (controller, *this);
    }
    ~ControllerWatch() override { ControllerEnd::Remove (controller, *this); }

private:
    void ControllerStopping() override
    {
        if (! window.finished && window.IsWorkerRunning())
            window.RequestStop();
    }
    void ControllerEnding() override { window.EndWithController(); }

    WindowDoor& controller;
    WorkerProgressWindow& window;
};

WorkerProgressWindow::WorkerProgressWindow (const juce::String& title, bool hasProgressBar, bool hasCancelButton,
                                            const juce::String& cancelButtonText, juce::Component* componentToCentreAround)
    : programWindow (componentToCentreAround != nullptr ? componentToCentreAround : Utils::ProgramWindow()),
      worker (std::make_unique<Worker> (*this))
{
    // The alert window keeps whatever it is given to centre around as a plain
    // pointer and centres around it again whenever its layout changes while
    // it is hidden, as it is while it goes: a program window deleted first
    // would be read after its end. It is given none; this window places it
    // over the program's window itself, through a pointer that knows when
    // that window has gone.
    alertWindow.reset (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, {}, cancelButtonText.isEmpty() ? juce::translate ("Cancel") : cancelButtonText, {}, {},
        juce::MessageBoxIconType::NoIcon, hasCancelButton ? 1 : 0, nullptr));
    alertWindow->setEscapeKeyCancels (false);
    if (hasProgressBar)
        alertWindow->addProgressBarComponent (shownProgress);
    for (auto* child : alertWindow->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->addListener (&cancelListener);
}

WorkerProgressWindow::~WorkerProgressWindow()
{
    controllerWatch.reset();
    for (auto* child : alertWindow->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->removeListener (&cancelListener);
    // Normally the worker has ended long before (the window closes only
    // then). A window destroyed while its worker runs asks it to stop and
    // waits for it: killing it could leave a lock held or a file half
    // written, and its task refers to this object.
    if (worker->isThreadRunning())
    {
        juce::Logger::writeToLog ("A progress window closed while its worker ran; waiting for the worker to stop");
        worker->signalThreadShouldExit();
        worker->waitForThreadToExit (-1);
    }
}

void WorkerProgressWindow::launchThread (juce::Thread::Priority priority)
{
    JUCE_ASSERT_MESSAGE_THREAD
    worker->startThread (priority);
    startTimer (kPollMs);
    {
        const juce::ScopedLock sl (messageLock);
        AlertBoxFit::SetMessage (*alertWindow, message, AlertBoxFit::WindowArea (programWindow));
    }
    // Centred over the program's window at the size the window took by now
    // (a subclass may have widened it). Its layout is made for that size:
    // it is moved, never cut.
    if (programWindow != nullptr)
        alertWindow->setBounds (WindowPlacement::CentredOver (alertWindow->getBounds(), programWindow->getScreenBounds(),
                                                              { alertWindow->getWidth(), alertWindow->getHeight() }));
    alertWindow->enterModalState();
}

void WorkerProgressWindow::ShowMessage (const juce::String& text)
{
    // In lines that keep it inside the program's window, in any script.
    AlertBoxFit::SetMessage (*alertWindow, text, AlertBoxFit::WindowArea (programWindow));
    if (programWindow == nullptr)
        return;
    const auto placed = WindowPlacement::Over (alertWindow->getBounds(), programWindow->getScreenBounds(),
                                               { alertWindow->getWidth(), alertWindow->getHeight() });
    if (placed != alertWindow->getBounds())
        alertWindow->setBounds (placed);
}

void WorkerProgressWindow::LaunchOwningItself (std::unique_ptr<WorkerProgressWindow> window, WindowDoor* controller,
                                               juce::Thread::Priority priority)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    if (controller != nullptr)
        window->controllerWatch = std::make_unique<ControllerWatch> (*controller, *window);
    window.release()->launchThread (priority);
}

void WorkerProgressWindow::EndWithController()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (finished)
        return;   // its threadComplete runs now, and deletes it
    juce::Logger::writeToLog ("A progress window was still open as the controller ended; its worker is stopped and the window closed");
    controllerWatch.reset();
    stopTimer();
    RequestStop();
    // The worker's task uses the controller and the window's own members:
    // it ends here, while both are whole, before the window goes.
    worker->waitForThreadToExit (-1);
    if (alertWindow->isCurrentlyModal (false))
        alertWindow->exitModalState (0);
    alertWindow->setVisible (false);
    finished = true;
    delete this;
}

bool WorkerProgressWindow::runThread (juce::Thread::Priority priority)
{
    launchThread (priority);
    const NestedLoops::Scope loop;
    while (! finished)
    {
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (5))
        {
            // The program is quitting and no loop runs the timer any more:
            // the worker is asked to stop (within 100 ms) and waited for here.
            RequestStop();
            worker->waitForThreadToExit (-1);
            Finish();
        }
    }
    return ! stopping;
}

void WorkerProgressWindow::setProgress (double newProgress)
{
    progress = newProgress;
}

void WorkerProgressWindow::setStatusMessage (const juce::String& newStatusMessage)
{
    const juce::ScopedLock sl (messageLock);
    message = newStatusMessage;
}

bool WorkerProgressWindow::threadShouldExit() const
{
    return worker->threadShouldExit();
}

void WorkerProgressWindow::signalThreadShouldExit()
{
    worker->signalThreadShouldExit();
}

bool WorkerProgressWindow::IsWorkerRunning() const
{
    return worker->isThreadRunning();
}

void WorkerProgressWindow::threadComplete (bool) {}

void WorkerProgressWindow::RequestStop()
{
    if (stopping)
        return;
    stopping = true;
    stopRequestedAt = juce::Time::getMillisecondCounter();
    worker->signalThreadShouldExit();
    worker->notify();
    WorkerStopRequested();

    // The Cancel button has done its work: it goes, and the window says what
    // happens now. It stays modal, so nothing else starts meanwhile.
    for (auto* child : alertWindow->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setVisible (false);
    ShowMessage (stoppingText);
    progress = -1.0;   // how long the stop takes is not known: the bar shows it is busy
    shownProgress = -1.0;
    if (! alertWindow->isCurrentlyModal (false))
        alertWindow->enterModalState();
}

void WorkerProgressWindow::timerCallback()
{
    if (! worker->isThreadRunning())
    {
        Finish();
        return;   // (this may be deleted now)
    }

    // The Cancel button ends the alert window's modal state.
    if (! stopping && ! alertWindow->isCurrentlyModal (false))
        RequestStop();

    shownProgress = progress;
    if (stopping)
    {
        if (! slowStopLogged && juce::Time::getMillisecondCounter() - stopRequestedAt > (juce::uint32) kSlowStopLogMs)
        {
            slowStopLogged = true;
            juce::Logger::writeToLog ("A cancelled worker is still stopping after " + juce::String (kSlowStopLogMs) + " ms");
        }
        return;
    }
    const juce::ScopedLock sl (messageLock);
    ShowMessage (message);
}

void WorkerProgressWindow::Finish()
{
    stopTimer();
    // The worker has returned from its task: this waits for nothing.
    worker->waitForThreadToExit (-1);
    // Cancel pressed in the last moments of the task still counts.
    const bool cancelled = stopping || ! alertWindow->isCurrentlyModal (false);
    if (alertWindow->isCurrentlyModal (false))
        alertWindow->exitModalState (1);
    alertWindow->setVisible (false);
    finished = true;
    threadComplete (cancelled);
}
