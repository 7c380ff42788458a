// What becomes of a finished calibration's results: a setup never saved is
// named first and a refused name keeps them only on the user's word; the
// calibration page's Cancel asks before it drops results not yet saved.
#include "ui/GuiTestSupport.h"
#include "ui/ScriptedUi.h"
#include "controller/calibration/CalibrationResultFiles.h"
#include "controller/calibration/KeptCalibrationWrite.h"

#include "controller/ControllerTestSupport.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/CalibrationKeptResults.h"
#include "ui/calibration/OptimisationCompletion.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{
class KeptResults : public ::testing::Test
{
protected:
    SimController sim;
    ScriptedUi ui;

    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        sim->SetUi (&ui);
        ASSERT_TRUE (sim->GetCurrentSetupPath().isEmpty()) << "the program starts with a setup never saved";
        ASSERT_TRUE (juce::File (sim->GetFolders().GetSetupFilesDir()).createDirectory());
    }
    // ui is declared after sim and so is destroyed first; the controller must let go of it before
    // that.
    void TearDown() override { sim->SetUi (nullptr); }

    juce::File SetupNamed (const juce::String& name)
    {
        return juce::File (sim->GetFolders().GetSetupFilesDir()).getChildFile (name);
    }
};

struct NamingCase
{
    const char* name;
    // True hands over the target file, false an empty juce::File, which is how a cancelled chooser
    // looks.
    std::vector<bool> chooserGivesAName;   // per chooser opened, in turn
    std::vector<bool> answers;             // to "keep without saving?"
    bool kept;
    // Differs from kept when the results stay in memory: they are kept, but there is no named file
    // to write.
    bool written;
    int choosers;
};

// Takes the set-up from KeptResults and adds only the parameter, which is why it derives from
// WithParamInterface and not from TestWithParam.
class NamingANeverSavedSetup : public KeptResults, public ::testing::WithParamInterface<NamingCase> {};

TEST_P (NamingANeverSavedSetup, ACancelledNameAsksAgainOrKeepsTheResultsInMemory)
{
    const auto& c = GetParam();
    const auto target = SetupNamed ("Studio.kjv");
    for (auto gives : c.chooserGivesAName)
        ui.files.push_back (gives ? target : juce::File());
    ui.answers.assign (c.answers.begin(), c.answers.end());

    // Asking and writing are separate steps: the first settles what the user wants, the second
    // acts on that answer and reports whether a file was written.
    const auto kept = CalibrationPageSupport::AskToKeepResults (*sim);
    const auto written = CalibrationPageSupport::WriteKeptResults (*sim, kept);

    EXPECT_EQ (kept.keep, c.kept);
    EXPECT_EQ (written, c.written);
    EXPECT_EQ (ui.choosers, c.choosers);
    EXPECT_EQ (target.existsAsFile(), c.written) << "only a named setup is written";
    // A leftover answer would mean that a question expected by the case was never put.
    EXPECT_TRUE (ui.answers.empty()) << "every scripted answer was asked for";
    // Each time the name is asked the user is told why first.
    int told = 0;
    for (const auto& m : ui.messages)
        told += m == CalibrationPageSupport::kNameTheSetupMessage ? 1 : 0;
    EXPECT_EQ (told, c.choosers);
    for (const auto& q : ui.questions)
        EXPECT_EQ (q, CalibrationPageSupport::kKeepUnsavedQuestion);
    if (c.written)
    {
        EXPECT_EQ (sim->GetCurrentSetupPath(), target.getFullPathName());
        EXPECT_GT (target.getSize(), 0);
    }
}

// In the third case the first chooser is cancelled, "keep without saving?" gets No, and the second
// chooser names the file: two choosers, kept and written. So No does not drop the results but asks
// for the name again. The fourth case is cancelled twice and answers No, then Yes: kept, not
// written.
INSTANTIATE_TEST_SUITE_P (Answers, NamingANeverSavedSetup, ::testing::Values (
    NamingCase { "namedAtOnce", { true }, {}, true, true, 1 },
    NamingCase { "cancelledThenKeptInMemory", { false }, { true }, true, false, 1 },
    NamingCase { "cancelledThenNamedOnTheSecondAsk", { false, true }, { false }, true, true, 2 },
    NamingCase { "cancelledTwiceThenKept", { false, false }, { false, true }, true, false, 2 }),
    [] (const auto& info) { return std::string (info.param.name); });

// The order matters: the name is chosen, the results are noted, the files are copied, and only
// then is the setup written. The curve and the recording must still end up in the folder belonging
// to the new name.
TEST_F (KeptResults, ANameGivenAfterTheRunTakesTheResultsIntoTheGroupsFolder)
{
    // What the measurement and the optimiser left behind, as the completion finds it.
    const auto dsp = juce::File (sim->GetDspDir());
    ASSERT_TRUE (dsp.getChildFile ("2000101.tt").replaceWithText ("2000101.gtd\n20\t1\t0\t1\n"));
    ASSERT_TRUE (dsp.getChildFile ("2000101.wav").replaceWithText ("a recording"));
    ui.files.push_back (SetupNamed ("Studio.kjv"));

    const auto kept = CalibrationPageSupport::AskToKeepResults (*sim);
    sim->NoteImportedResults ({});   // the results taken in
    KeptCalibrationWrite (*sim).CopyTrimoraFiles();   // the completion's copy, before the setup has a name
    ASSERT_TRUE (CalibrationPageSupport::WriteKeptResults (*sim, kept));

    // The expected folder is built by hand from the setup's name with a leading underscore and the
    // group's name, so Studio.kjv leads to _Studio and then the group. The controller's own answer
    // is checked against it.
    const auto group = juce::File (SetupNamed ("_Studio").getFullPathName())
                           .getChildFile (sim->GetActiveGroup()->GetName());
    EXPECT_EQ (juce::File (sim->GetGroupFolder()), group);
    for (auto* name : { "2000101.tt", "2000101.wav" })
        EXPECT_EQ (group.getChildFile (name).loadFileAsString(), dsp.getChildFile (name).loadFileAsString()) << name;
}

// A failed run shows the optimiser's report; one too large to show says
// so, and, as every other refusal, that nothing was changed.
TEST_F (KeptResults, AnErrorReportTooLargeToShowSaysNothingWasChanged)
{
    const auto report = juce::File (sim->GetDspDir()).getChildFile ("error.txt");
    // The small report comes first, to show that a readable one is passed on word for word, with
    // nothing added.
    ASSERT_TRUE (report.replaceWithText ("No sweep found."));
    EXPECT_EQ (OptimisationCompletion::ErrorReportText (*sim, report), "No sweep found.");

    {
        // 9 MB: one byte past the end of a file left sparse.
        juce::FileOutputStream out (report);
        // Writing one byte at offset 9 * 1024 * 1024 makes the file 9,437,185 bytes long. The
        // enclosing block closes the stream, so the byte is on file before the report is read
        // again.
        ASSERT_TRUE (out.openedOk() && out.setPosition (9 * 1024 * 1024) && out.writeByte ('x'));
    }
    const auto text = OptimisationCompletion::ErrorReportText (*sim, report);
    EXPECT_TRUE (text.startsWith ("(error.txt: larger than a result may be")) << text;
    EXPECT_TRUE (text.endsWith (") Nothing was changed.")) << text;
}

TEST_F (KeptResults, YesOnASavedSetupWritesItsFile)
{
    const auto file = SetupNamed ("Saved.kjv");
    // Saving gives the controller a path to remember; deleting the file afterwards means that one
    // found later can only come from WriteKeptResults.
    ASSERT_TRUE (sim->WriteSetup (file.getFullPathName(), false));
    ASSERT_TRUE (file.deleteFile());
    // The calibration that just ended, so far only in memory.
    const juce::String stamp = "Calibrated 2026-12-13";
    // Set after the save, so finding the stamp in the file proves that the present state was
    // written.
    sim->GetActiveGroup()->SetCalibrationTexts ("", stamp);
    ui.answers = { true };

    const auto kept = CalibrationPageSupport::AskToKeepResults (*sim);

    EXPECT_TRUE (kept.keep);
    // The setup already has a path, so the name is not asked for.
    EXPECT_EQ (ui.choosers, 0);
    EXPECT_TRUE (CalibrationPageSupport::WriteKeptResults (*sim, kept));
    ASSERT_TRUE (file.existsAsFile()) << "Yes writes the setup";
    EXPECT_TRUE (file.loadFileAsString().contains ("Group_Calibrated:" + stamp)) << "the file holds the calibration";
}

TEST_F (KeptResults, NoOnASavedSetupKeepsNothingAndWritesNothing)
{
    const auto file = SetupNamed ("Saved.kjv");
    ASSERT_TRUE (sim->WriteSetup (file.getFullPathName(), false));
    ASSERT_TRUE (file.deleteFile());
    // Unlike the No of a setup never saved, this one ends the matter: keep is false, and writing
    // with that result must do nothing.
    ui.answers = { false };

    const auto kept = CalibrationPageSupport::AskToKeepResults (*sim);

    EXPECT_FALSE (kept.keep);
    EXPECT_FALSE (CalibrationPageSupport::WriteKeptResults (*sim, kept));
    // The file was deleted above, so its absence shows that neither asking nor writing brought it
    // back.
    EXPECT_FALSE (file.exists());
}

struct CancelCase
{
    const char* name;
    // Passed to SetCalibrationDone; false stands for results that would be lost by leaving.
    bool saved;
    std::vector<bool> answers;
    // How many times the page may ask; each must be the question about dropping unsaved results.
    int questions;
};

class CalibrationPageCancel : public KeptResults, public ::testing::WithParamInterface<CancelCase> {};

TEST_P (CalibrationPageCancel, AsksBeforeDroppingAnUnsavedCalibration)
{
    const auto& c = GetParam();
    // Declared before the page, so it is there when the page is built and outlives it.
    Themes themes;
    CalibrateComponent page (*sim, nullptr);
    page.SetCalibrationDone (c.saved);
    // Scripted before CancelPage, which asks its question during the call.
    ui.answers.assign (c.answers.begin(), c.answers.end());

    page.CancelPage();

    EXPECT_EQ (ui.questions.size(), (size_t) c.questions);
    for (const auto& q : ui.questions)
        EXPECT_EQ (q, CalibrateComponent::kDropUnsavedQuestion);
}

// The saved case scripts no answer because no question may come. The unsaved one answers No and
// checks that the page asked exactly once.
INSTANTIATE_TEST_SUITE_P (Calibrations, CalibrationPageCancel, ::testing::Values (
    CancelCase { "savedLeavesWithoutAsking", true, {}, 0 },
    CancelCase { "unsavedAsked", false, { false }, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });
}
