#include "SourceScan.h"

#include "shell/Language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

// Reads the program's own source and finds every text it shows: handed to a
// control, a box, a window title or a status line, to the seams through
// which the controller shows its words, or to the translation lookup; as a
// literal, or through a named constant, a variable or member given it, or
// what a function returns. Each such text must be a text of every language
// file: one that none has is shown in English whatever the language.
namespace
{
using namespace SourceScan;

const char* const kLanguageResources[] = { "chinese_txt", "english_txt", "finnish_txt", "french_txt", "german_txt",
                                           "italian_txt", "japanese_txt", "korean_txt", "portuguese_txt", "spanish_txt" };

// Calls whose text arguments the user reads: the framework's controls,
// boxes, windows and drawing, the seams the controller and the firmware
// updaters show their words through, and the translation lookup. The
// program's own helpers that hand a parameter to one of these are found
// from their bodies.
const char* const kShowingCalls[] = {
    "setText", "setButtonText", "setTooltip", "addItem", "addItemList", "addSectionHeading", "addSubMenu",
    "setTextWhenNothingSelected", "setTextWhenNoChoicesAvailable", "setStatusMessage", "setMessage",
    "showMessageBoxAsync", "showMessageBox", "showOkCancelBox", "showYesNoCancelBox", "createAlertWindow", "addButton",
    "drawText", "drawFittedText", "drawMultiLineText", "addFittedText",
    "ShowMessage", "ShowMessageAndWait", "AskYesNo", "AskOkCancel", "AskSaveDontSaveCancel", "RunWithProgress",
    "SetStatus", "SetStatusMessage",
    "WriteErrorFile",   // a cloud session's failure, which the user reads as the file says it
    "translate", "TRANS", "NEEDS_TRANS", "TranslateMessage"
};

// Texts shown as they stand in every language, on purpose.
const char* const kNotTranslated[] = {
    "TQX Adapter",   // the adapter's model name, as the device reports it
    "QJ Monitor",    // the model name the QJ monitors report
};

// How far a text is followed back: a function's return that is a member
// given by another function's return, and no further.
constexpr int kDepth = 3;

juce::String UnitOf (const juce::String& path)
{
    return path.upToLastOccurrenceOf (".", false, false);
}

// Index of the bracket that closes the one at `open`.
size_t Close (const std::string& s, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < s.size();)
    {
        const char c = s[i];
        if (c == '"' || (c == '\'' && (i == 0 || ! std::isalnum ((unsigned char) s[i - 1]))))
        {
            i = SkipQuoted (s, i);
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && --depth == 0)
            return i;
        ++i;
    }
    return s.size();
}

std::string LastWordBefore (const std::string& s, size_t at)
{
    auto end = at;
    while (end > 0 && s[end - 1] == ' ')
        --end;
    auto start = end;
    while (start > 0 && IsIdentifierChar (s[start - 1]))
        --start;
    return s.substr (start, end - start);
}

// The expression without the bodies of the lambdas in it: what a lambda
// does is read where it does it.
std::string WithoutLambdaBodies (const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size();)
    {
        if (s[i] == '"')
        {
            const auto end = SkipQuoted (s, i);
            out += s.substr (i, end - i);
            i = end;
            continue;
        }
        if (s[i] == '{')
        {
            auto k = out.size();
            while (k > 0 && std::isspace ((unsigned char) out[k - 1]))
                --k;
            if (k > 0 && (out[k - 1] == ')' || out[k - 1] == ']' || LastWordBefore (out, k) == "mutable"))
            {
                i = Close (s, i) + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// The masked code with the bodies of its lambdas blanked too, in place.
std::string LambdaBodiesBlanked (const std::string& masked)
{
    auto blanked = masked;
    for (size_t i = 0; i < masked.size(); ++i)
    {
        if (masked[i] != '{')
            continue;
        auto before = i;
        while (before > 0 && std::isspace ((unsigned char) masked[before - 1]))
            --before;
        bool lambda = before > 0 && (masked[before - 1] == ']' || LastWordBefore (masked, before) == "mutable");
        if (! lambda && before > 0 && masked[before - 1] == ')')
        {
            // `[...] (parameters) {`, not `if (...) {`.
            int depth = 0;
            auto open = before - 1;
            for (;; --open)
            {
                depth += masked[open] == ')' ? 1 : masked[open] == '(' ? -1 : 0;
                if (depth == 0 || open == 0)
                    break;
            }
            while (open > 0 && masked[open - 1] == ' ')
                --open;
            lambda = open > 0 && masked[open - 1] == ']';
        }
        if (! lambda)
            continue;
        const auto close = Close (masked, i);
        for (auto k = i + 1; k < close && k < blanked.size(); ++k)
            blanked[k] = ' ';
        i = close;
    }
    return blanked;
}

// One piece of an expression that may carry a text.
struct Piece
{
    enum Kind { literal, name, call } kind;
    juce::String text;        // the literal
    std::string identifier;   // the name or the called function
    bool member = false;      // reached through '.' or '->'
    std::string qualifier;    // `A` of `A::name`
    std::string arguments;    // the call's
};

// Whether the text at [start, end) of s is compared (`== "x"`, `"x" != y`):
// a literal compared is never shown.
bool Compared (const std::string& s, size_t start, size_t end)
{
    auto before = start;
    while (before > 0 && std::isspace ((unsigned char) s[before - 1]))
        --before;
    auto after = end;
    while (after < s.size() && std::isspace ((unsigned char) s[after]))
        ++after;
    const auto isComparison = [&s] (size_t at) { return at + 1 < s.size() && (s[at] == '=' || s[at] == '!') && s[at + 1] == '='; };
    return (before >= 2 && isComparison (before - 2)) || isComparison (after);
}

// The literals, names and calls of an expression outside the arguments of
// its calls (a parenthesised part or a braced list is read through).
std::vector<Piece> PiecesOf (const std::string& expression)
{
    const auto s = WithoutLambdaBodies (expression);
    // `condition ? a : b` shows a or b, never its condition.
    if (const auto branches = ConditionalBranches (s); ! branches.empty())
    {
        auto pieces = PiecesOf (branches[0]);
        for (auto& piece : PiecesOf (branches[1]))
            pieces.push_back (piece);
        return pieces;
    }
    std::vector<Piece> pieces;
    for (size_t i = 0; i < s.size();)
    {
        const char c = s[i];
        if (c == '"')
        {
            std::string joined;
            const auto start = i;
            auto end = i;
            while (i < s.size() && s[i] == '"')
            {
                end = SkipQuoted (s, i);
                joined += s.substr (i + 1, end - i - 2);
                i = end;
                while (i < s.size() && std::isspace ((unsigned char) s[i]))
                    ++i;
            }
            if (! Compared (s, start, end))
                pieces.push_back ({ Piece::literal, Unescape (joined), {}, false, {}, {} });
            continue;
        }
        if (c == '\'' && (i == 0 || ! std::isalnum ((unsigned char) s[i - 1])))
        {
            i = SkipQuoted (s, i);
            continue;
        }
        if ((std::isalpha ((unsigned char) c) || c == '_') && (i == 0 || ! IsIdentifierChar (s[i - 1])))
        {
            auto end = i;
            while (end < s.size() && IsIdentifierChar (s[end]))
                ++end;
            const auto identifier = s.substr (i, end - i);
            auto before = i;
            while (before > 0 && s[before - 1] == ' ')
                --before;
            const bool member = before > 0 && (s[before - 1] == '.' || (s[before - 1] == '>' && before > 1 && s[before - 2] == '-'));
            const auto qualifier = before > 1 && s[before - 1] == ':' && s[before - 2] == ':' ? LastWordBefore (s, before - 2) : std::string();
            auto next = end;
            while (next < s.size() && s[next] == ' ')
                ++next;
            if (next < s.size() && s[next] == '(')
            {
                const auto close = Close (s, next);
                if (! Compared (s, i, close + 1))
                    pieces.push_back ({ Piece::call, {}, identifier, member, qualifier, s.substr (next + 1, close - next - 1) });
                i = close + 1;
                continue;
            }
            if (s.compare (next, 2, "::") != 0 && ! Compared (s, i, end))
                pieces.push_back ({ Piece::name, {}, identifier, member, qualifier, {} });
            i = end;
            continue;
        }
        ++i;
    }
    return pieces;
}

// Where the expression that starts at `from` ends: at the end of its
// statement or argument (the code masked, so no literal ends it).
size_t ExpressionEnd (const std::string& masked, size_t from)
{
    auto i = from;
    int depth = 0;
    for (; i < masked.size(); ++i)
    {
        const char c = masked[i];
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}')
        {
            if (depth == 0)
                break;
            --depth;
        }
        else if ((c == ';' || c == ',') && depth == 0)
            break;
    }
    return i;
}

bool IsKeyword (const std::string& word)
{
    static const std::set<std::string> keywords { "return", "if", "else", "for", "while", "switch", "case", "auto", "const",
                                                  "static", "constexpr", "true", "false", "nullptr", "this", "new", "delete",
                                                  "sizeof", "int", "bool", "double", "float", "char", "void", "catch",
                                                  "operator", "static_cast", "dynamic_cast", "std", "juce" };
    return keywords.count (word) > 0;
}

// Each call in the code: the called name and its opening bracket.
void ForEachCall (const std::string& code, const std::function<void (const std::string& name, size_t open)>& visit)
{
    for (size_t open = code.find ('('); open != std::string::npos; open = code.find ('(', open + 1))
    {
        auto end = open;
        while (end > 0 && code[end - 1] == ' ')
            --end;
        auto start = end;
        while (start > 0 && IsIdentifierChar (code[start - 1]))
            --start;
        if (start < end && ! std::isdigit ((unsigned char) code[start]))
            visit (code.substr (start, end - start), open);
    }
}

// The code with the insides of its literals blanked: what is searched for
// a call, a definition or an assignment is never a literal's text. Places
// stay where they are, so the original gives the literals back.
std::string Masked (const std::string& code)
{
    auto masked = code;
    for (size_t i = 0; i < code.size();)
    {
        if (code[i] == '"' || (code[i] == '\'' && (i == 0 || ! std::isalnum ((unsigned char) code[i - 1]))))
        {
            const auto end = std::min (SkipQuoted (code, i), code.size());
            for (auto k = i + 1; k + 1 < end; ++k)
                masked[k] = ' ';
            i = end;
            continue;
        }
        ++i;
    }
    return masked;
}

struct Source
{
    std::string code, masked;
};

// A function's or a lambda's body: where it lies in its file.
struct Scope
{
    juce::String file;
    size_t begin = 0, end = 0;
    bool Holds (const juce::String& f, size_t at) const { return f == file && at >= begin && at < end; }
};

struct Definition
{
    Scope body;
    std::string qualifier;   // `A` of `A::name (...) {`
};

// An expression to follow, where it stands.
struct Found
{
    Scope scope;
    std::string expression;
};

class Scan
{
public:
    Scan()
    {
        for (auto& [file, code] : ProgramSources ({ "ui", "app", "shell", "controller", "network", "models" }))
            sources[file] = { code, Masked (code) };
        for (auto& [file, source] : sources)
        {
            FindDefinitions (file, source);
            FindConstants (source);
        }
        for (auto* call : kShowingCalls)
            showing[call];   // every argument, wherever it is called
        FindShowingHelpers();
    }

    // Each text the program shows, with the first place it is shown.
    std::map<juce::String, juce::String> ShownTexts()
    {
        std::map<juce::String, juce::String> shown;
        for (auto& [file, source] : sources)
        {
            const auto& code = source.code;
            const auto& masked = source.masked;
            ForEachCall (masked, [&, &file = file] (const std::string& name, size_t open)
            {
                const auto s = showing.find (name);
                if (s == showing.end() || IsDefinition (masked, open) || ! Shows (s->second, UnitOf (file)))
                    return;
                for (auto& [i, argument] : Arguments (code, masked, open))
                {
                    if (! s->second.positions.empty() && s->second.positions.count (i) == 0)
                        continue;
                    for (auto& text : Resolve ({ ScopeOf (file, open), argument }, 0, {}))
                        if (shown.count (text) == 0)
                            shown[text] = file + ":" + juce::String (1 + std::count (code.begin(), code.begin() + (long) open, '\n'));
                }
            });
        }
        return shown;
    }

private:
    // The arguments of the call whose bracket opens at `open`, by position.
    static std::vector<std::pair<size_t, std::string>> Arguments (const std::string& code, const std::string& masked, size_t open)
    {
        const auto close = Close (masked, open);
        std::vector<std::pair<size_t, std::string>> arguments;
        size_t start = open + 1, index = 0;
        int depth = 0;
        for (auto i = open + 1; i < close; ++i)
        {
            const char c = masked[i];
            if (c == '(' || c == '[' || c == '{')
                ++depth;
            else if (c == ')' || c == ']' || c == '}')
                --depth;
            else if (c == ',' && depth == 0)
            {
                arguments.emplace_back (index++, code.substr (start, i - start));
                start = i + 1;
            }
        }
        arguments.emplace_back (index, code.substr (start, close - start));
        return arguments;
    }

    // Whether the brackets at `open` are a function's parameters, its body following.
    static bool IsDefinition (const std::string& masked, size_t open)
    {
        auto i = Close (masked, open) + 1;
        for (;;)
        {
            while (i < masked.size() && std::isspace ((unsigned char) masked[i]))
                ++i;
            bool qualifier = false;
            for (auto* word : { "const", "noexcept", "override", "final", "mutable" })
                if (IsWord (masked, i, word))
                {
                    i += std::strlen (word);
                    qualifier = true;
                }
            if (! qualifier)
                break;
        }
        if (masked.compare (i, 2, "->") == 0)
            while (i < masked.size() && masked[i] != '{' && masked[i] != ';')
                ++i;
        return i < masked.size() && masked[i] == '{';
    }

    void FindDefinitions (const juce::String& file, const Source& source)
    {
        const auto& masked = source.masked;
        for (size_t open = masked.find ('('); open != std::string::npos; open = masked.find ('(', open + 1))
        {
            const auto name = NameBefore (masked, open);
            if (name.empty() || IsKeyword (name) || ! IsDefinition (masked, open))
                continue;
            const auto body = masked.find ('{', Close (masked, open));
            const Scope scope { file, body + 1, Close (masked, body) };
            auto start = open;
            while (start > 0 && masked[start - 1] == ' ')
                --start;
            start -= std::min (start, name.size());
            const auto qualifier = start > 1 && masked[start - 1] == ':' && masked[start - 2] == ':' ? LastWordBefore (masked, start - 2) : std::string();
            definitions[name].push_back ({ scope, qualifier });
            scopes[file].push_back (scope);
        }
    }

    // The outermost body that holds a place of a file (the function it is
    // in, not a lambda inside it); the whole file when none does.
    Scope ScopeOf (const juce::String& file, size_t at)
    {
        Scope outermost { file, 0, sources[file].code.size() };
        bool found = false;
        for (auto& scope : scopes[file])
            if (scope.Holds (file, at) && (! found || scope.end - scope.begin > outermost.end - outermost.begin))
            {
                outermost = scope;
                found = true;
            }
        return outermost;
    }

    // `kName = "..."`, `kName { "..." }` and `kName[] = { "...", ... }`.
    void FindConstants (const Source& source)
    {
        const auto& code = source.code;
        const auto& masked = source.masked;
        for (size_t at = masked.find ('k'); at != std::string::npos; at = masked.find ('k', at + 1))
        {
            if ((at > 0 && IsIdentifierChar (masked[at - 1])) || at + 1 >= masked.size() || ! std::isupper ((unsigned char) masked[at + 1]))
                continue;
            auto end = at;
            while (end < masked.size() && IsIdentifierChar (masked[end]))
                ++end;
            auto i = end;
            while (i < masked.size() && (masked[i] == ' ' || masked[i] == '[' || masked[i] == ']' || std::isalnum ((unsigned char) masked[i])))
                ++i;
            if (i >= masked.size() || (masked[i] != '=' && masked[i] != '{') || masked.compare (i, 2, "==") == 0)
                continue;
            if (masked[i] == '=')
                ++i;
            while (i < masked.size() && std::isspace ((unsigned char) masked[i]))
                ++i;
            std::string value;
            if (i < masked.size() && masked[i] == '{')
                value = code.substr (i + 1, Close (masked, i) - i - 1);
            else if (i < masked.size() && masked[i] == '"')
                value = code.substr (i, ExpressionEnd (masked, i) - i);
            auto& texts = constants[code.substr (at, end - at)];
            for (auto& part : TopLevelParts (value))
            {
                juce::String text;
                if (LiteralArgument (part, text))
                    texts.insert (text);
            }
        }
    }

    // A function or lambda that hands one of its parameters to a showing
    // call shows it too; found again until no new one comes.
    void FindShowingHelpers()
    {
        for (bool found = true; found;)
        {
            found = false;
            const auto known = showing;
            for (auto& [file, source] : sources)
            {
                const auto& masked = source.masked;
                const auto unit = UnitOf (file);
                ForEachCall (masked, [&] (const std::string& name, size_t open)
                {
                    const auto s = known.find (name);
                    if (s == known.end() || IsDefinition (masked, open) || ! Shows (s->second, unit))
                        return;
                    for (auto& [i, text] : Arguments (masked, masked, open))
                    {
                        if (! s->second.positions.empty() && s->second.positions.count (i) == 0)
                            continue;
                        const auto argument = juce::String (text).trim();
                        if (argument.isEmpty() || ! argument.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
                            continue;
                        const auto helper = DeclaringHelper (masked, open, argument.toStdString());
                        if (! helper.has_value())
                            continue;
                        if (const auto base = showing.find (helper->name); base != showing.end() && base->second.units.empty())
                            continue;   // shows every argument wherever it is called already
                        auto& h = showing[helper->name];
                        if (h.units.count (unit) > 0 && h.positions.count (helper->position) > 0)
                            continue;
                        h.positions.insert (helper->position);
                        h.units.insert (unit);
                        found = true;
                    }
                });
            }
        }
    }

    // The texts an expression can show: its literals, named constants,
    // what the showing calls in it are given, and (so deep) what its
    // variables and members are given and its functions return. Each path
    // keeps the names it went through, so a loop ends.
    std::set<juce::String> Resolve (const Found& what, int depth, std::set<std::string> seen)
    {
        std::set<juce::String> texts;
        for (auto& piece : PiecesOf (what.expression))
        {
            if (piece.kind == Piece::literal)
            {
                texts.insert (piece.text);
                continue;
            }
            if (const auto s = showing.find (piece.identifier);
                piece.kind == Piece::call && s != showing.end() && Shows (s->second, UnitOf (what.scope.file)))
            {
                for (auto& text : Resolve ({ what.scope, piece.arguments }, depth, seen))
                    texts.insert (text);
                continue;
            }
            if (piece.kind == Piece::name && piece.identifier.size() > 1 && piece.identifier[0] == 'k' && std::isupper ((unsigned char) piece.identifier[1]))
            {
                if (auto c = constants.find (piece.identifier); c != constants.end())
                    texts.insert (c->second.begin(), c->second.end());
                continue;
            }
            if (depth >= kDepth || IsKeyword (piece.identifier))
                continue;
            auto path = seen;
            if (! path.insert (std::to_string ((int) piece.kind) + piece.identifier).second)
                continue;
            const auto found = piece.kind == Piece::call ? Returns (piece, what.scope) : Assignments (piece, what.scope);
            for (auto& next : found)
                for (auto& text : Resolve (next, depth + 1, path))
                    texts.insert (text);
        }
        return texts;
    }

    // What the called function returns: its definitions in the caller's
    // unit (or of the class or namespace it is called through), or, called
    // on an object, all of them.
    std::vector<Found> Returns (const Piece& call, const Scope& from)
    {
        std::vector<Found> found;
        const auto d = definitions.find (call.identifier);
        if (d == definitions.end())
            return found;
        const auto unit = UnitOf (from.file);
        const auto belongs = [&] (const Definition& x)
        {
            if (! call.qualifier.empty())
                return x.qualifier == call.qualifier || juce::File (x.body.file).getFileNameWithoutExtension() == juce::String (call.qualifier);
            return call.member || UnitOf (x.body.file) == unit;
        };
        const bool any = std::any_of (d->second.begin(), d->second.end(), belongs);
        for (auto& definition : d->second)
        {
            if (any && ! belongs (definition))
                continue;
            // The returns of the function itself, not of the lambdas in it.
            const auto& source = sources[definition.body.file];
            const auto masked = LambdaBodiesBlanked (source.masked.substr (definition.body.begin, definition.body.end - definition.body.begin));
            for (size_t at = masked.find ("return"); at != std::string::npos; at = masked.find ("return", at + 1))
                if (IsWord (masked, at, "return"))
                    found.push_back ({ definition.body, source.code.substr (definition.body.begin + at + 6, ExpressionEnd (masked, at + 6) - at - 6) });
        }
        return found;
    }

    // The headers that declare a member of that name (`juce::String title;`).
    std::set<juce::String> DeclaringHeaders (const std::string& name)
    {
        std::set<juce::String> headers;
        for (auto& [file, source] : sources)
        {
            if (! file.endsWith (".h"))
                continue;
            const auto& masked = source.masked;
            for (size_t at = masked.find (name); at != std::string::npos; at = masked.find (name, at + 1))
            {
                if (! IsWord (masked, at, name.c_str()) || at == 0)
                    continue;
                auto before = at;
                while (before > 0 && masked[before - 1] == ' ')
                    --before;
                auto after = at + name.size();
                while (after < masked.size() && masked[after] == ' ')
                    ++after;
                const char previous = before > 0 ? masked[before - 1] : ' ';
                const bool typed = IsIdentifierChar (previous) || previous == '>' || previous == '*' || previous == '&';
                if (typed && LastWordBefore (masked, before) != "return" && after < masked.size()
                    && (masked[after] == ';' || (masked[after] == '=' && masked.compare (after, 2, "==") != 0) || masked[after] == '{'))
                    headers.insert (juce::File (file).getFileName());
            }
        }
        return headers;
    }

    // The headers of those a unit's files include (or are).
    std::set<juce::String> SeenBy (const juce::String& unit, const std::set<juce::String>& headers)
    {
        std::set<juce::String> seen;
        for (auto* extension : { ".h", ".cpp" })
        {
            const auto s = sources.find (unit + extension);
            if (s == sources.end())
                continue;
            for (auto& header : headers)
                if (juce::File (s->first).getFileName() == header
                    || s->second.code.find ("/" + header.toStdString() + "\"") != std::string::npos
                    || s->second.code.find ("\"" + header.toStdString() + "\"") != std::string::npos)
                    seen.insert (header);
        }
        return seen;
    }

    // What is given to a variable or member of that name: a variable in
    // the function it is used in (else in its unit, a member of its own
    // class), a member reached through an object in every unit that sees the
    // same declaration of it and sets it so (`result.title = ...`).
    std::vector<Found> Assignments (const Piece& name, const Scope& from)
    {
        const auto unit = UnitOf (from.file);
        if (! name.member)
        {
            auto local = AssignmentsIn (name.identifier, from, true);
            if (! local.empty())
                return local;
        }
        std::vector<Found> found;
        const auto declarations = name.member ? SeenBy (unit, DeclaringHeaders (name.identifier)) : std::set<juce::String>();
        for (auto& [file, source] : sources)
        {
            const bool same = UnitOf (file) == unit;
            if (! same && (declarations.empty() || SeenBy (UnitOf (file), declarations).empty()))
                continue;
            for (auto& f : AssignmentsIn (name.identifier, { file, 0, source.code.size() }, same))
                found.push_back (f);
        }
        return found;
    }

    // The assignments to a name in part of a file; `bare`: also those
    // not through an object, and declarations with a value.
    std::vector<Found> AssignmentsIn (const std::string& name, const Scope& part, bool bare)
    {
        std::vector<Found> found;
        const auto& code = sources[part.file].code;
        const auto& masked = sources[part.file].masked;
        for (size_t at = masked.find (name, part.begin); at != std::string::npos && at < part.end; at = masked.find (name, at + 1))
        {
            if (! IsWord (masked, at, name.c_str()))
                continue;
            auto before = at;
            while (before > 0 && masked[before - 1] == ' ')
                --before;
            const bool throughObject = before > 0 && (masked[before - 1] == '.' || (masked[before - 1] == '>' && before > 1 && masked[before - 2] == '-'));
            if (! bare && ! throughObject)
                continue;
            auto i = at + name.size();
            while (i < masked.size() && masked[i] == ' ')
                ++i;
            if (masked.compare (i, 2, "+=") == 0)
                i += 2;
            else if (i < masked.size() && masked[i] == '=' && masked.compare (i, 2, "==") != 0)
                i += 1;
            else if (i < masked.size() && (masked[i] == '(' || masked[i] == '{') && bare && ! throughObject)
            {
                // A declaration with its value: `juce::String text ("...")`.
                const auto type = LastWordBefore (masked, before);
                const bool declared = (! type.empty() && type != "return" && type != "case" && type != "else" && type != "new")
                                   || (before > 0 && (masked[before - 1] == '&' || masked[before - 1] == '*' || masked[before - 1] == '>'));
                if (declared)
                    found.push_back ({ ScopeOf (part.file, at), code.substr (i + 1, Close (masked, i) - i - 1) });
                continue;
            }
            else
                continue;
            found.push_back ({ ScopeOf (part.file, at), code.substr (i, ExpressionEnd (masked, i) - i) });
        }
        return found;
    }

    std::map<juce::String, Source> sources;
    std::map<std::string, std::vector<Definition>> definitions;
    std::map<juce::String, std::vector<Scope>> scopes;
    std::map<std::string, std::set<juce::String>> constants;
    // A call that shows: which of its arguments (none listed: every one) and,
    // for the program's own helpers, where it is defined (a call of the same
    // name elsewhere is another function unless its unit sees that one).
    struct Showing
    {
        std::set<size_t> positions;
        std::set<juce::String> units;
    };
    std::map<std::string, Showing> showing;

    // Whether a call in the unit is the showing one of that name.
    bool Shows (const Showing& s, const juce::String& unit)
    {
        if (s.units.empty())
            return true;
        for (auto& defined : s.units)
            if (defined == unit || ! SeenBy (unit, { juce::File (defined + ".h").getFileName() }).empty())
                return true;
        return false;
    }
};

// Words a user reads, not a unit, a number's format, a file's or a
// setting's name: a word of two letters or more that is no unit among
// blanks, or one capitalised word.
bool IsWords (const juce::String& text)
{
    static const juce::StringArray units { "dB", "Hz", "kHz", "dBSPL", "SPL", "LUFS", "ms", "dBu", "dBFS", "KB", "MB", "GB" };
    const auto trimmed = text.trim();
    if (trimmed.containsAnyOf (" \t\r\n"))
    {
        for (auto word : juce::StringArray::fromTokens (trimmed, " \t\r\n", ""))
        {
            word = word.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
            if (word.length() >= 2 && ! units.contains (word))
                return true;
        }
        return false;
    }
    const auto word = trimmed.trimCharactersAtEnd (".:!?");
    return word.length() >= 3 && juce::CharacterFunctions::isUpperCase (word[0])
        && word.substring (1).containsOnly ("abcdefghijklmnopqrstuvwxyz");
}

std::map<juce::String, juce::String> ShownWords()
{
    std::map<juce::String, juce::String> words;
    for (auto& [text, where] : Scan().ShownTexts())
        if (IsWords (text))
            words[text] = where;
    return words;
}
}

TEST (ShownTexts, TheScanFollowsEveryRoadATextTakesToTheScreen)
{
    const auto shown = ShownWords();
    for (auto* text : {
             "Select the subwoofer and monitor pair(s)",                   // a member given what a function returns
             "Uploading measurement data to the Kestrov Cloud...",         // a member set in another file, through a lambda
             "the file is empty",                                          // a member a getter hands on, marked for translation
             "Firmware will be updated, are you sure? ",                   // a variable given a function's return
             "Measurement canceled!",                                      // a function's return in a switch
             "Flashing...",                                                // a helper that hands its parameter on
             "Logging in...",                                              // a helper's helper
             "Calibration data missing",                                   // a named constant
             "Toggle Mute",                                                // a table entry marked for translation
             "Open from Cloud" })                                          // a menu item
        EXPECT_EQ (shown.count (text), 1u) << text;
    EXPECT_EQ (shown.count ("%.1f dB"), 0u) << "a number's format is no text";
    EXPECT_EQ (shown.count ("error.txt"), 0u) << "a file's name is no text";
    EXPECT_GT (shown.size(), 700u);
}

TEST (ShownTexts, EveryShownTextIsInEveryLanguageFile)
{
    auto shown = ShownWords();
    for (auto* text : kNotTranslated)
        EXPECT_EQ (shown.erase (text), 1u) << "not shown any more, so no longer listed: " << text;
    for (auto* resource : kLanguageResources)
    {
        const juce::LocalisedStrings strings (Utils::GetLanguageText (resource), false);
        const auto& keys = strings.getMappings().getAllKeys();
        juce::StringArray missing;
        for (auto& [text, where] : shown)
            if (! keys.contains (text))
                missing.add (where + ": \"" + text.replace ("\n", "\\n") + "\"");
        EXPECT_TRUE (missing.isEmpty()) << resource << " lacks " << missing.size() << " shown texts:\n" << missing.joinIntoString ("\n");
    }
}
