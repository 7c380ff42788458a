/*
 * Checks the text block in which a SpeakerNode keeps its setup: key and value lines closed by a
 * Data_End line. Written and Read wrap the node's two stream methods, so most tests compare plain
 * strings. PlacedMonitorBlock is the shared reference: one test builds a node over the simulated
 * bus and expects exactly that text, another reads it back, and a round-trip case starts from it.
 * A table then sends single lines through the reader. The remaining tests cover missing end lines,
 * other line endings, random bytes and a stream that refuses to write.
 */
#include "SpeakerNodeTestModel.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

// Returns whatever was written even if the write failed; the failed expectation is then reported
// beside the comparison in the calling test. The length comes from the stream, so a zero byte
// would not cut the text short.
std::string Written (const SpeakerNode& node)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (node.WriteSetupBlock (out));
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

bool Read (SpeakerNode& node, const std::string& text)
{
    // The last argument tells the stream not to copy the data. That works because text outlives
    // the stream, which ends with this function.
    juce::MemoryInputStream in (text.data(), text.size(), false);
    return node.ReadSetupBlock (in);
}

const std::string kDashes (48, '-');

// A placed K203A as discovery and the layout leave it.
std::string PlacedMonitorBlock()
{
    // Compared as a whole, so the blank after "Data_End:" and the line holding a single blank
    // belong to the format. The dashes form a line without a colon, which the reader has to pass
    // over.
    return "Model:K203A\r\n" + kDashes + "\r\n"
           "Type:2\r\n"
           "Serial:2000101\r\n"
           "Name:Left K203A\r\n"
           "Uniq_ID:\r\n"
           "Barcode:K203AW2000101\r\n"
           "Hardware_Version:0.2.0\r\n"
           "DSP_Sw_Version:2831\r\n"
           "Micro_Sw_Version:1.4.5.2831\r\n"
           "DBM_Filter:0\r\n"
           "SineTone_Supported:0\r\n"
           "XPos:1\r\n"
           "YPos:5\r\n"
           "ZPos:1\r\n"
           "QJ_Output:0\r\n"
           "Data_End: \r\n"
           " \r\n";
}

TEST (SpeakerNodeBlock, WrittenAsKeyValueLines)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    VirtualLoudspeaker::Identity id;
    id.serial = 2000101;
    id.microVersion = "1.4.5.2831";
    auto& speaker = bus.network.Add<VirtualLoudspeaker> (id);
    ASSERT_TRUE (bus.engine->ScanNetwork());

    SpeakerNodeTestModel model ("TwowayGen2");
    model.SetEngine (bus.engine.get());
    model.SetSerial (2000101);
    SpeakerNode node;
    node.SetEngine (bus.engine.get());
    ASSERT_TRUE (node.InitFromNetwork (2000101));
    node.SetDeviceModel (&model);
    node.SetAddress (speaker.GetBusAddress());   // identified again as generation 2: the full versions
    ASSERT_TRUE (node.ReadBarcode());
    // Ring 1, index 5, layer 1 become XPos, YPos and ZPos. This cell is called "Left", which
    // together with the model gives the name "Left K203A". The grid size 7 has no line in the
    // block.
    node.SetLayoutPosition (7, 1, 5, 1, false);

    EXPECT_EQ (Written (node), PlacedMonitorBlock());
}

TEST (SpeakerNodeBlock, ReadBackWithoutWhatTheNetworkRebuilds)
{
    SpeakerNode node;
    ASSERT_TRUE (Read (node, PlacedMonitorBlock()));
    EXPECT_EQ (node.GetModel(), "K203A");
    EXPECT_EQ (node.GetType(), "2");
    EXPECT_EQ (node.GetSerial(), 2000101);
    EXPECT_EQ (node.GetName(), "Left K203A");
    EXPECT_EQ (node.GetBarcode(), "K203AW2000101");
    EXPECT_EQ (node.GetHardwareVersion(), "0.2.0");
    EXPECT_EQ (node.GetDspVersion(), "2831");
    EXPECT_EQ (node.GetMicroVersion(), "1.4.5.2831");
    EXPECT_EQ (node.GetRing(), 1);
    EXPECT_EQ (node.GetIndex(), 5);
    EXPECT_EQ (node.GetLayer(), 1);
    // The block leaves Uniq_ID empty, so the unique name here is the serial number as text.
    EXPECT_EQ (node.GetUniqueName(), "2000101");
    // The picture key has no line of its own; it has to follow from the values that were read.
    EXPECT_EQ (node.GetPictureKey(), "TwowayKSA");

    // Offline and not shown until the bus finds it.
    EXPECT_EQ (node.GetDescriptor(), "");
    // The block holds no address, so a node that has only been read has none.
    EXPECT_EQ (node.GetAddress(), 0);
    EXPECT_FALSE (node.IsOnline());
    EXPECT_EQ (node.GetImageState(), "notplaced");
}

//==============================================================================
// Write -> read -> write gives the same text.
struct RoundTripCase
{
    const char* name;
    // Brings a new node into the state whose text is to survive the round trip.
    std::function<void (SpeakerNode&)> fill;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P (RoundTrip, SameTextAgain)
{
    SpeakerNode original;
    GetParam().fill (original);
    const auto first = Written (original);

    SpeakerNode reread;
    ASSERT_TRUE (Read (reread, first));
    // Comparing the texts covers each written key at once. The unique name is compared separately,
    // because the reference block shows that it can differ from the Uniq_ID line.
    EXPECT_EQ (Written (reread), first);
    EXPECT_EQ (reread.GetUniqueName(), original.GetUniqueName());
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (Nodes, RoundTrip, ::testing::Values (
    RoundTripCase { "NewNode", [] (SpeakerNode&) {} },
    RoundTripCase { "PlacedMonitor", [] (SpeakerNode& n) { Read (n, PlacedMonitorBlock()); } },
    RoundTripCase { "QJMonitor", [] (SpeakerNode& n) {
        // Both numbers sit at the top of their range: the value table below shows that serial
        // 16777216 and output 9 are read as 0.
        n.InitAsQJMonitor (16777215);
        n.SetQJOutput (8);
        n.SetBarcode ("QJ_Cha8");
        n.SetLayoutPosition (7, 3, 13, 2, false);
    } },
    RoundTripCase { "TextsWithColonsBlanksAndUnicode", [] (SpeakerNode& n) {
        // The colon inside the model shows that a line is split at its first colon, and the
        // trailing blank must not be trimmed.
        GiveIdentity (n, "K2:03A ", "2");
        n.SetName (juce::String::fromUTF8 ("Linke B\xc3\xbchne: Regie \xe2\x80\x94 2 "));
        // A value that looks like the end key must not close the block, as it stands behind
        // "Barcode:".
        n.SetBarcode ("Data_End:");
        n.SetSerial (1);
    } },
    RoundTripCase { "DbmFilterSet", [] (SpeakerNode& n) {
        // Reading serves as the setter here, for the filter flag and three negative positions.
        Read (n, "DBM_Filter:1\r\nXPos:-1\r\nYPos:-7\r\nZPos:-1\r\nData_End:\r\n");
    } }),
    [] (const auto& info) { return std::string (info.param.name); });

// A line break in a text would split its line and could end the block early.
TEST (SpeakerNodeBlock, LineBreaksInTextsStayInsideTheirLine)
{
    SpeakerNode node;
    GiveIdentity (node, "K203A", "2");
    node.SetSerial (42);
    node.SetName ("Left\r\nData_End:\nSerial:7");
    const auto text = Written (node);
    // CR and LF are each replaced by one blank. The CR LF after "Left" therefore leaves two
    // blanks, and the single LF after "Data_End:" leaves one.
    EXPECT_NE (text.find ("Name:Left  Data_End: Serial:7\r\n"), std::string::npos) << text;

    SpeakerNode reread;
    ASSERT_TRUE (Read (reread, text));
    // Had the name been split, the block would have ended early or the serial would have become 7.
    EXPECT_EQ (reread.GetSerial(), 42);
    EXPECT_EQ (reread.GetName(), "Left  Data_End: Serial:7");
    EXPECT_EQ (Written (reread), text);
}

//==============================================================================
// Reading: one value per case, from a block holding only that line.
struct ValueCase
{
    const char* line;
    const char* field;      // which getter
    const char* value;      // what it answers
};

// Turns each value into text, so that one table can cover numbers, flags and names. An unknown
// field name gives "?", which no case expects, so a misspelt field fails its test.
std::string Field (const SpeakerNode& node, const std::string& field)
{
    if (field == "serial") return std::to_string (node.GetSerial());
    if (field == "qj") return std::to_string (node.GetQJOutput());
    if (field == "ring") return std::to_string (node.GetRing());
    if (field == "index") return std::to_string (node.GetIndex());
    if (field == "layer") return std::to_string (node.GetLayer());
    if (field == "dbm") return node.GetDbmFilter() ? "1" : "0";
    if (field == "name") return node.GetName().toStdString();
    if (field == "model") return node.GetModel().toStdString();
    if (field == "uniq") return node.GetUniqIdText().toStdString();
    return "?";
}

class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P (Values, ReadFromTheirLine)
{
    SpeakerNode node;
    // The end line is added here because Read answers false without one, even if the value was
    // taken.
    ASSERT_TRUE (Read (node, std::string (GetParam().line) + "\r\nData_End: \r\n"));
    EXPECT_EQ (Field (node, GetParam().field), GetParam().value);
}

// A number ends at the first character that does not fit, so "3.7" gives 3 and "1e3" gives 1.
// Serials outside 0 to 16777215 and outputs outside 0 to 8 become 0, while the oversized positions
// give -1 for ring and index and 1 for layer. The filter flag is off for 0, with or without a
// blank before it, and on for the other texts, even an empty one. Blanks before a key and a tab
// inside it are dropped, but a blank before the colon makes the key unknown.
INSTANTIATE_TEST_SUITE_P (Lines, Values, ::testing::Values (
    ValueCase { "DBM_Filter:1", "dbm", "1" },
    ValueCase { "DBM_Filter:yes", "dbm", "1" },
    ValueCase { "DBM_Filter:", "dbm", "1" },
    ValueCase { "DBM_Filter:0", "dbm", "0" },
    ValueCase { "DBM_Filter: 0", "dbm", "0" },
    ValueCase { "Serial:2000001", "serial", "2000001" },
    ValueCase { "Serial:  2000001 (left)", "serial", "2000001" },
    ValueCase { "Serial:abc", "serial", "0" },
    ValueCase { "Serial:16777215", "serial", "16777215" },
    ValueCase { "Serial:16777216", "serial", "0" },
    ValueCase { "Serial:-5", "serial", "0" },
    ValueCase { "Serial:99999999999999999999999", "serial", "0" },
    ValueCase { "QJ_Output:8", "qj", "8" },
    ValueCase { "QJ_Output:9", "qj", "0" },
    ValueCase { "QJ_Output:-1", "qj", "0" },
    ValueCase { "XPos:3.7", "ring", "3" },
    ValueCase { "XPos:-1", "ring", "-1" },
    ValueCase { "XPos:2147483648", "ring", "-1" },
    ValueCase { "YPos:-99999999999999999999", "index", "-1" },
    ValueCase { "YPos:1e3", "index", "1" },
    ValueCase { "ZPos:nan", "layer", "0" },
    ValueCase { "ZPos:4294967297", "layer", "1" },
    ValueCase { "\t Name: Left: front ", "name", "Left: front " },
    ValueCase { "Na\tme:Left", "name", "Left" },
    ValueCase { "Name :Left", "name", "" },
    ValueCase { "Model", "model", "" },
    ValueCase { "Uniq_ID:ab:cd", "uniq", "ab:cd" }));

TEST (SpeakerNodeBlock, OutOfRangeNumbersAreLogged)
{
    LogCapture log;
    SpeakerNode node;
    ASSERT_TRUE (Read (node, "Serial:16777216\r\nData_End:\r\n"));
    // The message quotes the text as it stood in the block, since the node itself only keeps the
    // replacement value 0.
    EXPECT_TRUE (log.Contains ("Serial \"16777216\" is out of range"));
}

TEST (SpeakerNodeBlock, SineToneFlagIsWrittenNotRead)
{
    SpeakerNode node;
    ASSERT_TRUE (Read (node, "SineTone_Supported:1\r\nData_End:\r\n"));
    // A 1 in the block must not switch the flag on, although the writer puts out a line for it.
    EXPECT_FALSE (node.IsSineToneSupported());
}

TEST (SpeakerNodeBlock, BlockWithoutEndLineKeepsWhatWasRead)
{
    SpeakerNode node;
    // False means that no end line was found, not that the node is unchanged: the lines read
    // before the end of the stream have already been applied.
    EXPECT_FALSE (Read (node, "Model:K203A\r\nSerial:77\r\nName:Left"));
    EXPECT_EQ (node.GetModel(), "K203A");
    EXPECT_EQ (node.GetSerial(), 77);
    EXPECT_EQ (node.GetName(), "Left") << "the last line needs no line end";
    EXPECT_FALSE (Read (node, ""));
}

TEST (SpeakerNodeBlock, ReadingStopsAtItsEndLine)
{
    // Two blocks in a row, with the line endings other editors leave.
    const std::string text = "Model:K201A\rSerial:1\rData_End: \r \rModel:K203A\nSerial:2\nData_End: \n \n";
    // Both nodes read from the same stream. The first read must stop at its own end line, or it
    // would swallow the model and serial of the second block.
    juce::MemoryInputStream in (text.data(), text.size(), false);
    SpeakerNode first, second;
    ASSERT_TRUE (first.ReadSetupBlock (in));
    ASSERT_TRUE (second.ReadSetupBlock (in));
    EXPECT_EQ (first.GetModel() + "/" + juce::String (first.GetSerial()), "K201A/1");
    EXPECT_EQ (second.GetModel() + "/" + juce::String (second.GetSerial()), "K203A/2");
    // Nothing but a blank line can be left now, and that is not a block.
    EXPECT_FALSE (second.ReadSetupBlock (in));
}

// Random bytes could spell the end key by chance. The loop below turns the underscore of each
// match, at offset 4, into a dash, so "Data_End" becomes "Data-End" and cannot close the block.
TEST (SpeakerNodeBlock, GarbageNeverEndsABlock)
{
    std::string garbage;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (4);
    for (int i = 0; i < 20000; ++i)
        garbage += (char) random.nextInt (256);
    // No end line: the whole stream is read and the block is refused.
    for (auto at = garbage.find ("Data_End"); at != std::string::npos; at = garbage.find ("Data_End"))
        garbage[at + 4] = '-';
    SpeakerNode node;
    EXPECT_FALSE (Read (node, garbage));

    // Invalid UTF-8 is taken as Latin-1 and kept.
    ASSERT_TRUE (Read (node, "Name:B\xfchne\r\nData_End:\r\n"));
    // Byte FC is not valid UTF-8 at this place. In Latin-1 it is U+00FC, which UTF-8 writes as C3
    // BC.
    EXPECT_EQ (node.GetName(), juce::String::fromUTF8 ("B\xc3\xbchne"));
}

TEST (SpeakerNodeBlock, RefusingStreamFailsTheWrite)
{
    // Refuses each write, so WriteSetupBlock has to pass the stream's answer on instead of
    // reporting success.
    struct FullStream final : juce::OutputStream
    {
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return 0; }
        bool write (const void*, size_t) override { return false; }
    } full;
    SpeakerNode node;
    EXPECT_FALSE (node.WriteSetupBlock (full));
}

} // namespace
