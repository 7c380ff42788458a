/*
 * Draws the program's windows, alerts, buttons, sliders, tooltips and file browser in a dark or
 * light theme on top of JUCE's LookAndFeel_V4. The constructor settles the theme from the scheme
 * it is given, then writes that scheme and two colour tables into the look and feel; the drawing
 * methods read them back by colour id. The text of labels, text buttons and toggle buttons goes
 * through TextGlyphs, which picks font, area and line count in one place. Alerts, tooltip bounds
 * and file rows are prepared here and then handed to the base class.
 */
#include "KestrovLookAndFeel.h"

#include "AlertBoxFit.h"
#include "FileRowTexts.h"
#include "K_DocumentWindowButton.h"
#include "SliderKnobPicture.h"
#include "TextLines.h"

namespace
{
    // Window background of the framework's dark scheme: the mark of the dark theme.
    constexpr juce::uint32 kFrameworkDarkBackground = 0xff323e44;

    // The constructor puts these over the framework's own scheme entries, so colours the framework
    // derives from the scheme change with them.
    constexpr juce::uint32 kDarkBackground = 0xff3c3c3c;
    constexpr juce::uint32 kDarkOutline = 0xffafafaf;
    constexpr juce::uint32 kLightBackground = 0xffebebeb;
    constexpr juce::uint32 kLightOutline = 0xff969696;
    constexpr juce::uint32 kLightHighlightedFill = 0xff62b097;

    constexpr const char* kPreferredTypeface = "Arial";

    // One colour in both themes; 0 keeps what the scheme gave.
    struct ThemedColour
    {
        int id;
        juce::uint32 dark, light;
    };

    // Fully transparent black doubles as the mark for "leave alone", so the framework table cannot
    // ask for that colour itself.
    constexpr juce::uint32 kScheme = 0;

    // Both columns need a real colour here: SetThemeColours and ThemeColour use these entries
    // without testing for kScheme, so a 0 would come out as transparent.
    const ThemedColour kOwnColours[] = {
        { KestrovLookAndFeel::pictureLineColourId, 0xffd7d7d7, 0xff3d3d3d },
        { KestrovLookAndFeel::pictureFillColourId, 0xff3c3c3c, 0xffebebeb },
        { KestrovLookAndFeel::mutedColourId, 0xff6e1e00, 0xffc34335 },
        { KestrovLookAndFeel::soloedColourId, 0xff145f1e, 0xff62b097 },
        { KestrovLookAndFeel::dimColourId, 0xffb47814, 0xffec915c },
    };

    // These override ids the framework has already filled from the scheme. A kScheme entry keeps
    // the scheme's colour in that theme alone, as the list box does in the light one.
    const ThemedColour kFrameworkColours[] = {
        { juce::TextButton::buttonColourId, 0xff323232, 0xffc8c8c8 },
        { juce::Label::textColourId, 0xffd7d7d7, 0xff3c3c3c },
        { juce::TextButton::textColourOffId, 0xffd7d7d7, 0xff3c3c3c },
        { juce::TextButton::textColourOnId, 0xffd7d7d7, 0xff3c3c3c },
        { juce::PopupMenu::textColourId, 0xffd7d7d7, 0xff3c3c3c },
        { juce::ComboBox::textColourId, 0xffd7d7d7, 0xff3c3c3c },
        { juce::ComboBox::outlineColourId, 0xff323232, 0xffc8c8c8 },
        { juce::ComboBox::backgroundColourId, 0xff323232, 0xffc8c8c8 },
        { juce::PopupMenu::backgroundColourId, 0xff323232, 0xffebebeb },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff4b4b4b, 0xffc3c3c3 },
        { juce::AlertWindow::backgroundColourId, 0xff3c3c3c, 0xffebebeb },
        { juce::TooltipWindow::backgroundColourId, 0xff3c3c3c, 0xffebebeb },
        { juce::TooltipWindow::textColourId, 0xffd7d7d7, 0xff3c3c3c },
        { juce::ListBox::outlineColourId, 0xff323232, kScheme },
        { juce::ListBox::backgroundColourId, 0xff323232, kScheme },
        { juce::TextEditor::outlineColourId, 0xff323232, 0xffffffff },
        { juce::TextEditor::backgroundColourId, 0xff323232, 0xffffffff },
        { juce::Slider::thumbColourId, 0xff808080, kScheme },
        // Light: the level (track colour) stands out from the page, and the
        // empty rest of the track is a paler grey it stands out from too.
        { juce::Slider::backgroundColourId, kScheme, 0xffa9a9a9 },
        { juce::Slider::trackColourId, 0xffffffff, 0xff3c3c3c },
        { juce::ScrollBar::thumbColourId, 0xffbebebe, 0xffbebebe },
    };

    constexpr float kIconAlpha = 0x7f / 255.0f;
    constexpr int kAlertIconWidth = 80;
    constexpr int kAlertIconLargest = 130;
    constexpr float kAlertCornerSize = 4.0f;
    constexpr float kAlertOutlineThickness = 2.0f;
    constexpr float kWarningCornerRounding = 5.0f;
    constexpr float kTitleFontScale = 0.65f;
    constexpr int kTitleIconGap = 10;
    // Relative to the unit square in which the close, minimise and plus shapes are drawn, so the
    // line thickens with the button.
    constexpr float kTitleButtonLine = 0.15f;
}

KestrovLookAndFeel::KestrovLookAndFeel (ColourScheme scheme)
{
    // On systems without the typeface the framework's own default stays:
    // a missing typeface would draw no text at all.
    if (juce::Font::findAllTypefaceNames().contains (kPreferredTypeface))
        setDefaultSansSerifTypefaceName (kPreferredTypeface);

    // The theme is recognised by the background of the scheme as passed in, so this must run
    // before the background is replaced below. A scheme with any other background counts as light.
    dark = scheme.getUIColour (ColourScheme::windowBackground) == juce::Colour (kFrameworkDarkBackground);
    if (dark)
    {
        scheme.setUIColour (ColourScheme::windowBackground, juce::Colour (kDarkBackground));
        scheme.setUIColour (ColourScheme::outline, juce::Colour (kDarkOutline));
    }
    else
    {
        scheme.setUIColour (ColourScheme::windowBackground, juce::Colour (kLightBackground));
        scheme.setUIColour (ColourScheme::outline, juce::Colour (kLightOutline));
        scheme.setUIColour (ColourScheme::highlightedFill, juce::Colour (kLightHighlightedFill));
    }
    // Setting the scheme makes the framework reassign its colours from it, so the theme's colours
    // have to come afterwards or they would be overwritten.
    setColourScheme (scheme);
    SetThemeColours();
}

void KestrovLookAndFeel::SetThemeColours()
{
    for (const auto& c : kOwnColours)
        setColour (c.id, juce::Colour (dark ? c.dark : c.light));

    // The colour value is chosen for the theme first and tested second, so an id can be overridden
    // in one theme and left to the scheme in the other.
    for (const auto& c : kFrameworkColours)
        if (const auto argb = dark ? c.dark : c.light; argb != kScheme)
            setColour (c.id, juce::Colour (argb));
}

bool KestrovLookAndFeel::IsDarkThemeSetting (const juce::String& themeSetting)
{
    // Any text other than "dark", in whatever case, gives the light theme, an empty setting
    // included.
    return themeSetting.equalsIgnoreCase ("dark");
}

// Looks in the program's own table only, without needing an instance. A framework id such as a
// label's text colour is not found: it asserts in debug builds and gives black.
juce::Colour KestrovLookAndFeel::ThemeColour (int colourId, bool darkTheme)
{
    for (const auto& c : kOwnColours)
        if (c.id == colourId)
            return juce::Colour (darkTheme ? c.dark : c.light);
    jassertfalse;
    return juce::Colours::black;
}

// Works also for a component whose look and feel is not this class. JUCE's findColour asserts on
// an id that nobody has set, so the id is checked on the component and its look and feel first.
// The dark theme's value is the fallback, which means colourId should be one of the program's own
// ids.
juce::Colour KestrovLookAndFeel::FindColour (const juce::Component& component, int colourId)
{
    if (component.isColourSpecified (colourId) || component.getLookAndFeel().isColourSpecified (colourId))
        return component.findColour (colourId);
    return ThemeColour (colourId, true);
}

//==============================================================================
int KestrovLookAndFeel::getDefaultScrollbarWidth()
{
    return kScrollbarWidth;
}

void KestrovLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Inset by half a pixel so that a one pixel line falls on whole pixels: a 100 wide button gets
    // 0.5 to 99.5, and the stroke covers 0 to 100. The lower limit of 0 keeps a button without
    // size from giving a negative rectangle.
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0),
                                                (float) juce::jmax (button.getHeight() - 1, 0));

    auto base = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // Down is tested first because a pressed button is normally under the mouse as well, and the
    // stronger contrast should win.
    if (shouldDrawButtonAsDown)
        base = base.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        base = base.contrasting (0.05f);

    const bool connected = button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop()
                        || button.isConnectedOnBottom();
    g.setColour (base);
    if (connected)
    {
        // Joined buttons read as one strip: no outline between them.
        juce::Path path;
        path.addRoundedRectangle (bounds, 0.0f);
        g.fillPath (path);
        // Stroked in the fill colour, since the bounds stop half a pixel short of each edge and a
        // thin gap would otherwise show between neighbours.
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.fillRoundedRectangle (bounds, 0.0f);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (bounds, 0.0f, 1.0f);
    }
}

// The icon may be 20 pixels taller than the box, up to the largest size; a crowded box also ties
// it to the text. A body of 100 with a text area of 40 gives 120, or 90 when crowded, because 40 +
// 50 is smaller.
int KestrovLookAndFeel::AlertIconSize (int bodyHeight, int textAreaHeight, bool crowded)
{
    auto size = juce::jmin (bodyHeight + 20, kAlertIconLargest);
    if (crowded)
        size = juce::jmin (size, textAreaHeight + 50);
    return size;
}

void KestrovLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    // The outline is centred on the component's edge, so half of its 2 pixels fall inside. The
    // body is one pixel smaller on each side and leaves that part visible.
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), kAlertCornerSize, kAlertOutlineThickness);

    const auto body = alert.getLocalBounds().reduced (1);
    // From here on drawing is confined to the body, which cuts off the parts of the icon that
    // reach past the top left corner.
    g.reduceClipRegion (body);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (body.toFloat(), kAlertCornerSize);

    const auto size = AlertIconSize (body.getHeight(), textArea.getHeight(),
                                     alert.containsAnyExtraComponents() || alert.getNumButtons() > 2);
    // Shifted out by a tenth of its size: an icon of 90 starts at -9, -9 and shows up to 81.
    const juce::Rectangle<float> square ((float) (-size / 10), (float) (-size / 10), (float) size, (float) size);

    int iconSpace = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        juce::juce_wchar glyph = '!';
        juce::Colour colour;
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (square.getCentreX(), square.getY(), square.getRight(), square.getBottom(),
                              square.getX(), square.getBottom());
            icon = icon.createPathWithRoundedCorners (kWarningCornerRounding);
            colour = findColour (mutedColourId).withAlpha (kIconAlpha);
        }
        else
        {
            // Information gets an "i"; the remaining type, a question, gets a "?". Both share the
            // circle and its colour.
            icon.addEllipse (square);
            glyph = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            colour = findColour (soloedColourId).withAlpha (kIconAlpha);
        }

        // The glyph is cut out of the shape.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font (square.getHeight() * 0.9f, juce::Font::bold),
                              juce::String::charToString (glyph), square.getX(), square.getY(), square.getWidth(),
                              square.getHeight(), juce::Justification::centred, false);
        glyphs.createPath (icon);
        // With the even-odd rule the glyph's area lies inside two outlines and stays empty. With
        // non-zero winding it could be filled along with the shape and vanish.
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);
        iconSpace = kAlertIconWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text moves right by a fixed width when there is an icon, whatever the icon's size. The
    // text area passed in serves only for its height, in the icon size above.
    textLayout.draw (g, juce::Rectangle<int> (body.getX() + iconSpace, 30, body.getWidth(),
                                              body.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

// Breaks title and message into lines that suit the available area before the base class builds
// the box, since the box takes its size from the text. The new window is returned to the caller,
// who owns it.
juce::AlertWindow* KestrovLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    // When the area is empty there is nothing to fit into, and both title and message are passed
    // on unchanged.
    const auto area = AlertBoxFit::WindowArea (associatedComponent);
    const bool hasIcon = iconType != juce::MessageBoxIconType::NoIcon;
    const auto shown = area.isEmpty() ? message
                                      : AlertBoxFit::Lines (title, message, getAlertWindowMessageFont(), hasIcon, area.getWidth(),
                                                            AlertBoxFit::ScreenWidthAt (area));
    // A title wider than the lines may be is broken too: the box is as wide
    // as its widest line, the title's included.
    const auto shownTitle = area.isEmpty() ? title
                                           : AlertBoxFit::TitleLines (title, getAlertWindowTitleFont(),
                                                                      AlertBoxFit::LineWidth (title, message, getAlertWindowMessageFont(), hasIcon,
                                                                                              area.getWidth(), AlertBoxFit::ScreenWidthAt (area)));
    auto* box = LookAndFeel_V4::createAlertWindow (shownTitle, shown, button1, button2, button3, iconType, numButtons,
                                                   associatedComponent);
    // Read out as written, whatever lines it was given.
    if (shown != message || shownTitle != title)
        box->setDescription (title + ". " + message);
    // Placed last, because the box has its final size only after the base class has built it.
    AlertBoxFit::PlaceInside (*box, area);
    return box;
}

void KestrovLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool,
                                                juce::MenuBarComponent&)
{
    // Read from this look and feel and not from the menu bar, so a background colour set on the
    // bar itself has no effect here.
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void KestrovLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                          const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                          bool, juce::MenuBarComponent& menuBar)
{
    // Tested before the mouse and menu states, so that a disabled bar shows no highlight.
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (juce::TextButton::textColourOnId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId));
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

// Draws bars, ordinary sliders and the main volume slider, horizontal or vertical. The positions
// are pixel coordinates along the slider's axis, not values. The layers go from back to front: the
// whole track, the part up to the value, then the thumb.
void KestrovLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool horizontal = slider.isHorizontal();
    if (slider.isBar())
    {
        // A bar is filled up to the value and has no thumb. A vertical one grows from the bottom:
        // with y 0, height 100 and a position of 30, it fills the 70 pixels from 30 down to 100.
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillRect (horizontal ? juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x,
                                                         (float) height - 1.0f)
                               : juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f,
                                                         (float) y + ((float) height - sliderPos)));
        return;
    }

    const bool twoValues = style == juce::Slider::TwoValueVertical || style == juce::Slider::TwoValueHorizontal;
    const bool threeValues = style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;

    // A quarter of the slider's thickness, at most 6 pixels: a 20 pixel high horizontal slider
    // gets a track of 5, a 40 pixel one gets 6.
    const float trackWidth = juce::jmin (6.0f, horizontal ? (float) height * 0.25f : (float) width * 0.25f);
    const juce::PathStrokeType trackStroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The track starts at the low end, which is the left of a horizontal slider and the bottom of
    // a vertical one. The value track also starts here, so it covers the level and not the
    // remainder.
    const juce::Point<float> start (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                    horizontal ? (float) y + (float) height * 0.5f : (float) (y + height));
    const juce::Point<float> end (horizontal ? (float) (x + width) : start.x, horizontal ? start.y : (float) y);

    juce::Path track;
    track.startNewSubPath (start);
    track.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (track, trackStroke);

    // Turns a position on the axis into a point on the track's centre line, so the code below need
    // not ask for the direction again.
    auto along = [&] (float position) {
        return horizontal ? juce::Point<float> (position, start.y) : juce::Point<float> (start.x, position);
    };
    const auto thumb = along (sliderPos);

    // Two- and three-value styles are not used by the program; they show the
    // range between their outer values and a round thumb for each value.
    juce::Path valueTrack;
    valueTrack.startNewSubPath (twoValues || threeValues ? along (minSliderPos) : start);
    valueTrack.lineTo (twoValues || threeValues ? along (maxSliderPos) : thumb);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, trackStroke);

    // Used as the thumb's diameter, although the framework's method is named for a radius.
    const auto thumbSize = (float) getSliderThumbRadius (slider);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    if (twoValues || threeValues)
    {
        for (auto position : { minSliderPos, maxSliderPos })
            g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (along (position)));
        if (threeValues)
            g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (thumb));
        return;
    }

    // The main volume slider is known by its component name alone, so giving the slider another
    // name changes how it is drawn.
    if (slider.getName() != kMainVolumeSliderName)
    {
        g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (thumb));
        return;
    }

    // The system volume slider shows its knob only while it can be moved.
    if (slider.isEnabled())
    {
        // The knob is as wide as the whole slider and centred on the position: a width of 40 at
        // position 100 takes 80 to 120. This assumes a vertical slider.
        const int side = slider.getWidth();
        SliderKnobPicture::Draw (g, juce::Rectangle<int> (0, (int) sliderPos - side / 2, side, side).toFloat());
    }
}

int KestrovLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    // The framework also insets the ends of the track by this number, so a change moves the range
    // of the thumb as well as its size.
    return kSliderThumbSize;
}

// Centres icon and title as one block across the whole bar, then pushes the block back into the
// title space, the part that the buttons leave free.
void KestrovLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                     bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;

    // The same scheme entry that the title bar buttons use for their background, so buttons and
    // bar blend together.
    g.fillAll (getCurrentColourScheme().getUIColour (ColourScheme::windowBackground));

    const juce::Font font ((float) h * kTitleFontScale, juce::Font::plain);
    g.setFont (font);

    const int textWidth = font.getStringWidth (window.getName());
    int iconWidth = 0, iconHeight = 0;
    // The height test also guards the division below against an image without height.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconHeight = (int) font.getHeight();
        // Multiplied before dividing, to keep the integer result exact: a 64 by 32 image at height
        // 20 is 40 wide, and the gap makes it 50. The image is later drawn at the left of that
        // width, so the gap ends up between icon and text.
        iconWidth = iconHeight * icon->getWidth() / icon->getHeight() + kTitleIconGap;
    }

    // Narrowed to the title space if need be; the text is then cut with an ellipsis when drawn.
    int titleWidth = juce::jmin (titleSpaceW, textWidth + iconWidth);
    int titleX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - titleWidth) / 2);
    // In a bar 400 wide, a title of 100 starts at 150. If the title space runs from 10 to 210, it
    // would end at 250 and is moved back to start at 110.
    if (titleX + titleWidth > titleSpaceX + titleSpaceW)
        titleX = titleSpaceX + titleSpaceW - titleWidth;

    if (iconWidth > 0)
    {
        // The opacity stays in force for later drawing, which is why the text colour is set after
        // the icon.
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, titleX, (h - iconHeight) / 2, iconWidth, iconHeight,
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, false);
        titleX += iconWidth;
        titleWidth -= iconWidth;
    }

    if (window.isColourSpecified (juce::DocumentWindow::textColourId)
        || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (getCurrentColourScheme().getUIColour (ColourScheme::defaultText));

    g.drawText (window.getName(), titleX, 0, titleWidth, h, juce::Justification::centredLeft, true);
}

// Creates one title bar button for the framework, which takes ownership of it. The shapes' units
// do not matter, as the button scales a path to its own size with the proportions kept. The colour
// is read once here, so existing buttons keep theirs if the theme's colours change later.
juce::Button* KestrovLookAndFeel::createDocumentWindowButton (int buttonType)
{
    const auto colour = findColour (juce::Label::textColourId);
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, kTitleButtonLine);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, kTitleButtonLine);
        return new K_DocumentWindowButton ("close", colour, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, kTitleButtonLine);
        return new K_DocumentWindowButton ("minimise", colour, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        // The plus sign is shown while the window is not maximised; the toggled state shows two
        // overlapping frames.
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, kTitleButtonLine);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, kTitleButtonLine);

        juce::Path fullScreen;
        fullScreen.startNewSubPath (45.0f, 100.0f);
        fullScreen.lineTo (0.0f, 100.0f);
        fullScreen.lineTo (0.0f, 0.0f);
        fullScreen.lineTo (100.0f, 0.0f);
        fullScreen.lineTo (100.0f, 45.0f);
        fullScreen.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        // The button fills its path, so the frames' lines must be turned into an outline of their
        // own, or the shape would show as solid areas. The thickness of 30 belongs to the 100 unit
        // drawing and not to the unit square used above.
        juce::PathStrokeType (30.0f).createStrokedPath (fullScreen, fullScreen);
        return new K_DocumentWindowButton ("maximise", colour, shape, fullScreen);
    }

    return nullptr;
}

// Used both for sizing a tip and for drawing it, so that both break a CJK text by the same rules.
// Each caller passes its own font and width.
juce::String KestrovLookAndFeel::TooltipLines (const juce::String& text, const juce::Font& font, float width)
{
    // The framework's layout breaks only at blanks: a Chinese or Japanese
    // tip would stand on one line as wide as the screen. Such a text gets
    // its lines from the script's rules; any other keeps the framework's.
    return TextLines::HasCjk (text) ? TextLines::BreakParagraphs (text, font, width) : text;
}

void KestrovLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                              const juce::String& filename, juce::Image* icon,
                                              const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                              bool isDirectory, bool isItemSelected, int itemIndex,
                                              juce::DirectoryContentsDisplayComponent& list)
{
    // The list keeps each file's size and time as read; only their words
    // are the framework's.
    auto size = fileSizeDescription, time = fileTimeDescription;
    juce::DirectoryContentsList::FileInfo info;
    // The row's index may be past the end of the list, or belong to another file by now, as the
    // framework fills the list in the background. Unless the name matches too, the texts passed in
    // are kept rather than showing another file's size.
    if (list.directoryContentsList.getFileInfo (itemIndex, info) && info.filename == filename)
    {
        const auto language = FileRowTexts::CurrentLanguage();
        size = FileRowTexts::Size (info.fileSize, language);
        time = FileRowTexts::Time (info.modificationTime, language);
    }
    LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, size, time, isDirectory, isItemSelected,
                                        itemIndex, list);
}

void KestrovLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                     juce::DirectoryContentsDisplayComponent* fileList,
                                                     juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                                     juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // The base layout has to run first, as the steps below only correct the bounds it gives the
    // filename box.
    LookAndFeel_V4::layoutFileBrowserComponent (browser, fileList, preview, currentPathBox, filenameBox, goUpButton);
    if (filenameBox == nullptr)
        return;
    // The framework leaves the label the 20 pixels "file:" takes; a label
    // beside its box is never wider than the box's left edge.
    for (auto* child : browser.getChildren())
    {
        auto* label = dynamic_cast<juce::Label*> (child);
        if (label == nullptr || label->getAttachedComponent() != filenameBox)
            continue;
        // The width of the label's text with its borders, rounded up by the added half so the last
        // letter is not squeezed.
        const auto needed = juce::roundToInt (getLabelFont (*label).getStringWidthFloat (label->getText()) + 0.5f)
                          + getLabelBorderSize (*label).getLeftAndRight();
        // The box only ever gives up space on its left, and its right edge stays. A box from 58 to
        // 300 starts at 90 if the label needs 90, and stays at 58 if it needs 40. At least one
        // pixel of the box remains, and the attached label follows when the box moves.
        const int left = juce::jmax (filenameBox->getX(), needed);
        filenameBox->setBounds (filenameBox->getBounds().withLeft (juce::jmin (left, filenameBox->getRight() - 1)));
    }
}

juce::Rectangle<int> KestrovLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    // As the framework sizes a tip (bold 13 points, at most 400 wide), with
    // the lines a CJK text takes.
    constexpr float kFontHeight = 13.0f, kMaxWidth = 400.0f;
    return LookAndFeel_V4::getTooltipBounds (TooltipLines (tipText, juce::Font (kFontHeight, juce::Font::bold), kMaxWidth),
                                             screenPos, parentArea);
}

void KestrovLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (getCurrentColourScheme().getUIColour (ColourScheme::windowBackground));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    // Laid out in the width left inside the margins, so the last word of a
    // line is not cut at the right edge.
    constexpr float kMargin = 3.0f;
    const auto area = juce::Rectangle<float> (kMargin, 1.0f, juce::jmax (0.0f, (float) width - 2.0f * kMargin),
                                              juce::jmax (0.0f, (float) height - 2.0f));
    // One point below the font that the graphics context brings along, so this depends on the
    // caller not having set another font.
    const juce::Font font (g.getCurrentFont().getHeight() - 1.0f, juce::Font::plain);

    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centredLeft);
    // The lines are broken for the same width that the layout gets below. With a wider one, the
    // layout could break the finished lines a second time.
    attributed.append (TooltipLines (text, font, area.getWidth()), font, findColour (juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayout (attributed, area.getWidth());
    layout.draw (g, area);
}

//==============================================================================
namespace
{
    // Where the framework's look and feel puts a text button's text.
    juce::Rectangle<int> ButtonTextArea (juce::TextButton& button, const juce::Font& font)
    {
        // A 100 by 24 button with a font height of 15 gets a vertical indent of 4 and side indents
        // of 8, which leaves 84 by 16 for the text. A side connected to a neighbour is indented by
        // 5 instead.
        const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
        const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
        const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
        const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
        return { leftIndent, yIndent, button.getWidth() - leftIndent - rightIndent, button.getHeight() - yIndent * 2 };
    }

    constexpr int kButtonTextLines = 2;
    constexpr int kToggleTextLines = 10;

    // Three quarters of the height up to 15: a toggle 16 high gets 12, one of 20 or more gets 15.
    // The tick box is sized from this too, so text and box grow together.
    float ToggleFontSize (const juce::ToggleButton& toggle) { return juce::jmin (15.0f, (float) toggle.getHeight() * 0.75f); }

    juce::Rectangle<int> ToggleTextArea (const juce::ToggleButton& toggle)
    {
        // The factor 1.1 must match the one in drawToggleButton, or the text would drift from the
        // tick box. At a height of 16 the box is 13.2 wide and the text starts at 23.
        const auto tickWidth = ToggleFontSize (toggle) * 1.1f;
        return toggle.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2);
    }
}

// Lays out a given text as the component would show it, without drawing. Fonts and borders come
// from the component's own look and feel, which may be another than this one. The text is a
// parameter, so a text other than the current one can be laid out as well. Components of other
// types give an empty arrangement.
juce::GlyphArrangement KestrovLookAndFeel::TextGlyphs (juce::Component& c, const juce::String& text)
{
    auto& lf = c.getLookAndFeel();
    if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        const auto font = lf.getLabelFont (*label);
        const auto area = lf.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds());
        // As many lines as fit whole into the height, and at least one: a height of 50 with a font
        // height of 15 allows 3.
        return TextLines::Arrange (font, text, area.toFloat(), label->getJustificationType(),
                                   juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                                   label->getMinimumHorizontalScale());
    }
    if (auto* button = dynamic_cast<juce::TextButton*> (&c))
    {
        const auto font = lf.getTextButtonFont (*button, button->getHeight());
        const auto area = ButtonTextArea (*button, font);
        // The indents can use up a narrow button: at 8 wide and 24 high with a font height of 15,
        // each side takes 4 and nothing is left for text.
        if (area.getWidth() <= 0)
            return {};
        return TextLines::Arrange (font, text, area.toFloat(), juce::Justification::centred, kButtonTextLines, 0.0f);
    }
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        return TextLines::Arrange (juce::Font (ToggleFontSize (*toggle)), text, ToggleTextArea (*toggle).toFloat(),
                                   juce::Justification::centredLeft, kToggleTextLines, 0.0f);
    return {};
}

void KestrovLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // While the label is being edited its editor shows the text, so drawing it here too would show
    // it twice.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        // The glyphs take the colour that is current in the graphics context, so it is set just
        // before, and changed to the outline's only afterwards.
        TextGlyphs (label, label.getText()).draw (g);
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    g.drawRect (label.getLocalBounds());
}

void KestrovLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    TextGlyphs (button, button.getButtonText()).draw (g);
}

void KestrovLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                           bool shouldDrawButtonAsDown)
{
    const auto tickWidth = ToggleFontSize (button) * 1.1f;
    // The tick box sits 4 pixels from the left and is centred in height; ToggleTextArea leaves
    // room for it.
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    // Must follow setColour, which would replace the reduced opacity again.
    if (! button.isEnabled())
        g.setOpacity (0.5f);
    TextGlyphs (button, button.getButtonText()).draw (g);
}
