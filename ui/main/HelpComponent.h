#pragma once

#include "ManualMarkdown.h"
#include "SizedPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The help window's content: a column of topic buttons and the program's
// manual (built in), which opens at its beginning and reads as text
// (headings, lists and emphasis in their fonts); a topic shows its part of
// it. A paragraph the language translates (the one on storing settings in
// the loudspeakers) reads in the user's language, where the manual has it. Where a tutorial video was installed beside the program,
// the Layout and Group topics show it instead; this platform's framework
// plays no video, which the area and a message box then say. "Close" closes
// the window.
class HelpComponent : public juce::Component,
                      public SizedPage,
                      private juce::Button::Listener
{
public:
    static constexpr const char* kTitle = "TQX Help";
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    // The topic buttons and the close button below them; the text scrolls.
    static constexpr int kMinimumWidth = 520, kMinimumHeight = 500;
    juce::Point<int> GetMinimumSize() const override { return { kMinimumWidth, kMinimumHeight }; }
    static constexpr const char* kLoadFailedTitle = "Couldn't load the file!";
    static constexpr const char* kLayoutVideo = "TQXv4 Layout.wmv";
    static constexpr const char* kGroupVideo = "TQXv4 Group.wmv";
    static constexpr const char* kManualResource = "TQX4Manual_md";

    // The built-in manual as written (Markdown), and as the window shows it:
    // the whole, or the part under a topic's heading ("## Layout"), without
    // the markers; empty when the manual has no such part.
    static juce::String ManualText();
    static std::vector<ManualMarkdown::Block> ManualBlocks();
    static std::vector<ManualMarkdown::Block> TopicBlocks (const juce::String& topic);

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
    const juce::TextEditor& GetManualView() const noexcept { return manual; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void PlayVideo (const char* fileName);
    void ShowTopic (const juce::String& topic);
    void ShowBlocks (const std::vector<ManualMarkdown::Block>& blocks);

    juce::TextButton closeButton, placement, cabling, layout, group, trimora, sybrel, quorvel;
    juce::TextEditor manual;
    std::unique_ptr<juce::Component> video;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpComponent)
};
