#pragma once

#include "CloudPage.h"

// The login page: the e-mail address and password of the user's community
// account, and whether the login is kept over a restart.
class CloudLogin : public CloudPage,
                   private juce::Button::Listener,
                   private juce::TextEditor::Listener
{
public:
    static constexpr const char* kPageId = "CloudLogin";
    static constexpr const char* kCommunityUrl = "https://community.kestrov.com/";
    static constexpr juce::juce_wchar kPasswordCharacter = 0x2022;

    // replaced: the page this one takes the place of after a language
    // change; what the user typed and chose is kept.
    explicit CloudLogin (WindowDoor& controller, const CloudLogin* replaced = nullptr);
    ~CloudLogin() override;

    juce::TextEditor& GetEmailEditor() noexcept { return emailEditor; }
    juce::TextEditor& GetPasswordEditor() noexcept { return passwordEditor; }
    juce::ToggleButton& GetKeepLoggedIn() noexcept { return keepLoggedIn; }
    juce::Button& GetLoginButton() noexcept { return loginButton; }
    juce::Button& GetCancelButton() noexcept { return cancelButton; }
    bool IsEmailHintShown() const { return emailHint.isVisible(); }
    bool IsPasswordHintShown() const { return passwordHint.isVisible(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void UpdateHints();

    bool firstPaintDone = false;
    juce::TextEditor passwordEditor { {}, kPasswordCharacter };
    juce::TextEditor emailEditor;
    juce::TextButton loginButton;
    juce::TextButton cancelButton;
    juce::ToggleButton keepLoggedIn;
    juce::Label explanation, keepLabel, emailHint, passwordHint, link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudLogin)
};
