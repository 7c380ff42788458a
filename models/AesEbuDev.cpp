/*
 * Routes the channels of the AES inputs of one loudspeaker device to its sum and LFE links, and
 * keeps the LFE settings that go with them. Setters update the stored fields first and talk to the
 * bus only while the device is online, so settings made offline wait in the fields until
 * SendAllSettings replays them. The stored input decides whether channel codes go out as routing
 * or as clearing, and the stored LFE channel decides how the mask is split between the two links.
 * SaveBlock and LoadBlock carry the fields to and from a setup file's text block; loading sends
 * nothing.
 */
#include "AesEbuDev.h"

#include "ModelBlockFormat.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>

namespace
{
    constexpr const char* kModel = "K240A";

    // [a 40 link mode 00 mask]: link 00 carries the summed channels, link 01
    // the LFE channel; mode 02 routes, 00 clears.
    constexpr uint8_t kSumLink = 0x00;
    constexpr uint8_t kLfeLink = 0x01;
    constexpr uint8_t kRouted = 0x02;
    constexpr uint8_t kCleared = 0x00;

    // Where the two possible LFE channels sit in the mask.
    constexpr uint8_t kChannel4ABit = 0x40;
    constexpr uint8_t kChannel4BBit = 0x80;

    // The LFE routing request carries the channel code in one byte.
    constexpr int kMaxLfeChannelCode = 0xFF;

    namespace Keys = ModelBlockFormat::BlockKeys;
    using ModelBlockFormat::KeyLine;

    // Used for both writing and matching, so a change of this text makes inputs in existing setup
    // files go unrecognised. Input 2 gives "Input2_AES_EBUChannel"; the colon is added only when
    // writing.
    juce::String AesKey (int n)
    {
        return "Input" + juce::String (n) + "_AES_EBUChannel";
    }
}

bool AesEbuDev::HandlesModel (const juce::String& model)
{
    // Exact and case-sensitive: "k240a" is not taken.
    return model == kModel;
}

uint8_t AesEbuDev::ChannelMask (int code1, int code2, int code3, int code4) noexcept
{
    // A code past 3 would reach into the next input's channels.
    auto bits = [] (int code) { return code >= 0 && code <= kMaxChannelCode ? code : 0; };
    // Each input owns two bits, input 1 the lowest pair. Codes 1, 2, 3, 0 give 1 + 8 + 48 + 0 =
    // 0x39.
    return (uint8_t) (bits (code1) + 4 * bits (code2) + 16 * bits (code3) + 64 * bits (code4));
}

AesEbuDev::AesEbuDev()
{
    className = kClassName;
    input = kInputRouted;
    groupOn = false;
}

AesEbuDev::AesEbuDev (const AesEbuDev& source, bool copyCalibration)
    : DeviceModel (source, copyCalibration),
      lfeChannel (source.lfeChannel)
{
    className = kClassName;
    // Input and group state are taken over whether or not copyCalibration is set.
    input = source.input;
    groupOn = source.groupOn;
}

// ---- routing --------------------------------------------------------------------

int AesEbuDev::GetAesChannel (int n)
{
    // n counts from 1. Outside the range the answer is 0, the same as an input with no channels.
    return n >= 1 && n <= kAesInputCount ? aesChannels[(size_t) (n - 1)] : 0;
}

void AesEbuDev::SendRouting (uint8_t link, uint8_t mode, uint8_t mask)
{
    requests.SendRouting (link, mode, 0x00, mask);
}

void AesEbuDev::SendChannels (int code1, int code2, int code3, int code4)
{
    for (int code : { code1, code2, code3, code4 })
        if (code < 0 || code > kMaxChannelCode)
            Log (juce::String::formatted ("channel code %d names no channels: sent as none", code));

    // The LFE channel is taken out of the sum so that it travels on one link only. With codes 1,
    // 1, 1, 3 the mask is 0xD5; for channel 4A the sum becomes 0x95 and the LFE mask 0x40. With
    // any other LFE channel the whole mask stays in the sum and the LFE link gets 0.
    const uint8_t mask = ChannelMask (code1, code2, code3, code4);
    uint8_t sum = mask, lfe = 0;
    if (lfeChannel == kLfeChannel4A)
    {
        sum = (uint8_t) (mask & ~kChannel4ABit);
        lfe = (uint8_t) (mask & kChannel4ABit);
    }
    else if (lfeChannel == kLfeChannel4B)
    {
        sum = (uint8_t) (mask & ~kChannel4BBit);
        lfe = (uint8_t) (mask & kChannel4BBit);
    }

    // The second request goes out whatever became of the first.
    SendRouting (kSumLink, kRouted, sum);
    SendRouting (kLfeLink, kRouted, lfe);
}

void AesEbuDev::SendClearing()
{
    SendRouting (kSumLink, kCleared, 0x00);
    SendRouting (kLfeLink, kCleared, 0x00);
}

// The new input is stored even when nothing is sent, including a value that neither routes nor
// clears; sendOnly leaves the stored one alone. True means the requests were issued, not that the
// device accepted them.
bool AesEbuDev::SetInput (int newInput, bool digitalA, bool, bool send, bool sendOnly)
{
    if (! sendOnly)
        input = newInput;
    if (! send || digitalA || ! IsOnline())
        return false;

    if (newInput == kInputCleared || newInput == kInputClearedToo)
        SendClearing();
    else if (newInput == kInputRouted)
        SendChannels (aesChannels[0], aesChannels[1], aesChannels[2], aesChannels[3]);
    else
        return false;
    return true;
}

void AesEbuDev::SetAesChannels (int code1, int code2, int code3, int code4, bool send, bool sendOnly)
{
    // With sendOnly the codes reach the device but are not kept, so a later SendAllSettings goes
    // back to the stored ones.
    if (! sendOnly)
        aesChannels = { code1, code2, code3, code4 };
    if (! send || ! IsOnline())
        return;

    // Codes are routed only while the routed input is selected; under any other input the links
    // are cleared, and stored codes wait for SetInput.
    if (input == kInputRouted)
        SendChannels (code1, code2, code3, code4);
    else
        SendClearing();
}

// ---- LFE ------------------------------------------------------------------------

void AesEbuDev::GetLfeSettings (int& channel, int& hz, bool& plus10dB, bool& redirect, int& redirectChannel)
{
    channel = lfeChannel;
    hz = lfeCrossoverWord;
    plus10dB = lfePlus10dB;
    redirect = lfeRedirect;
    redirectChannel = lfeRedirectChannel;
}

void AesEbuDev::SetLfeSettings (int channel, int, bool plus10dB, bool redirect, int redirectChannel)
{
    KNetMessage message;
    // Checked before any field changes, so a refused channel leaves all settings as they were.
    // Without it the cast to one byte would turn 256 into 0.
    if (channel < 0 || channel > kMaxLfeChannelCode)
    {
        Log (juce::String::formatted ("LFE channel code %d cannot be sent: ignored", channel));
        return;
    }

    lfeChannel = channel;
    lfePlus10dB = plus10dB;
    lfeRedirect = redirect;
    lfeRedirectChannel = redirectChannel;
    if (! IsOnline())
        return;

    KNetCommandBuilder::SetLfeRouting (message, (uint8_t) busAddress, (uint8_t) channel, plus10dB, redirect);
    Send (message);
    KNetCommandBuilder::SetLfeCrossover (message, (uint8_t) busAddress);
    Send (message);
}

// ---- everything at once, signal modes, memory ------------------------------------------

void AesEbuDev::SendAllSettings()
{
    // Passes the stored values back through the setters, so their online and range checks apply
    // here too.
    SetAesChannels (aesChannels[0], aesChannels[1], aesChannels[2], aesChannels[3], true, false);
    SetLfeSettings (lfeChannel, lfeCrossoverWord, lfePlus10dB, lfeRedirect, lfeRedirectChannel);
}

bool AesEbuDev::SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                               int outputLevel, int tone)
{
    KNetMessage message;
    if (! IsOnline())
        return false;
    KNetCommandBuilder::SetSignalModeGen2 (message, (uint8_t) busAddress, f1, f2, f3, f4, f5, f6, f7, f8, f9,
                                           false, false, outputLevel, tone);
    return Send (message);
}

bool AesEbuDev::StoreSettings()
{
    return IsOnline() && requests.SendStore();
}

bool AesEbuDev::StoreDefaults()
{
    return StoreSettings();
}

bool AesEbuDev::StoreSettingsWithLevelOffset (float, float)
{
    return StoreSettings();
}

bool AesEbuDev::SetQVZ (int delay, int)
{
    KNetMessage message;
    if (! IsOnline())
        return false;
    KNetCommandBuilder::SetQvzDelay (message, (uint8_t) busAddress, delay);
    // The store follows only a delay that was sent. False can therefore also mean that the delay
    // went out but the store failed.
    if (! Send (message))
        return false;
    return StoreSettings();
}

// ---- setup-file block ------------------------------------------------------------

bool AesEbuDev::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockHead (stream)
           && WriteBool (stream, KeyLine (Keys::kGroupOn), groupOn)
           && WriteInteger (stream, KeyLine (Keys::kInput), input);
    // The first failed write ends the loop and skips everything after it, the block end included.
    for (int n = 1; n <= kAesInputCount && ok; ++n)
        ok = WriteInteger (stream, AesKey (n) + ":", aesChannels[(size_t) (n - 1)]);
    return ok
        && WriteInteger (stream, KeyLine (Keys::kLfeChannel), lfeChannel)
        && WriteBlockEnd (stream);
}

// True only when the end key is met. If the pairs run out first the answer is false, yet values
// already read stay in the fields. Unknown keys are skipped, and a repeated input or LFE key
// overwrites the earlier value.
bool AesEbuDev::LoadBlock (juce::InputStream& stream)
{
    juce::String key, value;
    while (ReadKeyValue (stream, key, value))
    {
        if (key == ModelBlockFormat::kDataEndKey)
            return true;

        if (key == Keys::kSerial || key == Keys::kGroupOn || key == Keys::kInput)
            LoadSharedKey (key, value);
        else if (key == Keys::kLfeChannel)
            lfeChannel = ModelBlockFormat::ParseInteger (value);
        else
            for (int n = 1; n <= kAesInputCount; ++n)
                if (key == AesKey (n))
                    aesChannels[(size_t) (n - 1)] = ModelBlockFormat::ParseInteger (value);
    }
    return false;
}
