#pragma once

#include "controller/view/SetupViewBuilder.h"
#include "models/TestModels.h"
#include "network/SpeakerNode.h"
#include "network/ThreadRules.h"
#include "ui/main/KestrovLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The two theme instances, as the main component builds them.
struct Themes
{
    KestrovLookAndFeel dark { juce::LookAndFeel_V4::getDarkColourScheme() };
    KestrovLookAndFeel light { juce::LookAndFeel_V4::getLightColourScheme() };

    KestrovLookAndFeel& Get (bool darkTheme) { return darkTheme ? dark : light; }
};

// The pointer at a point of the window as the window's peer receives it
// from the display: moved there, with the left button down or up.
inline void MouseThroughPeer (juce::Component& window, juce::Point<float> at, bool leftDown)
{
    ThreadRules::WindowEvents events;
    juce::ModifierKeys::currentModifiers = leftDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                        juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

// A left click on c as the window's peer receives it from the display: move,
// press, release at the component's centre.
inline void ClickThroughPeer (juce::Component& window, juce::Component& c)
{
    const auto centre = window.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    for (bool down : { false, true, false })
        MouseThroughPeer (window, centre, down);
}

// True when the label shows its whole text within its bounds, laid out as the
// label draws it (in as many lines as its height holds, squeezed no more than
// it allows): nothing is cut short.
inline bool ShowsWholeText (const juce::Label& label)
{
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    const auto font = label.getFont();
    const int lines = std::max (1, (int) ((float) area.getHeight() / font.getHeight()));
    juce::GlyphArrangement glyphs;
    // The program's look and feel breaks lines by the language's rules.
    if (dynamic_cast<KestrovLookAndFeel*> (&label.getLookAndFeel()) != nullptr)
        glyphs = KestrovLookAndFeel::TextGlyphs (const_cast<juce::Label&> (label), label.getText());
    else
        glyphs.addFittedText (font, label.getText(), 0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight(),
                              label.getJustificationType(), lines, label.getMinimumHorizontalScale());
    juce::String shown, text;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            shown += glyphs.getGlyph (i).getCharacter();
    for (auto c : label.getText())
        if (! juce::CharacterFunctions::isWhitespace (c))
            text += c;
    return shown == text;
}

// Paints a component (and its children) into an image, as the screen would.
inline juce::Image Render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Writes an image as build/screenshots/<name>.png for a person to look at.
inline void SaveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (TQX_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (png.writeImageToStream (image, out));
}

// The program's windows as they stand on the screen, drawn by the program
// itself (the display may not have shown a window that has just opened):
// each one shown, in the order they were opened, over the area they cover.
inline juce::Image RenderDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Rectangle<int> area;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->isShowing())
            area = area.isEmpty() ? c->getScreenBounds() : area.getUnion (c->getScreenBounds());
    juce::Image image (juce::Image::ARGB, std::max (area.getWidth(), 1), std::max (area.getHeight(), 1), true);
    juce::Graphics g (image);
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->isShowing())
            g.drawImageAt (Render (*c), c->getScreenX() - area.getX(), c->getScreenY() - area.getY());
    return image;
}

inline std::string Argb (juce::Colour c)
{
    return c.toDisplayString (true).toLowerCase().toStdString();
}

// Colours compare within a small tolerance per channel: blending rounds.
inline ::testing::AssertionResult ColourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()) && close (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << Argb (actual) << ", expected " << Argb (expected);
}

// How far apart two colours are to the eye: the contrast ratio of their
// relative luminances as the web's accessibility rules count it (1 for the
// same colour, 21 for black on white; 3 is what large shapes need).
inline float ContrastRatio (juce::Colour a, juce::Colour b)
{
    auto luminance = [] (juce::Colour c)
    {
        auto channel = [] (float v) { return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * channel (c.getFloatRed()) + 0.7152f * channel (c.getFloatGreen()) + 0.0722f * channel (c.getFloatBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f);
}

// Pixels of an area whose colour is near the given one.
inline int CountNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (ColourNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

// A model of a given class whose in-group flag, phase partner and stored
// switch the test sets.
class GridTestModel final : public TestModelBase
{
public:
    explicit GridTestModel (const char* className = "TwowayGen2") : TestModelBase (className) {}

    juce::String partner;
    bool storedSwitchOn = false;

    juce::String GetPhaseCalibratedWith() override { return partner; }
    bool IsStoredSwitchOn() override { return storedSwitchOn; }
};

// A node as a setup file gives it (Model, Type, Serial, Name, position),
// with a model that is on in the group unless told otherwise.
struct PlacedNode
{
    SpeakerNode node;
    std::unique_ptr<GridTestModel> model;

    PlacedNode (const char* modelText, const char* type, int ring, int index, const char* className = "TwowayGen2",
                int serial = 1000)
    {
        const auto block = juce::String ("Model:") + modelText + "\r\nType:" + type + "\r\nSerial:"
                         + juce::String (serial) + "\r\nName:" + modelText + " " + juce::String (serial)
                         + "\r\nXPos:" + juce::String (ring) + "\r\nYPos:" + juce::String (index)
                         + "\r\nZPos:0\r\nData_End: \r\n";
        juce::MemoryInputStream in (block.toRawUTF8(), block.getNumBytesAsUTF8(), false);
        node.ReadSetupBlock (in);
        if (className != nullptr)
        {
            model = std::make_unique<GridTestModel> (className);
            model->SetSerial (serial);
            model->SetGroupOn (true);
            node.SetDeviceModel (model.get());
        }
    }
};

// A copy of the setup that holds these nodes in this order, as a page hands
// it to its grid.
inline std::shared_ptr<const SetupView> ViewOfNodes (const std::vector<SpeakerNode*>& nodes)
{
    auto view = std::make_shared<SetupView>();
    view->setupId = 1;
    view->hasSetup = true;
    for (auto* n : nodes)
        view->nodes.push_back (SetupViewBuilder::ViewOfNode (*n));
    return view;
}
