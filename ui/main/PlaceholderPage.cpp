/*
 * Builds text lines from the controller's published view and paints them below two fixed lines.
 * The constructor and each change message rebuild them through Refresh, which asks for a repaint;
 * painting reads the stored lines, not the controller.
 */
#include "PlaceholderPage.h"

#include "controller/window/WindowDoor.h"

PlaceholderPage::PlaceholderPage (const juce::String& componentId, const juce::String& name, WindowDoor* c)
    : controller (c), pageName (name)
{
    setComponentID (componentId);
    if (controller != nullptr)
    {
        controller->StateNews().addChangeListener (this);
        Refresh();
    }
}

PlaceholderPage::~PlaceholderPage()
{
    // The controller is used again here, so it must outlive the page.
    if (controller != nullptr)
        controller->StateNews().removeChangeListener (this);
}

void PlaceholderPage::changeListenerCallback (juce::ChangeBroadcaster*)
{
    Refresh();
}

// Uses the controller unchecked: both callers run only when there is one.
void PlaceholderPage::Refresh()
{
    loudspeakerLines.clear();
    int online = 0;
    const auto view = controller->View();
    for (const auto& node : view->nodes)
    {
        online += node.online ? 1 : 0;
        loudspeakerLines.add (node.model + "   " + juce::String (node.serial) + "   "
                              + (node.online ? juce::translate ("online") : juce::translate ("offline")));
    }
    // Inserted last because the count is known only after the loop: two nodes, one online, give a
    // 1 above both.
    loudspeakerLines.insert (0, juce::translate ("Loudspeakers found:") + " " + juce::String (online));
    repaint();
}

juce::StringArray PlaceholderPage::GetLines() const
{
    juce::StringArray lines;
    lines.add (juce::translate (pageName));
    lines.add (juce::translate ("This page is not built yet."));
    lines.addArray (loudspeakerLines);
    return lines;
}

void PlaceholderPage::paint (juce::Graphics& g)
{
    const auto lines = GetLines();
    auto area = getLocalBounds().reduced (24);
    g.setColour (findColour (juce::Label::textColourId));

    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (lines[0], area.removeFromTop (32), juce::Justification::centredLeft, true);
    g.setFont (juce::Font (15.0f));
    g.drawText (lines[1], area.removeFromTop (28), juce::Justification::centredLeft, true);
    area.removeFromTop (12);
    // A row takes 22 pixels but is drawn while 20 are left: 50 pixels hold two rows, and further
    // lines are dropped.
    for (int i = 2; i < lines.size() && area.getHeight() >= 20; ++i)
        g.drawText (lines[i], area.removeFromTop (22), juce::Justification::centredLeft, true);
}
