#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

// The layers of docs/architecture.md, read from the sources themselves: a
// file includes the program's headers of its own layer and the layers below
// it, never above. Within a layer its folders may use each other, except that
// nothing in the controller includes the calibration, which sits on top of it;
// the stand-ins are reached from the program at one place only. The pages
// read the published copy of the setup, never the live objects of the bus
// side.
namespace
{
const juce::File kSource (TQX_SOURCE_DIR);

// The layer of a path relative to the source root; -1 for what is no layer.
int LayerOf (const juce::String& path)
{
    static const std::pair<const char*, int> layers[] = {
        { "network/", 0 }, { "models/", 0 },   // one library: the loudspeakers
        { "controller/", 1 },
        { "shell/", 2 },
        { "ui/", 3 },
        { "app/", 4 },
    };
    for (const auto& [folder, layer] : layers)
        if (path.startsWith (folder))
            return layer;
    return -1;
}

struct Include
{
    juce::String file, header;
};

// Every include of a project header by a file of the program, as a path from
// the source root (one without a folder lies beside the file that names it).
std::vector<Include> ProgramIncludes()
{
    std::vector<Include> found;
    for (auto* top : { "network", "models", "controller", "shell", "ui", "app" })
        for (const auto& entry : juce::RangedDirectoryIterator (kSource.getChildFile (top), true, "*.h;*.cpp", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            const auto relative = file.getRelativePathFrom (kSource).replaceCharacter ('\\', '/');
            const auto folder = relative.upToLastOccurrenceOf ("/", true, false);
            juce::StringArray lines;
            lines.addLines (file.loadFileAsString());
            for (const auto& line : lines)
            {
                const auto trimmed = line.trimStart();
                if (! trimmed.startsWith ("#include \""))
                    continue;
                const auto header = trimmed.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
                found.push_back ({ relative, header.containsChar ('/') ? header : folder + header });
            }
        }
    return found;
}

TEST (IncludeLayers, NothingIncludesALayerAboveItsOwn)
{
    const auto includes = ProgramIncludes();
    ASSERT_GT (includes.size(), 100u) << "the sources were not found under " << kSource.getFullPathName();
    for (const auto& i : includes)
    {
        const int own = LayerOf (i.file), used = LayerOf (i.header);
        if (used >= 0)
            EXPECT_LE (used, own) << i.file << " includes " << i.header;
    }
}

TEST (IncludeLayers, TheControllerBelowTheCalibrationNeverIncludesIt)
{
    for (const auto& i : ProgramIncludes())
        if (i.file.startsWith ("controller/") && ! i.file.startsWith ("controller/calibration/"))
            EXPECT_FALSE (i.header.startsWith ("controller/calibration/")) << i.file << " includes " << i.header;
}

// The live objects of the bus side: the nodes, their models, the setup, its
// groups and the walks over them. (The slot that holds the setup names it
// only by declaration: nothing can be reached through it without these.)
const std::set<juce::String> kLiveHeaders { "network/SpeakerNode.h",         "models/DeviceModel.h",
                                            "controller/core/SystemSetup.h", "controller/core/SpeakerGroup.h",
                                            "controller/core/NodeWalk.h" };

// Every project header a file reaches, through the headers it includes and
// the ones they include in turn.
std::set<juce::String> Reached (const juce::String& file, const std::multimap<juce::String, juce::String>& includesOf)
{
    std::set<juce::String> reached;
    std::vector<juce::String> toVisit { file };
    while (! toVisit.empty())
    {
        const auto next = toVisit.back();
        toVisit.pop_back();
        const auto [from, to] = includesOf.equal_range (next);
        for (auto it = from; it != to; ++it)
            if (reached.insert (it->second).second)
                toVisit.push_back (it->second);
    }
    return reached;
}

TEST (IncludeLayers, PagesNeverReachTheLiveObjectsOfTheBusSide)
{
    const auto includes = ProgramIncludes();
    std::multimap<juce::String, juce::String> includesOf;
    std::set<juce::String> pages;
    for (const auto& i : includes)
    {
        includesOf.emplace (i.file, i.header);
        if (i.file.startsWith ("ui/"))
            pages.insert (i.file);
    }
    // The walk finds them where they are: a model family brings its model in,
    // the setup its groups and nodes.
    const auto fromAFamily = Reached ("models/TwowayGen2.h", includesOf);
    EXPECT_GT (fromAFamily.count ("models/DeviceModel.h"), 0u);
    const auto fromTheSetup = Reached ("controller/core/SystemSetup.h", includesOf);
    EXPECT_GT (fromTheSetup.count ("network/SpeakerNode.h"), 0u);
    EXPECT_GT (fromTheSetup.count ("controller/core/SpeakerGroup.h"), 0u);

    ASSERT_GT (pages.size(), 50u);
    for (const auto& page : pages)
        for (const auto& header : Reached (page, includesOf))
            EXPECT_EQ (kLiveHeaders.count (header), 0u) << page << " reaches " << header;
}

TEST (IncludeLayers, TheStandInsAreReachedOnlyWhereTheProgramChoosesTheBackend)
{
    for (const auto& i : ProgramIncludes())
        if (i.header.startsWith ("sim/"))
            EXPECT_EQ (i.file, "app/HidBackend.cpp") << i.file << " includes " << i.header;
}
}
