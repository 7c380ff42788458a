/*
 * Leads from a device's picture key to a painted picture. ForKey turns the key into a drawing,
 * GetArt supplies the artwork from a shared table, and Draw scales it into an area and fills its
 * layers in the caller's colours. The artwork itself holds no body or detail colour, so one copy
 * serves every colour scheme.
 */
#include "SpeakerPictures.h"

#include "SpeakerPictureArt.h"

#include <array>

namespace
{
    struct KeyRow
    {
        const char* key;
        SpeakerPictures::Drawing drawing;
    };

    using D = SpeakerPictures::Drawing;

    // Two keys may share a drawing, as threewayK222 and threewayKSB do. The microphone has no key,
    // so ForKey never returns it.
    const KeyRow kKeyTable[] = {
        { "dK240", D::interfaceK240 },
        { "adapter", D::adapter },
        { "subwooferKSC", D::subwooferK225 },
        { "xK230", D::subwooferK230 },
        { "xK224", D::twowayK216 },
        { "K238", D::monitorK238 },
        { "twowayKSA", D::twowayK201 },
        { "K239", D::monitorK239 },
        { "threewayK222cf", D::threewayK222DF },
        { "threewayK218", D::threewayK218 },
        { "threewayK220", D::threewayK220 },
        { "threewayK222", D::threewayK222 },
        { "threewayKSB", D::threewayK222 },
        { "threewayK214", D::threewayK214 },
        { "threewayK205", D::threewayK205 },
        { "woofersystem", D::wooferSystemK236 },
    };

    // Relies on microphone being the last drawing and on the values running from 0 without gaps.
    constexpr size_t kDrawingCount = (size_t) D::microphone + 1;
}

SpeakerPictures::Drawing SpeakerPictures::ForKey (const juce::String& pictureKey)
{
    for (const auto& row : kKeyTable)
        if (pictureKey.equalsIgnoreCase (row.key))
            return row.drawing;
    // An unknown or empty key still gets a picture.
    return Drawing::twowayK201;
}

const SpeakerPictures::Art& SpeakerPictures::GetArt (Drawing drawing)
{
    // Built once, on first use, and shared by every picture.
    static const auto all = [] {
        std::array<Art, kDrawingCount> built;
        for (size_t i = 0; i < kDrawingCount; ++i)
            built[i] = SpeakerPictureArt::Build ((Drawing) i);
        return built;
    }();
    const auto i = (size_t) drawing;
    // A value outside the enum falls back to the first drawing instead of reading past the array.
    return all[i < kDrawingCount ? i : 0];
}

juce::AffineTransform SpeakerPictures::FitTransform (const Art& art, juce::Rectangle<float> area)
{
    // Scales up or down by one factor for both directions, so proportions stay and spare room is
    // split evenly.
    return juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (art.viewBox, area);
}

void SpeakerPictures::Draw (juce::Graphics& g, Drawing drawing, juce::Rectangle<float> area, juce::Colour body,
                            juce::Colour detail)
{
    const auto& art = GetArt (drawing);
    if (area.isEmpty())
        return;

    const auto transform = FitTransform (art, area);
    // Layers must be filled in stored order: a cabinet's front hides the edges behind it.
    for (const auto& layer : art.layers)
    {
        switch (layer.paint)
        {
            case Layer::Paint::body: g.setColour (body); break;
            case Layer::Paint::detail: g.setColour (detail); break;
            case Layer::Paint::fixed: g.setColour (layer.colour); break;
        }
        g.fillPath (layer.path, transform);
    }
}

std::vector<SpeakerPictures::Drawing> SpeakerPictures::DeviceDrawings()
{
    std::vector<Drawing> drawings;
    // Keeps the table's order and lists a shared drawing once: 16 rows give 15 drawings.
    for (const auto& row : kKeyTable)
        if (std::find (drawings.begin(), drawings.end(), row.drawing) == drawings.end())
            drawings.push_back (row.drawing);
    return drawings;
}
