#include "PopUpWindows.h"

#include "NestedLoops.h"
#include "SizedPage.h"
#include "WindowPlacement.h"

namespace
{
std::vector<juce::Component::SafePointer<WindowWrapper>>& WindowList()
{
    static std::vector<juce::Component::SafePointer<WindowWrapper>> list;
    return list;
}

juce::Rectangle<int> MainDisplayUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return {};
}

// Where a call-out may lie in a window: over what the window shows, never
// over its title bar and the buttons in it.
juce::Rectangle<int> CallOutRoom (const juce::Component& window)
{
    if (const auto* framed = dynamic_cast<const juce::ResizableWindow*> (&window))
        if (const auto* content = framed->getContentComponent())
            return content->getScreenBounds();
    return window.getScreenBounds();
}

// The size a pop-up window may be cut down to: what its content needs
// (a SizedPage says so) with the window's frame; its own size for content
// that does not say.
juce::Point<int> SmallestOf (juce::ResizableWindow& window, juce::Point<int> otherwise)
{
    if (const auto* sized = dynamic_cast<const SizedPage*> (window.getContentComponent()))
        return sized->GetMinimumSize() + juce::Point<int> (window.getContentComponentBorder().getLeftAndRight(),
                                                           window.getContentComponentBorder().getTopAndBottom());
    return otherwise;
}

juce::String KeyOf (const juce::Component* content)
{
    if (const auto* single = dynamic_cast<const SingleWindowContent*> (content))
        return single->GetWindowKey();
    return {};
}
}

WindowWrapper::WindowWrapper (std::unique_ptr<juce::Component> content, const juce::String& title, juce::Colour background)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, true)
{
    setContentOwned (content.release(), false);
}

void WindowWrapper::closeButtonPressed()
{
    // Code of its content may be waiting below a box it opened (a store's
    // progress from its dialog): the window goes once that box has gone.
    juce::Component::SafePointer<WindowWrapper> self (this);
    NestedLoops::WhenNoneRuns ([self]
    {
        if (self != nullptr)
            delete self.getComponent();
    });
}

namespace Utils
{
juce::Point<int> PopUpPosition (const juce::Component* activeWindow, juce::Rectangle<int> mainDisplayUserArea)
{
    const auto origin = activeWindow != nullptr ? activeWindow->getScreenPosition() : mainDisplayUserArea.getPosition();
    return origin.translated (kPopUpOffset, kPopUpOffset);
}

WindowWrapper* ShowInWindow (std::unique_ptr<juce::Component> content, const juce::String& title, int width)
{
    if (content == nullptr)
        return nullptr;

    const auto key = KeyOf (content.get());
    if (key.isNotEmpty())
    {
        for (auto& window : WindowList())
        {
            if (window != nullptr && KeyOf (window->getContentComponent()) == key)
            {
                window->toFront (true);
                return window.getComponent();
            }
        }
    }

    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    auto* window = new WindowWrapper (std::move (content), juce::translate (title), background);

    auto* programWindow = ProgramWindow();
    const auto position = PopUpPosition (programWindow, MainDisplayUserArea());
    const juce::Rectangle<int> wanted (position.x, position.y, width, kPopUpHeight);
    // Content that does not say how small it may be keeps its size.
    const auto smallest = SmallestOf (*window, wanted.getBottomRight() - wanted.getPosition());
    window->setBounds (WindowPlacement::Over (wanted, PopUpArea (programWindow), smallest));
    window->setResizable (true, false);
    window->setUsingNativeTitleBar (false);
    window->setFullScreen (false);
    window->setVisible (true);

    WindowList().emplace_back (window);
    return window;
}

juce::DialogWindow* LaunchDialog (std::unique_ptr<juce::Component> content, const juce::String& title, int width, int height)
{
    if (content == nullptr)
        return nullptr;

    content->setSize (width, height);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate (title);
    // The content paints its own background.
    options.dialogBackgroundColour = juce::Colour (0x00000000);
    options.content.setOwned (content.release());
    options.componentToCentreAround = ProgramWindow();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // The dialog sizes itself to the content and adds its title bar above;
    // it is cut down only as far as its content allows (a SizedPage), any
    // other is moved, never cut.
    auto* dialog = options.launchAsync();
    if (dialog != nullptr)
        dialog->setBounds (WindowPlacement::Over (dialog->getBounds(), PopUpArea (options.componentToCentreAround),
                                                  SmallestOf (*dialog, { dialog->getWidth(), dialog->getHeight() })));
    return dialog;
}

juce::CallOutBox& ShowCallOut (std::unique_ptr<juce::Component> panel, juce::Rectangle<int> target, const juce::Component& opener)
{
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (panel), target, nullptr);
    // The framework keeps a box on the screen; here it stays over the
    // program's window, where the user looks, and leaves the page's own
    // buttons free where it can.
    auto* window = opener.getTopLevelComponent();
    if (window != nullptr && window != &opener)
    {
        const auto area = CallOutRoom (*window);
        box.updatePosition (target, WindowPlacement::CallOutArea (target, { box.getWidth(), box.getHeight() }, area));
        box.setBounds (WindowPlacement::Over (box.getBounds(), area));
    }
    // Escape closes the box as a click outside does (the box hears every
    // key while it is up), also while the user types in one of its text
    // fields: a field lets Escape and Return go on to the box.
    std::function<void (juce::Component&)> passKeysOn = [&passKeysOn] (juce::Component& c)
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            editor->setEscapeAndReturnKeysConsumed (false);
        for (auto* child : c.getChildren())
            passKeysOn (*child);
    };
    passKeysOn (box);
    return box;
}

juce::Rectangle<int> PopUpArea (const juce::Component* programWindow)
{
    if (programWindow == nullptr)
        return MainDisplayUserArea();
    auto area = CallOutRoom (*programWindow->getTopLevelComponent());
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (area))
        area = area.getIntersection (display->userArea);
    return area;
}

juce::Component* ProgramWindow()
{
    // A message box belongs over a window of the program, not over another box.
    auto isWindow = [] (juce::TopLevelWindow* w)
    {
        return w != nullptr && w->isVisible() && dynamic_cast<juce::AlertWindow*> (w) == nullptr;
    };
    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow(); isWindow (active))
        return active;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = juce::TopLevelWindow::getTopLevelWindow (i); isWindow (w))
            return w;
    return nullptr;
}

void CloseAllWindows()
{
    // Taken out first: a window's content may open or close windows while it goes.
    auto windows = std::move (WindowList());
    WindowList().clear();
    for (auto& window : windows)
        if (window != nullptr)
            delete window.getComponent();
    WindowList().shrink_to_fit();
}

void CloseWindowAfterClick (juce::Component& content, std::function<void()> afterwards)
{
    juce::Component::SafePointer<juce::Component> window (content.getParentComponent() != nullptr ? content.getTopLevelComponent() : nullptr);
    if (window == nullptr || window.getComponent() == &content)
        return;
    juce::MessageManager::callAsync ([window, afterwards = std::move (afterwards)]
    {
        if (auto* w = dynamic_cast<WindowWrapper*> (window.getComponent()))
            delete w;
        if (afterwards != nullptr)
            afterwards();
    });
}

const std::vector<juce::Component::SafePointer<WindowWrapper>>& GetWindowList()
{
    return WindowList();
}
}
