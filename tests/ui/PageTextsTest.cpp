#include "GuiTestSupport.h"

#include "shell/Language.h"
#include "ui/calibration/TextProgressComponent.h"
#include "ui/layout/CellLabels.h"
#include "ui/layout/LayoutDrop.h"
#include "ui/main/KeypadKeys.h"
#include "ui/main/ShellLanguage.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

struct SlantCase
{
    std::vector<const char*> styles;
    const char* chosen;
};

class StepHeaderSlant : public ::testing::TestWithParam<SlantCase> {};

TEST_P (StepHeaderSlant, AsksForTheSlopedStyleTheFaceHas)
{
    juce::StringArray styles;
    for (auto* s : GetParam().styles)
        styles.add (s);
    EXPECT_EQ (TextProgressComponent::ChooseSlantedStyle (styles), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P (Faces, StepHeaderSlant, ::testing::Values (
    // DejaVu Sans, as the set-up installs it: no "Italic" at all.
    SlantCase { { "Book", "Bold", "Oblique", "Bold Oblique" }, "Oblique" },
    // Liberation Sans and the Windows faces.
    SlantCase { { "Regular", "Bold", "Italic", "Bold Italic" }, "Italic" },
    SlantCase { { "Bold Oblique", "Condensed Oblique", "Book" }, "Condensed Oblique" },
    SlantCase { { "Regular", "Bold" }, "Italic" },
    SlantCase { {}, "Italic" }));

TEST (StepHeaderSlant, TheInstalledSansFaceDrawsTheEmptyStepsSloped)
{
    // With the faces on this machine the header's sloped style is one the
    // face really has, so the two steps do not fall back to upright.
    const auto face = juce::Font (15.0f).getTypefacePtr();
    ASSERT_NE (face, nullptr);
    const auto styles = juce::Font::findAllTypefaceStyles (face->getName());
    const auto chosen = TextProgressComponent::ChooseSlantedStyle (styles);
    ASSERT_TRUE (styles.contains ("Italic") || styles.contains ("Oblique")) << styles.joinIntoString (", ");
    EXPECT_TRUE (styles.contains (chosen)) << chosen;
}

TEST (LevelBar, StandsOutFromThePageInBothThemes)
{
    // The page's background against the bar's fill: a level the user cannot
    // see is no level. Contrast ratio as the web's accessibility rules count it.
    auto luminance = [] (juce::Colour c)
    {
        auto channel = [] (float v) { return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * channel (c.getFloatRed()) + 0.7152f * channel (c.getFloatGreen()) + 0.0722f * channel (c.getFloatBlue());
    };
    Themes themes;
    for (auto* theme : { &themes.dark, &themes.light })
    {
        const auto page = luminance (theme->findColour (juce::ResizableWindow::backgroundColourId));
        const auto bar = luminance (theme->findColour (juce::Slider::trackColourId));
        const auto ratio = (juce::jmax (page, bar) + 0.05f) / (juce::jmin (page, bar) + 0.05f);
        EXPECT_GT (ratio, 3.0f) << (theme == &themes.dark ? "dark" : "light");
    }
}

//==============================================================================
// What the framework on X reports for a keypad digit, with NumLock on (the
// plain digit) and off (a cursor or paging key), goes back to the keypad key
// when the key press came from the keypad; the same codes from the main keys
// stay what they are.
TEST (KeypadKeys, RestoresTheKeypadKeyTheFrameworkTranslated)
{
    using KP = juce::KeyPress;
    struct Case
    {
        int reported;
        int keypadDigit;   // 0: the press came from another key
        int expected;
    };
    const Case cases[] = {
        { '1', 1, KP::numberPad1 },  { '5', 5, KP::numberPad5 },        { '9', 9, KP::numberPad9 },
        { KP::endKey, 1, KP::numberPad1 },  { KP::downKey, 2, KP::numberPad2 }, { KP::pageDownKey, 3, KP::numberPad3 },
        { KP::leftKey, 4, KP::numberPad4 }, { KP::rightKey, 6, KP::numberPad6 }, { KP::homeKey, 7, KP::numberPad7 },
        { KP::upKey, 8, KP::numberPad8 },   { KP::pageUpKey, 9, KP::numberPad9 },
        // From the main keys: untouched.
        { '1', 0, '1' },  { KP::downKey, 0, KP::downKey },  { KP::spaceKey, 0, KP::spaceKey },
        // A keypad digit that does not match the reported key (a stale report) changes nothing.
        { '2', 1, '2' },  { KP::upKey, 2, KP::upKey },  { KP::spaceKey, 5, KP::spaceKey },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KeypadKeys::Restore (KP (c.reported), c.keypadDigit).getKeyCode(), c.expected)
            << c.reported << " from keypad " << c.keypadDigit;
}

TEST (KeypadKeys, KeypadTwoActivatesGroupTwoAndNeverLowersTheVolume)
{
    // The shortcut mappings as the program registers them, fed through the
    // page's listener: keypad 2 with NumLock off arrives as cursor down.
    struct Recorder : juce::ApplicationCommandTarget
    {
        std::vector<int> performed;
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (2, 4, 7); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("c" + juce::String (id), {}, "Button", 0);
            info.addDefaultKeypress (id == 2 ? juce::KeyPress::upKey : id == 4 ? juce::KeyPress::downKey
                                                                              : juce::KeyPress::numberPad2, {});
        }
        bool perform (const InvocationInfo& info) override
        {
            performed.push_back (info.commandID);
            return true;
        }
    } target;
    juce::ApplicationCommandManager commands;
    commands.setFirstCommandTarget (&target);
    commands.registerAllCommandsForTarget (&target);

    int keypadDigit = 0;
    KeypadKeys keys (*commands.getKeyMappings(), [&keypadDigit] { return keypadDigit; });
    juce::Component page;

    keypadDigit = 2;
    keys.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &page);   // NumLock off
    keys.keyPressed (juce::KeyPress ('2'), &page);                       // NumLock on
    keypadDigit = 0;
    keys.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &page);   // the cursor key itself
    EXPECT_TRUE (PumpUntilTrue ([&] { return target.performed.size() >= 3; }, "three commands"));
    RunPostedMessages();

    EXPECT_EQ (target.performed, (std::vector<int> { 7, 7, 4 }));
}

//==============================================================================
TEST (CellTooltip, NamesTheLoudspeakerItsModelAndSerial)
{
    PlacedNode named ("K203A", "2", 1, 0, "TwowayGen2", 4711);
    named.node.SetName ("Subwoofer");
    EXPECT_EQ (CellLabels::Tooltip (named.node), "Subwoofer\nK203A\nSerial: 4711");

    // Found on the bus without a name: what the program calls it repeats
    // the model and the serial, which follow anyway.
    PlacedNode found ("K203A", "2", -1, -1, "TwowayGen2", 4712);
    found.node.SetName ("K203A - 4712", false);
    EXPECT_EQ (CellLabels::Tooltip (found.node), "K203A\nSerial: 4712");
}

//==============================================================================
TEST (LayoutDropNaming, ADropKeepsANameSomeoneGave)
{
    struct Case
    {
        const char* name;
        bool given;
    };
    const Case cases[] = {
        { "", false },
        { "K226A", false },            // the names the program gives
        { "K226A 4711", false },
        { "K226A - 4711", false },
        { "Center K226A", false },     // a cell's name and the model, from an earlier drop
        { "Left K226A", false },
        { "Subwoofer", true },         // the scenario's or the user's
        { "Studio K226A", true },      // not a cell's name before the model
        { "K226A 4712", true },        // another serial: someone typed it
    };
    for (const auto& c : cases)
        EXPECT_EQ (LayoutDrop::IsGivenName (c.name, "K226A", 4711), c.given) << c.name;

    LayoutDrop::Situation s;
    s.cell = { 1, 0, 0 };
    s.cellName = "Center ";
    s.hasDropped = true;
    auto names = [] (const std::vector<LayoutDrop::Action>& actions)
    {
        juce::StringArray given;
        for (auto& a : actions)
            if (a.step == LayoutDrop::Step::nameDropped)
                given.add (a.text);
        return given;
    };
    EXPECT_EQ (names (LayoutDrop::Decide (s)), juce::StringArray ("Center "));
    s.droppedNamed = true;
    s.droppedName = "Subwoofer";
    EXPECT_EQ (names (LayoutDrop::Decide (s)), juce::StringArray ("Subwoofer")) << "placing renames it, the name is put back";
}

//==============================================================================
// The faces the three CJK languages choose among the installed ones draw their
// script and the Latin letters of names and units (the framework draws a
// text with one face, without falling back to another).
TEST (CjkFonts, EachLanguageGetsAnInstalledFaceThatDrawsItsScriptAndLatin)
{
    struct Case
    {
        const char* language;
        const char* text;   // UTF-8
    };
    const Case cases[] = {
        { "Chinese", "\xe6\x96\x87\xe4\xbb\xb6 KJV" },                     // wen jian
        { "Japanese", "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab KJV" },   // fairu
        { "Korean", "\xed\x8c\x8c\xec\x9d\xbc KJV" },                     // pa-il
    };
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const auto& c : cases)
    {
        const auto* choice = Utils::FindLanguage (c.language);
        ASSERT_NE (choice, nullptr);
        const auto face = Utils::ChooseInstalledTypeface (choice->typeface, installed);
        ASSERT_TRUE (face.isNotEmpty()) << c.language << ": no installed face for " << choice->typeface;

        juce::Font font (face, 20.0f, juce::Font::plain);
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        const auto text = juce::String::fromUTF8 (c.text);
        font.getGlyphPositions (text, glyphs, offsets);
        ASSERT_EQ (glyphs.size(), text.length()) << c.language;
        for (int i = 0; i < glyphs.size(); ++i)
        {
            if (text[i] != ' ')
            {
                EXPECT_NE (glyphs[i], 0) << c.language << " (" << face << "): no glyph for character " << i;
            }
        }
    }
}

// Latin text in a CJK language (a file name, a model, a unit) is drawn with
// its own proportions, not spread out one full-width cell per letter.
TEST (CjkFonts, DrawLatinTextWithItsOwnProportions)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const char* language : { "Chinese", "Japanese", "Korean" })
    {
        const auto* choice = Utils::FindLanguage (language);
        ASSERT_NE (choice, nullptr);
        const auto face = Utils::ChooseInstalledTypeface (choice->typeface, installed);
        ASSERT_TRUE (face.isNotEmpty()) << language;
        for (auto style : { juce::Font::plain, juce::Font::bold })
        {
            const juce::Font font (face, 15.0f, style);
            const auto narrow = font.getStringWidthFloat ("iiiiiiii"), wide = font.getStringWidthFloat ("WWWWWWWW");
            const auto ideograph = font.getStringWidthFloat (juce::String::fromUTF8 ("\xe6\x96\x87"));
            EXPECT_LT (narrow, wide * 0.6f) << language << " (" << face << ")";
            EXPECT_LT (font.getStringWidthFloat ("Woofer.kjv"), ideograph * 8.0f) << language << ": ten Latin letters narrower than ten ideographs";
        }
    }
}

// A text drawn in one language and drawn again at the same place after the
// language changes to Chinese takes the Chinese face's letter widths: the
// framework's layouts of the old face are not drawn with the new face's
// letters, spread apart.
TEST (CjkFonts, ATextDrawnAgainAfterALanguageChangeTakesTheNewFacesWidths)
{
    juce::LookAndFeel_V4 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::PropertySet settings;
    const juce::String text ("Woofer.kjv");
    const juce::Rectangle<int> area (0, 0, 300, 30);

    // How far right the drawn letters reach.
    auto inkRight = [&]
    {
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (16.0f);
            g.drawText (text, area, juce::Justification::centredLeft, false);
        }
        int right = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    right = x + 1;
        return right;
    };

    settings.setValue (Utils::kLanguageKey, "English");
    Utils::SetLanguageAndTypeface (settings, lookAndFeel);
    ASSERT_GT (inkRight(), 0);

    settings.setValue (Utils::kLanguageKey, "Chinese");
    const auto face = Utils::SetLanguageAndTypeface (settings, lookAndFeel);
    ASSERT_TRUE (face.isNotEmpty());
    const auto chineseWidth = juce::Font (face, 16.0f, juce::Font::plain).getStringWidthFloat (text);
    const auto englishWidth = juce::Font ("DejaVu Sans", 16.0f, juce::Font::plain).getStringWidthFloat (text);
    ASSERT_GT (std::abs (englishWidth - chineseWidth), 4.0f) << "faces of different widths show the fault";
    EXPECT_LE ((float) inkRight(), chineseWidth + 2.0f) << face << ": " << chineseWidth << " wide, English " << englishWidth;

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
