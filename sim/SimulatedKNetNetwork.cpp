/*
 * Stands in for the USB adapter and the bus behind it, below the HidApi interface. Output reports
 * written through SimHidApi are joined into a frame in HidWrite; OnFrame unescapes it, checks its
 * CRC and logs it, and Deliver offers it to the virtual devices. The winning answer is framed, cut
 * into input reports and queued with the time from which HidRead may return it. One recursive
 * mutex guards the network's own state, so a device or callback called during a request may call
 * back into the network on the same thread. The fault settings act at fixed points along this
 * path.
 */
#include "SimulatedKNetNetwork.h"
#include "VirtualLoudspeaker.h"

#include "../network/HidApi.h"
#include "../network/KNetFrame.h"
#include "../network/UsbAdapterLink.h"

#include <algorithm>

namespace
{
    constexpr int kReportSize = UsbAdapterLink::kReportSize;
    constexpr int kFrameBytesPerReport = UsbAdapterLink::kFrameBytesPerReport;

    // A thin front that keeps only its own count of Init calls; the adapter's queue, handles and
    // faults live in the network and are shared by all SimHidApi objects made from it, so the
    // network must outlive them.
    class SimHidApi final : public HidApi
    {
    public:
        explicit SimHidApi (SimulatedKNetNetwork& n) : network (n) {}

        ~SimHidApi() override
        {
            // Gives back each Init that was not matched by an Exit, so that the count of library
            // users in the network does not keep a user that is gone.
            while (initialised > 0)
                Exit();
        }

        int Init() override
        {
            const int result = network.GetLibraryUsers().Acquire ([this] { return network.HidInit(); });
            if (result == 0)
                ++initialised;
            return result;
        }

        int Exit() override
        {
            // An Exit without a successful Init of this object must not release a use that another
            // object acquired.
            if (initialised == 0)
                return 0;
            --initialised;
            return network.GetLibraryUsers().Release ([this] { return network.HidExit(); });
        }

        // The vendor and product ids asked for are ignored and the whole list is returned, so the
        // caller has to pick out its own device.
        std::vector<DeviceInfo> Enumerate (uint16_t, uint16_t) override
        {
            std::vector<DeviceInfo> result;
            // Something else on the USB bus, as on any real computer.
            result.push_back ({ "/dev/hidraw-sim-keyboard", 0x046D, 0xC31C, L"KB0001" });
            if (auto* knob = network.GetPowerMate(); knob != nullptr && knob->IsAttached())
                result.push_back ({ VirtualPowerMate::kPath, VirtualPowerMate::kVendorId, VirtualPowerMate::kProductId, L"" });
            int n = 0;
            for (const auto& path : network.HidAdapterPaths())
                result.push_back ({ path, UsbAdapterLink::kAdapterVendorId, UsbAdapterLink::kAdapterProductId,
                                    L"TQXSIM" + std::to_wstring (++n) });
            return result;
        }

        Device* OpenPath (const std::string& path) override
        {
            if (path == VirtualPowerMate::kPath)
            {
                auto* knob = network.GetPowerMate();
                // A Device pointer is only a token here and is never read through: the knob's
                // address stands for the knob, this object's address for the adapter. IsKnob tells
                // them apart by comparing, so two adapter handles of one object look the same.
                return knob != nullptr && knob->Open() ? reinterpret_cast<Device*> (knob) : nullptr;
            }
            return network.HidOpen (path) ? reinterpret_cast<Device*> (this) : nullptr;
        }

        int SetNonblocking (Device*, int) override { return 0; }

        int Write (Device* device, const uint8_t* data, size_t length) override
        {
            return IsKnob (device) ? -1 : network.HidWrite (data, length);
        }

        int ReadTimeout (Device* device, uint8_t* data, size_t length, int ms) override
        {
            // The timeout is not passed on for the knob; only the adapter's read waits on the
            // simulated clock.
            if (IsKnob (device))
                return network.GetPowerMate()->Read (data, length);
            return network.HidRead (data, length, ms);
        }

        void Close (Device* device) override
        {
            if (IsKnob (device))
                network.GetPowerMate()->Close();
            else
                network.HidClose();
        }

    private:
        bool IsKnob (Device* device) const
        {
            auto* knob = network.GetPowerMate();
            return knob != nullptr && reinterpret_cast<Device*> (knob) == device;
        }

        SimulatedKNetNetwork& network;
        int initialised = 0;
    };

    bool NeedsEscape (uint8_t b) { return b == KNetFrame::kEndFlag || b == KNetFrame::kEscape; }
}

SimulatedKNetNetwork::SimulatedKNetNetwork (Clock& c) : clock (c) {}
SimulatedKNetNetwork::~SimulatedKNetNetwork() = default;

VirtualDevice& SimulatedKNetNetwork::AddDevice (std::unique_ptr<VirtualDevice> device)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    devices.push_back (std::move (device));
    // The reference stays good while more devices are added, since the vector moves only the
    // owning pointers. It ends with RemoveDevice.
    return *devices.back();
}

void SimulatedKNetNetwork::RemoveDevice (VirtualDevice& device)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    devices.erase (std::remove_if (devices.begin(), devices.end(), [&] (const auto& d) { return d.get() == &device; }),
                   devices.end());
}

std::vector<VirtualDevice*> SimulatedKNetNetwork::GetDevices() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    std::vector<VirtualDevice*> result;
    for (const auto& d : devices)
        result.push_back (d.get());
    return result;
}

void SimulatedKNetNetwork::ChangeBetweenRequests (const std::function<void()>& change)
{
    // HidWrite holds the same lock while a complete frame is handled, from the check of its CRC to
    // the queued reply, so a change from another thread cannot fall in the middle of a request.
    std::lock_guard<std::recursive_mutex> g (lock);
    change();
}

void SimulatedKNetNetwork::WhileOnTheWire (std::function<void (const KNetRequestFrame&)> happening)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    onTheWire = std::move (happening);
}

std::unique_ptr<HidApi> SimulatedKNetNetwork::CreateHidApi()
{
    return std::make_unique<SimHidApi> (*this);
}

std::vector<SimulatedKNetNetwork::LoggedRequest> SimulatedKNetNetwork::GetRequestLog() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return { requestLog.begin(), requestLog.end() };
}

std::vector<SimulatedKNetNetwork::Bytes> SimulatedKNetNetwork::GetOutputReportLog() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return { outputReportLog.begin(), outputReportLog.end() };
}

void SimulatedKNetNetwork::ClearLogs()
{
    std::lock_guard<std::recursive_mutex> g (lock);
    requestLog.clear();
    outputReportLog.clear();
    badCrcCount = 0;
}

int SimulatedKNetNetwork::GetBadCrcCount() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return badCrcCount;
}

int SimulatedKNetNetwork::GetOpenCount() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return openCount;
}

int SimulatedKNetNetwork::GetOpenHandleCount() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return openHandles;
}

void SimulatedKNetNetwork::QueueInputReport (Bytes report, double readableAtMs)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    // HidRead looks only at the front of the queue, so a report queued here waits behind earlier
    // ones even when its own time comes sooner.
    inputQueue.push_back ({ std::move (report), readableAtMs });
}

size_t SimulatedKNetNetwork::GetQueuedInputReportCount() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return inputQueue.size();
}

SimulatedKNetNetwork::Bytes SimulatedKNetNetwork::FrameReply (uint8_t source, const KNetReplyFrame& reply)
{
    Bytes plain;
    plain.push_back (source);
    plain.push_back (reply.status);
    plain.insert (plain.end(), reply.data.begin(), reply.data.end());
    // The CRC covers source, status and data as they are before escaping, and goes in high byte
    // first. It must be taken before the escaping below, because the receiver checks it after
    // undoing that.
    const uint16_t crc = KNetFrame::Crc16 (plain.data(), plain.size());
    plain.push_back ((uint8_t) (crc >> 8));
    plain.push_back ((uint8_t) (crc & 0xFF));

    // The first two bytes go out unescaped, whatever their value; data and CRC bytes that equal
    // the end flag or the escape byte become two bytes. OnFrame reads requests by the same rule.
    Bytes framed (plain.begin(), plain.begin() + 2);
    for (size_t i = 2; i < plain.size(); ++i)
    {
        if (NeedsEscape (plain[i]))
        {
            framed.push_back (KNetFrame::kEscape);
            framed.push_back ((uint8_t) (plain[i] ^ KNetFrame::kEscapeXor));
        }
        else
        {
            framed.push_back (plain[i]);
        }
    }
    framed.push_back (KNetFrame::kEndFlag);
    return framed;
}

std::vector<SimulatedKNetNetwork::Bytes> SimulatedKNetNetwork::CutIntoReports (const Bytes& frame, int bytesPerReport)
{
    // At least one byte a report, or the loop below would never advance. With 4 bytes a report a
    // frame of 10 gives reports of 4, 4 and 2; the first byte of each holds that count and the
    // unused rest stays zero.
    bytesPerReport = std::clamp (bytesPerReport, 1, kFrameBytesPerReport);
    std::vector<Bytes> reports;
    for (size_t pos = 0; pos < frame.size(); pos += (size_t) bytesPerReport)
    {
        const size_t n = std::min ((size_t) bytesPerReport, frame.size() - pos);
        Bytes report (kReportSize - 1, 0);
        report[0] = (uint8_t) n;
        std::copy (frame.begin() + (long) pos, frame.begin() + (long) (pos + n), report.begin() + 1);
        reports.push_back (std::move (report));
    }
    return reports;
}

VirtualPowerMate& SimulatedKNetNetwork::AddPowerMate()
{
    std::lock_guard<std::recursive_mutex> g (lock);
    if (powerMate == nullptr)
        powerMate = std::make_unique<VirtualPowerMate>();
    return *powerMate;
}

int SimulatedKNetNetwork::GetLibraryTeardownCount() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return libraryTeardowns;
}

int SimulatedKNetNetwork::HidInit()
{
    std::lock_guard<std::recursive_mutex> g (lock);
    if (faults.initFails)
        return -1;
    // Brings the library back after a teardown, but not the handles: HidExit has set their count
    // to zero, and the adapter must be opened again.
    libraryDown = false;
    return 0;
}

int SimulatedKNetNetwork::HidExit()
{
    std::lock_guard<std::recursive_mutex> g (lock);
    // As hidapi does: every handle of the process is gone.
    ++libraryTeardowns;
    libraryDown = true;
    openHandles = 0;
    if (powerMate != nullptr)
        powerMate->LibraryTornDown();
    return 0;
}

std::vector<std::string> SimulatedKNetNetwork::HidAdapterPaths() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    std::vector<std::string> paths;
    if (faults.unplugged)
        return paths;
    for (int i = 0; i < faults.adaptersEnumerated; ++i)
        paths.push_back (i == 0 && faults.firstAdapterPathEmpty ? std::string() : "/dev/hidraw-sim-tqx" + std::to_string (i));
    return paths;
}

bool SimulatedKNetNetwork::HidOpen (const std::string& path)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    // Counts attempts, so an open that fails below is included; openHandles counts only those that
    // succeeded.
    ++openCount;
    if (faults.openReturnsNoHandle || faults.unplugged || path.empty() || libraryDown)
        return false;
    ++openHandles;
    // A new open starts clean: replies not yet read and a half-written frame from before are
    // dropped, or they would be mixed into the first exchange.
    inputQueue.clear();
    frameInProgress.clear();
    return true;
}

void SimulatedKNetNetwork::HidClose()
{
    std::lock_guard<std::recursive_mutex> g (lock);
    // A handle may be closed after HidExit has already set the count to zero, which must not take
    // it below that.
    if (openHandles > 0)
        --openHandles;
}

int SimulatedKNetNetwork::HidWrite (const uint8_t* data, size_t length)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    if (faults.unplugged || libraryDown)
        return -1;

    Bytes report (data, data + length);
    // Logged before the forced write result is looked at, so the log also shows reports whose
    // write is made to fail; the bytes of those never reach a frame.
    outputReportLog.push_back (report);
    if (outputReportLog.size() > kMaxLogEntries)
        outputReportLog.pop_front();

    if (faults.writeResult.has_value())
        return *faults.writeResult;
    if (length < 2)
        return -1;

    // Byte 0 is the report id hidapi expects in front. In byte 1 the top bit marks the last report
    // of a frame and the other seven give its byte count: 0x85 means last, with 5 bytes. Without
    // the top bit the report counts as full.
    const uint8_t countByte = report[1];
    const bool last = (countByte & 0x80) != 0;
    const int n = last ? (countByte & 0x7F) : kFrameBytesPerReport;
    for (int i = 0; i < n && 2 + i < (int) length; ++i)
        frameInProgress.push_back (report[(size_t) (2 + i)]);

    if (last)
    {
        Bytes frame;
        // The swap leaves frameInProgress empty before the frame is handled, so the next report
        // begins a new frame even when this one is refused.
        frame.swap (frameInProgress);
        OnFrame (frame);
    }
    return (int) length;
}

void SimulatedKNetNetwork::OnFrame (const Bytes& wireFrame)
{
    // The shortest frame has address, command, two CRC bytes and the end flag. A frame cut short
    // is counted together with the CRC errors and, like them, gets no log entry and no reply.
    if (wireFrame.size() < 5 || wireFrame.back() != KNetFrame::kEndFlag)
    {
        ++badCrcCount;
        return;
    }

    Bytes plain (wireFrame.begin(), wireFrame.begin() + 2);
    for (size_t i = 2; i + 1 < wireFrame.size(); ++i)
    {
        uint8_t b = wireFrame[i];
        if (b == KNetFrame::kEscape && i + 2 < wireFrame.size())
            b = (uint8_t) (wireFrame[++i] ^ KNetFrame::kEscapeXor);
        plain.push_back (b);
    }

    const size_t crcAt = plain.size() - 2;
    const uint16_t crc = KNetFrame::Crc16 (plain.data(), crcAt);
    if (plain[crcAt] != (uint8_t) (crc >> 8) || plain[crcAt + 1] != (uint8_t) (crc & 0xFF))
    {
        ++badCrcCount;
        return;
    }

    KNetRequestFrame request;
    request.address = plain[0];
    request.command = plain[1];
    request.payload.assign (plain.begin() + 2, plain.begin() + (long) crcAt);

    requestLog.push_back ({ wireFrame, request, clock.NowMs() });
    if (requestLog.size() > kMaxLogEntries)
        requestLog.pop_front();
    if (journal != juce::File())
        WriteToJournal (request);
    // Runs after logging and before the devices are asked, so what it changes in the network
    // already holds for this very request.
    if (onTheWire != nullptr)
        onTheWire (request);

    Deliver (request);

    // Only frames with a good CRC count. With a value of 2 the second one is still delivered and
    // its reply queued, but HidRead then reports -1, so that reply is never read.
    if (faults.unplugAfterFrames > 0 && --faults.unplugAfterFrames == 0)
        faults.unplugged = true;
}

void SimulatedKNetNetwork::SetJournal (const juce::File& file)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    journal = file;
}

void SimulatedKNetNetwork::WriteToJournal (const KNetRequestFrame& request)
{
    // Names the target by the loudspeaker's serial where one has this address, so the journal can
    // be read without knowing the addresses; otherwise the number stays. Command 0x0A with payload
    // 0x01 to address 1 gives "adapter 0a 01".
    juce::String target = "address " + juce::String (request.address);
    if (request.address == 0xFF)
        target = "broadcast";
    else if (request.address == 1)
        target = "adapter";
    else
        for (auto& device : devices)
            if (auto* speaker = dynamic_cast<VirtualLoudspeaker*> (device.get());
                speaker != nullptr && speaker->GetBusAddress() == request.address)
                target = juce::String (speaker->GetSerial());

    juce::String line = target + " " + juce::String::toHexString (request.command).paddedLeft ('0', 2);
    for (auto b : request.payload)
        line << " " << juce::String::toHexString (b).paddedLeft ('0', 2);
    journal.appendText (line + "\n", false, false, nullptr);
}

void SimulatedKNetNetwork::Deliver (const KNetRequestFrame& request)
{
    std::optional<KNetReplyFrame> reply;
    uint8_t source = request.address;

    // Every device hears every frame; the first answer wins the bus. The
    // identity broadcast is answered by every device without an address at
    // once, and the bus's arbitration takes turns there: the device that won
    // the last one holds back while another one answers too, so one device
    // that keeps answering cannot hide the rest.
    const bool identityBroadcast = request.address == KNetFrame::kBroadcastAddress
                                   && request.command == KNetFrame::kIdentityBroadcastCommand;
    const VirtualDevice* winner = nullptr;
    // A copy of the list, so a handler may add a device without upsetting the loop; the new one
    // first hears the next frame. The pointers are bare: no device may be removed before the last
    // loop of this method ends.
    const auto snapshot = GetDevices();
    for (auto* device : snapshot)
    {
        auto answer = device->HandleRequest (request, *this);
        // A silent device has still carried out the request; only its answer is lost.
        if (! answer.has_value() || device->silent)
            continue;
        // With A and B both answering, A wins the first broadcast. In the second A is again first
        // but was the last winner, so B takes over; in the third A wins, as the last winner is now
        // B.
        const bool takesOver = identityBroadcast && winner == lastIdentityWinner && device != lastIdentityWinner;
        if (! reply.has_value() || takesOver)
        {
            reply = std::move (answer);
            winner = device;
            source = device->ReplySource (request);
        }
    }
    if (identityBroadcast)
        lastIdentityWinner = winner;

    // Devices act on such a request all the same, but nothing is queued and AfterTransaction is
    // given an empty reply.
    if (! KNetFrame::ExpectsReply (request.address, request.command))
        reply.reset();

    const double readableAt = clock.NowMs() + linkLatencyMs + faults.replyDelayMs;
    if (reply.has_value())
        QueueReply (source, *reply, readableAt);

    // Called for losers and silent devices too, and after the reply is queued, so a report that a
    // device queues here is read after the reply.
    for (auto* device : snapshot)
        device->AfterTransaction (request, reply, readableAt, *this);
}

void SimulatedKNetNetwork::QueueReply (uint8_t source, KNetReplyFrame reply, double readableAt)
{
    // The extra bytes go in before framing, so the frame is too long but its CRC is right. The two
    // faults below act on the finished frame: the CRC is spoilt while the end flag is still last,
    // which keeps the index size - 2 inside the CRC.
    if (faults.overlongReplyBytes > 0)
        reply.data.insert (reply.data.end(), (size_t) faults.overlongReplyBytes, 0x55);

    Bytes frame = FrameReply (source, reply);
    if (faults.corruptReplyCrc)
        frame[frame.size() - 2] ^= 0x01;
    if (faults.replyWithoutEndFlag)
        frame.pop_back();

    for (auto& report : CutIntoReports (frame, faults.replyBytesPerReport))
        inputQueue.push_back ({ std::move (report), readableAt });
}

int SimulatedKNetNetwork::HidRead (uint8_t* data, size_t length, int timeoutMs)
{
    std::unique_lock<std::recursive_mutex> g (lock);
    if (faults.unplugged || libraryDown)
        return -1;

    const double now = clock.NowMs();
    // A negative timeout counts as 0 and does not block.
    const double deadline = now + std::max (timeoutMs, 0);

    // Nothing due in time: at 100 with a timeout of 20, a report readable at 130 is left in the
    // queue and the call returns 0 at 120. The lock is let go before sleeping so that other
    // threads can use the network meanwhile.
    if (inputQueue.empty() || inputQueue.front().readableAtMs > deadline)
    {
        g.unlock();
        if (timeoutMs > 0)
            clock.SleepMs (timeoutMs);
        return 0;
    }

    const double readableAt = inputQueue.front().readableAtMs;
    if (readableAt > now)
    {
        g.unlock();
        // Rounds up to whole milliseconds, so the report is not handed out early: a wait of 2.3 ms
        // becomes 3, one of exactly 2 stays 2.
        clock.SleepMs ((int) (readableAt - now + 0.999));
        g.lock();
        // While the lock was free, another read may have taken the report or a new open may have
        // cleared the queue.
        if (inputQueue.empty())
            return 0;
    }

    PendingReport report = std::move (inputQueue.front());
    inputQueue.pop_front();
    // The report that brings the count to zero is still returned; the next read gives -1.
    if (faults.unplugAfterInputReports > 0 && --faults.unplugAfterInputReports == 0)
        faults.unplugged = true;
    // When the caller's buffer is shorter than the report, the rest is dropped, not kept for the
    // next read.
    const size_t n = std::min (length, report.bytes.size());
    std::copy (report.bytes.begin(), report.bytes.begin() + (long) n, data);
    return (int) n;
}
