/*
 * Holds two pictures as SVG text and builds drawables from them on request. The Create functions
 * pass the same text that the Svg functions return to Parse, so a change to a text reaches both.
 */
#include "MainPagePictures.h"

namespace
{
// Its two colours must stay equal to kLine and kFill in the header, or replacing those would miss
// them. Later shapes cover earlier ones: the plain rectangle hides the back of the lower ellipse,
// so the order matters. The 68 by 32 size matches the adapter's area at full layout size.
const char* const kAdapterSvg = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" id="Adapter" width="68" height="32" viewBox="0 0 68 32">
  <path d="M2 18 C8 18 8 24 14 24" fill="none" stroke="#d7d7d7" stroke-width="1.5"/>
  <rect x="14" y="21" width="6" height="6" fill="#3c3c3c" stroke="#d7d7d7" stroke-width="1"/>
  <rect x="20" y="8" width="44" height="22" rx="3" fill="#3c3c3c" stroke="#d7d7d7" stroke-width="1.5"/>
  <ellipse cx="44" cy="10" rx="11" ry="4" fill="#3c3c3c" stroke="#d7d7d7" stroke-width="1.2"/>
  <rect x="33" y="4" width="22" height="6" fill="#3c3c3c"/>
  <line x1="33" y1="4" x2="33" y2="10" stroke="#d7d7d7" stroke-width="1.2"/>
  <line x1="55" y1="4" x2="55" y2="10" stroke="#d7d7d7" stroke-width="1.2"/>
  <ellipse cx="44" cy="4" rx="11" ry="3.5" fill="#3c3c3c" stroke="#d7d7d7" stroke-width="1.2"/>
  <line x1="44" y1="1.5" x2="44" y2="4" stroke="#d7d7d7" stroke-width="1.2"/>
  <circle cx="26" cy="24" r="1.5" fill="#d7d7d7"/>
  <line x1="34" y1="24" x2="58" y2="24" stroke="#d7d7d7" stroke-width="1"/>
</svg>)SVG";

const char* const kMicrophoneSvg = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" id="microphone" width="32" height="32" viewBox="0 0 32 32">
  <path d="M14.5 11 L17.5 11 L17 30 L15 30 Z" fill="#3c3c3c" stroke="#d7d7d7" stroke-width="1.2"/>
  <rect x="14" y="8" width="4" height="4" fill="#3c3c3c" stroke="#d7d7d7" stroke-width="1.2"/>
  <circle cx="16" cy="5" r="3.5" fill="#d7d7d7"/>
</svg>)SVG";

// Each call builds a new drawable that the caller owns; text that is not well-formed XML gives
// null.
std::unique_ptr<juce::Drawable> Parse (const char* svg)
{
    if (auto xml = juce::parseXML (svg))
        return juce::Drawable::createFromSVG (*xml);
    return nullptr;
}
}

namespace MainPagePictures
{
const char* AdapterSvg() { return kAdapterSvg; }
const char* MicrophoneSvg() { return kMicrophoneSvg; }

std::unique_ptr<juce::Drawable> CreateAdapter() { return Parse (kAdapterSvg); }
std::unique_ptr<juce::Drawable> CreateMicrophone() { return Parse (kMicrophoneSvg); }
}
