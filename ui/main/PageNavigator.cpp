#include "PageNavigator.h"

#include "MainComponent.h"

PageNavigator* PageNavigator::Enclosing (const juce::Component& page)
{
    return page.findParentComponentOfClass<PageNavigator>();
}

PageNavigator* PageNavigator::Program()
{
    return mainComponent;
}

PageNavigator* PageNavigator::For (const juce::Component& page)
{
    if (auto* navigator = Enclosing (page))
        return navigator;
    return Program();
}
