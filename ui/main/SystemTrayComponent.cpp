#include "SystemTrayComponent.h"

#include "resources/EmbeddedData.h"

SystemTrayComponent::SystemTrayComponent (std::function<void()> press)
    : onPress (std::move (press))
{
    const auto icon = LoadIcon();
    setIconImage (icon, icon);
}

juce::Image SystemTrayComponent::LoadIcon()
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource (kIconResource, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

void SystemTrayComponent::SetTip (const juce::String& tip)
{
    setIconTooltip (tip);
    setTooltip (tip);
}

void SystemTrayComponent::mouseDown (const juce::MouseEvent&)
{
    if (onPress != nullptr)
        onPress();
}
