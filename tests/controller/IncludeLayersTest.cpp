#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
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
// groups and the walks over them; the controller itself, the adapter, the bus
// master and the controller lock; the one header that opens the window's
// door from the bus side; the inside of a change or a calibration run a page
// carries, and the thread that makes the runs. (The slot that holds the
// setup names it only by declaration: nothing can be reached through it
// without these.)
const std::set<juce::String> kLiveHeaders { "network/SpeakerNode.h",          "models/DeviceModel.h",
                                            "controller/core/SystemSetup.h",  "controller/core/SpeakerGroup.h",
                                            "controller/core/NodeWalk.h",     "controller/core/MainController.h",
                                            "network/AdapterDevice.h",        "network/kesKNetEngine.h",
                                            "controller/core/ControllerLock.h", "controller/window/BusSide.h",
                                            "controller/core/SetupChangeWork.h", "controller/core/CalibrationRunWork.h",
                                            "controller/core/CalibrationRunner.h", "controller/core/FirmwareUpdateRun.h",
                                            // what walks the loudspeakers of a calibration, made on the bus side
                                            "controller/calibration/RoomResultImport.h", "controller/calibration/OxLemCalibration.h",
                                            "controller/calibration/SpeakerMeasurement.h", "controller/calibration/SybrelAlignment.h",
                                            "controller/calibration/ReferenceLevelSearch.h", "controller/calibration/RoomMeasurementRun.h",
                                            "controller/calibration/OxLemMeasurementRun.h",
                                            // writes the live setup from the calling thread
                                            "controller/calibration/KeptCalibrationWrite.h" };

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

// The program's includes as a graph: the headers each file includes, and
// the files of ui/ among them.
struct IncludeGraph
{
    std::multimap<juce::String, juce::String> includesOf;
    std::set<juce::String> files, pages;
};

IncludeGraph ProgramIncludeGraph()
{
    IncludeGraph graph;
    for (const auto& i : ProgramIncludes())
    {
        graph.includesOf.emplace (i.file, i.header);
        graph.files.insert (i.file);
        if (i.file.startsWith ("ui/"))
            graph.pages.insert (i.file);
    }
    return graph;
}

TEST (IncludeLayers, PagesNeverReachTheLiveObjectsOfTheBusSide)
{
    const auto graph = ProgramIncludeGraph();
    const auto& includesOf = graph.includesOf;
    const auto& pages = graph.pages;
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

// The names of the bus side's live objects, which a page's own code never
// writes: a page holds the window's door, never the controller, and a
// declaration alone would let it pass one on.
const std::vector<std::string> kLiveNames { "MainController", "SystemSetup", "SpeakerNode",   "SpeakerGroup",   "DeviceModel",
                                     "NodeWalk",       "SetupHold",   "AdapterDevice", "kesKNetEngine", "ControllerLock",
                                     "BusSide" };

// A source's code without its comments and its string and character
// literals.
std::string CodeOf (const std::string& text)
{
    std::string code;
    code.reserve (text.size());
    for (size_t i = 0; i < text.size();)
    {
        if (text.compare (i, 2, "//") == 0)
            i = std::min (text.find ('\n', i), text.size());
        else if (text.compare (i, 2, "/*") == 0)
            i = std::min (text.find ("*/", i + 2), text.size() - 2) + 2;
        else if ((text[i] == '"' || text[i] == '\'') && ! (i > 0 && std::isxdigit ((unsigned char) text[i - 1]) && text[i] == '\''))
        {
            const char quote = text[i++];
            while (i < text.size() && text[i] != quote)
                i += text[i] == '\\' ? 2 : 1;
            ++i;
            code += ' ';
        }
        else
            code += text[i++];
    }
    return code;
}

// Whether name stands in code as a word of its own.
bool NamesWord (const std::string& code, const std::string& name)
{
    const auto isWordChar = [] (char c) { return std::isalnum ((unsigned char) c) || c == '_'; };
    for (auto at = code.find (name); at != std::string::npos; at = code.find (name, at + 1))
    {
        const bool startsWord = at == 0 || ! isWordChar (code[at - 1]);
        const bool endsWord = at + name.size() >= code.size() || ! isWordChar (code[at + name.size()]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

TEST (IncludeLayers, PagesNeverNameTheLiveObjectsOfTheBusSide)
{
    // The reader finds a name only in code.
    EXPECT_TRUE (NamesWord (CodeOf ("MainController& c;"), "MainController"));
    EXPECT_FALSE (NamesWord (CodeOf ("// MainController\nint x;"), "MainController"));
    EXPECT_FALSE (NamesWord (CodeOf ("auto t = \"SpeakerNode\";"), "SpeakerNode"));
    EXPECT_FALSE (NamesWord (CodeOf ("MainControllerFake x;"), "MainController"));

    int pages = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (kSource.getChildFile ("ui"), true, "*.h;*.cpp", juce::File::findFiles))
    {
        ++pages;
        const auto code = CodeOf (entry.getFile().loadFileAsString().toStdString());
        for (const auto& name : kLiveNames)
            EXPECT_FALSE (NamesWord (code, name)) << entry.getFile().getRelativePathFrom (kSource) << " names " << name;
    }
    ASSERT_GT (pages, 50);
}

// The headers outside ui/ that a page reaches: what they declare is what a
// page can call.
std::set<juce::String> HeadersPagesReach (const IncludeGraph& graph)
{
    std::set<juce::String> reached;
    for (const auto& page : graph.pages)
        for (const auto& header : Reached (page, graph.includesOf))
            if (! header.startsWith ("ui/"))
                reached.insert (header);
    return reached;
}

// Whether code declares a function that takes name: as a parameter, by
// reference or pointer.
bool TakesAsParameter (const std::string& code, const std::string& name)
{
    for (auto at = code.find (name); at != std::string::npos; at = code.find (name, at + 1))
    {
        auto before = at;
        while (before > 0 && std::isspace ((unsigned char) code[before - 1]))
            --before;
        if (before >= 5 && code.compare (before - 5, 5, "const") == 0)
            for (before -= 5; before > 0 && std::isspace ((unsigned char) code[before - 1]);)
                --before;
        auto after = at + name.size();
        while (after < code.size() && std::isspace ((unsigned char) code[after]))
            ++after;
        const bool opensParameter = before > 0 && (code[before - 1] == '(' || code[before - 1] == ',');
        if (opensParameter && after < code.size() && (code[after] == '&' || code[after] == '*'))
            return true;
    }
    return false;
}

// What a header lets others call: its code without the private and
// protected parts of its classes (a line of its own opens each part; a
// class opens private, a struct public).
std::string PublicPartOf (const std::string& code)
{
    std::string shown;
    bool hidden = false;
    size_t start = 0;
    while (start < code.size())
    {
        const auto end = std::min (code.find ('\n', start), code.size());
        const auto line = code.substr (start, end - start);
        const auto first = line.find_first_not_of (" \t");
        const auto trimmed = first == std::string::npos ? std::string() : line.substr (first);
        if (trimmed.rfind ("private:", 0) == 0 || trimmed.rfind ("protected:", 0) == 0)
            hidden = true;
        else if (trimmed.rfind ("public:", 0) == 0 || line.rfind ("};", 0) == 0)
            hidden = false;
        else if ((line.rfind ("class ", 0) == 0 || line.rfind ("struct ", 0) == 0) && line.find (';') == std::string::npos)
            hidden = line.rfind ("class ", 0) == 0;
        else if (! hidden)
            shown += line;
        shown += '\n';
        start = end + 1;
    }
    return shown;
}

TEST (IncludeLayers, WhatPagesReachTakesNoLiveObjectOfTheBusSide)
{
    EXPECT_TRUE (TakesAsParameter ("void Go (int a, MainController& c);", "MainController"));
    EXPECT_TRUE (TakesAsParameter ("void Go (const SpeakerNode *c);", "SpeakerNode"));
    EXPECT_TRUE (TakesAsParameter ("std::function<bool (SystemSetup&)> apply;", "SystemSetup"));
    EXPECT_FALSE (TakesAsParameter ("MainController& controller;", "MainController"));
    EXPECT_FALSE (TakesAsParameter ("void Go (WindowDoor& door);", "MainController"));
    const auto hiding = PublicPartOf ("class A\n{\n    void Hidden (SpeakerNode& n);\npublic:\n    void Shown (SpeakerNode& n);\n"
                                      "private:\n    void Also (SpeakerNode& n);\n};\nstruct B\n{\n    void Open (SpeakerGroup& g);\n};\n");
    EXPECT_EQ (hiding.find ("Hidden"), std::string::npos);
    EXPECT_EQ (hiding.find ("Also"), std::string::npos);
    EXPECT_NE (hiding.find ("Shown"), std::string::npos);
    EXPECT_NE (hiding.find ("Open"), std::string::npos);

    // The door names the controller it leads to in its one constructor,
    // which only the controller may call.
    const std::set<juce::String> opensTheDoor { "controller/window/WindowDoor.h" };
    const auto reached = HeadersPagesReach (ProgramIncludeGraph());
    ASSERT_GT (reached.count ("controller/window/WindowDoor.h"), 0u);
    for (const auto& header : reached)
    {
        if (opensTheDoor.count (header) > 0)
            continue;
        const auto code = PublicPartOf (CodeOf (kSource.getChildFile (header).loadFileAsString().toStdString()));
        for (const auto& name : kLiveNames)
            EXPECT_FALSE (TakesAsParameter (code, name)) << header << " takes a " << name;
    }
}

// What a page calls runs on the page's thread or a worker it starts (the
// cloud's steps, the optimisers, the start check): its code holds the door,
// never the controller. The door is opened only by the door itself and by
// the code that makes the work a page asks of the bus side (a change, a
// step, a run), whose bodies run there.
const std::set<juce::String> kOpensTheDoorInBusSideWork { "controller/window/WindowDoor.cpp",
                                                          "controller/changes/CalibrationChanges.cpp",
                                                          "controller/changes/DeviceChanges.cpp",
                                                          "controller/changes/GroupChanges.cpp",
                                                          "controller/changes/LayoutChanges.cpp",
                                                          "controller/changes/SetupMenuChanges.cpp",
                                                          "controller/changes/SetupStores.cpp",
                                                          "controller/calibration/CalibrationRoadChanges.cpp",
                                                          "controller/core/FirmwareRuns.cpp" };

TEST (IncludeLayers, WhatPagesCallOpensTheDoorOnlyInWorkMadeOnTheBusSide)
{
    const auto graph = ProgramIncludeGraph();
    const auto opensTheDoor = [&graph] (const juce::String& source)
    {
        const auto reached = Reached (source, graph.includesOf);
        return reached.count ("controller/window/BusSide.h") > 0 || reached.count ("controller/core/MainController.h") > 0;
    };

    int checked = 0;
    for (const auto& header : HeadersPagesReach (graph))
    {
        const auto source = header.upToLastOccurrenceOf (".h", false, false) + ".cpp";
        if (! header.endsWith (".h") || graph.files.count (source) == 0)
            continue;
        ++checked;
        if (kOpensTheDoorInBusSideWork.count (source) == 0)
            EXPECT_FALSE (opensTheDoor (source)) << source << " opens the window's door";
    }
    ASSERT_GT (checked, 30);
    // Each one listed still makes such work: the list says no more than is so.
    for (const auto& source : kOpensTheDoorInBusSideWork)
        EXPECT_TRUE (opensTheDoor (source)) << source;
}

TEST (IncludeLayers, TheStandInsAreReachedOnlyWhereTheProgramChoosesTheBackend)
{
    for (const auto& i : ProgramIncludes())
        if (i.header.startsWith ("sim/"))
            EXPECT_EQ (i.file, "app/HidBackend.cpp") << i.file << " includes " << i.header;
}
}
