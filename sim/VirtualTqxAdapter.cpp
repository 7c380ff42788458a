#include "VirtualTqxAdapter.h"

#include "../network/KNetMessage.h"
#include "SimulatedKNetNetwork.h"
#include "VirtualLoudspeaker.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr uint8_t kEndRecordPrefix[] { 0x3F, 0x05, 0x00, 0x00, 0x00, 0x00, 0x7E };

    bool IsCaptureRequest (const KNetRequestFrame& request)
    {
        return request.command == VirtualLoudspeaker::kSignalModeCommand && request.PayloadByte (0) == VirtualLoudspeaker::kCaptureMode;
    }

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
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back ((uint8_t) ((uint32_t) v >> shift));
    }
}

std::optional<KNetReplyFrame> VirtualTqxAdapter::HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork&)
{
    if (request.address != kAddress || silent)
        return std::nullopt;

    if (request.command == kPingCommand)
    {
        ++pingsAnswered;
        return BuildPingReply();
    }
    if (request.command == kIdentityGen2Command)
    {
        const auto text = IdentityTextGen2();
        std::vector<uint8_t> data (text.begin(), text.end());
        data.push_back (0);
        return Accept (std::move (data));
    }
    return std::nullopt;
}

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
    items.push_back (microphone.present ? kItemMicrophonePresent : kItemMicrophoneGone);
    return Accept (std::move (items));
}

std::string VirtualTqxAdapter::IdentityTextGen2() const
{
    const auto build = std::to_string (firmwareBuild);
    return "Type-T;Model-TQX Adapter;uC-1.2.1." + build + ";HW-0.0.0;DSP-" + build;
}

std::vector<std::vector<uint8_t>> VirtualTqxAdapter::MakeSampleReports (const std::vector<int16_t>& samples)
{
    std::vector<std::vector<uint8_t>> reports;
    reports.reserve ((samples.size() + kSamplesPerReport - 1) / kSamplesPerReport);
    for (size_t at = 0; at < samples.size(); at += kSamplesPerReport)
    {
        std::vector<uint8_t> report (kSampleReportBytes, 0);
        for (size_t s = 0; s < (size_t) kSamplesPerReport && at + s < samples.size(); ++s)
        {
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
    record[13] = (uint8_t) ((count >> 8) & 0xFF);
    record[14] = (uint8_t) (count & 0xFF);
    return record;
}

std::vector<int16_t> VirtualTqxAdapter::Record (const VirtualLoudspeaker& loudspeaker, const KNetRequestFrame& request,
                                                int samples, uint32_t seed) const
{
    std::vector<int16_t> recording ((size_t) std::max (samples, 0), 0);
    if (! microphone.present)
        return recording;

    VirtualLoudspeaker::MeasurementSetup setup;
    setup.request = &request;
    setup.sampleCount = samples;
    setup.sampleRate = kSampleRate;
    setup.microphoneFullScaleSpl = microphone.fullScaleSpl;
    const auto pressure = loudspeaker.RenderMeasurement (setup);

    // Uniform noise of the given RMS; xorshift keeps it cheap and repeatable.
    const double noisePeak = std::pow (10.0, microphone.noiseDbFs / 20.0) * std::sqrt (3.0);
    uint32_t state = seed != 0 ? seed : 0x9E3779B9u;
    for (size_t i = 0; i < recording.size(); ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double noise = noisePeak * ((state / 4294967295.0) * 2.0 - 1.0);
        const double x = (i < pressure.size() ? pressure[i] : 0.0f) + noise;
        recording[i] = (int16_t) std::clamp (std::lround (x * 32767.0), -32768L, 32767L);
    }
    return recording;
}

void VirtualTqxAdapter::AfterTransaction (const KNetRequestFrame& request, const std::optional<KNetReplyFrame>& reply,
                                          double replyReadableAtMs, SimulatedKNetNetwork& network)
{
    if (silent || ! IsCaptureRequest (request) || ! reply.has_value())
        return;
    if (reply->status != KNetMessage::kStatusAccepted && ! captureFaults.streamsAfterRefusedCapture)
        return;

    auto* speaker = LoudspeakerAt (network, request.address);
    if (speaker == nullptr)
        return;

    ++capturesStreamed;
    const int reportCount = std::max (speaker->acoustics.captureReports, 0);
    const auto recording = Record (*speaker, request, reportCount * kSamplesPerReport,
                                   speaker->GetSerial() * 2654435761u + (uint32_t) capturesStreamed);
    auto reports = MakeSampleReports (recording);

    if (captureFaults.lookAlikeEndRecordAt >= 0 && captureFaults.lookAlikeEndRecordAt < (int) reports.size())
        std::copy (std::begin (kEndRecordPrefix), std::end (kEndRecordPrefix), reports[(size_t) captureFaults.lookAlikeEndRecordAt].begin());

    const double start = replyReadableAtMs + kStreamStartMs;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        if (captureFaults.stallsAfterReports >= 0 && (int) i >= captureFaults.stallsAfterReports)
            return;
        network.QueueInputReport (std::move (reports[i]), start + (double) i * kReportIntervalMs);
    }
    if (captureFaults.stallsAfterReports >= 0 && (int) reports.size() >= captureFaults.stallsAfterReports)
        return;

    network.QueueInputReport (MakeEndRecord (reportCount + captureFaults.endRecordCountError),
                              start + (double) reports.size() * kReportIntervalMs);
}
