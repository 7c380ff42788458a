// Arbitrary ping replies into the adapter's status parsing: whatever the
// adapter sends, nothing is read outside the reply and every value the
// controller takes stays in its range.
#include "network/AdapterDevice.h"
#include "sim/ScriptedDevice.h"
#include "support/SimBus.h"

#include <cstdlib>
#include <deque>

namespace
{
    // Longer inputs are cut off after twelve replies, which bounds the ping rounds one input can
    // cause.
    constexpr int kMaxReplies = 12;

    void Check (bool condition)
    {
        if (! condition)
            std::abort();
    }
}

// Input: one byte choosing the firmware build (odd: 4167, even: 2900), then
// replies, each [length][status][items...].
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    std::deque<KNetReplyFrame> replies;
    // Needs a length byte and a status byte to be present. For the bytes 01 03 09 41 42, pos is 1
    // and the length min(3, 3), giving status 09 and items 41 42, and pos then moves to 5 and ends
    // the loop.
    for (size_t pos = 1; pos + 1 < size && (int) replies.size() < kMaxReplies;)
    {
        // The length counts the status byte and the items.
        const size_t length = std::min<size_t> (data[pos], size - pos - 1);
        // A zero length queues nothing, yet pos still moves on by one, so the loop advances.
        if (length > 0)
        {
            KNetReplyFrame reply;
            reply.status = data[pos + 1];
            reply.data.assign (data + pos + 2, data + pos + 1 + length);
            replies.push_back (std::move (reply));
        }
        pos += 1 + length;
    }

    const std::string build = (data[0] & 1) ? "4167" : "2900";
    SimBus bus;
    bus.adapter.silent = true;
    bus.network.Add<ScriptedDevice> (1, [&] (const KNetRequestFrame& r) -> std::optional<KNetReplyFrame> {
        if (r.command == 0x39)
        {
            const std::string text = "Type-T;Model-TQX Adapter;uC-1.2.1." + build + ";HW-0.0.0;DSP-" + build;
            std::vector<uint8_t> bytes (text.begin(), text.end());
            // The vector is filled without the string's terminator, so the zero is sent
            // explicitly.
            bytes.push_back (0);
            return KNetReplyFrame { 0x09, bytes };
        }
        if (r.command == 0x19)
            return KNetReplyFrame { 0x09, { 'B' } };
        // Only this command draws on the fuzzed replies. The two above get fixed answers, whatever
        // the input holds.
        if (r.command == 0x08 && ! replies.empty())
        {
            auto reply = replies.front();
            replies.pop_front();
            return reply;
        }
        return std::nullopt;
    });
    bus.OpenLink();

    // Declared after the bus, so it is destroyed while the engine it points to still exists.
    AdapterDevice adapter;
    adapter.SetEngine (bus.engine.get());
    adapter.Connect (true);

    // The queue shrinks only in the handler's 0x08 branch, so the loop ends through the requests
    // sent here.
    while (! replies.empty())
    {
        if (! adapter.IsOnline())
            adapter.Connect (true);
        adapter.Ping();
        adapter.ParseStatus();

        // Written as what must hold, so a NaN level fails too.
        Check (adapter.GetPotentiometerLevel() <= 0.0f && adapter.GetPotentiometerLevel() >= -130.0f);
        Check (adapter.GetMicRmsLevel() >= -186 && adapter.GetMicRmsLevel() <= 0);
        Check (adapter.GetMicPeakLevel() >= -186 && adapter.GetMicPeakLevel() <= 0);
        if (adapter.HasPendingEvents())
        {
            const int mute = adapter.TakeMuteToggle();
            const int steps = adapter.TakeVolumeSteps();
            const int group = adapter.TakeGroupStep();
            Check (mute == 0 || mute == 1);
            Check (steps >= -20 && steps <= 20);
            Check (group >= -1 && group <= 1);
        }
    }
    return 0;
}
