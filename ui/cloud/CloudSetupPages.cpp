/*
 * Builds the two pages that list the account's setups, one to open a setup and one to replace it.
 * Both fill their rows from the list given to the constructor, restore the choice of a page they
 * take the place of, and act on the ticked row when the main button is pressed. Opening answers
 * later through a callback, while replacing returns its result at once. In both, success leads to
 * the main page and failure leaves the page as it is.
 */
#include "CloudSetupPages.h"

#include "controller/cloud/CloudSetupList.h"
#include "controller/window/WindowDoor.h"

CloudOpen::CloudOpen (WindowDoor& c, const juce::String& list, const CloudOpen* replaced)
    : CloudPage (c, kPageId), setupList (list)
{
    title.setText (juce::translate ("Select one setup from the Cloud and then press Open"), juce::dontSendNotification);
    Style (title, true);
    addAndMakeVisible (title);
    addAndMakeVisible (rows);
    openButton.setButtonText (juce::translate ("Open"));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    for (auto* b : { &openButton, &cancelButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }
    // Must come before Tick, which ignores rows that are not yet visible.
    rows.Fill (setupList);
    if (replaced != nullptr)
        rows.Tick (replaced->rows.GetTickedIndex());
}

void CloudOpen::resized()
{
    auto area = PageArea().reduced (40, 20);
    title.setBounds (area.removeFromTop (40));
    rows.setBounds (area.removeFromTop (3 * CloudSetupRows::kRowHeight));
    PlaceButtons (cancelButton, openButton);
}

void CloudOpen::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        ShowMainPage();
        return;
    }
    const auto row = rows.GetSelectedRow();
    // GetSelectedRow returns this marker instead of a name when nothing is ticked; it must not
    // reach the operation as a setup name.
    if (row == CloudSetupList::kNotSelected)
    {
        controller.GetUi().ShowMessage ("Action Required", juce::translate ("Please select a setup from the Cloud, then press Open."),
                                        ControllerUi::Icon::warning);
        return;
    }
    // The page waits for the setup to open on the bus side; the user sees
    // the main page once it is open.
    openButton.setEnabled (false);
    // Cancel still works while the setup opens, so the page may be gone when the answer comes; a
    // plain this would then dangle.
    juce::Component::SafePointer<CloudOpen> page (this);
    operations.OpenFromCloud (row, [page] (bool opened)
    {
        if (page == nullptr)
            return;
        // Enabled before the outcome is looked at, because ShowMainPage deletes the page. After a
        // failure the user can press Open again with the same row ticked.
        page->openButton.setEnabled (true);
        if (opened)
            page->ShowMainPage();
    });
}

CloudUserSpace::CloudUserSpace (WindowDoor& c, const juce::String& list, const CloudUserSpace* replaced)
    : CloudPage (c, kPageId), setupList (list)
{
    title.setText (juce::translate ("You can keep max 3 measurements to the Cloud. Select one to replace"), juce::dontSendNotification);
    Style (title, true);
    copyLabel.setText (juce::translate ("Copy selected setup to local computer before replacing."), juce::dontSendNotification);
    Style (copyLabel, true);
    addAndMakeVisible (title);
    addAndMakeVisible (rows);
    addAndMakeVisible (copyLabel);
    addAndMakeVisible (copyToggle);
    replaceButton.setButtonText (juce::translate ("Replace"));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    for (auto* b : { &replaceButton, &cancelButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }
    rows.Fill (setupList);
    if (replaced != nullptr)
    {
        // Works only after Fill has shown the rows. With no row ticked on the old page the index
        // is -1 and nothing is ticked here either.
        rows.Tick (replaced->rows.GetTickedIndex());
        copyToggle.setToggleState (replaced->copyToggle.getToggleState(), juce::dontSendNotification);
    }
}

void CloudUserSpace::resized()
{
    auto area = PageArea().reduced (40, 20);
    title.setBounds (area.removeFromTop (40));
    rows.setBounds (area.removeFromTop (3 * CloudSetupRows::kRowHeight));
    area.removeFromTop (10);
    // On the full 600 x 400 page this row runs from y 190 to 220. The toggle takes its right 40
    // pixels and the label the 480 that remain.
    auto copyRow = area.removeFromTop (30);
    copyToggle.setBounds (copyRow.removeFromRight (40).withSizeKeepingCentre (28, 24));
    copyLabel.setBounds (copyRow);
    PlaceButtons (cancelButton, replaceButton);
}

void CloudUserSpace::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        ShowMainPage();
        return;
    }
    const auto row = rows.GetSelectedRow();
    if (row == CloudSetupList::kNotSelected)
    {
        controller.GetUi().ShowMessage ("Action Required", juce::translate ("Please select one setup to replace."),
                                        ControllerUi::Icon::warning);
        return;
    }
    // On false the page stays, with the ticked row and the copy choice kept for another try.
    if (operations.ReplaceInCloud (row, copyToggle.getToggleState()))
        ShowMainPage();
}
