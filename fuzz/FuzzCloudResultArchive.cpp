// The result archive of a cloud calibration, unpacked into the DSP folder.
// Whatever the server sends, either every file lands flat in that folder
// under a name the archive may use, or the folder is left exactly as it
// was; nothing is ever written beside it, no program or library in it is
// replaced and no unpacking folder is left behind.
#include "controller/calibration/CloudResultArchive.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
void Check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "%s\n", what);
        std::abort();
    }
}

// Each file's bytes by its path in the folder (a folder's are empty). Kept
// as plain strings: the framework's block copies an empty block through a
// null pointer.
std::map<juce::String, std::string> Snapshot (const juce::File& folder)
{
    std::map<juce::String, std::string> files;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock content;
        if (f.existsAsFile())
            f.loadFileAsData (content);
        files[f.getRelativePathFrom (folder)] = content.isEmpty() ? std::string() : std::string (static_cast<const char*> (content.getData()), content.getSize());
    }
    return files;
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tqx-fuzz-result-" + juce::String (juce::Time::getHighResolutionTicks()));
    const auto dsp = root.getChildFile ("DSP");
    dsp.createDirectory();
    dsp.getChildFile ("zelbor").replaceWithText ("the optimiser");
    dsp.getChildFile ("1001.wav").replaceWithText ("a recording");
    dsp.getChildFile ("totqx.json").replaceWithText ("{\"old\":1}");
    const auto archive = dsp.getChildFile ("ToDownload.zip");
    archive.replaceWithData (data, size);

    const auto before = Snapshot (dsp);
    const auto result = CloudResultArchive::Extract (archive, dsp, {}, 1024 * 1024);
    const auto after = Snapshot (dsp);

    if (result.failed())
        Check (after == before, "a refused archive changed the folder");
    else
    {
        Check (after.at ("zelbor") == before.at ("zelbor"), "the optimiser was replaced");
        Check (after.at ("ToDownload.zip") == before.at ("ToDownload.zip"), "the archive was replaced");
        for (auto& entry : after)
        {
            Check (! entry.first.containsAnyOf ("/\\"), "a file below the folder");
            Check (before.count (entry.first) > 0 || CloudResultArchive::IsAcceptableName (entry.first), "a name the archive may not use");
        }
    }
    for (auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        Check (f == dsp, "something written beside the DSP folder");
    root.deleteRecursively();
    return 0;
}
