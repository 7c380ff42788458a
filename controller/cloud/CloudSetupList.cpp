/*
 * Turns the cloud's setup list and local paths into names that can serve as file names. A reply
 * becomes rows, a row becomes a name, and IsUsableSetupName decides whether that name may be used.
 * The functions share no state, and NameOfRow does not check its result, so that test is a
 * separate step.
 */
#include "CloudSetupList.h"

#include "CloudService.h"

namespace CloudSetupList
{
juce::StringArray RowsOfReply (const juce::String& reply)
{
    auto rows = CloudService::SetupFilesOfList (reply);
    // removeRange clips to the array: five rows keep the first three, and two rows stay as they
    // are.
    rows.removeRange (kMaxRows, rows.size());
    return rows;
}

juce::String NameOfRow (const juce::String& rowText)
{
    juce::String name = rowText;
    // Searches from the start after each cut, because a cut can join a new ".kjv": "a.k.kjvjv"
    // becomes "a.kjv", then "a".
    for (int at = name.indexOfIgnoreCase (".kjv"); at >= 0; at = name.indexOfIgnoreCase (".kjv"))
        name = name.substring (0, at) + name.substring (at + 4);
    return name;
}

bool IsUsableSetupName (const juce::String& name)
{
    if (name.isEmpty() || name != name.trim() || name == "." || name == "..")
        return false;
    if (name.containsAnyOf (kCharactersNotInNames))
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7F)
            return false;
    return true;
}

juce::String SetupNameOfPath (const juce::String& path)
{
    // The folders are cut off first so that a dot in them does not count: "Setups.old/Hall" gives
    // "Hall", and "Hall.v2.kjv" gives "Hall.v2".
    const int lastSeparator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto fileName = path.substring (lastSeparator + 1);
    const int dot = fileName.lastIndexOfChar ('.');
    return dot >= 0 ? fileName.substring (0, dot) : fileName;
}

juce::String CopyNameBeside (const juce::String& name, const std::function<bool (const juce::String&)>& taken)
{
    // Ends only when taken reports a name as free. Without a taken function the first candidate is
    // returned.
    for (int n = 1;; ++n)
    {
        const auto candidate = name + " (cloud copy" + (n > 1 ? " " + juce::String (n) : juce::String()) + ")";
        if (taken == nullptr || ! taken (candidate))
            return candidate;
    }
}
}
