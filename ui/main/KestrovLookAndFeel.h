#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's look and feel: one instance per theme (dark and light), both
// built by the main component and swapped when the user changes the theme.
// Flat square buttons and menu bar, own title-bar buttons, alert icons in the
// state colours, wide scroll bars and slider thumbs, and the picture knob of
// the system volume slider.
//
// Besides the framework's colour ids it answers a few of its own, which the
// pages use for state colours and the loudspeaker pictures.
class KestrovLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum ColourIds
    {
        pictureLineColourId = 254,   // picture details, cell outline, border fade, level meter
        pictureFillColourId = 255,   // picture body in its normal state
        mutedColourId = 261,         // red state colour
        soloedColourId = 262,        // green state colour
        dimColourId = 263            // "on" colour of the dim button
    };

    // The component name that gets the picture knob instead of a round thumb.
    static constexpr const char* kMainVolumeSliderName = "MainVolumeSlider";

    static constexpr int kScrollbarWidth = 16;
    static constexpr int kSliderThumbSize = 16;

    // Dark exactly when the scheme's window background is that of the
    // framework's dark scheme; any other scheme gives the light theme.
    explicit KestrovLookAndFeel (ColourScheme scheme);

    bool IsDark() const noexcept { return dark; }

    // Whether the user setting "theme" asks for the dark theme: "dark" in any
    // case, or no setting at all.
    static bool IsDarkThemeSetting (const juce::String& themeSetting);

    // The colour a component should use for one of the ids above: what its
    // look and feel (or the component itself) says, or the dark theme's value
    // when the look and feel in force is not this class.
    static juce::Colour FindColour (const juce::Component& component, int colourId);

    // The value of one of the ids above in the dark or the light theme.
    static juce::Colour ThemeColour (int colourId, bool darkTheme);

    //==============================================================================
    int getDefaultScrollbarWidth() override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    // A message box that fits the program's window it opens over: its text
    // broken into lines by the rules of its script, no wider than the window
    // leaves (AlertBoxFit), and the box placed inside the window.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    // A tip's text with the line breaks a Chinese, Japanese or Korean text
    // needs at a width (its script's rules); any other text as it is.
    static juce::String TooltipLines (const juce::String& text, const juce::Font& font, float width);
    // Texts of labels, buttons and toggles broken into lines by the rules of
    // their script (TextLines), laid out where the framework lays them out.
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    // A file's row in the file chooser, its size and time written the way
    // the program's language writes them (FileRowTexts).
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;

    // The file chooser as the framework lays it out, with room left of the
    // file name for its label ("file:") as long as the language makes it.
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox,
                                     juce::Button* goUpButton) override;

    // The glyphs those draw for a text in a label, a text button or a toggle
    // (in the component's own coordinates); empty for other components.
    static juce::GlyphArrangement TextGlyphs (juce::Component& c, const juce::String& text);

    // Side of the alert icon for an alert window's body height and text height.
    static int AlertIconSize (int bodyHeight, int textAreaHeight, bool crowded);

private:
    void SetThemeColours();

    bool dark = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrovLookAndFeel)
};
