// The cloud calibration's result archive, unpacked into the DSP folder:
// flat names of result files only, never a program, the optimiser's own
// files, its inputs or the exchange archives, a size cap, and a refused or
// broken archive changes nothing.
#include "controller/calibration/CloudResultArchive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Builds the archive in memory from pairs of name and content. Names are taken as they are, so a
// test can store ones that climb out of the folder.
std::string Zip (const std::vector<std::pair<std::string, std::string>>& files)
{
    juce::ZipFile::Builder builder;
    // The builder owns the stream and reads it only when writing, so the stream keeps its own copy
    // of the content. The fixed default time makes the same files give the same bytes.
    for (auto& f : files)
        builder.addEntry (new juce::MemoryInputStream (f.second.data(), f.second.size(), true), 9, f.first, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    // The length is given because an archive contains zero bytes, at which a plain C string would
    // end.
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

TEST (CloudResultArchive, NamesAnArchiveMayUse)
{
    // A name passes only if it is flat, ends in .json or .txt and is not one of the protected
    // names, which are compared without regard to case. Backslashes and drive letters are refused
    // on this platform too, where they would be legal in a name. So is a trailing dot, which
    // Windows drops: "totqx.json." would become "totqx.json" there.
    const struct { const char* name; bool ok; } cases[] = {
        { "totqx.json", true },
        { "1001.txt", true },
        { "trimora_levels.txt", true },
        { "error.txt", true },
        { "../totqx.json", false },
        { "..", false },
        { ".", false },
        { "/etc/passwd", false },
        { "C:\\Windows\\x.txt", false },
        { "C:x.txt", false },
        { "sub/totqx.json", false },
        { "sub\\totqx.json", false },
        { "zelbor", false },
        { "ZELBOR", false },
        { "zelbor.exe", false },
        { "ox_lem.EXE", false },
        { "libzelbor.dll", false },
        { "libstdc++.so.6", false },
        { "run.sh", false },
        { "ToDownload.zip", false },
        { "toupload.zip", false },
        { "totqx.json.", false },
        { "tab\there", false },
        { "", false },
        // The woofer-system results.
        { "150123_WS.txt", true },
        { "150124_Main.txt", true },
        // The optimiser's own files: its data file, its libraries.
        { "_Varnoke.mat", false },
        { "_VARNOKE.MAT", false },
        { "mkl_p4p.dll", false },
        { "ox_lem", false },
        // What this computer gave the optimisers to work on.
        { "totrimora.json", false },
        { "zelbor.txt", false },
        { "ox_lem_config.txt", false },
        { "Ox_Lem_Config.TXT", false },
        // Nothing that is no result.
        { "result.mat", false },
        { "1001.tt", false },
        { "1001.wav", false },
        { ".totqx.json", false },
        { "noextension", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (CloudResultArchive::IsAcceptableName (c.name), c.ok) << c.name;
    EXPECT_FALSE (CloudResultArchive::IsAcceptableName (juce::String::repeatedString ("a", 300)));
}

struct ArchiveCase
{
    const char* what;
    // In the order they are stored. Most refused cases put a good entry first, so an extraction
    // that wrote files before checking all the names would be caught.
    std::vector<std::pair<std::string, std::string>> files;
    bool ok;
};

TEST (CloudResultArchive, ARefusedArchiveChangesNothing)
{
    // The last case is about the unpacked size: 70000 spaces shrink to far less than the cap of
    // 65536 in the archive, but exceed it once unpacked.
    const ArchiveCase cases[] = {
        { "sound", { { "totqx.json", "{\"speaker\":[]}" }, { "1001.txt", "result" } }, true },
        { "climbs out", { { "totqx.json", "{}" }, { "../outside.txt", "x" } }, false },
        { "absolute", { { "totqx.json", "{}" }, { "/tmp/outside.txt", "x" } }, false },
        { "into a folder", { { "sub/totqx.json", "{}" } }, false },
        { "replaces the optimiser", { { "totqx.json", "{}" }, { "zelbor", "not the optimiser" } }, false },
        { "replaces the optimiser's data", { { "totqx.json", "{}" }, { "_Varnoke.mat", "24 bytes of someone else" } }, false },
        { "replaces the description", { { "totqx.json", "{}" }, { "totrimora.json", "{\"speakers\":[]}" } }, false },
        { "too large", { { "totqx.json", std::string (70000, ' ') } }, false },
    };
    for (auto& c : cases)
    {
        TempFolder root;
        // One level below the temporary folder, so that "../outside.txt" would land where the test
        // can look for it.
        const auto dsp = root.folder.getChildFile ("DSP");
        ASSERT_TRUE (dsp.createDirectory());
        dsp.getChildFile ("zelbor").replaceWithText ("the optimiser");
        dsp.getChildFile ("_Varnoke.mat").replaceWithText ("the optimiser's data");
        dsp.getChildFile ("totrimora.json").replaceWithText ("the measurement description");
        // Has the same name as the good entry. It tells a refused archive, which leaves this text,
        // from an accepted one, which replaces it.
        dsp.getChildFile ("totqx.json").replaceWithText ("the last progress report");
        const auto archive = dsp.getChildFile ("ToDownload.zip");
        const auto bytes = Zip (c.files);
        archive.replaceWithData (bytes.data(), bytes.size());

        // The cap is lowered to 64 KB here, so that a small archive is enough to exceed it.
        const auto result = CloudResultArchive::Extract (archive, dsp, {}, 65536);
        EXPECT_EQ (result.wasOk(), c.ok) << c.what << ": " << result.getErrorMessage();
        EXPECT_EQ (dsp.getChildFile ("zelbor").loadFileAsString(), "the optimiser") << c.what;
        EXPECT_EQ (dsp.getChildFile ("_Varnoke.mat").loadFileAsString(), "the optimiser's data") << c.what;
        EXPECT_EQ (dsp.getChildFile ("totrimora.json").loadFileAsString(), "the measurement description") << c.what;
        if (c.ok)
            EXPECT_EQ (dsp.getChildFile ("totqx.json").loadFileAsString(), "{\"speaker\":[]}") << c.what;
        else
            EXPECT_EQ (dsp.getChildFile ("totqx.json").loadFileAsString(), "the last progress report") << c.what;
        EXPECT_FALSE (root.folder.getChildFile ("outside.txt").exists()) << c.what;
        EXPECT_FALSE (dsp.getChildFile ("sub").exists()) << c.what;
        // Only the folder's own files and the archive's.
        for (auto& f : dsp.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            EXPECT_TRUE (f.getFileName() == "zelbor" || f.getFileName() == "_Varnoke.mat" || f.getFileName() == "totrimora.json"
                         || f.getFileName() == "totqx.json" || f.getFileName() == "ToDownload.zip" || f.getFileName() == "1001.txt")
                << c.what << ": " << f.getFileName();
    }
}

TEST (CloudResultArchive, TruncatedOrNoArchiveIsRefused)
{
    TempFolder root;
    const auto bytes = Zip ({ { "totqx.json", std::string (5000, 'x') }, { "1001.txt", std::string (5000, 'y') } });
    // Cut in the middle, in the end record, to nothing and to the first four bytes. The end record
    // takes 22 bytes, so leaving off 10 keeps the entries whole but makes the directory
    // unreadable.
    for (auto cut : { bytes.size() / 2, bytes.size() - 10, (size_t) 0, (size_t) 4 })
    {
        const auto archive = root.folder.getChildFile ("ToDownload.zip");
        archive.replaceWithData (bytes.data(), cut);
        EXPECT_TRUE (CloudResultArchive::Extract (archive, root.folder).failed()) << cut;
        // The folder is shared by all the cuts, so a file left by one of them would show up here.
        EXPECT_FALSE (root.folder.getChildFile ("totqx.json").exists()) << cut;
    }
    EXPECT_TRUE (CloudResultArchive::Extract (root.folder.getChildFile ("missing.zip"), root.folder).failed());
}

TEST (CloudResultArchive, ALinkIsNeverUnpacked)
{
    TempFolder root;
    const auto target = root.folder.getChildFile ("secret.txt");
    target.replaceWithText ("outside");
    const auto link = root.folder.getChildFile ("totqx.json");
    // The link points to an existing file by its full path, so it would still lead there after
    // being unpacked into another folder.
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    juce::ZipFile::Builder builder;
    builder.addFile (link, 0, "totqx.json");
    const auto archive = root.folder.getChildFile ("ToDownload.zip");
    {
        juce::FileOutputStream out (archive);
        builder.writeToStream (out, nullptr);
    }
    // From here on the archive alone carries the link.
    link.deleteFile();
    const auto dsp = root.folder.getChildFile ("DSP");
    dsp.createDirectory();
    juce::ZipFile zip (archive);
    ASSERT_EQ (zip.getNumEntries(), 1);
    // Makes sure of the premise: if the builder had stored the target's content instead, the
    // refusal below would say nothing about links.
    ASSERT_TRUE (zip.getEntry (0)->isSymbolicLink) << "the builder stores the link as a link";
    EXPECT_TRUE (CloudResultArchive::Extract (archive, dsp).failed());
    // The target still exists, so a link that had been unpacked would count as existing here.
    EXPECT_FALSE (dsp.getChildFile ("totqx.json").exists());
}
}
