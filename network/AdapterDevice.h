#pragma once

#include "FirmwareUpdateProgress.h"
#include "FirmwareUpdaterGen2.h"
#include "KNetMessage.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class kesKNetEngine;

// The TQX Adapter as a device on the bus (address 1): its identity and
// versions, whether it answers, the measurement microphone plugged into it
// (presence, serial, meters), the wired volume potentiometer (presence,
// level) and the events of its volume knob and remote control.
//
// The controller owns the one instance and drives it on its service pass
// (message thread, under the controller lock):
//   - at start and when a setup is opened or created: Connect (false), so
//     that the next pass handshakes the adapter anew;
//   - while offline: kesKNetEngine::CheckAdapter, and when that finds the
//     adapter, Connect (true) and ReadMicSerial;
//   - four passes in five: Ping, then ParseStatus; every fifth: Ping, and
//     ParseStatus only when the ping was answered;
//   - then HasPendingEvents, TakeMuteToggle, TakeVolumeSteps, TakeGroupStep.
// A firmware update (of any device) sets the busy flag from its worker
// thread for its whole length; while it is set the service pass does
// nothing and Ping reports the adapter offline.
class AdapterDevice
{
public:
    static constexpr uint8_t kMicSerialCommand = 0x51;
    static constexpr uint8_t kMicSerialRead = 0x82;
    static constexpr uint8_t kMicSerialWrite = 0x02;
    static constexpr uint8_t kCommitCommand = 0x33;
    static constexpr uint8_t kCommitArgument = 0x00;
    static constexpr uint8_t kSettingsCommand = 0x10;
    static constexpr uint8_t kStartupLevelParameter = 0x01;
    static constexpr uint8_t kStartupLevelSelector = 0x05;
    static constexpr uint8_t kIndicatorCommand = 0x2B;

    // Status items of a ping reply; the last four carry a 32-bit value.
    static constexpr uint8_t kItemPotentiometerPresent = 0x30;   // "0"
    static constexpr uint8_t kItemPotentiometerGone = 0x31;      // "1"
    static constexpr uint8_t kItemMicrophonePresent = 0x32;      // "2"
    static constexpr uint8_t kItemMicrophoneGone = 0x33;         // "3"
    static constexpr uint8_t kItemEvent = 0xDC;
    static constexpr uint8_t kItemRms = 0xDD;
    static constexpr uint8_t kItemPeak = 0xDE;
    static constexpr uint8_t kItemPotentiometerLevel = 0xDF;
    static constexpr int kItemValueBytes = 4;

    // Knob and remote event values of builds from kEventCodingBuild on.
    static constexpr int32_t kEventGroupUp = 0x100000;
    static constexpr int32_t kEventGroupUpAlt = 0x900000;
    static constexpr int32_t kEventGroupDown = 0x108000;
    static constexpr int32_t kEventGroupDownAlt = 0x908000;
    static constexpr int32_t kEventMuteToggle = 0x068000;
    static constexpr int32_t kEventVolumeUpFirst = 0x080000;
    static constexpr int32_t kEventVolumeUpLast = 0x080003;
    static constexpr int32_t kEventVolumeDown = 0x088000;
    // Older builds: the sign gives the direction; this value ends the reply.
    static constexpr int32_t kEventEndOfReply = 0x800000;

    static constexpr int kEventCodingBuild = 3000;
    static constexpr int kNewFirmwareAfterBuild = 2704;

    static constexpr int kPotentiometerConnectedCount = 4;
    static constexpr int kNoPotentiometerLevel = -140;        // tenths of a dB
    static constexpr int kPotentiometerOffset = 20;
    static constexpr int kPotentiometerOffThreshold = -1201;
    static constexpr int kPotentiometerOff = -1300;

    // Volume events in a row from which the knob moves the volume fastest;
    // the count is kept there however long the knob turns.
    static constexpr int kFastestStepCount = 13;

    static constexpr int kMicSerialChars = 6;
    static constexpr int kMicSerialReplyBytes = 11;
    static constexpr int kMaxBarcodeChars = 99;

    static constexpr const char* kDefaultMicSerial = "000000";
    static constexpr const char* kNoEvent = "-";
    static constexpr const char* kVolumeUpEvent = "Volume (+)";
    static constexpr const char* kVolumeDownEvent = "Volume (-)";
    static constexpr const char* kMuteEvent = "Mute";
    static constexpr const char* kUnMuteEvent = "UnMute";
    static constexpr const char* kGroupUpEvent = "ChangeGroup (+)";
    static constexpr const char* kGroupDownEvent = "ChangeGroup (-)";

    AdapterDevice();
    ~AdapterDevice();

    // Set once, before any thread talks through the adapter (the
    // controller does it as it makes the adapter).
    void SetEngine (kesKNetEngine* engineToUse) noexcept { engine = engineToUse; }
    kesKNetEngine* GetEngine() const noexcept { return engine; }

    // Reads identity, barcode and microphone serial; online = value when the
    // identity and the barcode were read, else offline.
    void Connect (bool value);
    // Takes the adapter for offline without asking it anything: the next
    // service pass handshakes it anew (Connect), off the window's thread.
    void HandshakeAgain() noexcept { online = false; }
    bool ReadInfo();
    bool ReadBarcode();
    // The microphone serial (also stored), or "000000" when offline or the
    // reply is not a six-character serial (the stored one is then kept).
    juce::String ReadMicSerial();
    // Exactly six characters, online only; stored in the adapter by a commit.
    bool WriteMicSerial (const juce::String& serial);
    bool CommitSettings();
    bool SetStartupLevel (double dB);
    bool SendIndicatorBits (uint8_t bits);

    // Asks the adapter for its status (one retry). Offline, busy or
    // unanswered: the status is reset and false returned.
    bool Ping();
    // Reads the status items of the last ping reply and works out the
    // pending volume step.
    void ParseStatus();

    bool HasPendingEvents() const noexcept { return eventPending; }
    int TakeVolumeSteps() noexcept;
    int TakeMuteToggle() noexcept;
    int TakeGroupStep() noexcept;
    juce::String GetLastEvent() const { return lastEvent.load(); }

    // Microphone meters in whole dB re full scale (-186 for silence).
    int GetMicRmsLevel() const noexcept;
    int GetMicPeakLevel() const noexcept;
    // Potentiometer level in dB: the 0.5 dB step at or below it, at most 0.
    float GetPotentiometerLevel() const noexcept;
    bool IsPotentiometerConnected() const noexcept;
    // How many status replies in a row reported the potentiometer (0..4);
    // 0 while none is plugged in or the adapter is gone.
    int GetPotentiometerCount() const noexcept { return potentiometerCount; }
    bool IsMicConnected() const noexcept { return micConnected != 0; }
    bool IsOnline() const noexcept { return online.load(); }

    juce::String GetName() const { return name; }
    juce::String GetImageState() const { return imageState; }
    juce::String GetModel() const;
    juce::String GetType() const;
    juce::String GetHardwareVersion() const;
    juce::String GetMicroVersion() const;
    // The firmware build once the identity was read.
    juce::String GetDspVersion() const;
    juce::String GetBarcode() const;
    juce::String GetMicSerial() const;
    int GetBusAddress() const noexcept { return busAddress.load(); }

    double GetMicCorrection() const noexcept { return micCorrection; }
    void SetMicCorrection (double dB) noexcept { micCorrection = dB; }
    double GetMicCorrection2() const noexcept { return micCorrection2; }

    // Model, type, hardware, microcontroller version and build, one blank
    // between each.
    juce::String GetDescriptor();
    // The build is newer than 2704.
    bool IsNewFirmware() const;

    int CheckFirmwareUpdate (juce::String& status);
    // The same check's result, leaving alone what the updater keeps for its
    // next run: pages read it while a worker may be updating.
    int GetFirmwareCheck();
    // Flashes the embedded image for this adapter (worker thread of the
    // firmware-update window, which sets busy around it). True only when the
    // adapter took the whole image; an adapter without an image or with newer
    // firmware than the image is left alone.
    bool UpdateFirmware (FirmwareUpdateProgress* progress);

    void SetBusy (bool value) noexcept { busy.store (value); }
    bool IsBusy() const noexcept { return busy.load(); }

    // Changed when the potentiometer level changes, when the potentiometer
    // comes or goes, and when the microphone is plugged in or out. Messages
    // arrive later on the message thread.
    juce::ChangeBroadcaster& GetPotentiometerLevelBroadcaster() noexcept { return potentiometerLevelChanged; }
    juce::ChangeBroadcaster& GetPotentiometerPresenceBroadcaster() noexcept { return potentiometerPresenceChanged; }
    juce::ChangeBroadcaster& GetMicrophonePresenceBroadcaster() noexcept { return microphonePresenceChanged; }

    FirmwareUpdaterGen2& GetFirmwareUpdater() noexcept { return *updater; }

private:
    void ResetStatus (bool clearVolumeEventCount);
    // False when the reply ends here (older builds' end-of-reply event).
    bool HandleEvent (int32_t value, int build);
    void WorkOutVolumeSteps();
    static int MeterDb (int32_t raw) noexcept;

    std::atomic<bool> busy { false };
    std::atomic<bool> online { true };
    std::atomic<int> busAddress { 1 };

    juce::ChangeBroadcaster potentiometerLevelChanged;
    juce::ChangeBroadcaster potentiometerPresenceChanged;
    juce::ChangeBroadcaster microphonePresenceChanged;

    // One of the event texts above: written by the network service, read by
    // the pages.
    std::atomic<const char*> lastEvent { kNoEvent };
    // Written by the network service, read by the pages on the message thread.
    std::atomic<int> potentiometerCount { 0 };
    std::atomic<int> micConnected { 0 };
    std::atomic<int32_t> peakRaw { 0 };
    std::atomic<int32_t> rmsRaw { 0 };
    std::atomic<int> potentiometerLevel { kNoPotentiometerLevel };
    int volumeSteps = 0;
    int muteToggle = 0;
    int groupStep = 0;
    int volumeEventCount = 0;
    bool eventPending = false;
    bool truncatedItemLogged = false;

    double micCorrection = 0.0;
    double micCorrection2 = 0.0;

    // Identity texts: read by pages and by a firmware update's worker.
    mutable std::mutex identityLock;
    juce::String type, model, hardwareVersion, microVersion, dspVersion;
    juce::String descriptor, barcode;
    juce::String micSerial { kDefaultMicSerial };
    const juce::String name { "TQX Adapter" };
    const juce::String imageState { "notplaced" };

    std::unique_ptr<FirmwareUpdaterGen2> updater;
    // The last ping and its reply, for ParseStatus. Every other request is
    // built in a message of its call's own: pages, workers and the service
    // pass talk to the adapter from different threads.
    std::unique_ptr<KNetMessage> pingMessage;
    kesKNetEngine* engine = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdapterDevice)
};
