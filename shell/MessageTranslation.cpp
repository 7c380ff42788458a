#include "MessageTranslation.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace Utils
{
namespace
{
// What the setup files' writers (SafeFileWriter, SetupSaveAs, SetupSwap)
// say failed, each followed by the file or with the file at "%1", and the
// system's words for the usual failures of a file. A reason left out here is
// shown as it was given.
const char* const kReasonPhrases[] = {
    "Cannot put %1 in place",
    "Cannot move",
    "Cannot write down the replacement in",
    "Not a setup's name:",
    "A folder is in the way of",
    "Cannot replace",
    "No file to write",
    "Cannot open for writing",
    "Cannot keep to its owner",
    "Cannot write",
    "Incomplete write of",
    "A link is not copied:",
    "Cannot open for reading",
    "Cannot read",
    "Not a regular file:",
    "No file to copy at",
    "No file to copy to",
    "Copy stopped before it was complete:",
    "Incomplete copy to",
    "Too deep to be a setup's data folder:",
    "Cannot create",
    "Cannot copy",
    "Not a name a setup can be saved under:",
    "No folder",
    "Permission denied",
    "No space left on device",
    "File too large",
    "Read-only file system",
    "Is a directory",
    "Not a directory",
    "No such file or directory",
    "Too many levels of symbolic links",
    "Disk quota exceeded",
};

constexpr const char* kFileMark = "%1";

// Longest first: "Cannot write" must not take the place of a longer phrase
// it begins.
std::vector<int> PhrasesLongestFirst()
{
    std::vector<int> order ((size_t) std::size (kReasonPhrases));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) i;
    std::stable_sort (order.begin(), order.end(), [] (int a, int b)
    {
        return std::strlen (kReasonPhrases[a]) > std::strlen (kReasonPhrases[b]);
    });
    return order;
}

bool EndsAPhrase (juce::juce_wchar after)
{
    return after == 0 || after == ' ' || after == ')';
}

// A known phrase as a whole at the start of `rest`: its translation (with the
// file it names) and the length it took; nothing when none is there.
std::optional<std::pair<juce::String, int>> PhraseAt (const juce::String& rest)
{
    static const auto order = PhrasesLongestFirst();
    for (auto i : order)
    {
        const juce::String phrase (kReasonPhrases[i]);
        const int mark = phrase.indexOf (kFileMark);
        if (mark < 0)
        {
            if (rest.startsWith (phrase) && EndsAPhrase (rest[phrase.length()]))
                return std::make_pair (juce::translate (kReasonPhrases[i]), phrase.length());
            continue;
        }
        // The file stands inside the phrase: its end closes the part, the
        // line, or comes before the part in parentheses that says why.
        const auto head = phrase.substring (0, mark), tail = phrase.substring (mark + 2);
        if (! rest.startsWith (head))
            continue;
        for (int end = rest.indexOf (head.length(), tail); end > head.length(); end = rest.indexOf (end + 1, tail))
        {
            const auto after = rest[end + tail.length()];
            if (after == 0 || after == ')' || after == '\n' || after == '\r'
                || (after == ' ' && rest[end + tail.length() + 1] == '('))
                return std::make_pair (juce::translate (kReasonPhrases[i]).replace (kFileMark, rest.substring (head.length(), end)),
                                       end + tail.length());
        }
    }
    return std::nullopt;
}
}

juce::String TranslateMessage (const juce::String& text)
{
    const auto whole = juce::translate (text);
    if (whole != text)
        return whole;

    juce::String result;
    int copied = 0;
    for (int at = 0; at < text.length(); ++at)
    {
        if (at != 0 && text[at - 1] != '(' && text[at - 1] != '\n')
            continue;
        const auto phrase = PhraseAt (text.substring (at));
        if (! phrase.has_value())
            continue;
        result << text.substring (copied, at) << phrase->first;
        copied = at + phrase->second;
        at = copied - 1;
    }
    return result + text.substring (copied);
}
}
