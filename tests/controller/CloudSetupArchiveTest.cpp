// Which names a setup archive from the cloud may hold.
#include "controller/CloudSetupArchive.h"

#include <gtest/gtest.h>

namespace
{
using Kind = CloudSetupArchive::EntryKind;

struct EntryCase
{
    const char* name;
    Kind kind;
};

// The parameterised suite runs as Table/ArchiveEntries, apart from the plain TESTs below, so a
// filter of ArchiveEntries.* leaves the table out.
class ArchiveEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P (ArchiveEntries, AreTheSetupItsDataFolderAndTheLogOnly)
{
    // The setup name stays "Studio" for each row. The casts let a failure print numbers, and the
    // streamed name tells which row failed.
    EXPECT_EQ ((int) CloudSetupArchive::KindOfEntry (GetParam().name, "Studio"), (int) GetParam().kind) << GetParam().name;
}

// Case counts: "Studio.kjv" passes, "studio.kjv" does not. The closing slash makes "_Studio/Group
// 1/" a folder, yet "Studio.kjv/" is refused. "_Studio/Group 1/../../x" has the right prefix but
// would resolve outside the data folder.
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

TEST (ArchiveEntries, ANameThatIsNoSetupNameRefusesEverything)
{
    // Setup name ".." plus ".kjv" gives exactly this entry, so a comparison alone would accept it;
    // the setup name itself must be checked.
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
    // Length 9 is the eight bytes of "_Studio/" plus 0xF0, without the closing zero. 0xF0 opens a
    // four-byte sequence whose other three bytes are absent.
    EXPECT_EQ ((int) CloudSetupArchive::KindOfEntry (juce::String::fromUTF8 (damaged, 9), "Studio"), (int) Kind::refused);
}
}
