#include "controller/CloudTestSupport.h"

#include "controller/calibration/MicrophoneCorrection.h"
#include "controller/calibration/MicrophoneFileCheck.h"
#include "support/TempFolder.h"

// What Start learns before a room measurement, for both methods, from a cloud
// stand-in and the microphone folder.
namespace
{
using Outcome = MicrophoneFileCheck::Outcome;

struct CheckCase
{
    const char* name;
    bool cloudMethod;
    bool fileHere;
    bool fileInCloud;
    bool cloudAnswers;
    Outcome outcome;
    // Separates a download from a mere question: LocalFileFetched starts without the file and ends
    // with it, while CloudKnowsTheFile ends without it although the cloud has it.
    bool fileHereAfterwards;
    size_t checkRequests;   // the cloud's microphone-file checks
    // With false the cloud method only needs a cloud that answers: in WooferSystemCloudAnswers the
    // cloud has the file, yet the outcome is ready, not writeSerial, and no file check is sent.
    bool askCloudForFile = true;   // false: the woofer-system calibration's check
};

void PrintTo (const CheckCase& c, std::ostream* os) { *os << c.name; }

class MicrophoneFileCheckTest : public CloudFixture, public ::testing::WithParamInterface<CheckCase>
{
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        // Comes after the base SetUp because it takes the fixture's cloud pointer. As mic is
        // declared after temp, it is destroyed before the folder object.
        mic = std::make_unique<MicrophoneCorrection> (temp / "DSP", cloud.get(), temp / "Desktop");
    }

    TempFolder temp;
    std::unique_ptr<MicrophoneCorrection> mic;
};

constexpr const char* kSerial = "150123";

TEST_P (MicrophoneFileCheckTest, ProbesChecksAndFetchesAsTheMethodNeeds)
{
    const auto& c = GetParam();
    if (c.fileHere)
    {
        mic->GetMicrophonesFolder().createDirectory();
        ASSERT_TRUE (mic->GetCorrectionFile (kSerial).replaceWithText (CloudStandIn::MakeMicFile (kSerial, -1.0)));
    }
    if (c.fileInCloud)
        standIn.AddMicFile (kSerial, CloudStandIn::MakeMicFile (kSerial, -1.0));
    if (! c.cloudAnswers)
        standIn.SetBehaviour (CloudStandIn::Behaviour::refusing);

    EXPECT_EQ (MicrophoneFileCheck::Run (cloud.get(), mic.get(), c.cloudMethod, kSerial, c.askCloudForFile), c.outcome);
    EXPECT_EQ (mic->GetCorrectionFile (kSerial).existsAsFile(), c.fileHereAfterwards);
    standIn.SetBehaviour (CloudStandIn::Behaviour::answering);
    EXPECT_EQ (standIn.GetRequests ("checkmicfile.php").size(), c.checkRequests);
}

INSTANTIATE_TEST_SUITE_P (Methods, MicrophoneFileCheckTest, ::testing::Values (
    CheckCase { "LocalFileHere", false, true, false, true, Outcome::ready, true, 0 },
    CheckCase { "LocalFileFetched", false, false, true, true, Outcome::ready, true, 0 },
    CheckCase { "LocalFileNowhere", false, false, false, true, Outcome::noCorrectionFile, false, 0 },
    CheckCase { "LocalFileHereWithoutACloud", false, true, false, false, Outcome::ready, true, 0 },
    CheckCase { "CloudKnowsTheFile", true, false, true, true, Outcome::writeSerial, false, 1 },
    CheckCase { "CloudDoesNotKnowTheFile", true, false, false, true, Outcome::ready, false, 1 },
    CheckCase { "CloudDoesNotAnswer", true, false, true, false, Outcome::noCloud, false, 0 },
    CheckCase { "WooferSystemCloudAnswers", true, false, true, true, Outcome::ready, false, 0, false },
    CheckCase { "WooferSystemCloudDoesNotAnswer", true, false, true, false, Outcome::noCloud, false, 0, false },
    CheckCase { "WooferSystemLocalFileFetched", false, false, true, true, Outcome::ready, true, 0, false }),
    [] (const ::testing::TestParamInfo<CheckCase>& info) { return std::string (info.param.name); });

TEST (MicrophoneFileCheck, WithoutACloudTheCloudMethodCannotStartAndTheLocalOneNeedsTheFileHere)
{
    TempFolder temp;
    MicrophoneCorrection mic (temp / "DSP", nullptr, temp / "Desktop");
    // Same missing cloud, two outcomes: the cloud method reports the cloud, the local method
    // reports the file it cannot find. A null correction object counts as having no file.
    EXPECT_EQ (MicrophoneFileCheck::Run (nullptr, &mic, true, kSerial), Outcome::noCloud);
    EXPECT_EQ (MicrophoneFileCheck::Run (nullptr, &mic, false, kSerial), Outcome::noCorrectionFile);
    EXPECT_EQ (MicrophoneFileCheck::Run (nullptr, nullptr, false, kSerial), Outcome::noCorrectionFile);
}
}
