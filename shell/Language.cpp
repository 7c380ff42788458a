/*
 * Turns the stored language setting into installed translations and a typeface name. SetLanguage
 * finds the setting's row in kLanguages, loads that row's built-in text and hands it to the
 * framework's program-wide mappings. Its result starts as nothing installed with the default face,
 * and is filled in only once the mappings are in place. ChooseInstalledTypeface is a separate
 * step: it matches a wanted face against a list the caller supplies and shares only constant
 * tables with the rest.
 */
#include "Language.h"

#include <LanguageTextData.h>

namespace Utils
{
namespace
{
// Checked in this order; the first match wins.
constexpr LanguageChoice kLanguages[] = {
    { "", "english_txt", "Arial" },
    { "English", "english_txt", "Arial" },
    { "Chinese", "chinese_txt", "Microsoft YaHei" },
    { "Finnish", "finnish_txt", "Arial" },
    { "Spanish", "spanish_txt", "Arial" },
    { "Korean", "korean_txt", "Malgun Gothic" },
    { "Japanese", "japanese_txt", "MS Gothic" },
    { "German", "german_txt", "Arial" },
    { "French", "french_txt", "Arial" },
    { "Italian", "italian_txt", "Arial" },
    { "Portuguese", "portuguese_txt", "Arial" },
};

// Faces that draw the same scripts as the Windows faces the languages name,
// in order of preference, as free systems ship them.
struct FaceSubstitutes
{
    const char* wanted;
    // Each row below fills all six places; a shorter one would be padded with null pointers, which
    // ChooseInstalledTypeface would pass on as face names.
    std::array<const char*, 6> substitutes;
};

constexpr FaceSubstitutes kSubstitutes[] = {
    { "Arial", { "Liberation Sans", "Arimo", "Helvetica", "Nimbus Sans", "DejaVu Sans", "Noto Sans" } },
    { "Microsoft YaHei", { "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei",
                           "Droid Sans Fallback", "AR PL UMing CN" } },
    { "Malgun Gothic", { "Noto Sans CJK KR", "Source Han Sans KR", "NanumGothic", "UnDotum", "Baekmuk Gulim",
                         "Droid Sans Fallback" } },
    { "MS Gothic", { "Noto Sans CJK JP", "Source Han Sans JP", "TakaoGothic", "IPAGothic", "VL Gothic",
                     "Droid Sans Fallback" } },
};
}

const LanguageChoice* FindLanguage (const juce::String& settingValue)
{
    for (auto& choice : kLanguages)
        if (settingValue == choice.settingValue)
            return &choice;
    return nullptr;
}

juce::String GetLanguageText (const char* resourceName)
{
    int size = 0;
    const auto* data = LanguageTextData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::String::fromUTF8 (data, size);
}

LanguageResult SetLanguage (const juce::PropertySet& settings)
{
    LanguageResult result;
    // An unset key reads as the empty text, which matches the first row and so gives English; a
    // value such as "Swedish" matches no row.
    const auto* choice = FindLanguage (settings.getValue (kLanguageKey, {}));
    if (choice == nullptr)
        return result;

    const auto text = GetLanguageText (choice->resourceName);
    if (text.isEmpty())
    {
        juce::Logger::writeToLog ("No built-in language text " + juce::String (choice->resourceName));
        return result;
    }

    // The framework takes ownership and deletes the mappings it replaces.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, false));
    result.mappingsInstalled = true;
    result.typeface = choice->typeface;
    return result;
}

juce::String ChooseInstalledTypeface (const juce::String& wanted, const juce::StringArray& installedFaces)
{
    // Answers with the spelling in the installed list, not the one asked for: "arial" gives
    // "Arial" when that is installed.
    auto installed = [&installedFaces] (const juce::String& face) -> juce::String
    {
        for (auto& f : installedFaces)
            if (f.equalsIgnoreCase (face))
                return f;
        return {};
    };

    if (auto face = installed (wanted); face.isNotEmpty())
        return face;

    // The table's order decides, not the installed list's: for "Arial" with "DejaVu Sans" and
    // "Arimo" installed, the answer is "Arimo".
    for (auto& entry : kSubstitutes)
        if (wanted.equalsIgnoreCase (entry.wanted))
            for (auto* substitute : entry.substitutes)
                if (auto face = installed (substitute); face.isNotEmpty())
                    return face;

    return {};
}
}
