#pragma once

#include "FilterRecord.h"
#include "FilterSettings.h"
#include "ModelBlockFormat.h"

#include "network/KNetMessage.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

class kesKNetEngine;

// The adjustable state of one loudspeaker inside one group preset, behind a
// fixed table of operations. Each family derives from it directly and
// overrides the operations in place; the table's order is part of the
// interface, so new operations go at the end.
//
// Conventions every family follows:
// - Setters ending in sendOnly: false stores the value and sends it; true
//   sends the given value and keeps the stored one (temporary values for
//   measurements, bypasses and previews).
// - Every operation that talks to the loudspeaker asks IsOnline() first; when
//   offline it stores what it would store and returns false, sending nothing.
// - Requests are built in a message of the operation's own and sent with
//   kesKNetEngine::Transact; a reply is accepted when its status byte is 0x09.
// - Getters answer from stored values; nothing throws to the caller.
class DeviceModel
{
public:
    static constexpr int kEditorFilterCount = 20;
    static constexpr double kNoCalibrationLevel = -999.0;
    static constexpr int kDefaultInput = 4;
    static constexpr int kFullBandCrossover = 1;
    static constexpr int kGroupDelayCompensationOff = 1;
    static constexpr int kGroupDelayCompensationOn = 2;
    static constexpr int kAesInputCount = 4;

    // ---- the fixed table of operations ------------------------------------
    // The getters and plain setters of the shared state (input, level,
    // calibration level, delay, video delay) work on it here; only the
    // classes that stand for no loudspeaker override them.

    virtual ~DeviceModel();

    virtual void InitDefaults() = 0;

    // One setup-file line: key (with its colon) and value, then CR LF. Part of
    // the table but fixed: every family writes the same line format.
    virtual bool WriteKeyValue (juce::OutputStream& stream, const juce::String& key, const juce::String& value) final;

    // Writes the model's block (class line, separator, keys, end). The base
    // writes the shared keys.
    virtual bool SaveBlock (juce::OutputStream& stream);

    // Reads one setup-file line into key (without its colon) and value. False,
    // with key and value untouched, when the stream has nothing left.
    virtual bool ReadKeyValue (juce::InputStream& stream, juce::String& key, juce::String& value) final;

    // Reads the block's lines up to "Data_End"; true when "Data_End" was read.
    // The base reads the shared keys.
    virtual bool LoadBlock (juce::InputStream& stream);

    // The text that ties the model to its node: the Serial in decimal.
    virtual juce::String GetSerialString();

    virtual bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) = 0;
    virtual int GetInput() { return input; }
    virtual bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) = 0;
    virtual bool PrepareWooferSystemMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover,
                                                 bool option1, bool option2, bool option3);
    virtual int GetAesChannel (int input) = 0;
    virtual void SetAesChannels (int channel1, int channel2, int channel3, int channel4, bool send, bool sendOnly) = 0;
    virtual void BackupSettings() = 0;
    virtual void RestoreSettings() = 0;
    virtual void SendAllSettings() = 0;
    virtual void SetCalibrationBypass (bool full, double unused, bool unusedFlag) = 0;
    virtual bool SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                int level, int tone) = 0;
    virtual void SetLevel (double db, bool sendOnly) = 0;
    virtual double GetLevel() { return level; }
    virtual void SetCalibrationLevel (double db) { calibrationLevel = db; }
    virtual double GetCalibrationLevel() { return CalibrationLevelOrZero(); }
    virtual bool SetDelay (double ms, bool sendOnly) = 0;
    virtual double GetDelay() { return timeOfFlightDelay; }
    virtual bool ReadStatus (int status[8], double& value) = 0;
    virtual bool IsStoredSwitchOn() = 0;
    virtual void GetLowShelf (int index, float& frequency, float& gain) = 0;
    virtual void SetLowShelf (int index, float& frequency, float& gain, bool sendOnly) = 0;
    virtual void GetHighShelf (int index, float& frequency, float& gain) = 0;
    virtual void SetHighShelf (int index, float& frequency, float& gain, bool sendOnly) = 0;
    virtual void GetNotch (int index, float& frequency, float& gain, float& q) = 0;
    virtual void SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly) = 0;
    virtual int GetDelayHeadroom() = 0;
    virtual void SetVideoDelay (int ms, bool sendOnly) { ApplyVideoDelay (ms, sendOnly); }
    virtual int GetVideoDelay() { return (int) videoDelay; }
    virtual void GetPassThrough (bool& on);
    virtual void SetPassThrough (bool on, bool sendOnly);
    virtual void SetRollOff (int value, bool sendOnly);
    virtual void GetRollOff (int& value);
    virtual void GetCrossover (int& hz) = 0;
    virtual bool SetCrossover (int hz, bool sendOnly) = 0;
    virtual void GetBassExtension (int& mode, int& hz);
    virtual bool SetBassExtensionMode (int mode, bool sendOnly);
    virtual bool SetBassExtensionXO (int hz, bool sendOnly);
    virtual void GetPhase (int& degrees);
    virtual void SetPhase (int degrees, bool sendOnly);
    virtual juce::String GetPhaseCalibratedWith();
    virtual void SetPhaseCalibratedWith (juce::String serial);
    virtual void GetLfeSettings (int& channel, int& hz, bool& plus10dB, bool& redirect, int& redirectChannel);
    virtual void SetLfeSettings (int channel, int hz, bool plus10dB, bool redirect, int redirectChannel);
    virtual bool ImportOptimizerText (juce::InputStream& stream) = 0;
    virtual bool ImportFilterGroups (juce::InputStream& stream) = 0;
    virtual bool ImportOptimizerJson (juce::var entry) = 0;
    virtual bool GetSystemLatency (double& seconds) = 0;
    virtual bool StoreSettingsWithLevelOffset (float unused, float offsetDb) = 0;
    virtual bool StoreSettings() = 0;
    virtual bool StoreDefaults() = 0;
    virtual bool SendReset() = 0;
    virtual bool SetQVZ (int delay, int sensitivity) = 0;
    virtual bool GetQVZ (int& delay, int& sensitivityCode) = 0;
    virtual bool SetLEDDisable (int value) = 0;
    virtual bool ReservedSlot() = 0;
    virtual bool SetGroupDelayCompensation (int mode, bool sendOnly);
    virtual bool GetGroupDelayCompensation (int& mode);
    virtual bool SetStartupLevel (double db) = 0;
    virtual bool SetOptionalGain (float db, bool sendOnly) = 0;
    virtual bool GetOptionalGain (float& db) = 0;
    virtual bool SetPhaseNegative (bool negative, bool sendOnly);
    virtual bool GetPhaseNegative (bool& negative);
    virtual void SetQJOutput (int output);
    virtual int GetQJOutput();
    virtual bool SetMultiChannelAesEbu (bool on, bool sendOnly);
    virtual bool GetMultiChannelAesEbu (bool& on);
    virtual bool SetReferenceSignal (bool on);
    virtual bool SetRatings (float flatness, float correlated);
    virtual bool GetRatings (float& flatness, float& correlated);
    virtual std::vector<FilterRecord> GetFilters();

    // ---- shared operations ------------------------------------------------

    // Whether the model may talk to its loudspeaker: it needs an engine, a bus
    // address, and the engine's address table must still give that address to
    // this model's Serial. A mismatch drops the address to 0 until the bus
    // service binds the node again.
    bool IsOnline();

    // Computes the record's coefficients and stores it at position
    // record.index of the editor list. False, storing nothing, when the list
    // is empty or the position lies outside it.
    bool SetFilter (FilterRecord record);

    // Fractions from setup files and optimiser results: a ',' reads as the
    // decimal point, single precision; no number, or one that is not finite or
    // does not fit a float, reads as 0.
    static double ParseNumber (const juce::String& text);

    // Phase as the extra delay the subwoofer families add, in ms; 0 for a
    // crossover below 50 Hz.
    static double PhaseToDelayMs (int degrees, int crossoverHz);

    // One "[key] value" line of an optimiser text result. False, with key and
    // value untouched, when the stream has nothing left.
    bool ReadBracketKeyValue (juce::InputStream& stream, juce::String& key, juce::String& value);

    // ---- plain accessors for the owners -----------------------------------

    const juce::String& GetClassName() const noexcept { return className; }

    int64_t GetSerial() const noexcept { return serial; }
    void SetSerial (int64_t newSerial) noexcept { serial = newSerial; }

    bool GetGroupOn() const noexcept { return groupOn; }
    void SetGroupOn (bool on) noexcept { groupOn = on; }

    // Added to the level sent (not while the calibration is bypassed); the
    // group sets it for all its members.
    float GetGroupSensitivity() const noexcept { return groupSensitivity; }
    void SetGroupSensitivity (float dB) noexcept { groupSensitivity = dB; }

    int GetBusAddress() const noexcept { return busAddress; }
    void SetBusAddress (int address) noexcept { busAddress = address; }

    kesKNetEngine* GetEngine() const noexcept { return engine; }
    void SetEngine (kesKNetEngine* newEngine) noexcept { engine = newEngine; }

    std::vector<FilterRecord> GetEditorFilters() const { return editorFilters; }

protected:
    DeviceModel();

    // A group copy: engine, Serial, Group_ON, Input, the AES channels and
    // GroupDelayCompensation always; Level, Calibration_Level, the delays and
    // Group_Sensitivity only with copyCalibration. The copy is offline, has no
    // class name (the family sets its own) and an empty editor list.
    DeviceModel (const DeviceModel& source, bool copyCalibration);

    // ---- helpers for the families -----------------------------------------

    // Sends the request built in message; true when the reply accepts it.
    // Only while online: the engine must be there.
    //
    // Every operation builds its requests in a message of its own (a local
    // KNetMessage): a model is driven from the message thread, the service
    // thread and workers, and a buffer shared between them could go out
    // half rebuilt by another thread. The model keeps no message.
    bool Send (KNetMessage& message);

    // One log line, prefixed with the class name. The QJ monitors name their
    // subwoofer output too.
    virtual void Log (const juce::String& text) const;

    static bool AllFinite (std::initializer_list<double> values) noexcept;

    // The whole part of value, held inside the int range whatever it is
    // (whole dB of an optional gain, headroom of a delay read from a file).
    static int TruncateToInt (double value) noexcept;

    // What the setters of the shared settings start with. Each refuses a
    // value that is no number (logged), stores what it stores unless
    // sendOnly, and tells whether the model may go on to send: online (and,
    // for the crossover, the value fits maxHz).
    bool TakeDelay (double ms, bool sendOnly, double maxMs);
    bool TakeOptionalGain (float db, bool sendOnly, int& wholeDb);
    bool TakeCrossover (int hz, bool sendOnly, int maxHz, int& stored);
    // False, logged, for a start-up level that is no number; else online.
    bool CanSendStartupLevel (double db);
    // Plays level + offsetDb (send-only) before a store; false, sending
    // nothing, for an offset that is no number (logged) or while offline.
    bool PlayLevelOffset (float offsetDb);

    // The level setter of the families that send [a 10 01 00 ...]: a level
    // that is no number is refused (logged); otherwise stored unless
    // sendOnly and, online, sent with LevelToSend and extraDb on top.
    void StoreAndSendLevel (double db, bool sendOnly, double extraDb = 0.0);

    // [a 10 02 00 ...] with the delay in ms; true when accepted.
    bool SendDelay (float ms);
    // The delay to send for ms: DelayToSend, limited to 0..maxMs.
    float LimitedDelayToSend (double ms, double maxMs) const noexcept;

    // Plays the time-of-flight delay with the video delay ms on top; the
    // stored video delay becomes ms unless sendOnly.
    void ApplyVideoDelay (int ms, bool sendOnly);

    // The value a level or delay request carries: while the measurement bypass
    // is set the level goes out alone and the delay as 0; otherwise the group
    // offset and the video delay are added.
    double LevelToSend (double db) const noexcept;
    double DelayToSend (double ms) const noexcept;

    // Calibration_Level for the getters: 0 while there is none.
    double CalibrationLevelOrZero() const noexcept;

    // Block frame: "Class:" + class name and the separator line; "Data_End:"
    // and the line holding one blank.
    bool WriteBlockStart (juce::OutputStream& stream);
    bool WriteBlockEnd (juce::OutputStream& stream);

    // The frame's start and the Serial line, which every family writes first.
    bool WriteBlockHead (juce::OutputStream& stream);

    // The settings lines the loudspeaker families write in one order after
    // Serial (and after what a family keeps right behind it): Group_ON,
    // Level_Sensitivity, Calibration_Level, [Optional_Gain],
    // Time-of-flight_Compensation, Video_Delay, Group_Sensitivity,
    // [GroupDelayCompensation], Input. The options
    // (ModelBlockFormat::SettingsLineOptions) add the bracketed lines.
    bool WriteSettingsLines (juce::OutputStream& stream, int options);

    // What the base makes of one line of a block.
    enum class SettingsLine
    {
        taken,       // Serial or one of the settings lines the options give
        blockEnd,    // "Data_End"
        other        // anything else, an Optional_Gain or GroupDelayCompensation
                     // the family does not keep included
    };
    SettingsLine LoadSettingsLine (std::string_view key, std::string_view value, int options);

    // Reads the block's lines up to "Data_End": the settings lines the
    // options give here, every other one through readFamilyLine (lines,
    // blockEnded), which looks at lines.Key() and lines.Value() and may read
    // lines of its own (a filter's value lines) from lines. It returns false
    // when the block or the stream ended while it read such lines
    // (blockEnded tells which), true to go on. True when "Data_End" was
    // read, also when the family's reader met it.
    template <typename FamilyLineReader>
    bool LoadBlockLines (juce::InputStream& stream, int options, FamilyLineReader&& readFamilyLine)
    {
        ModelBlockFormat::LineReader lines (stream);
        while (lines.Next())
        {
            const auto line = LoadSettingsLine (lines.Key(), lines.Value(), options);
            if (line == SettingsLine::blockEnd)
                return true;
            if (line == SettingsLine::taken)
                continue;

            bool blockEnded = false;
            if (! readFamilyLine (lines, blockEnded))
                return blockEnded;
        }
        return false;
    }

    // Key lines in the file's number formats.
    bool WriteNumber (juce::OutputStream& stream, const juce::String& key, double value);
    bool WriteInteger (juce::OutputStream& stream, const juce::String& key, int64_t value);
    bool WriteBool (juce::OutputStream& stream, const juce::String& key, bool value);

    // Sets the shared field named by key (Serial, Level_Sensitivity,
    // Calibration_Level, Time-of-flight_Compensation, Video_Delay,
    // Group_Sensitivity, GroupDelayCompensation, Input, Group_ON) from value;
    // false when key names none of them. A family that does not keep one of
    // these keys tests for it before calling this.
    bool LoadSharedKey (std::string_view key, std::string_view value);
    bool LoadSharedKey (const juce::String& key, const juce::String& value);

    // A notch's value lines after its "Notch:" line into notches[number - 1],
    // the sample-rate word as wordOf makes it. A number the bank has no notch
    // for is logged (naming the owner) and its lines passed over. False when
    // the block or the stream ended first (blockEnded tells which).
    using WordReader = int (*) (std::string_view word);
    template <size_t N>
    bool LoadNotchLines (ModelBlockFormat::LineReader& lines, int number, std::array<NotchSetting, N>& notches,
                         WordReader wordOf, bool& blockEnded, const char* owner = "loudspeaker")
    {
        return LoadNotchLines (lines, number, notches.data(), (int) N, wordOf, owner, blockEnded);
    }
    bool LoadNotchLines (ModelBlockFormat::LineReader& lines, int number, NotchSetting* notches, int count,
                         WordReader wordOf, const char* owner, bool& blockEnded);

    // Reads the value lines that follow a filter's number line ("Notch:3"
    // then frequency, gain, ...), taken by position whatever their keys.
    // Stops early at "Data_End" (blockEnded is then set) or at the end of the
    // stream; returns true only when all count values were read.
    bool ReadFollowingValues (juce::InputStream& stream, int count, juce::StringArray& values, bool& blockEnded);

    // ---- shared fields ----------------------------------------------------

    juce::String className;
    kesKNetEngine* engine = nullptr;     // not owned
    // 2..124 while bound, 0 offline. The network service binds it while any
    // thread sending for the model reads it (and drops it on a mismatch).
    std::atomic<int> busAddress { 0 };
    int64_t serial = 0;                  // the loudspeaker's 24-bit unique id
    juce::String serialText;             // composite serial of families that build one
    bool groupOn = true;
    double level = 0.0;                  // dB
    double calibrationLevel = kNoCalibrationLevel;
    double timeOfFlightDelay = 0.0;      // ms
    double videoDelay = 0.0;             // ms, whole values in practice
    float groupSensitivity = 0.0f;       // dB, added to the level sent
    int optionalGain = 0;                // whole dB, families with an optional input gain
    bool measurementBypass = false;
    std::array<int, kAesInputCount> aesChannels {};
    int input = kDefaultInput;
    float rateFlatness = 0.0f;           // percent
    float rateCorrelated = 0.0f;         // percent
    int BassExtensionXO = kFullBandCrossover;
    int BassExtensionMode = 0;
    int groupDelayCompensation = kGroupDelayCompensationOn;

    double backupLevel = 0.0;
    double backupDelay = 0.0;
    int backupBassExtensionXO = kFullBandCrossover;
    int backupBassExtensionMode = 0;
    int backupGroupDelayCompensation = kGroupDelayCompensationOn;

    std::vector<FilterRecord> editorFilters;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceModel)
};
