/*
 * Answers the bus requests of a simulated loudspeaker and computes what a microphone hears of it.
 * A request first passes the silent and restart gate, then discovery; only what discovery leaves
 * open reaches the broadcast or addressed handlers, which a family can override. Addressed
 * requests are therefore taken only once discovery has set a non-zero busAddress. The handlers
 * also keep masterGainWord, which the acoustic methods read back, so a broadcast level changes
 * later measurements. RenderMeasurement turns a peak in dB into a filtered, delayed sweep, while
 * PlayedAtMicrophone works out the same path for a single frequency.
 */
#include "VirtualLoudspeaker.h"

#include "../network/KNetFrame.h"
#include "SimulatedKNetNetwork.h"
#include "SimulatedTestSignal.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr size_t kMaxIdentityChars = 8;

    constexpr uint8_t kItemProtectionOn = 0x02;
    constexpr uint8_t kItemProtectionOff = 0x03;
    constexpr uint8_t kItemClip = 0x04;
    constexpr uint8_t kItemTemperature = 'A';
    constexpr uint8_t kItemInputLevel = 'B';
    constexpr uint8_t kItemOutputLevel1 = 'C';
    constexpr uint8_t kItemControlState = 'G';
    // A reply must fit one 256-byte frame.
    constexpr int kMaxGeneration1StatusBytes = 200;

    uint8_t SignedByte (int value)
    {
        // Clamping comes before the cast so that large values saturate instead of wrapping: 200 is
        // sent as 127, and -40 as 0xD8.
        return (uint8_t) (int8_t) std::clamp (value, -128, 127);
    }

    std::string WithoutPoints (const std::string& text)
    {
        std::string s;
        for (char c : text)
            if (c != '.')
                s += c;
        // The end is kept, not the start, because the build number stands last: "1.4.5.2831" gives
        // "1452831" whole, while "10.4.5.12831" loses its first digit and gives "04512831".
        return s.size() > kMaxIdentityChars ? s.substr (s.size() - kMaxIdentityChars) : s;
    }
}

VirtualLoudspeaker::VirtualLoudspeaker (Identity id)
    : VirtualLoudspeaker (std::move (id), Acoustics())
{
}

VirtualLoudspeaker::VirtualLoudspeaker (Identity id, Acoustics a)
    : acoustics (a), identity (std::move (id))
{
    // Discovery sends and compares the serial as three bytes; with higher bits left in, an address
    // assignment could never match it.
    identity.serial &= 0xFFFFFF;

    firmware.SetDeviceModel (identity.model);
    // The callback holds this, so the loudspeaker has to stay where it was constructed for as long
    // as firmware may call it. Software version "1.4.5" with build 2831 makes microVersion
    // "1.4.5.2831" and dspVersion "2831".
    firmware.onInstalled = [this] (const VirtualFirmwareReceiverGen2::InstalledImage& image) {
        const auto build = std::to_string (image.info.build);
        identity.microVersion = image.info.softwareVersion + "." + build;
        identity.dspVersion = build;
    };
}

std::optional<KNetReplyFrame> VirtualLoudspeaker::HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    // Off the bus, or restarting: hears nothing, changes nothing.
    if (silent || IsRestarting (network.GetClock().NowMs()))
        return std::nullopt;

    bool handled = false;
    // An empty reply alone is ambiguous: handled tells a discovery request that is met with
    // silence from one that discovery does not know.
    auto reply = HandleDiscovery (request, handled);
    if (handled)
        return reply;

    if (request.address == KNetFrame::kBroadcastAddress)
        return HandleBroadcast (request, network);
    // A busAddress of 0 means no address yet, so a request sent to address 0 must not match it.
    if (busAddress != 0 && request.address == busAddress)
        return HandleAddressedRequest (request, network);
    return std::nullopt;
}

std::optional<KNetReplyFrame> VirtualLoudspeaker::HandleDiscovery (const KNetRequestFrame& request, bool& handled)
{
    handled = true;

    if (request.address == KNetFrame::kBroadcastAddress && request.command == KNetFrame::kIdentityBroadcastCommand)
    {
        // Once addressed, the loudspeaker stays quiet here, which leaves the broadcast to those
        // still waiting for an address.
        if (busAddress != 0 && ! faults.answersIdentityBroadcastForever)
            return std::nullopt;
        std::vector<uint8_t> serial { (uint8_t) (identity.serial >> 16), (uint8_t) (identity.serial >> 8), (uint8_t) identity.serial };
        if (faults.shortIdentityBroadcastReply)
            serial.resize (1);
        return Accept (std::move (serial));
    }

    if (request.address == KNetFrame::kBroadcastAddress && request.command == kAddressResetCommand)
    {
        // No reply is due, but handled stays true, so a family's HandleBroadcast does not see the
        // reset.
        busAddress = 0;
        return std::nullopt;
    }

    if (request.address == KNetFrame::kUnaddressedDevices)
    {
        // Only devices without an address listen here.
        if (busAddress != 0 || request.command != kAssignAddressCommand || request.payload.size() < 4)
            return std::nullopt;
        // High byte first, as the identity reply sends it: 01 02 03 is serial 0x010203.
        const uint32_t serial = ((uint32_t) request.payload[0] << 16) | ((uint32_t) request.payload[1] << 8) | request.payload[2];
        const uint8_t address = request.payload[3];
        if (serial != identity.serial || faults.neverAcknowledgesAddress)
            return std::nullopt;
        // An address outside the loudspeaker range is ignored without a reply, and the loudspeaker
        // remains unaddressed.
        if (address < KNetFrame::kFirstSpeakerAddress || address > KNetFrame::kLastSpeakerAddress)
            return std::nullopt;
        busAddress = address;
        return Accept();
    }

    handled = false;
    return std::nullopt;
}

std::optional<KNetReplyFrame> VirtualLoudspeaker::HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork&)
{
    // The word is capped at full scale, so GetMasterGain stays within 0 to 1: 0x800000 is kept as
    // 0x7FFFFF. A payload under three bytes leaves the gain as it was.
    if (request.command == kMasterVolumeCommand && request.payload.size() >= 3)
        masterGainWord = std::min (((uint32_t) request.payload[0] << 16) | ((uint32_t) request.payload[1] << 8) | request.payload[2],
                                   kFullScaleGain);
    return std::nullopt;
}

std::optional<KNetReplyFrame> VirtualLoudspeaker::HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    // Update requests are taken out before the switch, whatever their command byte; for generation
    // 1 they go through it like others.
    if (identity.generation2 && VirtualFirmwareReceiverGen2::IsUpdateRequest (request))
        return firmware.Handle (request, network.GetClock().NowMs());

    switch (request.command)
    {
        case kPingCommand:
            ++pingsAnswered;
            return BuildPingReply();

        case kIdentityCommand:
        {
            const auto text = IdentityText();
            return Accept ({ text.begin(), text.end() });
        }

        case kIdentityGen2Command:
        {
            if (! identity.generation2)
                return std::nullopt;
            const auto text = IdentityTextGen2();
            std::vector<uint8_t> data (text.begin(), text.end());
            // The terminator is added here, so an override of IdentityTextGen2 returns the text
            // without it.
            data.push_back (0);
            return Accept (std::move (data));
        }

        case kSignalModeCommand:
            return HandleSignalMode (request);

        case kBarcodeCommand:
        {
            if (request.PayloadByte (0) != kBarcodeSelector)
                return std::nullopt;
            const auto text = GetBarcode();
            return Accept ({ text.begin(), text.end() });
        }

        case kIndicatorCommand:
            if (request.payload.empty())
                return std::nullopt;
            indicatorRequests.push_back (request.payload[0]);
            return Accept();

        default:
            return std::nullopt;
    }
}

KNetReplyFrame VirtualLoudspeaker::BuildPingReply()
{
    if (! identity.generation2)
        return Accept (std::vector<uint8_t> ((size_t) std::clamp (status.generation1Bytes, 0, kMaxGeneration1StatusBytes), 0));

    std::vector<uint8_t> items;
    items.push_back (status.protection ? kItemProtectionOn : kItemProtectionOff);
    if (status.clip)
        items.push_back (kItemClip);
    items.push_back (kItemTemperature);
    items.push_back (SignedByte (status.temperature));
    items.push_back (kItemInputLevel);
    items.push_back (SignedByte (status.inputLevel));
    for (int i = 0; i < 3; ++i)
    {
        // Tags count up from the first output level: i = 2 gives 'C' + 2 = 'E'.
        items.push_back ((uint8_t) (kItemOutputLevel1 + i));
        items.push_back (SignedByte (status.outputLevels[i]));
    }
    items.push_back (kItemControlState);
    items.push_back (SignedByte (status.controlState));
    // The items so far take 13 bytes, or 14 with clipping; extraItems comes on top and has to fit
    // the same frame.
    items.insert (items.end(), status.extraItems.begin(), status.extraItems.end());
    return Accept (std::move (items));
}

std::string VirtualLoudspeaker::GetBarcode() const
{
    return identity.barcode.empty() ? identity.model + "W" + std::to_string (identity.serial) : identity.barcode;
}

std::optional<KNetReplyFrame> VirtualLoudspeaker::HandleSignalMode (const KNetRequestFrame& request)
{
    // Recorded before the mode is looked at, so a refused capture shows up here too, as it does in
    // captureRequests.
    lastSignalMode = request.payload;
    if (request.PayloadByte (0) == kCaptureMode)
    {
        ++captureRequests;
        if (faults.refusesCapture)
            return KNetReplyFrame { kRefusedStatus, {} };
    }
    return Accept();
}

// Cuts at the last separator, count times: "a b c" less two fields is "a". When the separators run
// out the result is empty, so dropping all five identity fields leaves no text.
std::string VirtualLoudspeaker::DropTrailingFields (const std::string& text, char separator, int count)
{
    std::string s = text;
    for (int i = 0; i < count; ++i)
    {
        const auto at = s.rfind (separator);
        if (at == std::string::npos)
            return {};
        s.resize (at);
    }
    return s;
}

std::string VirtualLoudspeaker::IdentityText() const
{
    // With the default identity this reads "K203A 2 020 1452831 2831". Model and type keep their
    // first eight characters, versions their last eight.
    const std::string text = identity.model.substr (0, kMaxIdentityChars) + " " + identity.type.substr (0, kMaxIdentityChars)
                             + " " + WithoutPoints (identity.hardwareVersion) + " " + WithoutPoints (identity.microVersion)
                             + " " + WithoutPoints (identity.dspVersion);
    return DropTrailingFields (text, ' ', faults.identityFieldsDropped);
}

std::string VirtualLoudspeaker::IdentityTextGen2() const
{
    const std::string text = "Type-" + identity.type + ";Model-" + identity.model + ";uC-" + identity.microVersion
                             + ";HW-" + identity.hardwareVersion + ";DSP-" + identity.dspVersion;
    return DropTrailingFields (text, ';', faults.identityFieldsDropped);
}

double VirtualLoudspeaker::MeasurementPeakDb (const MeasurementSetup& setup) const
{
    // A gain of 0 has no finite logarithm; the infinite result tells RenderMeasurement to return
    // silence.
    const double master = GetMasterGain();
    if (master <= 0.0)
        return -HUGE_VAL;
    // The 0.1 m floor keeps the logarithm finite at distance 0. With the defaults, 2 m costs 6.02
    // dB and the peak is 110 - 12 - 6.02 - 130 = -38.02 dB.
    const double spreadDb = 20.0 * std::log10 (std::max (acoustics.distanceM, 0.1));
    return acoustics.sensitivityDb + acoustics.testSignalDb + 20.0 * std::log10 (master) + acoustics.levelDb - spreadDb
           - setup.microphoneFullScaleSpl;
}

std::vector<float> VirtualLoudspeaker::RenderMeasurement (const MeasurementSetup& setup) const
{
    std::vector<float> pressure ((size_t) std::max (setup.sampleCount, 0), 0.0f);
    const double peakDb = MeasurementPeakDb (setup);
    if (! std::isfinite (peakDb))
        return pressure;

    // The recording starts with the capture request; the sound leaves the
    // loudspeaker after its processing latency and reaches the microphone
    // after its way through the air.
    const double amplitude = std::pow (10.0, peakDb / 20.0);
    // At 2 m and 48 kHz: 5.83 ms through the air plus 15.21 ms latency is 1010 samples.
    const int delay = (int) std::lround ((acoustics.distanceM / kSpeedOfSoundMs + ProcessingLatencySeconds()) * setup.sampleRate);
    // The tail of the sweep that would arrive after the recording ends is cut, which keeps delay +
    // i inside pressure.
    const int length = std::min (SimulatedTestSignal::SweepSamples (setup.sampleCount, setup.sampleRate), setup.sampleCount - delay);
    if (length <= 0)
        return pressure;

    auto signal = MakeTestSignal (SimulatedTestSignal::SweepSamples (setup.sampleCount, setup.sampleRate), setup.sampleRate);
    // Filters run on the whole unscaled sweep. An override must not shorten the signal, since
    // length samples of it are read afterwards.
    ApplyResponse (signal, setup.sampleRate);
    for (int i = 0; i < length; ++i)
        pressure[(size_t) (delay + i)] = (float) (amplitude * signal[(size_t) i]);
    return pressure;
}

std::complex<double> VirtualLoudspeaker::PlayedAtMicrophone (double hz, double microphoneFullScaleSpl) const
{
    const double master = GetMasterGain();
    if (master <= 0.0)
        return 0.0;
    const double spreadDb = 20.0 * std::log10 (std::max (acoustics.distanceM, 0.1));
    // testSignalDb is left out because the sine is full scale. The defaults give -26.02 dB, a
    // pressure of 0.05.
    const double db = acoustics.sensitivityDb + 20.0 * std::log10 (master) + acoustics.levelDb - spreadDb - microphoneFullScaleSpl;
    const double seconds = acoustics.distanceM / kSpeedOfSoundMs + ProcessingLatencySeconds();
    constexpr double kTwoPi = 6.283185307179586;
    // Travel time and latency enter as phase here, so OwnResponse must hold only the delay the
    // loudspeaker adds itself, or they would count twice.
    return std::pow (10.0, db / 20.0) * OwnResponse (hz) * std::polar (1.0, -kTwoPi * hz * seconds);
}

std::vector<float> VirtualLoudspeaker::MakeTestSignal (int samples, double sampleRate)
{
    return SimulatedTestSignal::Sweep (samples, sampleRate);
}

void VirtualLoudspeaker::PowerCycle()
{
    ++powerCycles;
    busAddress = 0;
    // A family with a start-up level sets its own gain after calling this version. Counters and
    // indicator requests live on through the power cycle.
    masterGainWord = kFullScaleGain;
    lastSignalMode.clear();
}
