#include "kesKNetEngine.h"
#include "ThreadRules.h"

#include "KNetFrame.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kFirstAddress = KNetFrame::kFirstSpeakerAddress;
    constexpr int kLastAddress = KNetFrame::kLastSpeakerAddress;
    constexpr int kSpeakerAddressCount = kLastAddress - kFirstAddress + 1;
    // The search looks at every address once, and then some: it never finds
    // more than a full round would.
    constexpr int kAddressesSearched = kSpeakerAddressCount + 2;
    // Honest devices need one step each; the rest is room for retries.
    constexpr int kMaxDiscoverySteps = kSpeakerAddressCount * (kesKNetEngine::kMaxFailedDiscoverySteps + 1) + kesKNetEngine::kMaxFailedDiscoverySteps;

    constexpr int kFrameOverhead = 5;           // address, status, CRC high, CRC low, end flag
    constexpr int kReplyTrailerBytes = 3;       // CRC high, CRC low, end flag
    constexpr int kReplyDataIndex = 2;
    constexpr int kSerialBytes = 3;
    constexpr int kMinimumIdentityReply = 10;   // at least five text bytes
    constexpr int kIdentityFields = 5;
    constexpr int kMaxIdentityFieldChars = 8;

    int Wrap (int address) noexcept
    {
        return address > kLastAddress || address < kFirstAddress ? kFirstAddress : address;
    }

    juce::String TextOf (const uint8_t* bytes, int count)
    {
        juce::String text;
        text.preallocateBytes ((size_t) count + 1);
        for (int i = 0; i < count; ++i)
            text += juce::String::charToString ((juce::juce_wchar) bytes[i]);
        return text;
    }

    int ReplyDataBytes (const KNetMessage& message) noexcept
    {
        const int length = std::min (message.response.length, KNetBuffer::kCapacity);
        return std::max (length - kFrameOverhead, 0);
    }

    std::atomic<kesKNetEngine::RequestGate> requestGate { nullptr };
    std::atomic<kesKNetEngine::BusWaitHook> busWaitHook { nullptr };
    std::atomic<kesKNetEngine::CaptureHook> captureHook { nullptr };

    // The recording the calling thread's requests go to (none: the bus).
    thread_local KNetRecording* recordingOnThisThread = nullptr;

    // The reply a device gives a write it takes: its address and "accepted".
    void AnswerAsAccepted (KNetMessage& message) noexcept
    {
        message.response.Clear();
        message.response.data[0] = message.request.data[0];
        message.response.data[1] = KNetMessage::kStatusAccepted;
        message.response.length = kFrameOverhead;
    }
}

KNetRecording kesKNetEngine::Record (const std::function<void()>& send)
{
    KNetRecording recording;
    if (recordingOnThisThread != nullptr)
    {
        // Nested: the outer recording keeps it too.
        auto* outer = recordingOnThisThread;
        const auto start = outer->size();
        send();
        recording.assign (outer->begin() + (std::ptrdiff_t) start, outer->end());
        return recording;
    }
    struct Scope
    {
        explicit Scope (KNetRecording& r) { recordingOnThisThread = &r; }
        ~Scope() { recordingOnThisThread = nullptr; }
    } scope (recording);
    send();
    return recording;
}

bool kesKNetEngine::IsRecordingOnThisThread() noexcept
{
    return recordingOnThisThread != nullptr;
}

void kesKNetEngine::Send (const KNetRecording& recording)
{
    for (auto& step : recording)
    {
        if (step.IsPause())
        {
            Pause (step.pauseMs);
            continue;
        }
        KNetMessage message;
        message.request = step.request;
        message.requestFramed = step.framed;
        Transact (message);
    }
}

void kesKNetEngine::SetRequestGate (RequestGate gate) noexcept
{
    requestGate.store (gate);
}

void kesKNetEngine::SetBusWaitHook (BusWaitHook hook) noexcept
{
    busWaitHook.store (hook);
}

void kesKNetEngine::SetCaptureHook (CaptureHook hook) noexcept
{
    captureHook.store (hook);
}

kesKNetEngine::LocksLetGoForCapture::LocksLetGoForCapture (bool capture) : hook (capture ? captureHook.load() : nullptr)
{
    if (hook != nullptr)
        hook (true);
}

kesKNetEngine::LocksLetGoForCapture::~LocksLetGoForCapture()
{
    if (hook != nullptr)
        hook (false);
}

kesKNetEngine::BusWait::BusWait (Clock& c, BusWaitKind k) : clock (c), kind (k), startMs (c.NowMs())
{
    if (ThreadRules::OnWindowThread())
        ThreadRules::Breach ("the window's thread waited for the bus");
}

kesKNetEngine::BusWait::~BusWait()
{
    if (auto hook = busWaitHook.load())
        hook (kind, clock.NowMs() - startMs);
}

kesKNetEngine::kesKNetEngine (std::unique_ptr<HidApi> hid, Clock& clockToUse)
    : clock (clockToUse),
      link (std::make_unique<UsbAdapterLink> (std::move (hid), clockToUse)),
      adapterSilent (std::make_unique<RepeatingFailureLog> (kAdapterSilentText, clockToUse))
{
}

kesKNetEngine::~kesKNetEngine()
{
    std::lock_guard<FifoMutex> lock (busLock);
    if (link != nullptr)
    {
        link->Close();
        link.reset();
    }
}

void kesKNetEngine::HoldRequests()
{
    std::lock_guard<std::mutex> g (heldLock);
    holding = true;
}

bool kesKNetEngine::IsHoldingRequests() const
{
    std::lock_guard<std::mutex> g (heldLock);
    return holding;
}

void kesKNetEngine::Pause (int milliseconds)
{
    if (recordingOnThisThread != nullptr)
    {
        if (milliseconds > 0)
            recordingOnThisThread->push_back ({ milliseconds, {}, false });
        return;
    }
    {
        std::lock_guard<std::mutex> g (heldLock);
        if (holding)
        {
            if (milliseconds > 0)
                heldSteps.push_back ({ milliseconds, {}, false });
            return;
        }
    }
    // A thread whose requests are dropped (a walk the end cut short) runs
    // out without its pauses too.
    if (! MayRequest())
        return;
    if (ThreadRules::OnWindowThread())
        ThreadRules::Breach ("the window's thread waited for the bus");
    clock.SleepMs (milliseconds);
    // Charged as long as it was asked: what a busy machine adds to a sleep
    // is not the program's doing.
    if (auto hook = busWaitHook.load())
        hook (BusWaitKind::pause, (double) milliseconds);
}

void kesKNetEngine::PlayHeldRequests (const std::function<bool()>& shouldStop)
{
    constexpr int kStopCheckMs = 20;
    for (;;)
    {
        HeldStep step;
        {
            std::lock_guard<std::mutex> g (heldLock);
            if (heldSteps.empty() || (shouldStop != nullptr && shouldStop()))
            {
                heldSteps.clear();
                holding = false;
                return;
            }
            step = heldSteps.front();
            heldSteps.pop_front();
        }

        if (step.pauseMs > 0)
        {
            for (int left = step.pauseMs; left > 0 && ! (shouldStop != nullptr && shouldStop()); left -= kStopCheckMs)
                clock.SleepMs (std::min (left, kStopCheckMs));
            continue;
        }

        KNetMessage message;
        message.request = step.request;
        message.requestFramed = step.framed;
        BusWait wait (clock, BusWaitKind::request);
        std::lock_guard<FifoMutex> lock (busLock);
        TransactLocked (message);
    }
}

bool kesKNetEngine::MayRequest()
{
    auto gate = requestGate.load();
    return gate == nullptr || gate();
}

void kesKNetEngine::Transact (KNetMessage& message)
{
    if (recordingOnThisThread != nullptr)
    {
        recordingOnThisThread->push_back ({ 0, message.request, message.requestFramed });
        AnswerAsAccepted (message);
        return;
    }

    {
        std::lock_guard<std::mutex> g (heldLock);
        if (holding)
        {
            heldSteps.push_back ({ 0, message.request, message.requestFramed });
            message.response.Clear();
            return;
        }
    }

    if (! MayRequest())
    {
        message.response.Clear();
        return;
    }

    // The rest of a stopped capture's stream is read off the wire before the
    // next reply: master levels meanwhile are kept as during the capture.
    if (UsbAdapterLink::IsCaptureRequest (message.request)
        || (link != nullptr && link->HasStreamPending() && KNetFrame::ExpectsReply (message.request.data[0], message.request.data[1])))
    {
        TransactCapture (message);
        return;
    }

    BusWait wait (clock, BusWaitKind::request);
    std::lock_guard<FifoMutex> lock (busLock);
    TransactLocked (message);
}

void kesKNetEngine::TransactCapture (KNetMessage& message)
{
    const bool capture = UsbAdapterLink::IsCaptureRequest (message.request);
    {
        // A level already on its way goes out first; later ones are kept.
        std::unique_lock<std::mutex> g (captureStateLock);
        captureRunning = true;
        captureStateChanged.wait (g, [this] { return masterSendsStarting == 0; });
    }

    {
        // A capture holds the bus for as long as its recording streams: the
        // locks its thread holds are let go meanwhile, and taken again once
        // the bus is free, so that no hold spans it.
        LocksLetGoForCapture letGo (capture);
        // A request that meets the rest of a stopped capture's stream is a
        // request: it waits for the bus as it would behind any other.
        BusWait wait (clock, capture ? BusWaitKind::capture : BusWaitKind::request);
        std::lock_guard<FifoMutex> lock (busLock);
        TransactLocked (message);

        bool levelKept = false;
        {
            std::lock_guard<std::mutex> g (captureStateLock);
            captureRunning = false;
            levelKept = masterLevelWaiting.exchange (false);
        }
        if (levelKept)
            SendMasterLevelLocked();
    }
}

void kesKNetEngine::SetEnding() noexcept
{
    if (link != nullptr)
        link->SetEnding();
}

bool kesKNetEngine::IsCaptureRunning() const
{
    std::lock_guard<std::mutex> g (captureStateLock);
    return captureRunning;
}

void kesKNetEngine::TransactLocked (KNetMessage& message)
{
    auto& request = message.request;
    if (! message.requestFramed)
    {
        if (! KNetFrame::FrameRequest (request))
        {
            juce::Logger::writeToLog (juce::String::formatted ("\tKNet request %02X %02X of %d bytes does not fit a frame: not sent",
                                                               request.data[0], request.data[1], request.length));
            message.response.Clear();
            return;
        }
        message.requestFramed = true;
    }

    if (link == nullptr || ! link->IsOpen())
        return;

    link->Transact (message);

    if (KNetFrame::ExpectsReply (request.data[0], request.data[1]))
        KNetFrame::UnescapeReply (message.response);
}

//==============================================================================
bool kesKNetEngine::PingAdapter (KNetMessage& message)
{
    auto answered = [&message] { return message.response.length > 0 && message.response.data[0] == KNetFrame::kAdapterAddress; };

    Transact (message);
    if (answered())
        return true;
    Transact (message);
    return answered();
}

int kesKNetEngine::CheckAdapter()
{
    if (link == nullptr)
        return kAdapterStateNone;

    if (! link->IsOpen())
    {
        BusWait wait (clock, BusWaitKind::request);
        std::lock_guard<FifoMutex> lock (busLock);
        adapterState = link->Open() ? kAdapterStateOpen : kAdapterStateNone;
        return adapterState;
    }

    KNetMessage message;
    for (int round = 0; round < 2; ++round)
    {
        message.BeginRequest (KNetFrame::kAdapterAddress, kPingCommand);
        message.EndRequest();
        if (PingAdapter (message))
        {
            adapterSilent->Succeeded();
            link->SetOpeningsLogged (true);
            adapterState = kAdapterStateOpen;
            return adapterState;
        }
    }

    // The adapter stopped answering (unplugged, or its USB side restarted):
    // release the old handle before looking for it again. One that keeps
    // not answering is reopened on every pass: the first reopening is
    // logged, the rest are counted until it answers again.
    const bool firstSilence = adapterSilent->Failed();
    link->SetOpeningsLogged (firstSilence);
    {
        BusWait wait (clock, BusWaitKind::request);
        std::lock_guard<FifoMutex> lock (busLock);
        adapterState = kAdapterStateNone;
        link->Close();
        adapterState = link->Open() ? kAdapterStateOpen : kAdapterStateNone;
    }
    if (firstSilence)
        adapterSilent->LogStart();
    return adapterState;
}

//==============================================================================
bool kesKNetEngine::ScanNetwork()
{
    const bool found = AssignAddresses();
    SetMasterVolume (masterLevel.load());
    return found;
}

int kesKNetEngine::SearchFreeAddress() noexcept
{
    int address = Wrap (nextAddress.load());
    for (int looked = 0; looked < kAddressesSearched; ++looked)
    {
        const bool free = GetAddressTableEntry (address) == 0;
        const int following = Wrap (address + 1);
        nextAddress = following;
        if (free)
        {
            currentAddress = address;
            return address;
        }
        address = following;
    }
    currentAddress = 0;
    return 0;
}

int kesKNetEngine::FindFreeAddress()
{
    return SearchFreeAddress();
}

void kesKNetEngine::NoteDiscoveryStop (DiscoveryStop cause, const juce::String& text)
{
    discoveryStopsThisPass |= BitOf (cause);
    if ((loggedDiscoveryStops.fetch_or (BitOf (cause)) & BitOf (cause)) == 0)
        juce::Logger::writeToLog ("In kesKNetEngine.AssignAddresses(), " + text);
}

kesKNetEngine::LinkPace kesKNetEngine::GetLinkPace() const noexcept
{
    // The link's own flags are atomic; the adapter state says whether the
    // last check left an adapter open (the link's pace of an adapter
    // unplugged since tells nothing).
    if (link == nullptr || adapterState.load() == kAdapterStateNone)
        return LinkPace::quick;
    if (link->IsTooSlow())
        return LinkPace::tooSlow;
    return link->IsSlow() ? LinkPace::slow : LinkPace::quick;
}

juce::String kesKNetEngine::GetDeviceFault() const
{
    std::lock_guard<std::mutex> lock (deviceFaultLock);
    return deviceFault;
}

bool kesKNetEngine::AssignAddresses()
{
    KNetMessage message;
    bool recorded = false;
    int fruitlessInARow = 0;
    std::array<uint32_t, kSpeakerAddressCount> recordedThisPass {};
    int recordedCount = 0;
    discoveryStopsThisPass = 0;
    juce::String fault;   // for the user: the last misbehaviour of this pass

    // An answer that gave no address. A misbehaving device answers again and
    // again, but the bus lets the others through between its answers: only
    // a run of such answers with nobody else in between ends the pass.
    auto fruitless = [&] (DiscoveryStop cause, const juce::String& why, const juce::String& forUser)
    {
        fault = forUser;
        const bool ends = ++fruitlessInARow >= kMaxFailedDiscoverySteps;
        NoteDiscoveryStop (cause, why);
        return ends;
    };

    for (int step = 0;; ++step)
    {
        if (step >= kMaxDiscoverySteps)
        {
            NoteDiscoveryStop (DiscoveryStop::stepLimit, juce::String::formatted ("discovery pass ended after %d steps", step));
            break;
        }

        message.BeginRequest (KNetFrame::kBroadcastAddress, KNetFrame::kIdentityBroadcastCommand);
        message.EndRequest();
        Transact (message);
        if (! message.IsAccepted())
            break;

        if (ReplyDataBytes (message) < kSerialBytes)
        {
            if (fruitless (DiscoveryStop::noSerial, "a device answers the identity broadcast without its serial",
                           "A device on the bus answers without its serial number"))
                break;
            continue;
        }

        const auto* reply = message.response.data.data() + kReplyDataIndex;
        const uint32_t serial = ((uint32_t) reply[0] << 16) | ((uint32_t) reply[1] << 8) | reply[2];
        if (serial == 0)
        {
            if (fruitless (DiscoveryStop::noSerial, "a device answers the identity broadcast with serial 0",
                           "A device on the bus answers without its serial number"))
                break;
            continue;
        }

        const auto answersAgain = [serial] { return juce::String::formatted ("device %u answers the identity broadcast after taking its address", (unsigned) serial); };
        const auto answersAgainForUser = [serial] { return juce::String::formatted ("Device %u keeps answering the bus search after taking its address", (unsigned) serial); };

        if (std::find (recordedThisPass.begin(), recordedThisPass.begin() + recordedCount, serial)
            != recordedThisPass.begin() + recordedCount)
        {
            // It took its address in this pass and still answers as unaddressed.
            if (fruitless (DiscoveryStop::answeredAgain, answersAgain(), answersAgainForUser()))
                break;
            continue;
        }

        int alreadyAt = 0;
        for (int a = kFirstAddress; a <= kLastAddress && alreadyAt == 0; ++a)
            if (GetAddressTableEntry (a) == serial)
                alreadyAt = a;

        const int address = SearchFreeAddress();
        if (address == 0)
        {
            NoteDiscoveryStop (DiscoveryStop::noFreeAddress, juce::String::formatted ("no free bus address left for device %u; discovery pass ended",
                                                                                      (unsigned) serial));
            fault = "More devices on the bus than it has addresses for";
            break;
        }

        message.BeginRequest (KNetFrame::kUnaddressedDevices, kAssignAddressCommand);
        message.request.AppendByte ((uint8_t) (serial >> 16));
        message.request.AppendByte ((uint8_t) (serial >> 8));
        message.request.AppendByte ((uint8_t) serial);
        message.request.AppendByte ((uint8_t) address);
        message.EndRequest();
        Transact (message);

        if (! message.IsAccepted())
        {
            // Not a twin waiting for an address: the device that holds one
            // answers as if it had none.
            const bool stop = alreadyAt != 0
                                  ? fruitless (DiscoveryStop::answeredAgain, answersAgain(), answersAgainForUser())
                                  : fruitless (DiscoveryStop::addressNotTaken,
                                               juce::String::formatted ("device %u does not take its address", (unsigned) serial),
                                               juce::String::formatted ("Device %u does not take its bus address", (unsigned) serial));
            if (stop)
                break;
            continue;
        }

        SetAddressTableEntry (address, serial);
        // The serial at another address too: a twin that still answers
        // there, or the device itself, back without the address it lost
        // (pulled out and plugged in again, perhaps before it was even
        // identified). Its old entry would send identity requests where
        // nobody answers, and the device would never be known.
        if (alreadyAt != 0 && AnswersAt (alreadyAt))
        {
            juce::Logger::writeToLog (juce::String::formatted ("In kesKNetEngine.AssignAddresses(), serial %u is already at address %d: two devices share it",
                                                               (unsigned) serial, alreadyAt));
        }
        else if (alreadyAt != 0)
        {
            SetAddressTableEntry (alreadyAt, 0);
            juce::Logger::writeToLog (juce::String::formatted ("In kesKNetEngine.AssignAddresses(), device %u lost its address %d and is now at %d",
                                                               (unsigned) serial, alreadyAt, address));
        }
        if (recordedCount < (int) recordedThisPass.size())
            recordedThisPass[(size_t) recordedCount++] = serial;
        recorded = true;
        fruitlessInARow = 0;
    }

    // A cause no longer seen is logged anew when it comes back.
    loggedDiscoveryStops &= discoveryStopsThisPass.load();
    // A link whose replies come later than any wait finds what answers in
    // time only: the user hears why loudspeakers may be missing.
    if (fault.isEmpty() && link != nullptr && link->IsTooSlow())
        fault = kLinkTooSlowText;
    {
        std::lock_guard<std::mutex> lock (deviceFaultLock);
        deviceFault = fault;
    }
    return recorded;
}

//==============================================================================
void kesKNetEngine::Broadcast (uint8_t command)
{
    KNetMessage message;
    message.BeginRequest (KNetFrame::kBroadcastAddress, command);
    message.EndRequest();
    Transact (message);
}

void kesKNetEngine::BroadcastAddressReset()
{
    Broadcast (kAddressResetCommand);
}

void kesKNetEngine::BroadcastCommand04()
{
    Broadcast (kBroadcast04Command);
}

void kesKNetEngine::ResetNetwork()
{
    currentAddress = 0;
    BroadcastAddressReset();
    BroadcastAddressReset();
    for (int a = 0; a < kAddressTableSize; ++a)
        SetAddressTableEntry (a, 0);
}

bool kesKNetEngine::AnswersAt (int address)
{
    KNetMessage message;
    message.BeginRequest ((uint8_t) address, kPingCommand);
    message.EndRequest();
    Transact (message);
    if (! message.IsAccepted())
        Transact (message);
    return message.IsAccepted();
}

bool kesKNetEngine::PingAll()
{
    bool cleared = false;
    for (int a = kFirstAddress; a <= kLastAddress; ++a)
    {
        if (GetAddressTableEntry (a) != 0 && ! AnswersAt (a))
        {
            SetAddressTableEntry (a, 0);
            cleared = true;
        }
    }
    return cleared;
}

//==============================================================================
bool kesKNetEngine::QueryNodeInfo (uint32_t serial, NodeIdentity& identity)
{
    if (serial == 0)
        return false;

    int address = 0;
    for (int a = kFirstAddress; a <= kLastAddress && address == 0; ++a)
        if (GetAddressTableEntry (a) == serial)
            address = a;
    if (address == 0)
        return false;

    KNetMessage message;
    message.BeginRequest ((uint8_t) address, kIdentityCommand);
    message.EndRequest();
    Transact (message);

    const auto& reply = message.response;
    if (reply.length < kMinimumIdentityReply || ! message.IsAccepted())
        return false;

    // Fields end at a blank, a point or the CRC; at most eight characters,
    // after which the field ends without taking the next byte.
    const int end = std::min (reply.length, KNetBuffer::kCapacity) - kReplyTrailerBytes;
    std::array<juce::String, kIdentityFields> fields;
    int pos = kReplyDataIndex;
    for (auto& field : fields)
    {
        if (pos >= end)
        {
            juce::Logger::writeToLog (juce::String::formatted ("In kesKNetEngine.QueryNodeInfo(), the identity of device %u has fewer than five fields",
                                                               (unsigned) serial));
            return false;
        }
        const int start = pos;
        while (pos < end && pos - start < kMaxIdentityFieldChars && reply.data[(size_t) pos] != ' ' && reply.data[(size_t) pos] != '.')
            ++pos;
        field = TextOf (reply.data.data() + start, pos - start);
        // A full field leaves the byte after it to start the next one.
        if (pos < end && pos - start < kMaxIdentityFieldChars)
            ++pos;
    }

    identity.model = fields[0];
    identity.type = fields[1];
    identity.hardwareVersion = fields[2];
    identity.microVersion = fields[3];
    identity.dspVersion = fields[4];
    return true;
}

bool kesKNetEngine::QueryNodeInfoGen2 (int address, NodeIdentity& identity)
{
    KNetMessage message;
    message.BeginRequest ((uint8_t) address, kIdentityGen2Command);
    message.EndRequest();
    Transact (message);
    if (! message.IsAccepted())
        return false;

    // The text ends one byte before the CRC: the device sends a terminator.
    const int textBytes = ReplyDataBytes (message) - 1;
    const juce::String text = textBytes > 0 ? TextOf (message.response.data.data() + kReplyDataIndex, textBytes) : juce::String();

    juce::StringArray fields;
    int from = 0;
    for (;;)
    {
        const int at = text.indexOfChar (from, ';');
        fields.add (text.substring (from, at < 0 ? text.length() : at));
        if (at < 0)
            break;
        from = at + 1;
    }

    if (text.isEmpty() || fields.size() < kIdentityFields)
    {
        juce::Logger::writeToLog (juce::String::formatted ("In kesKNetEngine.QueryNodeInfoGen2(), the identity at address %d has fewer than five fields",
                                                           address));
        return false;
    }

    auto valueOf = [&fields] (int i) { return fields[i].fromFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("-", false, false); };
    identity.type = valueOf (0);
    identity.model = valueOf (1);
    identity.microVersion = valueOf (2);
    identity.hardwareVersion = valueOf (3);
    identity.dspVersion = valueOf (4);
    return true;
}

//==============================================================================
uint32_t kesKNetEngine::MasterGainWord (float dB) noexcept
{
    // The product is formed in single precision: that is the gain the
    // loudspeakers have always been sent (-3 dB gives 5A 9D F7).
    const auto linear = (float) std::pow (10.0, (double) dB / 20.0);
    const float product = linear * (float) kFullScaleGain;
    if (! (product > 0.0f))
        return 0;
    if (product >= (float) kFullScaleGain)
        return kFullScaleGain;
    return (uint32_t) product;
}

namespace
{
    void BuildMasterLevelRequest (KNetMessage& message, float dB)
    {
        const uint32_t gain = kesKNetEngine::MasterGainWord (dB);
        message.BeginRequest (KNetFrame::kBroadcastAddress, kesKNetEngine::kMasterVolumeCommand);
        message.request.AppendByte ((uint8_t) (gain >> 16));
        message.request.AppendByte ((uint8_t) (gain >> 8));
        message.request.AppendByte ((uint8_t) gain);
        message.EndRequest();
    }
}

void kesKNetEngine::SetMasterVolume (float dB)
{
    if (recordingOnThisThread != nullptr)
    {
        KNetMessage message;
        BuildMasterLevelRequest (message, dB);
        Transact (message);
        return;
    }
    // A level this thread may not send now (a walk the end cut short) is not
    // kept either: kept, it would go out on another thread, after the ones
    // asked meanwhile (the user's mute), once a capture ends or the next
    // scan sends the level again.
    if (! MayRequest())
        return;
    masterLevel = dB;
    {
        // A capture holds the bus for seconds: the level goes out when it ends.
        std::lock_guard<std::mutex> g (captureStateLock);
        if (captureRunning)
        {
            masterLevelWaiting = true;
            return;
        }
        ++masterSendsStarting;
    }

    KNetMessage message;
    BuildMasterLevelRequest (message, dB);
    Transact (message);

    {
        std::lock_guard<std::mutex> g (captureStateLock);
        --masterSendsStarting;
    }
    captureStateChanged.notify_all();
}

void kesKNetEngine::SendMasterLevelLocked()
{
    KNetMessage message;
    BuildMasterLevelRequest (message, masterLevel.load());
    TransactLocked (message);
}

//==============================================================================
void kesKNetEngine::GetCaptureLevels (double& peakDb, double& meanDb) const
{
    if (link == nullptr)
    {
        peakDb = meanDb = UsbAdapterLink::kSilentLevelDb;
        return;
    }
    link->GetCaptureLevels (peakDb, meanDb);
}

int kesKNetEngine::GetCaptureSampleCount() const noexcept
{
    return link != nullptr ? link->GetCaptureIndex() : 0;
}

void kesKNetEngine::SetCaptureFileName (const juce::File& file)
{
    if (link != nullptr)
        link->SetCaptureFileName (file);
}

void kesKNetEngine::timerCallback()
{
    AssignAddresses();
    PingAll();
}
