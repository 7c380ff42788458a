#pragma once

#include "network/AdapterDevice.h"
#include "sim/ScriptedDevice.h"
#include "support/SimBus.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <string>

// The adapter device on a simulated bus with the virtual adapter, connected.
struct AdapterBench
{
    SimBus bus;
    AdapterDevice adapter;

    AdapterBench()
    {
        bus.OpenLink();
        adapter.SetEngine (bus.engine.get());
    }

    bool Connect()
    {
        adapter.Connect (true);
        return adapter.IsOnline();
    }

    // What the controller's service pass does on four ticks out of five.
    bool Tick()
    {
        const bool answered = adapter.Ping();
        adapter.ParseStatus();
        return answered;
    }

    // Ticks and takes the volume steps, as the controller's timer does.
    int TickAndTakeSteps()
    {
        Tick();
        return adapter.TakeVolumeSteps();
    }
};

// An adapter whose ping replies a test writes as hex items ("30 DC 00 08 00 00").
// The virtual adapter stays on the bus but silent.
struct ScriptedAdapterBench
{
    SimBus bus;
    AdapterDevice adapter;
    std::deque<std::string> replies;     // one per ping; an empty queue answers no items
    uint8_t pingStatus = 0x09;
    int build = 4167;

    explicit ScriptedAdapterBench (int firmwareBuild = 4167) : build (firmwareBuild)
    {
        bus.adapter.silent = true;
        bus.network.Add<ScriptedDevice> (1, [this] (const KNetRequestFrame& r) -> std::optional<KNetReplyFrame> {
            switch (r.command)
            {
                case 0x39:
                {
                    const auto b = std::to_string (build);
                    const std::string text = "Type-T;Model-TQX Adapter;uC-1.2.1." + b + ";HW-0.0.0;DSP-" + b;
                    std::vector<uint8_t> data (text.begin(), text.end());
                    data.push_back (0);
                    return KNetReplyFrame { 0x09, data };
                }
                case 0x19: return KNetReplyFrame { 0x09, { 'B', 'C', '1', '2', '3' } };
                case 0x08:
                {
                    std::string items;
                    if (! replies.empty())
                    {
                        items = replies.front();
                        replies.pop_front();
                    }
                    return KNetReplyFrame { pingStatus, FromHex (items) };
                }
                default: return KNetReplyFrame { 0x09, {} };
            }
        });
        bus.OpenLink();
        adapter.SetEngine (bus.engine.get());
        adapter.Connect (true);
    }

    // One ping with these items, then the status parsed.
    void Reply (const std::string& items)
    {
        replies.push_back (items);
        adapter.Ping();
        adapter.ParseStatus();
    }
};

// Counts the change messages a broadcaster delivers.
struct ChangeCounter final : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    // Delivers what is pending now (the message loop would do it later).
    int Deliver()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
