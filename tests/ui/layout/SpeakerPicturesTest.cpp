/*
 * Tests the loudspeaker pictures from the bottom up: a device key is turned into a drawing, the
 * drawing's layers are examined as data and as pixels, and then the component that shows one is
 * put into windows of different themes. Layers are painted as body, detail or a fixed colour; the
 * first two come from the caller, and the component takes them from its parent's look and feel.
 * Component tests therefore hang the picture under a parent before reading its colours, and detach
 * both before the themes go.
 */
#include "ui/GuiTestSupport.h"

#include "ui/layout/DrawImageTestComponent.h"
#include "ui/layout/SpeakerPictures.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using D = SpeakerPictures::Drawing;

// A key has to match as a whole, letter case aside. A shortened key or one with a trailing blank
// is not repaired but falls back to the K201 drawing.
TEST (SpeakerPictures, KeysChooseDrawingsIgnoringCase)
{
    struct Case
    {
        const char* key;
        D drawing;
    };
    // Several keys may share one drawing, and the number in a key need not be that of its drawing:
    // "xK224" gives K216, and both "ThreewayK222" and "ThreewayKSB" give K222.
    const Case cases[] = {
        // The keys as the network part writes them.
        { "DK240", D::interfaceK240 },       { "SubwooferKSC", D::subwooferK225 },  { "xK230", D::subwooferK230 },
        { "xK224", D::twowayK216 },          { "K238", D::monitorK238 },            { "TwowayKSA", D::twowayK201 },
        { "K239", D::monitorK239 },          { "ThreewayK222CF", D::threewayK222DF }, { "ThreewayK218", D::threewayK218 },
        { "ThreewayK220", D::threewayK220 }, { "ThreewayK222", D::threewayK222 },   { "ThreewayKSB", D::threewayK222 },
        { "ThreewayK214", D::threewayK214 }, { "ThreewayK205", D::threewayK205 },   { "woofersystem", D::wooferSystemK236 },
        { "adapter", D::adapter },           { "ADAPTER", D::adapter },             { "WooferSystem", D::wooferSystemK236 },
        // Anything else is the K201A two-way.
        { "", D::twowayK201 },               { "K999", D::twowayK201 },             { "ThreewayK22", D::twowayK201 },
        { "ThreewayK222CF ", D::twowayK201 },
    };
    // The quotes in the failure message make the empty key and the key with a trailing blank
    // visible.
    for (const auto& c : cases)
        EXPECT_EQ (SpeakerPictures::ForKey (c.key), c.drawing) << "\"" << c.key << "\"";
}

// Fifteen kinds of device, fifteen different pictures.
TEST (SpeakerPictures, EveryDeviceDrawingLooksDifferent)
{
    const auto drawings = SpeakerPictures::DeviceDrawings();
    ASSERT_EQ (drawings.size(), 15u);

    std::vector<juce::Image> images;
    for (auto d : drawings)
    {
        // Starts fully transparent, so that pixels a drawing leaves alone are equal in both
        // images. The size is twice the usual 56 by 46 view box.
        juce::Image image (juce::Image::ARGB, 112, 92, true);
        juce::Graphics g (image);
        SpeakerPictures::Draw (g, d, image.getBounds().toFloat(), juce::Colours::black, juce::Colours::white);
        images.push_back (image);
    }

    // Starting b after a compares each pair once: 15 drawings make 105 pairs.
    for (size_t a = 0; a < images.size(); ++a)
        for (size_t b = a + 1; b < images.size(); ++b)
        {
            // More than 200 of the 10304 pixels must differ, about two percent, so a few changed
            // edge pixels do not pass as a different picture.
            int differing = 0;
            for (int y = 0; y < 92; ++y)
                for (int x = 0; x < 112; ++x)
                    differing += images[a].getPixelAt (x, y) != images[b].getPixelAt (x, y) ? 1 : 0;
            EXPECT_GT (differing, 200) << (int) drawings[a] << " and " << (int) drawings[b];
        }
}

// Two recolourable colours; only the K239 has two fixed ones of its own.
TEST (SpeakerPictures, DrawingsKeepToTheirBoxAndColours)
{
    for (auto d : SpeakerPictures::DeviceDrawings())
    {
        const auto& art = SpeakerPictures::GetArt (d);
        // The K220 drawing is narrower than the others but has the same height.
        const float width = d == D::threewayK220 ? 38.0f : 56.0f;
        EXPECT_EQ (art.viewBox, juce::Rectangle<float> (width, 46.0f)) << (int) d;

        // A set, since several layers may use the same fixed colour and only the distinct colours
        // are compared.
        std::set<juce::uint32> fixed;
        bool body = false, detail = false;
        for (const auto& layer : art.layers)
        {
            EXPECT_TRUE (art.viewBox.contains (layer.path.getBounds())) << (int) d << " " << layer.path.getBounds().toString();
            body |= layer.paint == SpeakerPictures::Layer::Paint::body;
            detail |= layer.paint == SpeakerPictures::Layer::Paint::detail;
            if (layer.paint == SpeakerPictures::Layer::Paint::fixed)
                fixed.insert (layer.colour.getARGB());
        }
        // Without both kinds of layer one of the two theme colours would have nothing to colour.
        EXPECT_TRUE (body && detail) << (int) d;
        if (d == D::monitorK239)
            EXPECT_EQ (fixed, (std::set<juce::uint32> { 0xff666666, 0xffffffff }));
        else
            EXPECT_TRUE (fixed.empty()) << (int) d;
    }
}

// The smaller of the two ratios decides the scale. For 50 by 76 these are 50/56 = 0.89 and 76/46 =
// 1.65, so the width is filled, the height becomes about 41.07, and the rest is shared above and
// below the centre at 38.
TEST (SpeakerPictures, FittedKeepingProportionsAndCentred)
{
    const auto& art = SpeakerPictures::GetArt (D::twowayK201);
    const auto fitted = art.viewBox.transformedBy (SpeakerPictures::FitTransform (art, { 0.0f, 0.0f, 50.0f, 76.0f }));
    EXPECT_FLOAT_EQ (fitted.getX(), 0.0f);
    EXPECT_FLOAT_EQ (fitted.getWidth(), 50.0f);
    EXPECT_NEAR (fitted.getHeight(), 50.0f * 46.0f / 56.0f, 0.01f);
    EXPECT_NEAR (fitted.getCentreY(), 38.0f, 0.01f);

    // Small drawings are scaled up as well.
    const auto large = art.viewBox.transformedBy (SpeakerPictures::FitTransform (art, { 0.0f, 0.0f, 560.0f, 920.0f }));
    // 560/56 = 10 and 920/46 = 20: the smaller factor is used again, so the width is filled
    // exactly.
    EXPECT_FLOAT_EQ (large.getWidth(), 560.0f);
}

//==============================================================================
TEST (DrawImageTestComponent, ThemeAndStateColours)
{
    Themes themes;
    juce::Component parent;
    parent.setLookAndFeel (&themes.light);
    DrawImageTestComponent picture ("TwowayKSA");
    parent.addAndMakeVisible (picture);

    // Built under the light theme's window.
    EXPECT_EQ (Argb (picture.GetDetailColour()), "ff3d3d3d");
    EXPECT_EQ (Argb (picture.GetBodyColour()), "ffebebeb");

    picture.SetColour (juce::Colour (0xffff0000));
    EXPECT_EQ (Argb (picture.GetBodyColour()), "ffff0000");
    // Giving the body the theme's own fill colour is how a caller takes the red back; the line
    // colour is not touched by it.
    picture.SetColour (parent.findColour (KestrovLookAndFeel::pictureFillColourId));
    EXPECT_EQ (Argb (picture.GetBodyColour()), "ffebebeb");
    EXPECT_EQ (Argb (picture.GetDetailColour()), "ff3d3d3d");

    // A theme switch gives a red body the new theme's colour.
    picture.SetColour (juce::Colour (0xffff0000));
    // The parent passes the change of look and feel on to its children, which is where the picture
    // drops the colour it was given.
    parent.setLookAndFeel (&themes.dark);
    EXPECT_EQ (Argb (picture.GetBodyColour()), "ff3c3c3c");
    EXPECT_EQ (Argb (picture.GetDetailColour()), "ffd7d7d7");

    // Moving a red picture into another window keeps it red until the cell's next refresh.
    picture.SetColour (juce::Colour (0xffff0000));
    juce::Component lightWindow;
    lightWindow.setLookAndFeel (&themes.light);
    // Adding the picture here also takes it out of its former parent. The detail colour follows
    // the new window at once, while the body keeps what SetColour gave it.
    lightWindow.addAndMakeVisible (picture);
    EXPECT_EQ (Argb (picture.GetBodyColour()), "ffff0000");
    EXPECT_EQ (Argb (picture.GetDetailColour()), "ff3d3d3d");

    // The picture leaves the window and both parents let go of their look and feel before the
    // locals are destroyed, so no component still refers to a theme then.
    lightWindow.removeChildComponent (&picture);
    lightWindow.setLookAndFeel (nullptr);
    parent.setLookAndFeel (nullptr);
}

TEST (DrawImageTestComponent, DrawnInTheThemeColoursAndFadedOutOfTheGroup)
{
    Themes themes;
    for (bool dark : { true, false })
    {
        juce::Component window;
        window.setLookAndFeel (&themes.Get (dark));
        window.setSize (120, 100);
        DrawImageTestComponent picture ("ThreewayK222");
        window.addAndMakeVisible (picture);
        picture.setBounds (4, 4, 112, 92);

        const auto body = window.findColour (KestrovLookAndFeel::pictureFillColourId);
        const auto detail = window.findColour (KestrovLookAndFeel::pictureLineColourId);
        auto image = Render (picture);
        EXPECT_GT (CountNear (image, image.getBounds(), body, 0), 500) << dark;
        EXPECT_GT (CountNear (image, image.getBounds(), detail, 0), 200) << dark;

        picture.SetInGroup (false);
        image = Render (picture);
        int strongest = 0;
        // The strongest pixel is looked for because edge pixels are weaker through smoothing. Half
        // of 255 is about 128, and the tolerance of 2 leaves room for rounding.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                strongest = std::max (strongest, (int) image.getPixelAt (x, y).getAlpha());
        EXPECT_NEAR (strongest, 128, 2) << dark;

        window.removeChildComponent (&picture);
        window.setLookAndFeel (nullptr);
    }
}

} // namespace
