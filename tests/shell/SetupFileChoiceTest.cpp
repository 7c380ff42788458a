// A setup's name typed into a save dialog: the dialog makes a path of what
// is typed (the shown folder's child by that text, as the framework's
// browser does); a path is refused where it is typed, and only a name a
// setup may have, in a folder that exists, is taken.
#include "shell/SetupFileChoice.h"

#include <gtest/gtest.h>

namespace
{
struct TypedCase
{
    const char* typed;
    bool aName;   // in the folder shown
};

class TypedInASaveDialog : public ::testing::TestWithParam<TypedCase> {};

TEST_P (TypedInASaveDialog, IsANameInTheFolderShownOrAPath)
{
    const juce::File shown ("/home/ann/Documents/Kestrov/TQX4/Setup Files");
    const auto& c = GetParam();
    EXPECT_EQ (SetupFileChoice::IsNameInFolder (shown.getChildFile (juce::CharPointer_UTF8 (c.typed)), shown), c.aName) << c.typed;
}

INSTANTIATE_TEST_SUITE_P (Typed, TypedInASaveDialog, ::testing::Values (
    TypedCase { "Studio", true },
    TypedCase { "Studio.kjv", true },
    TypedCase { "R\xc3\xa4tt\xc3\xa4", true },
    TypedCase { "a\\b", true },              // one name on this system: its own check refuses it
    TypedCase { "a/b", false },
    TypedCase { "a/b.kjv", false },
    TypedCase { "../x", false },
    TypedCase { "../../../../../../tmp/x", false },
    TypedCase { "/tmp/x", false },
    TypedCase { "/home/ann/Documents/Kestrov/TQX4/Setup Files/sub/x.kjv", false },
    TypedCase { "./a/../../x", false },
    TypedCase { "", false },                 // the folder itself
    TypedCase { ".", false },
    TypedCase { "..", false }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

struct NameCase
{
    const char* name;   // the chosen file's name
    const char* file;   // the file taken; empty: refused
};

class SetupFileChoiceName : public ::testing::TestWithParam<NameCase> {};

TEST_P (SetupFileChoiceName, IsTakenOnlyAsANameASetupMayHave)
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto& c = GetParam();
    const auto outcome = SetupFileChoice::Take (folder.getChildFile (juce::CharPointer_UTF8 (c.name)), folder);
    if (juce::String (c.file).isEmpty())
    {
        EXPECT_FALSE (outcome.Taken()) << c.name << " -> " << outcome.file.getFullPathName();
        EXPECT_EQ (outcome.file, juce::File());
        EXPECT_EQ (outcome.refusal, SetupFileChoice::kInvalidNameMessage) << c.name;
    }
    else
    {
        EXPECT_TRUE (outcome.Taken()) << c.name << ": " << outcome.refusal;
        EXPECT_EQ (outcome.file, folder.getChildFile (juce::CharPointer_UTF8 (c.file))) << c.name;
    }
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Names, SetupFileChoiceName, ::testing::Values (
    NameCase { "Studio", "Studio.kjv" },
    NameCase { "Studio.kjv", "Studio.kjv" },
    NameCase { "Studio.v2", "Studio.v2.kjv" },    // no part of the name is taken for an extension
    NameCase { "Mix Room 2", "Mix Room 2.kjv" },
    NameCase { "R\xc3\xa4tt\xc3\xa4", "R\xc3\xa4tt\xc3\xa4.kjv" },
    NameCase { ".kjv", "" },
    NameCase { " .kjv", "" },
    NameCase { "..kjv", "" },
    NameCase { "...", "" },
    NameCase { "a\\b", "" },
    NameCase { "..\\x", "" },
    NameCase { "C:\\x", "" },
    NameCase { "Studio ", "" },
    NameCase { "50%", "" }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

// A save never makes a folder for a typed name's: the file's folder exists,
// or is the program's own Setup Files folder (made again when gone).
TEST (SetupFileChoice, TheFolderExistsOrIsTheSetupFilesFolder)
{
    juce::TemporaryFile rootName;
    const auto root = rootName.getFile();
    const auto setupFiles = root.getChildFile ("Setup Files");
    const auto other = root.getChildFile ("moved setups");
    ASSERT_TRUE (other.createDirectory());

    EXPECT_TRUE (SetupFileChoice::Take (setupFiles.getChildFile ("A"), setupFiles).Taken()) << "Setup Files made again";
    EXPECT_TRUE (SetupFileChoice::Take (other.getChildFile ("A"), setupFiles).Taken()) << "a folder the user chose";
    const auto intoNew = SetupFileChoice::Take (setupFiles.getChildFile ("a").getChildFile ("b"), setupFiles);
    EXPECT_FALSE (intoNew.Taken());
    EXPECT_EQ (intoNew.refusal, SetupFileChoice::kTypedPathMessage);
    EXPECT_FALSE (SetupFileChoice::Take (other.getChildFile ("new").getChildFile ("b.kjv"), setupFiles).Taken());
    EXPECT_FALSE (setupFiles.getChildFile ("a").exists());
    root.deleteRecursively();
}
}
