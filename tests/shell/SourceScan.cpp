/*
 * Reads C++ source as plain text and answers small syntactic questions about it, without a real
 * parser. ProgramSources loads the files with comments already stripped, so later scans can't
 * match commented-out code. The helpers then work on strings and offsets: TopLevelParts and
 * ConditionalBranches split expressions, LiteralArgument decodes string literals, and
 * DeclaringHelper finds which enclosing function or named lambda declares a parameter. SkipQuoted
 * underlies most of them, so that punctuation inside quotes isn't taken for structure. Nothing is
 * cached or shared between calls.
 */
#include "SourceScan.h"

#include <cstring>

namespace SourceScan
{
juce::File SourceRoot()
{
    // TQX_SCENARIO_DIR must be defined at compile time; the root is two levels above it.
    return juce::File (TQX_SCENARIO_DIR).getParentDirectory().getParentDirectory();
}

juce::String Unescape (const std::string& body)
{
    std::string out;
    for (size_t i = 0; i < body.size(); ++i)
    {
        // A lone backslash at the very end has nothing to escape, so it is kept as it is.
        if (body[i] != '\\' || i + 1 == body.size())
        {
            out += body[i];
            continue;
        }
        const char c = body[++i];
        // Any other escaped character stands for itself, which covers escaped quotes and
        // backslashes.
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return juce::String::fromUTF8 (out.c_str(), (int) out.size());
}

// Expects s[i] to be the opening quote and returns the index just past the matching close. For
// "ab" starting at 0 that is 4.
size_t SkipQuoted (const std::string& s, size_t i)
{
    const char quote = s[i];
    size_t j = i + 1;
    while (j < s.size() && s[j] != quote)
        j += s[j] == '\\' ? 2 : 1;
    return j + 1;
}

std::string WithoutComments (const std::string& s)
{
    std::string out;
    size_t i = 0;
    while (i < s.size())
    {
        // Raw strings are tested first because their contents may hold bare quotes or comment
        // marks. The closing mark is rebuilt from the text between the quote and the parenthesis,
        // and the whole literal shrinks to an empty one.
        if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"')
        {
            const auto open = s.find ('(', i);
            const auto delimiter = ")" + s.substr (i + 2, open - i - 2) + "\"";
            i = s.find (delimiter, open) + delimiter.size();
            out += "\"\"";
        }
        else if (s[i] == '\'' && i > 0 && std::isalnum ((unsigned char) s[i - 1]))
        {
            out += s[i++];   // digit separator
        }
        else if (s[i] == '"' || s[i] == '\'')
        {
            // Literals are copied whole before the comment tests run, so a // inside a string
            // survives.
            const auto end = SkipQuoted (s, i);
            out += s.substr (i, end - i);
            i = end;
        }
        else if (s.compare (i, 2, "//") == 0)
        {
            // Stops on the newline rather than after it, so the line break stays in the output.
            i = s.find ('\n', i);
            if (i == std::string::npos)
                i = s.size();
        }
        else if (s.compare (i, 2, "/*") == 0)
        {
            i = s.find ("*/", i) + 2;
        }
        else
        {
            out += s[i++];
        }
    }
    return out;
}

// Succeeds only if arg is nothing but string literals and whitespace; adjacent literals are joined
// as the compiler would. On failure text is left untouched.
bool LiteralArgument (const std::string& arg, juce::String& text)
{
    std::string joined;
    size_t i = 0;
    bool any = false;
    while (i < arg.size())
    {
        if (std::isspace ((unsigned char) arg[i]))
        {
            ++i;
            continue;
        }
        if (arg[i] != '"')
            return false;
        const auto end = SkipQuoted (arg, i);
        joined += arg.substr (i + 1, end - i - 2);
        i = end;
        any = true;
    }
    if (any)
        text = Unescape (joined);
    return any;
}

// Splits at commas outside brackets and strings, keeping spaces: "a, f(b, c)" gives "a" and " f(b,
// c)". Empty input still gives one empty part.
std::vector<std::string> TopLevelParts (const std::string& s)
{
    std::vector<std::string> parts (1);
    int depth = 0;
    for (size_t i = 0; i < s.size();)
    {
        if (s[i] == '"')
        {
            const auto end = SkipQuoted (s, i);
            parts.back() += s.substr (i, end - i);
            i = end;
            continue;
        }
        if (s[i] == '(' || s[i] == '[' || s[i] == '{')
            ++depth;
        else if (s[i] == ')' || s[i] == ']' || s[i] == '}')
            --depth;
        if (s[i] == ',' && depth == 0)
            parts.emplace_back();
        else
            parts.back() += s[i];
        ++i;
    }
    return parts;
}

std::vector<std::string> ConditionalBranches (const std::string& s)
{
    int depth = 0;
    size_t question = std::string::npos, colon = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '"')
        {
            // One less than the index after the literal, because the loop increments i itself.
            i = SkipQuoted (s, i) - 1;
            continue;
        }
        depth += (s[i] == '(' || s[i] == '[' || s[i] == '{') ? 1 : (s[i] == ')' || s[i] == ']' || s[i] == '}') ? -1 : 0;
        if (depth != 0)
            continue;
        if (s[i] == '?' && question == std::string::npos)
            question = i;
        else if (s[i] == ':' && question != std::string::npos && (i + 1 >= s.size() || s[i + 1] != ':') && (i == 0 || s[i - 1] != ':'))
        {
            colon = i;
            break;
        }
    }
    if (question == std::string::npos || colon == std::string::npos)
        return {};
    return { s.substr (question + 1, colon - question - 1), s.substr (colon + 1) };
}

bool IsIdentifierChar (char c)
{
    return std::isalnum ((unsigned char) c) || c == '_';
}

bool IsWord (const std::string& s, size_t at, const char* word)
{
    const auto n = std::strlen (word);
    return s.compare (at, n, word) == 0 && (at == 0 || ! IsIdentifierChar (s[at - 1]))
        && (at + n >= s.size() || ! IsIdentifierChar (s[at + n]));
}

// Finds the name that goes with the parenthesis at open. For a lambda such as "f = [&] (int x)" it
// steps back over the capture list and the equals sign to return "f"; a lambda not assigned to
// anything gives an empty string.
std::string NameBefore (const std::string& code, size_t open)
{
    auto i = open;
    while (i > 0 && code[i - 1] == ' ')
        --i;
    if (i > 0 && code[i - 1] == ']')
    {
        int depth = 0;
        for (--i; i > 0; --i)
        {
            depth += code[i] == ']' ? 1 : code[i] == '[' ? -1 : 0;
            if (depth == 0)
                break;
        }
        while (i > 0 && code[i - 1] == ' ')
            --i;
        if (i == 0 || code[i - 1] != '=')
            return {};
        --i;
        while (i > 0 && code[i - 1] == ' ')
            --i;
    }
    const auto end = i;
    while (i > 0 && IsIdentifierChar (code[i - 1]))
        --i;
    return code.substr (i, end - i);
}

// Walks outward from at through the enclosing blocks, innermost first, and returns the name and
// zero-based position of the first matching parameter.
std::optional<Helper> DeclaringHelper (const std::string& code, size_t at, const std::string& parameter)
{
    int depth = 0;
    for (size_t k = at; k-- > 0;)
    {
        if (code[k] == '}')
        {
            // Going backwards, a closing brace enters a block that ended before at; its opening
            // brace must be cancelled out, not treated as enclosing.
            ++depth;
            continue;
        }
        if (code[k] != '{')
            continue;
        if (depth > 0)
        {
            --depth;
            continue;
        }
        // An enclosing block: is it a body whose parameter list names it?
        size_t close = k;
        // Moves back over words such as const between the parameter list and the brace, but stops
        // at the end of an earlier statement or block.
        while (close > 0 && code[close] != ')' && std::string (";{}=").find (code[close - 1]) == std::string::npos)
            --close;
        if (code[close] != ')')
            continue;
        size_t open = close;
        for (int d = 0; open > 0; --open)
        {
            d += code[open] == ')' ? 1 : code[open] == '(' ? -1 : 0;
            if (d == 0)
                break;
        }
        const auto name = NameBefore (code, open);
        // Control statements also have parentheses before a brace, so they are passed over and the
        // search goes on outward.
        if (name.empty() || name == "if" || name == "for" || name == "while" || name == "switch" || name == "catch")
            continue;
        const auto parts = TopLevelParts (code.substr (open + 1, close - open - 1));
        for (size_t i = 0; i < parts.size(); ++i)
        {
            // Dropping the default value first leaves the name last: "const juce::String& text =
            // {}" becomes "text".
            auto declaration = juce::String (parts[i]).upToFirstOccurrenceOf ("=", false, false).trim();
            const auto last = declaration.fromLastOccurrenceOf (" ", false, false)
                                  .trimCharactersAtStart ("*&").toStdString();
            if (last == parameter)
                return Helper { name, i };
        }
    }
    return std::nullopt;
}

std::map<juce::String, std::string> ProgramSources (std::initializer_list<const char*> folders)
{
    std::map<juce::String, std::string> sources;
    // Folders are searched recursively. Keys are paths relative to the root, so a file reached
    // through two overlapping folders appears once.
    for (auto* folder : folders)
        for (auto& entry : juce::RangedDirectoryIterator (SourceRoot().getChildFile (folder), true, "*.cpp;*.h"))
            sources[entry.getFile().getRelativePathFrom (SourceRoot())]
                = WithoutComments (entry.getFile().loadFileAsString().toStdString());
    return sources;
}
}
