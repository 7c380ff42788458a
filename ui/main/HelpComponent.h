#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The help window's content: a column of topic buttons, a short text and an
// area where two topics play a tutorial video. This platform's framework
// plays no video: a video topic says so in the area and in a message box,
// the way a file that cannot be loaded does. "Close" closes the window.
class HelpComponent : public juce::Component,
                      private juce::Button::Listener
{
public:
    static constexpr const char* kTitle = "TQX Help";
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr const char* kLoadFailedTitle = "Couldn't load the file!";
    static constexpr const char* kLayoutVideo = "TQXv4 Layout.wmv";
    static constexpr const char* kGroupVideo = "TQXv4 Group.wmv";

    // The page number has no effect; the layout page passes 1.
    explicit HelpComponent (int page);
    ~HelpComponent() override;

    // The folder the tutorial videos are read from: "Tutorials" beside the program.
    static juce::File GetTutorialFolder();
    // Why the video cannot play; an empty text when it can.
    static juce::String LoadVideo (const juce::File& file);

    // The area of the video topic shown last; null before one was clicked.
    juce::Component* GetVideoArea() const noexcept { return video.get(); }
    juce::TextButton* FindTopic (const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void PlayVideo (const char* fileName);

    juce::TextButton closeButton, placement, cabling, layout, group, trimora, sybrel, quorvel;
    juce::Label information;
    std::unique_ptr<juce::Component> video;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpComponent)
};
