/*
 * Wraps the framework's file browser in its dialog box, places it over the program's window, and
 * runs it modally until the user has chosen or cancelled.
 */
#include "FileChooserDialog.h"

#include "NestedLoops.h"
#include "PopUpWindows.h"
#include "WindowPlacement.h"

namespace
{
    int BrowserFlags (bool save)
    {
        return (save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
             | juce::FileBrowserComponent::canSelectFiles;
    }
}

// The browser is given a pointer to the filter and the box a reference to the browser, so the
// members must stay declared in this order.
FileChooserDialog::FileChooserDialog (const juce::String& title, const juce::File& start, const juce::String& pattern, bool save)
    : filter (pattern, {}, {}),
      browser (BrowserFlags (save), start, &filter, nullptr),
      box (title, {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
{
}

void FileChooserDialog::PlaceOver (const juce::Component* programWindow)
{
    if (programWindow == nullptr)
        programWindow = Utils::ProgramWindow();
    const juce::Rectangle<int> size (kWidth, kHeight);
    // With no window to go by, the box is centred on the screen.
    if (programWindow == nullptr)
    {
        box.centreWithSize (size.getWidth(), size.getHeight());
        return;
    }
    box.setBounds (WindowPlacement::CentredOver (size, programWindow->getScreenBounds()));
}

juce::File FileChooserDialog::Run()
{
    PlaceOver (nullptr);
    const NestedLoops::Scope loop;
    const bool chosen = box.runModalLoop() != 0;
    box.setVisible (false);
    // The browser may still hold a selection after a cancel, so the loop's result is tested first.
    if (! chosen)
        return {};
    return browser.getNumSelectedFiles() > 0 ? browser.getSelectedFile (0) : juce::File();
}
