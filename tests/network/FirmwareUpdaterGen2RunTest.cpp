/*
 * Runs the firmware updater against a scripted device on a simulated bus and judges it by the
 * request log, the progress reports and the simulated clock. UpdateBench wires these together. A
 * test adds an image, calls Init, which fails without one, and then calls Run. A run sends one
 * header request, waits while broadcasts go out, and then sends the image in data packets. The
 * device reads the bench's fields as requests arrive, so a test can set up a refusal after
 * construction or move the device in the middle of an upload.
 */
#include "FirmwareUpdaterGen2TestSupport.h"

#include "sim/ScriptedDevice.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

constexpr const char* kImage = "test_image_bin";

// Header and data requests share command 0x15 and the payload byte 0x2F, so the second payload
// byte tells them apart: 0x02 announces an image, 0x03 carries a piece of it.
bool IsHeader (const KNetRequestFrame& r) { return r.command == 0x15 && r.PayloadByte (0) == 0x2F && r.PayloadByte (1) == 0x02; }
bool IsData (const KNetRequestFrame& r) { return r.command == 0x15 && r.PayloadByte (0) == 0x2F && r.PayloadByte (1) == 0x03; }

// An updater bound to a scripted device at a bus address the test can move.
struct UpdateBench
{
    SimBus bus;
    TestImages images;
    RecordedProgress progress;
    FirmwareUpdaterGen2 updater;
    // Read by both the updater's address callback and the device's handler, so one assignment
    // moves the two together.
    std::atomic<int> address { 2 };

    // Which requests the device refuses.
    bool refuseHeader = false;
    // Zero-based index of the data packet answered with 0x0A. The default of -1 matches no packet,
    // because counting starts at 0.
    int refusePacket = -1;
    // Not reset between runs: a second upload on the same bench goes on counting where the first
    // stopped.
    int packetsSeen = 0;
    // Called before the reply is returned. An address changed here applies from the next packet
    // on, while the current one still gets its answer.
    std::function<void (int packet)> onPacket;

    UpdateBench()
    {
        bus.OpenLink();
        updater.SetImageLookup (images.Lookup());
        // The handler compares addresses itself, which lets the device move during a run. It
        // captures this, so the bench must stay where it was constructed.
        bus.network.Add<ScriptedDevice> (0, [this] (const KNetRequestFrame& r) -> std::optional<KNetReplyFrame> {
            // No reply at all for other addresses and commands, which includes the FF 04
            // broadcasts sent during the pause.
            if (r.address != address.load() || r.command != 0x15)
                return std::nullopt;
            // 0x0A makes the updater report a refusal, 0x09 lets it go on.
            if (IsHeader (r))
                return KNetReplyFrame { (uint8_t) (refuseHeader ? 0x0A : 0x09), {} };
            // Counted before the refusal check, so a refused packet is included. Anything with
            // command 0x15 that is not a header lands here.
            const int packet = packetsSeen++;
            if (onPacket)
                onPacket (packet);
            return KNetReplyFrame { (uint8_t) (packet == refusePacket ? 0x0A : 0x09), {} };
        }, true);
    }

    bool Init (const char* name = kImage)
    {
        // The address goes in as a function, not as a number, so the updater can ask for it again
        // during the upload.
        return updater.Init ([this] { return address.load(); }, name, bus.engine.get(), &progress);
    }

    // Sizes in image bytes, before escaping and without the two leading payload bytes. The log is
    // never cleared, so after two runs the packets of both are listed.
    std::vector<size_t> PacketSizes() const
    {
        std::vector<size_t> sizes;
        for (auto& p : DataPackets (bus.network.GetRequestLog()))
            sizes.push_back (p.size());
        return sizes;
    }
};

//==============================================================================
struct PacketCase
{
    const char* what;
    std::vector<uint8_t> image;
    // Expected image bytes per packet, counted before escaping.
    std::vector<size_t> packets;
};

std::vector<uint8_t> Filled (size_t count, uint8_t value) { return std::vector<uint8_t> (count, value); }

// Takes the vector by value, so the caller's copy stays as it was. The index is not checked and
// must lie inside the image.
std::vector<uint8_t> With (std::vector<uint8_t> bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

class DataPacketSizes : public ::testing::TestWithParam<PacketCase> {};

// A packet closes once its escaped size reaches 115, where 0x7E and 0x7D count as two bytes each.
// A two-byte escape at the end can therefore bring it to 116.
TEST_P (DataPacketSizes, CarryAtMost115EscapedBytes)
{
    UpdateBench bench;
    bench.images.Add (kImage, GetParam().image);
    ASSERT_TRUE (bench.Init());
    EXPECT_TRUE (bench.updater.Run());

    EXPECT_EQ (bench.PacketSizes(), GetParam().packets);

    std::vector<uint8_t> sent;
    for (auto& p : DataPackets (bench.bus.network.GetRequestLog()))
        sent.insert (sent.end(), p.begin(), p.end());
    EXPECT_EQ (sent, GetParam().image) << "the image arrives whole and in order";

    // Two reports of 63 bytes hold 126. With up to 116 escaped image bytes in a packet, 10 remain
    // for the rest of the frame.
    for (auto& r : bench.bus.network.GetRequestLog())
        EXPECT_LE (r.wireFrame.size(), 2u * 63u) << "every framed request fits two output reports";
}

// With one escape among the first bytes, 114 image bytes already make 115, so 300 splits into 114,
// 115 and 71. In all_escaped, 57 bytes make 114, still under the limit, so a 58th joins them and 2
// are left over.
INSTANTIATE_TEST_SUITE_P (Images, DataPacketSizes, ::testing::Values (
    PacketCase { "plain_300", Filled (300, 0x01), { 115, 115, 70 } },
    PacketCase { "end_flag_tenth", With (Filled (300, 0x01), 9, 0x7E), { 114, 115, 71 } },
    PacketCase { "escape_tenth", With (Filled (300, 0x01), 9, 0x7D), { 114, 115, 71 } },
    PacketCase { "escaped_last_byte", With (Filled (116, 0x01), 114, 0x7E), { 115, 1 } },   // 116 escaped bytes
    PacketCase { "all_escaped", Filled (60, 0x7D), { 58, 2 } },
    PacketCase { "exactly_one_packet", Filled (115, 0x00), { 115 } },
    PacketCase { "single_byte", Filled (1, 0xAB), { 1 } }),
    [] (const auto& info) { return std::string (info.param.what); });

//==============================================================================
struct HeaderCase
{
    const char* what;
    std::vector<uint8_t> image;
    const char* header;
};

class HeaderRequest : public ::testing::TestWithParam<HeaderCase> {};

// Calls SendHeader without Run, so the log holds this single request and can be compared whole.
TEST_P (HeaderRequest, AnnouncesSizeAndChecksumHighByteFirst)
{
    UpdateBench bench;
    bench.images.Add (kImage, GetParam().image);
    ASSERT_TRUE (bench.Init());
    ASSERT_TRUE (bench.updater.SendHeader());
    EXPECT_EQ (bench.bus.Requests(), std::vector<std::string> { GetParam().header });
}

// After 2F 02 come the size and the plain sum of the image bytes, four bytes each, then four
// zeros. Three bytes of 0xFF add up to 765 = 0x2FD. 70000 of them give size 0x11170 and sum
// 0x1105E90, which shows that neither field is cut to 16 bits. For 0x7E, 0x7D the sum 0xFB and
// size 2 are taken before escaping.
INSTANTIATE_TEST_SUITE_P (Images, HeaderRequest, ::testing::Values (
    HeaderCase { "thousand_ones", Filled (1000, 0x01), "02 15 2F 02 00 00 03 E8 00 00 03 E8 00 00 00 00" },
    HeaderCase { "three_bytes", { 0xFF, 0xFF, 0xFF }, "02 15 2F 02 00 00 00 03 00 00 02 FD 00 00 00 00" },
    HeaderCase { "past_16_bits", Filled (70000, 0xFF), "02 15 2F 02 00 01 11 70 01 10 5E 90 00 00 00 00" },
    HeaderCase { "escaped_bytes", { 0x7E, 0x7D }, "02 15 2F 02 00 00 00 02 00 00 00 FB 00 00 00 00" }),
    [] (const auto& info) { return std::string (info.param.what); });

TEST (FirmwareUpdateRun, HeaderPausesBroadcastsThenData)
{
    UpdateBench bench;
    bench.images.Add (kImage, Filled (300, 0x01));
    ASSERT_TRUE (bench.Init());
    EXPECT_TRUE (bench.updater.Run());
    EXPECT_FALSE (bench.updater.IsRunning());

    const auto log = bench.bus.network.GetRequestLog();
    // Entry 0 is the header, 1 to 7 are the broadcasts, and 8 to 10 are the packets of 115, 115
    // and 70 bytes.
    ASSERT_EQ (log.size(), 1u + 7u + 3u);
    EXPECT_TRUE (IsHeader (log[0].request));
    EXPECT_EQ (log[0].timeMs, 0.0);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (ToHex ({ log[(size_t) (1 + i)].request.address, log[(size_t) (1 + i)].request.command }), "FF 04");
        // The first broadcast is due at 1200 ms and the last at 7200 ms.
        EXPECT_EQ (log[(size_t) (1 + i)].timeMs, 200.0 + 1000.0 * (i + 1)) << "a second apart after the 200 ms pause";
    }
    for (size_t i = 8; i < log.size(); ++i)
        EXPECT_TRUE (IsData (log[i].request) && log[i].request.address == 2);
    EXPECT_EQ (bench.bus.Requests()[8].substr (0, 11), "02 15 2F 03");

    EXPECT_EQ (bench.progress.messages, (std::vector<std::string> { "Initializing...", "Uploading...", "Flashing..." }));
    ASSERT_GE (bench.progress.fractions.size(), 3u);
    EXPECT_EQ (bench.progress.fractions.front(), 0.1);
    EXPECT_EQ (bench.progress.fractions[1], 0.3);
    EXPECT_EQ (bench.progress.fractions.back(), 0.8);
    // Progress may stand still but must not go back.
    EXPECT_TRUE (std::is_sorted (bench.progress.fractions.begin(), bench.progress.fractions.end()));
}

TEST (FirmwareUpdateRun, AdapterGetsNoBroadcasts)
{
    UpdateBench bench;
    bench.bus.adapter.silent = true;   // the scripted device answers at address 1
    bench.address = 1;
    bench.images.Add (kImage, Filled (200, 0x01));
    ASSERT_TRUE (bench.Init());
    EXPECT_TRUE (bench.updater.Run());
    // One header and two packets, 115 + 85 bytes.
    EXPECT_EQ (bench.bus.Requests().size(), 1u + 2u);
    for (auto& r : bench.bus.network.GetRequestLog())
        EXPECT_EQ (r.request.address, 1);
    // 200 ms plus seven seconds, the same wait as with broadcasts.
    EXPECT_EQ (bench.bus.clock.NowMs(), 7200.0) << "the adapter still gets its time to prepare";
}

//==============================================================================
TEST (FirmwareUpdateRefused, HeaderRefusedSendsNothingMore)
{
    LogCapture log;
    UpdateBench bench;
    bench.refuseHeader = true;
    bench.images.Add (kImage, Filled (300, 0x01));
    ASSERT_TRUE (bench.Init());

    EXPECT_FALSE (bench.updater.Run());
    ASSERT_EQ (bench.bus.Requests().size(), 1u);
    EXPECT_EQ (bench.bus.clock.NowMs(), 0.0) << "no pause after a refused header";
    // Progress stays at 0.1: the 0.3 that follows the header in a full run is never reported.
    EXPECT_EQ (bench.progress.fractions, std::vector<double> { 0.1 });
    EXPECT_EQ (bench.progress.messages, (std::vector<std::string> { "Initializing...", "Update refused by the device." }));
    EXPECT_TRUE (log.Contains ("refused the image header"));
    EXPECT_FALSE (bench.updater.IsRunning());
}

TEST (FirmwareUpdateRefused, RefusedPacketEndsTheUpload)
{
    // The image makes three packets, so these are the first, the middle and the last. Refusing the
    // last one must fail the run too, although all the data has been sent by then.
    for (int refused : { 0, 1, 2 })
    {
        // A fresh bench per round, because the packet counter and the log would otherwise carry
        // over.
        UpdateBench bench;
        bench.refusePacket = refused;
        bench.images.Add (kImage, Filled (300, 0x01));
        ASSERT_TRUE (bench.Init());

        EXPECT_FALSE (bench.updater.Run()) << refused;
        EXPECT_EQ (bench.PacketSizes().size(), (size_t) refused + 1) << "nothing after the refused packet";
        EXPECT_EQ (bench.progress.messages.back(), "Update refused by the device.");
        EXPECT_EQ (std::count (bench.progress.messages.begin(), bench.progress.messages.end(), "Flashing..."), 0);
    }
}

TEST (FirmwareUpdateRefused, MissingOrEmptyImageSendsNothing)
{
    UpdateBench bench;
    // This name is found but has size 0, unlike the two names below that are not found at all.
    // Init must fail for both kinds, and a Run after a failed Init must send nothing.
    bench.images.Add ("empty_bin", {});
    EXPECT_FALSE (bench.Init ("no_such_image_bin"));
    EXPECT_FALSE (bench.updater.Run());
    EXPECT_FALSE (bench.Init ("empty_bin"));
    EXPECT_FALSE (bench.updater.Run());
    EXPECT_FALSE (bench.Init ("Not available"));
    EXPECT_FALSE (bench.updater.Run());
    EXPECT_TRUE (bench.bus.Requests().empty());
    EXPECT_EQ (bench.updater.GetImageSize(), 0);
}

TEST (FirmwareUpdateRefused, ImageOlderThanTheDeviceIsNotFlashed)
{
    UpdateBench bench;
    bench.images.Add ("_K201A_sw1_4_5_2831_hw0_2_0_bin", Filled (300, 0x01));

    juce::String image;
    // FindImage still succeeds for build 2831 on a device at 2832; it is Init that refuses. Init
    // is not given the device's version, so the updater has to keep it from this call.
    ASSERT_TRUE (bench.updater.FindImage ("K201A 2 0.2.0 1.4.5.2832 2832", image));
    EXPECT_FALSE (bench.Init (image.toRawUTF8()));
    EXPECT_FALSE (bench.updater.Run());
    EXPECT_TRUE (bench.bus.Requests().empty());

    // The same image for a device that is behind goes out.
    ASSERT_TRUE (bench.updater.FindImage ("K201A 2 0.2.0 1.4.5.2830 2830", image));
    ASSERT_TRUE (bench.Init (image.toRawUTF8()));
    EXPECT_TRUE (bench.updater.Run());
    EXPECT_EQ (bench.PacketSizes().size(), 3u);
}

TEST (FirmwareUpdateRefused, CancelBeforeTheHeaderSendsNothing)
{
    UpdateBench bench;
    bench.images.Add (kImage, Filled (300, 0x01));
    ASSERT_TRUE (bench.Init());
    bench.progress.cancelled = true;
    EXPECT_FALSE (bench.updater.Run());
    EXPECT_TRUE (bench.bus.Requests().empty());
}

TEST (FirmwareUpdateRefused, CancelOnceAnnouncedFinishesTheImage)
{
    UpdateBench bench;
    bench.images.Add (kImage, Filled (300, 0x01));
    ASSERT_TRUE (bench.Init());
    // The flag goes up with the first progress report, yet all three packets are sent. Stopping
    // midway would leave the device with part of the image it was told to expect.
    bench.progress.onProgress = [&bench] (double) { bench.progress.cancelled = true; };
    EXPECT_TRUE (bench.updater.Run());
    EXPECT_EQ (bench.PacketSizes(), (std::vector<size_t> { 115, 115, 70 }));
}

//==============================================================================
TEST (FirmwareUpdateTarget, FollowsAChangedAddress)
{
    UpdateBench bench;
    bench.images.Add (kImage, Filled (300, 0x01));
    bench.onPacket = [&bench] (int packet) { if (packet == 0) bench.address = 7; };
    ASSERT_TRUE (bench.Init());
    EXPECT_TRUE (bench.updater.Run());

    std::vector<int> addresses;
    for (auto& r : bench.bus.network.GetRequestLog())
        if (IsData (r.request))
            addresses.push_back (r.request.address);
    // Packet 0 was already on its way to address 2 when the device moved; the next two go to 7.
    EXPECT_EQ (addresses, (std::vector<int> { 2, 7, 7 }));
}

TEST (FirmwareUpdateTarget, NeverSendsToNoOrEveryDevice)
{
    // Addresses that must end the upload: 0, the broadcast address 0xFF, and two more values that
    // name no device to update.
    struct { int lostAfterPacket; int newAddress; } cases[] { { 0, 0 }, { 1, 0xFF }, { 0, 0xF0 }, { 0, 125 } };
    for (const auto& c : cases)
    {
        UpdateBench bench;
        bench.images.Add (kImage, Filled (300, 0x01));
        bench.onPacket = [&bench, c] (int packet) { if (packet == c.lostAfterPacket) bench.address = c.newAddress; };
        ASSERT_TRUE (bench.Init());
        EXPECT_FALSE (bench.updater.Run()) << c.newAddress;
        for (auto& r : bench.bus.network.GetRequestLog())
            EXPECT_TRUE (r.request.address == 2 || (r.request.address == 0xFF && r.request.command == 0x04)) << c.newAddress;
        // The packet during which the address changed is still counted, and nothing follows it.
        EXPECT_EQ (bench.PacketSizes().size(), (size_t) c.lostAfterPacket + 1);
    }

    UpdateBench broadcast;
    broadcast.address = 0xFF;
    broadcast.images.Add (kImage, Filled (300, 0x01));
    // Init accepts a broadcast address, so it is Run that has to refuse it before the header.
    ASSERT_TRUE (broadcast.Init());
    EXPECT_FALSE (broadcast.updater.Run());
    EXPECT_TRUE (broadcast.bus.Requests().empty());
}

TEST (FirmwareUpdateTarget, ASecondRunWhileRunningDoesNothing)
{
    UpdateBench bench;
    bench.images.Add (kImage, Filled (300, 0x01));
    ASSERT_TRUE (bench.Init());
    int nested = 0;
    // Starts as true, so the check for false below also proves that the nested call took place.
    bool nestedResult = true;
    bench.progress.onProgress = [&] (double) {
        // Tries the nested call at the first report and not again, which keeps the callback from
        // recursing.
        if (nested++ == 0)
            nestedResult = bench.updater.Run();
    };
    EXPECT_TRUE (bench.updater.Run());
    EXPECT_FALSE (nestedResult);
    EXPECT_EQ (bench.PacketSizes().size(), 3u) << "the image went out once";

    // Bound again, it runs again.
    bench.progress.onProgress = nullptr;
    ASSERT_TRUE (bench.Init());
    EXPECT_TRUE (bench.updater.Run());
    // Three packets from each of the two runs, as the log keeps both.
    EXPECT_EQ (bench.PacketSizes().size(), 6u);
}

}
