#pragma once

#include "GuardedText.h"
#include "KNetMessage.h"
#include "NodeImageStates.h"

#include <juce_core/juce_core.h>

#include <atomic>

#include <cstdint>
#include <memory>

class DeviceModel;
class FirmwareUpdateProgress;
class FirmwareUpdaterGen1;
class FirmwareUpdaterGen2;
class kesKNetEngine;

// One physical device of the setup: a loudspeaker or the AES/EBU interface on
// the KNet bus, or a QJ monitor, which has no bus address of its own and is
// reached through an output of its QJ subwoofer.
//
// The node keeps what the device says about itself, its serial and current
// bus address, the status of its last ping reply, its place in the room
// layout and how the pages show it (the image state, which also drives the
// loudspeaker's indicator and mute bits). Its acoustic settings live in the
// DeviceModel of the active group, which the node points at without owning.
//
// The setup owns the nodes; the node owns its message and never the bus
// master or the model. Changed by one thread at a time (the controller lock,
// or the firmware window's worker while the service pass is suspended); its
// address, online state and texts may be read by the pages meanwhile.
class SpeakerNode
{
public:
    // Bus addresses a node can be bound to (0 = offline).
    static constexpr int kNoAddress = 0;
    static constexpr int kFirstAddress = 2;
    static constexpr int kLastAddress = 124;

    // Serials are the devices' 24-bit unique ids.
    static constexpr int64_t kMaxSerial = 0xFFFFFF;

    // Status values while nothing is heard, and for families that report none.
    static constexpr int kSilentLevel = -130;
    static constexpr int kNotReported = -999;

    // Control state a generation-2 loudspeaker reports once it takes
    // indicator requests.
    static constexpr int kControlReady = 1;

    static constexpr int kQJOutputCount = 8;

    // Longest barcode text a device may report.
    static constexpr int kMaxBarcodeLength = 99;

    // Group input modes of ApplyGroupInputMode.
    static constexpr int kInputModeDigital = 1;
    static constexpr int kInputModeAnalog = 4;

    // How the pages show a node.
    static constexpr const char* kImageNotPlaced = NodeImageStates::kNotPlaced;
    static constexpr const char* kImageLayout = NodeImageStates::kLayout;
    static constexpr const char* kImageLayoutFlashing = NodeImageStates::kLayoutFlashing;
    static constexpr const char* kImageLayoutFlashingMute = NodeImageStates::kLayoutFlashingMute;
    static constexpr const char* kImageNormal = NodeImageStates::kNormal;
    static constexpr const char* kImageNormalFlashing = NodeImageStates::kNormalFlashing;
    static constexpr const char* kImageMuted = NodeImageStates::kMuted;
    static constexpr const char* kImageSoloed = NodeImageStates::kSoloed;
    static constexpr const char* kImageInGroup = NodeImageStates::kInGroup;
    static constexpr const char* kImageInGroupFlashing = NodeImageStates::kInGroupFlashing;
    static constexpr const char* kImageGroupOff = NodeImageStates::kGroupOff;
    static constexpr const char* kImageGroupOffFlashing = NodeImageStates::kGroupOffFlashing;

    // The Model text a QJ monitor node carries.
    static constexpr const char* kQJMonitorModel = "QJ Monitor";

    SpeakerNode();
    ~SpeakerNode();

    // ---- identity -----------------------------------------------------------

    // Identifies a device that discovery has just found at some address of the
    // bus master's table. False when it cannot be identified or is of a Type
    // this program does not handle: the owner then drops the node.
    bool InitFromNetwork (int64_t serial);

    // The fixed identity of a QJ monitor on the subwoofer with this serial;
    // sends nothing.
    bool InitAsQJMonitor (int64_t subwooferSerial);

    // Asks the device for Model, Type and versions (request 0x39 when the
    // bound model is of a generation-2 class, else 0x22) and rebuilds the
    // descriptor. A failed request keeps the texts; it answers false only for
    // a node that already knows its Model.
    bool QueryIdentity();

    // Asks the device for its barcode [a 19 01]. False, keeping the barcode,
    // when the node has no address, is a QJ monitor, or the reply is refused
    // or carries fewer than 5 or more than 99 text bytes.
    bool ReadBarcode();

    // ---- address, ping and status ---------------------------------------------

    // Binds the node (and its model) to a bus address; 0 unbinds. Releases
    // the old address in the bus master's table when it still names this
    // node, and identifies the device again at a new address. Addresses other
    // than 0 and 2..124 are refused.
    void SetAddress (int address);

    // Pings the device (a second try before giving up). Two failures drop the
    // address and its table entry; any failure takes the node offline. The
    // reply stays in the node's message for ParseStatusReply.
    bool Ping();

    // Reads the status of the last ping reply: the control state from a short
    // reply, and the tagged items of generation-2 devices. A refused reply
    // resets the status values to silence.
    void ParseStatusReply();

    // Status values of generation-2 devices; kNotReported (or false) for
    // other families.
    int GetOutputLevel() const;
    int GetInputLevel() const;
    int GetTemperature() const;
    bool IsProtectionOn() const;
    bool IsClipped() const;
    int GetControlState() const noexcept { return controlState; }
    // Bound where another node of the same loudspeaker is bound (a setup put
    // in place of another one): its address, online, with the identity and
    // status that node read, without asking the loudspeaker again.
    void TakeBindingOf (const SpeakerNode& other);

    // ---- naming -----------------------------------------------------------------

    // The key that ties the node to its model in every group: the serial in
    // decimal, or serial + "_QJ_" + n + "A"/"B" for a QJ monitor.
    juce::String GetUniqueName() const;

    // The QJ form's suffix of a QJ output: 1A, 1B, 2A, ... 4B for outputs 1..8.
    static juce::String QJOutputSuffix (int qjOutput);

    void SetSerial (int64_t newSerial) noexcept { serial = newSerial; }
    int64_t GetSerial() const noexcept { return serial; }

    void SetQJOutput (int output) noexcept { qjOutput = output; }
    int GetQJOutput() const noexcept { return qjOutput; }

    // ---- model ------------------------------------------------------------------

    // The bound model (not owned; null when none). The group rebinds it when
    // the active group changes.
    void SetDeviceModel (DeviceModel* newModel) noexcept { model = newModel; }
    DeviceModel* GetDeviceModel() const noexcept { return model; }

    // Class name of the bound model; empty without one. Every per-family
    // decision keys on it.
    juce::String GetModelClassName() const;
    bool IsModelOnline() const;
    bool IsInGroup() const;
    void SendAllSettingsIfAddressed();

    // Processing latency: the model's when it knows it, else a fixed value for
    // a few Models; false when neither knows it.
    bool GetLatency (double& seconds) const;

    // Re-sends the model's crossover once and remembers when the loudspeaker
    // took it. Needs a bound model.
    bool CheckDbmFilter();
    bool GetDbmFilter() const noexcept { return dbmFilter; }

    // What the Model offers (whole Model names).
    bool HasStoredSwitch() const;
    bool SupportsOptionalGain() const;
    bool HasAnalogOutputHighPass() const;

    static bool IsGeneration2Class (const juce::String& className);

    // ---- picture and indicators ----------------------------------------------------

    void UpdatePictureKey();
    juce::String GetPictureKey() const { return pictureKey; }

    void SetImageState (const juce::String& state);
    juce::String GetImageState() const { return imageState; }
    bool IsSoloed() const { return GetImageState() == kImageSoloed; }

    // Sends the indicator bits that belong to the image state (while the
    // model is online and, for a generation-2 class, the control state is
    // ready), and renews the picture key.
    void UpdateState();

    // One indicator request [a 2B bits]: bit 0 set when not audible, bits 1 to
    // 3 as given. QJ devices have no indicators: their level is played
    // instead (the stored level when audible, -120 dB when not).
    void SendIndicatorBits (bool audible, bool bit1, bool bit2, bool bit3);

    // Group membership of the bound model; leaving the group shows "groupoff".
    void SetInGroup (bool on);

    void SetLedOff (int value) noexcept { ledOff = value; }
    int GetLedOff() const noexcept { return ledOff; }

    // ---- layout, input mode and setup file ------------------------------------------

    // Places the node on the hexagonal layout (ring, index, layer; ring and
    // index negative un-place it), names it after the position in the user's
    // language unless it has a given name, and sets its model's AES/EBU
    // channels and group membership. gridSize is not used.
    void SetLayoutPosition (int gridSize, int ring, int index, int layer, bool keepGroupState);

    void GetPosition (int& ring, int& index, int& layer) const noexcept;
    int GetRing() const noexcept { return ring; }
    int GetIndex() const noexcept { return index; }
    int GetLayer() const noexcept { return layer; }

    // Name of a layout cell with its trailing blank ("Surround Left "); empty
    // for a cell outside the named rings.
    static juce::String PositionName (int ring, int index);

    // AES/EBU channel of a position name: 1 left and centre, 2 right; 0 for
    // any other text.
    static int PositionChannel (const juce::String& positionName);

    // Stores the input selection of the group's input mode (1 digital,
    // 4 analog) in the model, sending nothing. Needs a bound model.
    void ApplyGroupInputMode (int mode);

    // The node's block of the setup file. Writing answers false only when the
    // stream refuses; reading answers true when the block's end line was read.
    bool WriteSetupBlock (juce::OutputStream& stream) const;
    bool ReadSetupBlock (juce::InputStream& stream);

    // ---- firmware ----------------------------------------------------------------------

    // Results of CheckFirmwareUpdate.
    static constexpr int kFirmwareUpdateAvailable = 1;
    static constexpr int kFirmwareUpToDate = 0;
    static constexpr int kFirmwareNoCheck = -1;

    // Creates the updater of the bound model's family on first use and asks
    // it whether an update is available: 1 yes, 0 up to date, -1 no check
    // possible (always for the generation-1 families, which have no version
    // to compare; also for families without an updater or without a model).
    // status gets the generation-2 check's text; otherwise it is left alone.
    int CheckFirmwareUpdate (juce::String& status);

    // Runs the firmware update of the node's family on the calling (worker)
    // thread, reporting to window (may be null). True only when the update
    // ran to its end; false when it could not start or failed on the way.
    bool UpdateFirmware (FirmwareUpdateProgress* window);

    void DeleteFirmwareUpdaters();
    FirmwareUpdaterGen1* GetFirmwareUpdaterGen1() const noexcept { return updaterGen1.get(); }
    FirmwareUpdaterGen2* GetFirmwareUpdaterGen2() const noexcept { return updaterGen2.get(); }

    static bool IsGeneration1MonitorClass (const juce::String& className);

    // The barcode a generation-1 loudspeaker gets back after its update: its
    // own, except for a few units that left the factory without a usable one.
    static juce::String FirmwareBarcodeFor (int64_t serial, const juce::String& barcode);

    // ---- accessors ------------------------------------------------------------------

    juce::String GetName() const { return name; }
    // given: a name the user or the scenario gave the loudspeaker, which it
    // keeps wherever it is placed; otherwise a name its place gave it, which
    // the next place replaces. An empty text is never a given name.
    void SetName (const juce::String& text, bool given = true);
    bool HasGivenName() const noexcept { return nameGiven; }
    // True for a name the program makes up: nothing, the Model alone or with
    // the serial, and a position's name (in English or in the user's
    // language) followed by the Model or a QJ monitor's output.
    static bool IsProgramName (const juce::String& name, const juce::String& model, int64_t serial);
    juce::String GetBarcode() const { return barcode; }
    void SetBarcode (const juce::String& text) { barcode = text; }
    juce::String GetModel() const { return modelText; }
    juce::String GetType() const { return type; }
    juce::String GetDescriptor() const { return descriptor; }
    juce::String GetHardwareVersion() const { return hardwareVersion; }
    juce::String GetMicroVersion() const { return microVersion; }
    juce::String GetDspVersion() const { return dspVersion; }
    juce::String GetUniqIdText() const { return uniqIdText; }
    bool IsSineToneSupported() const noexcept { return sineTone; }

    int GetAddress() const noexcept { return busAddress; }
    bool IsOnline() const noexcept { return online; }
    void SetOnline (bool on) noexcept { online = on; }

    void SetEngine (kesKNetEngine* newEngine) noexcept { engine = newEngine; }
    kesKNetEngine* GetEngine() const noexcept { return engine; }

    int GetQJInput() const noexcept { return qjInput; }
    void SetQJInput (int channel) noexcept { qjInput = channel; }

    // The node's ping message: its reply is that of the last ping, which
    // ParseStatusReply reads. Every other request of the node is built in a
    // message of its call's own (pages and the service pass both send).
    KNetMessage& GetMessage() noexcept { return message; }

private:
    bool IsQJMonitor() const { return GetModel() == kQJMonitorModel; }
    bool HasGeneration2Model() const { return IsGeneration2Class (GetModelClassName()); }
    bool AddressHoldsThisNode (int address) const;
    void ApplyFactoryCorrection();
    void ResetStatus();
    void SendIndicatorsForImageState();
    void SendIndicatorByte (uint8_t bits);
    void SetOutputModeForLayout();

    DeviceModel* model = nullptr;        // not owned; the active group's
    kesKNetEngine* engine = nullptr;     // not owned
    KNetMessage message;

    int64_t serial = 0;
    // Written by the network service's thread, read by the pages.
    std::atomic<int> busAddress { kNoAddress };
    std::atomic<bool> online { false };

    // Rewritten by the network service's thread (identity, barcode, picture)
    // while the pages read them.
    GuardedText modelText, type, hardwareVersion, microVersion, dspVersion, descriptor;
    GuardedText barcode, name, uniqIdText;

    std::atomic<bool> nameGiven { false };

    int qjOutput = 0;
    int qjInput = 0;
    bool dbmFilter = false;
    bool sineTone = false;               // written to the setup file; nothing sets it

    int controlState = 0;
    int ledOff = 0;
    bool protection = false;
    bool clip = false;
    int temperature = 0;
    int inputLevel = kSilentLevel;
    int outputLevel1 = kSilentLevel;
    int outputLevel2 = kSilentLevel;
    int outputLevel3 = kSilentLevel;

    int ring = -1;
    int index = -1;
    int layer = 1;

    GuardedText pictureKey;
    GuardedText imageState { kImageNotPlaced };

    // Created by the first CheckFirmwareUpdate of the node's family.
    std::unique_ptr<FirmwareUpdaterGen1> updaterGen1;
    std::unique_ptr<FirmwareUpdaterGen2> updaterGen2;

    // Panels that outlive their page (call-out boxes) hold a node weakly: a
    // setup closed or replaced while they are open frees it under them.
    JUCE_DECLARE_WEAK_REFERENCEABLE (SpeakerNode)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeakerNode)
};
