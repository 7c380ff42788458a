// A group cannot take the name of another group of the setup: two groups of
// one name would share one data folder and overwrite each other's
// calibration, whether the setup has been written yet or not.

#include "controller/ControllerTestSupport.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{

TEST (GroupRename, ATakenNameIsRefusedInASetupWithoutAFile)
{
    SimController sim;   // a new setup has its first group
    sim.Setup().AddGroup();
    ASSERT_EQ (sim.Setup().GetGroupCount(), 2);
    ASSERT_TRUE (sim->GetCurrentSetupPath().isEmpty());
    const auto first = sim.Setup().GetGroupName (1);
    const auto second = sim.Setup().GetGroupName (2);
    ASSERT_NE (first, second);

    juce::String name = first;
    EXPECT_EQ (sim->RenameGroup (name), MainController::kRenameNameTaken);
    EXPECT_EQ (name, second) << "the editor gets the group's own name back";

    // A name no other group has passes, and so does the group's own.
    juce::String fresh = "Mix";
    EXPECT_EQ (sim->RenameGroup (fresh), 0);
    juce::String own = second;
    EXPECT_EQ (sim->RenameGroup (own), 0);
    EXPECT_TRUE (juce::File (sim->GetSetupFilesDir()).findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty())
        << "nothing is written for a setup without a file";
}

}
