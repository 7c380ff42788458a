/*
 * Collects a problem text, the choice to attach the setup and an optional picture, and sends them
 * as a support request. imageAttached decides whether there is a picture: it opens or blocks the
 * chooser, picks the cursor and decides whether imagePath is sent, so ChooseImage and RemoveImage
 * change it together with the shown image and the remove button. Editor changes drive the counter
 * and the placeholder. The page closes on Cancel or once the message counts as sent; otherwise it
 * stays with its content.
 */
#include "CloudSupport.h"

#include "controller/window/WindowDoor.h"
#include "controller/cloud/SupportRequestRules.h"

namespace R = SupportRequestRules;

CloudSupport::CloudSupport (WindowDoor& c, const CloudSupport* replaced)
    : CloudPage (c, kPageId)
{
    attachSetup.setToggleState (true, juce::dontSendNotification);
    imageLabel.setText (juce::translate ("Attach an image from your listening environment (max 15MB)."), juce::dontSendNotification);
    problemEditor.setMultiLine (true, true);
    problemEditor.setReturnKeyStartsNewLine (true);
    problemEditor.setScrollbarsShown (true);
    problemEditor.setCaretVisible (true);
    problemEditor.setPopupMenuEnabled (true);
    // The editor itself enforces the limit that the counter shows, so Send has no length check of
    // its own.
    problemEditor.setInputRestrictions (R::kMaxProblemLength);
    problemEditor.setFont (juce::Font (kFontHeight));
    problemEditor.addListener (this);
    counter.setText ("0/" + juce::String (R::kMaxProblemLength), juce::dontSendNotification);
    counter.setJustificationType (juce::Justification::centred);
    cancelButton.setButtonText (juce::translate ("Cancel"));
    sendButton.setButtonText (juce::translate ("Send"));
    removeImageButton.setButtonText ("X");
    setupLabel.setText (juce::translate ("Attach current setup file with this request."), juce::dontSendNotification);
    placeholder.setText (juce::translate ("Problem Description"), juce::dontSendNotification);
    placeholder.setColour (juce::Label::textColourId, juce::Colours::grey);

    for (auto* label : { &imageLabel, &counter, &setupLabel, &placeholder })
        Style (*label);
    // The counter is left out, as it keeps the centred text set above.
    for (auto* label : { &setupLabel, &imageLabel, &placeholder })
        label->setJustificationType (juce::Justification::centredLeft);

    // In this order, so the later ones lie above the earlier where they overlap.
    addAndMakeVisible (attachSetup);
    addAndMakeVisible (imageLabel);
    addAndMakeVisible (imageArea);
    addAndMakeVisible (problemEditor);
    addAndMakeVisible (counter);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (sendButton);
    // Added hidden and after imageArea, so that once shown it lies above the picture's corner and
    // gets the clicks there.
    addChildComponent (removeImageButton);
    removeImageButton.setEnabled (false);
    addAndMakeVisible (setupLabel);
    addAndMakeVisible (placeholder);

    for (auto* b : { &cancelButton, &sendButton, &removeImageButton })
        b->addListener (this);
    // The casts give the list a single pointer type, without which the loop does not compile.
    for (auto* watched : { &imageArea, (juce::Component*) &placeholder, (juce::Component*) &removeImageButton })
        watched->addMouseListener (this, true);

    defaultImage = MakeDefaultImage();
    // Both now share the same pixels, and paint relies on that to tell that no picture of the
    // user's is shown.
    shownImage = defaultImage;

    // Held as a function so that another way of choosing can take its place. An empty file means
    // the user cancelled. This one captures nothing, so a replacing page can copy it without
    // pointing back to the old page.
    chooseImage = []
    {
        juce::FileChooser chooser (juce::translate ("Select an Image"),
                                   juce::File::getSpecialLocation (juce::File::userPicturesDirectory), "*.png;*.jpg;*.jpeg");
        return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
    };

    if (replaced != nullptr)
    {
        problemEditor.setText (replaced->problemEditor.getText(), false);
        // The text was set without notifying, so the handler is called by hand to bring the
        // counter and placeholder in line.
        textEditorTextChanged (problemEditor);
        attachSetup.setToggleState (replaced->attachSetup.getToggleState(), juce::dontSendNotification);
        chooseImage = replaced->chooseImage;
        imagePath = replaced->imagePath;
        // The flag, the image and the button's state go over together; a copied path alone has no
        // effect, since it is used only while the flag is set.
        if (replaced->imageAttached)
        {
            shownImage = replaced->shownImage;
            imageAttached = true;
            removeImageButton.setVisible (true);
            removeImageButton.setEnabled (true);
        }
    }
}

CloudSupport::~CloudSupport()
{
    for (auto* watched : { &imageArea, (juce::Component*) &placeholder, (juce::Component*) &removeImageButton })
        watched->removeMouseListener (this);
}

juce::Image CloudSupport::MakeDefaultImage()
{
    // A dashed square with a plus: "add a picture".
    juce::Image image (juce::Image::ARGB, 117, 116, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::grey);
    juce::Path square;
    square.addRoundedRectangle (6.0f, 6.0f, 105.0f, 104.0f, 8.0f);
    juce::Path dashed;
    // Dashes of 8 with gaps of 6; the 2 in the next call is the length of this array.
    const float dashes[] = { 8.0f, 6.0f };
    juce::PathStrokeType (3.0f).createDashedStroke (dashed, square, dashes, 2);
    g.fillPath (dashed);
    // The two bars of the plus, 7 thick, crossing near the middle: x 55 to 62 by y 33 to 83, and x
    // 33 to 84 by y 55 to 62.
    g.fillRect (55.0f, 33.0f, 7.0f, 50.0f);
    g.fillRect (33.0f, 55.0f, 51.0f, 7.0f);
    return image;
}

void CloudSupport::paint (juce::Graphics& g)
{
    CloudPage::paint (g);
    const auto area = imageArea.getBounds().toFloat();
    g.drawImage (defaultImage, area, juce::RectanglePlacement::centred);
    // Images compare by shared pixel data, not by content, so this is cheap and skips drawing the
    // default twice. A picture is scaled to fit with its proportions kept: one of 400 x 200
    // becomes about 51 x 25 in the 51 x 52 area, and the default shows above and below it.
    if (shownImage.isValid() && shownImage != defaultImage)
        g.drawImage (shownImage, area, juce::RectanglePlacement::centred);

    if (! firstPaintDone)
    {
        firstPaintDone = true;
        // Focus needs an editor that is on screen, so it is requested after this paint; the page
        // may be deleted before the message runs, hence the safe pointer.
        juce::Component::SafePointer<juce::TextEditor> editor (&problemEditor);
        juce::MessageManager::callAsync ([editor] { if (editor != nullptr && editor->isShowing()) editor->grabKeyboardFocus(); });
    }
}

void CloudSupport::resized()
{
    // Across the page's centre c, from its top; the editor grows with the page.
    const int c = getWidth() / 2;
    // The whole component is used here, not PageArea. At a height of 600 the editor is 371 high
    // and ends at y 512, with the buttons at y 560.
    const int h = getHeight();
    setupLabel.setBounds (c - 249, 27, 288, 40);
    attachSetup.setBounds (c + 236, 35, 28, 24);
    imageLabel.setBounds (c - 249, 64, 408, 24);
    imageArea.setBounds (c + 207, 70, 51, 52);
    // Ends at c + 258 like imageArea, which puts it in the picture's top right corner.
    removeImageButton.setBounds (c + 243, 71, 15, 15);
    counter.setBounds (c - 254, 115, 64, 24);
    problemEditor.setBounds (c - 246, 141, 504, juce::roundToInt (0.6183 * h));
    placeholder.setBounds (c - 240, 142, 136, 24);
    cancelButton.setBounds (c - 242, h - 40, kButtonWidth, kButtonHeight);
    sendButton.setBounds (c + 110, h - 40, kButtonWidth, kButtonHeight);
}

void CloudSupport::textEditorTextChanged (juce::TextEditor&)
{
    counter.setText (juce::String (problemEditor.getTotalNumChars()) + "/" + juce::String (R::kMaxProblemLength), juce::dontSendNotification);
    placeholder.setVisible (problemEditor.isEmpty());
}

void CloudSupport::ChooseImage()
{
    // A second picture needs the first one removed; only one is kept.
    if (imageAttached || chooseImage == nullptr)
        return;
    const auto file = chooseImage();
    // Also the way out after a cancelled chooser, whose empty file does not exist. Nothing has
    // changed at this point.
    if (! file.existsAsFile())
        return;
    // Stored before the size check, but a refused file is still not sent: imageAttached stays
    // false, and Send passes the path only when it is true.
    imagePath = file.getFullPathName();
    if (! R::IsImageSizeAccepted (file.getSize()))
    {
        controller.GetUi().ShowMessage ("Image Size Error", juce::translate ("Image size is too large, please select a smaller image!"),
                                        ControllerUi::Icon::warning);
        return;
    }
    // A file that is no picture still counts as chosen: it is sent as it is.
    const auto picture = juce::ImageFileFormat::loadFrom (file);
    shownImage = picture.isValid() ? picture : defaultImage;
    imageAttached = true;
    removeImageButton.setVisible (true);
    removeImageButton.setEnabled (true);
    repaint();
}

void CloudSupport::RemoveImage()
{
    shownImage = defaultImage;
    // The path may keep its old value, because this flag alone decides whether it is used.
    // Clearing it also lets ChooseImage run again.
    imageAttached = false;
    removeImageButton.setVisible (false);
    removeImageButton.setEnabled (false);
    repaint();
}

void CloudSupport::mouseUp (const juce::MouseEvent& e)
{
    // A click on the remove button reports that button, not imageArea, so removing a picture does
    // not open the chooser as well.
    if (e.eventComponent == &imageArea && ! imageAttached)
        ChooseImage();
    else if (e.eventComponent == &placeholder)
        problemEditor.grabKeyboardFocus();
}

void CloudSupport::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &imageArea)
        imageArea.setMouseCursor (imageAttached ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    else if (e.eventComponent == &removeImageButton)
        removeImageButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void CloudSupport::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &imageArea)
        imageArea.setMouseCursor (juce::MouseCursor::NormalCursor);
}

void CloudSupport::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        ShowMainPage();
    else if (button == &removeImageButton)
        RemoveImage();
    else if (button == &sendButton)
        Send();
}

void CloudSupport::Send()
{
    // Notifies this time, so the counter and placeholder follow the trimmed text. Trimming comes
    // before the empty check, which therefore judges the text that would be sent.
    problemEditor.setText (R::TrimProblemText (problemEditor.getText()), true);
    if (problemEditor.isEmpty())
    {
        controller.GetUi().ShowMessage ("Error", juce::translate ("Problem description is empty. Describe the problem in the text box and then press send!"),
                                        ControllerUi::Icon::warning);
        return;
    }
    const auto result = operations.SendSupportRequest (problemEditor.getText(), attachSetup.getToggleState(),
                                                       imageAttached ? imagePath : juce::String());
    // With other results the page stays open, and the text, the setup choice and the picture are
    // still there for another try.
    if (result == CloudAccount::kMessageSent)
        ShowMainPage();
}
