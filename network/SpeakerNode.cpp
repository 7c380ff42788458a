/*
 * Represents one loudspeaker on the bus: it reads the identity and barcode, tracks address and
 * status, and turns the image state into indicator and mute requests. An Init method fills the
 * identity first; SetAddress then binds the node to a bus address and queries it again. Ping
 * leaves its reply in the node's message member, and ParseStatusReply decodes it from there, so it
 * has to run before the next Ping. SetImageState, SetInGroup and a generation-2 reply that changes
 * the control state go through UpdateState, which sends the indicators while the model is online.
 */
#include "SpeakerNode.h"

#include "FirmwareUpdaterGen1.h"
#include "FirmwareUpdaterGen2.h"
#include "KNetCommandBuilder.h"
#include "kesKNetEngine.h"

#include "models/DeviceModel.h"

#include <algorithm>
#include <initializer_list>

namespace
{
    // Reply layout: [source][status][data...][CRC high][CRC low][end flag].
    constexpr int kReplyDataIndex = 2;
    constexpr int kReplyTrailerBytes = 3;
    constexpr int kMinimumBarcodeReply = 10;    // five text bytes at least

    // A ping reply of two or four data bytes comes from a device that takes
    // indicator requests at once.
    constexpr int kShortStatusReply1 = 7;
    constexpr int kShortStatusReply2 = 9;

    // Status items of generation-2 ping replies.
    constexpr uint8_t kItemProtectionOn = 0x02;
    constexpr uint8_t kItemProtectionOff = 0x03;
    constexpr uint8_t kItemClip = 0x04;
    constexpr uint8_t kItemTemperature = 'A';
    constexpr uint8_t kItemInputLevel = 'B';
    constexpr uint8_t kItemOutputLevel1 = 'C';
    constexpr uint8_t kItemOutputLevel2 = 'D';
    constexpr uint8_t kItemOutputLevel3 = 'E';
    constexpr uint8_t kItemUnused = 'F';
    constexpr uint8_t kItemControlState = 'G';
    constexpr uint8_t kFirstTwoByteItem = 0x80;
    constexpr uint8_t kLastTwoByteItem = 0xBF;

    constexpr uint8_t kIndicatorCommand = 0x2B;
    constexpr uint8_t kIndicatorNotAudible = 0x01;
    constexpr uint8_t kIndicatorBit1 = 0x02;
    constexpr uint8_t kIndicatorBit2 = 0x04;
    constexpr uint8_t kIndicatorBit3 = 0x08;
    constexpr double kQJMutedLevelDb = -120.0;

    // Two units left the factory with settings that must be cleared once:
    // two zeroed settings words and a store.
    constexpr uint8_t kSettingsCommand = 0x10;
    constexpr uint8_t kSettingsBank = 0x01;
    constexpr uint8_t kCorrectedWord1 = 0x01;
    constexpr uint8_t kCorrectedWord2 = 0x02;
    constexpr uint8_t kControlCommand = 0x15;
    constexpr uint8_t kControlStore = 0x17;
    constexpr uint8_t kStoreUserSettings = 0x02;
    const char* const kCorrectedBarcodes[] = { "K205AW61001330", "K205AW61001329" };
    constexpr int64_t kCorrectedSerials[] = { 1051114, 1051117 };

    // Compares whole names, case included: "K236A" is found by "K236A" but not by "K236".
    bool IsOneOf (const juce::String& text, std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            if (text == n)
                return true;
        return false;
    }

    // Finds a part anywhere in the text, so "K236" covers "K236A" and other variants that IsOneOf
    // would need by their full names.
    bool ContainsAny (const juce::String& text, std::initializer_list<const char*> parts)
    {
        for (auto* p : parts)
            if (text.contains (p))
                return true;
        return false;
    }

    // The fields of a "."-separated version, empty fields kept.
    juce::StringArray SplitAtPoints (const juce::String& text)
    {
        juce::StringArray parts;
        int from = 0;
        for (;;)
        {
            const int at = text.indexOfChar (from, '.');
            parts.add (text.substring (from, at < 0 ? text.length() : at));
            if (at < 0)
                break;
            from = at + 1;
        }
        return parts;
    }

    void Log (const juce::String& text)
    {
        juce::Logger::writeToLog (text);
    }
}

SpeakerNode::SpeakerNode() = default;

// Out of line so that members owned later need only be complete here.
SpeakerNode::~SpeakerNode() = default;

// ---- identity -------------------------------------------------------------------

bool SpeakerNode::InitFromNetwork (int64_t newSerial)
{
    // The serial has to be set before the query, because a device that is not generation 2 is
    // asked for by its serial.
    SetSerial (newSerial);
    if (! QueryIdentity())
        return false;

    if (GetModel().contains ("K240"))
        type = "9";
    if (IsOneOf (modelText, { "K236A", "K237A" }))
        type = "4";

    UpdatePictureKey();
    // A refused device keeps the identity fields just read, but its name, online flag and place
    // are not touched.
    if (! IsOneOf (type, { "1", "2", "3", "4", "9" }) && ! ContainsAny (modelText, { "K236", "K237" }))
    {
        Log ("In SpeakerNode.InitFromNetwork(), device " + juce::String (serial) + " of Model \"" + modelText
             + "\" reports Type \"" + type + "\", which this program does not handle");
        return false;
    }

    // Shown with its reported Type's picture, handled as a subwoofer.
    if (modelText == "K225A")
        type = "1";

    name = modelText + " - " + juce::String (serial);
    nameGiven = false;
    online = true;
    // A ring below zero means no place in the layout; UpdateState switches the group off for such
    // a node.
    ring = index = -1;
    layer = 1;
    return true;
}

bool SpeakerNode::InitAsQJMonitor (int64_t subwooferSerial)
{
    // No request goes out: the identity is fixed, and the serial is that of the subwoofer, so it
    // does not tell two monitors of one subwoofer apart. GetUniqueName adds the output for that.
    SetSerial (subwooferSerial);
    modelText = kQJMonitorModel;
    type = "2";
    hardwareVersion = "0001";
    microVersion = "0001";
    dspVersion = "0001";
    pictureKey = "TwowayKSA";
    name = modelText + " - " + juce::String (serial);
    nameGiven = false;
    online = true;
    ring = index = -1;
    layer = 1;
    return true;
}

bool SpeakerNode::QueryIdentity()
{
    kesKNetEngine::NodeIdentity identity;
    bool answered = false;
    // Taken once, before the reply can change the model text, so that the query and the handling
    // of its reply follow the same generation.
    const bool generation2 = HasGeneration2Model();

    if (generation2)
    {
        // Without an address the request would go nowhere: it counts as unanswered.
        answered = engine != nullptr && busAddress != kNoAddress && engine->QueryNodeInfoGen2 (busAddress, identity);
    }
    else if (! IsQJMonitor())
    {
        // The range check comes before the cast to 32 bits; a serial outside it would otherwise be
        // cut to that of another device. Outside the range the query counts as unanswered.
        answered = engine != nullptr && serial > 0 && serial <= kMaxSerial
                && engine->QueryNodeInfo ((uint32_t) serial, identity);
    }

    if (generation2 || ! IsQJMonitor())
    {
        if (answered)
        {
            modelText = identity.model;
            type = identity.type;
            hardwareVersion = identity.hardwareVersion;
            microVersion = identity.microVersion;
            dspVersion = identity.dspVersion;
        }
        else if (GetModel().isNotEmpty())
        {
            // A node that already has a model keeps its old identity and reports the failure. One
            // without a model goes on with its fields as they are.
            return false;
        }
    }

    if (generation2)
    {
        if (IsOneOf (modelText, { "K236A", "K237A" }))
            type = "4";
        if (modelText == "K240A")
            type = "9";

        // These devices report their DSP build only as the fourth field of
        // the microcontroller version.
        const auto parts = SplitAtPoints (GetMicroVersion().trimStart());
        if (parts.size() >= 4)
            dspVersion = parts[3];
    }

    // Built last, so that it carries the corrected type and DSP version.
    descriptor = modelText + " " + type + " " + hardwareVersion + " " + microVersion + " " + dspVersion;
    return true;
}

bool SpeakerNode::ReadBarcode()
{
    if (busAddress == kNoAddress || IsQJMonitor() || engine == nullptr)
        return false;

    // A local message, so that the ping reply held in the member stays there for ParseStatusReply.
    KNetMessage request;
    KNetCommandBuilder::ReadBarcode (request, (uint8_t) busAddress);
    engine->Transact (request);

    const auto& reply = request.response;
    // The length is capped at the buffer's capacity, so that the indexes derived from it below
    // stay inside the array.
    const int length = std::min (reply.length, KNetBuffer::kCapacity);
    if (! request.IsAccepted() || length < kMinimumBarcodeReply)
        return false;

    // The shortest reply taken, 10 bytes, leaves 10 - 3 - 2 = 5 text bytes, at indexes 2 to 6.
    const int textBytes = length - kReplyTrailerBytes - kReplyDataIndex;
    // A barcode that is too long is refused whole rather than cut, since a cut one would pass for
    // a different valid barcode.
    if (textBytes > kMaxBarcodeLength)
    {
        Log ("In SpeakerNode.ReadBarcode(), device " + juce::String (serial) + " sent a barcode of "
             + juce::String (textBytes) + " bytes; at most " + juce::String (kMaxBarcodeLength) + " are taken: barcode not changed");
        return false;
    }

    // A terminator or line break ends the text: it goes into setup files as
    // one line.
    juce::String text;
    for (int i = kReplyDataIndex; i < kReplyDataIndex + textBytes; ++i)
    {
        const uint8_t c = reply.data[(size_t) i];
        // The first control character ends the text even when more bytes follow. Bytes from 0x80
        // up are kept, each as the character of that code.
        if (c < 0x20 || c == 0x7F)
            break;
        text += juce::String::charToString ((juce::juce_wchar) c);
    }
    // The capitals also matter to ApplyFactoryCorrection, which compares the barcode exactly.
    barcode = text.toUpperCase();

    ApplyFactoryCorrection();
    return true;
}

void SpeakerNode::ApplyFactoryCorrection()
{
    bool barcodeMatches = false;
    for (auto* b : kCorrectedBarcodes)
        barcodeMatches = barcodeMatches || barcode == b;
    const bool serialMatches = std::find (std::begin (kCorrectedSerials), std::end (kCorrectedSerials), serial)
                               != std::end (kCorrectedSerials);
    // Both the barcode and the serial must be listed, so one of them read wrongly or shared with
    // another device does not get its settings cleared. Other devices leave here without any
    // request sent.
    if (! barcodeMatches || ! serialMatches)
        return;

    // The replies are not examined: the correction is repeated at every
    // reading of the barcode.
    const auto address = (uint8_t) busAddress;
    KNetMessage message;
    for (auto word : { kCorrectedWord1, kCorrectedWord2 })
    {
        // The two passes send [a 10 01 01 00 00 00] and [a 10 01 02 00 00 00]; each BeginRequest
        // starts the same message anew.
        message.BeginRequest (address, kSettingsCommand);
        for (auto b : { kSettingsBank, word, (uint8_t) 0, (uint8_t) 0, (uint8_t) 0 })
            message.request.AppendByte (b);
        message.EndRequest();
        engine->Transact (message);
    }
    // The store request [a 15 17 02] comes last, so that both words are already zero when the
    // device stores its settings.
    message.BeginRequest (address, kControlCommand);
    message.request.AppendByte (kControlStore);
    message.request.AppendByte (kStoreUserSettings);
    message.EndRequest();
    engine->Transact (message);
}

// ---- address, ping and status -------------------------------------------------------

bool SpeakerNode::AddressHoldsThisNode (int address) const
{
    // Ping, and SetAddress when it frees an entry, rely on this check of the engine: a true result
    // means that the engine pointer may be used.
    if (engine == nullptr || address == kNoAddress)
        return false;
    // A free entry (0) never names a node.
    const uint32_t entry = engine->GetAddressTableEntry (address);
    return entry != 0 && (int64_t) entry == serial;
}

void SpeakerNode::SetAddress (int newAddress)
{
    if (newAddress != kNoAddress && (newAddress < kFirstAddress || newAddress > kLastAddress))
    {
        Log ("In SpeakerNode.SetAddress(), address " + juce::String (newAddress) + " for device "
             + juce::String (serial) + " is no loudspeaker address: ignored");
        return;
    }

    // The old entry is freed only while it still names this node; if another serial has taken the
    // address meanwhile, that node's entry must stay.
    if (busAddress != kNoAddress && busAddress != newAddress && AddressHoldsThisNode (busAddress))
        engine->SetAddressTableEntry (busAddress, 0);

    if (model != nullptr)
        model->SetBusAddress (newAddress);

    // The address is stored before the query because generation-2 devices are asked by address.
    // Setting the same address again sends no query, and neither does giving the address up. The
    // new table entry is not written here, and Ping counts the address as lost until the table
    // names this serial.
    if (newAddress != busAddress)
    {
        busAddress = newAddress;
        if (newAddress != kNoAddress)
            QueryIdentity();
    }
}

bool SpeakerNode::Ping()
{
    if (busAddress != kNoAddress && AddressHoldsThisNode (busAddress))
    {
        // A QJ monitor has no ping of its own: it counts as present as long as the address table
        // names it.
        if (IsQJMonitor())
            return true;

        message.BeginRequest ((uint8_t) busAddress, kesKNetEngine::kPingCommand);
        message.EndRequest();
        engine->Transact (message);
        if (message.IsAccepted())
            return true;
        // One unanswered ping is not enough to drop a device: the same request goes out a second
        // time before the address is given up.
        engine->Transact (message);
        if (message.IsAccepted())
            return true;

        // Two failures free the table entry and the address, so later pings end below without bus
        // traffic until SetAddress binds the node again.
        engine->SetAddressTableEntry (busAddress, 0);
        busAddress = kNoAddress;
    }

    // The online flag makes this run once per loss: repeated pings of a lost node do not call
    // UpdateState again. The control state is cleared first because UpdateState tests it. A
    // successful ping does not set the flag back.
    if (online)
    {
        controlState = 0;
        online = false;
        UpdateState();
    }
    controlState = 0;
    return false;
}

void SpeakerNode::ResetStatus()
{
    // The control state is not part of this: a single missing reply clears the readings but does
    // not make the device count as unready.
    temperature = 0;
    inputLevel = outputLevel1 = outputLevel2 = outputLevel3 = kSilentLevel;
    protection = false;
    clip = false;
}

void SpeakerNode::ParseStatusReply()
{
    if (busAddress == kNoAddress || IsQJMonitor())
        return;

    // Readings of a device that did not answer would look current, so they are cleared.
    if (! message.IsAccepted())
    {
        ResetStatus();
        return;
    }

    const auto& reply = message.response;
    const int length = std::min (reply.length, KNetBuffer::kCapacity);
    // Kept from before the length check, which may already change the control state, for the
    // comparison at the end.
    const int before = controlState;

    if (length == kShortStatusReply1 || length == kShortStatusReply2)
        controlState = kControlReady;

    // Other devices stop here: only their control state is taken from the reply, and UpdateState
    // does not test that for them.
    if (! HasGeneration2Model())
        return;

    // Clipping lasts only as long as the replies carry its item, whereas protection stays as it
    // was until an on or off item, or a reset, changes it.
    clip = false;
    int candidate = controlState;
    const int end = length - kReplyTrailerBytes;   // the CRC starts here
    auto signedByte = [&reply] (int at) { return (int) (int8_t) reply.data[(size_t) at]; };

    // Items follow one another without a count. In a 7-byte reply with the data 41 19, end is 4:
    // item 'A' is read at index 2, its value 0x19 at index 3 gives temperature 25, and the loop
    // ends.
    int pos = kReplyDataIndex;
    while (pos < end)
    {
        const uint8_t item = reply.data[(size_t) pos++];

        if (item >= kFirstTwoByteItem && item <= kLastTwoByteItem)
        {
            // The two value bytes are stepped over unread; read as items, they would put the
            // decoding out of step. With the data 80 x y 42 F6 the next item read is 'B', with
            // input level -10.
            pos += 2;
            continue;
        }
        if (item < kItemTemperature || item > kItemControlState)
        {
            if (item == kItemProtectionOn)
                protection = true;
            else if (item == kItemProtectionOff)
                protection = false;
            else if (item == kItemClip)
                clip = true;
            // These items have no value byte, so the next byte is an item again. Unknown codes
            // outside the two-byte range are treated the same way.
            continue;
        }

        // An item whose value byte would be the CRC is cut off: not decoded.
        if (pos >= end)
            break;
        const int value = signedByte (pos++);
        switch (item)
        {
            case kItemTemperature:  temperature = value; break;
            case kItemInputLevel:   inputLevel = value; break;
            case kItemOutputLevel1: outputLevel1 = value; break;
            case kItemOutputLevel2: outputLevel2 = value; break;
            case kItemOutputLevel3: outputLevel3 = value; break;
            case kItemControlState: candidate = value; break;
            // Its value byte has already been consumed above, which keeps the following items in
            // step; the value itself is dropped.
            case kItemUnused:
            default:                break;
        }
    }

    // Compared with the state before this reply, so that a short reply that
    // makes the device ready also brings its indicators up to date.
    controlState = candidate;
    if (controlState != before)
        UpdateState();
}

void SpeakerNode::TakeBindingOf (const SpeakerNode& other)
{
    // Takes over address, identity and status from the other node without bus traffic. SetAddress
    // is not used, as it would change the address table and query the device. Serial, name,
    // barcode, place and image state stay this node's own, as does its model, which is only told
    // the address.
    busAddress = other.busAddress.load();
    if (model != nullptr)
        model->SetBusAddress (busAddress);
    online = other.online.load();
    modelText = other.modelText.Get();
    type = other.type.Get();
    hardwareVersion = other.hardwareVersion.Get();
    microVersion = other.microVersion.Get();
    dspVersion = other.dspVersion.Get();
    descriptor = other.descriptor.Get();
    controlState = other.controlState;
    protection = other.protection;
    clip = other.clip;
    temperature = other.temperature;
    inputLevel = other.inputLevel;
    outputLevel1 = other.outputLevel1;
    outputLevel2 = other.outputLevel2;
    outputLevel3 = other.outputLevel3;
}

int SpeakerNode::GetOutputLevel() const
{
    if (! HasGeneration2Model())
        return kNotReported;
    return outputLevel1 > outputLevel3 ? outputLevel1 : std::max (outputLevel2, outputLevel3);
}

int SpeakerNode::GetInputLevel() const
{
    // Only generation-2 replies have their readings decoded, so for other devices the stored value
    // says nothing and kNotReported is returned.
    return HasGeneration2Model() ? inputLevel : kNotReported;
}

int SpeakerNode::GetTemperature() const
{
    return HasGeneration2Model() ? temperature : kNotReported;
}

bool SpeakerNode::IsProtectionOn() const
{
    return HasGeneration2Model() && protection;
}

bool SpeakerNode::IsClipped() const
{
    return HasGeneration2Model() && clip;
}

// ---- naming -------------------------------------------------------------------------

juce::String SpeakerNode::QJOutputSuffix (int qjOutput)
{
    // Two outputs per QJ pair: 1 and 2 are 1A and 1B.
    const int pair = (int) ((double) qjOutput * 0.5 + 0.5);
    // The pair is rounded down: output 3 gives 3 * 0.5 + 0.5 = 2, so "2A", and output 4 gives 2.5,
    // cut to 2, so "2B". Odd outputs are A.
    return juce::String (pair) + (qjOutput % 2 != 0 ? "A" : "B");
}

juce::String SpeakerNode::GetUniqueName() const
{
    // Monitors of one subwoofer share its serial: serial 1234 with output 3 becomes "1234_QJ_2A".
    if (IsQJMonitor())
        return juce::String (serial) + "_QJ_" + QJOutputSuffix (qjOutput);
    return juce::String (serial);
}

// ---- model ----------------------------------------------------------------------------

juce::String SpeakerNode::GetModelClassName() const
{
    return model != nullptr ? model->GetClassName() : juce::String();
}

bool SpeakerNode::IsGeneration2Class (const juce::String& className)
{
    return IsOneOf (className, { "SubwooferGen2", "TwowayGen2", "ThreewayGen2", "WooferExtensionGen2", "AesEbuDev" });
}

bool SpeakerNode::IsModelOnline() const
{
    return model != nullptr && model->IsOnline();
}

bool SpeakerNode::IsInGroup() const
{
    return model != nullptr && model->GetGroupOn();
}

void SpeakerNode::SendAllSettingsIfAddressed()
{
    if (busAddress != kNoAddress && model != nullptr)
        model->SendAllSettings();
}

bool SpeakerNode::GetLatency (double& seconds) const
{
    double modelLatency = 0.0;
    // The model's own figure goes first; the fixed values below, -0.3 ms and 0.1 ms, serve only
    // when it has none.
    if (model != nullptr && model->GetSystemLatency (modelLatency))
    {
        seconds = modelLatency;
        return true;
    }

    if (IsOneOf (modelText, { "K211A", "K212A" }) || IsQJMonitor())
    {
        seconds = -0.0003;
        return true;
    }
    if (IsOneOf (modelText, { "K214A", "K222CF" }))
    {
        seconds = 0.0001;
        return true;
    }
    // The caller's value is left unchanged, so it must look at the result before using it.
    return false;
}

bool SpeakerNode::CheckDbmFilter()
{
    if (model == nullptr)
    {
        Log ("In SpeakerNode.CheckDbmFilter(), device " + juce::String (serial) + " has no model");
        return dbmFilter;
    }
    // The current crossover is written back with the second argument set. Once that succeeds the
    // flag stays set and later calls send nothing; after a failure the next call tries again.
    if (! dbmFilter)
    {
        int crossover = 0;
        model->GetCrossover (crossover);
        if (model->SetCrossover (crossover, true))
            dbmFilter = true;
    }
    return dbmFilter;
}

bool SpeakerNode::HasStoredSwitch() const
{
    // Full names are compared, so each variant needs its own entry: K205A and K205B are both
    // listed, and a plain "K205" would not match.
    return IsOneOf (modelText, { "K222CF", "K222DF", "K232A", "QJK235A", "K233A", "K234A", "K226A", "K227A", "K228A",
                                 "K229A", "K211A", "K212A", "K214A", "K203A", "K204A", "K205A", "K205B", "K207A", "K208A",
                                 "K206A", "K216C", "K238A", "K217A", "K224A", "K209A", "K239B", "K239R", "K239" });
}

bool SpeakerNode::SupportsOptionalGain() const
{
    return IsOneOf (modelText, { "K205A", "K221A", "K222A", "K218A", "K218AC", "K220A", "K219A", "K238A", "K229A", "K230A",
                                 "K236A", "K237A", "K205B", "K206A" });
}

bool SpeakerNode::HasAnalogOutputHighPass() const
{
    return IsOneOf (modelText, { "K226A", "K227A", "K228A", "K229A" });
}

// ---- picture and indicators -------------------------------------------------------------

void SpeakerNode::UpdatePictureKey()
{
    // The type decides first, the model text only within it. With a type not named here and no
    // K236 or K237 in the model, the key stays as it was.
    const auto m = GetModel();
    const auto reportedType = GetType();
    if (reportedType == "9")
        pictureKey = "DK240";
    else if (reportedType == "1")
        pictureKey = m.contains ("K230") ? "xK230" : "SubwooferKSC";
    else if (reportedType == "2")
    {
        if (ContainsAny (m, { "K216", "K217", "K224", "K209" }))
            pictureKey = "xK224";
        else if (m.contains ("K238"))
            pictureKey = "K238";
        else if (m.contains ("K239"))
            pictureKey = "K239";
        else
            pictureKey = "TwowayKSA";
    }
    else if (reportedType == "3")
    {
        // The order matters, because the parts overlap: K222CF also contains "K222" and must be
        // caught here, while K222A passes on to ThreewayK222 below.
        if (ContainsAny (m, { "K222CF", "K222DF", "K223", "K219", "K220" }))
            pictureKey = "ThreewayK222CF";
        else if (m.contains ("K218"))
            pictureKey = "ThreewayK218";
        else if (m.contains ("K222"))
            pictureKey = "ThreewayK222";
        else if (ContainsAny (m, { "K217", "K218", "K219", "K220", "K221", "K222", "K223" }))
            pictureKey = "ThreewayKSB";
        else if (m.contains ("K214"))
            pictureKey = "ThreewayK214";
        else if (ContainsAny (m, { "K206", "K205", "K208", "K207" }))
            pictureKey = "ThreewayK205";
        else
            pictureKey = "TwowayKSA";
    }
    else if (reportedType == "4" || ContainsAny (m, { "K236", "K237" }))
        pictureKey = "woofersystem";
}

void SpeakerNode::SetImageState (const juce::String& state)
{
    // The state may not stay as given: "normal" outside the group turns into "groupoff" once its
    // indicators have been sent.
    imageState = state;
    UpdateState();
}

void SpeakerNode::UpdateState()
{
    if (model == nullptr)
        return;

    // This has to come before the indicators, whose table rows are chosen by the model's group
    // state.
    if (ring < 0)
        model->SetGroupOn (false);

    // A generation-2 device gets indicator requests only after its control state has been reported
    // ready; the others get them as soon as the model is online. When ParseStatusReply sees the
    // state change, it calls here again, which sends what was held back.
    if (model->IsOnline() && (controlState == kControlReady || ! HasGeneration2Model()))
        SendIndicatorsForImageState();

    UpdatePictureKey();
}

namespace
{
    // What a row asks of a flag: "any" ignores it, "no" wants it false and "yes" wants it true.
    enum class Need { any, no, yes };

    // The indicator bytes of one image state, first matching row wins.
    // groupOn: the model's Group_ON; ledOff: the node's LED-off flag set.
    struct IndicatorRow
    {
        const char* state;
        Need groupOn;
        Need ledOff;
        uint8_t bytes[2];
        // How many of the bytes are sent, in order; an unused second byte is zero and is not sent.
        int count;
        const char* stateAfter;    // nullptr: unchanged
    };

    // An unplaced node set to "normal" with its LED-off flag clear has its group off, so it gets
    // 0x07 and becomes "groupoff". The next UpdateState then matches that row and sends 0x05
    // followed by 0x07.
    const IndicatorRow kIndicatorRows[] = {
        { SpeakerNode::kImageNotPlaced,          Need::any, Need::any, { 0x07 },       1, nullptr },
        { SpeakerNode::kImageLayout,             Need::any, Need::any, { 0x05 },       1, nullptr },
        { SpeakerNode::kImageLayoutFlashing,     Need::any, Need::any, { 0x0D, 0x0C }, 2, nullptr },
        { SpeakerNode::kImageLayoutFlashingMute, Need::any, Need::any, { 0x0D },       1, nullptr },
        { SpeakerNode::kImageNormal,             Need::no,  Need::no,  { 0x07 },       1, SpeakerNode::kImageGroupOff },
        { SpeakerNode::kImageNormal,             Need::no,  Need::yes, { 0x09 },       1, SpeakerNode::kImageGroupOff },
        { SpeakerNode::kImageNormal,             Need::yes, Need::no,  { 0x04 },       1, nullptr },
        { SpeakerNode::kImageNormal,             Need::yes, Need::yes, { 0x08 },       1, nullptr },
        { SpeakerNode::kImageNormalFlashing,     Need::any, Need::any, { 0x0C },       1, nullptr },
        { SpeakerNode::kImageMuted,              Need::yes, Need::any, { 0x03 },       1, nullptr },
        { SpeakerNode::kImageSoloed,             Need::yes, Need::any, { 0x04 },       1, nullptr },
        { SpeakerNode::kImageInGroup,            Need::yes, Need::any, { 0x05 },       1, nullptr },
        { SpeakerNode::kImageInGroup,            Need::no,  Need::any, { 0x07 },       1, SpeakerNode::kImageGroupOff },
        { SpeakerNode::kImageInGroupFlashing,    Need::yes, Need::any, { 0x0D },       1, nullptr },
        { SpeakerNode::kImageInGroupFlashing,    Need::no,  Need::any, { 0x0F },       1, SpeakerNode::kImageGroupOffFlashing },
        { SpeakerNode::kImageGroupOff,           Need::any, Need::no,  { 0x05, 0x07 }, 2, nullptr },
        { SpeakerNode::kImageGroupOff,           Need::any, Need::yes, { 0x09 },       1, nullptr },
        { SpeakerNode::kImageGroupOffFlashing,   Need::any, Need::any, { 0x0F },       1, nullptr },
        { "",                                    Need::any, Need::any, { 0x07 },       1, nullptr },
    };

    bool Meets (Need need, bool value)
    {
        return need == Need::any || (need == Need::yes) == value;
    }
}

void SpeakerNode::SendIndicatorsForImageState()
{
    const bool groupOn = model->GetGroupOn();
    for (const auto& row : kIndicatorRows)
    {
        if (imageState != row.state || ! Meets (row.groupOn, groupOn) || ! Meets (row.ledOff, ledOff != 0))
            continue;

        for (int i = 0; i < row.count; ++i)
            SendIndicatorByte (row.bytes[i]);
        // Assigned directly, because SetImageState would call UpdateState and send indicators
        // again from within this call.
        if (row.stateAfter != nullptr)
            imageState = row.stateAfter;
        return;
    }
    // "muted" or "soloed" outside the group, and unknown states: nothing.
}

void SpeakerNode::SendIndicatorByte (uint8_t bits)
{
    // The lowest bit is inverted, as it means not audible: 0x04 is audible with bit 2, and 0x0D is
    // muted with bits 2 and 3.
    SendIndicatorBits ((bits & kIndicatorNotAudible) == 0, (bits & kIndicatorBit1) != 0,
                       (bits & kIndicatorBit2) != 0, (bits & kIndicatorBit3) != 0);
}

void SpeakerNode::SendIndicatorBits (bool audible, bool bit1, bool bit2, bool bit3)
{
    if (model == nullptr || ! model->IsOnline())
        return;

    if (IsOneOf (modelText, { kQJMonitorModel, "QJK235A" }))
    {
        // These models are muted through their level: -120 dB when not audible, otherwise the
        // model's own level. The three indicator bits are not used, and no bus address is needed.
        model->SetLevel (audible ? model->GetLevel() : kQJMutedLevelDb, true);
        return;
    }

    if (busAddress == kNoAddress || engine == nullptr)
        return;

    uint8_t bits = audible ? 0 : kIndicatorNotAudible;
    bits |= bit1 ? kIndicatorBit1 : 0;
    bits |= bit2 ? kIndicatorBit2 : 0;
    bits |= bit3 ? kIndicatorBit3 : 0;

    // A local message again: ParseStatusReply can lead here while it still refers to the reply in
    // the member.
    KNetMessage request;
    request.BeginRequest ((uint8_t) busAddress, kIndicatorCommand);
    request.request.AppendByte (bits);
    request.EndRequest();
    engine->Transact (request);
}

void SpeakerNode::SetInGroup (bool on)
{
    if (model == nullptr)
    {
        Log ("In SpeakerNode.SetInGroup(), device " + juce::String (serial) + " has no model");
        return;
    }
    // The group is set before UpdateState picks the indicator row by it. For a node without a
    // place, UpdateState switches it off again.
    model->SetGroupOn (on);
    // Switching on leaves the image state as it was, until SetImageState gives another one.
    if (! on)
        imageState = kImageGroupOff;
    UpdateState();
}
