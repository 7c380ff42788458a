// The list of the ten setup files used last, and its file.
#include "controller/setupfiles/RecentFiles.h"

#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Adds the paths from left to right to a fresh list, so the last argument is the most recent and
// comes first in the result.
juce::StringArray AfterAdding (std::initializer_list<const char*> paths)
{
    RecentFiles list;
    for (auto* p : paths)
        list.Add (p);
    return list.GetAll();
}

TEST (RecentFiles, MostRecentFirstWithoutDuplicates)
{
    EXPECT_EQ (AfterAdding ({ "/a.kjv", "/b.kjv", "/c.kjv" }), juce::StringArray ("/c.kjv", "/b.kjv", "/a.kjv"));
    // Adding a known path again moves it to the front instead of listing it twice: c, b, a becomes
    // a, c, b.
    EXPECT_EQ (AfterAdding ({ "/a.kjv", "/b.kjv", "/c.kjv", "/a.kjv" }), juce::StringArray ("/a.kjv", "/c.kjv", "/b.kjv"));
    EXPECT_EQ (AfterAdding ({ "/a.kjv", "/b.kjv", "/b.kjv" }), juce::StringArray ("/b.kjv", "/a.kjv"));
    EXPECT_EQ (AfterAdding ({ "/a.kjv", "/A.kjv" }), juce::StringArray ("/A.kjv", "/a.kjv")) << "case counts";
    // An empty path is ignored, and so is one with a line break, which the file of one path per
    // line would split in two.
    EXPECT_EQ (AfterAdding ({ "/a.kjv", "", "/b\nc.kjv" }), juce::StringArray ("/a.kjv"));
}

TEST (RecentFiles, EleventhDropsTheFirst)
{
    RecentFiles list;
    // Eleven paths go into ten places: setup1 falls out, setup11 is at index 0 and setup2 at index
    // 9.
    for (int i = 1; i <= 11; ++i)
        list.Add ("/setup" + juce::String (i) + ".kjv");
    ASSERT_EQ (list.GetCount(), RecentFiles::kMaxEntries);
    EXPECT_EQ (list.GetAll()[0], "/setup11.kjv");
    EXPECT_EQ (list.GetAll()[9], "/setup2.kjv");

    juce::String path = "untouched";
    // Valid indices run from 0 to 9 here. Outside them Get returns false and leaves the caller's
    // string as it was.
    EXPECT_FALSE (list.Get (10, path));
    EXPECT_FALSE (list.Get (-1, path));
    EXPECT_EQ (path, "untouched");
    EXPECT_TRUE (list.Get (9, path));
    EXPECT_EQ (path, "/setup2.kjv");
}

TEST (RecentFiles, WrittenOnePathPerLineWithCrLf)
{
    TempFolder t;
    RecentFiles list;
    list.Add ("/b.kjv");
    list.Add ("/a.kjv");
    ASSERT_TRUE (list.Write (t / "recentfileslist.txt").wasOk());
    // Compared as raw bytes, so that the line ends count exactly. The last line ends with CR LF
    // too, and the path added last is written first.
    const auto bytes = TempFolder::ReadBytes (t / "recentfileslist.txt");
    EXPECT_EQ (std::string (bytes.begin(), bytes.end()), "/a.kjv\r\n/b.kjv\r\n");
}

TEST (RecentFiles, ReadingDropsWhatIsNoLongerThere)
{
    TempFolder t;
    const auto a = t / "a.kjv";
    const auto b = t / "b.kjv";
    a.replaceWithText ("x");
    b.replaceWithText ("x");
    (t / "folder.kjv").createDirectory();
    const auto listFile = t / "recentfileslist.txt";
    // Mixes CR LF, LF and a lone CR as line ends, with a blank line, a missing file, a folder and
    // a relative path in between. Only the two existing files remain, in the order of the file.
    listFile.replaceWithText (a.getFullPathName() + "\r\n\r\n" + (t / "gone.kjv").getFullPathName() + "\n"
                              + (t / "folder.kjv").getFullPathName() + "\rrelative.kjv\r\n" + b.getFullPathName() + "\r\n");

    RecentFiles list;
    ASSERT_TRUE (list.Read (listFile));
    EXPECT_EQ (list.GetAll(), juce::StringArray (a.getFullPathName(), b.getFullPathName()));
}

TEST (RecentFiles, ReadsNoMoreThanTenLines)
{
    TempFolder t;
    juce::String text;
    juce::StringArray paths;
    for (int i = 0; i < 12; ++i)
    {
        const auto f = t / ("s" + juce::String (i) + ".kjv").toRawUTF8();
        f.replaceWithText ("x");
        paths.add (f.getFullPathName());
        // The first line names nothing: it still counts as a line read.
        text << (i == 0 ? juce::String ("/nothing/here.kjv") : f.getFullPathName()) << "\r\n";
    }
    (t / "list.txt").replaceWithText (text);

    RecentFiles list;
    ASSERT_TRUE (list.Read (t / "list.txt"));
    ASSERT_EQ (list.GetCount(), 9);
    EXPECT_EQ (list.GetAll()[0], paths[1]);
    EXPECT_EQ (list.GetAll()[8], paths[9]);
}

TEST (RecentFiles, MissingFileLeavesTheList)
{
    TempFolder t;
    RecentFiles list;
    list.Add ("/a.kjv");
    // A list file that cannot be read gives false and does not empty the list already held.
    EXPECT_FALSE (list.Read (t / "missing.txt"));
    EXPECT_EQ (list.GetAll(), juce::StringArray ("/a.kjv"));
}

TEST (RecentFiles, FailedWriteKeepsTheOldList)
{
    TempFolder t;
    const auto listFile = t / "recentfileslist.txt";
    listFile.replaceWithText ("/old.kjv\r\n");
    RecentFiles list;
    for (int i = 0; i < 10; ++i)
        list.Add ("/a/rather/long/path/to/a/setup/file/number/" + juce::String (i) + ".kjv");

    juce::Result result = juce::Result::ok();
    {
        // Each line takes 50 bytes with its CR LF, 500 for the ten, so a limit of 64 stops the
        // write within the second line.
        FileSizeLimit full (64);
        ASSERT_TRUE (full.IsActive());
        result = list.Write (listFile);
    }
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (listFile.loadFileAsString(), "/old.kjv\r\n");
    // The first count leaves out hidden files and the second includes them, so a hidden temporary
    // file would show up only in the second.
    EXPECT_EQ (t.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (t.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file is left";
}

}
