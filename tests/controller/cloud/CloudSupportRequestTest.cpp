// The support request against the stand-in: its fields in order, the setup
// and picture attachments in each attachment mode, the picture's type and
// size limit, and what the user is told when a step fails.
#include "CloudAccountTestSupport.h"

#include "controller/cloud/SupportRequestRules.h"

namespace
{
namespace R = SupportRequestRules;

// A row gives one path and what the three rules must make of it. Spelling counts in every field,
// so an extension that came back in another case would fail.
struct ImageCase
{
    const char* path;
    const char* extension;
    const char* type;
    const char* fileName;
};

class ImageTypes : public ::testing::TestWithParam<ImageCase> {};

// The type is worked out from what ImageExtension returns, not from the row's extension, so a
// wrong extension can fail both of the first two checks.
TEST_P (ImageTypes, FollowTheExtensionExactly)
{
    const auto& c = GetParam();
    EXPECT_EQ (R::ImageExtension (c.path), c.extension);
    EXPECT_EQ (R::ImageMimeType (R::ImageExtension (c.path)), c.type);
    EXPECT_EQ (R::ImageFileName (c.path), c.fileName);
}

INSTANTIATE_TEST_SUITE_P (Table, ImageTypes, ::testing::Values (
    ImageCase { "/home/u/Pictures/room.png", ".png", "image/png", "room.png" },
    ImageCase { "/home/u/Pictures/room.PNG", ".PNG", "image/png", "room.PNG" },
    ImageCase { "/home/u/Pictures/room.Png", ".Png", "image/jpeg", "room.Png" },
    ImageCase { "/home/u/Pictures/room.jpeg", ".jpeg", "image/jpeg", "room.jpeg" },
    ImageCase { "/home/u/Pictures/room.JPG", ".JPG", "image/jpeg", "room.JPG" },
    ImageCase { "/home/u/a.b/room", "", "image/jpeg", "room" },
    ImageCase { "C:\\Users\\u\\a.b\\room", "", "image/jpeg", "room" },
    ImageCase { "C:\\Users\\u\\room.png", ".png", "image/png", "room.png" }));

struct SizeCase
{
    // 64 bits wide, because the table's largest size does not fit in 32.
    juce::int64 bytes;
    bool accepted;
};

class ImageSizes : public ::testing::TestWithParam<SizeCase> {};

// The limit is inclusive: 15 * 1024 * 1024 = 15728640 bytes is accepted and one byte more is
// refused.
TEST_P (ImageSizes, StopAtFifteenMebibytes)
{
    EXPECT_EQ (R::IsImageSizeAccepted (GetParam().bytes), GetParam().accepted) << GetParam().bytes;
}

// An empty file passes the size rule. In the last row the cast binds before the shift, so the
// shift is done in 64 bits; the low 32 bits of that size are all zero, so a size cut down to 32
// bits would read as 0 and be accepted.
INSTANTIATE_TEST_SUITE_P (Table, ImageSizes, ::testing::Values (
    SizeCase { 0, true }, SizeCase { 1, true }, SizeCase { 15728640, true }, SizeCase { 15728641, false },
    SizeCase { (juce::int64) 1 << 40, false }));

struct ModeCase
{
    bool attachSetup, image;
    const char* mode;
};

class AttachmentModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P (AttachmentModes, FollowTheToggleAndThePicture)
{
    EXPECT_EQ (R::AttachmentMode (GetParam().attachSetup, GetParam().image), GetParam().mode);
}

// These are all four combinations of the two flags. The words travel in the request's attachment
// field, so a change of spelling changes what the server receives.
INSTANTIATE_TEST_SUITE_P (Table, AttachmentModes, ::testing::Values (
    ModeCase { true, true, "AttachSetupAndImage" }, ModeCase { true, false, "AttachSetup" },
    ModeCase { false, true, "AttachImage" }, ModeCase { false, false, "DoNotAttach" }));

// An entry whose last value is false gets no line: of the three loudspeakers here K220A is left
// out. The break follows each line, the last one too, and an empty group gives an empty text.
TEST (SupportRequestRules, EveryLoudspeakerOfTheGroupIsOneLineEndingInABreak)
{
    EXPECT_EQ (R::DevicesInfo ({}), "");
    EXPECT_EQ (R::DevicesInfo ({ { "K203A", 123, "K203A 2 1 5 1700", true }, { "K220A", 7, "x", false },
                                 { "K230A", 99, "K230A 1 2 3 4", true } }),
               "K203A: 123 - K203A 2 1 5 1700<br/>K230A: 99 - K230A 1 2 3 4<br/>");
}

// The numbers are major and minor version, and a pair such as 4.0 that has no name gives Unknown
// OS. With the first argument false, the same 6.1 that was Windows 7 is unknown as well.
TEST (SupportRequestRules, TheSystemNameFollowsTheServicesTable)
{
    EXPECT_EQ (R::UserOsName (true, 6, 1), "Windows 7");
    EXPECT_EQ (R::UserOsName (true, 10, 0), "Windows 10");
    EXPECT_EQ (R::UserOsName (true, 6, 3), "Windows 8.1");
    EXPECT_EQ (R::UserOsName (true, 4, 0), "Unknown OS");
    EXPECT_EQ (R::UserOsName (false, 6, 1), "Unknown OS");
}

// Only the ends are trimmed, so the blank inside "No sound" stays; a text of nothing but blanks
// and breaks becomes empty.
TEST (SupportRequestRules, TheDescriptionIsTrimmedOfBlanksAndLineBreaks)
{
    EXPECT_EQ (R::TrimProblemText (" \r\n\tNo sound\n \t"), "No sound");
    EXPECT_EQ (R::TrimProblemText (" \n\n "), "");
}

// Brings each test to the point where a request can be sent: a user logged in, a location to be
// found, the setup Studio saved and open, and a picture file on disk.
class SupportRequest : public CloudAccountFixture
{
protected:
    void SetUp() override
    {
        // This override hides the base fixture's own SetUp, so it has to be called here, before
        // the steps that build on it.
        CloudAccountFixture::SetUp();
        LogIn();
        standIn.SetLocation ("Finland", "Iisalmi");
        SaveOpenSetup ("Studio");
        image = home.folder.getChildFile ("room.PNG");
        // Plain text is enough, because the type is expected to follow from the file name and not
        // from the content.
        image.replaceWithText ("not really a picture");
    }

    // Keeps the order and any duplicates, so comparing the result with a list also checks the
    // order of the parts.
    static std::vector<std::string> Names (const std::vector<CloudStandIn::ReceivedRequest::Part>& parts)
    {
        std::vector<std::string> names;
        for (auto& p : parts)
            names.push_back (p.name);
        return names;
    }

    // Returns the first field of that name. An absent field gives a marker instead of an empty
    // text, so a test can tell "not sent" from "sent empty".
    static std::string Field (const CloudStandIn::SupportRequest& r, const std::string& name)
    {
        for (auto& f : r.fields)
            if (f.first == name)
                return f.second;
        return "<missing>";
    }

    TempFolder home;
    juce::File image;
};

struct SupportModeCase
{
    bool attachSetup, withImage;
    std::vector<std::string> uploadParts;   // empty: no upload
};

// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SupportModes : public SupportRequest, public ::testing::WithParamInterface<SupportModeCase> {};

TEST_P (SupportModes, SendTheirAttachmentsBeforeTheRequest)
{
    const auto& c = GetParam();
    // The blanks and the line break around the text must be gone from the message field below. An
    // empty path stands for no picture.
    EXPECT_EQ (operations->SendSupportRequest ("  No sound from the left monitor\n", c.attachSetup,
                                               c.withImage ? image.getFullPathName() : juce::String()),
               "MessageSent");

    const auto uploads = standIn.GetRequests ("attachmentUpload.php");
    if (c.uploadParts.empty())
    {
        EXPECT_TRUE (uploads.empty());
    }
    else
    {
        // Both attachments share one upload. The assertion stops the test here, before the index
        // below could reach past the end.
        ASSERT_EQ (uploads.size(), 1u);
        EXPECT_EQ (Names (uploads[0].parts), c.uploadParts);
    }

    const auto requests = standIn.GetSupportRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ (Field (r, "user_id"), "1001");
    EXPECT_EQ (Field (r, "login_id"), kLoginId);
    EXPECT_EQ (Field (r, "setup_kjv"), "Studio.kjv");
    EXPECT_EQ (Field (r, "email_address"), kEmail);
    EXPECT_EQ (Field (r, "message"), "No sound from the left monitor");
    // The expected word comes from the rule itself; its spelling is pinned by the AttachmentModes
    // table.
    EXPECT_EQ (Field (r, "attachment"), R::AttachmentMode (c.attachSetup, c.withImage).toStdString());
    EXPECT_EQ (Field (r, "tqx_version"), "4.1.0");
    EXPECT_EQ (Field (r, "cloud_version"), "1.2");
    EXPECT_EQ (Field (r, "user_location"), "Finland/Iisalmi");
    EXPECT_EQ (Field (r, "user_os"), "Unknown OS");
    EXPECT_EQ (Field (r, "image_with_extension"), c.withImage ? "room.PNG" : "<missing>");
    for (auto& a : r.attachments)
    {
        if (a.name == "imagefile")
        {
            EXPECT_EQ (a.contentType, "image/png");
        }
    }
    // No setup.zip may stay in the setup folder after sending, whether or not the setup was
    // attached.
    EXPECT_FALSE (SetupDir().getChildFile ("setup.zip").exists());
    EXPECT_EQ (ui.messages, juce::StringArray ("Support Request Sent: Kestrov support team will contact you through this email address:\r\n"
                                               + juce::String (kEmail)));
}

// The text fields come before the files, and image_extension is there only with a picture. With
// both attached, the setup precedes the picture.
INSTANTIATE_TEST_SUITE_P (Table, SupportModes, ::testing::Values (
    SupportModeCase { false, false, {} },
    SupportModeCase { true, false, { "user_id", "login_id", "attachment", "setupfile" } },
    SupportModeCase { false, true, { "user_id", "login_id", "attachment", "image_extension", "imagefile" } },
    SupportModeCase { true, true, { "user_id", "login_id", "attachment", "image_extension", "setupfile", "imagefile" } }));

TEST_F (SupportRequest, NamesTheCalibrationRoadOfTheGroupTheCopyShowsActive)
{
    // The road is read from the published copy: the worker waits for no lock.
    const auto roadSent = [this] (bool cloud)
    {
        // Changing the simulation is not enough: the request reads the published copy, so
        // PublishView must follow before anything is sent. The check on the view confirms that the
        // copy carries the new value.
        sim->SetCloudCalibrated (cloud);
        sim->PublishView();
        const auto view = sim->View();
        EXPECT_EQ (view->ActiveGroup()->cloudCalibrated, cloud);
        EXPECT_EQ (operations->SendSupportRequest ("Hum", false, {}), "MessageSent");
        return Field (standIn.GetSupportRequests().back(), "trimora_method");
    };
    EXPECT_EQ (roadSent (true), "cloud");
    EXPECT_EQ (roadSent (false), "local");
}

struct SupportFault
{
    const char* name;
    std::function<void (CloudStandIn&)> fault;
    const char* result;
    const char* message;
    bool requestSent;
};

class SupportFailures : public SupportRequest, public ::testing::WithParamInterface<SupportFault> {};

// Setup and picture are both attached, so each row has an upload to get through before the request
// itself.
TEST_P (SupportFailures, SayWhichStepFailed)
{
    GetParam().fault (standIn);
    EXPECT_EQ (operations->SendSupportRequest ("Hum", true, image.getFullPathName()), GetParam().result);
    EXPECT_EQ (ui.messages, juce::StringArray (GetParam().message));
    EXPECT_EQ (standIn.GetSupportRequests().size(), GetParam().requestSent ? 1u : 0u);
    standIn.ClearScriptReplies();
    standIn.SetBehaviour (CloudStandIn::Behaviour::answering);
}

// A failed upload ends the attempt with UploadFailed, and silence or a refused connection adds a
// second line with the cause. A failure of the request returns the server's text unchanged, or
// "empty" for silence. The match is exact: "MessageSent " with its trailing blank counts as a
// failure. A location that cannot be read does not hold the request back.
INSTANTIATE_TEST_SUITE_P (Table, SupportFailures, ::testing::Values (
    SupportFault { "uploadRefused", [] (CloudStandIn& s) { s.SetScriptReply ("attachmentUpload.php", "Error"); }, "UploadFailed",
                   "Request Failed: An exception occurred while uploading attachment(s) to the Cloud!", false },
    SupportFault { "uploadSilent", [] (CloudStandIn& s) { s.SetScriptSilent ("attachmentUpload.php"); }, "UploadFailed",
                   "Request Failed: An exception occurred while uploading attachment(s) to the Cloud!\r\n"
                   "The Kestrov Cloud did not answer in time. Please check the Internet connection and try again later.", false },
    SupportFault { "connectionsRefused", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::refusing); }, "UploadFailed",
                   "Request Failed: An exception occurred while uploading attachment(s) to the Cloud!\r\n"
                   "The Kestrov Cloud could not be reached. Please check the Internet connection, and that no firewall or proxy blocks TQX4.",
                   false },
    SupportFault { "requestErrorPage", [] (CloudStandIn& s) { s.SetScriptReply ("SendRequest.php", "<html>500</html>", 500); },
                   "<html>500</html>", "Request Failed: An exception occurred in server while sending your request to Kestrov Support Team!", false },
    SupportFault { "requestWordWithBlank", [] (CloudStandIn& s) { s.SetScriptReply ("SendRequest.php", "MessageSent "); },
                   "MessageSent ", "Request Failed: An exception occurred in server while sending your request to Kestrov Support Team!", false },
    SupportFault { "requestSilent", [] (CloudStandIn& s) { s.SetScriptSilent ("SendRequest.php"); }, "empty",
                   "Request Failed: An exception occurred in server while sending your request to Kestrov Support Team!", false },
    SupportFault { "noLocation", [] (CloudStandIn& s) { s.SetScriptReply ("/json/", "<html>no</html>"); }, "MessageSent",
                   "Support Request Sent: Kestrov support team will contact you through this email address:\r\ndemo.engineer@example.com", true }),
    [] (const auto& info) { return std::string (info.param.name); });

// Here the location service answers with proper JSON that reports a failure. Country and city each
// fall back to NotDetected, and the slash between them stays.
TEST_F (SupportRequest, WithoutALocationTheRequestSaysNotDetected)
{
    standIn.SetScriptReply ("/json/", R"({"status":"fail"})");
    operations->SendSupportRequest ("Hum", false, {});
    ASSERT_EQ (standIn.GetSupportRequests().size(), 1u);
    EXPECT_EQ (Field (standIn.GetSupportRequests()[0], "user_location"), "NotDetected/NotDetected");
}
}
