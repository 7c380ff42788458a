// The small file operations: copies that never cost the destination, copies
// and deletes by pattern, folder copies, and the confinement of folder names.
#include "controller/setupfiles/FileOperations.h"
#include "controller/setupfiles/SafeFileWriter.h"

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Creates the parent folders first, so a test can name a nested path such as "from/sub/three.wav"
// in one call. A file already there is overwritten, and the file is returned so that the call can
// initialise a variable.
juce::File Make (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

// Names of everything in the folder and below, relative, sorted.
juce::StringArray Tree (const juce::File& folder)
{
    // Hidden files are listed too, because the search does not pass ignoreHiddenFiles. That is
    // what lets the tests notice a hidden temporary file left behind by a write.
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (f.getRelativePathFrom (folder));
    // Folder search promises no order, so the names are sorted, case counting, before they are
    // compared with a fixed list. A folder comes before its contents: "sub", then "sub/three.wav".
    names.sort (false);
    return names;
}

TEST (FileOperations, CopyReplacesTheDestination)
{
    TempFolder t;
    const auto source = Make (t / "a.txt", "new content");
    const auto destination = Make (t / "b.txt", "old");
    EXPECT_TRUE (FileOperations::CopyFile (source.getFullPathName(), destination.getFullPathName()));
    EXPECT_EQ (destination.loadFileAsString(), "new content");
    EXPECT_EQ (Tree (t.folder), juce::StringArray ("a.txt", "b.txt")) << "no temporary file is left";
}

TEST (FileOperations, CopyOntoItselfDoesNothing)
{
    TempFolder t;
    const auto source = Make (t / "a.txt", "content");
    // Source and destination being one file counts as success. The content is checked afterwards
    // because replacing the file with itself could otherwise empty or lose it.
    EXPECT_TRUE (FileOperations::CopyFile (source.getFullPathName(), source.getFullPathName()));
    EXPECT_EQ (Tree (t.folder), juce::StringArray ("a.txt"));
    EXPECT_EQ (source.loadFileAsString(), "content");
}

TEST (FileOperations, NamesDifferingInCaseAreTwoFilesWhereTheSystemSaysSo)
{
    TempFolder t;
    const auto source = Make (t / "a.txt", "content");
    const auto other = t / "A.TXT";
    // If the copy took the two names for one file, it would return true without copying, as it
    // does for a copy onto itself. A.TXT would then be missing and load as an empty string.
    EXPECT_TRUE (FileOperations::CopyFile (source.getFullPathName(), other.getFullPathName()));
    EXPECT_EQ (other.loadFileAsString(), "content") << "on this file system A.TXT is a file of its own";
}

TEST (FileOperations, CopyWithoutSourceFailsAndKeepsTheDestination)
{
    TempFolder t;
    const auto destination = Make (t / "b.txt", "old");
    EXPECT_FALSE (FileOperations::CopyFile ((t / "missing.txt").getFullPathName(), destination.getFullPathName()));
    // An empty source path is refused just like the path of a missing file, and neither touches
    // the destination.
    EXPECT_FALSE (FileOperations::CopyFile ({}, destination.getFullPathName()));
    EXPECT_EQ (destination.loadFileAsString(), "old");
}

TEST (FileOperations, CopyThatRunsOutOfSpaceKeepsTheDestinationWhole)
{
    TempFolder t;
    // The 65536 characters are far above the limit of 1000 set below, so the copy has to break off
    // midway. Both files are made before the limit applies, or making them would fail as well.
    const auto source = Make (t / "big.wav", juce::String::repeatedString ("x", 64 * 1024));
    const auto destination = Make (t / "copy.wav", "the measurement of last week");
    LogCapture log;
    // Starts as true, so that the false expected below can only come from the copy itself.
    bool copied = true;
    {
        FileSizeLimit full (1000);
        // Without a working limit the copy would simply succeed and the test would say nothing
        // about a full disk, so it stops here.
        ASSERT_TRUE (full.IsActive());
        copied = FileOperations::CopyFile (source.getFullPathName(), destination.getFullPathName());
    }
    EXPECT_FALSE (copied);
    EXPECT_EQ (destination.loadFileAsString(), "the measurement of last week");
    // The exact listing shows that the part already written does not stay behind under a temporary
    // name either.
    EXPECT_EQ (Tree (t.folder), juce::StringArray ("big.wav", "copy.wav"));
    EXPECT_TRUE (log.Contains ("\tFailed to copy file copyFile()."));
}

TEST (FileOperations, WriteThatRunsOutOfSpaceKeepsTheTargetWhole)
{
    TempFolder t;
    const auto target = Make (t / "list.txt", "kept");
    const juce::String content = juce::String::repeatedString ("y", 32 * 1024);
    // Starts as ok, so that a failure seen after the block must have been returned by the write.
    juce::Result result = juce::Result::ok();
    {
        FileSizeLimit full (100);
        ASSERT_TRUE (full.IsActive());
        // The size is in bytes and leaves out the terminating null, here 32768 against a limit of
        // 100.
        result = SafeFileWriter::Write (target, content.toRawUTF8(), content.getNumBytesAsUTF8());
    }
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (target.loadFileAsString(), "kept");
    EXPECT_EQ (Tree (t.folder), juce::StringArray ("list.txt"));
}

TEST (FileOperations, WriteIntoAFileInsteadOfAFolderFails)
{
    TempFolder t;
    const auto notAFolder = Make (t / "file", "x");
    // The parent of the target is a regular file, so there is no folder in which the target could
    // be written.
    EXPECT_TRUE (SafeFileWriter::Write (notAFolder.getChildFile ("a.kjv"), "abc", 3).failed());
    EXPECT_TRUE (SafeFileWriter::Write (t.folder, "abc", 3).failed()) << "a folder is never replaced by a file";
    EXPECT_TRUE (t.folder.isDirectory());
}

TEST (FileOperations, CopiesAndDeletesByPatternAtTopLevelOnly)
{
    TempFolder t;
    Make (t / "from/one.wav", "1");
    Make (t / "from/two.wav", "2");
    Make (t / "from/notes.txt", "n");
    Make (t / "from/sub/three.wav", "3");

    // A missing destination folder still gives true, so the return value does not tell whether
    // anything was copied.
    EXPECT_TRUE (FileOperations::CopyFilesMatching ((t / "from").getFullPathName(), (t / "to").getFullPathName(), "*.wav"));
    // The destination folder must exist: the copy does not make it.
    EXPECT_FALSE ((t / "to").exists());

    (t / "to").createDirectory();
    // The same call now copies two of the four files: notes.txt fails the pattern, and
    // sub/three.wav matches it but lies one level down.
    EXPECT_TRUE (FileOperations::CopyFilesMatching ((t / "from").getFullPathName(), (t / "to").getFullPathName(), "*.wav"));
    EXPECT_EQ (Tree (t / "to"), juce::StringArray ("one.wav", "two.wav"));

    // Deleting follows the same rule as copying, so sub/three.wav survives although its name
    // matches.
    EXPECT_TRUE (FileOperations::DeleteFilesMatching ((t / "from").getFullPathName(), "*.wav"));
    EXPECT_EQ (Tree (t / "from"), juce::StringArray ("notes.txt", "sub", "sub/three.wav"));
}

TEST (FileOperations, CopyFolderWithItsSubFolders)
{
    TempFolder t;
    Make (t / "_Studio/Group_1/result.txt", "r1");
    Make (t / "_Studio/Group_1/deep/curve.txt", "c");
    Make (t / "_Studio/Group_2/result.txt", "r2");
    // The destination already exists and holds an older file of the same name, so the copy has to
    // merge into the folder and replace that file.
    Make (t / "_Copy/Group_2/result.txt", "older");

    EXPECT_TRUE (FileOperations::CopyDirectory ((t / "_Studio").getFullPathName(), (t / "_Copy").getFullPathName()));
    EXPECT_EQ (Tree (t / "_Copy"), Tree (t / "_Studio"));
    EXPECT_EQ ((t / "_Copy/Group_2/result.txt").loadFileAsString(), "r2");
}

TEST (FileOperations, CopyFolderRefusals)
{
    TempFolder t;
    Make (t / "_Studio/a.txt", "a");
    LogCapture log;
    // A missing source and an empty source path are both refused before the destination folder is
    // made.
    EXPECT_FALSE (FileOperations::CopyDirectory ((t / "missing").getFullPathName(), (t / "x").getFullPathName()));
    EXPECT_FALSE (FileOperations::CopyDirectory ({}, (t / "x").getFullPathName()));
    EXPECT_FALSE ((t / "x").exists());

    // A folder copied into its own subfolder would meet its own output while copying, so this is
    // refused and "inner" is never created.
    EXPECT_FALSE (FileOperations::CopyDirectory ((t / "_Studio").getFullPathName(), (t / "_Studio/inner").getFullPathName()));
    // The text is matched letter for letter, so it has to change together with the logged message.
    EXPECT_TRUE (log.Contains ("Cannot doublicate"));
    EXPECT_EQ (Tree (t / "_Studio"), juce::StringArray ("a.txt"));
}

TEST (FileOperations, CreateDirectoryWithParentsAndLoggedFailure)
{
    TempFolder t;
    EXPECT_TRUE (FileOperations::CreateDirectory ((t / "a/b/c").getFullPathName()));
    EXPECT_TRUE ((t / "a/b/c").isDirectory());

    Make (t / "file", "x");
    LogCapture log;
    // The parent "file" is a regular file, so no folder can be made below it, yet the call returns
    // true. Only the log line and the absent folder show the failure.
    EXPECT_TRUE (FileOperations::CreateDirectory ((t / "file/sub").getFullPathName()));
    EXPECT_FALSE ((t / "file/sub").exists());
    EXPECT_TRUE (log.Contains ("\tCannot create "));
}

// One folder name, as UTF-8 bytes, with the verdict expected from IsSafeFolderName.
struct FolderNameCase
{
    const char* name;
    bool safe;
};

class FolderNames : public ::testing::TestWithParam<FolderNameCase> {};

TEST_P (FolderNames, OnlyNamesOfOneFolderAreSafe)
{
    // The name is decoded explicitly as UTF-8, so that the accented letters of "Régie Süd" reach
    // the check as letters and not as separate bytes.
    EXPECT_EQ (FileOperations::IsSafeFolderName (juce::String::fromUTF8 (GetParam().name)), GetParam().safe) << GetParam().name;
}

// A safe name stands for exactly one folder below its parent. "." and ".." mean the folder itself
// and its parent, while "..." is an ordinary name. Both kinds of slash are refused whatever the
// platform's separator, as are control characters including 0x7f, the empty name and a leading
// space.
INSTANTIATE_TEST_SUITE_P (Names, FolderNames, ::testing::Values (
    FolderNameCase { "Group_1", true },
    FolderNameCase { "Mix & Master (2)", true },
    FolderNameCase { "Régie Süd", true },
    FolderNameCase { "...", true },
    FolderNameCase { "", false },
    FolderNameCase { ".", false },
    FolderNameCase { "..", false },
    FolderNameCase { "a/b", false },
    FolderNameCase { "a\\b", false },
    FolderNameCase { "/", false },
    FolderNameCase { "tab\tname", false },
    FolderNameCase { "line\nbreak", false },
    FolderNameCase { "del\x7f", false },
    FolderNameCase { " padded", false }));

TEST (FolderNames, StrictChildrenOnly)
{
    const juce::File data ("/setups/_Studio");
    EXPECT_TRUE (FileOperations::IsStrictChildOf (data.getChildFile ("Mix"), data));
    EXPECT_TRUE (FileOperations::IsStrictChildOf (data.getChildFile ("Mix/sub"), data));
    EXPECT_FALSE (FileOperations::IsStrictChildOf (data, data));
    EXPECT_FALSE (FileOperations::IsStrictChildOf (juce::File ("/setups"), data));
    // "/setups/_Studio2" begins with the same characters as the data folder but is its sibling, so
    // comparing the paths as plain text prefixes would wrongly accept it.
    EXPECT_FALSE (FileOperations::IsStrictChildOf (juce::File ("/setups/_Studio2"), data));
    EXPECT_FALSE (FileOperations::IsStrictChildOf (juce::File ("/setups/_Studio/.."), data));
    // One ".." undoes "a" and the next leaves _Studio, so the path ends at /setups, outside the
    // data folder, although its text begins inside it.
    EXPECT_FALSE (FileOperations::IsStrictChildOf (juce::File ("/setups/_Studio/a/../.."), data));
    EXPECT_FALSE (FileOperations::IsStrictChildOf (juce::File(), data));
}

}
