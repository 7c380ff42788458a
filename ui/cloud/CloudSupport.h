#pragma once

#include "CloudPage.h"

#include <functional>

// The support request: a description of up to 1000 characters, the open
// setup attached or not, and one picture of the listening room.
class CloudSupport : public CloudPage,
                     private juce::Button::Listener,
                     private juce::TextEditor::Listener
{
public:
    static constexpr const char* kPageId = "CloudSupport";
    static constexpr const char* kNoPath = "NoPath";

    // replaced: the page this one takes the place of after a language
    // change; the description, the attachments and the image chooser are kept.
    explicit CloudSupport (WindowDoor& controller, const CloudSupport* replaced = nullptr);
    ~CloudSupport() override;

    // Asks the user for a picture; an empty file when they cancel. The
    // platform's file dialog unless a test puts its own chooser here.
    std::function<juce::File()> chooseImage;

    // A click on the image area: choose a picture (only while none is chosen).
    void ChooseImage();

    juce::TextEditor& GetProblemEditor() noexcept { return problemEditor; }
    juce::ToggleButton& GetAttachSetupToggle() noexcept { return attachSetup; }
    juce::Button& GetSendButton() noexcept { return sendButton; }
    juce::Button& GetCancelButton() noexcept { return cancelButton; }
    juce::Button& GetRemoveImageButton() noexcept { return removeImageButton; }
    juce::Component& GetImageArea() noexcept { return imageArea; }
    juce::String GetCounterText() const { return counter.getText(); }
    bool IsPlaceholderShown() const { return placeholder.isVisible(); }
    bool IsImageAttached() const noexcept { return imageAttached; }
    const juce::String& GetImagePath() const noexcept { return imagePath; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void Send();
    void RemoveImage();
    static juce::Image MakeDefaultImage();

    juce::ToggleButton attachSetup;
    juce::Label imageLabel;
    juce::Component imageArea;
    juce::TextEditor problemEditor;
    juce::Label counter;
    juce::TextButton cancelButton, sendButton, removeImageButton;
    juce::Label setupLabel, placeholder;

    juce::Image defaultImage, shownImage;
    bool imageAttached = false;
    juce::String imagePath { kNoPath };
    bool firstPaintDone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudSupport)
};
