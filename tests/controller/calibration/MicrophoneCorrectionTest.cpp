/*
 * Checks how the correction file of a measuring microphone is found, fetched and read, using a
 * temporary DSP folder, a temporary Desktop and a simulated cloud service. The usual path is a
 * local check for the serial, then a download, then the Desktop copy if the cloud delivers nothing
 * usable, and finally the reading of one correction value from the file. Two readers of the same
 * format are covered: ParseSensitivityCorrection is lenient and yields a value where it can, while
 * IsCorrectionFile is strict and decides whether a download may take a file's place. Many tests
 * also check the log, since it tells how a fetch went.
 */
#include "controller/CloudTestSupport.h"

#include "controller/calibration/MicrophoneCorrection.h"
#include "support/TempFolder.h"

namespace
{
// A correction file: header lines, then the given data lines.
std::string CorrectionFile (std::initializer_list<const char*> dataLines, int headerLines = 10)
{
    // With the default of ten header lines the data starts where the reader expects it. A smaller
    // number pushes data lines into the header, where they are skipped.
    std::string text;
    for (int i = 0; i < headerLines; ++i)
        text += "header " + std::to_string (i) + "\r\n";
    for (auto* line : dataLines)
        text += std::string (line) + "\r\n";
    return text;
}

// The lines around 1000 have other values on purpose: reading the first line would give 1.0 and
// the last 5.0, so -3.2 shows that the right line was taken.
const std::string kMinus3_2 = CorrectionFile ({ "500 0 0 0 1.0", "1000 0.1 0 0.05 -3.2", "2000 0 0 0 5.0" });
}

// Gives each test an empty DSP folder and Desktop of its own. Neither exists at first, so a test
// that needs one creates it through PutLocal or PutOnDesktop.
class MicrophoneCorrectionTest : public CloudFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, because the next line hands its cloud object on as a raw
        // pointer.
        CloudFixture::SetUp();
        mic = std::make_unique<MicrophoneCorrection> (Dsp(), cloud.get(), Desktop());
    }

    juce::File Dsp() const { return temp / "DSP"; }
    juce::File Desktop() const { return temp / "Desktop"; }

    void PutLocal (const juce::String& serial, const std::string& content = kMinus3_2)
    {
        // The folder has to exist before the file is written, as a test may call this before
        // anything else has created it.
        mic->GetMicrophonesFolder().createDirectory();
        mic->GetCorrectionFile (serial).replaceWithText (content);
    }

    void PutOnDesktop (const juce::String& serial, const std::string& content)
    {
        Desktop().createDirectory();
        Desktop().getChildFile (MicrophoneCorrection::FileNameFor (serial)).replaceWithText (content);
    }

    juce::String LocalText (const juce::String& serial) const
    {
        return mic->GetCorrectionFile (serial).loadFileAsString();
    }

    // Declared before mic and therefore destroyed after it, so the folders outlive the object that
    // works in them.
    TempFolder temp;
    std::unique_ptr<MicrophoneCorrection> mic;
};

TEST_F (MicrophoneCorrectionTest, FileIsNamedAfterTheSerialInTheMicrophonesFolder)
{
    EXPECT_EQ (mic->GetCorrectionFile ("150123"), Dsp().getChildFile ("Microphones").getChildFile ("KestrovK241A150123.txt"));
}

struct LocalCheckCase
{
    const char* serial;
    const char* fileOf;       // the serial whose file is present; null: none
    const char* status;
    const char* micSerial;
};

class MicrophoneLocalCheck : public MicrophoneCorrectionTest, public ::testing::WithParamInterface<LocalCheckCase> {};

// Each case checks two results: the status, and the serial the program goes on with, which is a
// generic one if the file is missing.
TEST_P (MicrophoneLocalCheck, FindsTheFileOrChoosesTheGenericSerial)
{
    if (GetParam().fileOf != nullptr)
        PutLocal (GetParam().fileOf);

    EXPECT_EQ (mic->CheckMicFile ("local", GetParam().serial), GetParam().status);
    EXPECT_EQ (mic->GetMicSerial(), GetParam().micSerial);
    EXPECT_TRUE (mic->GetMicrophonesFolder().isDirectory()) << "the local check creates the folders";
}

// Short numbers are padded to six digits, so "1" finds the file of "000001". If the file is
// missing, serials from 100000 to 204481 get the generic "000000" and everything else "000001".
// The number with 24 digits must not fall into that range by overflow or by its leading digits,
// and "15A000" does not count as a number.
INSTANTIATE_TEST_SUITE_P (Serials, MicrophoneLocalCheck, ::testing::Values (
    LocalCheckCase { "150123", "150123", "MicFoundLocally", "150123" },
    LocalCheckCase { "0", "000000", "MicFoundLocally", "000000" },
    LocalCheckCase { "1", "000001", "MicFoundLocally", "000001" },
    LocalCheckCase { "150000", nullptr, "NotFoundLocally", "000000" },
    LocalCheckCase { "100000", nullptr, "NotFoundLocally", "000000" },
    LocalCheckCase { "204481", nullptr, "NotFoundLocally", "000000" },
    LocalCheckCase { "204482", nullptr, "NotFoundLocally", "000001" },
    LocalCheckCase { "300000", nullptr, "NotFoundLocally", "000001" },
    LocalCheckCase { "099999", nullptr, "NotFoundLocally", "000001" },
    LocalCheckCase { "15A000", nullptr, "NotFoundLocally", "000001" },
    LocalCheckCase { "150000999999999999999999", nullptr, "NotFoundLocally", "000001" },
    LocalCheckCase { "ABC_12", "ABC_12", "MicFoundLocally", "ABC_12" }));

// A serial comes from a device: only plain letters, digits and underscores
// ever become part of a file name.
class MicrophoneUnusableSerial : public MicrophoneCorrectionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P (MicrophoneUnusableSerial, IsNeverUsedInAFileNameNorSentAnywhere)
{
    // Some cases hold bytes outside ASCII, so the text is marked as UTF-8 before it becomes a
    // juce::String.
    const juce::String serial = juce::CharPointer_UTF8 (GetParam());
    // A file the path would reach if the serial were used as it stands.
    PutLocal ("150123");
    // Makes the Desktop folder exist, so the refused copy below is not down to a missing folder.
    PutOnDesktop ("x", "desktop");

    EXPECT_EQ (mic->CheckMicFile ("local", serial), "NotFoundLocally");
    EXPECT_EQ (mic->CheckMicFile ("cloud", serial), "NotFoundInCloud");
    EXPECT_FALSE (mic->ReadMicCorrection (serial).has_value());
    EXPECT_FALSE (mic->DownloadMicCalFile (serial));
    EXPECT_FALSE (mic->CopyMicFileFromDesktop (serial));

    // The cloud check above answered without sending anything: the serial is refused before a
    // request is built.
    EXPECT_TRUE (standIn.GetRequests().empty());
    // The one entry is the file put there at the start; no call has left a file or a folder
    // behind.
    EXPECT_EQ (mic->GetMicrophonesFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (log.Contains ("cannot name a correction file"));
}

// The last case consists of plain digits and fails by its length of 40. The literal with \xc3\xa4
// is split in two because a hex escape runs on over following hex digits and would swallow the
// "0123".
INSTANTIATE_TEST_SUITE_P (Serials, MicrophoneUnusableSerial, ::testing::Values (
    "", "../../150123", "..", "15/0123", "15\\0123", "150 123", "150123.txt", "15\n0123", "15\xc3\xa4" "0123",
    "1234567890123456789012345678901234567890"));

TEST_F (MicrophoneCorrectionTest, LocalCheckReportsAFolderThatCannotBeMade)
{
    // A file where the DSP folder should be.
    Dsp().replaceWithText ("not a folder");

    // A folder that cannot be created has a status of its own, so the caller can tell it from a
    // file that is merely missing.
    EXPECT_EQ (mic->CheckMicFile ("local", "150123"), "ExceptionCatched");
    EXPECT_EQ (mic->GetMicSerial(), "000000");
}

struct CloudCheckCase
{
    const char* name;
    // Prepares the simulated service for the case; it runs before the check is made.
    std::function<void (CloudStandIn&)> cloudState;
    const char* status;
    const char* micSerial;
};

class MicrophoneCloudCheck : public MicrophoneCorrectionTest, public ::testing::WithParamInterface<CloudCheckCase> {};

TEST_P (MicrophoneCloudCheck, AsksTheServiceForTheSerial)
{
    GetParam().cloudState (standIn);

    EXPECT_EQ (mic->CheckMicFile ("cloud", "150123"), GetParam().status);
    EXPECT_EQ (mic->GetMicSerial(), GetParam().micSerial);
}

// The reply has to match exactly: "MicFileExists" followed by a line end counts as not found. A
// service that cannot be reached gives "NoValue" instead, which keeps "no answer" apart from "no
// such file". In all cases but the first the generic "000000" is chosen, as 150123 lies in its
// range.
INSTANTIATE_TEST_SUITE_P (Replies, MicrophoneCloudCheck, ::testing::Values (
    CloudCheckCase { "Exists", [] (CloudStandIn& s) { s.AddMicFile ("150123", "x"); }, "MicFoundInCloud", "150123" },
    CloudCheckCase { "Missing", [] (CloudStandIn&) {}, "NotFoundInCloud", "000000" },
    CloudCheckCase { "OtherWord", [] (CloudStandIn& s) { s.SetScriptReply ("checkmicfile.php", "MicFileExists\n"); }, "NotFoundInCloud", "000000" },
    CloudCheckCase { "NoCloud", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::refusing); }, "NoValue", "000000" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MicrophoneCorrectionTest, AnyOtherPlaceIsNoAnswer)
{
    // The file is present, so the missing answer is due to the unknown place and not to a failed
    // search.
    PutLocal ("150123");
    EXPECT_EQ (mic->CheckMicFile ("desktop", "150123"), "NoValue");
    EXPECT_EQ (mic->GetMicSerial(), "000000");
}

struct CorrectionCase
{
    const char* name;
    std::string file;
    // Empty means that the file yields no usable correction, which is different from a correction
    // of 0.
    std::optional<double> correction;
};

class MicrophoneCorrectionValue : public MicrophoneCorrectionTest, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P (MicrophoneCorrectionValue, ReadsTheFifthValueOfTheFirstLineAtOneKilohertzOrAbove)
{
    PutLocal ("150123", GetParam().file);

    const auto correction = mic->ReadMicCorrection ("150123");

    // Ends the test on a mismatch, so the value below is not read from an empty optional.
    ASSERT_EQ (correction.has_value(), GetParam().correction.has_value());
    if (correction.has_value())
    {
        EXPECT_DOUBLE_EQ (*correction, *GetParam().correction);
    }
}

// The first line at 1000 or above decides, and the search does not go on if its value is out of
// range: 12.5 gives nothing although the next line has 1. The lower limit -10 is itself outside. A
// deciding line with too few values gives 0, not an empty result. The header is skipped by count
// and not by content: with nine header lines the data line is taken as the tenth, and two lines
// that look like data are skipped altogether.
INSTANTIATE_TEST_SUITE_P (Files, MicrophoneCorrectionValue, ::testing::Values (
    CorrectionCase { "AtOneKilohertz", kMinus3_2, -3.2 },
    CorrectionCase { "FirstLineAboveOneKilohertz", CorrectionFile ({ "999.9 0 0 0 2", "1020.5 0 0 0 1.25" }), 1.25 },
    CorrectionCase { "OutOfRangeStops", CorrectionFile ({ "1000 0 0 0 12.5", "2000 0 0 0 1" }), std::nullopt },
    CorrectionCase { "MinusTenIsOutOfRange", CorrectionFile ({ "1000 0 0 0 -10" }), std::nullopt },
    CorrectionCase { "FewerThanFiveValuesGivesZero", CorrectionFile ({ "1000 0 0" }), 0.0 },
    CorrectionCase { "DoubledBlanks", CorrectionFile ({ "  1000  0  0  0  -1.5  " }), -1.5 },
    CorrectionCase { "HeaderOnly", CorrectionFile ({}), std::nullopt },
    CorrectionCase { "ShortHeader", CorrectionFile ({ "1000 0 0 0 -3.2" }, 9), std::nullopt },
    CorrectionCase { "HeaderLookingLikeData", CorrectionFile ({ "500 0 0 0 1" }, 0) + "1000 0 0 0 4\r\n", std::nullopt },
    CorrectionCase { "NoneInRange", CorrectionFile ({ "20 0 0 0 1", "500 0 0 0 1" }), std::nullopt },
    CorrectionCase { "Garbage", CorrectionFile ({ "\xff\xfe 1000 0 0 0 1", "abc def ghi jkl 2" }), std::nullopt }),
    [] (const auto& info) { return std::string (info.param.name); });

// Files from the cloud or the desktop may hold any bytes: the reader must
// neither read outside its text nor lose the value of a file that merely has
// a few bytes that are not UTF-8.
TEST (MicrophoneCorrectionBytes, AreReadWithoutTrustingThemToBeUtf8)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::optional<double> correction;
    };
    // Cases with an odd first line ask for nine more header lines, which makes ten again. In
    // "1.5\xfc" the number is kept and the stray byte after it ignored. Leading zeros in an
    // exponent do not change it, so -2e-0…01 is -0.2, and 1e3 is exactly the 1000 that the search
    // needs. A text that is no number, such as "--5", reads as 0 instead of giving no result.
    const Case cases[] = {
        // Zero bytes followed by a lead byte whose sequence the file cuts off.
        { "CutSequenceAfterZeroBytes", std::string (12, '\0') + "\xfc", std::nullopt },
        { "CutSequenceInTheHeader", "caf\xc3\r\n" + CorrectionFile ({ "1000 0 0 0 -2.5" }, 9), -2.5 },
        { "Latin1Header", "\xe9t\xe9 \xfc\r\n" + CorrectionFile ({ "1000 0 0 0 1.5\xfc" }, 9), 1.5 },
        // Exponents of many digits: too large a frequency is none, too large
        // a correction is no usable value, a tiny one is a number.
        { "LongExponentFrequency", CorrectionFile ({ "999.9e000999999999999999999999.9e00 0 0 0 1", "1000 0 0 0 2" }), 2.0 },
        { "LongExponentCorrection", CorrectionFile ({ "1000 0 0 0 1e0000099999999999999999999" }), std::nullopt },
        { "TinyCorrection", CorrectionFile ({ "1000 0 0 0 -2e-0000000000000000000001" }), -0.2 },
        { "ExponentAndSigns", CorrectionFile ({ "1e3 0 0 0 +2.5E-1" }), 0.25 },
        { "DoubleSignIsNoNumber", CorrectionFile ({ "1000 0 0 0 --5" }), 0.0 },
        { "TabBeforeAValue", CorrectionFile ({ "1000 0 0 0 \t-1.75" }), -1.75 },
    };
    for (const auto& c : cases)
    {
        // The stream gets the bytes with their length, so zero bytes do not end the text early. It
        // does not copy them, which is fine while the case array lives.
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        const auto correction = MicrophoneCorrection::ParseSensitivityCorrection (in);
        ASSERT_EQ (correction.has_value(), c.correction.has_value()) << c.name;
        if (correction.has_value())
        {
            EXPECT_DOUBLE_EQ (*correction, *c.correction) << c.name;
        }
    }
}

TEST_F (MicrophoneCorrectionTest, OnlyTheFirst250LinesAfterTheHeaderAreRead)
{
    // Ten header lines and 250 lines at 500 fill the limit exactly, so the line at 1000 is the
    // 251st and stays unread although it is valid.
    std::string file = CorrectionFile ({});
    for (int i = 0; i < 250; ++i)
        file += "500 0 0 0 1\r\n";
    file += "1000 0 0 0 -2\r\n";
    PutLocal ("150123", file);

    EXPECT_FALSE (mic->ReadMicCorrection ("150123").has_value());
}

TEST_F (MicrophoneCorrectionTest, MissingFileOrFolderInItsPlaceGivesNoCorrection)
{
    EXPECT_FALSE (mic->ReadMicCorrection ("150123").has_value());

    // A folder now bears the file's name, so the path exists but cannot be read as a file.
    mic->GetCorrectionFile ("150123").createDirectory();
    EXPECT_FALSE (mic->ReadMicCorrection ("150123").has_value());
}

TEST_F (MicrophoneCorrectionTest, DownloadedFileWithItsCorrectionApplies)
{
    standIn.AddMicFile ("150123", CloudStandIn::MakeMicFile ("150123", -1.4));

    ASSERT_TRUE (mic->DownloadMicCalFile ("150123"));

    // The local file has to hold the service's text unchanged, not just a value that reads the
    // same.
    EXPECT_EQ (LocalText ("150123"), juce::String (CloudStandIn::MakeMicFile ("150123", -1.4)));
    const auto correction = mic->ReadMicCorrection ("150123");
    ASSERT_TRUE (correction.has_value());
    EXPECT_DOUBLE_EQ (*correction, -1.4);
    // The serial in use is now the real one and no longer a generic one.
    EXPECT_EQ (mic->GetMicSerial(), "150123");
}

TEST_F (MicrophoneCorrectionTest, DownloadReplacesAnOlderFile)
{
    // The older content differs from the new, so a download that kept the existing file would be
    // noticed.
    PutLocal ("150123", "old");
    standIn.AddMicFile ("150123", CloudStandIn::MakeMicFile ("150123", -0.6));

    EXPECT_TRUE (mic->DownloadMicCalFile ("150123"));
    EXPECT_EQ (LocalText ("150123"), juce::String (CloudStandIn::MakeMicFile ("150123", -0.6)));
    EXPECT_EQ (mic->GetMicrophonesFolder().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
}

// What the service delivers takes a file's place only when it is a
// correction file as the program reads one.
TEST (MicrophoneCorrectionFile, IsOneOnlyWithItsHeaderAndALineAtOneKilohertzOfFiveNumbers)
{
    // The check is about form, not about use: 12.5 passes here although the reader refuses it as
    // out of range. In other points it is stricter than the reader, which takes four values as a
    // correction of 0 and ignores a tail after a number, while both are turned down here.
    const struct { const char* name; std::string text; bool isOne; } cases[] = {
        { "the service's", CloudStandIn::MakeMicFile ("150123", -1.4), true },
        { "a small one", kMinus3_2, true },
        { "a correction out of range", CorrectionFile ({ "1000 0 0 0 12.5" }), true },
        { "exponents and signs", CorrectionFile ({ "1e3 +0.1 -0 0.05 -2.5E-1" }), true },
        { "twelve bytes", "nothing here", false },
        { "an error page", "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>", false },
        { "a redirect's page", "<html><body>Moved to <a href=\"http://127.0.0.1:9/x\">here</a></body></html>", false },
        { "the header alone", CorrectionFile ({}), false },
        { "a short header", CorrectionFile ({ "1000 0 0 0 -3.2" }, 9), false },
        { "nothing at one kilohertz", CorrectionFile ({ "20 0 0 0 1", "500 0 0 0 1" }), false },
        { "four values", CorrectionFile ({ "1000 0 0 0" }), false },
        { "a word for a value", CorrectionFile ({ "1000 0 zero 0 -1" }), false },
        { "a value with a tail", CorrectionFile ({ "1000 0 0 0 -1dB" }), false },
        { "no number", CorrectionFile ({ "1000 0 0 0 nan" }), false },
        { "an empty one", "", false },
    };
    for (auto& c : cases)
    {
        juce::MemoryInputStream in (c.text.data(), c.text.size(), false);
        EXPECT_EQ (MicrophoneCorrection::IsCorrectionFile (in), c.isOne) << c.name;
    }
}

// The service answers with something that is no correction file: nothing is
// written, an older file stays, the log says why, and the Desktop copy is
// taken as when the service does not deliver.
TEST_F (MicrophoneCorrectionTest, ADownloadThatIsNoCorrectionFileReplacesNothing)
{
    // The result tells whether a local file is there afterwards, not whether the cloud delivered:
    // an older file or a Desktop copy makes it true.
    const struct { const char* name; const char* local; const char* desktop; bool result; } places[] = {
        { "nowhere", nullptr, nullptr, false },
        { "an older file", "the older file", nullptr, true },
        { "on the desktop", nullptr, "from the desktop", true },
    };
    for (auto& p : places)
    {
        // All rounds share one fixture, so what the round before left in either folder has to go
        // first.
        mic->GetMicrophonesFolder().deleteRecursively();
        Desktop().deleteRecursively();
        standIn.AddMicFile ("150123", "nothing here");
        if (p.local != nullptr)
            PutLocal ("150123", p.local);
        if (p.desktop != nullptr)
            PutOnDesktop ("150123", p.desktop);
        // The log keeps the lines of earlier rounds, so finding the message would prove nothing
        // for a later one. The growing line count shows that this round has logged something too.
        const auto linesBefore = log.Lines().size();

        EXPECT_EQ (mic->DownloadMicCalFile ("150123"), p.result) << p.name;

        const auto file = mic->GetCorrectionFile ("150123");
        // A local file goes before the Desktop copy. Neither has to pass the form check here; that
        // applies to what the cloud sends.
        const char* expected = p.local != nullptr ? p.local : p.desktop;
        EXPECT_EQ (file.existsAsFile(), expected != nullptr) << p.name;
        if (expected != nullptr)
        {
            EXPECT_EQ (file.loadFileAsString(), expected) << p.name;
        }
        const auto folder = mic->GetMicrophonesFolder();
        // With nothing to store the Microphones folder may not exist at all, which counts as no
        // files.
        EXPECT_EQ (folder.isDirectory() ? folder.getNumberOfChildFiles (juce::File::findFiles) : 0, expected != nullptr ? 1 : 0)
            << p.name << ": no temporary file left";
        EXPECT_GT (log.Lines().size(), linesBefore);
        EXPECT_TRUE (log.Contains ("The microphone correction file KestrovK241A150123.txt from Kestrov Cloud is no correction file; nothing was written."))
            << Joined (log);
    }
}

TEST_F (MicrophoneCorrectionTest, AtStartUpADownloadThatIsNoCorrectionFileIsNoDownload)
{
    standIn.AddMicFile ("150123", "nothing here");

    // This call returns nothing, so the file and the log have to show the outcome. A refused
    // download must be logged as failed and not as successful.
    mic->CheckMicCorrectionFile ("150123");

    EXPECT_FALSE (mic->GetCorrectionFile ("150123").exists());
    EXPECT_TRUE (log.Contains ("Microphone correction file could not be downloaded.")) << Joined (log);
    EXPECT_FALSE (log.Contains ("Microphone correction file successfully downloaded.")) << Joined (log);
}

// The service answers with an empty file: that is no download. Nothing is
// written, the log says why, and the Desktop copy is taken as when the
// service does not deliver.
struct EmptyDownloadCase
{
    const char* name;
    const char* local;     // a file already in the Microphones folder, or none
    const char* desktop;   // a copy on the Desktop, or none
    bool result;
    const char* text;      // the file in the Microphones folder afterwards, or none
};

class MicrophoneEmptyDownload : public MicrophoneCorrectionTest, public ::testing::WithParamInterface<EmptyDownloadCase> {};

TEST_P (MicrophoneEmptyDownload, WritesNothingAndSaysSo)
{
    const auto& c = GetParam();
    // The service knows the file but delivers no bytes, which is different from a file it does not
    // have.
    standIn.AddMicFile ("150123", "");
    if (c.local != nullptr)
        PutLocal ("150123", c.local);
    if (c.desktop != nullptr)
        PutOnDesktop ("150123", c.desktop);

    EXPECT_EQ (mic->DownloadMicCalFile ("150123"), c.result);

    // Exactly one request: an empty answer does not lead to a second try.
    ASSERT_EQ (standIn.GetRequests().size(), 1u) << "the service was asked";
    const auto file = mic->GetCorrectionFile ("150123");
    ASSERT_EQ (file.existsAsFile(), c.text != nullptr);
    if (c.text != nullptr)
    {
        EXPECT_EQ (file.loadFileAsString(), c.text);
    }
    const auto folder = mic->GetMicrophonesFolder();
    EXPECT_EQ (folder.isDirectory() ? folder.getNumberOfChildFiles (juce::File::findFiles) : 0, c.text != nullptr ? 1 : 0)
        << "no temporary file left";
    EXPECT_TRUE (log.Contains ("The microphone correction file KestrovK241A150123.txt came from Kestrov Cloud empty; nothing was written."))
        << Joined (log);
    // The line about the failed copy appears just when no file is left to use, neither an older
    // one nor one from the Desktop.
    EXPECT_EQ (log.Contains ("Tried to copy a mic cal file 150123 from the desktop failed!"), ! c.result);
}

// "OlderFileKept" returns true with nothing on the Desktop, because the file that was already
// there counts as a result.
INSTANTIATE_TEST_SUITE_P (Places, MicrophoneEmptyDownload, ::testing::Values (
    EmptyDownloadCase { "Nowhere", nullptr, nullptr, false, nullptr },
    EmptyDownloadCase { "OnDesktop", nullptr, "from the desktop", true, "from the desktop" },
    EmptyDownloadCase { "OlderFileKept", "old", nullptr, true, "old" }),
    [] (const auto& info) { return std::string (info.param.name); });

struct FallbackCase
{
    const char* name;
    std::function<void (CloudStandIn&)> cloudState;
    bool onDesktop;
    bool result;
    // How many log lines with "Using URL " the download may write.
    int urlLines;
};

class MicrophoneDownloadFallback : public MicrophoneCorrectionTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P (MicrophoneDownloadFallback, TakesTheDesktopCopyWhenTheCloudDoesNotDeliver)
{
    GetParam().cloudState (standIn);
    if (GetParam().onDesktop)
        PutOnDesktop ("150123", "from the desktop");

    EXPECT_EQ (mic->DownloadMicCalFile ("150123"), GetParam().result);

    // No local file exists beforehand, so one that is there afterwards comes from the Desktop.
    EXPECT_EQ (mic->GetCorrectionFile ("150123").existsAsFile(), GetParam().result);
    if (GetParam().result)
    {
        EXPECT_EQ (LocalText ("150123"), "from the desktop");
    }
    EXPECT_EQ (CountLines (log, "Using URL "), GetParam().urlLines) << Joined (log);
    EXPECT_EQ (log.Contains ("Tried to copy a mic cal file 150123 from the desktop failed!"), ! GetParam().result);
}

// The faults differ, but the outcome depends on the Desktop copy alone. In the busy case the
// service does have the file and answers with status 503, so its content "x" must not be stored.
// One URL line per case shows that a fault is not followed by another address.
INSTANTIATE_TEST_SUITE_P (Faults, MicrophoneDownloadFallback, ::testing::Values (
    FallbackCase { "NotFoundOnDesktop", [] (CloudStandIn&) {}, true, true, 1 },
    FallbackCase { "NotFoundNowhere", [] (CloudStandIn&) {}, false, false, 1 },
    FallbackCase { "NoCloudOnDesktop", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::refusing); }, true, true, 1 },
    FallbackCase { "NoCloudNowhere", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::refusing); }, false, false, 1 },
    FallbackCase { "BusyOnDesktop", [] (CloudStandIn& s) { s.AddMicFile ("150123", "x"); s.SetForcedStatus (503); }, true, true, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MicrophoneCorrectionTest, DesktopCopyLeavesAnExistingLocalFileAlone)
{
    PutLocal ("150123", "local");
    PutOnDesktop ("150123", "desktop");

    // Reports success although nothing is copied: the wanted file is in place, and its content
    // goes before the Desktop's.
    EXPECT_TRUE (mic->CopyMicFileFromDesktop ("150123"));
    EXPECT_EQ (LocalText ("150123"), "local");
}

TEST_F (MicrophoneCorrectionTest, DesktopThatIsTheMicrophonesFolderCopiesNothing)
{
    // The Desktop handed in is the target folder itself, so source and target would be the same
    // file.
    MicrophoneCorrection sameFolder (Dsp(), cloud.get(), Dsp().getChildFile ("Microphones"));
    EXPECT_FALSE (sameFolder.CopyMicFileFromDesktop ("150123"));
}

TEST_F (MicrophoneCorrectionTest, StartUpCheckWithTheFilePresentDoesNothingVisible)
{
    PutLocal ("000000");

    mic->CheckMicCorrectionFile ("000000");

    // With the file in place the check ends there, without a request and without a line in the
    // log.
    EXPECT_TRUE (standIn.GetRequests().empty());
    EXPECT_TRUE (log.Lines().isEmpty()) << Joined (log);
}

struct StartUpCase
{
    const char* name;
    std::function<void (CloudStandIn&)> cloudState;
    // The log line that has to close the check for this state of the cloud.
    const char* resultLine;
};

class MicrophoneStartUpCheck : public MicrophoneCorrectionTest, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P (MicrophoneStartUpCheck, DownloadsAMissingFileAndSaysHowItWent)
{
    GetParam().cloudState (standIn);
    // The object has a name so that it lives until the test ends and covers the call below. It
    // carries the short time limit that the "Silent" case runs into, where no answer comes.
    CloudService::StartupCalls startup (*cloud, kShortTimeoutMs);

    mic->CheckMicCorrectionFile ("000000");

    const auto lines = log.Lines();
    // The whole line is looked up, letter by letter, so any change to the program's message has to
    // be made here as well.
    const auto first = lines.indexOf ("The local microphone correction file doesn't exist, trying to donwload it from Kestrov Cloud.");
    const auto last = lines.indexOf (GetParam().resultLine);
    // A line that is missing has the index -1. Once the first line is known to be there, a greater
    // index for the last one proves both that it exists and that it came later.
    ASSERT_GE (first, 0) << Joined (log);
    EXPECT_GT (last, first) << Joined (log);
}

// A missing file and a service that does not answer end in the same message; a start-up check does
// not tell them apart in its result line.
INSTANTIATE_TEST_SUITE_P (Clouds, MicrophoneStartUpCheck, ::testing::Values (
    StartUpCase { "Delivers", [] (CloudStandIn& s) { s.AddMicFile ("000000", CloudStandIn::MakeMicFile ("000000", 0.0)); },
                  "Microphone correction file successfully downloaded." },
    StartUpCase { "Missing", [] (CloudStandIn&) {}, "Microphone correction file could not be downloaded." },
    StartUpCase { "Silent", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::silent); }, "Microphone correction file could not be downloaded." }),
    [] (const auto& info) { return std::string (info.param.name); });
