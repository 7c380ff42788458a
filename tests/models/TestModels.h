/*
 * Gives tests concrete models with no loudspeaker behind them. The shared base fills in the
 * virtual calls of DeviceModel: a few setters store their value in the inherited fields, and the
 * others do nothing or return false. One subclass leaves saving and loading to DeviceModel, while
 * the other replaces both with a small block of its own, so that reading filters by position can
 * be tested. The using declarations make protected state public, letting a test set a field
 * directly and then check what a getter or a saved block makes of it.
 */
#pragma once

#include "models/DeviceModel.h"
#include "models/ModelBlockFormat.h"

#include <juce_core/juce_core.h>

// Models for the tests and the fuzz target: plain subclasses of the base that
// open its fields and helpers.

// Keeps every shared field, stores what the setters are given and sends
// nothing; the shared fields and helpers are open to the tests.
class TestModelBase : public DeviceModel
{
public:
    explicit TestModelBase (const char* name) { className = name; }
    // Leaves the choice of copied fields to DeviceModel and then sets the name itself, so the
    // result does not depend on whether the base copies className.
    TestModelBase (const TestModelBase& source, bool copyCalibration, const char* name)
        : DeviceModel (source, copyCalibration)
    {
        className = name;
    }

    using DeviceModel::level;
    using DeviceModel::calibrationLevel;
    using DeviceModel::timeOfFlightDelay;
    using DeviceModel::videoDelay;
    using DeviceModel::groupSensitivity;
    using DeviceModel::groupDelayCompensation;
    using DeviceModel::input;
    using DeviceModel::aesChannels;
    using DeviceModel::measurementBypass;
    using DeviceModel::rateFlatness;
    using DeviceModel::rateCorrelated;
    using DeviceModel::BassExtensionXO;
    using DeviceModel::LevelToSend;
    using DeviceModel::DelayToSend;
    using DeviceModel::CalibrationLevelOrZero;
    using DeviceModel::ReadFollowingValues;

    void InitDefaults() override {}
    // Returns false even when the input was stored, so the result says nothing about the field.
    bool SetInput (int newInput, bool, bool, bool, bool sendOnly) override
    {
        if (! sendOnly)
            input = newInput;
        return false;
    }
    int GetInput() override { return input; }
    bool PrepareMeasurement (float, double, bool, bool) override { return false; }
    // Channels count from 1 here but from 0 in the array: channel 1 reads index 0. A number
    // outside 1 to kAesInputCount gives 0 instead of reading past the array.
    int GetAesChannel (int i) override { return i >= 1 && i <= kAesInputCount ? aesChannels[(size_t) i - 1] : 0; }
    void SetAesChannels (int c1, int c2, int c3, int c4, bool, bool sendOnly) override
    {
        if (! sendOnly)
            aesChannels = { c1, c2, c3, c4 };
    }
    void BackupSettings() override {}
    void RestoreSettings() override {}
    void SendAllSettings() override {}
    // Has no send-only check: the state is stored whatever the last argument says.
    void SetCalibrationBypass (bool full, double, bool) override { measurementBypass = full; }
    bool SetOutputMode (bool, bool, bool, bool, bool, bool, bool, bool, bool, int, int) override { return false; }
    void SetLevel (double db, bool sendOnly) override
    {
        if (! sendOnly)
            level = db;
    }
    double GetLevel() override { return level; }
    void SetCalibrationLevel (double db) override { calibrationLevel = db; }
    // Goes through the base helper while the setter stores the raw number, so the two need not
    // agree; a test that wants the raw value reads calibrationLevel.
    double GetCalibrationLevel() override { return CalibrationLevelOrZero(); }
    bool SetDelay (double ms, bool sendOnly) override
    {
        if (! sendOnly)
            timeOfFlightDelay = ms;
        // Reports whether the model is online, not whether the delay was stored; an offline model
        // still keeps the value.
        return IsOnline();
    }
    double GetDelay() override { return timeOfFlightDelay; }
    bool ReadStatus (int[8], double&) override { return false; }
    bool IsStoredSwitchOn() override { return false; }
    // The empty getters leave their arguments untouched, so a caller reads back whatever it put
    // in. Arguments should therefore be initialized before the call.
    void GetLowShelf (int, float&, float&) override {}
    void SetLowShelf (int, float&, float&, bool) override {}
    void GetHighShelf (int, float&, float&) override {}
    void SetHighShelf (int, float&, float&, bool) override {}
    void GetNotch (int, float&, float&, float&) override {}
    void SetNotch (int, float&, float&, float&, bool) override {}
    int GetDelayHeadroom() override { return 0; }
    void SetVideoDelay (int ms, bool sendOnly) override
    {
        if (! sendOnly)
            videoDelay = ms;
    }
    // The cast drops any fraction that a test has put into videoDelay directly.
    int GetVideoDelay() override { return (int) videoDelay; }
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
};

// Writes and reads the base block: the shared keys in the base's order.
class BaseFieldModel final : public TestModelBase
{
public:
    // Overrides neither SaveBlock nor LoadBlock, so a test with this class exercises the base's
    // own versions.
    BaseFieldModel() : TestModelBase ("BaseFieldModel") {}
    BaseFieldModel (const BaseFieldModel& source, bool copyCalibration)
        : TestModelBase (source, copyCalibration, "BaseFieldModel") {}
};

// A family-like block: Serial and a bank of two notches, each written as
// "Notch:" n followed by frequency, gain and Q lines, read back by position
// the way the families read their filters.
class NotchBankModel final : public TestModelBase
{
public:
    static constexpr int kNotchCount = 2;

    struct Notch
    {
        // These defaults stay in force for a notch that a loaded block does not mention.
        float frequency = 1000.0f, gain = 0.0f, q = 1.0f;
    };
    Notch notches[kNotchCount];

    NotchBankModel() : TestModelBase ("NotchBankModel") {}

    bool SaveBlock (juce::OutputStream& stream) override
    {
        // Each write is checked and the first failure ends the save with false, which can leave
        // part of a block in the stream.
        if (! (WriteBlockStart (stream) && WriteInteger (stream, "Serial:", GetSerial())))
            return false;
        // Notches are numbered from 1 in the text and from 0 in the array, so notches[0] is
        // written as "Notch:1". LoadBlock relies on the order frequency, gain, Q.
        for (int n = 0; n < kNotchCount; ++n)
            if (! (WriteInteger (stream, "Notch:", n + 1)
                   && WriteNumber (stream, "Frequency:", notches[n].frequency)
                   && WriteNumber (stream, "Gain:", notches[n].gain)
                   && WriteNumber (stream, "Q_Value:", notches[n].q)))
                return false;
        return WriteBlockEnd (stream);
    }

    // Succeeds when it meets the end key; a stream that runs out first gives false, with the
    // values read so far left in the model. Keys other than Serial and Notch are passed over
    // silently.
    bool LoadBlock (juce::InputStream& stream) override
    {
        juce::String key, value;
        while (ReadKeyValue (stream, key, value))
        {
            if (key == ModelBlockFormat::kDataEndKey)
                return true;
            // ReadKeyValue delivers the key without its colon, so the comparison is with "Serial"
            // although SaveBlock writes "Serial:".
            if (key == "Serial")
                LoadSharedKey (key, value);
            else if (key == "Notch")
            {
                const int n = ModelBlockFormat::ParseInteger (value);
                juce::StringArray values;
                bool ended = false;
                // If the three values cannot be had, the notch is left as it was and ended becomes
                // the result of the whole load.
                if (! ReadFollowingValues (stream, 3, values, ended))
                    return ended;
                // The range check comes after the three values have been consumed. With "Notch:3"
                // they are dropped here, and reading goes on at the next key instead of taking
                // "Frequency" for one.
                if (n >= 1 && n <= kNotchCount)
                    notches[n - 1] = { (float) ParseNumber (values[0]), (float) ParseNumber (values[1]),
                                       (float) ParseNumber (values[2]) };
            }
        }
        return false;
    }
};

