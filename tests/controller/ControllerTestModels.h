#pragma once

#include "models/TestModels.h"

#include <string>
#include <vector>

// A member model for the setup and group tests: any class name, a delay
// headroom and crossover of the test's choosing, and a record of what the
// group and setup asked of it. Sends nothing.
class RecordingModel final : public TestModelBase
{
public:
    explicit RecordingModel (const char* name, int64_t serialToUse = 0, int headroomMs = 200)
        : TestModelBase (name), headroom (headroomMs)
    {
        SetSerial (serialToUse);
    }

    int headroom;
    int crossover = 85;
    float lowShelfHz = 0, lowShelfGain = 0, highShelfHz = 0, highShelfGain = 0;
    int shelfSends = 0;
    int sendAllCount = 0;
    int restoreCount = 0;
    int backupCount = 0;
    bool multiChannelAes = false;

    // The delay still free shrinks with the time-of-flight delay set.
    int GetDelayHeadroom() override { return headroom - (int) timeOfFlightDelay; }
    void GetCrossover (int& hz) override { hz = crossover; }
    bool SetCrossover (int hz, bool sendOnly) override
    {
        if (! sendOnly)
            crossover = hz;
        return false;
    }
    void SetLowShelf (int, float& f, float& g, bool) override { lowShelfHz = f; lowShelfGain = g; ++shelfSends; }
    void SetHighShelf (int, float& f, float& g, bool) override { highShelfHz = f; highShelfGain = g; ++shelfSends; }
    void SendAllSettings() override { ++sendAllCount; }
    void BackupSettings() override { ++backupCount; }
    void RestoreSettings() override { ++restoreCount; }
    bool SetMultiChannelAesEbu (bool on, bool) override { multiChannelAes = on; return false; }
};

#include "network/SpeakerNode.h"

#include <memory>

// A node as a setup file leaves it: Model, serial and layout place.
inline std::unique_ptr<SpeakerNode> MakeNode (const juce::String& model, int64_t serial, int ring = -1, int index = -1)
{
    const juce::String text = "Model:" + model + "\r\nSerial:" + juce::String (serial)
                            + "\r\nXPos:" + juce::String (ring) + "\r\nYPos:" + juce::String (index)
                            + "\r\nZPos:1\r\nData_End: \r\n \r\n";
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    auto node = std::make_unique<SpeakerNode>();
    node->ReadSetupBlock (in);
    return node;
}

#include "controller/core/SpeakerGroup.h"
#include "controller/core/SystemSetup.h"
#include "models/ModelFactory.h"

// A two-way member as a setup file or a calibration leaves it: level,
// delay, whether it plays in its group and, when asked, one notch.
struct TwowayMemberValues
{
    int64_t serial = 0;
    double levelDb = 0.0;
    double delayMs = 0.0;
    bool notch = false;
    bool groupOn = false;
};

inline std::unique_ptr<DeviceModel> TwowayMember (const TwowayMemberValues& v)
{
    auto model = ModelFactory::CreateByClassName ("TwowayGen2");
    model->SetSerial (v.serial);
    model->SetLevel (v.levelDb, false);
    model->SetDelay (v.delayMs, false);
    if (v.groupOn)
        model->SetGroupOn (true);
    if (v.notch)
    {
        float frequency = 120.0f, gain = -6.0f, q = 4.0f;
        model->SetNotch (0, frequency, gain, q, false);
    }
    return model;
}

// Two placed K203A loudspeakers (serials 1001 and 1002, side by side on the
// first ring) and two groups that play them, "Music" (active) and "Film",
// as a setup file gives them: the setup a controller opens, not yet sent.
inline std::unique_ptr<SystemSetup> MusicAndFilmSetup (std::unique_ptr<SystemSetup> setup,
                                                       const std::vector<TwowayMemberValues>& music,
                                                       const std::vector<TwowayMemberValues>& film)
{
    setup->AddNode (MakeNode ("K203A", 1001, 1, 0));
    setup->AddNode (MakeNode ("K203A", 1002, 1, 1));
    for (auto* members : { &music, &film })
    {
        auto group = std::make_unique<SpeakerGroup>();
        group->SetName (members == &music ? "Music" : "Film");
        for (auto& member : *members)
            group->AddMember (TwowayMember (member));
        setup->AddReadGroup (std::move (group));
    }
    setup->SetActiveGroupIndex (1);
    return setup;
}
