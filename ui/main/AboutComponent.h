#pragma once

#include "AskingPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct CloudAddresses;
class WindowDoor;

// The about box: the product's name, the program's version with the answer
// of the cloud's newest-version check, and the product page's address, over
// a picture. The check runs off the message thread: a silent cloud never
// keeps the box from opening or the program from answering.
class AboutComponent : public juce::Component,
                       public AskingPage
{
public:
    static constexpr const char* kTitle = "About TQX";
    static constexpr int kWidth = 484;
    static constexpr int kHeight = 438;
    static constexpr int kPictureHeight = 435;
    static constexpr const char* kProductName = "Kestrov Quillmont";
    static constexpr const char* kProductPage = "www.kestrov.com/tqx";

    // How the version line ends for the two answers of the check ("yes",
    // "no" or "" for no answer): a newer version at the first answer,
    // up to date when the second says no, no connection otherwise.
    static juce::String StatusFor (const juce::String& firstAnswer, const juce::String& secondAnswer);
    // The whole version line.
    static juce::String VersionLine (const juce::String& version, const juce::String& status);

    // The version check asks the cloud the controller talks to.
    explicit AboutComponent (WindowDoor& controller);
    // Without a controller (or without its cloud) no check is made.
    AboutComponent (const juce::String& version, const CloudAddresses* cloud);
    ~AboutComponent() override;

    juce::Label& GetTitleLabel() noexcept { return title; }
    juce::Label& GetVersionLabel() noexcept { return version; }
    juce::Label& GetLinkLabel() noexcept { return link; }
    bool IsCheckDone() const noexcept { return checkDone; }
    // The cloud's answer while it is still to come.
    int GetUnansweredQuestions() const override { return check != nullptr && ! checkDone ? 1 : 0; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void StartCheck (const CloudAddresses& addresses);
    void DrawPicture (juce::Graphics&, juce::Rectangle<float> area) const;

    struct Check;
    juce::String versionText;
    juce::Label title, version, link;
    std::unique_ptr<juce::Drawable> logo;
    std::unique_ptr<Check> check;
    bool checkDone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
