/*
 * Simulates a monitor whose settings exist twice: live, as requests change them, and as a
 * serialised record inside an emulated flash array. Storing writes the record, and boot, reset and
 * the end of a restart read it back. The same array takes erase, write and read requests, so a
 * host can stage a program there before the update request copies it into place and marks the
 * device as restarting. Filter and level words are kept as raw bytes or words, and the inspection
 * methods turn them into Hz and dB only when asked.
 */
#include "VirtualGen1Monitor.h"

#include "SimulatedProcessingLatency.h"

#include "SimulatedKNetNetwork.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kPi = 3.14159265358979323846;
    // 2^23 - 1, the largest positive signed 24-bit value, so that word reads as 1.0.
    constexpr double kFullScale = 8388607.0;
    constexpr uint8_t kRefusedStatus = 0x0A;

    struct ModelRow
    {
        const char* model;
        int notches;
    };
    // Names are compared whole, so a variant needs its own row to get its own notch count.
    constexpr ModelRow kModels[] = {
        { "K211A", 4 }, { "K212A", 4 }, { "K214A", 6 }, { "K222CF", 6 }, { "K205A", 6 }, { "K213A", 6 },
        { "K218A", 6 }, { "K218AC", 6 }, { "K219A", 6 }, { "K220A", 6 }, { "K221A", 6 }, { "K222A", 6 },
        { "K222AC", 6 }, { "K222DF", 6 }, { "K223A", 6 },
    };

    // Settings requests: [10 parameter selector ...].
    constexpr uint8_t kLevelParameter = 0x01;
    constexpr uint8_t kDelayParameter = 0x02;
    constexpr uint8_t kShelfWrite = 0x06;
    constexpr uint8_t kNotchWrite = 0x07;
    constexpr uint8_t kShelfRateRead = 0x86;
    constexpr uint8_t kNotchRateRead = 0x87;
    constexpr uint8_t kReadParameter = 0x82;
    constexpr uint8_t kLevelSelector = 0x00;
    constexpr uint8_t kStartupLevelSelector = 0x05;
    constexpr uint8_t kOptionalGainSelector = 0xFF;
    constexpr uint8_t kDelaySelector = 0x00;
    constexpr uint8_t kParam81Selector = 0x81;
    constexpr uint8_t kLatencySelector = 0x84;
    constexpr uint8_t kQvzSelector = 0x85;
    constexpr uint8_t kStoreUserSettings = 0x02;

    // Parameter and selector, then four 3-byte words: 14 bytes.
    constexpr size_t kShelfWritePayload = 2 + 4 * 3;
    constexpr size_t kNotchWritePayload = 2 + 18;

    // Serialised settings: mark, eleven bytes of single values, then the filters.
    constexpr size_t kShelfRecordBytes = 1 + 4 * 3;
    // A written flag followed by the 18 bytes just as the request carried them.
    constexpr size_t kNotchRecordBytes = 1 + 18;

    uint32_t Word24 (const uint8_t* p)
    {
        return ((uint32_t) p[0] << 16) | ((uint32_t) p[1] << 8) | p[2];
    }

    uint32_t PayloadWord (const KNetRequestFrame& r, size_t from)
    {
        return ((uint32_t) r.PayloadByte (from) << 16) | ((uint32_t) r.PayloadByte (from + 1) << 8) | r.PayloadByte (from + 2);
    }

    void PutWord (std::vector<uint8_t>& out, uint32_t w)
    {
        out.push_back ((uint8_t) (w >> 16));
        out.push_back ((uint8_t) (w >> 8));
        out.push_back ((uint8_t) w);
    }

    double Signed24 (uint32_t w)
    {
        w &= 0xFFFFFF;
        // Values with bit 23 set are negative: 0xFFFFFF becomes 16777215 - 16777216 = -1.
        return (w & 0x800000) != 0 ? (double) w - 16777216.0 : (double) w;
    }

    // The word holds half the linear gain, which leaves room for boosts: 4194304 is about 0 dB and
    // 8388607 about +6 dB. Zero gives minus infinity.
    double HalfGainDb (uint32_t word)
    {
        return word == 0 ? -HUGE_VAL : 20.0 * std::log10 (word / (0.5 * kFullScale));
    }

    // A selector of -1 gets the key just below selector 0, for refusing a whole command. Command
    // 0x10 with selector 6 gives 16 * 512 + 7 = 8199.
    int Key (int command, int selector)
    {
        return command * 512 + selector + 1;
    }
}

// ---- settings ----------------------------------------------------------------------------------

bool VirtualGen1Monitor::Settings::operator== (const Settings& o) const
{
    // Two settings are equal when they would be stored as the same bytes, so bits above the 24th
    // of a word make no difference.
    return Serialise (*this) == Serialise (o);
}

// Field order and widths have to match Deserialise exactly. The mark, three 3-byte words and seven
// single bytes put the first shelf record at offset 17.
std::vector<uint8_t> VirtualGen1Monitor::Serialise (const Settings& s)
{
    std::vector<uint8_t> out { kValidSettingsMark };
    PutWord (out, s.levelWord);
    PutWord (out, s.startupLevelWord);
    PutWord (out, s.delaySamples);
    for (uint8_t b : { s.optionalGainCode, s.crossoverHz, s.fullBand, s.inputMode, s.inputChannel, s.qvzCode, s.qvzDelay })
        out.push_back (b);
    for (const auto& shelf : s.shelves)
    {
        out.push_back (shelf.written ? 1 : 0);
        for (uint32_t w : { shelf.k, shelf.s, shelf.g, shelf.r })
            PutWord (out, w);
    }
    for (const auto& notch : s.notches)
    {
        out.push_back (notch.written ? 1 : 0);
        out.insert (out.end(), notch.bytes.begin(), notch.bytes.end());
    }
    return out;
}

// Takes no length, so p must point at a complete record. Only the mark is checked; the values
// after it are taken as they are.
std::optional<VirtualGen1Monitor::Settings> VirtualGen1Monitor::Deserialise (const uint8_t* p)
{
    if (p[0] != kValidSettingsMark)
        return std::nullopt;

    Settings s;
    size_t at = 1;
    s.levelWord = Word24 (p + at);
    s.startupLevelWord = Word24 (p + at + 3);
    s.delaySamples = Word24 (p + at + 6);
    at += 9;
    s.optionalGainCode = p[at++];
    s.crossoverHz = p[at++];
    s.fullBand = p[at++];
    s.inputMode = p[at++];
    s.inputChannel = p[at++];
    s.qvzCode = p[at++];
    s.qvzDelay = p[at++];
    for (auto& shelf : s.shelves)
    {
        // Only a 1 counts as written, so an erased byte of 0xFF reads as an unwritten filter.
        shelf.written = p[at] == 1;
        shelf.k = Word24 (p + at + 1);
        shelf.s = Word24 (p + at + 4);
        shelf.g = Word24 (p + at + 7);
        shelf.r = Word24 (p + at + 10);
        at += kShelfRecordBytes;
    }
    for (auto& notch : s.notches)
    {
        notch.written = p[at] == 1;
        std::copy (p + at + 1, p + at + kNotchRecordBytes, notch.bytes.begin());
        at += kNotchRecordBytes;
    }
    return s;
}

// ---- the device ----------------------------------------------------------------------------------

bool VirtualGen1Monitor::IsGen1MonitorModel (const std::string& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const ModelRow& r) { return model == r.model; });
}

// A model outside the table gets the maximum count. The result limits which notch selectors are
// accepted later.
int VirtualGen1Monitor::NotchCountOf (const std::string& model)
{
    for (const auto& r : kModels)
        if (model == r.model)
            return r.notches;
    return kMaxNotchCount;
}

VirtualGen1Monitor::VirtualGen1Monitor (Identity id)
    : VirtualGen1Monitor (std::move (id), Acoustics())
{
}

VirtualGen1Monitor::VirtualGen1Monitor (Identity id, Acoustics a)
    : VirtualLoudspeaker (std::move (id), a)
{
    // Set here whatever the caller passed in. The lines below read the member identity because the
    // parameter id has been moved from.
    identity.generation2 = false;
    notchCount = NotchCountOf (identity.model);
    // Rounded to whole microseconds, the unit the latency read sends: 0.0025 s becomes 2500.
    latencyUs = (uint32_t) std::lround (SimulatedProcessingLatency::SecondsOf (identity.model) * 1.0e6);
    // Erased flash is all ones, the state from which a write can produce any value.
    flash.fill (0xFF);
}

void VirtualGen1Monitor::RefuseRequests (uint8_t command, int selector)
{
    refused.insert (Key (command, selector));
}

bool VirtualGen1Monitor::IsRefused (const KNetRequestFrame& request) const
{
    // The optional predicate sees the whole request, so it can refuse by payload content, which
    // the command and selector keys cannot.
    if (refuseWhen && refuseWhen (request))
        return true;
    return refused.count (Key (request.command, -1)) > 0
        || (! request.payload.empty() && refused.count (Key (request.command, request.payload[0])) > 0);
}

long VirtualGen1Monitor::FlashAddressOf (const KNetRequestFrame& request)
{
    // Erase and write carry their selector in byte 0 and the address in bytes 1 to 3, while a
    // memory read starts with the address. 01 00 00 is address 65536.
    if (request.command == kServiceCommand
        && (request.PayloadByte (0) == kEraseSelector || request.PayloadByte (0) == kWriteSelector))
        return (long) PayloadWord (request, 1);
    if (request.command == kReadMemoryCommand)
        return (long) PayloadWord (request, 0);
    return -1;
}

// Not a plain query: the first call at or after the wake time ends the restart and reloads the
// settings. With returnsAfterRestart off, the device stays down until a power cycle.
bool VirtualGen1Monitor::IsRestarting (double nowMs)
{
    if (! restarting)
        return false;
    if (! returnsAfterRestart || nowMs < wakeAtMs)
        return true;
    // Up again: running the new program with what its memory holds.
    restarting = false;
    // Live changes made before the restart are lost here unless they were stored.
    LoadSettingsFromMemory();
    return false;
}

std::optional<KNetReplyFrame> VirtualGen1Monitor::HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    if (request.command == kBroadcast04Command)
        ++broadcast04;
    return VirtualLoudspeaker::HandleBroadcast (request, network);
}

std::optional<KNetReplyFrame> VirtualGen1Monitor::HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    // Tested ahead of the switch, so a refused request changes no setting and no counter.
    if (IsRefused (request))
        return KNetReplyFrame { kRefusedStatus, {} };

    const uint8_t selector = request.PayloadByte (0);
    switch (request.command)
    {
        case kSettingsCommand:
            return HandleSettings (request);

        case kServiceCommand:
            return HandleService (request);

        case kReadMemoryCommand:
            return Read (request);

        case kUpdateSoftwareCommand:
            // The new program is in place and starting: no answer.
            InstallStagedProgram (network.GetClock().NowMs());
            return std::nullopt;

        case kBootCommand:
            ++boots;
            // Boot and reset both go back to the stored record, dropping live changes that were
            // not stored.
            LoadSettingsFromMemory();
            return Accept();

        case kControlCommand:
            if (selector == kControlReset)
            {
                LoadSettingsFromMemory();
                ++resets;
                return Accept();
            }
            if (selector == kControlStatus)
                return Accept ({ statusBytes.begin(), statusBytes.end() });
            // Control requests other than reset and status are left to the base class.
            break;

        case kInputCommand:
            live.inputMode = request.PayloadByte (0);
            live.inputChannel = request.PayloadByte (1);
            return Accept();

        case kCrossoverCommand:
            // The value is in byte 1 and byte 0 is not looked at, unlike the input request above,
            // which uses both.
            live.crossoverHz = request.PayloadByte (1);
            return Accept();

        case kFullBandCommand:
            live.fullBand = request.PayloadByte (1);
            return Accept();

        default:
            break;
    }
    return VirtualLoudspeaker::HandleAddressedRequest (request, network);
}

// Shelves and notches share one rate word. The caller passes the read parameter as selector, so
// the reply repeats what was asked.
KNetReplyFrame VirtualGen1Monitor::RateReply (uint8_t selector, uint8_t id) const
{
    // Reply bytes from 2: selector, filter, 00, then the word at bytes 5 to 7.
    return Accept ({ selector, id, 0x00, (uint8_t) (sampleRateWord >> 16), (uint8_t) (sampleRateWord >> 8), (uint8_t) sampleRateWord });
}

std::optional<KNetReplyFrame> VirtualGen1Monitor::HandleSettings (const KNetRequestFrame& request)
{
    const uint8_t parameter = request.PayloadByte (0);
    const uint8_t selector = request.PayloadByte (1);
    // There are two ways to turn a request down: filter requests with a bad number or too few
    // bytes get this refusal, while unknown parameters and selectors get silence.
    const KNetReplyFrame refusal { kRefusedStatus, {} };

    // Low shelves 01 and 02 use slots 0 and 1, high shelves 81 and 82 slots 2 and 3. LowShelf and
    // HighShelf rely on this order.
    auto shelfSlot = [] (uint8_t id) {
        switch (id)
        {
            case 0x01: return 0;
            case 0x02: return 1;
            case 0x81: return 2;
            case 0x82: return 3;
            default:   return -1;
        }
    };

    switch (parameter)
    {
        case kShelfWrite:
        {
            const int slot = shelfSlot (selector);
            if (slot < 0 || request.payload.size() < kShelfWritePayload)
                return refusal;
            auto& shelf = live.shelves[(size_t) slot];
            shelf = { true, PayloadWord (request, 2), PayloadWord (request, 5), PayloadWord (request, 8), PayloadWord (request, 11) };
            return Accept();
        }

        case kNotchWrite:
        {
            // Selectors count from 1, so 0 has to be ruled out before the subtraction below. With
            // four notches, selector 5 is refused.
            if (selector < 1 || selector > notchCount || request.payload.size() < kNotchWritePayload)
                return refusal;
            auto& notch = live.notches[(size_t) (selector - 1)];
            notch.written = true;
            // Copies payload bytes 2 to 19; anything after them is ignored.
            std::copy (request.payload.begin() + 2, request.payload.begin() + (long) kNotchWritePayload, notch.bytes.begin());
            return Accept();
        }

        case kShelfRateRead:
            return shelfSlot (selector) < 0 ? refusal : RateReply (parameter, selector);

        case kNotchRateRead:
            return selector < 1 || selector > notchCount ? refusal : RateReply (parameter, selector);

        case kLevelParameter:
            // The two levels are full 24-bit words, but the optional gain keeps only the last of
            // the three value bytes: 00 00 05 stores 5.
            if (selector == kLevelSelector)
                live.levelWord = PayloadWord (request, 2);
            else if (selector == kStartupLevelSelector)
                live.startupLevelWord = PayloadWord (request, 2);
            else if (selector == kOptionalGainSelector)
                live.optionalGainCode = request.PayloadByte (4);
            else
                return std::nullopt;
            return Accept();

        case kDelayParameter:
            if (selector == kDelaySelector)
                live.delaySamples = PayloadWord (request, 2);
            else if (selector == kQvzSelector)
            {
                // Byte 3 between code and delay is skipped, and the read further down sends 00 in
                // its place. Selector 81 is accepted without storing anything.
                live.qvzCode = request.PayloadByte (2);
                live.qvzDelay = request.PayloadByte (4);
            }
            else if (selector != kParam81Selector)
                return std::nullopt;
            return Accept();

        case kReadParameter:
            // Big-endian microseconds: 2500 goes out as 00 09 C4.
            if (selector == kLatencySelector)
                return Accept ({ (uint8_t) (latencyUs >> 16), (uint8_t) (latencyUs >> 8), (uint8_t) latencyUs });
            if (selector == kQvzSelector)
                return Accept ({ live.qvzCode, 0x00, live.qvzDelay });
            return std::nullopt;

        default:
            return std::nullopt;
    }
}

std::optional<KNetReplyFrame> VirtualGen1Monitor::HandleService (const KNetRequestFrame& request)
{
    switch (request.PayloadByte (0))
    {
        case kEraseSelector:
            return Erase (request);

        case kWriteSelector:
            return Write (request);

        case kBarcodeWriteSelector:
        {
            std::string text;
            // The text starts after selector and one further byte and ends at the first zero or at
            // the end of the payload. An empty text clears the barcode.
            for (size_t i = 2; i < request.payload.size() && request.payload[i] != 0; ++i)
                text += (char) request.payload[i];
            identity.barcode = text;
            return Accept();
        }

        case kStoreSelector:
            // Other store requests get no answer and store nothing.
            if (request.PayloadByte (1) != kStoreUserSettings)
                return std::nullopt;
            StoreSettings();
            return Accept();

        default:
            return std::nullopt;
    }
}

// ---- flash -------------------------------------------------------------------------------------

KNetReplyFrame VirtualGen1Monitor::Erase (const KNetRequestFrame& request)
{
    const long address = FlashAddressOf (request);
    // Only whole sectors can be erased, from their first byte. The fill below stays inside the
    // array as long as the flash size is a multiple of the sector size.
    if (request.payload.size() < 4 || address % kSectorBytes != 0 || address >= kFlashBytes)
        return KNetReplyFrame { kRefusedStatus, {} };
    std::fill_n (flash.begin() + address, kSectorBytes, (uint8_t) 0xFF);
    ++erases;
    return Accept();
}

KNetReplyFrame VirtualGen1Monitor::Write (const KNetRequestFrame& request)
{
    const long address = FlashAddressOf (request);
    // Signed on purpose: a payload of 3 bytes gives -1 and is refused, where an unsigned count
    // would wrap to a huge one.
    const long count = (long) request.payload.size() - 4;
    if (count < 1 || address + count > kFlashBytes)
        return KNetReplyFrame { kRefusedStatus, {} };

    bool lost = false;
    for (long i = 0; i < count; ++i)
    {
        const uint8_t data = request.payload[(size_t) (4 + i)];
        auto& cell = flash[(size_t) (address + i)];
        // Compared before the cell changes: data bits that are 1 where the cell already holds 0
        // cannot be set. Writing F0 over 0F leaves 00 and counts as lost.
        lost = lost || (cell & data) != data;
        cell &= data;   // flash only clears bits
    }
    // The host is still told the write succeeded; only the counter and a read back show the loss.
    if (lost)
        ++writesOverUnerased;
    ++writes;
    return Accept();
}

KNetReplyFrame VirtualGen1Monitor::Read (const KNetRequestFrame& request)
{
    const long address = FlashAddressOf (request);
    // One byte of count limits a read to 255 bytes.
    const long count = request.PayloadByte (3);
    if (request.payload.size() < 4 || count < 1 || address + count > kFlashBytes)
        return KNetReplyFrame { kRefusedStatus, {} };

    std::vector<uint8_t> data (flash.begin() + address, flash.begin() + address + count);
    // Only the copy being sent is changed, so the flash itself stays intact and the fault repeats
    // on each read that covers this address.
    if (corruptsReadAt >= address && corruptsReadAt < address + count)
        data[(size_t) (corruptsReadAt - address)] ^= 0x5A;
    ++reads;
    return Accept (std::move (data));
}

void VirtualGen1Monitor::InstallStagedProgram (double nowMs)
{
    // Copies the staged bytes without checking them; the staging area keeps its contents.
    std::copy_n (flash.begin() + kStagingAddress, kProgramBytes, flash.begin() + kProgramAddress);
    ++restarts;
    // The address is given up with the restart, and coming back up does not restore it, so the
    // device has to be assigned one again.
    busAddress = 0;
    restarting = true;
    wakeAtMs = nowMs + restartMs;
}

void VirtualGen1Monitor::StoreSettings()
{
    const auto bytes = Serialise (live);
    // The whole area is cleared first, so no old bytes remain behind the record. The record must
    // fit into kStoredSettingsBytes. Erase and write counters are not touched.
    std::fill_n (flash.begin() + kStoredSettingsAddress, kStoredSettingsBytes, (uint8_t) 0xFF);
    std::copy (bytes.begin(), bytes.end(), flash.begin() + kStoredSettingsAddress);
    ++stores;
}

void VirtualGen1Monitor::LoadSettingsFromMemory()
{
    // Without a valid mark in flash the device falls back to default settings.
    live = Memory().value_or (Settings());
}

std::optional<VirtualGen1Monitor::Settings> VirtualGen1Monitor::Memory() const
{
    // Parsed afresh on each call, so erases and writes by the host in this area show up at once.
    return Deserialise (flash.data() + kStoredSettingsAddress);
}

void VirtualGen1Monitor::SetFlashBytes (int address, const std::vector<uint8_t>& bytes)
{
    // Sets cells directly instead of only clearing bits, and drops what falls outside the flash:
    // four bytes at address -2 put the last two at 0 and 1.
    for (size_t i = 0; i < bytes.size() && address + (long) i < kFlashBytes; ++i)
        if (address + (long) i >= 0)
            flash[(size_t) address + i] = bytes[i];
}

void VirtualGen1Monitor::FillFlash (uint8_t seed)
{
    // The seed touches only the low eight bits, so the state can never start at zero, where this
    // xorshift generator would stay. The same seed gives the same contents, and the stored
    // settings area is overwritten too.
    uint32_t state = 0x9E3779B9u ^ seed;
    for (auto& b : flash)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = (uint8_t) state;
    }
}

// ---- inspection --------------------------------------------------------------------------------

VirtualGen1Monitor::FilterReading VirtualGen1Monitor::ReadShelf (const ShelfWords& w)
{
    FilterReading r;
    if (! w.written)
        return r;

    // k = (t - 1) / (t + 1) with t = tan(w / 2), w = 2 pi f / rate.
    const double k = Signed24 (w.k) / kFullScale;
    // Solves the formula above for t = (1 + k) / (1 - k). For k = 0, t is 1 and the angle pi / 2,
    // so at a rate of 48000 the frequency is 12000 Hz.
    const double angle = 2.0 * std::atan ((1.0 + k) / (1.0 - k));
    r.written = true;
    r.sampleRateWord = w.s;
    r.frequency = angle * w.s / (2.0 * kPi);
    r.gainDb = HalfGainDb (w.g);
    return r;
}

VirtualGen1Monitor::FilterReading VirtualGen1Monitor::LowShelf (int index) const
{
    // An index out of range reads like a shelf that was never written.
    return index >= 0 && index < kShelfCount ? ReadShelf (live.shelves[(size_t) index]) : FilterReading();
}

VirtualGen1Monitor::FilterReading VirtualGen1Monitor::HighShelf (int index) const
{
    return index >= 0 && index < kShelfCount ? ReadShelf (live.shelves[(size_t) (kShelfCount + index)]) : FilterReading();
}

VirtualGen1Monitor::FilterReading VirtualGen1Monitor::Notch (int index) const
{
    FilterReading r;
    if (index < 0 || index >= kMaxNotchCount || ! live.notches[(size_t) index].written)
        return r;
    const auto& n = live.notches[(size_t) index];

    // C = cos((1 - f / nyquist) pi), A = half the linear gain.
    const uint32_t rate = Word24 (n.bytes.data() + 3);
    // The lowest word, 0x800000, comes out slightly below -1, where acos would return NaN.
    const double c = std::clamp (Signed24 (Word24 (n.bytes.data())) / kFullScale, -1.0, 1.0);
    r.written = true;
    r.sampleRateWord = rate;
    // C = 0 gives half of Nyquist, 12000 Hz at a rate of 48000; C = -1 gives 0 Hz and C = 1 gives
    // Nyquist.
    r.frequency = (1.0 - std::acos (c) / kPi) * (rate / 2.0);
    r.gainDb = HalfGainDb (Word24 (n.bytes.data() + 6));
    return r;
}

double VirtualGen1Monitor::LevelDb() const
{
    // A zero word means muted. The minus infinity is what the isfinite tests in the two methods
    // below look for.
    if (live.levelWord == 0)
        return -HUGE_VAL;
    return 20.0 * std::log10 (live.levelWord / (double) kFullScaleGain);
}

double VirtualGen1Monitor::MeasurementPeakDb (const MeasurementSetup& setup) const
{
    const double level = LevelDb();
    if (! std::isfinite (level))
        return -HUGE_VAL;
    // Both values are in dB, so the level adds to the base result.
    return VirtualLoudspeaker::MeasurementPeakDb (setup) + level;
}

std::complex<double> VirtualGen1Monitor::OwnResponse (double hz) const
{
    const double level = LevelDb();
    if (! std::isfinite (level))
        return 0.0;
    constexpr double kTwoPi = 6.283185307179586;
    // The level becomes a linear factor, so -20 dB is 0.1, and the delay a phase that falls with
    // frequency: 1 ms at 250 Hz is a quarter turn back.
    return std::pow (10.0, level / 20.0) * std::polar (1.0, -kTwoPi * hz * DelayMs() / 1000.0);
}

void VirtualGen1Monitor::PowerCycle()
{
    VirtualLoudspeaker::PowerCycle();
    // A power cycle ends a pending restart at once, even one that would not have returned by
    // itself.
    restarting = false;
    if (IsStoredSwitchOn())
        LoadSettingsFromMemory();
    else
        live = Settings();
    // Has to follow the choice of settings above, otherwise the gain would come from the startup
    // level in force before the power cycle.
    masterGainWord = live.startupLevelWord;
}
