#pragma once

#include "TQXv4Application.h"

#include "ui/main/MainComponent.h"

#include <functional>

class UserSettings;

// The main window: the program's own title bar with its icon and the title at
// the left, the main component as content, resizable with a corner at the
// bottom right, placed where it was last time when that is still on a display.
class TQXv4Application::MainWindow : public juce::DocumentWindow
{
public:
    // pages: what the main component shows and hands to its pages.
    MainWindow (const juce::String& title, MainController& controller, UserSettings& settings, MainComponent::Pages pages,
                std::function<void()> quit);
    ~MainWindow() override;

    // Places the window at the bounds saved in the settings, or centres it.
    void RestoreBounds();
    // Stores the window's size and position in the settings.
    void StoreBounds();
    // Keeps the window at least as large as the page shown needs.
    void ApplyMinimumSize();

    MainComponent& GetMainComponent() const noexcept { return *main; }

    void closeButtonPressed() override;
    void activeWindowStatusChanged() override;
    // A size forced from outside (a window manager, a script) below the
    // minimum is put back to the minimum: the limits alone only hold the
    // user's own dragging.
    void resized() override;

private:
    static constexpr int kMaximumSide = 1 << 15;

    MainController& controller;
    UserSettings& settings;
    std::function<void()> quit;
    MainComponent* main = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
