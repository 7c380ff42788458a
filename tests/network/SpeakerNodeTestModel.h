#pragma once

#include "models/TestModels.h"
#include "network/SpeakerNode.h"
#include "support/SimBus.h"

#include <optional>
#include <string>
#include <vector>

// A model of any class name (a generation-2 class such as "TwowayGen2", or a
// generation-1 one) that stores like the base test model and records the
// operations a speaker node drives, as text ("SetInput 3", "SetLevel -120 sendOnly").
class SpeakerNodeTestModel final : public TestModelBase
{
public:
    explicit SpeakerNodeTestModel (const char* className) : TestModelBase (className) {}

    std::vector<std::string> calls;
    std::optional<double> latency;       // what GetSystemLatency answers, none: false
    int crossover = 80;
    bool acceptsCrossover = true;

    void SetLevel (double db, bool sendOnly) override
    {
        calls.push_back ("SetLevel " + ModelBlockFormat::FormatNumber (db).toStdString() + (sendOnly ? " sendOnly" : ""));
        TestModelBase::SetLevel (db, sendOnly);
    }

    void SetAesChannels (int c1, int c2, int c3, int c4, bool send, bool sendOnly) override
    {
        calls.push_back ("SetAesChannels " + std::to_string (c1) + " " + std::to_string (c2) + " " + std::to_string (c3)
                         + " " + std::to_string (c4) + (send ? " send" : "") + (sendOnly ? " sendOnly" : ""));
        TestModelBase::SetAesChannels (c1, c2, c3, c4, send, sendOnly);
    }

    bool SetInput (int newInput, bool digitalA, bool digitalB, bool send, bool sendOnly) override
    {
        calls.push_back ("SetInput " + std::to_string (newInput) + (digitalA || digitalB || send || sendOnly ? " flags" : ""));
        return TestModelBase::SetInput (newInput, digitalA, digitalB, send, sendOnly);
    }

    bool SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                        int levelValue, int tone) override
    {
        std::string flags;
        for (bool f : { f1, f2, f3, f4, f5, f6, f7, f8, f9 })
            flags += f ? '1' : '0';
        calls.push_back ("SetOutputMode " + flags + " " + std::to_string (levelValue) + " " + std::to_string (tone));
        return IsOnline();
    }

    bool SetMultiChannelAesEbu (bool on, bool sendOnly) override
    {
        calls.push_back (std::string ("SetMultiChannelAesEbu ") + (on ? "on" : "off") + (sendOnly ? " sendOnly" : ""));
        return false;
    }

    void SendAllSettings() override { calls.push_back ("SendAllSettings"); }

    bool GetSystemLatency (double& seconds) override
    {
        if (! latency)
            return false;
        seconds = *latency;
        return true;
    }

    void GetCrossover (int& hz) override { hz = crossover; }

    bool SetCrossover (int hz, bool sendOnly) override
    {
        calls.push_back ("SetCrossover " + std::to_string (hz) + (sendOnly ? " sendOnly" : ""));
        return acceptsCrossover;
    }

    // Calls of one kind only ("SetInput", "SetLevel" ...).
    std::vector<std::string> CallsOf (const std::string& name) const
    {
        std::vector<std::string> found;
        for (auto& c : calls)
            if (c.compare (0, name.size() + 1, name + " ") == 0 || c == name)
                found.push_back (c);
        return found;
    }
};

// A node with the given Model and Type texts, as a setup file gives them.
inline void GiveIdentity (SpeakerNode& node, const std::string& model, const std::string& type)
{
    const std::string block = "Model:" + model + "\r\nType:" + type + "\r\nData_End: \r\n";
    juce::MemoryInputStream in (block.data(), block.size(), false);
    node.ReadSetupBlock (in);
}

// The bus, one loudspeaker (or a test's scripted device) at an address, a
// node bound to it with a model of a chosen class, all online.
struct BoundNode
{
    static constexpr uint8_t kAddress = 0x05;
    static constexpr uint32_t kSerial = 2000001;

    SimBus bus;
    SpeakerNode node;
    std::unique_ptr<SpeakerNodeTestModel> model;

    BoundNode() { bus.OpenLink(); }

    // Binds the node to kAddress the way the owner does, then forgets the
    // requests that took.
    void Bind (const char* className, uint32_t serial = kSerial)
    {
        model = std::make_unique<SpeakerNodeTestModel> (className);
        model->SetEngine (bus.engine.get());
        model->SetSerial (serial);
        node.SetEngine (bus.engine.get());
        node.SetSerial (serial);
        node.SetDeviceModel (model.get());
        bus.engine->SetAddressTableEntry (kAddress, serial);
        node.SetAddress (kAddress);
        node.SetOnline (true);
        bus.network.ClearLogs();
        model->calls.clear();
    }
};
