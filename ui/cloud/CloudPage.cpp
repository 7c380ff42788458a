/*
 * Holds the common base of the cloud pages and the three-row setup list that the open and replace
 * pages show. A page places its content inside PageArea, its two buttons with PlaceButtons, and
 * leaves through ShowMainPage. The list creates its three rows once and hidden; Fill then shows as
 * many as the reply has, and visibility is what marks a row as in use for the other methods.
 */
#include "CloudPage.h"

#include "controller/cloud/CloudSetupList.h"
#include "controller/window/WindowDoor.h"
#include "ui/main/PageNavigator.h"

CloudPage::CloudPage (WindowDoor& c, const juce::String& componentId)
    : controller (c), operations (c)
{
    setComponentID (componentId);
    setSize (kPageWidth, kPageHeight);
}

void CloudPage::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

juce::Rectangle<int> CloudPage::PageArea() const
{
    // In a 1000 x 700 component the area is 600 x 400 at (200, 150); in one 500 wide it shrinks to
    // 500 x 400 at x 0.
    return getLocalBounds().withSizeKeepingCentre (juce::jmin (kPageWidth, getWidth()), juce::jmin (kPageHeight, getHeight()));
}

void CloudPage::ShowMainPage()
{
    // Without a navigator nothing happens and the page stays.
    auto* navigator = PageNavigator::For (*this);
    // Without a setup the main view is the layout wizard.
    if (navigator != nullptr && controller.IsSetupLoaded())
        navigator->ShowMainPage();
    else if (navigator != nullptr)
        navigator->ShowMainView();
}

void CloudPage::PlaceButtons (juce::Button& left, juce::Button& right)
{
    const auto area = PageArea();
    // On a 600 x 400 area y is 348, the left button spans x 130 to 280 and the right one 320 to
    // 470, 40 pixels apart.
    const int y = area.getBottom() - kButtonHeight - 20;
    left.setBounds (area.getCentreX() - 20 - kButtonWidth, y, kButtonWidth, kButtonHeight);
    right.setBounds (area.getCentreX() + 20, y, kButtonWidth, kButtonHeight);
}

void CloudPage::Style (juce::Label& label, bool bold)
{
    label.setFont (juce::Font (kFontHeight, bold ? juce::Font::bold : juce::Font::plain));
    label.setEditable (false);
}

// ---- rows -------------------------------------------------------------------------------------

CloudSetupRows::CloudSetupRows()
{
    for (int i = 0; i < 3; ++i)
    {
        CloudPage::Style (names[i]);
        names[i].setJustificationType (juce::Justification::centredLeft);
        names[i].addMouseListener (this, true);
        // The group works among children of one parent, so the ticks must stay direct children of
        // this component to untick each other.
        ticks[i].setRadioGroupId (kRadioGroup);
        ticks[i].setComponentID ("row" + juce::String (i + 1));
        addChildComponent (names[i]);
        addChildComponent (ticks[i]);
        addChildComponent (lines[i]);
    }
    lines[0].setVisible (true);
}

CloudSetupRows::~CloudSetupRows()
{
    for (auto& n : names)
        n.removeMouseListener (this);
}

void CloudSetupRows::Fill (const juce::String& listReply)
{
    for (int i = 0; i < 3; ++i)
    {
        names[i].setText ({}, juce::dontSendNotification);
        names[i].setVisible (false);
        ticks[i].setVisible (false);
        lines[i].setVisible (i == 0);
    }
    const auto rows = CloudSetupList::RowsOfReply (listReply);
    // Each array holds three items, so this relies on RowsOfReply returning no more than three.
    for (int i = 0; i < rows.size(); ++i)
    {
        names[i].setText (rows[i], juce::dontSendNotification);
        names[i].setVisible (true);
        ticks[i].setVisible (true);
        lines[i].setVisible (true);
    }
}

int CloudSetupRows::GetNumRows() const
{
    int n = 0;
    for (auto& name : names)
        n += name.isVisible() ? 1 : 0;
    return n;
}

juce::String CloudSetupRows::GetSelectedRow() const
{
    for (int i = 0; i < 3; ++i)
        if (ticks[i].isVisible() && ticks[i].getToggleState())
            return names[i].getText();
    return CloudSetupList::kNotSelected;
}

int CloudSetupRows::GetTickedIndex() const
{
    for (int i = 0; i < 3; ++i)
        if (ticks[i].isVisible() && ticks[i].getToggleState())
            return i;
    return -1;
}

void CloudSetupRows::Tick (int row)
{
    // An index of -1, as GetTickedIndex returns for no tick, is ignored, so callers can pass it on
    // unchecked.
    if (row >= 0 && row < 3 && ticks[row].isVisible())
        ticks[row].setToggleState (true, juce::dontSendNotification);
}

void CloudSetupRows::mouseUp (const juce::MouseEvent& e)
{
    for (int i = 0; i < 3; ++i)
        if (e.eventComponent == &names[i] || names[i].isParentOf (e.eventComponent))
            ticks[i].setToggleState (true, juce::dontSendNotification);
}

void CloudSetupRows::resized()
{
    auto area = getLocalBounds();
    for (int i = 0; i < 3; ++i)
    {
        // Each row is 40 high: 2 for the line, then 38 shared by the tick in the right 40 pixels
        // and the name in the rest.
        auto row = area.removeFromTop (kRowHeight);
        lines[i].setBounds (row.removeFromTop (2));
        ticks[i].setBounds (row.removeFromRight (40).withSizeKeepingCentre (28, 24));
        names[i].setBounds (row.reduced (4, 2));
    }
}
