// The calibration's services of a controller: each controller reaches its
// own from its initialisation on, with the microphone's files in its own DSP
// folder, and the program's end breaks off a cloud session clean-up that
// still waits for the service.

#include "controller/ControllerTestSupport.h"

#include "controller/calibration/CalibrationServices.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

TEST (CalibrationServices, EachControllerHasItsOwnFromItsInitialisationOn)
{
    SimController first (false);
    SimController second (false);
    EXPECT_EQ (first->GetCalibration(), nullptr) << "made in Initialise, once the cloud addresses are set";

    first->Initialise ("4.1.0");
    second->Initialise ("4.1.0");
    auto* mine = first->GetCalibration();
    auto* theirs = second->GetCalibration();
    ASSERT_NE (mine, nullptr);
    ASSERT_NE (theirs, nullptr);
    EXPECT_NE (mine, theirs);
    EXPECT_EQ (mine->GetMicrophoneCorrection().GetMicrophonesFolder(),
               first.home.folder.getChildFile ("Documents/Kestrov/TQX4/DSP/Microphones"));
    EXPECT_EQ (theirs->GetMicrophoneCorrection().GetMicrophonesFolder(),
               second.home.folder.getChildFile ("Documents/Kestrov/TQX4/DSP/Microphones"));
}

TEST (CalibrationServices, TheProgramsEndBreaksOffACleanUpStillWaitingForTheService)
{
    SimController sim;
    auto* services = sim->GetCalibration();
    ASSERT_NE (services, nullptr);

    // A clean-up whose service never answers: it returns only when broken off.
    std::mutex lock;
    std::condition_variable changed;
    bool brokenOff = false;
    std::atomic<int> breakOffs { 0 };
    std::atomic<bool> waiting { false };
    std::atomic<bool> returned { false };
    services->GetCloudCleanUps().Start (
        [&]
        {
            std::unique_lock<std::mutex> g (lock);
            waiting = true;
            changed.wait (g, [&] { return brokenOff; });
            returned = true;
        },
        [&]
        {
            ++breakOffs;
            const std::lock_guard<std::mutex> g (lock);
            brokenOff = true;
            changed.notify_all();
        });
    ASSERT_TRUE (WaitUntilTrue ([&] { return waiting.load(); }, "the clean-up waiting for the service"));
    EXPECT_FALSE (services->GetCloudCleanUps().IsIdle());

    sim->BeginEnd();

    EXPECT_TRUE (returned.load()) << "the clean-up has returned when the end's first step returns";
    EXPECT_EQ (breakOffs.load(), 1);
    EXPECT_TRUE (services->GetCloudCleanUps().IsIdle());
}
