#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's file chooser: the framework's own dialog box (the same on
// every desktop, in the program's language), placed over the program's
// window rather than in the middle of the screen. Message thread only.
class FileChooserDialog
{
public:
    // The framework's own size for a chooser without a preview.
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 500;

    // save: a save dialog (a file name to type, "New Folder"), without its
    // own question before overwriting (the callers ask theirs).
    FileChooserDialog (const juce::String& title, const juce::File& start, const juce::String& pattern, bool save);

    // Over the window given (the program's window when none), inside it.
    void PlaceOver (const juce::Component* programWindow);
    // Shows the dialog over the program's window and waits for the user;
    // the file chosen, or none when cancelled.
    juce::File Run();

    juce::FileChooserDialogBox& GetBox() noexcept { return box; }
    juce::FileBrowserComponent& GetBrowser() noexcept { return browser; }

private:
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;

    JUCE_DECLARE_NON_COPYABLE (FileChooserDialog)
};
