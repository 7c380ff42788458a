#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class WindowDoor;

// A modal progress window over a worker thread, with one rule for Cancel:
// the worker is asked to stop (its threadShouldExit turns true and every
// cloud request it has in flight breaks off), the window says it is stopping
// and keeps answering, and it closes once the worker has ended by itself.
// The window never kills its worker and the message thread never waits for
// it: the end is noticed by a timer.
//
// A worker must look at threadShouldExit at least every 100 ms; a call that
// cannot be broken off runs where its end does not matter (detached, its
// result dropped), never on the worker itself.
class WorkerProgressWindow : private juce::Timer
{
public:
    static constexpr int kPollMs = 50;
    // After this long without the worker ending, a line says so in the log
    // (once); the window keeps waiting.
    static constexpr int kSlowStopLogMs = 2000;

    // The window opens centred over componentToCentreAround, or over the
    // program's window (Utils::ProgramWindow) when none is given, and stays
    // inside it as its texts change its size (WindowPlacement::Over, never
    // cut: its layout is made for its size).
    WorkerProgressWindow (const juce::String& title, bool hasProgressBar, bool hasCancelButton,
                          const juce::String& cancelButtonText = {}, juce::Component* componentToCentreAround = nullptr);
    ~WorkerProgressWindow() override;

    // Starts the worker and shows the window modally; returns at once.
    void launchThread (juce::Thread::Priority priority = juce::Thread::Priority::normal);

    // Starts the worker and runs a modal loop until the window has closed;
    // false when the user cancelled.
    bool runThread (juce::Thread::Priority priority = juce::Thread::Priority::normal);

    // From the worker.
    void setProgress (double newProgress);
    void setStatusMessage (const juce::String& newStatusMessage);
    bool threadShouldExit() const;
    // Asks the worker to stop without changing the window (the window's own
    // Cancel does this and more).
    void signalThreadShouldExit();

    // The worker's task.
    virtual void run() = 0;
    // On the message thread once the worker has ended; the window is hidden.
    // userPressedCancel tells whether Cancel was pressed. The window may
    // delete itself here.
    virtual void threadComplete (bool userPressedCancel);

    juce::AlertWindow* getAlertWindow() const noexcept { return alertWindow.get(); }
    bool IsStopping() const noexcept { return stopping; }
    bool IsWorkerRunning() const;

    // What the window shows while its worker stops.
    static constexpr const char* kStoppingText = "Stopping...";
    // A window whose worker stops in a way worth telling says so instead.
    void SetStoppingText (const juce::String& text) { stoppingText = text; }

    // Asks the worker to stop as Cancel does (for a window closed another way).
    void RequestStop();

    // Starts the worker and shows the window, which owns itself from here
    // on: its threadComplete deletes it. A window that refers to the
    // controller must not outlive it: should the controller start to go
    // while the window is up, the worker is asked to stop and waited for,
    // and the window is deleted there, its outcome dropped (threadComplete
    // is not called). Nothing of the window, its timers or its worker
    // touches the controller afterwards. Message thread only.
    static void LaunchOwningItself (std::unique_ptr<WorkerProgressWindow> window, WindowDoor* controller,
                                    juce::Thread::Priority priority = juce::Thread::Priority::normal);

protected:
    // On the message thread as the worker is asked to stop (Cancel, or the
    // window ending with the controller): a worker waiting in a call that
    // threadShouldExit does not reach is broken off here.
    virtual void WorkerStopRequested() {}

private:
    class Worker;
    class ControllerWatch;

    // The controller the window refers to is going.
    void EndWithController();

    // Cancel takes effect at the click, not at the next look of the timer.
    struct CancelListener final : juce::Button::Listener
    {
        explicit CancelListener (WorkerProgressWindow& w) : window (w) {}
        void buttonClicked (juce::Button*) override { window.RequestStop(); }
        WorkerProgressWindow& window;
    };

    void timerCallback() override;
    void Finish();
    // Shows the text, and keeps the window (which grows with its text, about
    // its centre) inside the program's window where it fits, over it from its
    // left and top edges where it is larger.
    void ShowMessage (const juce::String& text);

    juce::Component::SafePointer<juce::Component> programWindow;
    std::unique_ptr<juce::AlertWindow> alertWindow;
    std::unique_ptr<Worker> worker;
    std::unique_ptr<ControllerWatch> controllerWatch;
    CancelListener cancelListener { *this };
    double shownProgress = 0.0;             // what the bar reads, message thread only
    std::atomic<double> progress { 0.0 };   // what the worker set
    juce::CriticalSection messageLock;
    juce::String message;
    std::atomic<bool> stopping { false };
    juce::String stoppingText { juce::translate (kStoppingText) };
    bool slowStopLogged = false;
    bool finished = false;
    juce::uint32 stopRequestedAt = 0;

    JUCE_DECLARE_NON_COPYABLE (WorkerProgressWindow)
};
