// The setup file a simulated network's scenario names: a new profile gets a
// copy of it as its last used setup; the user's own files and choices stay.

#include "app/HidBackend.h"
#include "shell/UserSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

struct ScenarioSetup : public ::testing::Test
{
    TempFolder home;
    juce::PropertySet settings;
    juce::File setupFiles = home.folder.getChildFile ("Setup Files");
    juce::File demo = juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.kjv");

    std::unique_ptr<HidBackend> Demo() { return HidBackend::ForScenario (juce::String (TQX_SCENARIO_DIR) + "/demo-placed.json"); }
    juce::String LastUsed() { return settings.getValue (UserSettings::Keys::lastUsedSetup); }
};

TEST_F (ScenarioSetup, NewProfileGetsACopyOfTheDemoSetupOnce)
{
    auto backend = Demo();
    ASSERT_EQ (backend->GetScenarioSetupFile(), demo);

    ASSERT_TRUE (backend->OfferScenarioSetup (settings, setupFiles));
    const auto copy = setupFiles.getChildFile ("demo.kjv");
    EXPECT_EQ (LastUsed(), copy.getFullPathName());
    EXPECT_EQ (copy.loadFileAsString(), demo.loadFileAsString());

    // Once the user has a last used setup, it is theirs.
    settings.setValue (UserSettings::Keys::lastUsedSetup, "/somewhere/Studio.kjv");
    EXPECT_FALSE (backend->OfferScenarioSetup (settings, setupFiles));
    EXPECT_EQ (LastUsed(), "/somewhere/Studio.kjv");
}

TEST_F (ScenarioSetup, AFileOfTheSameNameInTheUsersFolderIsKept)
{
    const auto mine = setupFiles.getChildFile ("demo.kjv");
    ASSERT_TRUE (setupFiles.createDirectory());
    ASSERT_TRUE (mine.replaceWithText ("the user's own setup"));

    ASSERT_TRUE (Demo()->OfferScenarioSetup (settings, setupFiles));
    EXPECT_EQ (mine.loadFileAsString(), "the user's own setup");
    EXPECT_EQ (LastUsed(), mine.getFullPathName());
}

TEST_F (ScenarioSetup, NothingToOfferOrNowhereToPutIt)
{
    // The demo network alone: a new profile starts with the layout wizard.
    EXPECT_FALSE (HidBackend::ForScenario (juce::String (TQX_SCENARIO_DIR) + "/demo.json")->OfferScenarioSetup (settings, setupFiles));
    EXPECT_EQ (LastUsed(), "");

    // A scenario without a setup file, and a broken one.
    const auto plain = home.folder.getChildFile ("plain.json");
    ASSERT_TRUE (plain.replaceWithText (R"({ "loudspeakers": [ { "model": "K203A", "serial": 1 } ] })"));
    const auto broken = home.folder.getChildFile ("broken.json");
    ASSERT_TRUE (broken.replaceWithText (R"({ "setupFile": "demo.kjv", "loudspeakers": 3 })"));
    for (auto& scenario : { plain, broken })
    {
        auto backend = HidBackend::ForScenario (scenario.getFullPathName());
        EXPECT_FALSE (backend->GetScenarioSetupFile().existsAsFile()) << scenario.getFileName();
        EXPECT_FALSE (backend->OfferScenarioSetup (settings, setupFiles)) << scenario.getFileName();
    }

    // The setup folder cannot be made: no setting points at a missing file.
    const auto blocker = home.folder.getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (Demo()->OfferScenarioSetup (settings, blocker.getChildFile ("Setup Files")));
    EXPECT_EQ (LastUsed(), "");
}

}
