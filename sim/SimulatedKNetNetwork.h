#pragma once

#include "../network/Clock.h"
#include "../network/HidApi.h"
#include "VirtualDevice.h"
#include "VirtualPowerMate.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>



// The device side of the USB wire and the KNet bus behind it: reassembles the
// 65-byte output reports into frames, checks and un-escapes them, lets the
// virtual devices answer, and queues their replies as input reports. Keeps a
// log of what reached the bus so tests can assert the exact bytes.
class SimulatedKNetNetwork
{
public:
    using Bytes = std::vector<uint8_t>;

    // Fault knobs, each named after what it simulates on real hardware.
    struct Faults
    {
        int adaptersEnumerated = 1;        // 0: no adapter plugged in; 2: two adapters
        bool firstAdapterPathEmpty = false;
        bool openReturnsNoHandle = false;
        bool initFails = false;
        std::optional<int> writeResult;    // set: every hid_write returns this (0 or -1)
        bool unplugged = false;            // adapter gone: writes fail with -1, reads with -1
        int replyBytesPerReport = 63;      // fewer splits every reply over several input reports
        bool replyWithoutEndFlag = false;
        int overlongReplyBytes = 0;        // > 0: every reply is padded with this many extra data bytes
        double replyDelayMs = 0;           // replies become readable this long after the request
        bool corruptReplyCrc = false;
        // The adapter is pulled out in the middle of a request: after this
        // many more frames reach the bus (the last one still does), or after
        // this many more input reports were read. -1 or 0 = never.
        int unplugAfterFrames = -1;
        int unplugAfterInputReports = -1;
    };

    explicit SimulatedKNetNetwork (Clock& clock);
    ~SimulatedKNetNetwork();

    Clock& GetClock() noexcept { return clock; }
    Faults faults;

    // Per request latency of the USB link and bus (both directions).
    double linkLatencyMs = 0;

    // Devices on the bus. The adapter is the device at address 1.
    VirtualDevice& AddDevice (std::unique_ptr<VirtualDevice> device);
    template <typename T, typename... Args>
    T& Add (Args&&... args) { return static_cast<T&> (AddDevice (std::make_unique<T> (std::forward<Args> (args)...))); }
    void RemoveDevice (VirtualDevice& device);
    std::vector<VirtualDevice*> GetDevices() const;
    // Runs a change of the devices' world (a microphone carried elsewhere)
    // between two requests, so that none of them sees half of it.
    void ChangeBetweenRequests (const std::function<void()>& change);
    // Runs on the requesting thread each time a request reaches the bus,
    // before the devices hear it: something that happens while that request
    // is on the wire (a user pressing a key in the middle of a long walk).
    // Empty: nothing. Set before the requests it is to see.
    void WhileOnTheWire (std::function<void (const KNetRequestFrame&)> happening);

    // The hidapi backend that talks to this network. The network must outlive it.
    std::unique_ptr<HidApi> CreateHidApi();

    // A PowerMate knob on the same USB bus as the adapter; null until added.
    VirtualPowerMate& AddPowerMate();
    VirtualPowerMate* GetPowerMate() const noexcept { return powerMate.get(); }

    // The HID library as the backends share it: initialised for its first
    // user, torn down (every handle closed) when the last one leaves.
    HidLibraryUsers& GetLibraryUsers() noexcept { return libraryUsers; }
    int GetLibraryTeardownCount() const;

    // What the bus received: whole frames as they came off the wire (still
    // escaped, CRC and end flag included), and the decoded requests.
    struct LoggedRequest
    {
        Bytes wireFrame;
        KNetRequestFrame request;
        double timeMs = 0;
    };
    std::vector<LoggedRequest> GetRequestLog() const;
    // Appends every request from now on to the file, one line each, as it
    // reaches the bus: whom it is for ("broadcast", "adapter", the serial of
    // the loudspeaker at that address, or "address <n>"), the command and the
    // payload in hexadecimal ("2000101 05 00 1c ..."). A program run on a
    // scenario can so be watched from outside. An empty file stops it.
    void SetJournal (const juce::File& file);
    std::vector<Bytes> GetOutputReportLog() const;
    void ClearLogs();
    int GetBadCrcCount() const;
    int GetOpenCount() const;
    int GetOpenHandleCount() const;

    // For devices that stream (measurement capture): input reports as they
    // arrive, each readable from the given time on.
    void QueueInputReport (Bytes report, double readableAtMs);
    size_t GetQueuedInputReportCount() const;

    // Frames a reply [source][status][data] with CRC, escaping and end flag.
    static Bytes FrameReply (uint8_t source, const KNetReplyFrame& reply);
    // Cuts a framed reply into input reports: [count][bytes...].
    static std::vector<Bytes> CutIntoReports (const Bytes& frame, int bytesPerReport);

    // Internal to the HID backend.
    int HidInit();
    // hid_exit: closes every handle of the process.
    int HidExit();
    std::vector<std::string> HidAdapterPaths() const;
    bool HidOpen (const std::string& path);
    void HidClose();
    int HidWrite (const uint8_t* data, size_t length);
    int HidRead (uint8_t* data, size_t length, int timeoutMs);

    static constexpr size_t kMaxLogEntries = 20000;

private:
    struct PendingReport
    {
        Bytes bytes;
        double readableAtMs = 0;
    };

    void OnFrame (const Bytes& wireFrame);
    void Deliver (const KNetRequestFrame& request);
    void WriteToJournal (const KNetRequestFrame& request);
    void QueueReply (uint8_t source, KNetReplyFrame reply, double readableAtMs);

    Clock& clock;
    mutable std::recursive_mutex lock;
    std::function<void (const KNetRequestFrame&)> onTheWire;
    std::vector<std::unique_ptr<VirtualDevice>> devices;
    std::deque<PendingReport> inputQueue;
    Bytes frameInProgress;
    std::deque<LoggedRequest> requestLog;
    juce::File journal;
    std::deque<Bytes> outputReportLog;
    int badCrcCount = 0;
    std::unique_ptr<VirtualPowerMate> powerMate;
    HidLibraryUsers libraryUsers;
    int libraryTeardowns = 0;
    bool libraryDown = false;
    int openCount = 0;
    int openHandles = 0;
    // The device whose answer won the last identity broadcast; compared only.
    const VirtualDevice* lastIdentityWinner = nullptr;
};
