#include "SourceScan.h"

#include "shell/Language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <set>

// Reads the program's own source and collects every text it hands to the
// translation lookup, then checks that each language text carries it. The
// source is the truth here: a page that adds a text without adding it to the
// language files fails this test, whatever the files say of themselves.
namespace
{
using namespace SourceScan;
using TranslatingHelper = SourceScan::Helper;

const char* const kLanguageResources[] = { "chinese_txt", "english_txt", "finnish_txt", "french_txt", "german_txt",
                                           "italian_txt", "japanese_txt", "korean_txt", "portuguese_txt", "spanish_txt" };

// Calls whose text arguments end in the translation lookup. The first three
// translate wherever they stand; the others are the pages' own helpers that
// set a caption, button, tooltip or question through it.
const char* const kTranslatingEverywhere[] = { "translate", "TRANS", "NEEDS_TRANS" };
const char* const kTranslatingPageHelpers[] = {
    "T", "AddLabel", "SetUpLabel", "ShowMessage", "setLabel", "SetUpToggle", "setButton", "Info", "SetUpButton",
    "SetUpCaption", "SetUpCombo", "addButton", "SetUpSelector", "SetUpNameEditor", "SetUpNumberBox",
    "RunWithProgress", "AskYesNo", "AskOkCancel", "setCombo", "SetUpGroupStatus", "SetStatus", "setUpList",
    "AskSaveDontSaveCancel", "ShowMessageAndWait", "KeepQuestion"
};

// The texts given to the call named `name` anywhere in `code`: arguments that
// are literals, and literals listed in a braced argument.
void CollectCallTexts (const std::string& code, const std::string& name, std::set<juce::String>& texts)
{
    for (size_t at = code.find (name); at != std::string::npos; at = code.find (name, at + 1))
    {
        if ((at > 0 && IsIdentifierChar (code[at - 1])) || IsIdentifierChar (code[at + name.size()]))
            continue;
        auto open = at + name.size();
        while (open < code.size() && code[open] == ' ')
            ++open;
        if (open >= code.size() || code[open] != '(')
            continue;

        int depth = 1;
        size_t close = open + 1;
        while (close < code.size() && depth > 0)
        {
            if (code[close] == '"')
            {
                close = SkipQuoted (code, close);
                continue;
            }
            depth += code[close] == '(' ? 1 : code[close] == ')' ? -1 : 0;
            ++close;
        }

        for (auto& arg : TopLevelParts (code.substr (open + 1, close - open - 2)))
        {
            juce::String text;
            if (LiteralArgument (arg, text))
            {
                texts.insert (text);
                continue;
            }
            // A choice between two texts: both are asked for.
            if (const auto branches = ConditionalBranches (arg); ! branches.empty())
            {
                for (auto& branch : branches)
                    if (LiteralArgument (branch, text))
                        texts.insert (text);
                continue;
            }
            const auto trimmed = juce::String (arg).trim().toStdString();
            if (trimmed.size() >= 2 && trimmed.front() == '{' && trimmed.back() == '}')
                for (auto& element : TopLevelParts (trimmed.substr (1, trimmed.size() - 2)))
                    if (LiteralArgument (element, text))
                        texts.insert (text);
        }
    }
}

std::vector<TranslatingHelper> FindTranslatingHelpers (const std::map<juce::String, std::string>& sources)
{
    std::vector<TranslatingHelper> helpers;
    for (auto& [file, code] : sources)
    {
        for (auto* lookup : kTranslatingEverywhere)
        {
            for (size_t at = code.find (lookup); at != std::string::npos; at = code.find (lookup, at + 1))
            {
                if (! IsWord (code, at, lookup))
                    continue;
                auto i = at + std::strlen (lookup);
                while (i < code.size() && code[i] == ' ')
                    ++i;
                if (i >= code.size() || code[i] != '(')
                    continue;
                const auto close = code.find (')', i);
                const auto argument = juce::String (code.substr (i + 1, close - i - 1)).trim();
                if (argument.isEmpty() || ! argument.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
                    continue;
                if (auto helper = DeclaringHelper (code, at, argument.toStdString()))
                    helpers.push_back (*helper);
            }
        }
    }
    return helpers;
}

// The texts given to a helper at its translated position: literals, and the
// names of constants (A::kName) whose texts CollectTranslatedConstants reads.
void CollectHelperTexts (const std::string& code, const TranslatingHelper& helper, std::set<juce::String>& texts,
                         std::set<std::string>& constantNames)
{
    const auto& name = helper.name;
    for (size_t at = code.find (name); at != std::string::npos; at = code.find (name, at + 1))
    {
        if (! IsWord (code, at, name.c_str()))
            continue;
        auto open = at + name.size();
        while (open < code.size() && code[open] == ' ')
            ++open;
        if (open >= code.size() || code[open] != '(')
            continue;
        int depth = 1;
        size_t close = open + 1;
        while (close < code.size() && depth > 0)
        {
            if (code[close] == '"')
            {
                close = SkipQuoted (code, close);
                continue;
            }
            depth += code[close] == '(' ? 1 : code[close] == ')' ? -1 : 0;
            ++close;
        }
        const auto parts = TopLevelParts (code.substr (open + 1, close - open - 2));
        if (helper.position >= parts.size())
            continue;
        juce::String text;
        const auto& argument = parts[helper.position];
        if (LiteralArgument (argument, text))
            texts.insert (text);
        else if (const auto trimmed = juce::String (argument).trim();
                 trimmed.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:"))
            constantNames.insert (trimmed.fromLastOccurrenceOf ("::", false, false).toStdString());
    }
}

// Named constants (`const char* kName = "..."` and `const char* const kName[] =
// { ... }`) whose name is handed to the lookup somewhere in the program.
void CollectTranslatedConstants (const std::map<juce::String, std::string>& sources, std::set<juce::String>& texts,
                                 std::set<std::string> translatedNames)
{
    for (auto& [file, code] : sources)
    {
        for (size_t at = code.find ("translate ("); at != std::string::npos; at = code.find ("translate (", at + 1))
        {
            auto name = juce::String (code.substr (at + 11, 80)).upToFirstOccurrenceOf (")", false, false)
                            .upToFirstOccurrenceOf ("[", false, false).trim();
            name = name.fromLastOccurrenceOf ("::", false, false);
            if (name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
                translatedNames.insert (name.toStdString());
        }
    }

    for (auto& [file, code] : sources)
    {
        for (size_t at = code.find ("const char"); at != std::string::npos; at = code.find ("const char", at + 1))
        {
            const auto end = code.find (';', at);
            const auto declaration = juce::String (code.substr (at, end - at));
            const auto equals = declaration.indexOfChar ('=');
            if (! declaration.containsChar ('*') || equals < 0)
                continue;
            auto name = declaration.substring (0, equals).upToFirstOccurrenceOf ("[", false, false).trim();
            name = name.fromLastOccurrenceOf (" ", false, false).fromLastOccurrenceOf ("*", false, false);
            if (translatedNames.count (name.toStdString()) == 0)
                continue;

            auto value = declaration.substring (equals + 1).trim().toStdString();
            if (! value.empty() && value.front() == '{')
                value = value.substr (1, value.rfind ('}') - 1);
            for (auto& part : TopLevelParts (value))
            {
                juce::String text;
                if (LiteralArgument (part, text))
                    texts.insert (text);
            }
        }
    }
}

std::set<juce::String> TextsAskedToTranslate()
{
    const auto sources = ProgramSources ({ "ui", "app", "shell", "controller" });
    std::set<juce::String> texts;
    for (auto& [file, code] : sources)
    {
        for (auto* name : kTranslatingEverywhere)
            CollectCallTexts (code, name, texts);
        if (! file.startsWith ("controller"))
            for (auto* name : kTranslatingPageHelpers)
                CollectCallTexts (code, name, texts);
    }
    std::set<std::string> constantNames;
    for (const auto& helper : FindTranslatingHelpers (sources))
        for (auto& [file, code] : sources)
            CollectHelperTexts (code, helper, texts, constantNames);
    CollectTranslatedConstants (sources, texts, constantNames);

    // Punctuation, numbers and units read the same in every language.
    std::set<juce::String> words;
    for (auto& t : texts)
        if (t.containsAnyOf ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            words.insert (t);
    return words;
}
}

TEST (TranslatedTexts, TheScanFindsTheTextsOfEveryKindOfPage)
{
    const auto texts = TextsAskedToTranslate();
    // One text from each way a page asks: a direct lookup, a page helper,
    // a marked table entry, a named constant, and a status text; and the
    // texts of helpers found by what they do with a parameter (a panel's
    // hint, a pop-up window's title given as a constant, a table of items).
    for (auto* known : { "Show TQX4", "Group Name", "Activate Group 1", "TQX Help", "Status: Faulty Device on Bus",
                         "Store Acoustic Settings", "Mic (dB SPL)", "Midi Command Assignment", "Reset Layout",
                         "Profiler Preset", "Used with K240", "<- Set Globally", "<- Global Setting",
                         "Store Group Settings to the Monitors", "Small", "Huge",
                         "Could not download the setup file from Cloud!", "Could not extract setup.zip downloaded from Cloud!" })
        EXPECT_EQ (texts.count (known), 1u) << known;
    EXPECT_GT (texts.size(), 500u);
}

TEST (TranslatedTexts, EveryTextTheProgramTranslatesIsInEveryLanguageText)
{
    const auto texts = TextsAskedToTranslate();
    for (auto* resource : kLanguageResources)
    {
        juce::LocalisedStrings strings (Utils::GetLanguageText (resource), false);
        const auto& keys = strings.getMappings().getAllKeys();
        int missing = 0;
        for (auto& text : texts)
        {
            if (! keys.contains (text))
            {
                ADD_FAILURE() << resource << " lacks \"" << text.replace ("\n", "\\n") << "\"";
                if (++missing > 20)
                    break;
            }
        }
    }
}

TEST (TranslatedTexts, TranslationsKeepTheSpacesThatJoinTextPieces)
{
    // Pieces such as "Downloading " + name + " from Cloud..." are joined as they
    // come back: a translation that drops the joining space runs words together.
    for (auto* resource : kLanguageResources)
    {
        juce::LocalisedStrings strings (Utils::GetLanguageText (resource), false);
        const auto& keys = strings.getMappings().getAllKeys();
        const auto& values = strings.getMappings().getAllValues();
        for (int i = 0; i < keys.size(); ++i)
        {
            EXPECT_EQ (keys[i].endsWithChar (' '), values[i].endsWithChar (' ')) << resource << ": \"" << keys[i] << "\"";
            EXPECT_EQ (keys[i].startsWithChar (' '), values[i].startsWithChar (' ')) << resource << ": \"" << keys[i] << "\"";
        }
    }
}
