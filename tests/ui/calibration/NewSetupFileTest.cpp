// Naming a setup that was never saved, as the calibration pages ask for it
// when the wizard ends: the chooser's answer, the name rule and the question
// before replacing a file, through the controller's user interface.
#include "controller/ControllerTestSupport.h"
#include "ui/calibration/NewSetupFileQuestion.h"

#include <gtest/gtest.h>

namespace
{

struct NamingUi final : public ControllerUi
{
    juce::File answer;
    bool replace = false;
    std::vector<FileRequest> requests;
    juce::StringArray messages, questions;

    void ShowMessage (const juce::String& title, const juce::String& text, Icon) override { messages.add (title + ": " + text); }
    bool AskYesNo (const juce::String& title, const juce::String& text) override
    {
        questions.add (title + ": " + text);
        return replace;
    }
    bool RunWithProgress (const juce::String&, Task) override { return false; }
    void CloseAllWindows() override {}
    juce::File ChooseFile (const FileRequest& request) override
    {
        requests.push_back (request);
        return answer;
    }
};

struct NamingCase
{
    const char* chosen;      // under the Setup Files folder; empty: cancelled
    bool existing, replace;
    const char* expected;    // the file given back; empty: none
    int messages, questions;
};

class NewSetupFile : public ::testing::TestWithParam<NamingCase> {};

TEST_P (NewSetupFile, IsAKjvFileWithAValidNameThatReplacesNothingUnasked)
{
    const auto& c = GetParam();
    SimController sim;
    NamingUi ui;
    sim->SetUi (&ui);
    const juce::File folder (sim->GetSetupFilesDir());
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Setup.kjv").replaceWithText ("earlier"));
    if (c.existing)
    {
        ASSERT_TRUE (folder.getChildFile ("Studio.kjv").replaceWithText ("earlier"));
    }
    ui.replace = c.replace;
    ui.answer = juce::String (c.chosen).isEmpty() ? juce::File() : folder.getChildFile (c.chosen);

    const auto file = CalibrationPageSupport::AskForNewSetupFile (*sim);

    EXPECT_EQ (file, juce::String (c.expected).isEmpty() ? juce::File() : folder.getChildFile (c.expected));
    ASSERT_EQ (ui.requests.size(), 1u);
    EXPECT_EQ (ui.requests[0].title, "TQX4 - Save As...");
    EXPECT_EQ (ui.requests[0].folder, folder);
    EXPECT_EQ (ui.requests[0].pattern, "*.kjv");
    EXPECT_TRUE (ui.requests[0].save);
    EXPECT_EQ (ui.requests[0].suggestedName, "Setup(2).kjv") << "a name no file has yet";
    EXPECT_EQ (ui.messages.size(), c.messages) << ui.messages.joinIntoString ("\n");
    if (c.messages > 0)
    {
        EXPECT_EQ (ui.messages[0], "Error: Setup name contains invalid charaters, please type in a name without special characters.");
    }
    EXPECT_EQ (ui.questions.size(), c.questions);
    EXPECT_EQ (folder.getChildFile ("Setup.kjv").loadFileAsString(), "earlier") << "nothing is written here";
}

INSTANTIATE_TEST_SUITE_P (Answers, NewSetupFile, ::testing::Values (
    NamingCase { "Studio.kjv", false, false, "Studio.kjv", 0, 0 },
    NamingCase { "Studio", false, false, "Studio.kjv", 0, 0 },            // the extension is added
    NamingCase { "", false, false, "", 0, 0 },                            // cancelled
    NamingCase { "Mix#1.kjv", false, false, "", 1, 0 },                   // a name a setup may not have
    NamingCase { " Studio.kjv", false, false, "", 1, 0 },
    NamingCase { "Studio.kjv", true, false, "", 0, 1 },                   // an existing file kept
    NamingCase { "Studio.kjv", true, true, "Studio.kjv", 0, 1 }));        // replaced when the user agrees

}
