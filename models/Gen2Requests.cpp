/*
 * Builds the bus requests that need no stored settings of their own and reports whether the
 * loudspeaker accepted them. A Send method makes a message, lets a Build method or a shared
 * builder fill it, and passes it to the owner's engine; the reply comes back in the same message.
 * The bus address and the engine are asked from the owner for each request. Nothing here tests
 * whether the owner is online, so callers must do that first. StoreMonitorDefaults also calls back
 * into the owner, to change the crossover around the store.
 */
#include "Gen2Requests.h"

#include "DeviceModel.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>

namespace
{
    constexpr uint8_t kSettingsCommand = 0x10;
    constexpr uint8_t kLevelParameter = 0x01;
    constexpr uint8_t kStartupLevelSelector = 0x05;
    constexpr uint8_t kStoreCommand = 0x15;
    constexpr uint8_t kStoreSettings = 0x33;
    constexpr uint8_t kRoutingCommand = 0x40;
    // The LED request travels under this command too, told apart by kLedSelector.
    constexpr uint8_t kQvzCommand = 0x3A;
    constexpr uint8_t kLedSelector = 0x06;
    constexpr uint8_t kStatusCommand = 0x55;
    constexpr uint8_t kStatusSelector = 0x84;

    // Positions in the reply: the status bytes start at index 2 and the value sits at index 13.
    // The last three bytes are the trailer and must not be read as data.
    constexpr int kStatusFirstByte = 2;
    constexpr int kStatusValueByte = 13;
    constexpr int kReplyTrailerBytes = 3;
    constexpr double kStatusValueScale = 10.0;

    constexpr uint8_t kMainRoutingRow = 0x00;

    struct RouteRow
    {
        int input;
        Gen2Requests::Route route;
    };

    constexpr RouteRow kAnalogueRoutes[] = {
        { 0, { 0x00, 0x00, 0x00 } }, { 1, { 0x02, 0x00, 0x01 } }, { 2, { 0x02, 0x00, 0x02 } },
        { 3, { 0x02, 0x00, 0x03 } }, { 4, { 0x01, 0x02, 0x00 } },
    };
    constexpr RouteRow kDigitalARoutes[] = {
        { 0, { 0x03, 0x00, 0x00 } }, { 1, { 0x03, 0x02, 0x01 } }, { 2, { 0x03, 0x02, 0x02 } },
        { 3, { 0x03, 0x02, 0x03 } }, { 4, { 0x03, 0x02, 0x00 } },
    };
    // Inputs 5 to 7 have rows only here; with another source they find no route. Input 4 has the
    // same bytes as in the analogue table.
    constexpr RouteRow kDigitalBRoutes[] = {
        { 0, { 0x04, 0x00, 0x00 } }, { 1, { 0x04, 0x00, 0x01 } }, { 2, { 0x04, 0x00, 0x02 } }, { 3, { 0x04, 0x00, 0x03 } },
        { 4, { 0x01, 0x02, 0x00 } }, { 5, { 0x04, 0x02, 0x01 } }, { 6, { 0x04, 0x02, 0x02 } }, { 7, { 0x04, 0x02, 0x03 } },
    };

    // N is deduced from the table, so tables of different length share this search. When no row
    // matches, route is left as it was.
    template <size_t N>
    bool FindRoute (const RouteRow (&rows)[N], int input, Gen2Requests::Route& route) noexcept
    {
        for (const auto& r : rows)
        {
            if (r.input == input)
            {
                route = r.route;
                return true;
            }
        }
        return false;
    }
}

Gen2Requests::Gen2Requests (DeviceModel& ownerToUse) noexcept
    : owner (ownerToUse)
{
}

uint8_t Gen2Requests::Address() const noexcept
{
    return (uint8_t) owner.GetBusAddress();
}

void Gen2Requests::Log (const juce::String& text) const
{
    juce::Logger::writeToLog ("\t" + owner.GetClassName() + ": " + text);
}

// ---- building -------------------------------------------------------------------

void Gen2Requests::BuildStartupLevel (KNetMessage& m, uint8_t address, double db)
{
    m.BeginRequest (address, kSettingsCommand);
    m.request.AppendByte (kLevelParameter);
    m.request.AppendByte (kStartupLevelSelector);
    // Above 0 dB the 24-bit word would overflow: the start-up level is at most full scale.
    KNetCommandBuilder::AppendGain24 (m.request, std::min (db, 0.0));
    m.EndRequest();
}

// The request names no values, so whatever the memory is to keep must have been sent beforehand.
void Gen2Requests::BuildStore (KNetMessage& m, uint8_t address)
{
    m.BeginRequest (address, kStoreCommand);
    m.request.AppendByte (kStoreSettings);
    m.request.AppendByte (0x00);
    m.EndRequest();
}

void Gen2Requests::BuildRouting (KNetMessage& m, uint8_t address, uint8_t row, uint8_t a, uint8_t b, uint8_t c)
{
    m.BeginRequest (address, kRoutingCommand);
    m.request.AppendByte (row);
    m.request.AppendByte (a);
    m.request.AppendByte (b);
    m.request.AppendByte (c);
    m.EndRequest();
}

void Gen2Requests::BuildLedDisable (KNetMessage& m, uint8_t address, int value)
{
    m.BeginRequest (address, kQvzCommand);
    m.request.AppendByte (kLedSelector);
    // Only the low byte travels: 256 would go out as 0.
    m.request.AppendByte ((uint8_t) value);
    m.EndRequest();
}

void Gen2Requests::BuildStatusRead (KNetMessage& m, uint8_t address)
{
    m.BeginRequest (address, kStatusCommand);
    m.request.AppendByte (kStatusSelector);
    m.EndRequest();
}

bool Gen2Requests::ReadStatusReply (const KNetMessage& m, int status[kStatusByteCount], double& value) noexcept
{
    const auto& r = m.response;
    // The value must lie in front of the trailer, so the shortest usable reply has 17 bytes: 17 -
    // 3 = 14, which is above 13. A shorter one leaves status and value untouched.
    if (r.length - kReplyTrailerBytes <= kStatusValueByte)
        return false;
    for (int i = 0; i < kStatusByteCount; ++i)
        status[i] = r.data[(size_t) (kStatusFirstByte + i)];
    // The byte holds tenths without a sign, and the result is negative: 35 gives -3.5.
    value = -(double) r.data[(size_t) kStatusValueByte] / kStatusValueScale;
    return true;
}

bool Gen2Requests::MonitorRoute (int input, Source source, Route& route) noexcept
{
    switch (source)
    {
        case Source::digitalA: return FindRoute (kDigitalARoutes, input, route);
        case Source::digitalB: return FindRoute (kDigitalBRoutes, input, route);
        case Source::analogue: break;
    }
    return FindRoute (kAnalogueRoutes, input, route);
}

int Gen2Requests::QvzSensitivityWord (int sensitivity) noexcept
{
    // Numbers other than 0 and 1, negative ones included, give high.
    return sensitivity == 0 ? kQvzSensitivityLow : sensitivity == 1 ? kQvzSensitivityMedium : kQvzSensitivityHigh;
}

// ---- sending --------------------------------------------------------------------

bool Gen2Requests::Send (KNetMessage& message)
{
    // Transact completes the message in place, so IsAccepted, and later ReadStatusReply, look at
    // the same object. The owner must have an engine at this point.
    owner.GetEngine()->Transact (message);
    return message.IsAccepted();
}

bool Gen2Requests::SendStartupLevel (double db)
{
    KNetMessage message;
    BuildStartupLevel (message, Address(), db);
    return Send (message);
}

bool Gen2Requests::SendStore()
{
    KNetMessage message;
    BuildStore (message, Address());
    return Send (message);
}

bool Gen2Requests::SendRouting (uint8_t row, uint8_t a, uint8_t b, uint8_t c)
{
    KNetMessage message;
    BuildRouting (message, Address(), row, a, b, c);
    return Send (message);
}

bool Gen2Requests::SendMonitorRouting (int input, Source source)
{
    Route route;
    // Without a route the variable holds nothing usable, so the call has to end here.
    if (! MonitorRoute (input, source, route))
    {
        Log (juce::String::formatted ("input %d has no routing: nothing sent", input));
        return false;
    }
    return SendRouting (kMainRoutingRow, route.f, route.e, route.g);
}

bool Gen2Requests::SendLedDisable (int value)
{
    KNetMessage message;
    BuildLedDisable (message, Address(), value);
    return Send (message);
}

bool Gen2Requests::SendQvz (int delay, int sensitivity)
{
    KNetMessage message;
    KNetCommandBuilder::SetQvzDelay (message, Address(), delay);
    // The delay goes first. If it is refused, the sensitivity is not sent; if only the sensitivity
    // is refused, the new delay has already gone out.
    if (! Send (message))
        return false;
    KNetCommandBuilder::SetQvzSensitivity (message, Address(), QvzSensitivityWord (sensitivity));
    return Send (message);
}

bool Gen2Requests::SendStoreDefaultsStart()
{
    // Start-up level 0 dB, then QVZ with delay 0 and sensitivity 0, which stands for low. The
    // first refusal ends the chain.
    return SendStartupLevel (0.0)
        && SendQvz (0, 0);
}

bool Gen2Requests::StoreMonitorDefaults()
{
    // A refusal here returns before the crossover is touched, so there is nothing to bring back.
    // The start-up level and QVZ values already sent are not undone in any case.
    if (! SendStoreDefaultsStart())
        return false;
    int liveCrossover = 0;
    owner.GetCrossover (liveCrossover);
    // The memory keeps a full-band monitor; the live crossover comes back
    // after it, also when a step was refused: the monitor must not go on
    // playing full band beside its subwoofer.
    const bool stored = owner.SetCrossover (DeviceModel::kFullBandCrossover, true) && SendStore();
    // With a live crossover of 85 Hz the order is full band, store, 85 Hz. The result of this last
    // request is not reported; the caller learns only whether the store went through.
    owner.SetCrossover (liveCrossover, true);
    return stored;
}

bool Gen2Requests::ReadStatus (int status[kStatusByteCount], double& value)
{
    KNetMessage message;
    BuildStatusRead (message, Address());
    if (! Send (message))
        return false;
    // An accepted reply can still be too short, so acceptance and length are tested separately.
    if (ReadStatusReply (message, status, value))
        return true;
    Log (juce::String::formatted ("status reply of %d bytes is too short: ignored", message.response.length));
    return false;
}

bool Gen2Requests::SendFilter (int slot, const TwowayGen2Filters::Biquad& biquad, TwowayGen2Filters::Outcome outcome,
                               const char* what, int number, float frequency, int sampleRate)
{
    KNetMessage message;
    // This branch only logs; the biquad goes out either way, so the caller must already have a
    // flat one when the outcome is notRunnable. The number in the log counts from 1 and is not the
    // slot: notch 1 sits in slot 4.
    if (outcome == TwowayGen2Filters::Outcome::notRunnable)
        Log (juce::String::formatted ("%s %d at %g Hz cannot run at %d Hz: sent flat", what, number, (double) frequency, sampleRate));
    TwowayGen2Filters::BuildWrite (message, Address(), (uint8_t) slot, biquad);
    return Send (message);
}

bool Gen2Requests::SendFilterRead (int slot, int* rate)
{
    KNetMessage message;
    TwowayGen2Filters::BuildRead (message, Address(), (uint8_t) slot);
    const bool accepted = Send (message);
    // Callers that only want to wake the slot pass no rate and get the plain acceptance. With a
    // rate, true needs both a readable rate and an accepted request, so use the rate only then.
    if (rate != nullptr && ! TwowayGen2Filters::ReadSampleRate (message, *rate))
        return false;
    return accepted;
}
