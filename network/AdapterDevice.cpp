/*
 * Turns method calls into requests to the adapter and its replies into state that other threads
 * read. Requests go out through the engine's Transact and are judged by IsAccepted. Ping keeps its
 * reply for ParseStatus, which walks the status items, hands event values to HandleEvent and
 * normally ends in WorkOutVolumeSteps; the Take methods then hand out the results and clear them.
 * The online flag gates the requests other than the identity and barcode reads, so once it has
 * dropped, Connect has to raise it again. Identity texts are guarded by identityLock, which is not
 * held during a bus request.
 */
#include "AdapterDevice.h"

#include "KNetCommandBuilder.h"
#include "KNetFrame.h"
#include "kesKNetEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
    constexpr uint8_t kAddress = KNetFrame::kAdapterAddress;
    constexpr int kReplyDataIndex = 2;
    constexpr int kReplyTrailerBytes = 3;               // CRC high, CRC low, end flag
    constexpr int kReplyFrameBytes = kReplyDataIndex + kReplyTrailerBytes;
    constexpr int kBuildFieldOfMicroVersion = 3;
    constexpr float kMeterFullScale = 2147483648.0f;    // 2^31

    // Index just past the last data byte: a reply of 12 bytes gives 9, so its data are bytes 2 to
    // 8. The length is capped to the buffer first; a very short reply gives a value below
    // kReplyDataIndex, and the item loop then does not run.
    int ReplyEnd (const KNetBuffer& reply) noexcept
    {
        return std::min (reply.length, KNetBuffer::kCapacity) - kReplyTrailerBytes;
    }

    // Most significant byte first; FF FF FF FE gives -2. The caller must have checked that four
    // data bytes follow. The value is built unsigned because shifting into the sign bit of a
    // signed one is not portable.
    int32_t ReadValue (const KNetBuffer& reply, int at) noexcept
    {
        uint32_t v = 0;
        for (int i = 0; i < AdapterDevice::kItemValueBytes; ++i)
            v = (v << 8) | reply.data[(size_t) (at + i)];
        return (int32_t) v;
    }

    // Stops at the first zero byte or after count bytes, so padding behind a shorter text is
    // dropped.
    juce::String TextOf (const uint8_t* bytes, int count)
    {
        juce::String text;
        for (int i = 0; i < count && bytes[i] != 0; ++i)
            text += juce::String::charToString ((juce::juce_wchar) bytes[i]);
        return text;
    }

    // The knob accelerates while it keeps turning: the step grows with the
    // number of volume events in consecutive status replies. Two events give
    // no step (not one), as the knob has always behaved.
    int StepsForEventCount (int count) noexcept
    {
        if (count <= 0 || count == 2)
            return 0;
        if (count == 1)
            return 1;
        // Counts 3 to 7 give 2 steps, 8 to 12 give 10, and 13, where the count is held, gives 20.
        if (count <= 7)
            return 2;
        if (count < AdapterDevice::kFastestStepCount)
            return 10;
        return 20;
    }

    void Notify (juce::ChangeBroadcaster& broadcaster)
    {
        broadcaster.sendChangeMessage();
    }
}

AdapterDevice::AdapterDevice()
    : updater (std::make_unique<FirmwareUpdaterGen2>()),
      pingMessage (std::make_unique<KNetMessage>())
{
}

AdapterDevice::~AdapterDevice() = default;

//==============================================================================
void AdapterDevice::Connect (bool value)
{
    // Both reads run even when the first fails, as neither looks at online. ReadMicSerial does,
    // and still sees the old value here: coming from offline it sends nothing, which is why a
    // caller asks for the serial again after Connect.
    const bool identified = ReadInfo();
    const bool barcodeRead = ReadBarcode();
    ReadMicSerial();
    online = value && identified && barcodeRead;
}

bool AdapterDevice::ReadInfo()
{
    if (engine == nullptr)
        return false;

    // Filled apart from the members, so a failed query or an empty model leaves the former
    // identity in place.
    kesKNetEngine::NodeIdentity identity;
    if (! engine->QueryNodeInfoGen2 (kAddress, identity) || identity.model.isEmpty())
        return false;

    // The build number is the fourth field of the microcontroller version;
    // it stands in for the DSP version from here on.
    juce::StringArray fields;
    // With a version such as "1.0.2.2710" the build becomes "2710". With fewer than four fields
    // the DSP version stays as the query gave it.
    fields.addTokens (identity.microVersion.trimStart(), ".", "");
    if (fields.size() > kBuildFieldOfMicroVersion)
        identity.dspVersion = fields[kBuildFieldOfMicroVersion];

    // Taken only now that the bus traffic is over, so pages reading a text do not wait for the
    // adapter. The fields change together under one lock.
    std::lock_guard<std::mutex> g (identityLock);
    model = identity.model;
    type = identity.type;
    hardwareVersion = identity.hardwareVersion;
    microVersion = identity.microVersion;
    dspVersion = identity.dspVersion;
    descriptor = model + " " + type + " " + hardwareVersion + " " + microVersion + " " + dspVersion;
    return true;
}

bool AdapterDevice::ReadBarcode()
{
    if (engine == nullptr)
        return false;

    KNetMessage barcodeMessage;
    KNetCommandBuilder::ReadBarcode (barcodeMessage, kAddress);
    engine->Transact (barcodeMessage);
    if (! barcodeMessage.IsAccepted())
        return false;

    const auto& reply = barcodeMessage.response;
    // What is left after two leading and three trailing bytes: a reply of 17 bytes holds 12
    // characters. An accepted reply of 5 bytes or fewer stores an empty barcode and still counts
    // as read, which Connect relies on for going online.
    int chars = std::max (std::min (reply.length, KNetBuffer::kCapacity) - kReplyFrameBytes, 0);
    if (chars > kMaxBarcodeChars)
    {
        juce::Logger::writeToLog (juce::String::formatted ("In AdapterDevice.ReadBarcode(), a barcode of %d characters: the first %d kept",
                                                           chars, kMaxBarcodeChars));
        chars = kMaxBarcodeChars;
    }

    const auto text = TextOf (reply.data.data() + kReplyDataIndex, chars);
    std::lock_guard<std::mutex> g (identityLock);
    barcode = text;
    return true;
}

juce::String AdapterDevice::ReadMicSerial()
{
    KNetMessage message;
    if (! online.load() || engine == nullptr)
        return kDefaultMicSerial;

    message.BeginRequest (kAddress, kMicSerialCommand);
    message.request.AppendByte (kMicSerialRead);
    message.EndRequest();
    engine->Transact (message);

    const auto& reply = message.response;
    // 11 bytes are two leading bytes, six characters and the three-byte trailer; with any other
    // length the characters would not be where the loop below takes them from.
    if (! message.IsAccepted() || reply.length != kMicSerialReplyBytes)
        return kDefaultMicSerial;

    juce::String serial;
    for (int i = 0; i < kMicSerialChars; ++i)
        serial += juce::String::charToString ((juce::juce_wchar) reply.data[(size_t) (kReplyDataIndex + i)]);

    std::lock_guard<std::mutex> g (identityLock);
    micSerial = serial;
    return serial;
}

bool AdapterDevice::WriteMicSerial (const juce::String& serial)
{
    KNetMessage message;
    if (! online.load() || engine == nullptr || serial.length() != kMicSerialChars)
        return false;

    message.BeginRequest (kAddress, kMicSerialCommand);
    message.request.AppendByte (kMicSerialWrite);
    // Each character goes out as one byte, its low eight bits.
    for (int i = 0; i < kMicSerialChars; ++i)
        message.request.AppendByte ((uint8_t) (serial[i] & 0xFF));
    message.EndRequest();
    engine->Transact (message);
    if (! message.IsAccepted())
        return false;

    // The new serial is stored here only after the commit was accepted. When the commit fails,
    // GetMicSerial keeps giving the old one although the adapter took the write itself.
    if (! CommitSettings())
        return false;

    std::lock_guard<std::mutex> g (identityLock);
    micSerial = serial;
    return true;
}

// Sent as a request of its own after the setting it confirms; WriteMicSerial and SetStartupLevel
// both finish with it.
bool AdapterDevice::CommitSettings()
{
    KNetMessage message;
    if (! online.load() || engine == nullptr)
        return false;

    message.BeginRequest (kAddress, kCommitCommand);
    message.request.AppendByte (kCommitArgument);
    message.EndRequest();
    engine->Transact (message);
    return message.IsAccepted();
}

bool AdapterDevice::SetStartupLevel (double dB)
{
    KNetMessage message;
    if (! online.load() || engine == nullptr)
        return false;

    message.BeginRequest (kAddress, kSettingsCommand);
    message.request.AppendByte (kStartupLevelParameter);
    message.request.AppendByte (kStartupLevelSelector);
    KNetCommandBuilder::AppendGain24 (message.request, dB);
    message.EndRequest();
    engine->Transact (message);
    // The commit is sent only for an accepted level. False can therefore mean that the level was
    // refused or that only the commit failed.
    return message.IsAccepted() && CommitSettings();
}

bool AdapterDevice::SendIndicatorBits (uint8_t bits)
{
    KNetMessage message;
    if (! online.load() || engine == nullptr)
        return false;

    message.BeginRequest (kAddress, kIndicatorCommand);
    message.request.AppendByte (bits);
    message.EndRequest();
    engine->Transact (message);
    return message.IsAccepted();
}

//==============================================================================
bool AdapterDevice::Ping()
{
    // Busy also ends in ResetStatus, which drops online. After a firmware update the adapter
    // therefore needs a new Connect, even if it was answering before.
    if (! online.load() || busy.load() || engine == nullptr)
    {
        ResetStatus (true);
        return false;
    }

    pingMessage->BeginRequest (kAddress, kesKNetEngine::kPingCommand);
    pingMessage->EndRequest();
    engine->Transact (*pingMessage);
    if (pingMessage->IsAccepted())
        return true;

    // The same request goes out a second time, so one lost reply does not take the adapter
    // offline.
    engine->Transact (*pingMessage);
    if (pingMessage->IsAccepted())
        return true;

    // The count of volume events is left standing here, unlike in the offline case above.
    ResetStatus (false);
    return false;
}

// Clears what the status replies had set. Pending group steps, the last event text and the pending
// flag stay as they are.
void AdapterDevice::ResetStatus (bool clearVolumeEventCount)
{
    online = false;

    // Remembered before clearing, because Ping comes here on every call while offline: without
    // these tests listeners would be notified each time although nothing changed.
    const bool potentiometerWasThere = potentiometerCount != 0;
    const bool micWasThere = micConnected != 0;
    const bool levelChanges = potentiometerLevel != kNoPotentiometerLevel;

    potentiometerCount = 0;
    micConnected = 0;
    peakRaw = 0;
    rmsRaw = 0;
    volumeSteps = 0;
    muteToggle = 0;
    potentiometerLevel = kNoPotentiometerLevel;
    if (clearVolumeEventCount)
        volumeEventCount = 0;

    // Pages showing the potentiometer or the microphone hear that they are
    // gone with the adapter.
    if (potentiometerWasThere)
        Notify (potentiometerPresenceChanged);
    if (micWasThere)
        Notify (microphonePresenceChanged);
    if (levelChanges)
        Notify (potentiometerLevelChanged);
}

void AdapterDevice::ParseStatus()
{
    // Only a ping's reply holds status items: the ping has a message of its
    // own, which no other request of the adapter uses.
    const auto& reply = pingMessage->response;
    // Before the first ping the message holds no ping request, and the items are skipped.
    const bool pingReply = pingMessage->request.data[0] == kAddress && pingMessage->request.data[1] == kesKNetEngine::kPingCommand;
    if (pingReply && pingMessage->IsAccepted())
    {
        // Worked out once per reply; it decides how HandleEvent reads the event values.
        const int build = FirmwareUpdaterGen2::BuildNumber (GetDspVersion());
        const int end = ReplyEnd (reply);
        bool truncated = false;

        // Each round takes one item byte, and items with a value move pos on by four more.
        for (int pos = kReplyDataIndex; pos < end;)
        {
            const uint8_t item = reply.data[(size_t) pos++];
            switch (item)
            {
                case kItemPotentiometerPresent:
                    // Each present item raises the count by one and sends a notice until it
                    // reaches 4, the only count IsPotentiometerConnected accepts. A brief contact
                    // thus does not count as connected.
                    if (potentiometerCount < kPotentiometerConnectedCount)
                    {
                        ++potentiometerCount;
                        Notify (potentiometerPresenceChanged);
                    }
                    break;

                case kItemPotentiometerGone:
                    // The state is set before the notice: a listener on the
                    // message thread may read it before this pass goes on.
                    if (potentiometerCount.exchange (0) != 0)
                        Notify (potentiometerPresenceChanged);
                    break;

                case kItemMicrophonePresent:
                    // The exchange returns the old state, so only the change from 0 to 1 sends a
                    // notice, not every reply that repeats the item.
                    if (micConnected.exchange (1) == 0)
                        Notify (microphonePresenceChanged);
                    break;

                case kItemMicrophoneGone:
                    // The meters fall to silence before the notice, so a listener does not read
                    // the last level of a microphone that is gone.
                    peakRaw = 0;
                    rmsRaw = 0;
                    if (micConnected.exchange (0) == 1)
                        Notify (microphonePresenceChanged);
                    break;

                case kItemEvent:
                case kItemRms:
                case kItemPeak:
                case kItemPotentiometerLevel:
                {
                    // A value cut off by the end of the reply would be read
                    // from the CRC: it is not taken.
                    if (pos + kItemValueBytes > end)
                    {
                        truncated = true;
                        // The break below leaves only the switch; moving pos to the end is what
                        // stops the loop.
                        pos = end;
                        break;
                    }
                    const int32_t v = ReadValue (reply, pos);
                    pos += kItemValueBytes;

                    if (item == kItemEvent)
                    {
                        // This leaves the whole method, WorkOutVolumeSteps included. A step of 1
                        // or -1 set by an earlier event of the reply then stands without
                        // acceleration.
                        if (! HandleEvent (v, build))
                            return;
                    }
                    else if (item == kItemRms)
                    {
                        rmsRaw = v;
                    }
                    else if (item == kItemPeak)
                    {
                        peakRaw = v;
                    }
                    else
                    {
                        // Added in 64 bits, since a value near INT_MAX plus 20 would overflow. A
                        // raw -50 becomes -30, that is -3.0 dB; -1220 becomes -1200 and is kept,
                        // while -1221 becomes -1201 and turns into -1300.
                        int64_t p = (int64_t) v + kPotentiometerOffset;
                        if (p <= kPotentiometerOffThreshold)
                            p = kPotentiometerOff;
                        const int level = (int) std::min<int64_t> (p, INT_MAX);
                        if (potentiometerLevel.exchange (level) != level)
                            Notify (potentiometerLevelChanged);
                    }
                    break;
                }

                // An unknown byte is passed over alone, and the next byte is read as an item
                // again.
                default:
                    break;
            }
        }

        // Logged once for a run of cut-off replies; a reply read to its end without a cut arms the
        // message again.
        if (truncated && ! truncatedItemLogged)
            juce::Logger::writeToLog ("In AdapterDevice.ParseStatus(), a status item runs past the end of the reply: not read");
        truncatedItemLogged = truncated;
    }

    // Also runs when no accepted ping reply was there, so steps without a pending event go back to
    // 0.
    WorkOutVolumeSteps();
}

bool AdapterDevice::HandleEvent (int32_t v, int build)
{
    // Holding the count at 13 keeps it from growing without end and loses nothing, as more events
    // give no larger step.
    auto volumeEvent = [this] (const char* text) {
        lastEvent = text;
        volumeEventCount = std::min (volumeEventCount + 1, kFastestStepCount);
        eventPending = true;
    };

    // Newer builds send exact codes. A value matching none of them is ignored and leaves nothing
    // pending.
    if (build >= kEventCodingBuild)
    {
        if (v == kEventGroupUp || v == kEventGroupUpAlt)
        {
            lastEvent = kGroupUpEvent;
            groupStep = 1;
            eventPending = true;
        }
        else if (v == kEventGroupDown || v == kEventGroupDownAlt)
        {
            lastEvent = kGroupDownEvent;
            groupStep = -1;
            eventPending = true;
        }
        else if (v == kEventMuteToggle)
        {
            // The text follows the toggle before it flips. Two mute events before TakeMuteToggle
            // cancel each other: 0 to 1 with "Mute", then 1 to 0 with "UnMute".
            lastEvent = muteToggle == 1 ? kUnMuteEvent : kMuteEvent;
            muteToggle = muteToggle == 1 ? 0 : 1;
            eventPending = true;
        }
        else if (v >= kEventVolumeUpFirst && v <= kEventVolumeUpLast)
        {
            volumeEvent (kVolumeUpEvent);
        }
        else if (v == kEventVolumeDown)
        {
            volumeEvent (kVolumeDownEvent);
        }
        return true;
    }

    // Must come before the sign test: 0x800000 is positive as a 32-bit value and would count as
    // volume up.
    if (v == kEventEndOfReply)
        return false;
    if (v > 0)
    {
        // Provisional: WorkOutVolumeSteps replaces it unless an end-of-reply event follows.
        volumeSteps = 1;
        volumeEvent (kVolumeUpEvent);
    }
    else if (v < 0)
    {
        volumeSteps = -1;
        volumeEvent (kVolumeDownEvent);
    }
    else
    {
        // Zero keeps the last event text and the count. If that text was a volume event,
        // WorkOutVolumeSteps gives steps for the same count again.
        eventPending = true;
    }
    return true;
}

void AdapterDevice::WorkOutVolumeSteps()
{
    // Only the last event counts: a mute or group event after a volume event in the same reply
    // drops the volume steps. The texts are compared by content, as equal string constants need
    // not share one address.
    const bool volumeEventPending = eventPending && ((std::strcmp (lastEvent.load(), kVolumeUpEvent) == 0 || std::strcmp (lastEvent.load(), kVolumeDownEvent) == 0));
    if (! volumeEventPending)
    {
        // A pass without a volume event ends the run, so the knob starts slowly again.
        volumeSteps = 0;
        volumeEventCount = 0;
        return;
    }

    int steps = 0;
    if (muteToggle == 1)
    {
        // Turning the knob while muted unmutes by one step, not by the
        // accelerated amount.
        muteToggle = 0;
        volumeEventCount = 0;
        steps = 1;
    }
    else
    {
        // With one event in each reply, three replies in a row give 1, 0 and 2 steps.
        steps = StepsForEventCount (volumeEventCount);
    }
    volumeSteps = std::strcmp (lastEvent.load(), kVolumeUpEvent) == 0 ? steps : -steps;
}

// While the potentiometer count is above 0, even before it reaches 4, knob steps are thrown away
// rather than kept for later.
int AdapterDevice::TakeVolumeSteps() noexcept
{
    const int steps = potentiometerCount != 0 ? 0 : volumeSteps;
    volumeSteps = 0;
    // The Take methods share this flag, so a caller has to test HasPendingEvents before the first
    // of them; the mute and group values themselves stay until their own method takes them.
    eventPending = false;
    return steps;
}

int AdapterDevice::TakeMuteToggle() noexcept
{
    const int toggle = muteToggle;
    muteToggle = 0;
    eventPending = false;
    return toggle;
}

// Group events set the step rather than add to it, so several before this call give a single step
// in the latest direction.
int AdapterDevice::TakeGroupStep() noexcept
{
    const int step = groupStep;
    groupStep = 0;
    eventPending = false;
    return step;
}

//==============================================================================
int AdapterDevice::MeterDb (int32_t raw) noexcept
{
    // Raising the value to at least 1 keeps zero and negative readings out of the logarithm. The
    // cast drops the fraction: raw 1 is -186.6 and gives -186, half of full scale is -6.02 and
    // gives -6.
    const float x = (float) std::max<int32_t> (raw, 1) / kMeterFullScale;
    return (int) (20.0f * std::log10 (x));
}

int AdapterDevice::GetMicRmsLevel() const noexcept
{
    return MeterDb (rmsRaw);
}

int AdapterDevice::GetMicPeakLevel() const noexcept
{
    return MeterDb (peakRaw);
}

float AdapterDevice::GetPotentiometerLevel() const noexcept
{
    // The level is held in tenths: -33 is -3.3 dB, whose floor is -4 with 0.7 left, so the result
    // is -3.5; -37 leaves 0.3 and gives -4.
    const float x = std::min ((float) potentiometerLevel / 10.0f, 0.0f);
    const float whole = std::floor (x);
    return x - whole < 0.5f ? whole : whole + 0.5f;
}

bool AdapterDevice::IsPotentiometerConnected() const noexcept
{
    // A count of 4 is not enough during a firmware update, when the service pass no longer
    // refreshes it.
    return potentiometerCount == kPotentiometerConnectedCount && ! busy.load();
}

//==============================================================================
juce::String AdapterDevice::GetModel() const
{
    // The copy is made while the lock is held, since ReadInfo may be replacing the text on another
    // thread.
    std::lock_guard<std::mutex> g (identityLock);
    return model;
}

juce::String AdapterDevice::GetType() const
{
    std::lock_guard<std::mutex> g (identityLock);
    return type;
}

juce::String AdapterDevice::GetHardwareVersion() const
{
    std::lock_guard<std::mutex> g (identityLock);
    return hardwareVersion;
}

juce::String AdapterDevice::GetMicroVersion() const
{
    std::lock_guard<std::mutex> g (identityLock);
    return microVersion;
}

juce::String AdapterDevice::GetDspVersion() const
{
    std::lock_guard<std::mutex> g (identityLock);
    return dspVersion;
}

juce::String AdapterDevice::GetBarcode() const
{
    std::lock_guard<std::mutex> g (identityLock);
    return barcode;
}

juce::String AdapterDevice::GetMicSerial() const
{
    std::lock_guard<std::mutex> g (identityLock);
    return micSerial;
}

juce::String AdapterDevice::GetDescriptor()
{
    // Reads the members directly: the getters would lock identityLock a second time, which a
    // std::mutex does not allow on the same thread.
    std::lock_guard<std::mutex> g (identityLock);
    descriptor = model + " " + type + " " + hardwareVersion + " " + microVersion + " " + dspVersion;
    return descriptor;
}

bool AdapterDevice::IsNewFirmware() const
{
    // Build 2704 itself does not count as new; 2705 does.
    return FirmwareUpdaterGen2::BuildNumber (GetDspVersion()) > kNewFirmwareAfterBuild;
}

int AdapterDevice::CheckFirmwareUpdate (juce::String& status)
{
    return updater->CheckForUpdate (GetDescriptor(), status);
}

int AdapterDevice::GetFirmwareCheck()
{
    return updater->CheckResultFor (GetDescriptor());
}

bool AdapterDevice::UpdateFirmware (FirmwareUpdateProgress* progress)
{
    juce::Logger::writeToLog ("UpdateFirmware START");
    // One copy serves the check and the image search, so both work on the same text even if the
    // identity is read again meanwhile.
    const auto deviceDescriptor = GetDescriptor();

    juce::String status;
    bool completed = false;
    if (updater->CheckForUpdate (deviceDescriptor, status) == FirmwareUpdaterGen2::kCheckNoImage)
    {
        // No image for this adapter, or it runs newer firmware than the
        // image: nothing to flash, online or not.
        juce::Logger::writeToLog ("\tNo firmware image to flash to " + deviceDescriptor + " (" + status + ")");
    }
    else
    {
        juce::String imageName = "Not available";
        updater->FindImage (deviceDescriptor, imageName);
        // The updater gets a function instead of a number, so it reads the current bus address
        // whenever it asks. Run starts only after Init succeeded; otherwise completed stays false.
        if (updater->Init ([this] { return busAddress.load(); }, imageName, engine, progress))
            completed = updater->Run();
    }

    juce::Logger::writeToLog ("UpdateFirmware END");
    return completed;
}
