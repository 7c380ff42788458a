/*
 * Plays the adapter on the simulated bus: it answers requests sent to address 1, reports knob,
 * remote and meter values in ping replies, and turns a loudspeaker's accepted capture into a timed
 * stream of microphone samples. HandleRequest covers the adapter's own commands, while
 * AfterTransaction looks at requests to loudspeakers once their reply exists. A capture renders
 * the sound, adds room and noise, cuts it into reports and queues them with their due times. In
 * the room it also leaves the levels and end time of that sound behind, from which later pings set
 * the meters.
 */
#include "VirtualTqxAdapter.h"

#include "../network/KNetFrame.h"
#include "../network/KNetMessage.h"
#include "SimulatedKNetNetwork.h"
#include "SimulatedRoom.h"
#include "VirtualLoudspeaker.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace
{
    // Shared by the real end record and the look-alike fault, so a host cannot tell the two apart
    // by these bytes.
    constexpr uint8_t kEndRecordPrefix[] { 0x3F, 0x05, 0x00, 0x00, 0x00, 0x00, 0x7E };

    bool IsCaptureRequest (const KNetRequestFrame& request)
    {
        return request.command == VirtualLoudspeaker::kSignalModeCommand && request.PayloadByte (0) == VirtualLoudspeaker::kCaptureMode;
    }

    // Silent loudspeakers are passed over like absent ones, so null means that nobody at this
    // address would react. With a duplicate address the first match in device order wins.
    VirtualLoudspeaker* LoudspeakerAt (SimulatedKNetNetwork& network, uint8_t address)
    {
        for (auto* device : network.GetDevices())
            if (auto* speaker = dynamic_cast<VirtualLoudspeaker*> (device))
                if (! speaker->silent && speaker->GetBusAddress() == address)
                    return speaker;
        return nullptr;
    }

    void Put32 (std::vector<uint8_t>& data, int32_t v)
    {
        // High byte first. The cast to unsigned keeps the bit pattern of negative values: -20 goes
        // out as FF FF FF EC.
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back ((uint8_t) ((uint32_t) v >> shift));
    }
}

VirtualTqxAdapter::VirtualTqxAdapter()
    : firmware ("TQX Adapter")
{
    busAddress = kAddress;
    // The callback holds this object's address, so it must not outlive or be shared beyond this
    // adapter. The identity text and the event coding read these two members afresh and follow a
    // new image at once.
    firmware.onInstalled = [this] (const VirtualFirmwareReceiverGen2::InstalledImage& image) {
        softwareVersion = image.info.softwareVersion;
        firmwareBuild = image.info.build;
    };
}

std::optional<KNetReplyFrame> VirtualTqxAdapter::HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    if (request.address != kAddress || silent)
        return std::nullopt;

    // Comes before everything else, so even pings and firmware updates can be refused. A ping
    // refused here does not use up pingsIgnored.
    if (refusedCommands.count (request.command) != 0)
        return KNetReplyFrame { kRefusedStatus, {} };

    if (VirtualFirmwareReceiverGen2::IsUpdateRequest (request))
        return firmware.Handle (request, network.GetClock().NowMs());

    switch (request.command)
    {
        case kPingCommand:
            if (pingsIgnored > 0)
            {
                // Counts down per ping: with 2 set, two pings go unanswered and the third gets a
                // reply.
                --pingsIgnored;
                return std::nullopt;
            }
            ++pingsAnswered;
            if (microphone.room)
                UpdateMetersForRoom (network.GetClock().NowMs());
            else if (const auto sound = microphone.calibrationSound ? microphone.calibrationSound (network.GetClock().NowMs())
                                                                     : std::optional<double>())
            {
                // Without the room the meters keep their fixed values, except while a calibration sounds.
                const auto fixed = std::make_pair (microphone.rmsRaw, microphone.peakRaw);
                // The sound only counts where it exceeds the noise: with noise at -80 dBFS, a
                // sound at -20 gives an RMS of -20 and a peak of -17.
                microphone.rmsRaw = RawForDbFs (std::max (microphone.noiseDbFs, *sound));
                microphone.peakRaw = RawForDbFs (std::max (microphone.noiseDbFs + 11.0, *sound + 3.0));
                // The reply has to be built before the fixed values are put back, as it reads the
                // meters from the microphone.
                auto reply = BuildPingReply();
                std::tie (microphone.rmsRaw, microphone.peakRaw) = fixed;
                return reply;
            }
            return BuildPingReply();

        case kIdentityGen2Command:
        {
            const auto text = IdentityTextGen2();
            std::vector<uint8_t> data (text.begin(), text.end());
            data.push_back (0);
            return Accept (std::move (data));
        }

        case kBarcodeCommand:
            return Accept ({ barcode.begin(), barcode.end() });

        case kMicSerialCommand:
            if (request.PayloadByte (0) == kMicSerialRead)
                return Accept ({ microphone.serial.begin(), microphone.serial.end() });
            // One byte for the write code and six for the serial; any other length is refused and
            // leaves the old serial in place.
            if (request.PayloadByte (0) == kMicSerialWrite && request.payload.size() == 7)
            {
                microphone.serial.assign (request.payload.begin() + 1, request.payload.end());
                return Accept();
            }
            return KNetReplyFrame { kRefusedStatus, {} };

        case kCommitCommand:
            ++settingsCommits;
            storedStartupGainWord = startupGainWord;
            return Accept();

        case kSettingsCommand:
            return HandleSettingRequest (request);

        case kIndicatorCommand:
            indicatorBits = request.PayloadByte (0);
            return Accept();

        case kCombinedToneCommand:
            return PassOnToneFrames (request, network);

        // An unknown command gets no reply at all, which a host sees differently from a refusal.
        default:
            return std::nullopt;
    }
}

KNetReplyFrame VirtualTqxAdapter::PassOnToneFrames (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    // The payload begins after address and command, so the first two bytes of the documented frame
    // are not part of this header.
    static constexpr uint8_t kHeader[] { 0x05, 0x0B, 0x00, 0x00, 0x0F, 0xA0 };
    const auto& p = request.payload;
    if (p.size() < sizeof (kHeader) || ! std::equal (std::begin (kHeader), std::end (kHeader), p.begin()))
    {
        ++combinedTonesRefused;
        return KNetReplyFrame { kRefusedStatus, {} };
    }

    // Every sub-frame is checked before any is passed on: a garbled request
    // starts no loudspeaker.
    std::vector<KNetRequestFrame> frames;
    for (size_t at = sizeof (kHeader); at < p.size();)
    {
        const size_t length = p[at];
        // The length counts address, command, payload and two CRC bytes, so 4 is a frame without
        // payload. The second test keeps the reads below inside the request.
        if (length < 4 || at + 1 + length > p.size())
        {
            ++combinedTonesRefused;
            return KNetReplyFrame { kRefusedStatus, {} };
        }
        const auto* sub = p.data() + at + 1;
        // The CRC covers everything but itself: a length of 6 leaves 4 bytes to check, two of them
        // payload, and the CRC sits in sub[4] and sub[5], high byte first.
        const size_t bytes = length - 2;
        const uint16_t crc = (uint16_t) ((sub[bytes] << 8) | sub[bytes + 1]);
        if (KNetFrame::Crc16 (sub, bytes) != crc)
        {
            ++combinedTonesRefused;
            return KNetReplyFrame { kRefusedStatus, {} };
        }
        KNetRequestFrame frame;
        frame.address = sub[0];
        frame.command = sub[1];
        frame.payload.assign (sub + 2, sub + bytes);
        frames.push_back (std::move (frame));
        at += 1 + length;
    }

    // The loudspeakers' own replies are dropped. A frame for an address where nobody reacts is
    // neither counted nor reported, and the combined request is still accepted.
    for (const auto& frame : frames)
        if (auto* speaker = LoudspeakerAt (network, frame.address))
        {
            speaker->HandleRequest (frame, network);
            ++toneFramesPassedOn;
        }
    return Accept();
}

std::optional<KNetReplyFrame> VirtualTqxAdapter::HandleSettingRequest (const KNetRequestFrame& request)
{
    // The start-up level [01 10 01 05 g2 g1 g0] is the adapter's one setting.
    if (request.PayloadByte (0) != 0x01 || request.PayloadByte (1) != 0x05 || request.payload.size() != 5)
        return KNetReplyFrame { kRefusedStatus, {} };
    // High byte first: 7F FF FF gives 0x7FFFFF. The value stays volatile until a commit copies it
    // to the stored word.
    startupGainWord = ((uint32_t) request.payload[2] << 16) | ((uint32_t) request.payload[3] << 8) | request.payload[4];
    return Accept();
}

// The reply is a run of item codes, some followed by a four-byte value: potentiometer first, then
// microphone, then events. An absent part sends its "gone" code without a value.
KNetReplyFrame VirtualTqxAdapter::BuildPingReply()
{
    std::vector<uint8_t> items;
    if (potentiometer.present)
    {
        items.push_back (kItemPotentiometerPresent);
        items.push_back (kItemPotentiometerLevel);
        // Tenths of a dB, 2 dB below what the host shows.
        Put32 (items, (int32_t) std::lround (potentiometer.levelDb * 10.0) - 20);
    }
    else
    {
        items.push_back (kItemPotentiometerGone);
    }

    if (microphone.present)
    {
        items.push_back (kItemMicrophonePresent);
        items.push_back (kItemRms);
        Put32 (items, microphone.rmsRaw);
        items.push_back (kItemPeak);
        Put32 (items, microphone.peakRaw);
    }
    else
    {
        items.push_back (kItemMicrophoneGone);
    }

    // Events leave in the order they were queued: of 20 waiting, 16 are taken now and 4 with the
    // next ping.
    for (int n = 0; n < kMaxEventsPerReply && ! events.empty(); ++n)
    {
        int32_t value = 0;
        if (EncodeEvent (events.front(), value))
        {
            items.push_back (kItemEvent);
            Put32 (items, value);
        }
        // Removed even when this build cannot report it; otherwise one remote event would block
        // the queue for good. Such an event still takes up one of the 16 places.
        events.pop_front();
    }
    return Accept (std::move (items));
}

std::string VirtualTqxAdapter::IdentityTextGen2() const
{
    const auto build = std::to_string (firmwareBuild);
    // The build appears twice, as the last part of the controller version and as the DSP version:
    // the defaults give uC-1.2.1.4167 and DSP-4167.
    return "Type-T;Model-TQX Adapter;uC-" + softwareVersion + "." + build + ";HW-0.0.0;DSP-" + build;
}

//==============================================================================
void VirtualTqxAdapter::Queue (QueuedEvent event)
{
    // When the queue is full the newest event is dropped and the waiting ones keep their order.
    if (events.size() < kMaxQueuedEvents)
        events.push_back (event);
}

void VirtualTqxAdapter::TurnKnob (int detents)
{
    // One event per detent: -3 queues three knobDown events, and 0 queues none. The remote command
    // in these events is a filler that EncodeEvent ignores for this kind.
    const auto kind = detents > 0 ? EventKind::knobUp : EventKind::knobDown;
    for (int i = 0; i < std::abs (detents); ++i)
        Queue ({ kind, Remote::volumeUp, 0 });
}

void VirtualTqxAdapter::PressKnob()
{
    Queue ({ EventKind::knobPress, Remote::volumeUp, 0 });
}

void VirtualTqxAdapter::SendRemote (Remote command)
{
    Queue ({ EventKind::remote, command, 0 });
}

void VirtualTqxAdapter::InjectEventValue (int32_t value)
{
    Queue ({ EventKind::raw, Remote::volumeUp, value });
}

bool VirtualTqxAdapter::EncodeEvent (const QueuedEvent& event, int32_t& value) const
{
    // Decided at the ping, not when the event was queued, so an update in between changes how
    // waiting events are coded. In the newer coding, knob down and remote volume down share a
    // value, as do knob press and remote mute; only volume up tells knob from remote.
    const bool named = firmwareBuild >= kEventCodingBuild;
    switch (event.kind)
    {
        case EventKind::raw:       value = event.value; return true;
        case EventKind::knobUp:    value = named ? kKnobUp : kOldKnobUp; return true;
        case EventKind::knobDown:  value = named ? kVolumeDown : kOldKnobDown; return true;
        case EventKind::knobPress: value = named ? kMuteToggle : kOldKnobPress; return true;
        case EventKind::remote:
            if (! named)
                return false;
            switch (event.remote)
            {
                case Remote::volumeUp:   value = kRemoteVolumeUp; return true;
                case Remote::volumeDown: value = kVolumeDown; return true;
                case Remote::mute:       value = kMuteToggle; return true;
                case Remote::groupUp:    value = kGroupUp; return true;
                case Remote::groupDown:  value = kGroupDown; return true;
            }
            return false;
    }
    return false;
}

int32_t VirtualTqxAdapter::RawForDbFs (double dB)
{
    const double raw = std::pow (10.0, dB / 20.0) * 2147483648.0;
    // Written as a negated comparison so that NaN also ends here as 0 instead of reaching lround.
    if (! (raw >= 0.0))
        return 0;
    // Full scale is 2^31, one more than an int32_t holds, so 0 dB and above are capped at
    // INT32_MAX. A level of -20 dB gives 214748365.
    return raw >= 2147483647.0 ? INT32_MAX : (int32_t) std::lround (raw);
}

std::vector<std::vector<uint8_t>> VirtualTqxAdapter::MakeSampleReports (const std::vector<int16_t>& samples)
{
    std::vector<std::vector<uint8_t>> reports;
    // Rounds up, so 33 samples take two reports; the second carries one sample and is zero for the
    // rest.
    reports.reserve ((samples.size() + kSamplesPerReport - 1) / kSamplesPerReport);
    for (size_t at = 0; at < samples.size(); at += kSamplesPerReport)
    {
        std::vector<uint8_t> report (kSampleReportBytes, 0);
        for (size_t s = 0; s < (size_t) kSamplesPerReport && at + s < samples.size(); ++s)
        {
            // Going through unsigned keeps the two's-complement bits: -2 is sent as FE FF.
            const auto v = (uint16_t) samples[at + s];
            report[2 * s] = (uint8_t) v;
            report[2 * s + 1] = (uint8_t) (v >> 8);
        }
        reports.push_back (std::move (report));
    }
    return reports;
}

std::vector<uint8_t> VirtualTqxAdapter::MakeEndRecord (int count)
{
    std::vector<uint8_t> record (kSampleReportBytes, 0);
    std::copy (std::begin (kEndRecordPrefix), std::end (kEndRecordPrefix), record.begin());
    // The count is in reports, not samples, and high byte first, unlike the samples: 300 becomes
    // 01 2C. It wraps above 65535.
    record[13] = (uint8_t) ((count >> 8) & 0xFF);
    record[14] = (uint8_t) (count & 0xFF);
    return record;
}

std::vector<int16_t> VirtualTqxAdapter::Record (const VirtualLoudspeaker& loudspeaker, const KNetRequestFrame& request,
                                                int samples, uint32_t seed) const
{
    // Without a microphone the recording keeps its full length in zeros, so the stream still runs
    // with the usual number of reports.
    std::vector<int16_t> recording ((size_t) std::max (samples, 0), 0);
    if (! microphone.present)
        return recording;

    VirtualLoudspeaker::MeasurementSetup setup;
    setup.request = &request;
    setup.sampleCount = samples;
    setup.sampleRate = kSampleRate;
    setup.microphoneFullScaleSpl = microphone.fullScaleSpl;
    auto pressure = loudspeaker.RenderMeasurement (setup);
    if (microphone.room)
    {
        const auto family = SimulatedRoom::FamilyOfType (loudspeaker.GetIdentity().type.c_str());
        SimulatedRoom::Apply (SimulatedRoom::ShapeFor (loudspeaker.GetSerial(), microphone.position, family), pressure, kSampleRate);
    }

    // Uniform noise of the given RMS; xorshift keeps it cheap and repeatable.
    const double noisePeak = std::pow (10.0, microphone.noiseDbFs / 20.0) * std::sqrt (3.0);
    // Uniform noise has an RMS of its peak divided by the square root of 3, hence the factor
    // above. A xorshift state of 0 would stay 0 forever, so a zero seed is replaced by a fixed
    // one.
    uint32_t state = seed != 0 ? seed : 0x9E3779B9u;
    for (size_t i = 0; i < recording.size(); ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double noise = noisePeak * ((state / 4294967295.0) * 2.0 - 1.0);
        // Samples past the end of the rendered pressure hold noise only.
        const double x = (i < pressure.size() ? pressure[i] : 0.0f) + noise;
        // Clamped before the narrowing cast, so a sound too loud for the input clips as on a real
        // converter instead of wrapping round to the other sign.
        recording[i] = (int16_t) std::clamp (std::lround (x * 32767.0), -32768L, 32767L);
    }
    return recording;
}

void VirtualTqxAdapter::AfterTransaction (const KNetRequestFrame& request, const std::optional<KNetReplyFrame>& reply,
                                          double replyReadableAtMs, SimulatedKNetNetwork& network)
{
    if (silent || ! IsCaptureRequest (request) || ! reply.has_value())
        return;
    // A refused capture normally streams nothing; the fault setting lets it through, but a request
    // without any reply has already ended above.
    if (reply->status != KNetMessage::kStatusAccepted && ! captureFaults.streamsAfterRefusedCapture)
        return;

    auto* speaker = LoudspeakerAt (network, request.address);
    if (speaker == nullptr)
        return;

    // Counted before recording because the number goes into the noise seed: repeated captures of
    // one loudspeaker differ in noise, yet the same sequence of captures gives the same samples
    // again.
    ++capturesStreamed;
    // Runs before the sound is rendered, so changes it makes to the loudspeaker's or microphone's
    // settings are heard in this recording.
    if (whileCapturing)
        whileCapturing();
    const int reportCount = std::max (speaker->acoustics.captureReports, 0);
    const auto recording = Record (*speaker, request, reportCount * kSamplesPerReport,
                                   speaker->GetSerial() * 2654435761u + (uint32_t) capturesStreamed);
    auto reports = MakeSampleReports (recording);
    if (microphone.room)
    {
        // Levels come from the finished recording, noise and clipping included. With the reply
        // readable at 200 ms and 1000 reports, the sound lasts until 1205 ms.
        SimulatedRoom::Levels (recording, soundPeakDbFs, soundRmsDbFs);
        soundUntilMs = replyReadableAtMs + kStreamStartMs + (double) reports.size() * kReportIntervalMs;
    }

    // Overwrites the first seven bytes, and with them the first samples, while the rest of the
    // report stays sound. An index outside the recording changes nothing.
    if (captureFaults.lookAlikeEndRecordAt >= 0 && captureFaults.lookAlikeEndRecordAt < (int) reports.size())
        std::copy (std::begin (kEndRecordPrefix), std::end (kEndRecordPrefix), reports[(size_t) captureFaults.lookAlikeEndRecordAt].begin());

    const double start = replyReadableAtMs + kStreamStartMs;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        // A stall after 0 reports sends nothing at all.
        if (captureFaults.stallsAfterReports >= 0 && (int) i >= captureFaults.stallsAfterReports)
            return;
        // Moving empties the single report but not the outer vector, so its size still gives the
        // right time for the end record.
        network.QueueInputReport (std::move (reports[i]), start + (double) i * kReportIntervalMs);
    }
    // Reached with a stall set only if the loop ran to its end. With 100 reports, a stall after
    // 100 holds back just the end record, and one after 101 has no effect.
    if (captureFaults.stallsAfterReports >= 0 && (int) reports.size() >= captureFaults.stallsAfterReports)
        return;

    // Due one interval after the last sample report. The fault setting shifts only the announced
    // count, not the number of reports sent.
    network.QueueInputReport (MakeEndRecord (reportCount + captureFaults.endRecordCountError),
                              start + (double) reports.size() * kReportIntervalMs);
}

void VirtualTqxAdapter::UpdateMetersForRoom (double nowMs)
{
    // The room's noise alone (its peaks some 11 dB above its RMS), or the
    // loudspeaker the microphone hears while it still plays.
    double rms = microphone.noiseDbFs, peak = microphone.noiseDbFs + 11.0;
    // The louder of noise and sound counts; levels are not summed. From soundUntilMs on, the
    // meters fall straight back to the noise.
    if (nowMs < soundUntilMs)
    {
        rms = std::max (rms, soundRmsDbFs);
        peak = std::max (peak, soundPeakDbFs);
    }
    if (microphone.calibrationSound)
    {
        // An empty result means the calibration is quiet at this moment, and the levels found so
        // far stand.
        if (const auto sound = microphone.calibrationSound (nowMs))
        {
            rms = std::max (rms, *sound);
            peak = std::max (peak, *sound + 3.0);
        }
    }
    // Unlike the ping without a room, this overwrites the meter values for good; values set by
    // hand last until the next answered ping.
    microphone.rmsRaw = RawForDbFs (rms);
    microphone.peakRaw = RawForDbFs (peak);
}

void VirtualTqxAdapter::PowerCycle()
{
    // A start-up level that was sent but never committed is lost here. Queued events, counters and
    // the microphone's state carry on unchanged.
    startupGainWord = storedStartupGainWord;
    indicatorBits = 0;
}
