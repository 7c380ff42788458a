/*
 * Builds the main window around a MainComponent and keeps its size and place in order. The
 * constructor sets the content, then the limits, then the saved bounds, and only then shows the
 * window. Page changes renew the limits, and resized corrects sizes that got past them. Closing
 * goes through the main component, whose callback stores the bounds before it quits.
 */
#include "MainWindow.h"

#include "controller/core/MainController.h"
#include "resources/EmbeddedData.h"
#include "shell/UserSettings.h"
#include "ui/main/WindowPlacement.h"
#include "ui/main/XDesktop.h"

namespace
{
juce::Image LoadImage (const char* resourceName)
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource (resourceName, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

// This is the bounding box of the displays, so it can cover places on none of them: 1920x1080 with
// 1280x720 to its right gives 3200x1080, with an empty strip 360 high under the smaller one.
juce::Rectangle<int> AllUserAreas()
{
    juce::Rectangle<int> all;
    for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
        all = all.isEmpty() ? display.userArea : all.getUnion (display.userArea);
    return all;
}
}

TQXv4Application::MainWindow::MainWindow (const juce::String& title, MainController& c, UserSettings& s,
                                          MainComponent::Pages pages, std::function<void()> q)
    : juce::DocumentWindow (title,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons, true),
      controller (c), settings (s), quit (std::move (q))
{
    setUsingNativeTitleBar (false);
    setIcon (LoadImage (kIconResource));
    setTitleBarTextCentred (false);

    main = new MainComponent (controller, settings.Get(), std::move (pages), quit);
    // The window now owns and deletes the component; main is just a pointer to it. The second
    // argument fits the window to the content, the size RestoreBounds later starts from.
    setContentOwned (main, true);

    setResizable (true, true);
    main->onPageChanged = [this] { ApplyMinimumSize(); };
    ApplyMinimumSize();
    RestoreBounds();
    setVisible (true);
    XDesktop::WatchKeyPresses (getWindowHandle());
}

TQXv4Application::MainWindow::~MainWindow()
{
    // The callback captures this window, so it is cut off before the content is deleted.
    main->onPageChanged = nullptr;
    clearContentComponent();
}

void TQXv4Application::MainWindow::RestoreBounds()
{
    const auto current = getBounds();
    const auto saved = settings.GetWindowBounds ({ current.getX(), current.getY(), current.getWidth(), current.getHeight() });
    const auto placement = WindowPlacement::Decide ({ saved.x, saved.y, saved.width, saved.height }, current, AllUserAreas());
    if (placement.centred)
        centreWithSize (placement.bounds.getWidth(), placement.bounds.getHeight());
    else
        setBounds (placement.bounds);
}

void TQXv4Application::MainWindow::ApplyMinimumSize()
{
    // Smaller than this, buttons of the main page shrink to slivers or vanish.
    const auto minimum = main->GetMinimumSize();
    // The limits apply to the whole window, the page's minimum to the content alone. With borders
    // of 4 at each side, 800 becomes 808.
    const auto border = getContentComponentBorder();
    setResizeLimits (minimum.x + border.getLeftAndRight(), minimum.y + border.getTopAndBottom(),
                     kMaximumSide, kMaximumSide);
}

void TQXv4Application::MainWindow::StoreBounds()
{
    settings.SetWindowBounds ({ getX(), getY(), getWidth(), getHeight() });
}

void TQXv4Application::MainWindow::closeButtonPressed()
{
    // The answer may come after the window is gone, so the callback checks a safe pointer instead
    // of capturing this.
    juce::Component::SafePointer<MainWindow> self (this);
    main->CloseButtonPressed ([self]
    {
        if (self == nullptr)
            return;
        self->StoreBounds();
        if (self->quit != nullptr)
            self->quit();
    });
}

void TQXv4Application::MainWindow::activeWindowStatusChanged()
{
    repaint();
    // Key presses are watched on the window the user types into; the window
    // may be a new one after the framework rebuilt it.
    XDesktop::WatchKeyPresses (getWindowHandle());
}

void TQXv4Application::MainWindow::resized()
{
    juce::DocumentWindow::resized();
    auto* limits = getConstrainer();
    if (limits == nullptr || isFullScreen() || isMinimised())
        return;
    // Only the side that is too small grows: with a minimum of 800x600, 500x700 becomes 800x700.
    const int width = juce::jmax (getWidth(), limits->getMinimumWidth());
    const int height = juce::jmax (getHeight(), limits->getMinimumHeight());
    if (width == getWidth() && height == getHeight())
        return;
    juce::Component::SafePointer<MainWindow> self (this);
    // Posted, so that the size is not changed again inside this resize. The posted setSize calls
    // resized once more, which finds the minimum met and stops.
    juce::MessageManager::callAsync ([self, width, height]
    {
        if (self != nullptr)
            self->setSize (width, height);
    });
}
