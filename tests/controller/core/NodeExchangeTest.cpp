/*
 * Swaps a replaced loudspeaker with its replacement and checks the nodes, the groups and the
 * calibration files on disk. The fixture writes a setup with two groups and fills a local and a
 * cloud folder with files whose contents name their origin, so a copy can be traced to its source.
 * Tests then call the setup's own exchange, or CalibrationFileExchange, which also carries the
 * files over, and compare folders before and after. The reverse direction, giving the files back
 * after Cancel, is tested both directly and as a step requested from the controller.
 */
#include "controller/ControllerTestModels.h"
#include "controller/calibration/CalibrationFileExchange.h"
#include "controller/ControllerTestSupport.h"

#include "models/ModelFactory.h"
#include "support/FileSizeLimit.h"

namespace
{

// The files an exchange copies for a locally calibrated group. The test for the group folders
// walks this same table, so a suffix added here is both created by the fixture and expected as a
// copy.
const char* const kLocalSuffixes[] = { ".tt", ".gra", ".wav", "_1.wav", "_2.wav", "_3.wav",
                                       ".gtd", "_1.gtd", "_2.gtd", "_3.gtd", ".txt" };

// A setup file "Studio.kjv" with two K203A loudspeakers, 1001 (replaced,
// offline) and 2002 (its replacement), and two groups: "Local", calibrated
// with the local optimiser, and "Cloud", calibrated in the cloud.
struct ReplacedLoudspeaker : public ::testing::Test
{
    SimController sim;
    juce::File local, cloud;

    void SetUp() override
    {
        auto setup = sim->CreateSetup();
        setup->AddNode (MakeNode ("K203A", 1001, 1, 0));
        setup->AddNode (MakeNode ("K203A", 2002, -1, -1));
        setup->GetNode (0)->SetBarcode ("K203AW1001");
        setup->GetNode (1)->SetBarcode ("K203AW2002");
        for (auto* name : { "Local", "Cloud" })
        {
            auto group = std::make_unique<SpeakerGroup>();
            group->SetName (name);
            for (int64_t serial : { 1001, 2002 })
            {
                auto member = ModelFactory::CreateByClassName ("TwowayGen2");
                member->SetSerial (serial);
                // The two levels differ so that a test can tell whether settings stayed at their
                // position or moved with the serial.
                member->SetLevel (serial == 1001 ? -3.0 : 0.0, false);
                group->AddMember (std::move (member));
            }
            setup->AddReadGroup (std::move (group));
        }
        setup->SetActiveGroupIndex (1);
        sim->ReplaceSetup (std::move (setup));
        // Saving as Studio.kjv gives the setup its name, and the calibration folders below lie in
        // "_Studio" next to it, one per group name.
        ASSERT_TRUE (sim->WriteSetup (sim->GetSetupFilesDir() + juce::File::getSeparatorString() + "Studio.kjv", false));

        const auto data = juce::File (sim->GetSetupFilesDir()).getChildFile ("_Studio");
        local = data.getChildFile ("Local");
        cloud = data.getChildFile ("Cloud");
        local.createDirectory();
        cloud.createDirectory();
        for (auto* suffix : kLocalSuffixes)
            local.getChildFile (juce::String ("1001") + suffix).replaceWithText (juce::String ("local 1001") + suffix);
        // Lies outside the suffix table, so it must not be copied.
        local.getChildFile ("1001_4.wav").replaceWithText ("a fourth position");
        // 1001_2.wav is left out on purpose to make a gap, and 1001.tt is a local kind of file
        // that a cloud exchange must pass over.
        for (auto* name : { "1001.wav", "1001_1.wav", "1001_3.wav", "1001.tt" })
            cloud.getChildFile (name).replaceWithText (juce::String ("cloud ") + name);
        // The uid comes as a number and as a string, and 1001 appears twice with different delays,
        // so a test can see which entry was rewritten and in what form.
        cloud.getChildFile ("totqx.json").replaceWithText (
            R"({"session": "abc", "speaker": [ {"uid": 1001, "delayrel": 0.125}, {"uid": "3003"}, {"uid": 1001, "delayrel": 2} ]})");
    }

    SpeakerNode& A() { return *sim.Setup().GetNode (0); }
    SpeakerNode& B() { return *sim.Setup().GetNode (1); }

    static juce::var Json (const juce::File& file) { return juce::JSON::parse (file.loadFileAsString()); }

    // Gives each file as "name=content", sorted because the order of a directory listing is not
    // fixed. Comparing two of these lists finds added, removed and changed files at once;
    // subfolders are not looked into.
    static juce::StringArray Tree (const juce::File& folder)
    {
        juce::StringArray names;
        for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName() + "=" + f.loadFileAsString());
        names.sort (false);
        return names;
    }
};

TEST_F (ReplacedLoudspeaker, TheSetupSwapsTheSerialsInTheNodesAndEveryGroup)
{
    // The usual starting point of an exchange: the replacement is online, while the replaced node
    // must be offline, as it is from the fixture.
    B().SetOnline (true);

    ASSERT_TRUE (sim.Setup().ExchangeNodes (A(), B()));

    EXPECT_EQ (A().GetSerial(), 2002);
    EXPECT_EQ (B().GetSerial(), 1001);
    EXPECT_EQ (A().GetBarcode(), "K203AW1001") << "the place keeps its barcode";
    EXPECT_EQ (B().GetBarcode(), "K203AW1001");
    // The online state does not stay with the node object: B now stands for 1001, the loudspeaker
    // that is gone.
    EXPECT_FALSE (B().IsOnline());
    // Groups are counted from 1 and their members from 0.
    for (int n = 1; n <= 2; ++n)
    {
        auto& group = *sim.Setup().GetGroup (n);
        EXPECT_EQ (group.GetMember (0)->GetSerial(), 2002);
        EXPECT_EQ (group.GetMember (0)->GetLevel(), -3.0) << "the place keeps its calibrated settings";
        EXPECT_EQ (group.GetMember (1)->GetSerial(), 1001);
    }
}

struct RefusedCase
{
    const char* name;
    std::function<void (SpeakerNode& a, SpeakerNode& b)> arrange;
    // True makes the test pass node A as both arguments, which arrange cannot do, as it only
    // changes the nodes it is given.
    bool sameNode;
};

class RefusedExchange : public ReplacedLoudspeaker, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P (RefusedExchange, ChangesNothingInTheSetupOrTheFolders)
{
    GetParam().arrange (A(), B());
    auto& b = GetParam().sameNode ? A() : B();
    const auto localBefore = Tree (local), cloudBefore = Tree (cloud);
    const auto serialA = A().GetSerial(), serialB = B().GetSerial();

    // The refusal is checked at both levels: the setup's own question, and the file exchange,
    // which must ask before it touches a folder.
    EXPECT_FALSE (sim.Setup().CanExchangeNodes (A(), b));
    EXPECT_FALSE (CalibrationFileExchange (*sim).ExchangeNodes (A(), b));

    EXPECT_EQ (A().GetSerial(), serialA);
    EXPECT_EQ (B().GetSerial(), serialB);
    EXPECT_EQ (sim.Setup().GetGroup (1)->GetMember (0)->GetSerial(), 1001);
    EXPECT_EQ (Tree (local), localBefore);
    EXPECT_EQ (Tree (cloud), cloudBefore);
}

// Each case breaks one condition and leaves the rest of the fixture valid. The case name becomes
// part of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Cases, RefusedExchange, ::testing::Values (
    RefusedCase { "PlaceStillOnline", [] (SpeakerNode& a, SpeakerNode&) { a.SetOnline (true); }, false },
    RefusedCase { "OtherModel", [] (SpeakerNode&, SpeakerNode& b)
                  {
                      // Turns the existing node into another model by writing a K207A node to
                      // memory and reading it back into b. The serial stays 2002, so only the
                      // model stands against the exchange. The input stream does not copy the
                      // data, so block has to outlive it.
                      auto other = MakeNode ("K207A", 2002);
                      juce::MemoryOutputStream block;
                      other->WriteSetupBlock (block);
                      juce::MemoryInputStream in (block.getData(), block.getDataSize(), false);
                      b.ReadSetupBlock (in);
                  }, false },
    RefusedCase { "WithItself", [] (SpeakerNode&, SpeakerNode&) {}, true }),
    [] (const ::testing::TestParamInfo<RefusedCase>& info) { return std::string (info.param.name); });

TEST_F (ReplacedLoudspeaker, EachGroupFolderCarriesItsCalibrationOverToTheNewSerial)
{
    ASSERT_TRUE (CalibrationFileExchange (*sim).ExchangeNodes (A(), B()));

    // Local: every file of the table, and only those.
    for (auto* suffix : kLocalSuffixes)
        EXPECT_EQ (local.getChildFile (juce::String ("2002") + suffix).loadFileAsString(), juce::String ("local 1001") + suffix) << suffix;
    EXPECT_FALSE (local.getChildFile ("2002_4.wav").exists()) << "the table stops at the third position";
    EXPECT_TRUE (local.getChildFile ("1001.tt").existsAsFile()) << "the old files stay";

    // Cloud: the recordings up to the first gap, and the result's entry.
    EXPECT_EQ (cloud.getChildFile ("2002.wav").loadFileAsString(), "cloud 1001.wav");
    EXPECT_EQ (cloud.getChildFile ("2002_1.wav").loadFileAsString(), "cloud 1001_1.wav");
    EXPECT_FALSE (cloud.getChildFile ("2002_3.wav").exists()) << "1001_2.wav is missing";
    EXPECT_FALSE (cloud.getChildFile ("2002.tt").exists()) << "no local files in a cloud folder";

    const auto result = Json (cloud.getChildFile ("totqx.json"));
    const auto& speakers = *result["speaker"].getArray();
    // The number 1001 has become the string "2002"; the delay of 0.125 shows that it is still the
    // same entry.
    EXPECT_TRUE (speakers[0]["uid"].isString());
    EXPECT_EQ (speakers[0]["uid"].toString(), "2002");
    EXPECT_EQ ((double) speakers[0]["delayrel"], 0.125);
    EXPECT_EQ (speakers[1]["uid"].toString(), "3003");
    EXPECT_EQ (speakers[2]["uid"].toString(), "1001") << "only the first entry";
    EXPECT_EQ (result["session"].toString(), "abc");
    EXPECT_FALSE (cloud.getChildFile ("totqx.json").loadFileAsString().containsChar ('\t'));
}

TEST_F (ReplacedLoudspeaker, ACloudResultWithoutTheLoudspeakerIsRewrittenUnchanged)
{
    const auto file = cloud.getChildFile ("totqx.json");
    // Here "speaker" is a single object and not an array, and its uid is not the one looked for.
    file.replaceWithText (R"({"speaker": {"uid": 3003, "delayrel": 1.5}})");
    const auto before = Json (file);

    ASSERT_TRUE (CalibrationFileExchange (*sim).ExchangeNodes (A(), B()));

    // Compares the parsed content, so the rewrite may change spacing but no value.
    EXPECT_EQ (juce::JSON::toString (Json (file)), juce::JSON::toString (before));
}

TEST_F (ReplacedLoudspeaker, ACloudResultThatIsNoJsonObjectIsLeftAndTheRecordingsAreCopied)
{
    const auto file = cloud.getChildFile ("totqx.json");
    // The array is never closed, so parsing gives no object to work on; the text must survive as
    // it is.
    file.replaceWithText ("[1001, 2002");

    CalibrationFileExchange (*sim).ExchangeNodes (A(), B());

    EXPECT_EQ (file.loadFileAsString(), "[1001, 2002");
    EXPECT_TRUE (cloud.getChildFile ("2002.wav").existsAsFile());
}

TEST_F (ReplacedLoudspeaker, AFailedRewriteKeepsTheCloudResultAndIsReported)
{
    const auto file = cloud.getChildFile ("totqx.json");
    const auto before = file.loadFileAsString();
    // Starts as true, so the false expected below can only come from the exchange itself.
    bool exchanged = true;
    {
        // The limit holds for this block only and is lifted before the files are read again.
        // Without the check that it is active, the rewrite could succeed and the test would prove
        // nothing.
        FileSizeLimit full (16);
        ASSERT_TRUE (full.IsActive());
        exchanged = CalibrationFileExchange (*sim).ExchangeNodes (A(), B());
    }

    EXPECT_FALSE (exchanged);
    EXPECT_EQ (file.loadFileAsString(), before);
    // The pattern matches names that begin with a dot, so the rewrite's temporary file is looked
    // for under such a name.
    EXPECT_EQ (cloud.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary file is left";
}

}

namespace
{
TEST_F (ReplacedLoudspeaker, TheDroppedLoudspeakersOwnEntryKeepsOneEntryPerSerialAndCancelRestoresEveryFile)
{
    const auto file = cloud.getChildFile ("totqx.json");
    // Unlike in the fixture, the replacement has an entry and a recording of its own. Changing
    // 1001 to 2002 alone would leave two entries for 2002, so the second must become 1001.
    file.replaceWithText (R"({"speaker": [ {"uid": 1001, "delayrel": 0.125}, {"uid": 2002, "delayrel": 0.5} ]})");
    cloud.getChildFile ("2002.wav").replaceWithText ("cloud 2002.wav");
    const auto cloudBefore = Tree (cloud);
    const auto localBefore = Tree (local);

    ASSERT_TRUE (CalibrationFileExchange (*sim).ExchangeNodes (A(), B()));
    const auto result = Json (file);
    const auto& speakers = *result["speaker"].getArray();
    ASSERT_EQ (speakers.size(), 2);
    EXPECT_EQ (speakers[0]["uid"].toString(), "2002");
    EXPECT_EQ ((double) speakers[0]["delayrel"], 0.125) << "the place's calibration goes to the new serial";
    EXPECT_EQ (speakers[1]["uid"].toString(), "1001") << "one entry per serial";
    EXPECT_EQ (cloud.getChildFile ("2002.wav").loadFileAsString(), "cloud 1001.wav");

    // Done by a new object, so whatever the return needs must outlast the one that made the
    // exchange. The cloud folder must also get back the recording of 2002 that was overwritten.
    ASSERT_TRUE (CalibrationFileExchange (*sim).ReturnCloudResult ("1001", "2002"));
    EXPECT_EQ (Tree (cloud), cloudBefore);
    EXPECT_EQ (Tree (local), localBefore) << "the local folder's copies are gone again";
}
}

namespace
{
// The layout page's road: the exchange asked by the loudspeakers' unique
// names for the setup it saw, made on the bus side, and Cancel's give-back
// made after it, whatever setup is open by then.
TEST_F (ReplacedLoudspeaker, AnExchangeAskedByNameIsMadeOnTheBusSideAndGivenBackAfterIt)
{
    B().SetOnline (true);
    // The setup id is taken from the view, so the view is published first to show the current
    // setup.
    sim->PublishView();
    const auto cloudBefore = Tree (cloud), localBefore = Tree (local);
    const int setupId = sim->View().SetupId();

    // Shared, because the exchange step fills it in later and GiveBack reads it at the end.
    auto record = std::make_shared<CalibrationFileExchange::Record>();
    // Two flags are needed: told says that an answer came, made says what it was. With one flag a
    // refusal would look like no answer yet.
    bool told = false, made = false;
    sim->RequestSetupStep (setupId, CalibrationFileExchange::Exchange ("1001", "2002", record),
                           [&] (bool done) { made = done; told = true; });
    ASSERT_TRUE (PumpUntilTrue ([&told] { return told; }, "the exchange made"));
    EXPECT_TRUE (made);
    EXPECT_TRUE (record->exchanged);
    EXPECT_TRUE (record->complete);
    EXPECT_EQ (record->serialA, "1001");
    EXPECT_EQ (record->serialB, "2002");
    EXPECT_EQ (A().GetSerial(), 2002);
    EXPECT_EQ (B().GetSerial(), 1001);
    EXPECT_EQ (cloud.getChildFile ("2002.wav").loadFileAsString(), "cloud 1001.wav");
    EXPECT_EQ (local.getChildFile ("2002.tt").loadFileAsString(), "local 1001.tt");

    // A second exchange the setup refuses (the place is online now): recorded as not made.
    auto refused = std::make_shared<CalibrationFileExchange::Record>();
    // After the first exchange A is 2002 and B is 1001, hence the swapped names in the request.
    // Node A being online is what makes the setup refuse.
    A().SetOnline (true);
    told = false;
    sim->RequestSetupStep (setupId, CalibrationFileExchange::Exchange ("2002", "1001", refused),
                           [&] (bool done) { made = done; told = true; });
    ASSERT_TRUE (PumpUntilTrue ([&told] { return told; }, "the second exchange answered"));
    EXPECT_FALSE (made);
    EXPECT_FALSE (refused->exchanged);

    // Cancel: the setup is read again (another setup), then the files come back.
    sim->NewSetup();
    told = false;
    // The id from before no longer fits after NewSetup, so 0 is passed and the step runs on the
    // setup now open. The refused record is handed over too and must do no harm: the step still
    // reports success and both folders match their first state.
    sim->RequestSetupStep (0, CalibrationFileExchange::GiveBack ({ record, refused }), [&] (bool done) { made = done; told = true; });
    ASSERT_TRUE (PumpUntilTrue ([&told] { return told; }, "the files given back"));
    EXPECT_TRUE (made);
    EXPECT_EQ (Tree (cloud), cloudBefore);
    EXPECT_EQ (Tree (local), localBefore);
}
}
