#pragma once

// What the reply targets share: a bus master on the simulated network whose
// one scripted device answers with the fuzzer's replies, in the order the
// requests go out. Each reply is a status byte, a length byte and that many
// data bytes; when the input is used up the device stops answering, as a
// device that is switched off does.
//
// The simulated network is made once and kept; each input gets a fresh bus
// master on it. Time is simulated, so time-outs and pauses cost nothing.
#include "sim/ScriptedDevice.h"
#include "support/SimBus.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ReplyScript
{
    inline void Check (bool ok, const char* what)
    {
        if (! ok)
        {
            std::fprintf (stderr, "%s\n", what);
            std::abort();
        }
    }

    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    struct Replies
    {
        const uint8_t* data = nullptr;
        size_t size = 0, pos = 0;
        int answered = 0;
    };

    inline Replies& Current()
    {
        static Replies replies;
        return replies;
    }

    inline std::optional<KNetReplyFrame> Next()
    {
        auto& r = Current();
        if (r.pos + 2 > r.size)
            return std::nullopt;
        KNetReplyFrame reply;
        reply.status = r.data[r.pos];
        const size_t n = std::min ((size_t) r.data[r.pos + 1], r.size - r.pos - 2);
        reply.data.assign (r.data + r.pos + 2, r.data + r.pos + 2 + n);
        r.pos += 2 + n;
        ++r.answered;
        return reply;
    }

    // answerEverything: the device also answers broadcasts and requests to
    // any address, as unaddressed devices answer discovery; otherwise only
    // requests to address.
    inline SimBus& Bus (uint8_t address, bool answerEverything)
    {
        static SimBus bus;
        static const bool ready = [&]
        {
            bus.network.Add<ScriptedDevice> (address, [] (const KNetRequestFrame&) { return Next(); }, answerEverything);
            return bus.OpenLink();
        }();
        Check (ready, "the simulated link did not open");
        return bus;
    }

    // Starts an input: a fresh bus master (its address table, next address
    // and level would otherwise carry over from the last input), a quiet log,
    // a clean request log, then the input's replies.
    inline void Begin (SimBus& bus, const uint8_t* data, size_t size)
    {
        static QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        Current() = {};
        bus.engine = std::make_unique<kesKNetEngine> (bus.network.CreateHidApi(), bus.clock);
        Check (bus.OpenLink(), "the simulated link did not open again");
        bus.network.ClearLogs();
        Current() = { data, size, 0, 0 };
    }

    inline void End()
    {
        juce::Logger::setCurrentLogger (nullptr);
    }
}
