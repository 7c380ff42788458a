/*
 * Finds a page's navigator by walking up its parents, and logs the moves that cannot be made.
 */
#include "PageNavigator.h"

PageNavigator* PageNavigator::Enclosing (const juce::Component& page)
{
    // The search starts at the parent, so a page that is itself a navigator does not find itself.
    return page.findParentComponentOfClass<PageNavigator>();
}

PageNavigator* PageNavigator::For (const juce::Component& page)
{
    if (auto* navigator = Enclosing (page))
        return navigator;
    juce::Logger::writeToLog ("The page " + page.getName().quoted() + " (" + page.getComponentID()
                              + ") is shown in no navigator: it cannot move to another page.");
    return nullptr;
}

void PageNavigator::ShowAcousticEditor (const juce::String& uniqueName, bool)
{
    juce::Logger::writeToLog ("This navigator opens no acoustic editor (asked for " + uniqueName + ")");
}
