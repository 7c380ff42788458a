#include "TextProgressComponent.h"

namespace
{
    constexpr juce::uint32 kCurrentColour = 0xff007a53;
    constexpr float kFontHeight = 15.0f;
}

TextProgressComponent::TextProgressComponent (int firstStep)
{
    names = { juce::translate ("Layout"), juce::translate ("Group"), juce::translate ("Calibration") };
    setSize (kWidth, kHeight);
    SetStep (firstStep);
}

void TextProgressComponent::SetStep (int newStep)
{
    step = juce::jlimit (1, names.size(), newStep);
    repaint();
}

void TextProgressComponent::paint (juce::Graphics& g)
{
    const auto text = findColour (juce::Label::textColourId);
    const int count = names.size();
    const float slot = (float) getWidth() / (float) count;
    const float midY = (float) getHeight() * 0.5f;

    // The line the steps sit on.
    g.setColour (text.withAlpha (0.3f));
    g.drawLine (slot * 0.5f, midY - 8.0f, slot * ((float) count - 0.5f), midY - 8.0f, 2.0f);

    for (int i = 0; i < count; ++i)
    {
        const bool current = i + 1 == step;
        const float cx = slot * ((float) i + 0.5f);
        const auto dot = juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ cx, midY - 8.0f });
        g.setColour (current ? juce::Colour (kCurrentColour) : text.withAlpha (i + 1 < step ? 0.8f : 0.4f));
        g.fillEllipse (dot);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (juce::String (i + 1), dot, juce::Justification::centred, false);

        g.setColour (current ? text : text.withAlpha (0.6f));
        g.setFont (juce::Font (kFontHeight, current ? juce::Font::bold : juce::Font::plain));
        g.drawText (names[i], juce::Rectangle<float> (cx - slot * 0.5f, midY + 2.0f, slot, 20.0f),
                    juce::Justification::centred, true);
    }
}
