#pragma once

#include "ControllerLock.h"
#include "NodeList.h"
#include "SetupParts.h"
#include "SpeakerGroup.h"
#include "controller/remote/UsbVolumeKnob.h"

#include "network/SpeakerNode.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class AdapterDevice;
class kesKNetEngine;
class NodeLookup;

// The open setup: the speaker nodes (one per device the setup knows), the
// groups (each a complete acoustic preset), the active group counted from 1,
// and the system settings a setup file keeps in its header.
//
// Group n (from 1) is element n - 1 of the group list; the group count is
// always the length of that list, and while there is a group the active one
// lies in 1..count. Each node points at the member of the active group that
// stands for it; the models are owned by their groups, never by the nodes.
//
// The controller hands the setup its lock (SetNodeLock). The node list is
// reached only through walks (Nodes, NodeWalk): a copy of the list taken
// under the lock, the lock held around each node's step. A walk on a thread
// that holds the lock already (the binding, the operations the controller
// runs under its lock) takes no second hold.
class SystemSetup : public std::enable_shared_from_this<SystemSetup>
{
public:
    static constexpr const char* kDefaultTheme = "DARK";
    static constexpr const char* kNoAdapterVersion = "-";
    static constexpr const char* kGroupNamePrefix = "Group_";
    static constexpr const char* kQJSubwooferModel = "QJK235A";
    static constexpr const char* kQJChannelBarcodePrefix = "QJ_Cha";
    static constexpr const char* kK210Model = "K210A";
    static constexpr const char* kK201Model = "K201A";

    static constexpr int kDefaultMicReferenceLevel = 70;
    static constexpr float kDefaultVolume = -90.0f;
    static constexpr float kMaxVolumeLimit = 0.0f;
    static constexpr float kMinVolumeLimit = -60.0f;
    static constexpr int kDefaultLedDisable = 100;
    static constexpr int kDefaultInputMode = 3;
    static constexpr int kMaxInputMode = 3;
    static constexpr int kDefaultGridSize = 7;
    static constexpr float kNoVolumePreset = -50.0f;
    static constexpr int kNoSystemDelayHeadroom = 10;

    // Pauses between bus requests that the loudspeakers need.
    static constexpr int kNewGroupPauseMs = 100;
    static constexpr int kNewNodePauseMs = 50;
    static constexpr int kStoredSwitchPauseMs = 100;

    using KnobFactory = ::KnobFactory;
    using LoudspeakerNames = ::LoudspeakerNames;

    SystemSetup();
    ~SystemSetup();

    void SetVersion (const juce::String& text) { version = text; }
    const juce::String& GetVersion() const noexcept { return version; }

    // The bus master for the setup and everything it makes, and the adapter
    // for the system mute. The adapter has its bus master from the
    // controller, once, before the service thread starts: a setup made on
    // any thread never hands it another.
    void SetEngine (kesKNetEngine* newEngine, AdapterDevice* adapterToUse = nullptr);
    kesKNetEngine* GetEngine() const noexcept { return engine; }
    AdapterDevice* GetAdapter() const noexcept { return adapter; }
    // A pause of the calling thread through the bus master (none without one).
    void SleepMs (int ms);

    // ---- nodes and groups ----------------------------------------------------------

    // The nodes: a copy of the list taken under the controller lock, walked
    // with the lock held around each node's step (NodeWalk). The list itself
    // is reached by no one, this setup's own operations included.
    NodeWalk Nodes() const { return NodeWalk (nodes.CopyFrom (0), nodes.GetLock(), weak_from_this().lock()); }
    // step (node) for each node of Nodes(), in its node's step.
    void ForEachNode (const std::function<void (SpeakerNode&)>& step) const;
    // The first node for which test holds (asked in its node's step); null
    // when none does.
    SpeakerNode* FindNode (const std::function<bool (const SpeakerNode&)>& test) const { return Nodes().Find (test); }
    // One node's step outside a walk: the controller lock held while the step
    // lives, for what a page does to a node it keeps (a drop, a click).
    NodeWalk::Step Guard (SpeakerNode& node) const { return NodeWalk::Guard (node, nodes.GetLock()); }
    // The unique names of the nodes, in list order.
    juce::StringArray GetUniqueNames() const;
    // The controller lock the node walks follow; null for a setup of its own.
    void SetNodeLock (ControllerLock* lock) noexcept;
    ControllerLock* GetNodeLock() const noexcept { return nodes.GetLock(); }
    int GetNodeCount() const { return nodes.Count(); }
    // The node at a list position; null outside the list.
    SpeakerNode* GetNode (int index) const { return nodes.At (index); }
    // For the setup-file reader: a node read from the file.
    void AddNode (std::unique_ptr<SpeakerNode> node);
    // For a lookup of nodes by serial or name (NodeLookup): the list's
    // guarded copies only.
    const NodeList& GetNodeList() const noexcept { return nodes; }

    int GetGroupCount() const noexcept { return (int) groups.size(); }
    // Group n counted from 1; null outside 1..count.
    SpeakerGroup* GetGroup (int n) const noexcept;
    SpeakerGroup* GetActiveGroup() const noexcept { return GetGroup (activeGroup); }
    // Whether the group is one of this setup's (a page's group may have gone).
    bool HasGroup (const SpeakerGroup* group) const noexcept;
    int GetActiveGroupIndex() const noexcept { return activeGroup; }
    // How many times a group was put in force (or the active one deleted)
    // since the setup was made: a road that sees it move worked across a
    // group switch, even one back to the group it began with.
    int GetGroupActivations() const noexcept { return groupActivations.load(); }
    // For the setup-file reader: a group read from the file, and the active
    // group it names (an index outside 1..count becomes 1).
    void AddReadGroup (std::unique_ptr<SpeakerGroup> group);
    void SetActiveGroupIndex (int n) noexcept;

    juce::String GetGroupName (int n) const;
    void RenameActiveGroup (const juce::String& name);
    void MarkActiveGroupDefined();

    // A new group: a copy of the active one without its calibration, or the
    // first group holding every node. It becomes the active group.
    void AddGroup();
    // A copy of the active group with its calibration becomes the active group.
    void DuplicateGroup();
    // Takes the active group out of the list and hands it to the caller;
    // nodes bound to its members are unbound. The active index moves back
    // when it fell off the end. Null without groups.
    std::unique_ptr<SpeakerGroup> RemoveActiveGroup();
    // Puts the group back as its block (SpeakerGroup::WriteBlock) held it:
    // a new group read from the block takes its place in the list, and the
    // old one is destroyed. Refused (false, nothing changed) for the active
    // group, whose members the nodes point at, for a group that is not in
    // the list, and for a block that does not read.
    bool RestoreGroup (const SpeakerGroup* group, const juce::MemoryBlock& block);
    // "Group_" + a number from the group count on that no other group uses.
    void MakeUniqueGroupName();
    // When another group has exactly this name: name becomes the active
    // group's current name and the result is true.
    bool IsGroupNameTaken (juce::String& name) const;

    // ---- binding the nodes to the bus and the active group --------------------------

    // Makes group n the active group and points every node at its member of
    // that group, adding members (silent) for nodes the group lacks. On the
    // bus its members are then sent, and the addresses the bus master knows
    // bound; a setup being read (onTheBus false) only binds its own nodes
    // and members, for the service pass to bind and send once it is open.
    void ActivateGroup (int n, bool onTheBus = true);
    // Binds every address of the bus master's table to the node of that
    // serial; nodes already online are left alone; a serial no node has gets
    // a new node.
    // Each address's loudspeaker is a step of its own under the controller
    // lock; the binding stops when stillCurrent (asked in each step) says
    // the setup is no longer the one to bind, or another group became the
    // active one. Called without the lock held.
    // afterEach: after each address's loudspeaker was bound, outside its step.
    void UpdateNodesFromBus (const std::function<bool()>& stillCurrent = {}, const std::function<void()>& afterEach = {});
    // The end's send-back, in place of UpdateNodesFromBus: binds every
    // address of the bus master's table to this setup's node of that serial.
    // A loudspeaker that `sent` (the setup it was sent last, whose edits this
    // one drops) had bound gets only the requests in which this setup's
    // settings and indicators differ from what `sent` sent it, recorded
    // from both (kesKNetEngine::Record) and paired request by request; one
    // whose requests do not pair, one `sent` did not bind, a QJ subwoofer,
    // and one whose page left it in a signal mode of the layout get their
    // settings whole, as a binding sends them. Each loudspeaker a step of
    // its own; the walk stops at the request gate (the end's bound) or
    // when stillCurrent says so, and names the loudspeakers it did not
    // finish.
    struct SendBack
    {
        int loudspeakers = 0;          // finished
        int differing = 0;             // of them sent only what differed
        int differingRequests = 0;     // the requests that took
        juce::StringArray unreached;   // "name (serial)" of those not finished
    };
    SendBack SendBackOver (SystemSetup& sent, const std::function<bool()>& stillCurrent = {});
    // A node for the device at a bus address, added to the active group (and
    // for a QJ subwoofer its eight monitor outputs). False when the device
    // could not be identified.
    bool AddNewNode (int address);
    // System mute: the adapter and every node follow.
    void SetMute (bool mute);
    bool IsMuted() const noexcept { return muted.load(); }

    // ---- node states ------------------------------------------------------------------

    // Every node that plays in the active group goes back to "normal" (no
    // solo, no single mute); nodes outside the group keep their state. Then,
    // unless the system is muted, every node sends its state again.
    void ResetNodeStates();
    // Mutes (or un-mutes) one node; the other in-group nodes that played
    // normally show "soloed" around it, and nodes outside the group
    // "groupoff". Nodes without a model are left alone.
    void SetNodeMute (SpeakerNode& node, bool mute);
    // Solos (or un-solos) one node: an exclusive solo mutes every other
    // in-group node, a plain one only those that played normally.
    void SetNodeSolo (SpeakerNode& node, bool solo, bool exclusive);

    // ---- subwoofer phase alignment ------------------------------------------------------

    // Every online subwoofer of the group has an online monitor of the group as its partner.
    bool AreSybrelPairsComplete() const;
    // The online subwoofers of the group, each one pair of the alignment.
    int CountSybrelPairs() const;
    // Mutes everything but the n-th pair (from 1), which becomes the current pair.
    void SoloSybrelPair (int n);
    // The current pair's tone and phase steps: SybrelPairTones (controller/calibration).
    SpeakerNode* GetSybrelSubwoofer() const noexcept { return sybrelSubwoofer; }
    SpeakerNode* GetSybrelMonitor() const noexcept { return sybrelMonitor; }

    // ---- membership of the active group -------------------------------------------------

    // Switches the node on or off in the active group, with the rules of its
    // family: analog-only and digital-only devices are forced off in the
    // input mode they cannot play, a woofer system takes its main monitor
    // along, the multichannel subwoofers follow the AES/EBU interface, and a
    // global bass management follows the group gaining or losing its only
    // active subwoofer. A node without a model is left alone.
    void ToggleNodeGroupOn (SpeakerNode& node);

    // ---- exchanging a loudspeaker for another of the same Model -----------------------

    // a holds the place (and must be offline), b takes it over; both of the
    // same Model, and not the same node.
    bool CanExchangeNodes (const SpeakerNode& a, const SpeakerNode& b) const;
    // Swaps the serials of the two nodes and of their members in every
    // group; b goes offline and takes a's barcode. False, changing nothing,
    // when the two cannot be exchanged.
    bool ExchangeNodes (SpeakerNode& a, SpeakerNode& b);

    // ---- storing the settings in the loudspeakers -----------------------------------------

    // Pauses between the requests of a store, ms.
    static constexpr int kStorePassPauseMs = 50;
    // The operating state in which a loudspeaker cannot store.
    static constexpr int kNoStoreControlState = 2;

    using StoreReport = ::StoreReport;
    using StoreControl = ::StoreControl;

    // Makes the adapter and the loudspeakers of the active group keep the
    // setup on their own: the start-up level goes into the adapter and is
    // committed; every in-group loudspeaker gets its level, start-up level,
    // power-saving, LED and input settings and stores them in its memory.
    // The system level is set to -130 dB and left there for the caller to
    // restore. True when the adapter and every in-group loudspeaker stored.
    bool StoreToLoudspeakers (StoreReport& report, const StoreControl& control);
    bool StoreToLoudspeakers();

    // ---- routing of the active group --------------------------------------------------

    // Tells every multichannel subwoofer whether an AES/EBU interface plays in
    // the active group.
    void UpdateSubwooferAesLink();
    // Routes the bass: to the subwoofers when one plays, else full band.
    void ApplyBassManagement();
    int GetAudioInputMode() const;
    void SetGroupInputMode (int mode);

    // ---- queries over nodes -------------------------------------------------------------

    bool HasActiveSubwoofer() const;
    bool HasActiveWooferExtension() const;
    int CountActiveSubwoofers() const;
    bool HasK210() const;
    bool HasAesInputChannel() const;
    static bool IsSubwooferGen1 (const SpeakerNode& node);
    // Asks every in-group loudspeaker with a stored-settings switch; the
    // number whose switch is off. nodeLock, when given, is held around each
    // loudspeaker's question, never across the pauses.
    int CountStoredSwitchOff (ControllerLock* nodeLock = nullptr);

    // ---- active-group values ---------------------------------------------------------------

    void SetVolumePreset (int which, float dB);
    float GetVolumePreset (int which) const;
    void SetVolumeMute (bool on);
    bool GetVolumeMute() const;
    void SetVolumeDim (bool on);
    bool GetVolumeDim() const;
    void SetSubwooferBypass (bool on);
    bool GetSubwooferBypass() const;
    void SetReferenceLevelActive (bool on);
    bool GetReferenceLevelActive() const;
    float GetGroupSensitivity() const;
    void SetGroupSensitivity (float dB);
    int GetVideoDelay() const;

    // The largest system delay every member of the active group still takes.
    int GetMaxSystemDelay() const;
    void SetSystemDelay (int ms);
    // Sets one node's delay; the system delay shrinks when it no longer fits.
    bool SetNodeDelay (int nodeIndex, double ms);

    // ---- system settings -------------------------------------------------------------------

    void SetVolumeMaxLimit (float dB) noexcept;
    float GetVolumeMaxLimit() const noexcept { return volumeMaxLimit; }
    void SetVolume (float dB) noexcept { volume = dB; }
    float GetVolume() const noexcept { return volume; }

    void SetInputMode (int mode) noexcept;
    int GetInputMode() const noexcept;

    void SetQVZDelay (float value) noexcept { qvzDelay = (int) value; }
    float GetQVZDelay() const noexcept { return (float) qvzDelay; }
    void SetQVZSensitivity (float value) noexcept { qvzSensitivity = (int) value; }
    float GetQVZSensitivity() const noexcept { return (float) qvzSensitivity; }

    // Stores the LED-off value in every node, which re-sends its state.
    void SetLedOff (int value);
    int GetLedOff() const noexcept { return ledOff; }
    void UpdateAllNodeStates();

    void SetLayoutTemplate (const juce::String& name) { layoutTemplate = name; }
    const juce::String& GetLayoutTemplate() const noexcept { return layoutTemplate; }
    void SetGridSize (int rings) noexcept { gridSize = rings; }
    int GetGridSize() const noexcept { return gridSize; }

    void SetTheme (const juce::String& text) { theme = text; }
    const juce::String& GetTheme() const noexcept { return theme; }
    void SetAdapterVersion (const juce::String& text) { adapterVersion = text; }
    const juce::String& GetAdapterVersion() const noexcept { return adapterVersion; }
    void SetCreated (const juce::String& text) { created = text; }
    const juce::String& GetCreated() const noexcept { return created; }
    void SetModified (const juce::String& text) { modified = text; }
    const juce::String& GetModified() const noexcept { return modified; }
    void SetMagic (const juce::String& text) { magic = text; }
    const juce::String& GetMagic() const noexcept { return magic; }
    void SetDeviceCount (int count) noexcept { deviceCount = count; }
    int GetDeviceCount() const noexcept { return deviceCount; }
    void SetSetupName (const juce::String& text) { setupName = text; }
    const juce::String& GetSetupName() const noexcept { return setupName; }
    void SetMicReferenceLevel (int value) noexcept { micReferenceLevel = value; }
    int GetMicReferenceLevel() const noexcept { return micReferenceLevel; }
    void SetLevelPanelEnabled (bool on) noexcept { levelPanelEnabled = on; }
    bool GetLevelPanelEnabled() const noexcept { return levelPanelEnabled; }
    void SetAutomaticPowerUp (bool on) noexcept { automaticPowerUp = on; }
    bool GetAutomaticPowerUp() const noexcept { return automaticPowerUp; }
    void SetAutomaticShutDown (bool on) noexcept { automaticShutDown = on; }
    bool GetAutomaticShutDown() const noexcept { return automaticShutDown; }
    void SetShowInfoType (int value) noexcept { showInfoType = value; }
    int GetShowInfoType() const noexcept { return showInfoType; }
    void SetStartupLevel (float dB) noexcept { startupLevel = dB; }
    float GetStartupLevel() const noexcept { return startupLevel; }
    void SetSystemSensitivity (float dB) noexcept { systemSensitivity = dB; }
    float GetSystemSensitivity() const noexcept { return systemSensitivity; }
    void SetLedDisable (int value) noexcept { ledDisable = value; }
    int GetLedDisable() const noexcept { return ledDisable; }

    // ---- setup file -------------------------------------------------------------------

    // The whole setup as a ".kjv" text (SetupFileWriter); false without a
    // stream. Created and Modified take the stamp of now.
    bool WriteToStream (juce::OutputStream* stream, juce::Time now = juce::Time::getCurrentTime());
    // Fills this new setup from a ".kjv" text and activates its active group
    // (SetupFileReader); false when the text is not a usable setup, which is
    // then to be discarded.
    bool ReadFromStream (juce::InputStream* stream);
    // Moves the layout of a setup of the previous generation onto the
    // hexagonal grid; false for any other setup (SetupFileImportV3).
    bool ConvertOldLayout();

    // ---- USB volume knob -------------------------------------------------------------------

    // How the knob is made; the system PowerMate unless replaced.
    void SetKnobFactory (KnobFactory factory) { knobFactory = std::move (factory); }
    void SetLoudspeakerNames (LoudspeakerNames names) { loudspeakerNames = std::move (names); }
    // Creates the knob when there is none and opens it; true when it is connected.
    bool EnablePowerMate();
    void DisablePowerMate();
    void SetPowerMateEnabled (bool on);
    // The setting alone, for a copy of the setup that opens no knob.
    void SetPowerMateEnabledValue (bool on) noexcept { powerMateEnabled = on; }
    bool GetPowerMateEnabled() const noexcept { return powerMateEnabled; }
    UsbVolumeKnob* GetKnob() const noexcept { return knob.get(); }
    // The knob's pending events (UsbVolumeKnob::Poll), and whether it is
    // connected: safe while another thread enables or disables it (the
    // Setup menu's choice goes out behind the window, the knob is read
    // after each service pass).
    bool PollKnob (int& rotation, bool& pressed, bool& longPressed);
    bool IsKnobConnected() const;

private:
    friend class SetupFileReader;
    friend class SetupFileWriter;

    SpeakerNode* AppendNode (std::unique_ptr<SpeakerNode> node);
    // A group joins the list (an ordinary holder's step), following the lock.
    SpeakerGroup& AppendGroup (std::unique_ptr<SpeakerGroup> group);
    void BindNode (SpeakerNode& node, DeviceModel& member);
    // The loudspeaker at bus address a: bound to its node and sent its
    // settings, or a new node made for it. Controller lock held.
    void BindAddress (int a, NodeLookup& lookup);
    // What binding sends a bound node's loudspeaker: its settings whole, out
    // of any signal mode, then its input.
    void SendSettingsOnBinding (SpeakerNode& node, DeviceModel& member);
    // The node plays in the group as its member says (an unplaced one in none).
    void TakeGroupState (SpeakerNode& node, DeviceModel& member);
    // The end's send-back to the loudspeaker at address a (see SendBackOver).
    void SendBackAddress (int a, NodeLookup& lookup, SystemSetup& sent, SendBack& report);
    void BindQJMonitors (SpeakerNode& subwoofer, int address, const NodeLookup& lookup);
    void AddQJMonitors (const SpeakerNode& subwoofer, int address);
    void PairWooferSystem (SpeakerNode& wooferSystem, bool wasOn);
    bool StoreNode (SpeakerNode& node, StoreReport& report);
    void StoreLevelOnly (SpeakerNode& node);
    bool IsPlaced (const SpeakerNode& node) const noexcept { return node.GetRing() >= 0 && node.GetIndex() >= 0; }

    mutable std::mutex knobLock;
    std::unique_ptr<UsbVolumeKnob> knob;
    KnobFactory knobFactory;
    LoudspeakerNames loudspeakerNames;
    std::vector<std::unique_ptr<SpeakerGroup>> groups;
    NodeList nodes;

    kesKNetEngine* engine = nullptr;        // not owned
    AdapterDevice* adapter = nullptr;       // not owned
    SpeakerNode* sybrelSubwoofer = nullptr;  // the pair of the phase alignment
    SpeakerNode* sybrelMonitor = nullptr;

    juce::String theme { kDefaultTheme };
    // Written under the controller lock, read by a pass between its steps.
    std::atomic<int> ledOff { 0 };
    juce::String version;
    juce::String adapterVersion { kNoAdapterVersion };
    juce::String created, modified, magic;
    int deviceCount = 0;
    juce::String setupName;
    int micReferenceLevel = kDefaultMicReferenceLevel;
    float volume = kDefaultVolume;
    float volumeMaxLimit = kMaxVolumeLimit;
    // Set by the user's actions while the pass reads it.
    std::atomic<bool> muted { false };
    bool powerMateEnabled = false;
    bool levelPanelEnabled = false;
    bool automaticPowerUp = true;
    bool automaticShutDown = false;
    int showInfoType = 0;
    float startupLevel = 0.0f;
    float systemSensitivity = 0.0f;
    int qvzDelay = 0;
    int qvzSensitivity = 0;
    int ledDisable = kDefaultLedDisable;
    int inputMode = kDefaultInputMode;
    int gridSize = kDefaultGridSize;
    // Set by a group switch on the user-action thread while pages read it.
    std::atomic<int> activeGroup { 0 };
    // Counts every time a group was put in force or the active one taken out.
    std::atomic<int> groupActivations { 0 };
    juce::String layoutTemplate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemSetup)
};
