/*
 * Shows the login form and hands what was typed to the cloud operations. Changes by the user reach
 * UpdateHints through the editor's listener, while text set by the code is set silently and needs
 * a call to UpdateHints after it. One set of mouse handlers serves the page, the link and the two
 * hints, told apart by the event's component. A successful login or Cancel ends in ShowMainPage,
 * after which the page is gone.
 */
#include "CloudLogin.h"

CloudLogin::CloudLogin (WindowDoor& c, const CloudLogin* replaced)
    : CloudPage (c, kPageId)
{
    for (auto* editor : { &passwordEditor, &emailEditor })
    {
        editor->setMultiLine (false);
        editor->setFont (juce::Font (kFontHeight));
        editor->addListener (this);
        addAndMakeVisible (*editor);
    }
    loginButton.setButtonText (juce::translate ("Login"));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    for (auto* b : { (juce::Button*) &loginButton, (juce::Button*) &cancelButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }
    keepLoggedIn.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (keepLoggedIn);

    explanation.setText (juce::translate ("Please log in by using your Kestrov Community account. If you have forgotten your password, or you want to create a new account please click on address below."),
                         juce::dontSendNotification);
    explanation.setJustificationType (juce::Justification::centred);
    keepLabel.setText (juce::translate ("Keep me logged-in to the Kestrov Cloud"), juce::dontSendNotification);
    keepLabel.setJustificationType (juce::Justification::centredLeft);
    emailHint.setText (juce::translate ("Email Address"), juce::dontSendNotification);
    passwordHint.setText (juce::translate ("Password"), juce::dontSendNotification);
    link.setText (kCommunityUrl, juce::dontSendNotification);
    link.setJustificationType (juce::Justification::centred);
    for (auto* label : { &explanation, &keepLabel, &emailHint, &passwordHint, &link })
    {
        Style (*label);
        addAndMakeVisible (*label);
    }
    // The hints lie over the editors as placeholders; a click on one goes
    // to its editor.
    emailHint.setColour (juce::Label::textColourId, juce::Colours::grey);
    passwordHint.setColour (juce::Label::textColourId, juce::Colours::grey);
    for (auto* watched : { &link, &emailHint, &passwordHint })
        watched->addMouseListener (this, true);

    if (replaced != nullptr)
    {
        emailEditor.setText (replaced->emailEditor.getText(), false);
        passwordEditor.setText (replaced->passwordEditor.getText(), false);
        keepLoggedIn.setToggleState (replaced->keepLoggedIn.getToggleState(), juce::dontSendNotification);
        // The texts above were set without notifying, so the listener did not run and the hints
        // would still cover the copied text.
        UpdateHints();
    }
}

CloudLogin::~CloudLogin()
{
    for (auto* watched : { &link, &emailHint, &passwordHint })
        watched->removeMouseListener (this);
}

void CloudLogin::paint (juce::Graphics& g)
{
    CloudPage::paint (g);
    if (! firstPaintDone)
    {
        firstPaintDone = true;
        // Focus can only be taken by a component that is on screen, so the request is put off
        // until after the first paint. The safe pointer covers a page deleted before the message
        // is handled.
        juce::Component::SafePointer<juce::TextEditor> editor (&emailEditor);
        juce::MessageManager::callAsync ([editor] { if (editor != nullptr && editor->isShowing()) editor->grabKeyboardFocus(); });
    }
}

void CloudLogin::resized()
{
    // On a 600 x 400 page this leaves 520 x 360. The rows below use 234 of the height and end at y
    // 254, well above the buttons at y 348.
    auto area = PageArea().reduced (40, 20);
    explanation.setBounds (area.removeFromTop (70));
    link.setBounds (area.removeFromTop (30));
    area.removeFromTop (20);
    emailEditor.setBounds (area.removeFromTop (30));
    // Read from the editor's bounds, so the editor must be placed first. The hint covers only the
    // left 200 pixels; the rest of the field takes clicks directly.
    emailHint.setBounds (emailEditor.getBounds().withWidth (200));
    area.removeFromTop (12);
    passwordEditor.setBounds (area.removeFromTop (30));
    passwordHint.setBounds (passwordEditor.getBounds().withWidth (200));
    area.removeFromTop (12);
    auto row = area.removeFromTop (30);
    keepLabel.setBounds (row.removeFromLeft (320));
    keepLoggedIn.setBounds (row.removeFromLeft (40));
    PlaceButtons (cancelButton, loginButton);
}

void CloudLogin::textEditorTextChanged (juce::TextEditor&)
{
    UpdateHints();
}

void CloudLogin::UpdateHints()
{
    emailHint.setVisible (emailEditor.getText().isEmpty());
    passwordHint.setVisible (passwordEditor.getText().isEmpty());
}

void CloudLogin::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        ShowMainPage();
        return;
    }
    if (button != &loginButton)
        return;

    // The trimmed texts are written back so the fields show exactly what is sent. A field holding
    // only blanks becomes empty here, and its hint comes back.
    const auto email = emailEditor.getText().trim();
    const auto password = passwordEditor.getText().trim();
    emailEditor.setText (email, false);
    passwordEditor.setText (password, false);
    UpdateHints();

    // With other outcomes the page stays open with its texts for another try. Nothing may follow
    // ShowMainPage, which deletes the page.
    if (operations.LogIn (email, password, keepLoggedIn.getToggleState()) == CloudOperations::LoginOutcome::loggedIn)
        ShowMainPage();
}

void CloudLogin::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &link)
        juce::URL (kCommunityUrl).launchInDefaultBrowser();
    else if (e.eventComponent == &emailHint)
        emailEditor.grabKeyboardFocus();
    else if (e.eventComponent == &passwordHint)
        passwordEditor.grabKeyboardFocus();
}

void CloudLogin::mouseEnter (const juce::MouseEvent& e)
{
    // Entering the page itself or a hint also arrives here and counts as not over the link, which
    // puts the plain font back.
    const bool overLink = e.eventComponent == &link;
    link.setMouseCursor (overLink ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    link.setFont (juce::Font (14.0f, overLink ? juce::Font::underlined : juce::Font::plain));
}

void CloudLogin::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &link)
        setMouseCursor (juce::MouseCursor::NormalCursor);
}
