#pragma once

#include "DeviceModel.h"

// The model of a loudspeaker this program does not handle. It keeps the node
// in the setup and in every group (Serial and Group_ON are saved and loaded)
// while every setting and bus operation does nothing. A block written by a
// class this version does not know (a setup from a newer version) keeps its
// class name and every line it does not read, and is written back with them,
// so that saving here loses nothing the newer version put there.
class UnKnowDevice final : public DeviceModel
{
public:
    static constexpr const char* kClassName = "UnKnowDevice";

    UnKnowDevice();

    // Copies any model as an unknown one: what survives is what the base
    // copy takes.
    UnKnowDevice (const DeviceModel& source, bool copyCalibration);

    ~UnKnowDevice() override = default;

    // The class the setup file named for this block; written back in place
    // of "UnKnowDevice" so the version that knows the class reads it again.
    void SetBlockClassName (const juce::String& name) { blockClassName = name; }
    const juce::String& GetBlockClassName() const noexcept { return blockClassName; }
    // The block's lines besides Serial and Group_ON, as they were read.
    const juce::StringArray& GetKeptLines() const noexcept { return keptLines; }

    void InitDefaults() override {}
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;
    bool SetInput (int, bool, bool, bool, bool) override { return false; }
    int GetInput() override { return 0; }
    bool PrepareMeasurement (float, double, bool, bool) override { return false; }
    int GetAesChannel (int) override { return 0; }
    void SetAesChannels (int, int, int, int, bool, bool) override {}
    void BackupSettings() override {}
    void RestoreSettings() override {}
    void SendAllSettings() override {}
    void SetCalibrationBypass (bool, double, bool) override {}
    bool SetOutputMode (bool, bool, bool, bool, bool, bool, bool, bool, bool, int, int) override { return false; }
    void SetLevel (double, bool) override {}
    double GetLevel() override { return 0.0; }
    void SetCalibrationLevel (double) override {}
    double GetCalibrationLevel() override { return 0.0; }
    bool SetDelay (double, bool) override { return false; }
    double GetDelay() override { return 0.0; }
    bool ReadStatus (int[8], double&) override { return false; }
    bool IsStoredSwitchOn() override { return false; }
    void GetLowShelf (int, float&, float&) override {}
    void SetLowShelf (int, float&, float&, bool) override {}
    void GetHighShelf (int, float&, float&) override {}
    void SetHighShelf (int, float&, float&, bool) override {}
    void GetNotch (int, float&, float&, float&) override {}
    void SetNotch (int, float&, float&, float&, bool) override {}
    int GetDelayHeadroom() override { return 0; }
    void SetVideoDelay (int, bool) override {}
    int GetVideoDelay() override { return 0; }
    void GetCrossover (int&) override {}
    bool SetCrossover (int, bool) override { return false; }
    bool ImportOptimizerText (juce::InputStream&) override { return false; }
    bool ImportFilterGroups (juce::InputStream&) override { return false; }
    bool ImportOptimizerJson (juce::var) override { return false; }
    bool GetSystemLatency (double&) override { return false; }
    bool StoreSettingsWithLevelOffset (float, float) override { return false; }
    bool StoreSettings() override { return false; }
    bool StoreDefaults() override { return false; }
    bool SendReset() override { return false; }
    bool SetQVZ (int, int) override { return false; }
    bool GetQVZ (int&, int&) override { return false; }
    bool SetLEDDisable (int) override { return false; }
    bool ReservedSlot() override { return false; }
    bool SetStartupLevel (double) override { return false; }
    bool SetOptionalGain (float, bool) override { return false; }
    bool GetOptionalGain (float&) override { return false; }
    std::vector<FilterRecord> GetFilters() override { return {}; }

private:
    juce::String blockClassName { kClassName };
    juce::StringArray keptLines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnKnowDevice)
};
