/*
 * Turns requests addressed to the subwoofer into changes of one live settings record, and works
 * out its sound from that record whenever asked. A request passes the refusal list, then the
 * family hook, then the command switch; what none of them answers goes on to VirtualLoudspeaker.
 * Storing copies live to memory and a reset copies it back, so a change that did not reach the
 * memory is lost at a reset. Chain builds the filters from the notches and the crossover, and both
 * the single-tone calculation and the rendered signal use it, which keeps the two in agreement.
 */
#include "VirtualSubwooferGen1.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr uint8_t kRefusedStatus = 0x0A;

    const char* const kModels[] = { "K232A", "K233A", "K234A" };

    // [10 05 n C R A K]: parameter, notch number, four 24-bit words.
    constexpr size_t kNotchWritePayload = 2 + 4 * 3;
    // [15 23 g g g 01]
    constexpr size_t kStartupLevelPayload = 1 + 3 + 1;

    // A selector of -1 to 255 becomes 0 to 256, which stays below 512, so no two pairs share a
    // key: command 0x10 gives 8192 for -1 (the whole command) and 8198 for selector 5.
    int Key (int command, int selector)
    {
        return command * 512 + selector + 1;
    }
}

bool VirtualSubwooferGen1::IsSubwooferGen1Model (const std::string& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

VirtualSubwooferGen1::VirtualSubwooferGen1 (Identity id)
    : VirtualSubwooferGen1 (std::move (id), Acoustics())
{
}

VirtualSubwooferGen1::VirtualSubwooferGen1 (Identity id, Acoustics a)
    : VirtualLoudspeaker (std::move (id), a)
{
}

// Reads three payload bytes, high byte first: 00 BB 80 gives 48000.
uint32_t VirtualSubwooferGen1::Word24 (const KNetRequestFrame& r, size_t from)
{
    return ((uint32_t) r.PayloadByte (from) << 16) | ((uint32_t) r.PayloadByte (from + 1) << 8) | r.PayloadByte (from + 2);
}

// The reverse of Word24. Bits above the lowest 24 are dropped, so 0x1000000 would go out as 00 00
// 00.
std::vector<uint8_t> VirtualSubwooferGen1::Words (std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> data;
    for (auto w : words)
    {
        data.push_back ((uint8_t) (w >> 16));
        data.push_back ((uint8_t) (w >> 8));
        data.push_back ((uint8_t) w);
    }
    return data;
}

void VirtualSubwooferGen1::RefuseRequests (uint8_t command, int selector)
{
    refused.insert (Key (command, selector));
}

bool VirtualSubwooferGen1::IsRefused (const KNetRequestFrame& request) const
{
    // The empty test has to come before payload[0], which does not exist in a request without
    // payload; such a request can match only the command-wide key.
    return refused.count (Key (request.command, -1)) > 0
        || (! request.payload.empty() && refused.count (Key (request.command, request.payload[0])) > 0);
}

std::optional<KNetReplyFrame> VirtualSubwooferGen1::HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    // Checked before any handler runs, so a refused request changes no setting and moves no
    // counter here.
    if (IsRefused (request))
        return KNetReplyFrame { kRefusedStatus, {} };

    // A derived model sees the request ahead of the switch and can take over a command handled
    // below; nullopt lets it continue.
    if (auto reply = HandleFamilyRequest (request))
        return reply;

    const uint8_t selector = request.PayloadByte (0);
    switch (request.command)
    {
        case kSettingsCommand:
            if (auto reply = HandleSettings (request))
                return reply;
            break;

        case kMemoryCommand:
            if (selector == kStoreSelector)
            {
                StoreToMemory();
                ++stores;
                return Accept();
            }
            // A payload too short for the selector, the word and the final byte is not accepted
            // here and goes on to the base class.
            if (selector == kStartupLevelSelector && request.payload.size() >= kStartupLevelPayload)
            {
                // Written straight into the memory: the subwoofer starts with it.
                live.startupLevelWord = memory.startupLevelWord = Word24 (request, 1);
                return Accept();
            }
            if (selector == kResetFollowUpSelector)
            {
                ++resetFollowUps;
                return Accept();
            }
            break;

        case kControlCommand:
            if (selector == kControlReset)
            {
                // Back to what the memory holds, as after switching on.
                RestoreFromMemory();
                ++resets;
                return Accept();
            }
            if (selector == kControlStatus)
                return Accept ({ statusBytes.begin(), statusBytes.end() });
            break;

        case kAesChannelCommand:
        {
            // The high nibble names the input: 0x23 gives index 1. 0x05 gives -1 and 0x50 gives 4,
            // and both are refused before they can index the arrays.
            const int which = (selector >> 4) - 1;
            if (which < 0 || which >= 4)
                return KNetReplyFrame { kRefusedStatus, {} };
            live.aesSelectors[(size_t) which] = selector;
            live.aesCodes[(size_t) which] = request.PayloadByte (1);
            return Accept();
        }

        case kLfeRoutingCommand:
            live.lfeMode = selector;
            live.lfeChannels = request.PayloadByte (1);
            return Accept();

        case kPassThroughCommand:
            live.passThrough = selector;
            return Accept();

        case kInputMapCommand:
            live.inputMap = request.PayloadByte (2);
            return Accept();

        case kSubwooferBypassCommand:
            live.subwooferBypass = selector;
            return Accept();

        case kFullBandCommand:
            live.fullBand = request.PayloadByte (1);
            return Accept();

        default:
            break;
    }
    return VirtualLoudspeaker::HandleAddressedRequest (request, network);
}

std::optional<KNetReplyFrame> VirtualSubwooferGen1::HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    if (request.command == kBroadcast04Command)
        ++broadcast04;
    return VirtualLoudspeaker::HandleBroadcast (request, network);
}

std::optional<KNetReplyFrame> VirtualSubwooferGen1::HandleSettings (const KNetRequestFrame& request)
{
    const uint8_t parameter = request.PayloadByte (0);
    const uint8_t selector = request.PayloadByte (1);

    if (parameter == kNotchParameter)
    {
        // Notches are numbered from 1 on the wire, so selector 0 gives -1 and is refused. The
        // length is checked too, because the four words take payload bytes 2 to 13.
        const int index = selector - 1;
        if (index < 0 || index >= kNotchCount || request.payload.size() < kNotchWritePayload)
            return KNetReplyFrame { kRefusedStatus, {} };
        live.notches[(size_t) index] = { true, Word24 (request, 2), Word24 (request, 5), Word24 (request, 8), Word24 (request, 11) };
        ++notchWrites;
        return Accept();
    }
    if (parameter == (kReadFlag | kNotchParameter))
    {
        const int index = selector - 1;
        if (index < 0 || index >= kNotchCount)
            return KNetReplyFrame { kRefusedStatus, {} };
        ++notchReads;
        // C, the rate the notch runs at, A, K: a notch never written plays flat.
        const auto& n = live.notches[(size_t) index];
        // The flat reply decodes to 2 * 4194303 / 8388607, just under 1 and about -0.000001 dB,
        // well inside the limit DecodeFixedPoint counts as flat.
        return Accept (n.written ? Words ({ n.c, reportedSampleRate, n.a, n.k })
                                 : Words ({ 0x000000, reportedSampleRate, 0x3FFFFF, 0x000000 }));
    }

    // The word sits in payload bytes 2 to 4; the roll-off takes just the last of them and accepts
    // any selector. An unknown pair returns nullopt, which sends the request on to
    // VirtualLoudspeaker.
    if (parameter == kLevelParameter && selector == 0x00)
        live.levelWord = Word24 (request, 2);
    else if (parameter == kDelayParameter && selector == 0x00)
        live.delaySamples = Word24 (request, 2);
    else if (parameter == kCrossoverParameter && selector == 0x00)
        live.crossoverHz = Word24 (request, 2);
    else if (parameter == kCrossoverParameter && selector == kLfeCrossoverSelector)
        live.lfeCrossoverHz = Word24 (request, 2);
    else if (parameter == kRollOffParameter)
        live.rollOff = request.PayloadByte (4);
    else
        return std::nullopt;
    return Accept();
}

// ---- inspection ----------------------------------------------------------------------

VirtualSubwooferSound::Peaking VirtualSubwooferGen1::NotchAt (int index) const
{
    const auto& n = live.notches.at ((size_t) index);
    if (! n.written)
        return {};
    // Decoded with the rate that came with the write, not with reportedSampleRate, which goes into
    // the read reply.
    return VirtualSubwooferSound::DecodeFixedPoint (n.c, n.rate, n.a, n.k);
}

double VirtualSubwooferGen1::LevelDb() const
{
    // A zero word means silence. Callers test the result with isfinite before they calculate with
    // it. Half of full scale gives about -6 dB.
    if (live.levelWord == 0)
        return -HUGE_VAL;
    return 20.0 * std::log10 (live.levelWord / (double) kFullScaleGain);
}

int VirtualSubwooferGen1::AesChannelOf (int input) const
{
    // Inputs count from 1. The at() below throws for an input outside 1 to 4, so the unchecked
    // indexing after it stays in range. A result of 0 means that no channel is set, as with the
    // default selector 0x13 and code 3.
    const auto i = (size_t) (input - 1);
    // Selector x1 carries the channel code; x0 with code 1 is channel 4.
    const bool subChannel = (live.aesSelectors.at (i) & 0x0F) == 1;
    return subChannel ? live.aesCodes[i] : (live.aesCodes[i] == 1 ? 4 : 0);
}

// ---- sound -----------------------------------------------------------------------------

std::vector<VirtualSubwooferSound::Section> VirtualSubwooferGen1::Chain (double sampleRate) const
{
    // Designed afresh for the requested rate, so the same settings can be heard at any signal
    // rate. Flat notches add no section, and a crossover outside 0 to half the rate adds no
    // low-pass.
    std::vector<VirtualSubwooferSound::Section> chain;
    for (int i = 0; i < kNotchCount; ++i)
    {
        const auto section = VirtualSubwooferSound::PeakingSection (NotchAt (i), sampleRate);
        if (! section.IsFlat())
            chain.push_back (section);
    }
    const auto lowPass = VirtualSubwooferSound::LowPassCrossover ((double) live.crossoverHz, sampleRate);
    chain.insert (chain.end(), lowPass.begin(), lowPass.end());
    return chain;
}

double VirtualSubwooferGen1::FilterResponseDb (double hz) const
{
    // Filters only, without level or delay. With flat notches the result at the crossover
    // frequency is about -6 dB, 3 dB from each of the two low-pass sections.
    return 20.0 * std::log10 (std::abs (VirtualSubwooferSound::ResponseAt (Chain (kProcessingRate), hz, kProcessingRate)));
}

std::complex<double> VirtualSubwooferGen1::OwnResponse (double hz) const
{
    const double level = LevelDb();
    if (! std::isfinite (level))
        return 0.0;
    return std::pow (10.0, level / 20.0) * VirtualSubwooferSound::ResponseAt (Chain (kProcessingRate), hz, kProcessingRate)
           * VirtualSubwooferSound::DelayAt (DelayMs() / 1000.0, hz);
}

std::complex<double> VirtualSubwooferGen1::ToneAtMicrophone (double hz, double microphoneFullScaleSpl) const
{
    // Timed from the sound leaving the drivers.
    return PlayedAtMicrophone (hz, microphoneFullScaleSpl) * VirtualSubwooferSound::DelayAt (-ProcessingLatencySeconds(), hz);
}

double VirtualSubwooferGen1::MeasurementPeakDb (const MeasurementSetup& setup) const
{
    // The level enters a rendered measurement here, as decibels on top of the base peak;
    // ApplyResponse leaves it out.
    const double level = LevelDb();
    if (! std::isfinite (level))
        return -HUGE_VAL;
    return VirtualLoudspeaker::MeasurementPeakDb (setup) + level;
}

void VirtualSubwooferGen1::ApplyResponse (std::vector<float>& signal, double sampleRate) const
{
    VirtualSubwooferSound::Run (Chain (sampleRate), signal);
    VirtualSubwooferSound::Delay (signal, DelayMs() / 1000.0, sampleRate);
}

void VirtualSubwooferGen1::PowerCycle()
{
    // The base class goes first, then live is replaced, and the master gain is taken last because
    // it must come from the settings the subwoofer has just started with.
    VirtualLoudspeaker::PowerCycle();
    if (IsStoredSwitchOn())
        RestoreFromMemory();
    else
        live = Settings();
    masterGainWord = live.startupLevelWord;
}
