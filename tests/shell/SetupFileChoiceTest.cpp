// A setup's name typed into the Save As chooser: the chooser makes a path of
// what is typed (the folder's child by that text, as the framework's browser
// does), and only a name in the Setup Files folder is taken.
#include "shell/SetupFileChoice.h"

#include <gtest/gtest.h>

namespace
{
struct TypedCase
{
    const char* typed;
    const char* file;   // the file taken, relative to the Setup Files folder; empty: refused
    const char* refusal;
};

class SetupFileChoiceTyped : public ::testing::TestWithParam<TypedCase> {};

TEST_P (SetupFileChoiceTyped, IsANameInTheSetupFilesFolderOrRefused)
{
    const juce::File setupFiles ("/home/ann/Documents/Kestrov/TQX4/Setup Files");
    const auto& c = GetParam();
    const auto outcome = SetupFileChoice::Take (setupFiles.getChildFile (juce::CharPointer_UTF8 (c.typed)), setupFiles);
    if (juce::String (c.file).isEmpty())
    {
        EXPECT_FALSE (outcome.Taken()) << c.typed << " -> " << outcome.file.getFullPathName();
        EXPECT_EQ (outcome.file, juce::File()) << c.typed;
        EXPECT_EQ (outcome.refusal, c.refusal) << c.typed;
    }
    else
    {
        EXPECT_TRUE (outcome.Taken()) << c.typed << ": " << outcome.refusal;
        EXPECT_EQ (outcome.file, setupFiles.getChildFile (c.file)) << c.typed;
        EXPECT_EQ (outcome.file.getParentDirectory(), setupFiles) << c.typed;
    }
}

INSTANTIATE_TEST_SUITE_P (Names, SetupFileChoiceTyped, ::testing::Values (
    TypedCase { "Studio", "Studio.kjv", "" },
    TypedCase { "Studio.kjv", "Studio.kjv", "" },
    TypedCase { "Studio.v2", "Studio.v2.kjv", "" },
    TypedCase { "Mix Room 2", "Mix Room 2.kjv", "" },
    TypedCase { "R\xc3\xa4tt\xc3\xa4", "R\xc3\xa4tt\xc3\xa4.kjv", "" },
    // A path, whatever it names: a folder inside, the folder above, anywhere.
    TypedCase { "a/b", "", SetupFileChoice::kNotInSetupFilesMessage },
    TypedCase { "a/b.kjv", "", SetupFileChoice::kNotInSetupFilesMessage },
    TypedCase { "../x", "", SetupFileChoice::kNotInSetupFilesMessage },
    TypedCase { "../../../../../../tmp/x", "", SetupFileChoice::kNotInSetupFilesMessage },
    TypedCase { "/tmp/x", "", SetupFileChoice::kNotInSetupFilesMessage },
    TypedCase { "/home/ann/Documents/Kestrov/TQX4/Setup Files/sub/x.kjv", "", SetupFileChoice::kNotInSetupFilesMessage },
    TypedCase { "./a/../../x", "", SetupFileChoice::kNotInSetupFilesMessage },
    // No name: the folder itself, or the folder above it.
    TypedCase { "", "", SetupFileChoice::kNotInSetupFilesMessage },
    TypedCase { ".", "", SetupFileChoice::kNotInSetupFilesMessage },
    TypedCase { "..", "", SetupFileChoice::kNotInSetupFilesMessage },
    TypedCase { ".kjv", "", SetupFileChoice::kInvalidNameMessage },
    TypedCase { "..kjv", "", SetupFileChoice::kInvalidNameMessage },
    TypedCase { " .kjv", "", SetupFileChoice::kInvalidNameMessage },
    // The other separator, and what else no name holds.
    TypedCase { "a\\b", "", SetupFileChoice::kInvalidNameMessage },
    TypedCase { "..\\x", "", SetupFileChoice::kInvalidNameMessage },
    TypedCase { "C:\\x", "", SetupFileChoice::kInvalidNameMessage },
    TypedCase { "Studio ", "", SetupFileChoice::kInvalidNameMessage },
    TypedCase { "50%", "", SetupFileChoice::kInvalidNameMessage }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

// A path given as such (a test's or another caller's answer) is judged the
// same way: only a file directly in the folder.
TEST (SetupFileChoice, OnlyAFileDirectlyInTheFolderIsTaken)
{
    const juce::File setupFiles ("/srv/setups");
    EXPECT_TRUE (SetupFileChoice::Take (juce::File ("/srv/setups/A.kjv"), setupFiles).Taken());
    EXPECT_FALSE (SetupFileChoice::Take (juce::File ("/srv/setupsX/A.kjv"), setupFiles).Taken());
    EXPECT_FALSE (SetupFileChoice::Take (juce::File ("/srv/A.kjv"), setupFiles).Taken());
    EXPECT_FALSE (SetupFileChoice::Take (juce::File ("/srv/setups/A.kjv"), juce::File()).Taken());
}
}
