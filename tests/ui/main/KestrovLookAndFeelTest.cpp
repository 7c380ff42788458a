/*
 * Checks the dark and light themes of KestrovLookAndFeel in two ways: by looking up colours, and
 * by drawing components into off-screen images whose pixels are then sampled or counted. A typical
 * test builds a Themes object, gives one of its two looks to a component, renders it and compares
 * fixed points with the colours that look reports. Themes is declared ahead of the components that
 * borrow from it, so it outlives them, and the tests hand the look back with setLookAndFeel
 * (nullptr) when done. The sample points depend on the sizes and values set just before, so those
 * must change together.
 */
#include "ui/GuiTestSupport.h"

#include "ui/main/K_DocumentWindowButton.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/SliderKnobPicture.h"

#include <gtest/gtest.h>

namespace
{

using LF = KestrovLookAndFeel;
using Scheme = juce::LookAndFeel_V4::ColourScheme;

// The constructor is given a scheme and decides from it between two themes. Midnight and grey are
// dark to the eye, yet they must give the light theme, so the decision rests on equality with one
// scheme and not on brightness.
TEST (KestrovLookAndFeel, OnlyTheFrameworksDarkSchemeGivesTheDarkTheme)
{
    // A copy of the framework's dark scheme with a single colour replaced. It must count as not
    // dark, which shows that one differing entry is enough to lose the dark theme.
    auto otherDark = juce::LookAndFeel_V4::getDarkColourScheme();
    otherDark.setUIColour (Scheme::windowBackground, juce::Colour (0xff323e45));

    struct Case
    {
        const char* name;
        Scheme scheme;
        bool dark;
    };
    const Case cases[] = {
        { "dark", juce::LookAndFeel_V4::getDarkColourScheme(), true },
        { "light", juce::LookAndFeel_V4::getLightColourScheme(), false },
        { "midnight", juce::LookAndFeel_V4::getMidnightColourScheme(), false },
        { "grey", juce::LookAndFeel_V4::getGreyColourScheme(), false },
        { "another dark", otherDark, false },
    };
    for (const auto& c : cases)
    {
        LF lookAndFeel (c.scheme);
        EXPECT_EQ (lookAndFeel.IsDark(), c.dark) << c.name;
        // The window background comes from the chosen theme, not from the scheme passed in:
        // midnight, grey and light all end at ffebebeb.
        EXPECT_EQ (Argb (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId)),
                   c.dark ? "ff3c3c3c" : "ffebebeb")
            << c.name;
    }
}

// The user setting "theme"; a missing key reads as its default "dark".
TEST (KestrovLookAndFeel, ThemeSetting)
{
    // Upper and lower case make no difference to the setting.
    for (auto* dark : { "dark", "Dark", "DARK" })
        EXPECT_TRUE (LF::IsDarkThemeSetting (dark)) << dark;
    // Whatever is not the word "dark" reads as light. The last entry has a trailing space: the
    // text is compared as it stands, without trimming, so a padded value gives the light theme.
    for (auto* light : { "light", "", "grey", "dark " })
        EXPECT_FALSE (LF::IsDarkThemeSetting (light)) << light;
}

// Pins the exact ARGB values of both themes, for the look and feel's own colour ids as well as for
// the framework's. A deliberate change of a theme colour has to be made here too.
TEST (KestrovLookAndFeel, ColoursOfBothThemes)
{
    Themes themes;
    struct Case
    {
        int id;
        const char* dark;
        const char* light;
    };
    // A nullptr stands for "no expectation in this theme", so a row can pin one theme and leave
    // the other open.
    const Case cases[] = {
        { LF::pictureLineColourId, "ffd7d7d7", "ff3d3d3d" },
        { LF::pictureFillColourId, "ff3c3c3c", "ffebebeb" },
        { LF::mutedColourId, "ff6e1e00", "ffc34335" },
        { LF::soloedColourId, "ff145f1e", "ff62b097" },
        { LF::dimColourId, "ffb47814", "ffec915c" },
        { juce::TextButton::buttonColourId, "ff323232", "ffc8c8c8" },
        { juce::Label::textColourId, "ffd7d7d7", "ff3c3c3c" },
        { juce::PopupMenu::highlightedBackgroundColourId, "ff4b4b4b", "ffc3c3c3" },
        { juce::TextEditor::backgroundColourId, "ff323232", "ffffffff" },
        { juce::Slider::trackColourId, "ffffffff", "ff3c3c3c" },
        { juce::Slider::backgroundColourId, nullptr, "ffa9a9a9" },   // dark: what the scheme gives
        { juce::Slider::thumbColourId, "ff808080", nullptr },
    };
    for (const auto& c : cases)
    {
        if (c.dark != nullptr)
        {
            // Colour ids are written in hexadecimal in the headers, so a failure prints the id the
            // same way and can be searched for.
            EXPECT_EQ (Argb (themes.dark.findColour (c.id)), c.dark) << std::hex << c.id;
        }
        if (c.light != nullptr)
        {
            EXPECT_EQ (Argb (themes.light.findColour (c.id)), c.light) << std::hex << c.id;
        }
    }

    // Pages outside this look and feel still get the dark theme's values.
    juce::LookAndFeel_V4 other;
    // A plain LookAndFeel_V4 has no entry for mutedColourId; asking it directly would assert in a
    // debug build and give black. FindColour has to notice this and answer with the dark value,
    // and to use the component's own look as soon as that knows the id.
    juce::Component component;
    component.setLookAndFeel (&other);
    EXPECT_EQ (Argb (LF::FindColour (component, LF::mutedColourId)), "ff6e1e00");
    component.setLookAndFeel (&themes.light);
    EXPECT_EQ (Argb (LF::FindColour (component, LF::mutedColourId)), "ffc34335");
    component.setLookAndFeel (nullptr);
}

//==============================================================================
// Buttons are flat rectangles: alone with a 1-pixel outline in the combo-box
// outline colour, joined to a neighbour without one.
TEST (KestrovLookAndFeel, ButtonOutlinesOnlyWhenAlone)
{
    Themes themes;
    // Four renderings: each theme with the button alone and joined.
    for (bool dark : { true, false })
    {
        for (bool joined : { false, true })
        {
            juce::TextButton button ("Mute All");
            button.setLookAndFeel (&themes.Get (dark));
            // The fill is set on the button itself, so the same green is expected in both themes
            // and only the outline colour depends on the theme.
            button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff145f1e));
            button.setSize (80, 30);
            // The joined side is the left one because the edge pixel below is taken from the left
            // column; joining another side would leave that pixel outlined.
            if (joined)
                button.setConnectedEdges (juce::Button::ConnectedOnLeft);

            const auto image = Render (button);
            // On an 80 by 30 button, (0, 15) is the left border at half height, and (20, 3) lies
            // inside the fill above the centred caption.
            const auto edge = image.getPixelAt (0, 15);
            const auto inside = image.getPixelAt (20, 3);
            EXPECT_TRUE (ColourNear (inside, juce::Colour (0xff145f1e))) << dark << joined;
            EXPECT_TRUE (ColourNear (edge, joined ? juce::Colour (0xff145f1e)
                                                  : themes.Get (dark).findColour (juce::ComboBox::outlineColourId)))
                << dark << joined;
            // Square corners.
            EXPECT_TRUE (ColourNear (image.getPixelAt (1, 1), joined ? juce::Colour (0xff145f1e)
                                                                     : image.getPixelAt (1, 15)))
                << dark << joined;
            button.setLookAndFeel (nullptr);
        }
    }
}

//==============================================================================
// The system volume slider shows its picture knob while it can be moved and
// no thumb at all when disabled; other sliders keep their round thumb.
TEST (KestrovLookAndFeel, VolumeSliderKnob)
{
    Themes themes;
    struct Case
    {
        const char* name;
        bool enabled;
        bool knob, roundThumb;
    };
    // The name chooses the kind of thumb. Being disabled takes the knob away from
    // "MainVolumeSlider" alone; "new slider" keeps its round thumb either way.
    const Case cases[] = {
        { "MainVolumeSlider", true, true, false },
        { "MainVolumeSlider", false, false, false },
        { "new slider", true, false, true },
        { "new slider", false, false, true },
    };
    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider.setName (c.name);
        slider.setLookAndFeel (&themes.dark);
        slider.setRange (-80.0, 0.0);
        // -40 is the middle of -80 to 0, so on a slider 300 high the thumb sits near y = 150,
        // inside the rows 120 to 179 that are searched below.
        slider.setValue (-40.0, juce::dontSendNotification);
        slider.setSize (60, 300);
        slider.setEnabled (c.enabled);

        const auto image = Render (slider);
        const auto around = juce::Rectangle<int> (0, 120, 60, 60);
        // The comparison with a bool tests presence and absence in one line: more than 50 pixels
        // of exactly the body colour mean a knob, fewer mean none. The next check does the same
        // with ff808080, the dark theme's thumb colour.
        EXPECT_EQ (CountNear (image, around, juce::Colour (SliderKnobPicture::kBody), 0) > 50, c.knob)
            << c.name << " " << c.enabled;
        EXPECT_EQ (CountNear (image, around, juce::Colour (0xff808080), 0) > 50, c.roundThumb)
            << c.name << " " << c.enabled;
        // The tracks are there in every case.
        EXPECT_GT (CountNear (image, { 27, 250, 6, 40 }, themes.dark.findColour (juce::Slider::trackColourId), 0), 20)
            << c.name << " " << c.enabled;
        slider.setLookAndFeel (nullptr);
    }
}

// The volume slider shows the level as the part of its track below the
// knob: in every theme that part, the rest of the track and the page behind
// must tell apart at a glance, or the level cannot be read.
TEST (KestrovLookAndFeel, TheVolumeLevelStandsOutFromItsTrackInEveryTheme)
{
    Themes themes;
    for (bool dark : { true, false })
    {
        const auto& theme = themes.Get (dark);
        const auto level = theme.findColour (juce::Slider::trackColourId);
        const auto track = theme.findColour (juce::Slider::backgroundColourId);
        const auto page = theme.findColour (juce::ResizableWindow::backgroundColourId);
        const char* name = dark ? "dark" : "light";
        // The level needs a ratio of 3 against both its neighbours, since it carries the
        // information. The empty track only has to be visible at all, hence the much lower limit
        // of 1.1 against the page.
        EXPECT_GE (ContrastRatio (level, track), 3.0f) << name << ": level on its track";
        EXPECT_GE (ContrastRatio (level, page), 3.0f) << name << ": level on the page";
        // Faintly in the dark theme, whose track is the framework's.
        EXPECT_GT (ContrastRatio (track, page), 1.1f) << name << ": the empty track is seen on the page";
    }
}

// What the screen shows of it: below the knob the level's colour, above it
// the track's, and the two are not the same grey.
TEST (KestrovLookAndFeel, TheVolumeSliderDrawsLevelAndTrackApart)
{
    Themes themes;
    for (bool dark : { true, false })
    {
        auto& theme = themes.Get (dark);
        juce::Component page;
        // Only the page is given the look; the slider finds it through its parent, as a component
        // without a look of its own does.
        page.setLookAndFeel (&theme);
        page.setOpaque (true);
        page.setSize (60, 300);
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        // The look and feel chooses the drawing by the slider's name, so without this line the
        // test would render an ordinary slider.
        slider.setName (KestrovLookAndFeel::kMainVolumeSliderName);
        slider.setRange (-80.0, 0.0);
        slider.setValue (-40.0, juce::dontSendNotification);
        slider.setBounds (page.getLocalBounds());
        page.addAndMakeVisible (slider);

        // The page is a plain component that paints nothing itself, so the background is filled in
        // first. Otherwise the slider would be drawn on transparent pixels and half-transparent
        // parts would come out differently from the screen.
        const auto image = [&]
        {
            juce::Image shot (juce::Image::ARGB, 60, 300, true);
            juce::Graphics g (shot);
            g.fillAll (theme.findColour (juce::ResizableWindow::backgroundColourId));
            page.paintEntireComponent (g, true);
            return shot;
        }();
        const auto level = theme.findColour (juce::Slider::trackColourId);
        const auto track = theme.findColour (juce::Slider::backgroundColourId);
        const char* name = dark ? "dark" : "light";
        // With the value in the middle the knob is near y = 150. The strips cover rows 210 to 269
        // and 30 to 89, well clear of it, around the centre line x = 30. Each holds 4 x 60 = 240
        // pixels, so a count above 150 asks for well over half of the strip.
        const juce::Rectangle<int> below { 28, 210, 4, 60 }, above { 28, 30, 4, 60 };
        EXPECT_GT (CountNear (image, below, level), 150) << name << ": the level below the knob";
        // The count of zero matters as much as the one above it: a track drawn in both colours on
        // the same side would pass the first check and still hide the level.
        EXPECT_EQ (CountNear (image, below, track), 0) << name;
        EXPECT_GT (CountNear (image, above, track), 150) << name << ": the empty track above it";
        EXPECT_EQ (CountNear (image, above, level), 0) << name;
        SaveScreenshot (image, juce::String ("volume-slider-") + name);
        page.setLookAndFeel (nullptr);
    }
}

// Bar sliders are one filled rectangle up to the value, in the track colour,
// on nothing: no track behind it and no thumb.
TEST (KestrovLookAndFeel, BarSliderFillsUpToTheValueOnly)
{
    Themes themes;
    struct Case
    {
        juce::Slider::SliderStyle style;
        juce::Point<int> filled, empty;
    };
    // At 25 of 100 on a length of 200, the horizontal bar ends near x = 50, so x = 20 is filled
    // and x = 150 is empty. The vertical bar grows from the bottom and covers roughly y = 150 to
    // 200, so y = 180 is filled and y = 50 is empty.
    const Case cases[] = { { juce::Slider::LinearBar, { 20, 10 }, { 150, 10 } },
                           { juce::Slider::LinearBarVertical, { 10, 180 }, { 10, 50 } } };
    for (const auto& c : cases)
    {
        const bool horizontal = c.style == juce::Slider::LinearBar;
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&themes.light);
        slider.setRange (0.0, 100.0);
        slider.setValue (25.0, juce::dontSendNotification);
        slider.setSize (horizontal ? 200 : 20, horizontal ? 20 : 200);

        const auto image = Render (slider);
        EXPECT_TRUE (ColourNear (image.getPixelAt (c.filled.x, c.filled.y),
                                 themes.light.findColour (juce::Slider::trackColourId)))
            << horizontal;
        // Alpha 0 means nothing was painted there, which a colour comparison could not tell from a
        // track drawn in a matching colour.
        EXPECT_EQ (image.getPixelAt (c.empty.x, c.empty.y).getAlpha(), 0) << horizontal;
        slider.setLookAndFeel (nullptr);
    }
}

// An open item is filled with the highlight; a disabled bar writes its items
// at half strength.
TEST (KestrovLookAndFeel, MenuBarItems)
{
    Themes themes;
    struct Case
    {
        bool barEnabled, open;
        bool filled;
        int textAlpha;
    };
    // The open item has its text alpha listed but not measured, because its filled background
    // would already give 255 everywhere.
    const Case cases[] = { { true, false, false, 255 }, { true, true, true, 255 }, { false, false, false, 128 } };
    for (bool dark : { true, false })
        for (const auto& c : cases)
        {
            auto& lookAndFeel = themes.Get (dark);
            juce::MenuBarComponent bar;
            bar.setLookAndFeel (&lookAndFeel);
            bar.setEnabled (c.barEnabled);
            bar.setSize (400, 24);   // the item's font follows the bar's height
            // The item is drawn by a direct call into its own transparent image, so no menu model
            // is needed and the alpha found later belongs to the text alone.
            juce::Image item (juce::Image::ARGB, 80, 24, true);
            {
                juce::Graphics g (item);
                lookAndFeel.drawMenuBarItem (g, 80, 24, 0, "Setup", false, c.open, false, bar);
            }

            const auto highlight = lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId);
            // The corner pixel (1, 1) is clear of the caption. On an unfilled item it stays
            // transparent and so cannot match the highlight.
            EXPECT_EQ (ColourNear (item.getPixelAt (1, 1), highlight, 0), c.filled) << dark << c.open;

            // The strongest text pixel of an item on nothing.
            if (! c.filled)
            {
                // Smoothed letter edges are weaker than the letters' cores, so the highest alpha
                // is the strength the text was drawn with: 255 when enabled, about 128 when the
                // bar is disabled.
                int strongest = 0;
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 80; ++x)
                        strongest = juce::jmax (strongest, (int) item.getPixelAt (x, y).getAlpha());
                EXPECT_NEAR (strongest, c.textAlpha, 3) << dark << c.barEnabled;
            }
            bar.setLookAndFeel (nullptr);
        }
}

//==============================================================================
TEST (KestrovLookAndFeel, TitleBarButtons)
{
    Themes themes;
    struct Case
    {
        int type;
        const char* name;
    };
    // The last two rows are types that name no single button; for those the factory must return
    // nullptr instead of some default button.
    const Case cases[] = { { juce::DocumentWindow::closeButton, "close" },
                           { juce::DocumentWindow::minimiseButton, "minimise" },
                           { juce::DocumentWindow::maximiseButton, "maximise" },
                           { 0, nullptr },
                           { 99, nullptr } };
    for (bool dark : { true, false })
        for (const auto& c : cases)
        {
            // The factory returns a raw pointer that the caller owns; the unique_ptr frees it,
            // also when an assertion leaves the test early.
            std::unique_ptr<juce::Button> button (themes.Get (dark).createDocumentWindowButton (c.type));
            if (c.name == nullptr)
            {
                EXPECT_EQ (button, nullptr) << c.type;
                continue;
            }
            ASSERT_NE (button, nullptr) << c.type;
            EXPECT_EQ (button->getName(), c.name);
            auto* titleButton = dynamic_cast<K_DocumentWindowButton*> (button.get());
            ASSERT_NE (titleButton, nullptr);
            EXPECT_EQ (Argb (titleButton->GetColour()), dark ? "ffd7d7d7" : "ff3c3c3c");

            // Outside a window the button is grey.
            button->setSize (36, 30);
            const auto image = Render (*button);
            EXPECT_EQ (Argb (image.getPixelAt (1, 1)), "ff808080");
            // The symbol is drawn with smoothed thin lines, so a tolerance of 60 and a small count
            // are used instead of an exact colour.
            EXPECT_GT (CountNear (image, image.getBounds(), titleButton->GetColour(), 60), 10) << c.name;
        }
}

// In a window the title bar and its buttons take the window background.
TEST (KestrovLookAndFeel, TitleBarInAWindow)
{
    Themes themes;
    for (bool dark : { true, false })
    {
        // The last argument keeps the window off the desktop: it is only rendered into an image.
        // The native title bar is switched off next, because otherwise the look and feel would not
        // draw the bar at all.
        juce::DocumentWindow window ("TQX4  4.1.0", juce::Colours::black, juce::DocumentWindow::allButtons, false);
        window.setUsingNativeTitleBar (false);
        window.setLookAndFeel (&themes.Get (dark));
        window.setSize (400, 200);

        const auto background = themes.Get (dark).findColour (juce::ResizableWindow::backgroundColourId);
        const auto text = themes.Get (dark).findColour (juce::Label::textColourId);
        auto* close = window.getCloseButton();
        ASSERT_NE (close, nullptr);
        // The same button class that was grey on its own must now report the window's background,
        // so it takes the colour from the window it sits in.
        EXPECT_EQ (dynamic_cast<K_DocumentWindowButton*> (close)->GetBackground(), background);

        const auto image = Render (window);
        const int barHeight = window.getTitleBarHeight();
        EXPECT_TRUE (ColourNear (image.getPixelAt (2, barHeight / 2), background)) << dark;
        // Some title text is drawn in the scheme's text colour.
        const auto titleText = themes.Get (dark).getCurrentColourScheme().getUIColour (Scheme::defaultText);
        EXPECT_GT (CountNear (image, { 100, 0, 200, barHeight }, titleText, 60), 5) << dark;
        // The close button's cross.
        const auto closeArea = window.getLocalArea (close, close->getLocalBounds());
        // The cross is too thin to rely on pure text-coloured pixels, so a pixel counts when its
        // brightness is nearer to the text than to the background. In the dark theme that is d7
        // (215) against 3c (60): anything brighter than about 137 counts. In the light theme the
        // text is the darker one, and the absolute differences make the same code work.
        int nearerText = 0;
        for (int y = closeArea.getY(); y < closeArea.getBottom(); ++y)
            for (int x = closeArea.getX(); x < closeArea.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                nearerText += std::abs (p.getBrightness() - text.getBrightness())
                                      < std::abs (p.getBrightness() - background.getBrightness())
                                  ? 1
                                  : 0;
            }
        EXPECT_GT (nearerText, 10) << dark;
        window.setLookAndFeel (nullptr);
    }

    // Nothing at all for a bar without area.
    juce::DocumentWindow window ("TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    // First a width of 0, then a height of 0. Both calls must return without drawing, and the
    // pixel at (5, 5) stays transparent.
    themes.dark.drawDocumentWindowTitleBar (window, g, 0, 24, 0, 0, nullptr, true);
    themes.dark.drawDocumentWindowTitleBar (window, g, 200, 0, 0, 200, nullptr, true);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
}

//==============================================================================
TEST (KestrovLookAndFeel, AlertIconSize)
{
    struct Case
    {
        int body, text;
        bool crowded;
        int size;
    };
    // All five rows fit one rule: the smaller of 130 and body + 20, and when crowded also no more
    // than text + 50. For 200, 20 that gives 130, or 20 + 50 = 70 when crowded; for 60, 100
    // crowded, 60 + 20 = 80 is below 150 and wins.
    const Case cases[] = { { 200, 20, false, 130 }, { 200, 20, true, 70 }, { 60, 20, false, 80 },
                           { 60, 100, true, 80 },   { 0, 0, true, 20 } };
    for (const auto& c : cases)
        EXPECT_EQ (LF::AlertIconSize (c.body, c.text, c.crowded), c.size) << c.body << " " << c.text << " " << c.crowded;
}

// Warning icons are drawn in the muted colour, information and question
// icons in the soloed colour, both half transparent.
TEST (KestrovLookAndFeel, AlertIconsInTheStateColours)
{
    Themes themes;
    struct Case
    {
        juce::MessageBoxIconType type;
        int colourId;
        float x, y;   // a point of the icon clear of its glyph, as fractions of the icon size
    };
    const Case cases[] = { { juce::MessageBoxIconType::WarningIcon, LF::mutedColourId, 0.25f, 0.85f },
                           { juce::MessageBoxIconType::InfoIcon, LF::soloedColourId, 0.25f, 0.5f },
                           { juce::MessageBoxIconType::QuestionIcon, LF::soloedColourId, 0.25f, 0.5f } };
    for (bool dark : { true, false })
        for (const auto& c : cases)
        {
            auto& lookAndFeel = themes.Get (dark);
            juce::AlertWindow alert ("Error", "The setup file could not be written.", c.type);
            alert.setLookAndFeel (&lookAndFeel);
            alert.addButton ("OK", 1);
            alert.setSize (420, 180);
            const auto image = Render (alert);

            // This repeats the icon's placement, so it has to follow the drawing code: the size
            // comes from the height inside a 1-pixel border, and the icon starts a tenth of its
            // size outside the window. With a size of 130 the origin is -13, and the warning point
            // 0.25, 0.85 becomes pixel (19, 97).
            const int size = LF::AlertIconSize (alert.getHeight() - 2, 0, false);
            const int origin = -size / 10;
            // The icon is half transparent (0x7f of 0xff), so the pixel to expect is the state
            // colour blended over the alert's background, not the state colour itself.
            const auto expected = lookAndFeel.findColour (juce::AlertWindow::backgroundColourId)
                                      .overlaidWith (lookAndFeel.findColour (c.colourId).withAlpha ((juce::uint8) 0x7f));
            EXPECT_TRUE (ColourNear (image.getPixelAt (origin + (int) (c.x * (float) size),
                                                       origin + (int) (c.y * (float) size)),
                                     expected))
                << dark << " " << (int) c.type;
            alert.setLookAndFeel (nullptr);
        }
}

TEST (KestrovLookAndFeel, TooltipAndMenuBarInTheWindowBackground)
{
    Themes themes;
    for (bool dark : { true, false })
    {
        auto& lookAndFeel = themes.Get (dark);
        const auto background = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);

        juce::Image tip (juce::Image::ARGB, 120, 24, true);
        {
            juce::Graphics g (tip);
            lookAndFeel.drawTooltip (g, "Toggles system mute.", 120, 24);
        }
        // Column 0 is the outline, which may be partly transparent and is therefore blended over
        // the background first. (118, 2) lies just inside the right and top borders and must be
        // pure background.
        EXPECT_TRUE (ColourNear (tip.getPixelAt (0, 10),
                                 background.overlaidWith (lookAndFeel.findColour (juce::TooltipWindow::outlineColourId))));
        EXPECT_TRUE (ColourNear (tip.getPixelAt (118, 2), background));
        EXPECT_GT (CountNear (tip, { 3, 0, 80, 24 }, lookAndFeel.findColour (juce::TooltipWindow::textColourId), 60), 5);

        juce::MenuBarComponent bar;
        juce::Image menu (juce::Image::ARGB, 200, 24, true);
        {
            juce::Graphics g (menu);
            lookAndFeel.drawMenuBarBackground (g, 200, 24, false, bar);
        }
        // Every one of the 4800 pixels must match exactly, which rules out a gradient or a
        // dividing line under the bar.
        EXPECT_EQ (CountNear (menu, menu.getBounds(), background, 0), 200 * 24);
    }
}

TEST (LevelBar, StandsOutFromThePageInBothThemes)
{
    // The page's background against the bar's fill: a level the user cannot
    // see is no level. Contrast ratio as the web's accessibility rules count it.
    auto luminance = [] (juce::Colour c)
    {
        // Turns a stored colour channel into linear light; very dark values use the straight part
        // of the curve. The grey 3c is 60 / 255 = 0.235 and becomes about 0.045. The weights in
        // the next line add up to 1, so a grey's luminance equals its channel value.
        auto channel = [] (float v) { return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * channel (c.getFloatRed()) + 0.7152f * channel (c.getFloatGreen()) + 0.0722f * channel (c.getFloatBlue());
    };
    Themes themes;
    for (auto* theme : { &themes.dark, &themes.light })
    {
        const auto page = luminance (theme->findColour (juce::ResizableWindow::backgroundColourId));
        const auto bar = luminance (theme->findColour (juce::Slider::trackColourId));
        // The lighter colour goes on top, so the ratio is at least 1 in either theme, and the 0.05
        // keeps the divisor above zero for black. White on 3c3c3c gives 1.05 / 0.095, about 11;
        // 3c3c3c on ebebeb gives about 9.3.
        const auto ratio = (juce::jmax (page, bar) + 0.05f) / (juce::jmin (page, bar) + 0.05f);
        EXPECT_GT (ratio, 3.0f) << (theme == &themes.dark ? "dark" : "light");
    }
}

} // namespace
