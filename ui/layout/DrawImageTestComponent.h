#pragma once

#include "SpeakerPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The picture of one loudspeaker inside a grid cell: the drawing chosen by the
// picture key, details in the theme's line colour (254), body in the theme's
// fill colour (255) or in the colour the cell gives it, drawn at half opacity
// while the loudspeaker is not on in the active group. Takes no mouse clicks
// (the cell switches them off so that clicks and drags reach the cell).
class DrawImageTestComponent : public juce::Component
{
public:
    explicit DrawImageTestComponent (const juce::String& pictureKey);

    // Chooses the drawing again when the key has changed.
    void SetPictureKey (const juce::String& pictureKey);

    // Gives the body the colour (the cell's alarm red, or colour 255 again).
    void SetColour (juce::Colour colour);

    // Full opacity while the loudspeaker is on in the active group.
    void SetInGroup (bool inGroup);

    SpeakerPictures::Drawing GetDrawing() const noexcept { return drawing; }
    juce::Colour GetBodyColour() const noexcept { return bodyColour; }
    juce::Colour GetDetailColour() const noexcept { return detailColour; }
    float GetOpacity() const noexcept;

    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    void TakeThemeColours (bool resetBody);

    juce::String key;
    SpeakerPictures::Drawing drawing;
    juce::Colour bodyColour { SpeakerPictures::kBodyColour };
    juce::Colour detailColour { SpeakerPictures::kDetailColour };
    juce::Colour themeBodyColour { SpeakerPictures::kBodyColour };
    bool inGroup = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawImageTestComponent)
};
