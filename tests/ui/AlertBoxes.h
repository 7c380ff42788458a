#pragma once

// Message boxes and progress windows on the screen, found and answered the
// way a user would: by their title and by pressing their buttons.

#include "support/WaitFor.h"
#include "ui/main/AlertBoxFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// The visible box (or progress window) with the given title.
inline juce::AlertWindow* FindAlertWindow (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (AlertBoxFit::ReadableTitle (alert->getName()) == title && alert->isVisible())
                return alert;
    return nullptr;
}

// What the box says: the framework keeps it for screen readers as "title. message".
inline juce::String MessageOf (const juce::AlertWindow& alert)
{
    return alert.getDescription().fromFirstOccurrenceOf (AlertBoxFit::ReadableTitle (alert.getName()) + ". ", false, false);
}

inline juce::Button* FindButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* inner = FindButton (*child, text))
            return inner;
    }
    return nullptr;
}

// Presses a button of the box with the given title as soon as the box shows
// one with that text; records what the box said.
class BoxAnswerer : private juce::Timer
{
public:
    BoxAnswerer (juce::String titleToWaitFor, juce::String buttonToPress)
        : title (std::move (titleToWaitFor)), button (std::move (buttonToPress))
    {
        startTimer (10);
    }

    std::atomic<bool> pressed { false };
    juce::String message;
    // Runs once the box shows, just before the button is pressed: what a
    // test changes while the program waits for the user.
    std::function<void()> beforePress;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow (title);
        if (alert == nullptr)
            return;
        if (auto* b = FindButton (*alert, button))
        {
            stopTimer();
            message = MessageOf (*alert);
            if (beforePress)
                beforePress();
            pressed = true;
            b->triggerClick();
        }
    }

    juce::String title, button;
};

// What a box said before it was closed.
struct ClosedBox
{
    bool shown = false;
    juce::String message;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
};

// Runs the message loop until a box with the title shows, then closes it.
// Not shown by the deadline (one only a fault reaches): shown stays false.
inline ClosedBox WaitForBoxAndClose (const juce::String& title)
{
    ClosedBox result;
    if (! PumpUntilTrue ([&] { return FindAlertWindow (title) != nullptr; }, "a box"))
        return result;
    juce::Component::SafePointer<juce::AlertWindow> alert (FindAlertWindow (title));
    result.shown = true;
    result.message = MessageOf (*alert);
    result.icon = alert->getAlertType();
    alert->exitModalState (0);
    // This box goes once the loop has run its modal end (another may follow).
    PumpUntilTrue ([&] { return alert == nullptr || ! alert->isVisible(); }, "the box to close");
    return result;
}
