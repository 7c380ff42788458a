// What the controller asks the cloud at start-up and what it does with the
// microphone file: the user look-up or registration, the start-up check of
// the correction file, and the correction read when the adapter comes.

#include "network/ThreadRules.h"
#include "ScopedHome.h"

#include "controller/calibration/CalibrationServices.h"
#include "controller/core/MainController.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/VirtualClock.h"
#include "sim/VirtualTqxAdapter.h"
#include "sim/cloud/CloudStandIn.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{

class StartupCloud : public ::testing::Test
{
protected:
    // No window here: the test's thread drives the controller it made as
    // the bus side does, for the whole test.
    ThreadRules::BusSide busSide;

    void SetUp() override
    {
        standIn.AddDemoContent();
        ASSERT_TRUE (standIn.Start());
    }

    // A controller on the simulated network, its cloud aimed at the stand-in.
    std::unique_ptr<MainController> Start (juce::PropertySet* userSettings, bool startupCloudCalls = true)
    {
        MainController::Options options;
        options.hid = network.CreateHidApi();
        options.clock = &clock;
        options.runServiceTimer = false;
        options.settings = userSettings;
        options.startupCloudCalls = startupCloudCalls;
        options.calibrationFactory = CalibrationServices::Factory;
        // Made by the test as the program makes it, before any bus thread runs.
        ThreadRules::BusSide madeByTheTest;
        auto controller = std::make_unique<MainController> (std::move (options));
        controller->Initialise ("4.1.0");
        return controller;
    }

    juce::File Microphones() const
    {
        return home.Folder().getChildFile ("Documents/Kestrov/TQX4/DSP/Microphones");
    }

    ScopedHome home;
    CloudStandIn standIn;
    ScopedEnvironment cloudAddress { CloudAddresses::kBaseUrlEnvironmentVariable, "" };
    VirtualClock clock;
    SimulatedKNetNetwork network { clock };
    VirtualTqxAdapter& adapter = network.Add<VirtualTqxAdapter>();
    juce::PropertySet settings;
    LogCapture log;

    void AimAtStandIn() { settings.setValue (CloudAddresses::kBaseUrlSettingKey, juce::String (standIn.GetBaseUrl())); }
};

TEST_F (StartupCloud, StoredLoginIsLookedUpAndTheMicrophoneFileFetched)
{
    AimAtStandIn();
    settings.setValue ("LoginID", "demo-login-0001");
    auto controller = Start (&settings);

    const auto identity = controller->GetLoginState().GetIdentity();
    EXPECT_TRUE (identity.loggedIn);
    EXPECT_EQ (identity.loginStatus, "loggedin");
    EXPECT_EQ (identity.userId, "1001");
    EXPECT_EQ (identity.userName, "Demo Engineer");
    EXPECT_EQ (identity.loginId, "demo-login-0001");
    EXPECT_TRUE (controller->GetLoginState().GetKeepLoggedIn());

    // The adapter has not been asked yet at start-up: its microphone counts as 000000.
    EXPECT_EQ (standIn.GetScripts(), (std::vector<std::string> { "getuserlogininfo.php", "micDownload.php" }));
    EXPECT_TRUE (Microphones().getChildFile ("KestrovK241A000000.txt").existsAsFile());
    EXPECT_TRUE (log.Contains ("Microphone correction file successfully downloaded."));
    EXPECT_FALSE (log.Contains ("demo-login-0001")) << "the login id is a credential";
}

TEST_F (StartupCloud, UserWithoutLoginIsRegisteredAndAFileHereIsNotFetchedAgain)
{
    AimAtStandIn();
    Microphones().createDirectory();
    Microphones().getChildFile ("KestrovK241A000000.txt").replaceWithText (CloudStandIn::MakeMicFile ("000000", 0.0));
    auto controller = Start (&settings);

    const auto identity = controller->GetLoginState().GetIdentity();
    EXPECT_FALSE (identity.loggedIn);
    EXPECT_EQ (identity.loginStatus, "nonlogged");
    EXPECT_EQ (identity.userName, LoginState::GetWindowsUserName());
    EXPECT_TRUE (LoginState::BeginsWithNonZeroNumber (identity.userId)) << identity.userId;

    EXPECT_EQ (standIn.GetScripts(), (std::vector<std::string> { "DbInsertUser_nonlogged.php" }));
    EXPECT_FALSE (log.Contains ("trying to donwload")) << "nothing to log when the file is here";
}

TEST_F (StartupCloud, RefusingCloudLeavesTheUserNotLoggedInAndStartsAnyway)
{
    AimAtStandIn();
    settings.setValue ("LoginID", "demo-login-0001");
    standIn.SetBehaviour (CloudStandIn::Behaviour::refusing);
    auto controller = Start (&settings);

    EXPECT_FALSE (controller->GetLoginState().IsLoggedIn());
    EXPECT_EQ (controller->GetLoginState().GetIdentity().userId, "");
    EXPECT_TRUE (controller->IsRunning());
    EXPECT_TRUE (log.Contains ("Microphone correction file could not be downloaded."));
    EXPECT_FALSE (log.Contains ("demo-login-0001"));
    // One failed request, the others not sent at all.
    int failed = 0;
    for (auto& line : log.Lines())
        failed += line.startsWith ("Using URL ") ? 1 : 0;
    EXPECT_GE (failed, 1);
    EXPECT_TRUE (log.Contains ("Not sent: the cloud did not answer earlier during start-up"));
}

TEST_F (StartupCloud, WithoutStartupCallsTheControllerKeepsToTheBus)
{
    AimAtStandIn();
    settings.setValue ("LoginID", "demo-login-0001");
    auto controller = Start (&settings, false);
    EXPECT_TRUE (standIn.GetRequests().empty());
    EXPECT_EQ (Microphones().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "no correction file fetched";
    EXPECT_NE (controller->GetCloud(), nullptr) << "the addresses are set for later calls";
    EXPECT_EQ (controller->GetCloud()->GetAddresses().cloudBaseUrl, juce::String (standIn.GetBaseUrl()));
    EXPECT_FALSE (controller->GetLoginState().IsLoggedIn());
}

TEST_F (StartupCloud, CorrectionOfTheAdaptersMicrophoneIsReadWhenTheAdapterComes)
{
    struct Case
    {
        const char* serial;
        double fileCorrectionDb;   // NAN: no file
        double expectedDb;
    };
    AimAtStandIn();
    const Case cases[] = {
        { "M20417", -3.2, -3.2 },
        { "M20418", 12.5, 0.0 },      // out of range: the correction stays
        { "M20419", NAN, 0.0 },       // no file
        { "M2/417", -3.0, 0.0 },      // no plain serial: never part of a file name
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.serial);
        Microphones().deleteRecursively();
        Microphones().createDirectory();
        if (! std::isnan (c.fileCorrectionDb))
        {
            const auto file = Microphones().getChildFile (juce::String ("KestrovK241A") + c.serial + ".txt");
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (CloudStandIn::MakeMicFile (c.serial, c.fileCorrectionDb)));
        }
        adapter.microphone.serial = c.serial;

        auto controller = Start (&settings);
        controller->timerCallback();
        ASSERT_TRUE (controller->IsAdapterPresent());
        EXPECT_DOUBLE_EQ (controller->GetAdapter()->GetMicCorrection(), c.expectedDb);
    }
}

}
