#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class WindowDoor;

// Stands in the main window for a page that is not built yet and says so.
// The main page's stand-in also lists the loudspeakers the controller has
// found, from the copy of the setup the controller publishes, so the network can be watched
// before the main control page exists.
class PlaceholderPage : public juce::Component,
                        private juce::ChangeListener
{
public:
    // controller may be null: the page then shows no loudspeakers.
    PlaceholderPage (const juce::String& componentId, const juce::String& pageName, WindowDoor* controller);
    ~PlaceholderPage() override;

    // What the page says, line by line, as shown.
    juce::StringArray GetLines() const;

    void paint (juce::Graphics&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void Refresh();

    WindowDoor* const controller;
    juce::String pageName;
    juce::StringArray loudspeakerLines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderPage)
};
