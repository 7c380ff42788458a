#pragma once

// Reading the program's own source as text: its literals, calls and the
// functions that hand a parameter on. The tests of the program's texts
// (which it translates, which it shows) read the source through these.

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace SourceScan
{
// The folder above the source's folders.
juce::File SourceRoot();

// The text of a C++ string literal body, escapes resolved.
juce::String Unescape (const std::string& body);

// Index just past the literal or character constant that starts at i.
size_t SkipQuoted (const std::string& s, size_t i);

// The source with comments blanked and raw string literals emptied, so that
// neither is read as code.
std::string WithoutComments (const std::string& s);

// An argument made of string literals only, joined as the compiler joins them.
bool LiteralArgument (const std::string& arg, juce::String& text);

// Splits at the commas outside brackets and literals.
std::vector<std::string> TopLevelParts (const std::string& s);

// The two branches of `condition ? a : b` (outside brackets and literals);
// none for any other expression.
std::vector<std::string> ConditionalBranches (const std::string& s);

bool IsIdentifierChar (char c);

// Whether the word stands at `at` as a whole identifier.
bool IsWord (const std::string& s, size_t at, const char* word);

// The name before an opening bracket at `open`: a function's (the last part
// of A::B), or the variable a lambda is given to; empty for anything else.
std::string NameBefore (const std::string& code, size_t open);

// A function or lambda that hands one of its parameters on (to the lookup,
// to a box): its name and that parameter's position. Its callers' texts at
// that position go where the parameter goes, found without a list of the
// pages' helpers to keep up to date.
struct Helper
{
    std::string name;
    size_t position;
};

// Where the parameter list that declares `parameter` and encloses `at` puts
// it, with the name of its function; nothing when no enclosing function or
// lambda declares it.
std::optional<Helper> DeclaringHelper (const std::string& code, size_t at, const std::string& parameter);

// The program's sources in the folders (relative path, text without comments).
std::map<juce::String, std::string> ProgramSources (std::initializer_list<const char*> folders);
}
