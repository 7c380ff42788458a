/*
 * Checks the adapter device object against a virtual adapter on a simulated bus, comparing its
 * return values and the exact requests it sends. A typical test connects a bench, clears the
 * request log so that the connect traffic drops out, issues a command and reads the log again. The
 * order of set-up matters: values that connecting must see are put on the virtual adapter before
 * Connect, while refusals aimed at a later command are set after it.
 */
#include "AdapterDeviceTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

TEST (AdapterDeviceIdentity, ConnectReadsIdentityBarcodeAndMicrophoneSerial)
{
    AdapterBench bench;
    bench.bus.adapter.microphone.serial = "M20417";
    bench.bus.adapter.barcode = "TQXAW2100042";
    ASSERT_TRUE (bench.Connect());

    // Each string is the bus address, the command and its data in hex. Address 01 is the adapter;
    // 39 asks for the identity, 19 for the barcode and 51 for the microphone serial.
    EXPECT_EQ (bench.bus.Requests(), (std::vector<std::string> { "01 39", "01 19 01", "01 51 82" }));
    auto& a = bench.adapter;
    EXPECT_EQ (a.GetModel(), "TQX Adapter");
    EXPECT_EQ (a.GetType(), "T");
    EXPECT_EQ (a.GetHardwareVersion(), "0.0.0");
    EXPECT_EQ (a.GetMicroVersion(), "1.2.1.4167");
    EXPECT_EQ (a.GetDspVersion(), "4167");
    EXPECT_EQ (a.GetDescriptor(), "TQX Adapter T 0.0.0 1.2.1.4167 4167");
    EXPECT_EQ (a.GetBarcode(), "TQXAW2100042");
    EXPECT_EQ (a.GetMicSerial(), "M20417");
    EXPECT_EQ (a.GetName(), "TQX Adapter");
}

TEST (AdapterDeviceIdentity, ConnectFalseReadsButStaysOffline)
{
    AdapterBench bench;
    bench.adapter.Connect (false);
    EXPECT_FALSE (bench.adapter.IsOnline());
    EXPECT_EQ (bench.adapter.GetDspVersion(), "4167");

    bench.bus.network.ClearLogs();
    // 000000 stands for a failed read, so a caller gets six characters even when the adapter was
    // not asked.
    EXPECT_EQ (bench.adapter.ReadMicSerial(), "000000");
    EXPECT_FALSE (bench.adapter.Ping());
    EXPECT_TRUE (bench.bus.Requests().empty()) << "an offline adapter is not asked";
}

TEST (AdapterDeviceIdentity, ConnectNeedsIdentityAndBarcode)
{
    // A refused identity (0x39) or barcode (0x19) keeps the device offline, but a refused
    // microphone serial (0x51) does not.
    struct { uint8_t refused; bool online; } cases[] { { 0x39, false }, { 0x19, false }, { 0x51, true } };
    for (const auto& c : cases)
    {
        AdapterBench bench;
        bench.bus.adapter.refusedCommands = { c.refused };
        EXPECT_EQ (bench.Connect(), c.online) << (int) c.refused;
    }

    AdapterBench unplugged;
    unplugged.bus.adapter.silent = true;
    EXPECT_FALSE (unplugged.Connect());
}

// The limit is exclusive: 2704 still counts as old and 2705 is the first new build. A device that
// never connected has no build to compare and answers false.
TEST (AdapterDeviceIdentity, NewFirmwareAfterBuild2704)
{
    struct { int build; bool isNew; } cases[] { { 2704, false }, { 2705, true }, { 1000, false }, { 4167, true } };
    for (const auto& c : cases)
    {
        AdapterBench bench;
        bench.bus.adapter.firmwareBuild = c.build;
        ASSERT_TRUE (bench.Connect());
        EXPECT_EQ (bench.adapter.IsNewFirmware(), c.isNew) << c.build;
    }

    AdapterDevice neverConnected;
    EXPECT_FALSE (neverConnected.IsNewFirmware());
}

TEST (AdapterDeviceIdentity, FirmwareCheckUsesTheBuild)
{
    AdapterBench bench;
    // One below the 4167 that the virtual adapter reports by default.
    bench.bus.adapter.firmwareBuild = 4166;
    ASSERT_TRUE (bench.Connect());
    juce::String status;
    EXPECT_EQ (bench.adapter.CheckFirmwareUpdate (status), 1);
    EXPECT_EQ (status, "Update available.");
}

TEST (AdapterDeviceIdentity, OverlongBarcodeKeepsItsFirst99Characters)
{
    LogCapture log;
    AdapterBench bench;
    // The change of letter marks the cut: a single B in the result would mean that more than 99
    // characters were kept.
    bench.bus.adapter.barcode = std::string (99, 'A') + std::string (21, 'B');
    ASSERT_TRUE (bench.Connect());
    EXPECT_EQ (bench.adapter.GetBarcode(), juce::String::repeatedString ("A", 99));
    EXPECT_TRUE (log.Contains ("a barcode of 120 characters"));
}

//==============================================================================
struct SerialCase
{
    const char* what;
    std::string onAdapter;
    // What ReadMicSerial hands back: the serial itself, or 000000 when the reply has the wrong
    // length.
    const char* returned;
    // What GetMicSerial gives afterwards; a failed read leaves the serial from the connect in
    // place.
    const char* kept;
};

// Connects with OLD001 and then changes the serial on the adapter, so that the value returned by
// the second read and the value kept can be told apart.
class MicrophoneSerialRead : public ::testing::TestWithParam<SerialCase> {};

TEST_P (MicrophoneSerialRead, TakesOnlySixCharacters)
{
    AdapterBench bench;
    bench.bus.adapter.microphone.serial = "OLD001";
    ASSERT_TRUE (bench.Connect());
    bench.bus.adapter.microphone.serial = GetParam().onAdapter;
    EXPECT_EQ (bench.adapter.ReadMicSerial(), GetParam().returned);
    EXPECT_EQ (bench.adapter.GetMicSerial(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P (Replies, MicrophoneSerialRead, ::testing::Values (
    SerialCase { "six", "M20417", "M20417", "M20417" },
    SerialCase { "five", "M2041", "000000", "OLD001" },       // reply of 10 bytes
    SerialCase { "seven", "M204177", "000000", "OLD001" },    // reply of 12 bytes
    SerialCase { "none", "", "000000", "OLD001" }),
    [] (const auto& info) { return std::string (info.param.what); });

// The length is checked before anything is sent, so five or seven characters leave the bus quiet.
// A valid serial goes out as its ASCII codes after 51 02, and command 33 then commits it.
TEST (MicrophoneSerialWrite, SixCharactersThenCommit)
{
    AdapterBench bench;
    ASSERT_TRUE (bench.Connect());
    bench.bus.network.ClearLogs();

    EXPECT_FALSE (bench.adapter.WriteMicSerial ("ABC12"));
    EXPECT_FALSE (bench.adapter.WriteMicSerial ("ABC1234"));
    EXPECT_TRUE (bench.bus.Requests().empty());

    EXPECT_TRUE (bench.adapter.WriteMicSerial ("ABC123"));
    EXPECT_EQ (bench.bus.Requests(), (std::vector<std::string> { "01 51 02 41 42 43 31 32 33", "01 33 00" }));
    EXPECT_EQ (bench.bus.adapter.microphone.serial, "ABC123");
    EXPECT_EQ (bench.bus.adapter.settingsCommits, 1);
    EXPECT_EQ (bench.adapter.GetMicSerial(), "ABC123");
    // Asks the adapter again, so this confirms the stored serial and not just the copy held by the
    // device object.
    EXPECT_EQ (bench.adapter.ReadMicSerial(), "ABC123");
}

// Write and commit must both be accepted. A refused write ends the call after one request, and a
// refused commit leaves the held serial as it was.
TEST (MicrophoneSerialWrite, RefusedWriteOrCommitFails)
{
    AdapterBench refusedWrite;
    ASSERT_TRUE (refusedWrite.Connect());
    refusedWrite.bus.adapter.refusedCommands = { 0x51 };
    refusedWrite.bus.network.ClearLogs();
    EXPECT_FALSE (refusedWrite.adapter.WriteMicSerial ("ABC123"));
    EXPECT_EQ (refusedWrite.bus.Requests().size(), 1u) << "no commit after a refused write";

    AdapterBench refusedCommit;
    refusedCommit.bus.adapter.microphone.serial = "OLD001";
    ASSERT_TRUE (refusedCommit.Connect());
    refusedCommit.bus.adapter.refusedCommands = { 0x33 };
    EXPECT_FALSE (refusedCommit.adapter.WriteMicSerial ("ABC123"));
    EXPECT_EQ (refusedCommit.adapter.GetMicSerial(), "OLD001");
}

//==============================================================================
struct StartupCase
{
    double dB;
    const char* request;
};

class AdapterStartupLevel : public ::testing::TestWithParam<StartupCase> {};

TEST_P (AdapterStartupLevel, SendsTheGainThenCommits)
{
    AdapterBench bench;
    ASSERT_TRUE (bench.Connect());
    bench.bus.network.ClearLogs();
    EXPECT_TRUE (bench.adapter.SetStartupLevel (GetParam().dB));
    EXPECT_EQ (bench.bus.Requests(), (std::vector<std::string> { GetParam().request, "01 33 00" }));
    EXPECT_EQ (bench.bus.adapter.settingsCommits, 1);
}

// The last three bytes are 10^(dB/20) times 0x7FFFFF with the fraction dropped. For -20 dB that is
// 0.1 * 8388607 = 838860.7, so 838860 or 0C CC CC. At 3 dB the factor is about 1.41 and the value
// passes 7F FF FF.
INSTANTIATE_TEST_SUITE_P (Levels, AdapterStartupLevel, ::testing::Values (
    StartupCase { -6.0, "01 10 01 05 40 26 E6" },
    StartupCase { 0.0, "01 10 01 05 7F FF FF" },
    StartupCase { -20.0, "01 10 01 05 0C CC CC" },
    StartupCase { 3.0, "01 10 01 05 B4 CE 06" }),       // above 0 dB is not limited
    [] (const auto& info) { return "level" + std::to_string (info.index); });

// The refused gain ends the call, so the log holds the 10 request and no 33 after it.
TEST (AdapterCommands, RefusedStartupLevelIsNotCommitted)
{
    AdapterBench bench;
    ASSERT_TRUE (bench.Connect());
    bench.bus.adapter.refusedCommands = { 0x10 };
    bench.bus.network.ClearLogs();
    EXPECT_FALSE (bench.adapter.SetStartupLevel (-6.0));
    EXPECT_EQ (bench.bus.Requests().size(), 1u);
}

// Unlike the startup level, the indicator bits go out in a single request with no commit behind
// it.
TEST (AdapterCommands, IndicatorBits)
{
    AdapterBench bench;
    ASSERT_TRUE (bench.Connect());
    bench.bus.network.ClearLogs();
    EXPECT_TRUE (bench.adapter.SendIndicatorBits (0x05));
    EXPECT_EQ (bench.bus.Requests(), std::vector<std::string> { "01 2B 05" });
    EXPECT_EQ (bench.bus.adapter.indicatorBits, 0x05);

    bench.bus.adapter.refusedCommands = { 0x2B };
    EXPECT_FALSE (bench.adapter.SendIndicatorBits (0x01));
}

TEST (AdapterCommands, OfflineAdapterIsNotAsked)
{
    AdapterBench bench;
    bench.adapter.Connect (false);
    bench.bus.network.ClearLogs();

    EXPECT_FALSE (bench.adapter.WriteMicSerial ("ABC123"));
    EXPECT_FALSE (bench.adapter.CommitSettings());
    EXPECT_FALSE (bench.adapter.SetStartupLevel (-6.0));
    EXPECT_FALSE (bench.adapter.SendIndicatorBits (1));
    EXPECT_EQ (bench.adapter.ReadMicSerial(), "000000");
    EXPECT_TRUE (bench.bus.Requests().empty());

    // This device was never given an engine, so there is no bus to ask and each call has to report
    // failure by itself.
    AdapterDevice withoutBusMaster;
    EXPECT_FALSE (withoutBusMaster.ReadInfo());
    EXPECT_FALSE (withoutBusMaster.ReadBarcode());
    EXPECT_FALSE (withoutBusMaster.Ping());
    EXPECT_FALSE (withoutBusMaster.CommitSettings());
}

}
