#include "DrawImageTestComponent.h"

#include "GridCellLook.h"
#include "ui/main/KestrovLookAndFeel.h"

namespace
{
    // The size a picture has until its cell lays it out.
    constexpr int kInitialWidth = 600;
    constexpr int kInitialHeight = 400;
}

DrawImageTestComponent::DrawImageTestComponent (const juce::String& pictureKey)
    : key (pictureKey), drawing (SpeakerPictures::ForKey (pictureKey))
{
    setSize (kInitialWidth, kInitialHeight);
    TakeThemeColours (true);
}

void DrawImageTestComponent::SetPictureKey (const juce::String& pictureKey)
{
    if (pictureKey == key)
        return;
    key = pictureKey;
    drawing = SpeakerPictures::ForKey (pictureKey);
    repaint();
}

void DrawImageTestComponent::SetColour (juce::Colour colour)
{
    if (colour == bodyColour)
        return;
    bodyColour = colour;
    repaint();
}

void DrawImageTestComponent::SetInGroup (bool on)
{
    if (on == inGroup)
        return;
    inGroup = on;
    repaint();
}

float DrawImageTestComponent::GetOpacity() const noexcept
{
    return inGroup ? 1.0f : GridCellLook::kFadedOpacity;
}

void DrawImageTestComponent::lookAndFeelChanged()
{
    // A body the cell had made red returns to the theme's colour until the
    // cell's next refresh.
    TakeThemeColours (true);
}

void DrawImageTestComponent::parentHierarchyChanged()
{
    // Moving into a window of another theme keeps a red body red.
    TakeThemeColours (false);
}

void DrawImageTestComponent::TakeThemeColours (bool resetBody)
{
    detailColour = KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::pictureLineColourId);
    const auto fill = KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::pictureFillColourId);
    if (resetBody || bodyColour == themeBodyColour)
        bodyColour = fill;
    themeBodyColour = fill;
    repaint();
}

void DrawImageTestComponent::paint (juce::Graphics& g)
{
    const auto opacity = GetOpacity();
    if (opacity < 1.0f)
        g.beginTransparencyLayer (opacity);
    SpeakerPictures::Draw (g, drawing, getLocalBounds().toFloat(), bodyColour, detailColour);
    if (opacity < 1.0f)
        g.endTransparencyLayer();
}
