#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The two small drawings of the main control page: the TQX Adapter (with its
// knob and USB cable) and the measurement microphone. Each is an SVG document
// built into the program, drawn in two colours that the page replaces by the
// theme's picture colours: kLine for the lines, kFill for the bodies.
namespace MainPagePictures
{
constexpr juce::uint32 kLine = 0xffd7d7d7;
constexpr juce::uint32 kFill = 0xff3c3c3c;

// The SVG texts (root ids "Adapter" and "microphone").
const char* AdapterSvg();
const char* MicrophoneSvg();

std::unique_ptr<juce::Drawable> CreateAdapter();
std::unique_ptr<juce::Drawable> CreateMicrophone();
}
