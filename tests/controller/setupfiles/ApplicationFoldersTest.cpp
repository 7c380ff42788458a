// The program's folders under the user's documents, the version file and the
// copy of the separately installed optimisers, on a temporary home folder.
#include "controller/setupfiles/ApplicationFolders.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// The members are initialised in this order: the folders and the install path are built from the
// temporary folder, so it has to come first.
struct Home
{
    TempFolder t;
    juce::PropertySet settings;
    ApplicationFolders folders { ApplicationFolders::Locations::ForHome (t.folder) };
    juce::File install = t / "opt/Trimora";

    Home()
    {
        install.createDirectory();
        // Points the optimiser setting at a folder inside the temporary home, so the files to copy
        // are those a test puts there.
        settings.setValue (ApplicationFolders::kOptimizerDirSettingKey, install.getFullPathName());
    }

    juce::File Root() const { return t.folder.getChildFile ("Documents/Kestrov/TQX4"); }
};

// Keeps the raw bytes, zero bytes included, so that a comparison covers the file's exact length.
std::string BytesOf (const juce::File& f)
{
    const auto bytes = TempFolder::ReadBytes (f);
    return std::string (bytes.begin(), bytes.end());
}

TEST (ApplicationFolders, TreeUnderTheDocumentsFolder)
{
    Home h;
    EXPECT_TRUE (h.folders.Initialise ("4.1.0", &h.settings));
    for (auto* sub : { "DSP", "DSP/Microphones", "System", "Setup Files" })
    {
        EXPECT_TRUE (h.Root().getChildFile (sub).isDirectory()) << sub;
    }

    // From here on only paths are compared. The older setups lie directly under the home folder
    // and not under Documents, and the log has a place of its own below .config.
    EXPECT_EQ (h.folders.GetRootDir(), h.Root());
    EXPECT_EQ (h.folders.GetSetupFilesDir(), h.Root().getChildFile ("Setup Files"));
    EXPECT_EQ (h.folders.GetMicrophonesDir(), h.Root().getChildFile ("DSP/Microphones"));
    EXPECT_EQ (h.folders.GetOlderSetupsDir(), h.t.folder.getChildFile ("Kestrov/TQXv3/Setup Files"));
    EXPECT_EQ (h.folders.GetLogFile(), h.t.folder.getChildFile (".config/Kestrov/tqx4.log"));
}

TEST (ApplicationFolders, VersionFileHoldsTheVersionAndAZeroByte)
{
    Home h;
    h.Root().getChildFile ("System").createDirectory();
    // The old text is much longer than the new one, so a write that did not shorten the file would
    // leave its tail behind.
    h.folders.GetVersionFile().replaceWithText ("4.0.17-beta of a much longer version text");

    h.folders.Initialise ("4.1.0", &h.settings);
    // The length 6 is given because a plain C string would end before the zero byte: five
    // characters of version and the terminator.
    EXPECT_EQ (BytesOf (h.folders.GetVersionFile()), std::string ("4.1.0\0", 6));
}

TEST (ApplicationFolders, FolderThatCannotBeMadeIsLogged)
{
    TempFolder t;
    // A plain file takes the place of the Documents folder, so nothing can be created beneath it.
    t.folder.getChildFile ("Documents").replaceWithText ("not a folder");
    ApplicationFolders folders (ApplicationFolders::Locations::ForHome (t.folder));
    LogCapture log;
    // Without settings, signalled by the null pointer, the call still has to run and report the
    // failure through its result.
    EXPECT_FALSE (folders.Initialise ("4.1.0", nullptr));
    EXPECT_TRUE (log.Contains ("\tCannot create "));
}

TEST (ApplicationFolders, OptimiserFilesAreCopiedWhenTheirSizeDiffers)
{
    Home h;
    const auto dsp = h.Root().getChildFile ("DSP");
    dsp.createDirectory();
    h.install.getChildFile ("zelbor.exe").replaceWithText ("room optimiser");          // not in DSP yet
    h.install.getChildFile ("ox_lem.exe").replaceWithText ("woofer v2");               // same size in DSP
    // Both woofer texts are nine characters long. Size is the only thing compared, so a changed
    // file of equal length is not copied.
    dsp.getChildFile ("ox_lem.exe").replaceWithText ("woofer v1");
    h.install.getChildFile ("mkl.dll").replaceWithText ("library, newer and longer");  // other size in DSP
    dsp.getChildFile ("mkl.dll").replaceWithText ("library");
    // Lies in the same folder but is not among the names that are copied.
    h.install.getChildFile ("unrelated.dll").replaceWithText ("not ours");

    h.folders.Initialise ("4.1.0", &h.settings);

    EXPECT_EQ (dsp.getChildFile ("zelbor.exe").loadFileAsString(), "room optimiser");
    EXPECT_EQ (dsp.getChildFile ("ox_lem.exe").loadFileAsString(), "woofer v1") << "a copy of the same size is taken as current";
    EXPECT_EQ (dsp.getChildFile ("mkl.dll").loadFileAsString(), "library, newer and longer");
    EXPECT_FALSE (dsp.getChildFile ("unrelated.dll").exists());
    // After the first copy the sizes agree for all three files, so none is due again.
    EXPECT_EQ (h.folders.CopyOptimizerFiles(), 0) << "a second start copies nothing";
}

TEST (ApplicationFolders, WithoutAnInstallationNothingIsCopied)
{
    Home h;
    h.settings.setValue (ApplicationFolders::kOptimizerDirSettingKey, (h.t / "nowhere").getFullPathName());
    // A missing installation is no failure: the folders are made, the result is still true and DSP
    // stays empty.
    EXPECT_TRUE (h.folders.Initialise ("4.1.0", &h.settings));
    EXPECT_EQ (h.Root().getChildFile ("DSP").getNumberOfChildFiles (juce::File::findFiles), 0);
}

struct InstallDirCase
{
    const char* environment;
    const char* setting;
    const char* expected;    // null: the platform's default
};

class OptimizerInstallDir : public ::testing::TestWithParam<InstallDirCase> {};

TEST_P (OptimizerInstallDir, EnvironmentThenSettingThenDefault)
{
    // The sources are tried in order, and one counts only if it is an absolute path once the
    // blanks around it are removed.
    const auto& c = GetParam();
    const auto dir = ApplicationFolders::ResolveOptimizerInstallDir (c.environment, c.setting);
    const auto expected = c.expected != nullptr ? juce::File (c.expected) : juce::File (ApplicationFolders::kLinuxOptimizerInstallDir);
    EXPECT_EQ (dir, expected);
}

// Blank and relative environment values give way to the setting, and " /setting/Trimora " is used
// without its blanks. The last two cases have no usable source: with both empty, or with only the
// relative "Trimora", the default is left.
INSTANTIATE_TEST_SUITE_P (Sources, OptimizerInstallDir, ::testing::Values (
    InstallDirCase { "/env/Trimora", "/setting/Trimora", "/env/Trimora" },
    InstallDirCase { "", "/setting/Trimora", "/setting/Trimora" },
    InstallDirCase { "  ", " /setting/Trimora ", "/setting/Trimora" },
    InstallDirCase { "relative/path", "/setting/Trimora", "/setting/Trimora" },
    InstallDirCase { "", "", nullptr },
    InstallDirCase { "", "Trimora", nullptr }));

}
