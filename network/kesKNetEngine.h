#pragma once

#include "BusWaitKind.h"

#include "Clock.h"
#include "FifoMutex.h"
#include "RepeatingFailureLog.h"
#include "HidApi.h"
#include "KNetMessage.h"
#include "KNetRecording.h"
#include "UsbAdapterLink.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The bus master: the one way onto the KNet bus. Owns the adapter link, keeps
// which serial sits at which bus address, finds and addresses new devices,
// identifies them and broadcasts the master level.
//
// It runs no thread or timer of its own: the controller's service pass, the
// models, nodes and updaters call it. Requests of different threads interleave
// request by request under the bus-master lock inside Transact.
class kesKNetEngine : public juce::Timer
{
public:
    // Requests the bus master builds itself.
    static constexpr uint8_t kPingCommand = 0x08;
    static constexpr uint8_t kIdentityCommand = 0x22;
    static constexpr uint8_t kIdentityGen2Command = 0x39;
    static constexpr uint8_t kAssignAddressCommand = 0x02;
    static constexpr uint8_t kAddressResetCommand = 0x03;
    static constexpr uint8_t kBroadcast04Command = 0x04;
    static constexpr uint8_t kMasterVolumeCommand = 0x1F;

    static constexpr int kAdapterStateNone = 0;
    static constexpr int kAdapterStateOpen = 4;
    static constexpr float kInitialMasterLevelDb = -150.0f;
    static constexpr uint32_t kFullScaleGain = 0x7FFFFF;
    static constexpr uint32_t kSerialMask = 0xFFFFFF;

    // A device that does not take its address is offered this many in a row
    // before the discovery pass gives up on it.
    static constexpr int kMaxFailedDiscoverySteps = 3;

    // Identity texts of one device.
    struct NodeIdentity
    {
        juce::String model, type, hardwareVersion, microVersion, dspVersion;
    };

    // clock: the time source for pauses between requests; the system clock
    // unless a test or the simulated network injects its own.
    explicit kesKNetEngine (std::unique_ptr<HidApi> hid, Clock& clock = SystemClock::Instance());
    ~kesKNetEngine() override;

    // Frames the request in place, sends it and leaves the un-escaped reply in
    // the message's response. The only path onto the bus.
    void Transact (KNetMessage& message);

    // Asked on the requesting thread before each request takes the bus, with
    // no bus lock held: the program's service drops the rest of a pass that
    // is to end there. false:
    // the request is not sent and the message carries no reply. One for the
    // process; none by default.
    using RequestGate = bool (*)();
    static void SetRequestGate (RequestGate gate) noexcept;
    // Asks the gate as a request would (a request boundary): false when the
    // requests of this thread are dropped, so a loop of them can end at once,
    // pauses included. True without a gate.
    static bool MayRequest();

    // Told on the waiting thread after each of its waits for the bus (a
    // request and its reply, a pause between requests, a capture), with how
    // long it took on the bus's clock. The program counts them against the
    // locks the thread holds. One for the process; none by default. A wait
    // on the window's thread breaks a thread rule (ThreadRules).
    using BusWaitHook = void (*) (BusWaitKind kind, double ms);
    static void SetBusWaitHook (BusWaitHook hook) noexcept;
    // One wait, as a scope.
    class BusWait
    {
    public:
        BusWait (Clock& clock, BusWaitKind kind);
        ~BusWait();
        BusWait (const BusWait&) = delete;
        BusWait& operator= (const BusWait&) = delete;

    private:
        Clock& clock;
        BusWaitKind kind;
        double startMs;
    };

    // Told on the capturing thread as a measurement capture takes the bus
    // (true) and once it has let it go (false): the program lets go of the
    // locks that thread holds meanwhile, and takes them again after. One for
    // the process; none by default.
    using CaptureHook = void (*) (bool starting);
    static void SetCaptureHook (CaptureHook hook) noexcept;
    class LocksLetGoForCapture
    {
    public:
        explicit LocksLetGoForCapture (bool capture);
        ~LocksLetGoForCapture();
        LocksLetGoForCapture (const LocksLetGoForCapture&) = delete;
        LocksLetGoForCapture& operator= (const LocksLetGoForCapture&) = delete;

    private:
        CaptureHook hook;
    };

    // Start-up: from HoldRequests on, requests and pauses are kept in their
    // order instead of reaching the bus (a request kept gets no reply), so
    // that the program's window need not wait for them. PlayHeldRequests
    // then sends them with their pauses; what comes while it plays joins the
    // end; when nothing is left, requests go straight to the bus again. It
    // drops the rest when shouldStop says so.
    void HoldRequests();
    bool IsHoldingRequests() const;
    void PlayHeldRequests (const std::function<bool()>& shouldStop);

    // A pause between requests: kept in order while requests are held,
    // slept on the clock otherwise.
    void Pause (int milliseconds);

    // What send would say on the bus, without saying it: while it runs on
    // the calling thread, every request and pause it makes through any bus
    // master is kept in order instead (other threads go on as ever). A
    // request is answered as a device answers a write it takes (accepted,
    // no data): a read learns nothing, and no master level is stored. A
    // recording inside another one records into the outer one.
    static KNetRecording Record (const std::function<void()>& send);
    static bool IsRecordingOnThisThread() noexcept;
    // Sends what was recorded, in order, with its pauses.
    void Send (const KNetRecording& recording);

    UsbAdapterLink* GetLink() noexcept { return link.get(); }

    // From any thread: the program ends. A measurement capture under way
    // stops at its next report, and nothing waits any more for the rest of
    // its stream.
    void SetEnding() noexcept;
    Clock& GetClock() noexcept { return clock; }

    // The address table: index = bus address, value = the 24-bit serial of the
    // node holding it, 0 = free. Shared with the controller's binding pass and
    // the speaker nodes; only entries 2 to 124 are ever given.
    static constexpr int kAddressTableSize = 256;
    uint32_t GetAddressTableEntry (int address) const noexcept
    {
        return address >= 0 && address < kAddressTableSize ? addressTable[(size_t) address].load() : 0;
    }
    void SetAddressTableEntry (int address, uint32_t serial) noexcept
    {
        if (address >= 0 && address < kAddressTableSize)
            addressTable[(size_t) address].store (serial);
    }

    // Address given by the last discovery step (0 = none) and where the next
    // search for a free address starts (2 to 124, wrapping).
    int GetCurrentAddress() const noexcept { return currentAddress.load(); }
    int GetNextAddress() const noexcept { return nextAddress.load(); }

    // Level of the last master-level broadcast; the controller also sets it
    // before a resend.
    float GetMasterLevel() const noexcept { return masterLevel.load(); }
    void SetMasterLevel (float dB) noexcept { masterLevel.store (dB); }

    int GetAdapterState() const noexcept { return adapterState.load(); }

    // Tests the adapter with up to four pings and (re)opens the link when it is
    // closed or the adapter stopped answering. Returns the adapter state:
    // 0 = no adapter, 4 = link open.
    int CheckAdapter();

    // One discovery pass followed by the master-level resend; returns what the
    // discovery returned.
    bool ScanNetwork();

    // Gives an address to every unaddressed device that answers the identity
    // broadcast; true when at least one was recorded. A misbehaving device
    // (one that does not take its address, answers again after taking it, or
    // answers without a serial) does not end the pass: the others still get
    // the bus between its answers. The pass always ends: when no device
    // answers, when no free address is left, after kMaxFailedDiscoverySteps
    // fruitless answers in a row, or after a bounded number of steps.
    bool AssignAddresses();

    // What the last discovery pass saw of a misbehaving device, or of a
    // link too slow for the replies, for the user; empty when every device
    // behaved. Safe from any thread.
    juce::String GetDeviceFault() const;
    static constexpr const char* kLinkTooSlowText = NEEDS_TRANS ("The link to the adapter is too slow: loudspeakers may be missed");

    // How the link to the adapter answers, as its replies came so far:
    // quick; slow (later than the shortest wait for a reply: it works,
    // slowly); or too slow for any wait, when the adapter seems gone only
    // because its replies come after every wait. Quick while no adapter is
    // open. Safe from any thread.
    enum class LinkPace { quick, slow, tooSlow };
    LinkPace GetLinkPace() const noexcept;

    // Next free address from the next address on, or 0 when all are taken.
    int FindFreeAddress();

    void BroadcastAddressReset();

    // Every device drops its address (twice, for a device that missed the
    // first) and the table is cleared; the next address stays.
    void ResetNetwork();

    // Pings every recorded address (a second try before giving up) and clears
    // the entries that do not answer; true when one was cleared.
    bool PingAll();

    // Identity of a device by request 0x22, to the address recorded for the
    // serial. A reply with fewer than five fields gives empty texts and false.
    bool QueryNodeInfo (uint32_t serial, NodeIdentity& identity);

    // Identity of a generation-2 device (or the adapter at address 1) by
    // request 0x39. A reply with fewer than five fields gives empty texts and false.
    bool QueryNodeInfoGen2 (int address, NodeIdentity& identity);

    // Stores the level and broadcasts it to every loudspeaker. While a
    // measurement capture holds the bus (several seconds), the level is kept
    // and broadcast the moment the capture ends: the caller does not wait.
    // On a thread whose requests the gate drops, nothing is stored or sent.
    void SetMasterVolume (float dB);

    // True from a master level kept during a capture until it is sent.
    bool IsMasterLevelWaitingForCapture() const noexcept { return masterLevelWaiting.load(); }
    bool IsCaptureRunning() const;
    // The threads that wait for the bus now, besides the one on it (for the
    // tests that look).
    int GetBusWaiterCount() { return std::max (busLock.Queued() - 1, 0); }

    // The 24-bit master gain word for a level: 10^(dB/20) rounded to single
    // precision, times full scale in single precision, truncated; limited to
    // full scale.
    static uint32_t MasterGainWord (float dB) noexcept;

    void BroadcastCommand04();

    // The last measurement capture (see UsbAdapterLink).
    void GetCaptureLevels (double& peakDb, double& meanDb) const;
    int GetCaptureSampleCount() const noexcept;
    void SetCaptureFileName (const juce::File& file);

    // Discovery and the ping of every node; the bus master never starts its
    // timer, but a caller may.
    void timerCallback() override;

    // Logged when an open adapter stops answering its ping.
    static constexpr const char* kAdapterSilentText = "The adapter did not answer; its USB connection was opened again";

private:
    int SearchFreeAddress() noexcept;
    // A device answers a ping at the address (asked twice, as PingAll does).
    bool AnswersAt (int address);
    void Broadcast (uint8_t command);
    bool PingAdapter (KNetMessage& message);

    // What went wrong in a discovery pass. Each cause is logged once while
    // it lasts, not on every service pass.
    enum class DiscoveryStop { none, noFreeAddress, addressNotTaken, answeredAgain, noSerial, stepLimit };
    void NoteDiscoveryStop (DiscoveryStop cause, const juce::String& text);
    static unsigned BitOf (DiscoveryStop cause) noexcept { return 1u << (unsigned) cause; }

    Clock& clock;
    std::array<std::atomic<uint32_t>, kAddressTableSize> addressTable {};
    std::atomic<int> currentAddress { 0 };
    std::atomic<int> nextAddress { 2 };
    std::atomic<float> masterLevel { kInitialMasterLevelDb };
    std::atomic<int> adapterState { kAdapterStateNone };
    std::atomic<unsigned> loggedDiscoveryStops { 0 };   // causes logged and still seen
    std::atomic<unsigned> discoveryStopsThisPass { 0 };
    mutable std::mutex deviceFaultLock;
    juce::String deviceFault;
    FifoMutex busLock;   // the bus, in the order asked for
    // Kept at start-up: a request, or a pause when pauseMs > 0.
    struct HeldStep
    {
        int pauseMs = 0;
        KNetBuffer request;
        bool framed = false;
    };
    mutable std::mutex heldLock;
    bool holding = false;
    std::deque<HeldStep> heldSteps;
    // A capture in progress and master levels that must not queue behind it.
    mutable std::mutex captureStateLock;
    std::condition_variable captureStateChanged;
    bool captureRunning = false;
    int masterSendsStarting = 0;
    std::atomic<bool> masterLevelWaiting { false };
    void TransactCapture (KNetMessage& message);
    void TransactLocked (KNetMessage& message);   // busLock held
    void SendMasterLevelLocked();
    std::unique_ptr<UsbAdapterLink> link;
    // A run still going when the bus master goes is closed with its line.
    std::unique_ptr<RepeatingFailureLog> adapterSilent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (kesKNetEngine)
};
