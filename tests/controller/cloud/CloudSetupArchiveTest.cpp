// Which names a setup archive from the cloud may hold.
#include "controller/cloud/CloudSetupArchive.h"

#include <gtest/gtest.h>

namespace
{
using Kind = CloudSetupArchive::EntryKind;

// One row of the table: an entry name as an archive stores it, and the kind it must get when the
// setup asked for is called "Studio".
struct EntryCase
{
    const char* name;
    Kind kind;
};

class ArchiveEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P (ArchiveEntries, AreTheSetupItsDataFolderAndTheLogOnly)
{
    EXPECT_EQ ((int) CloudSetupArchive::KindOfEntry (GetParam().name, "Studio"), (int) GetParam().kind) << GetParam().name;
}

// The match is exact: "studio.kjv" differs just in case and is refused, and the slash ending
// "Studio.kjv/" makes a folder of what must be a file. Inside the data folder a "..", ".", empty
// piece, backslash, colon or line break refuses the name, even where, as with "_Studio/./x", the
// path would stay inside.
INSTANTIATE_TEST_SUITE_P (Table, ArchiveEntries, ::testing::Values (
    EntryCase { "Studio.kjv", Kind::setupFile },
    EntryCase { "tqx4.log", Kind::log },
    EntryCase { "_Studio/", Kind::dataFolder },
    EntryCase { "_Studio/Group 1/", Kind::dataFolder },
    EntryCase { "_Studio/Group 1/12345.txt", Kind::dataFile },
    EntryCase { "_Studio/Group 1/totqx.json", Kind::dataFile },
    EntryCase { "studio.kjv", Kind::refused },
    EntryCase { "Other.kjv", Kind::refused },
    EntryCase { "_Other/x.txt", Kind::refused },
    EntryCase { "_Studio/../x.txt", Kind::refused },
    EntryCase { "_Studio/Group 1/../../x", Kind::refused },
    EntryCase { "_Studio//x", Kind::refused },
    EntryCase { "_Studio/./x", Kind::refused },
    EntryCase { "/etc/passwd", Kind::refused },
    EntryCase { "_Studio\\..\\x", Kind::refused },
    EntryCase { "_Studio/C:/x", Kind::refused },
    EntryCase { "_Studio/a\nb", Kind::refused },
    EntryCase { "Studio.kjv/", Kind::refused },
    EntryCase { "readme.txt", Kind::refused },
    EntryCase { "", Kind::refused }));

// With ".." as the setup name, "...kjv" is exactly name plus extension and "_../x" lies in "_"
// plus name, so both would match by comparison alone. The setup name itself has to be checked
// first.
TEST (ArchiveEntries, ANameThatIsNoSetupNameRefusesEverything)
{
    EXPECT_EQ ((int) CloudSetupArchive::KindOfEntry ("...kjv", ".."), (int) Kind::refused);
    EXPECT_EQ ((int) CloudSetupArchive::KindOfEntry ("_../x", ".."), (int) Kind::refused);
}
}

namespace
{
TEST (ArchiveEntries, ANameThatIsNoValidTextIsRefusedUnread)
{
    // A stored name ending inside a multi-byte sequence, as a hostile
    // archive can hold it.
    const char damaged[] = { '_', 'S', 't', 'u', 'd', 'i', 'o', '/', (char) 0xF0, 0 };
    // 0xF0 opens a four-byte UTF-8 sequence that never continues. The length 9 counts the eight
    // characters of "_Studio/" and this byte, without the closing zero.
    EXPECT_EQ ((int) CloudSetupArchive::KindOfEntry (juce::String::fromUTF8 (damaged, 9), "Studio"), (int) Kind::refused);
}
}

#include "support/TempFolder.h"

namespace
{
TEST (ArchiveExtraction, ALinkInTheArchiveIsRefusedAndTheLocalSetupStays)
{
    TempFolder temp;
    const auto setups = temp / "Setup Files";
    setups.getChildFile ("_Studio/Group 1").createDirectory();
    setups.getChildFile ("Studio.kjv").replaceWithText ("local setup");
    setups.getChildFile ("_Studio/Group 1/result.txt").replaceWithText ("local result");

    // An archive made on a system that stores links: its "_Studio/Group 1"
    // entry points out of the setup folder.
    const auto source = temp / "source";
    source.getChildFile ("Studio.kjv").create();
    source.getChildFile ("Studio.kjv").replaceWithText ("cloud setup");
    const auto link = source.getChildFile ("link");
    ASSERT_TRUE (temp.folder.getParentDirectory().createSymbolicLink (link, true));
    juce::ZipFile::Builder builder;
    builder.addFile (source.getChildFile ("Studio.kjv"), 0, "Studio.kjv");
    builder.addFile (link, 0, "_Studio/Group 1");
    const auto archive = temp / "Studio.zip";
    {
        // The inner scope closes the stream, so the archive is completely on disk before it is
        // read back.
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    {
        juce::ZipFile zip (archive);
        ASSERT_TRUE (zip.getEntry (1)->isSymbolicLink) << "the archive holds the link as a link";
    }

    // The setup file is the first entry and the link the second. Unpacking straight into the
    // folder would already have replaced "local setup" on meeting the link, so the contents are
    // compared as well as the result.
    EXPECT_TRUE (CloudSetupArchive::Extract (archive, setups, "Studio", "Studio").failed());
    EXPECT_EQ (setups.getChildFile ("Studio.kjv").loadFileAsString(), "local setup");
    EXPECT_EQ (setups.getChildFile ("_Studio/Group 1/result.txt").loadFileAsString(), "local result");
    EXPECT_FALSE (setups.getChildFile ("_Studio/Group 1").isSymbolicLink());
    // The two are "Studio.kjv" and "_Studio"; the count covers direct children, so a leftover work
    // folder would make it three.
    EXPECT_EQ (setups.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "nothing left behind";
}
}
