// The QJ monitor model: every request through its QJ subwoofer's address,
// naming the output it hangs on.
#include "SubwooferTestSupport.h"

#include "models/ModelFactory.h"
#include "sim/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using Requests = std::vector<std::string>;

// Drives the monitor model against a simulated subwoofer and compares the requests on the wire
// with what the device then plays. A request goes to the subwoofer's address and carries the
// output counted from 0, so output 3 travels as 02. A notch first asks for the sample rate, since
// its coefficients depend on it. Sent() returns the requests since its last call, so some tests
// call it once just to drop those of their setup. Nothing is sent without an output from 1 to 8 or
// while the subwoofer is not bound.
TEST (QJMonitorGen1, SerialStringNamesThePairAndTheSide)
{
    struct Case
    {
        int output;
        const char* name;
    };
    const Case cases[] = { { 1, "2000001_QJ_1A" }, { 2, "2000001_QJ_1B" }, { 4, "2000001_QJ_2B" },
                           { 5, "2000001_QJ_3A" }, { 8, "2000001_QJ_4B" } };
    for (const auto& c : cases)
    {
        QJMonitorGen1 m;
        m.SetSerial (2000001);
        m.SetQJOutput (c.output);
        EXPECT_EQ (m.GetSerialString(), c.name);
        EXPECT_EQ (m.GetQJOutput(), c.output);
    }
    // Without an output the same rule gives pair 0, and as 0 is even, side B.
    QJMonitorGen1 unset;
    unset.SetSerial (2000001);
    EXPECT_EQ (unset.GetSerialString(), "2000001_QJ_0B");
}

TEST (QJMonitorGen1, OutputsTheSubwooferDoesNotHaveAreRefused)
{
    QJMonitorGen1 m;
    m.SetQJOutput (3);
    LogCapture log;
    // The valid range is 1 to 8. 256 is tried because it would turn into 0 if it were cut to a
    // byte. Each refusal leaves the old output in place and logs one line.
    for (int output : { 0, 9, -1, 256 })
    {
        m.SetQJOutput (output);
        EXPECT_EQ (m.GetQJOutput(), 3) << output;
    }
    EXPECT_EQ (log.Lines().size(), 4);
}

TEST (QJMonitorGen1, AMonitorWithoutAnOutputSendsNothing)
{
    // A new monitor (output 0) and one a file gave an output the subwoofer does not have.
    for (const char* lines : { "", "QJ_Output:12\r\n" })
    {
        OnlineQJMonitor t (0);
        // An output read from the file skips the check in SetQJOutput, so 12 stays in the model
        // and the sending side has to catch it.
        t.Load (lines);
        LogCapture log;
        t.model.SetLevel (-6.0, false);
        EXPECT_FALSE (t.model.SetDelay (5.0, false));
        SetNotchTo (t.model, 0, 1000.0f, -6.0f, 2.0f);
        NotchOf (t.model, 1);
        EXPECT_FALSE (t.model.SetOutputMode (false, true, false, false, false, false, false, false, false, 0, 0));
        EXPECT_FALSE (t.model.PrepareMeasurement (0.0f, 0.0, true, false));
        t.model.SendAllSettings();
        EXPECT_TRUE (t.Sent().empty()) << lines;
        EXPECT_TRUE (log.Contains ("no such output"));

        // Stored all the same, and kept in the file as read.
        EXPECT_EQ (t.model.GetLevel(), -6.0);
        EXPECT_EQ (t.model.GetDelay(), 5.0);
        EXPECT_EQ (NotchOf (t.model, 0).frequency, 1000.0f);
        if (*lines != 0)
        {
            EXPECT_NE (SavedBlock (t.model).find ("\r\nQJ_Output:12\r\n"), std::string::npos);
        }
    }
}

// ---- level and delay --------------------------------------------------------------------

TEST (QJMonitorGen1, LevelIsLimitedBeforeTheGroupOffsetIsAdded)
{
    struct Case
    {
        double db;
        float groupSensitivity;
        const char* gain;
    };
    // The gain is 10^(dB/20) * 8388607 cut to a whole number, so -6 dB gives 4204262, or 40 26 E6.
    // The level is first limited to -120..0 dB and then the offset is added: 4 dB with -5 becomes
    // 0 - 5 = -5 dB, not -1 dB. The sum is not limited again, so -118 with -5 goes out as -123 dB,
    // which is 5 and not the 8 of -120 dB.
    const Case cases[] = { { -6.0, 0.0f, "40 26 E6" }, { -130.0, 0.0f, "00 00 08" }, { -118.0, -5.0f, "00 00 05" },
                           { 4.0, 0.0f, "7F FF FF" }, { 4.0, -5.0f, "47 FA CC" } };
    for (const auto& c : cases)
    {
        OnlineQJMonitor t (3);
        // The cast to int writes the offset as -5, where a float would give -5.000000.
        t.Load ("Group_Sensitivity:" + std::to_string ((int) c.groupSensitivity) + "\r\n");
        t.model.SetLevel (c.db, false);
        EXPECT_EQ (t.model.GetLevel(), c.db) << "stored as given";
        EXPECT_EQ (t.Sent(), (Requests { std::string ("05 10 0A 02 ") + c.gain })) << c.db;
    }
}

TEST (QJMonitorGen1, DelayIsAtMost41Milliseconds)
{
    OnlineQJMonitor t (2);
    EXPECT_TRUE (t.model.SetDelay (50.0, false));
    EXPECT_EQ (t.model.GetDelay(), 41.0);
    // Delays travel as samples at 48 per millisecond: 41 ms is 1968, or 07 B0.
    EXPECT_EQ (t.Sent(), (Requests { "05 10 0B 01 00 07 B0" }));
    EXPECT_EQ (t.model.GetDelayHeadroom(), 0);

    // With true as second argument the delay is played but not stored, so the model still reports
    // 41 ms.
    EXPECT_TRUE (t.model.SetDelay (2.5, true));
    EXPECT_EQ (t.model.GetDelay(), 41.0);
    EXPECT_EQ (t.Sent(), (Requests { "05 10 0B 01 00 00 78" }));
    EXPECT_NEAR (t.device.OutputDelayMs (2), 2.5, 1e-9);

    t.model.SetDelay (10.6, false);
    // The headroom is given in whole milliseconds: 41 - 10.6 = 30.4 becomes 30.
    EXPECT_EQ (t.model.GetDelayHeadroom(), 30);
    t.Sent();
    t.model.SetVideoDelay (35, false);
    EXPECT_EQ (t.Sent(), (Requests { "05 10 0B 01 00 07 B0" })) << "10.6 + 35 ms is limited too";
    EXPECT_EQ (t.model.GetVideoDelay(), 35);
}

TEST (QJMonitorGen1, EachOutputKeepsItsOwnLevelAndDelay)
{
    OnlineQJMonitor left (1);
    QJMonitorGen1 right;
    // Both models share one engine and one address, so the output byte alone keeps them apart. The
    // engine belongs to left, which is declared first and therefore outlives right.
    right.SetEngine (left.bus.engine.get());
    right.SetSerial (OnlineQJMonitor::kSerial);
    right.SetBusAddress (OnlineQJMonitor::kAddress);
    right.SetQJOutput (2);

    left.model.SetLevel (-10.0, false);
    right.SetLevel (-6.0, false);
    right.SetDelay (1.0, false);
    EXPECT_EQ (left.Sent(), (Requests { "05 10 0A 00 28 7A 26", "05 10 0A 01 40 26 E6", "05 10 0B 01 00 00 30" }));
    EXPECT_NEAR (left.device.OutputLevelDb (1), -10.0, 0.001);
    EXPECT_NEAR (left.device.OutputLevelDb (2), -6.0, 0.001);
    EXPECT_EQ (left.device.OutputDelayMs (1), 0.0);
    EXPECT_EQ (left.device.OutputDelayMs (2), 1.0);
}

// ---- notches -----------------------------------------------------------------------------

TEST (QJMonitorGen1, NotchAsksTheSubwooferForItsRateAndNamesOutputAndNotch)
{
    OnlineQJMonitor t (3);
    SetNotchTo (t.model, 0, 1000.0f, -6.0f, 2.0f);
    // The last byte of the rate request packs two numbers: the notch counted from 1 in the high
    // half and the output counted from 0 in the low half. Notch 1 of output 3 is 12, and notch 2
    // of output 8 is 27.
    EXPECT_EQ (t.Sent(), (Requests { "05 10 8D 12",
                                     "05 10 0D 12 81 18 57 00 BB 80 20 13 73 77 E2 93 10 B5 14 2C D9 B9" }));
    EXPECT_EQ (t.model.GetSampleRateWord (0), 48000);
    const auto played = t.device.OutputNotchAt (3, 0);
    EXPECT_NEAR (played.frequency, 1000.0, 0.1);
    EXPECT_NEAR (played.gainDb, -6.0, 0.01);
    EXPECT_NEAR (played.q, 2.0, 0.01);

    // Notch 2 of output 8.
    OnlineQJMonitor last (8);
    SetNotchTo (last.model, 1, 200.0f, 3.0f, 1.0f);
    const auto sent = last.Sent();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0], "05 10 8D 27");
    // The first 11 characters are the four bytes that name the request and its target. The
    // coefficients behind them are checked through what the device plays.
    EXPECT_EQ (sent[1].substr (0, 11), "05 10 0D 27");
    EXPECT_NEAR (last.device.OutputNotchAt (8, 1).gainDb, 3.0, 0.01) << "the monitor's notches may boost";
}

TEST (QJMonitorGen1, ARefusedRateReadStoresTheNotchAndAsksAgainNextTime)
{
    OnlineQJMonitor t (3);
    t.device.RefuseRequests (0x10, 0x8D);
    SetNotchTo (t.model, 1, 300.0f, -4.0f, 3.0f);
    // The rate request is the only traffic: without a rate no coefficients can be worked out. The
    // rate word stays 0, which makes the next call ask again.
    EXPECT_EQ (t.Sent(), (Requests { "05 10 8D 22" }));
    EXPECT_EQ (NotchOf (t.model, 1).frequency, 300.0f);
    EXPECT_EQ (t.model.GetSampleRateWord (1), 0);
    t.Sent();

    t.device.AcceptAllRequests();
    // A rate other than the usual 48000 shows that the coefficients follow the answer: worked out
    // for the wrong rate, the notch would not sit at 300 Hz.
    t.device.reportedOutputSampleRate = 44100;
    SetNotchTo (t.model, 1, 300.0f, -4.0f, 3.0f);
    const auto sent = t.Sent();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0], "05 10 8D 22");
    EXPECT_EQ (t.model.GetSampleRateWord (1), 44100);
    EXPECT_NEAR (t.device.OutputNotchAt (3, 1).frequency, 300.0, 0.1);
}

TEST (QJMonitorGen1, NotchesThatCannotBePlayedAreRefusedWithoutTouchingTheWire)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int index;
        float frequency, gain, q;
    };
    OnlineQJMonitor t (3);
    // The valid indices are 0 and 1, so the first two rows lie just outside on either side. A Q of
    // 0 is refused here, while one from the file is replaced by 1.
    for (const auto& c : { Case { -1, 60, -3, 2 }, Case { 2, 60, -3, 2 }, Case { 0, 60, -3, 0 }, Case { 0, nan, -3, 2 } })
    {
        float f = c.frequency, g = c.gain, q = c.q;
        t.model.SetNotch (c.index, f, g, q, false);
        EXPECT_TRUE (t.Sent().empty()) << c.index;
    }
    EXPECT_EQ (NotchOf (t.model, 0).frequency, 100.0f);
}

TEST (QJMonitorGen1, FiltersListTwoNotches)
{
    OnlineQJMonitor t (3);
    SetNotchTo (t.model, 1, 250.0f, -5.0f, 4.0f);
    const auto filters = t.model.GetFilters();
    ASSERT_EQ (filters.size(), 2u);
    EXPECT_EQ (filters[0].index, 0);
    EXPECT_EQ (filters[1].index, 1);
    EXPECT_EQ (filters[1].sampleRate, 48000.0);
    EXPECT_NEAR (filters[1].GetResponseDb (250.0f), -5.0f, 0.01f);

    const auto editor = t.model.GetEditorFilters();
    ASSERT_EQ (editor.size(), 2u);
    // The editor's list numbers its entries from 1 and does not follow the model's order: its
    // second entry is the untouched notch at 100 Hz, although the model's second notch was set to
    // 250 Hz.
    EXPECT_EQ (editor[0].index, 1);
    EXPECT_EQ (editor[1].index, 2);
    EXPECT_EQ (editor[1].frequency, 100.0);
}

// ---- signal modes and measurement ------------------------------------------------------------

TEST (QJMonitorGen1, SignalModesNameTheOutputsChannel)
{
    struct Case
    {
        bool m2, m4;
        int level, tone;
        const char* sent;
    };
    // The channel is one bit in a mask: output 3 is bit 2, hence the 04. With all modes off the
    // mask is 00.
    const Case cases[] = {
        { true, false, 0, 0, "05 05 02 40 00 04 7F FF FF" },
        { false, false, 0, 0, "05 05 00 40 00 00 0A 2A DA 00 00 00" },
        { false, true, -120, 80, "05 05 00 40 00 04 00 00 06 00 55 C9" },
    };
    for (const auto& c : cases)
    {
        OnlineQJMonitor t (3);
        EXPECT_TRUE (t.model.SetOutputMode (false, c.m2, false, c.m4, false, false, false, false, false, c.level, c.tone));
        EXPECT_EQ (t.Sent(), (Requests { c.sent }));
    }

    OnlineQJMonitor t (3);
    EXPECT_TRUE (t.model.SetReferenceSignal (true));
    EXPECT_TRUE (t.model.SetReferenceSignal (false));
    EXPECT_EQ (t.Sent(), (Requests { "05 05 02 40 00 04 7F FF FF", "05 05 00 40 00 00 0A 2A DA 00 00 00" }));
}

TEST (QJMonitorGen1, TheAlignmentSignalGoesOutTwiceAndTheSecondReplyCounts)
{
    SimBus bus;
    int signalModes = 0;
    // Answers signal mode requests alone, the first with 09 and later ones with 0A, so the test
    // can tell which of the two replies decides the result.
    bus.network.Add<ScriptedDevice> (0x05, [&signalModes] (const KNetRequestFrame& r) -> std::optional<KNetReplyFrame>
    {
        if (r.command != 0x05)
            return std::nullopt;
        ++signalModes;
        return KNetReplyFrame { (uint8_t) (signalModes == 1 ? 0x09 : 0x0A), {} };
    });
    ASSERT_TRUE (bus.OpenLink());
    // The serial entered for this address must be the one the model gets below, otherwise the
    // model counts as offline and sends nothing.
    bus.engine->SetAddressTableEntry (0x05, 2500201);
    QJMonitorGen1 m;
    m.SetEngine (bus.engine.get());
    m.SetSerial (2500201);
    m.SetBusAddress (0x05);
    m.SetQJOutput (3);
    bus.network.ClearLogs();

    EXPECT_FALSE (m.SetOutputMode (true, false, false, false, false, false, false, false, false, 0, 0));
    EXPECT_EQ (signalModes, 2);
    const auto requests = bus.Requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0], requests[1]);
    EXPECT_EQ (requests[0], "05 05 02 40 00 04 7F FF FF");
}

TEST (QJMonitorGen1, MeasurementSilencesTheOutputsThenPlaysOnTheMonitorsChannel)
{
    OnlineQJMonitor t (3);
    SetNotchTo (t.model, 0, 1000.0f, -6.0f, 2.0f);
    t.model.SetLevel (-8.0, false);
    t.Sent();

    const double before = t.bus.clock.NowMs();
    EXPECT_TRUE (t.model.PrepareMeasurement (-20.0f, 0.0, true, true));
    // The time is the simulated clock's, so the wait of at least 200 ms can be checked exactly.
    EXPECT_GE (t.bus.clock.NowMs() - before, 200.0);
    const auto sent = t.Sent();
    const Requests tail { "05 2D 01", "FF 1F 00 00 02", "05 05 00 40 00 04 00 00 06 00 55 C9", "FF 1F 0C CC CC",
                          "05 05 05 40 00 04 7F FF FF" };
    // The size is checked first because the next line steps back from the end by the length of
    // tail.
    ASSERT_GE (sent.size(), tail.size());
    EXPECT_EQ (Requests (sent.end() - (long) tail.size(), sent.end()), tail);
    // The bypass before: no delay, 0 dB and a flat notch on this output.
    EXPECT_EQ (sent[0], "05 10 0B 02 00 00 00");
    // The level goes to 0 dB on the wire only; the model keeps its -8 dB, as checked below.
    EXPECT_EQ (sent[1], "05 10 0A 02 7F FF FF");
    EXPECT_TRUE (t.device.OutputNotchAt (3, 0).flat);
    EXPECT_EQ (t.model.GetLevel(), -8.0);
    EXPECT_EQ (t.device.GetCaptureRequests(), 1);
}

TEST (QJMonitorGen1, SendAllSettingsSendsDelayLevelAndNotchesOnly)
{
    OnlineQJMonitor t (5);
    t.Load ("Level_Sensitivity:-3\r\nTime-of-flight_Compensation:2\r\nNotch:2\r\nFrequency:150\r\nGain:-4\r\nQ_Value:0\r\nSR:48000\r\n");
    t.model.SendAllSettings();
    const auto sent = t.Sent();
    // The rates are not kept in the file: each notch asks for its rate first.
    ASSERT_EQ (sent.size(), 6u);
    EXPECT_EQ (sent[0], "05 10 0B 04 00 00 60");
    EXPECT_EQ (sent[1], "05 10 0A 04 5A 9D F6");
    EXPECT_EQ (sent[2], "05 10 8D 14");
    EXPECT_EQ (sent[3].substr (0, 11), "05 10 0D 14");
    EXPECT_EQ (sent[4], "05 10 8D 24");
    EXPECT_EQ (sent[5].substr (0, 11), "05 10 0D 24");
    EXPECT_NEAR (t.device.OutputNotchAt (5, 1).q, 1.0, 0.01) << "a Q of 0 from the file is played and kept as 1";
    EXPECT_EQ (NotchOf (t.model, 1).q, 1.0f);
}

TEST (QJMonitorGen1, NoMemoryNoStatusNoCrossover)
{
    OnlineQJMonitor t (3);
    EXPECT_TRUE (t.model.StoreSettings());
    EXPECT_TRUE (t.model.StoreDefaults());
    EXPECT_TRUE (t.model.SendReset());
    EXPECT_FALSE (t.model.IsStoredSwitchOn());
    EXPECT_FALSE (t.model.SetStartupLevel (-6.0));
    EXPECT_FALSE (t.model.SetCrossover (100, false));
    // The monitor has no crossover, so the call must leave the caller's value as it was; 77 is
    // there to show a change.
    int hz = 77;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 77);
    EXPECT_TRUE (t.Sent().empty());

    EXPECT_TRUE (t.model.StoreSettingsWithLevelOffset (0.0f, -2.0f));
    // Storing with an offset has no memory to write to, so it comes down to sending the level: 0
    // dB with -2 gives 6663307, or 65 AC 8B.
    EXPECT_EQ (t.Sent(), (Requests { "05 10 0A 02 65 AC 8B" }));

    t.GoOffline();
    EXPECT_FALSE (t.model.StoreSettings());
    EXPECT_FALSE (t.model.StoreSettingsWithLevelOffset (0.0f, -2.0f));
}

TEST (QJMonitorGen1, OnlineExactlyWhileItsSubwooferIsBound)
{
    OnlineQJMonitor t (3);
    EXPECT_TRUE (t.model.IsOnline());
    // Another serial at the same address means another device, so the level set below must not
    // reach it.
    t.bus.engine->SetAddressTableEntry (OnlineQJMonitor::kAddress, 1234);
    EXPECT_FALSE (t.model.IsOnline());
    t.model.SetLevel (-3.0, false);
    EXPECT_TRUE (t.Sent().empty());
}

} // namespace
