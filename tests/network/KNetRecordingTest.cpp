// What code would send, recorded without reaching the bus, and what of one
// recording differs from another: the ground the end's send-back stands on.

#include "network/KNetRecording.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
using Bytes = std::vector<uint8_t>;

// The copied request already counts its three trailer bytes in its length, although nothing has
// been transacted; Text relies on that.
KNetRecordedStep Request (const Bytes& bytes)
{
    KNetMessage message;
    SimBus::Build (message, bytes);
    return { 0, message.request, false };
}

KNetRecordedStep Pause (int ms)
{
    return { ms, {}, false };
}

// A recording as text: each request's bytes (trailer left out), a pause as "pause <ms>".
std::vector<std::string> Text (const KNetRecording& recording)
{
    std::vector<std::string> text;
    for (auto& step : recording)
    {
        // A pause has an empty request, so it must not reach the slice below, which takes three
        // trailer bytes off the length.
        if (step.IsPause())
        {
            text.push_back ("pause " + std::to_string (step.pauseMs));
            continue;
        }
        text.push_back (ToHex (Bytes (step.request.data.begin(), step.request.data.begin() + step.request.length - 3)));
    }
    return text;
}

TEST (BusMasterRecording, KeepsWhatWouldGoOutWithoutSendingItAndSendsItLater)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    auto& engine = *bus.engine;
    const float levelBefore = engine.GetMasterLevel();
    const Bytes write { 0x05, 0x10, 0x02, 0x00, 0x00, 0x00, 0x30 };
    const Bytes read { 0x05, 0x10, 0x8E, 0x06 };

    bool accepted = false;
    // Starts at -1 so that the 0 expected later can only come from the recorded read.
    int readDataBytes = -1;
    int otherThreadRequests = 0;
    // Recording belongs to the calling thread and lasts as long as the function passed in. The
    // steps it collects are checked first as text and then sent for real.
    const auto recording = kesKNetEngine::Record ([&]
    {
        KNetMessage message;
        SimBus::Build (message, write);
        engine.Transact (message);
        accepted = message.IsAccepted();
        engine.Pause (40);
        SimBus::Build (message, read);
        engine.Transact (message);
        // An answer without data is five bytes long: address, status, two CRC bytes and the end
        // mark.
        readDataBytes = message.response.length - 5;
        engine.SetMasterVolume (-20.0f);
        // Another thread meanwhile talks to the bus as ever.
        std::thread other ([&]
        {
            KNetMessage ping;
            SimBus::Build (ping, { 0x01, 0x08 });
            engine.Transact (ping);
            // The -1 would show that the recording had spread to this thread.
            otherThreadRequests = kesKNetEngine::IsRecordingOnThisThread() ? -1 : 1;
        });
        // Joined inside the recorded function, so the ping is made while the recording is still
        // running.
        other.join();
    });

    EXPECT_TRUE (accepted) << "a write is answered as a device takes it";
    EXPECT_EQ (readDataBytes, 0) << "a read learns nothing";
    EXPECT_EQ (engine.GetMasterLevel(), levelBefore) << "no master level is stored";
    EXPECT_EQ (otherThreadRequests, 1);
    ASSERT_EQ (bus.Requests(), std::vector<std::string> { "01 08" }) << "only the other thread's request reached the bus";
    const auto word = kesKNetEngine::MasterGainWord (-20.0f);
    // The 24-bit gain word goes out high byte first as a broadcast.
    const Bytes level { 0xFF, 0x1F, (uint8_t) (word >> 16), (uint8_t) (word >> 8), (uint8_t) word };
    EXPECT_EQ (Text (recording), (std::vector<std::string> { ToHex (write), "pause 40", ToHex (read), ToHex (level) }));
    EXPECT_FALSE (kesKNetEngine::IsRecordingOnThisThread());

    engine.Send (recording);
    // The request log keeps growing, so the earlier ping comes first. The pause is part of the
    // recording but puts no request on the bus.
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> { "01 08", ToHex (write), ToHex (read), ToHex (level) }));
}

struct DifferenceCase
{
    // Becomes part of the test name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    KNetRecording sent, wanted;
    // An empty list means nothing needs sending, which is not the same as nullopt.
    std::optional<std::vector<std::string>> difference;   // nullopt: only the whole is sound
};

// These constants must stay above kDifferences, which copies them while the globals are
// initialized in order of definition. The leading bytes name the setting and the rest is its
// value: the two delays differ only in the last byte, 0x90 being 144, or 3 ms at 48 steps each.
const Bytes kDelay0 { 0x02, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00 };
const Bytes kDelay3 { 0x02, 0x10, 0x02, 0x00, 0x00, 0x00, 0x90 };
const Bytes kNotch6Flat { 0x02, 0x10, 0x0E, 0x06, 0x00, 0x00, 0x80, 0x3F };
const Bytes kNotch6Cut { 0x02, 0x10, 0x0E, 0x06, 0x10, 0x20, 0x80, 0x3F };
const Bytes kNotch7Flat { 0x02, 0x10, 0x0E, 0x07, 0x00, 0x00, 0x80, 0x3F };
const Bytes kNotch6Read { 0x02, 0x10, 0x8E, 0x06 };
const Bytes kReset { 0x02, 0x17, 0x01 };
const Bytes kFullBandOff { 0x02, 0x3D, 0x00, 0x00 };

// Steps are compared place by place. A changed value is sent again with the pause that follows it,
// while the pause after an unchanged request is left out. Once a setting has been sent again, its
// later writes go too, even where both sides agree: in the case set twice, the final kDelay0 is
// repeated so that the last word still stands. A different count, order, or a read facing a write
// gives nullopt.
const DifferenceCase kDifferences[] = {
    { "Alike", { Request (kReset), Request (kDelay0), Request (kFullBandOff) },
      { Request (kReset), Request (kDelay0), Request (kFullBandOff) }, std::vector<std::string> {} },
    { "OneValue", { Request (kReset), Request (kDelay3), Request (kNotch6Flat) },
      { Request (kReset), Request (kDelay0), Request (kNotch6Flat) }, std::vector<std::string> { ToHex (kDelay0) } },
    { "ThePauseAfterARequestSentGoesWithIt",
      { Request (kDelay3), Pause (40), Request (kNotch6Flat), Pause (10), Request (kFullBandOff) },
      { Request (kDelay0), Pause (40), Request (kNotch6Flat), Pause (10), Request (kFullBandOff) },
      std::vector<std::string> { ToHex (kDelay0), "pause 40" } },
    { "TheLastWordOfASettingSetTwice", { Request (kDelay3), Request (kNotch6Flat), Request (kDelay0) },
      { Request (kDelay0), Request (kNotch6Flat), Request (kDelay0) }, std::vector<std::string> { ToHex (kDelay0), ToHex (kDelay0) } },
    { "AnotherFilterSlotIsAnotherSetting", { Request (kNotch6Cut), Request (kNotch7Flat) },
      { Request (kNotch6Flat), Request (kNotch7Flat) }, std::vector<std::string> { ToHex (kNotch6Flat) } },
    { "AnotherCount", { Request (kReset), Request (kDelay3) },
      { Request (kReset), Request (kDelay0), Request (kNotch6Flat) }, std::nullopt },
    { "AReadWhereTheOtherWrites", { Request (kNotch6Flat), Request (kDelay3) },
      { Request (kNotch6Read), Request (kDelay0) }, std::nullopt },
    { "AnotherOrder", { Request (kDelay3), Request (kNotch6Flat) },
      { Request (kNotch6Flat), Request (kDelay0) }, std::nullopt },
};

class RecordingDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P (RecordingDifference, IsWhatToSendOrNothingSound)
{
    const auto& c = GetParam();
    const auto difference = KNetRecordings::Difference (c.sent, c.wanted);
    // Asserted rather than expected, because the next step dereferences both optionals and may
    // only do so when both hold a value.
    ASSERT_EQ (difference.has_value(), c.difference.has_value());
    if (difference.has_value())
        EXPECT_EQ (Text (*difference), *c.difference);
}

// Names each test after its case instead of its index, so a failure points straight at the row.
INSTANTIATE_TEST_SUITE_P (KNetRecordings, RecordingDifference, ::testing::ValuesIn (kDifferences),
                          [] (const auto& info) { return std::string (info.param.name); });
}
