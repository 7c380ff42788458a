#pragma once

#include "MidiPorts.h"
#include "RemoteFeedback.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class WindowDoor;

// MIDI remote control. Control Change messages on one channel set the system
// volume, switch mute, select a group by value, activate one of the first
// five groups or recall one of the active group's preset levels; feedback
// goes back out so that motor faders and button lamps follow the system. The
// last ten messages are kept for the MIDI settings dialog.
//
// Its settings live in the user settings file, which it only reads: every
// change of that file reloads them. Input arrives on the MIDI driver's thread
// and waits in a bounded queue until the message thread takes it, a limited
// number per turn, so a flood of messages never stalls the program.
class MidiHandler final : public RemoteFeedback,
                          public MidiPorts::Receiver,
                          public juce::ChangeListener,
                          private juce::AsyncUpdater
{
public:
    static constexpr int kMaxLogLines = 10;
    static constexpr int kMaxPendingMessages = 1024;
    static constexpr int kMaxMessagesPerDelivery = 64;
    static constexpr int kMaxMessageBytes = 64;     // longer (system exclusive) messages are cut
    static constexpr int kFeedbackOn = 127;

    struct Keys
    {
        static constexpr const char* enabled = "midiEnabled";
        static constexpr const char* inputDevice = "midiInputDevice";
        static constexpr const char* outputDevice = "midiOutputDevice";
        static constexpr const char* channel = "midiChannel";
        static constexpr const char* volume = "volumeMessageId";
        static constexpr const char* groupChange = "groupChangeMessageId";
        static constexpr const char* mute = "muteMessageId";
        static constexpr const char* presetLevel1 = "activatePresetLevel1MessageId";
        static constexpr const char* presetLevel2 = "activatePresetLevel2MessageId";
        static constexpr const char* activateGroup[5] = { "activateGroup1MessageId", "activateGroup2MessageId",
                                                          "activateGroup3MessageId", "activateGroup4MessageId",
                                                          "activateGroup5MessageId" };
    };

    struct Defaults
    {
        static constexpr int channel = 1;
        static constexpr int volume = 7;
        static constexpr int groupChange = 16;
        static constexpr int mute = 17;
        static constexpr int presetLevel1 = 14;
        static constexpr int presetLevel2 = 15;
        static constexpr int activateGroup1 = 18;   // groups 2 to 5 follow on
    };

    // Opens the configured devices when MIDI is enabled.
    MidiHandler (WindowDoor& controller, juce::PropertiesFile& settings, MidiPorts& ports);
    ~MidiHandler() override;

    // Reads every MIDI key again and opens the configured devices.
    void LoadSettings();
    // Opens the input device with this identifier (case ignored) in place of
    // the current one; no matching device leaves the current input as it is.
    void SetMidiInput (const juce::String& identifier);

    // The settings file changed.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // MIDI driver's thread: queues the message for the message thread.
    void HandleIncomingMidi (const juce::String& sourceName, const uint8_t* data, int size,
                             double timeStampSeconds) override;
    // Message thread: logs and maps at most kMaxMessagesPerDelivery queued
    // messages; the rest follow on the next turn of the message loop.
    // Returns how many were taken.
    int DeliverPendingMessages();
    // Message thread: logs one message and, unless map is false, carries out
    // what it maps to.
    void AddMessageToList (const uint8_t* data, int size, double timeStampSeconds, const juce::String& sourceName,
                           bool map = true);

    void SendGroupFeedback() override;
    void SendMuteFeedback() override;
    void SendVolumeFeedback() override;
    // Group, mute and volume, in that order.
    void SendAllFeedback();

    // Oldest first, at most ten lines.
    juce::StringArray GetMessageLog() const { return messageLog; }
    // Told after every new log line (asynchronously).
    juce::ChangeBroadcaster logBroadcaster;

    bool IsEnabled() const noexcept { return midiEnabled; }
    int GetChannel() const noexcept { return midiChannel; }
    bool HasInput() const noexcept { return midiInput != nullptr; }
    bool HasOutput() const noexcept { return midiOutput != nullptr; }
    juce::String GetInputIdentifier() const { return midiInput != nullptr ? midiInput->GetIdentifier() : juce::String(); }
    juce::String GetOutputIdentifier() const { return midiOutput != nullptr ? midiOutput->GetIdentifier() : juce::String(); }
    // Messages that found the queue full and were dropped.
    int GetDroppedMessageCount() const;
    void SetStartSeconds (double seconds) noexcept { startSeconds = seconds; }
    // What the settings dialog lists and writes.
    MidiPorts& GetPorts() noexcept { return ports; }
    juce::PropertiesFile& GetSettings() noexcept { return settings; }

    // ---- the message texts and bytes ----------------------------------------------------------

    // "Channel: 1, Controller [7]: 100", "Note on C3", ...
    static juce::String DescribeMessage (const uint8_t* data, int size);
    // "C3" for 60, "C-2" for 0.
    static juce::String NoteName (int note);
    // "hh:mm:ss.mmm" of seconds since the start, hours modulo 24.
    static juce::String FormatTimecode (double seconds);
    // Status 0xB0 + channel - 1 (channel held to 1..16), number and value in seven bits.
    static std::array<uint8_t, 3> ControlChange (int channel, int controllerNumber, int value);
    // The volume controller's value for a system volume: 127 at 0 dB, one
    // step per dB, 0 for -127 dB and anything lower.
    static int VolumeFeedbackValue (float dB);

private:
    struct PendingMessage
    {
        std::vector<uint8_t> bytes;
        double timeStampSeconds = 0;
        juce::String sourceName;
    };

    void handleAsyncUpdate() override;
    // True when the next message sets the same control and leaves this one
    // nothing to do.
    bool IsOvertakenBy (const std::vector<uint8_t>& message, const std::vector<uint8_t>& next) const;
    void OpenOutput (const juce::String& identifier);
    void SendControlChange (int controllerNumber, int value);
    void MapControlChange (int controllerNumber, int value);
    // Group n goes out behind the window (RequestGroup).
    void RequestGroup (int setupId, int n);
    int GetInt (const char* key, int defaultValue) const;

    WindowDoor& controller;
    juce::PropertiesFile& settings;
    MidiPorts& ports;

    std::unique_ptr<MidiPorts::Output> midiOutput;
    std::unique_ptr<MidiPorts::Input> midiInput;
    bool midiEnabled = false;
    int midiChannel = Defaults::channel;
    int volumeMessageId = Defaults::volume;
    int groupChangeMessageId = Defaults::groupChange;
    int muteMessageId = Defaults::mute;
    int activatePresetLevel1MessageId = Defaults::presetLevel1;
    int activatePresetLevel2MessageId = Defaults::presetLevel2;
    std::array<int, 5> activateGroupMessageId { Defaults::activateGroup1, Defaults::activateGroup1 + 1,
                                                Defaults::activateGroup1 + 2, Defaults::activateGroup1 + 3,
                                                Defaults::activateGroup1 + 4 };
    double startSeconds = 0;
    juce::StringArray messageLog;

    mutable std::mutex pendingLock;
    std::deque<PendingMessage> pending;
    int droppedMessages = 0;
    int droppedReported = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiHandler)
};
