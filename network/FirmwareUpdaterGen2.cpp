/*
 * Picks the embedded image that fits a device's descriptor and sends it to that device over the
 * bus. The checks all go through MatchImage; FindImage and CheckForUpdate store its texts under
 * stateLock, and Init reads them back to refuse a downgrade. Init binds target, engine, progress
 * and image; Run then claims the running flag, and RunBound sends the header, waits and uploads
 * the packets. One message object is refilled for the header and each packet. The image is pointed
 * to, not copied, so the data from the lookup must stay valid until Run returns.
 */
#include "FirmwareUpdaterGen2.h"

#include "KNetFrame.h"
#include "kesKNetEngine.h"
#include "resources/EmbeddedData.h"

#include <climits>

namespace
{
    // One row of the image table: the first row whose model (and hardware
    // key, where given) matches gives the current build and the image.
    struct ImageRow
    {
        const char* model;
        const char* hardwareKey;   // nullptr: any hardware
        int build;
        const char* image;         // nullptr: no image for this device
    };

    // Order matters where a model appears twice: the row for one hardware key has to stand before
    // the row for any hardware. The K202A row without an image ends the search for hw0_0_0, which
    // would otherwise get the 2831 image. K238A has no row for any hardware, so a third hardware
    // key finds nothing.
    constexpr ImageRow kImageTable[] {
        { "K201A", nullptr, 2831, "_K201A_sw1_4_5_2831_hw0_2_0_bin" },
        { "K202A", "hw0_0_0", 0, nullptr },
        { "K202A", nullptr, 2831, "_K202A_sw1_4_5_2831_hw0_2_0_bin" },
        { "K203A", nullptr, 2831, "_K203A_sw1_4_5_2831_hw0_0_0_bin" },
        { "K204A", nullptr, 2831, "_K204A_sw1_4_5_2831_hw0_0_0_bin" },
        { "K207A", nullptr, 4311, "_K207A_sw1_18_5_4311_hw0_1_0_bin" },
        { "K208A", nullptr, 4311, "_K208A_sw1_18_5_4311_hw0_0_0_bin" },
        { "K205B", nullptr, 4311, "_K205B_sw1_18_5_4311_hw0_0_0_bin" },
        { "K206A", nullptr, 4311, "_K206A_sw1_18_5_4311_hw0_0_0_bin" },
        { "K210A", nullptr, 2831, "_K210A_sw1_4_5_2831_hw0_0_0_bin" },
        { "K225A", nullptr, 2831, "_K225A_sw1_4_5_2831_hw0_0_0_bin" },
        { "K226A", nullptr, 2831, "_K226A_sw1_4_5_2831_hw0_0_0_bin" },
        { "K227A", nullptr, 2831, "_K227A_sw1_4_5_2831_hw0_1_0_bin" },
        { "K229A", nullptr, 2831, "_K229A_sw1_4_5_2831_hw0_0_0_bin" },
        { "K230A", "hw0_0_0", 22, "sw1_8_1_0022" },
        { "K230A", nullptr, 3645, "_K230A_sw1_12_2_3645_hw0_1_0_bin" },
        { "TQX Adapter", nullptr, 4167, "TQXAdapter_sw1_2_1_4167_hw0_0_0_bin" },
        { "K240A", nullptr, 2220, "sw1_0_1_2220" },
        { "K216C", nullptr, 2831, "_K216C_sw1_4_5_2831_hw0_0_0_bin" },
        { "K238A", "hw0_0_0", 2831, "sw1_4_5_2831" },
        { "K238A", "hw0_1_0", 3033, "K238A_sw1_4_8_3033_hw0_1_0_bin" },
        { "K236A", nullptr, 3645, "K236A_sw1_12_2_3645_hw0_1_0_bin" },
        { "K239B", nullptr, 2831, "_K239B_sw1_4_5_2831_hw0_0_0_bin" },
        { "K239R", nullptr, 2831, "_K239B_sw1_4_5_2831_hw0_0_0_bin" },
        { "K239", nullptr, 2831, "_K239B_sw1_4_5_2831_hw0_0_0_bin" },
    };

    constexpr int kDescriptorWords = 5;
    constexpr int kBuildFieldOfMicroVersion = 3;
    constexpr const char* kAdapterModelFirstWord = "TQX";
    constexpr const char* kAllZeroHardwareKey = "hw0000";
    constexpr const char* kZeroHardwareKey = "hw0_0_0";
    constexpr const char* kRefusedText = "Update refused by the device.";

    const ImageRow* FindRow (const juce::String& model, const juce::String& hardwareKey)
    {
        // Model and key are compared as whole strings, so "K239" does not match the "K239B" row.
        // The pointer returned refers to the constant table and stays valid.
        for (const auto& row : kImageTable)
            if (model == row.model && (row.hardwareKey == nullptr || hardwareKey == row.hardwareKey))
                return &row;
        return nullptr;
    }

    juce::String Unquoted (const juce::String& word)
    {
        // Quotes are removed only as a pair. The length test keeps a word that is a single quote
        // character from counting as both ends.
        return word.length() >= 2 && word.startsWithChar ('"') && word.endsWithChar ('"') ? word.unquoted() : word;
    }
}

FirmwareUpdaterGen2::FirmwareUpdaterGen2()
    : lookup (&EmbeddedData::GetNamedResource),
      message (std::make_unique<KNetMessage>())
{
}

FirmwareUpdaterGen2::~FirmwareUpdaterGen2() = default;

void FirmwareUpdaterGen2::SetImageLookup (ImageLookup newLookup)
{
    // An empty function brings back the embedded images, so lookup can be called without a test
    // elsewhere.
    lookup = newLookup ? std::move (newLookup) : ImageLookup (&EmbeddedData::GetNamedResource);
}

//==============================================================================
bool FirmwareUpdaterGen2::ParseDescriptor (const juce::String& descriptor, juce::String& model,
                                           juce::String& hardwareVersion, juce::String& build)
{
    juce::StringArray words;
    // Blanks inside double quotes do not split a word, but the quotes stay in the token and are
    // removed below.
    words.addTokens (descriptor, " ", "\"");
    if (words.size() < kDescriptorWords)
        return false;
    for (auto& w : words)
        w = Unquoted (w);

    if (words[0] == kAdapterModelFirstWord)
    {
        // The adapter's model has two words; its build is the last field of
        // the microcontroller version.
        model = words[0] + " " + words[1];
        // In "TQX Adapter T 0.0.0 1.2.1.4167 4167" this is "0.0.0", and the fourth field of the
        // next word gives build "4167". With fewer fields the build stays empty and later counts
        // as 0.
        hardwareVersion = words[3];
        juce::StringArray fields;
        fields.addTokens (words[4], ".", "");
        build = fields.size() > kBuildFieldOfMicroVersion ? fields[kBuildFieldOfMicroVersion] : juce::String();
        return true;
    }

    // In "K201A 2 0.2.0 1.4.5.2831 2831" the words at 0, 2 and 4 are the model, the hardware
    // version and the build.
    model = words[0];
    hardwareVersion = words[2];
    build = words[4];
    return true;
}

int FirmwareUpdaterGen2::BuildNumber (const juce::String& text) noexcept
{
    int64_t value = 0;
    // Stops at the first character that is not a digit: "2831b" gives 2831.
    for (auto p = text.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
    {
        value = value * 10 + (*p - '0');
        // Testing after every digit keeps the 64-bit value far from overflow. The capped result is
        // above every build in the table, so such a device counts as newer than its image.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return (int) value;
}

FirmwareUpdaterGen2::ImageMatch FirmwareUpdaterGen2::MatchImage (const juce::String& descriptor) const
{
    juce::String model, hardware, buildText;
    // The result can be ignored: for a descriptor that is too short the strings stay empty, no row
    // matches, and the status remains kNoUpdate.
    ParseDescriptor (descriptor, model, hardware, buildText);
    const int build = BuildNumber (buildText);

    // Brings the version into the form of the table's keys: "0.2.0" becomes "hw0_2_0".
    juce::String hardwareKey = "hw" + hardware.replaceCharacter ('.', '_');
    // A version written without dots, "0000", must reach the same rows as "0.0.0".
    if (hardwareKey == kAllZeroHardwareKey)
        hardwareKey = kZeroHardwareKey;

    ImageMatch match;
    match.status = kNoUpdate;
    if (const auto* row = FindRow (model, hardwareKey); row != nullptr && row->image != nullptr)
    {
        match.name = row->image;
        // Against an image of build 2831, a device with 2700 gets kUpdateAvailable, one with 2831
        // kUpToDate, and one with 3000 kNoUpdate with the image noted as older. A device without a
        // build number counts as 0 and is offered the image.
        match.status = build < row->build ? kUpdateAvailable : build == row->build ? kUpToDate : kNoUpdate;
        if (build > row->build)
            match.olderThanDevice = match.name;

        int size = 0;
        match.found = lookup (row->image, size) != nullptr && size > 0;
        // A row whose image is not embedded must not offer an update. The name stays set, so
        // FindImage can still pass it on while returning false.
        if (! match.found)
            match.status = kNoUpdate;
    }
    return match;
}

// Works from the text alone. kUpToDate and kNoUpdate differ only in the final full stop, so
// changing either text can merge the two results.
int FirmwareUpdaterGen2::CheckResultOf (const juce::String& status) noexcept
{
    if (status == kUpdateAvailable)
        return kCheckUpdateAvailable;
    if (status == kUpToDate)
        return kCheckUpToDate;
    return kCheckNoImage;
}

bool FirmwareUpdaterGen2::FindImage (const juce::String& descriptor, juce::String& name)
{
    const auto match = MatchImage (descriptor);
    // Without a table row that has an image, the caller's name is left as it was.
    if (match.name.isNotEmpty())
        name = match.name;

    // Taken only after the matching, so the lookup never runs under the lock. Both texts change
    // together, so Init cannot pair one device's status with another's image.
    std::lock_guard<std::mutex> g (stateLock);
    statusText = match.status;
    imageOlderThanDevice = match.olderThanDevice;
    return match.found;
}

int FirmwareUpdaterGen2::CheckResultFor (const juce::String& descriptor) const
{
    return CheckResultOf (MatchImage (descriptor).status);
}

int FirmwareUpdaterGen2::CheckForUpdate (const juce::String& descriptor, juce::String& status)
{
    {
        // The inner block frees the lock before FindImage takes it again; std::mutex is not
        // recursive, so holding it would deadlock. As FindImage also stores the older image's
        // name, this check affects the next Init.
        std::lock_guard<std::mutex> g (stateLock);
        statusText = kUpToDate;
    }
    juce::String name;
    FindImage (descriptor, name);
    status = GetStatusText();
    return CheckResultOf (status);
}

juce::String FirmwareUpdaterGen2::GetStatusText() const
{
    std::lock_guard<std::mutex> g (stateLock);
    return statusText;
}

//==============================================================================
bool FirmwareUpdaterGen2::Init (AddressSource target, const juce::String& name, kesKNetEngine* engineToUse,
                                FirmwareUpdateProgress* progressToUse)
{
    // Run reads the bound pointers and the image without a lock, so they must not change while it
    // works.
    if (running.load())
    {
        juce::Logger::writeToLog ("In FirmwareUpdaterGen2.Init(), an update is running: not bound again");
        return false;
    }

    progress = progressToUse;
    engine = engineToUse;
    targetAddress = std::move (target);

    // OpenImage clears the old image first, so after a failure here Run finds nothing to send,
    // although target and engine are already replaced.
    if (! OpenImage (name))
        return false;

    juce::String olderThanDevice;
    {
        std::lock_guard<std::mutex> g (stateLock);
        olderThanDevice = imageOlderThanDevice;
    }
    juce::String refusal;
    // The refusal goes by name: it applies to the image that the latest FindImage or
    // CheckForUpdate found older than the device's firmware. Init itself compares no builds.
    if (name == olderThanDevice)
        refusal = "the device runs newer firmware than " + name + ": not flashed";
    else if (engine == nullptr || ! targetAddress)
        refusal = "no bus master or no target";

    if (refusal.isEmpty())
        return true;

    // A Run after a refused Init must find nothing to send.
    imageData = nullptr;
    imageSize = 0;
    imageChecksum = 0;
    juce::Logger::writeToLog ("In FirmwareUpdaterGen2.Init(), " + refusal);
    return false;
}

bool FirmwareUpdaterGen2::OpenImage (const juce::String& name)
{
    // Cleared before the lookup, so that a failed call cannot leave the previous image bound.
    imageData = nullptr;
    imageSize = 0;
    imageChecksum = 0;
    imageName = name;

    int size = 0;
    const char* data = lookup (name.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
    {
        juce::Logger::writeToLog ("In FirmwareUpdaterGen2.OpenImage(), no firmware image named " + name);
        return false;
    }

    // Unsigned bytes matter for the checksum: 0xFF has to add 255, not -1.
    imageData = reinterpret_cast<const uint8_t*> (data);
    imageSize = size;
    imageChecksum = Checksum (imageData, imageSize);
    return true;
}

//==============================================================================
bool FirmwareUpdaterGen2::Run()
{
    // The exchange tests and sets in one step, so of two simultaneous callers only one goes on.
    if (running.exchange (true))
    {
        juce::Logger::writeToLog ("In FirmwareUpdaterGen2.Run(), an update is already running");
        return false;
    }
    // RunBound has several early returns; keeping it separate lets each of them pass the one reset
    // of the flag below.
    const bool completed = RunBound();
    running = false;
    return completed;
}

bool FirmwareUpdaterGen2::RunBound()
{
    if (engine == nullptr || imageData == nullptr || imageSize <= 0 || ! targetAddress)
    {
        juce::Logger::writeToLog ("In FirmwareUpdaterGen2.Run(), no image bound: nothing sent");
        return false;
    }
    // The only place where a cancel is asked for; once the header is out, the upload runs to its
    // end or to a refusal.
    if (progress != nullptr && progress->ShouldCancel())
    {
        juce::Logger::writeToLog ("In FirmwareUpdaterGen2.Run(), cancelled before the update began: nothing sent");
        return false;
    }

    juce::Logger::writeToLog (juce::String::formatted ("\tUpdating firmware at address %d with ", TargetAddress()) + imageName
                              + juce::String::formatted (" (%d bytes)", imageSize));

    // From here on the device knows an image is coming: a cancel is not
    // honoured, because a half-written image is worse than a late stop.
    const bool accepted = SendHeader();
    // Reported before the result is looked at, so that after a refusal the failure text is the
    // last one shown.
    Report (kProgressInitializing, "Initializing...");
    if (! accepted)
    {
        ReportFailure (juce::String::formatted ("In FirmwareUpdaterGen2.Run(), the device at address %d refused the image header",
                                                TargetAddress()));
        return false;
    }

    engine->GetClock().SleepMs (kPreparationPauseMs);
    return WaitAndUpload();
}

int FirmwareUpdaterGen2::TargetAddress() const
{
    // Asks the source anew at each call, so two calls may give different addresses. Code that
    // checks an address and then sends to it must keep one copy.
    return targetAddress ? targetAddress() : 0;
}

bool FirmwareUpdaterGen2::IsSingleDevice (int address) const noexcept
{
    // Never a broadcast or the unaddressed devices: one image, one device.
    return address >= KNetFrame::kAdapterAddress && address <= KNetFrame::kLastSpeakerAddress;
}

void FirmwareUpdaterGen2::Report (double fraction, const juce::String& text) const
{
    if (progress == nullptr)
        return;
    progress->SetProgress (fraction);
    // An empty text moves the progress and leaves the earlier message standing.
    if (text.isNotEmpty())
        progress->SetStatusMessage (text);
}

void FirmwareUpdaterGen2::ReportFailure (const juce::String& logLine) const
{
    juce::Logger::writeToLog (logLine);
    if (progress != nullptr)
        progress->SetStatusMessage (kRefusedText);
}

bool FirmwareUpdaterGen2::SendHeader()
{
    // Read once, so the address that was checked is the one the header goes to.
    const int address = TargetAddress();
    if (engine == nullptr || ! IsSingleDevice (address))
        return false;

    // The payload is selector, stage, four bytes of size, four of checksum and four reserved
    // zeros.
    message->BeginRequest ((uint8_t) address, kServiceCommand);
    auto& request = message->request;
    request.AppendByte (kFirmwareSelector);
    request.AppendByte (kHeaderStage);
    // Highest byte first: a size of 70000 (0x11170) goes out as 00 01 11 70. The checksum below
    // uses the same order.
    for (int shift = 24; shift >= 0; shift -= 8)
        request.AppendByte ((uint8_t) ((uint32_t) imageSize >> shift));
    for (int shift = 24; shift >= 0; shift -= 8)
        request.AppendByte ((uint8_t) (imageChecksum >> shift));
    for (int i = 0; i < kHeaderReservedBytes; ++i)
        request.AppendByte (0x00);
    message->EndRequest();

    engine->Transact (*message);
    // The outcome is read from the message itself, which Transact was given to work on.
    return message->IsAccepted();
}

bool FirmwareUpdaterGen2::WaitAndUpload()
{
    if (engine == nullptr)
        return false;

    // The loudspeakers are kept listening while the target prepares; the
    // adapter is the link itself and needs no broadcast.
    for (int round = 0; round < kWaitRounds; ++round)
    {
        // Seven rounds of 1000 ms make a wait of about seven seconds, on top of the pause in
        // RunBound.
        engine->GetClock().SleepMs (kWaitRoundMs);
        if (TargetAddress() > KNetFrame::kAdapterAddress)
            engine->BroadcastCommand04();
    }

    Report (kProgressUploading, "Uploading...");
    if (! SendData())
        return false;
    Report (kProgressFlashing, "Flashing...");
    // True means that every packet was accepted; the device is not asked whether the flashing
    // itself succeeded.
    return true;
}

bool FirmwareUpdaterGen2::SendData()
{
    if (engine == nullptr || imageData == nullptr)
        return false;

    // Counts image bytes, not escaped ones, so that it can index the image and measure progress.
    int offset = 0;
    while (offset < imageSize)
    {
        const int address = TargetAddress();
        // Checked for every packet, because the target's address may change or be lost during the
        // upload.
        if (! IsSingleDevice (address))
        {
            ReportFailure (juce::String::formatted ("In FirmwareUpdaterGen2.SendData(), the target lost its address at byte %d of %d",
                                                    offset, imageSize));
            return false;
        }

        const int taken = FillDataPacket (*message, (uint8_t) address, imageData + offset, imageSize - offset);
        engine->Transact (*message);
        // There is no retry: the first refused packet ends the upload.
        if (! message->IsAccepted())
        {
            ReportFailure (juce::String::formatted ("In FirmwareUpdaterGen2.SendData(), the device at address %d refused the packet at byte %d of %d",
                                                    address, offset, imageSize));
            return false;
        }
        // At least one byte was taken, since some remained, so the loop always advances.
        offset += taken;

        // Runs from 0.3 to 0.8 with the bytes sent; halfway it is 0.3 + 0.5 * 0.5 = 0.55. The
        // double factor comes first, so the division is not an integer one.
        if (progress != nullptr)
            progress->SetProgress (kProgressUploading + (kProgressFlashing - kProgressUploading) * offset / imageSize);
    }
    return true;
}

//==============================================================================
int FirmwareUpdaterGen2::FillDataPacket (KNetMessage& msg, uint8_t address, const uint8_t* data, int remaining) noexcept
{
    msg.BeginRequest (address, kServiceCommand);
    msg.request.AppendByte (kFirmwareSelector);
    msg.request.AppendByte (kDataStage);

    int taken = 0;
    int escapedBytes = 0;
    // The limit is tested before a byte is added, so an escaped byte taken at 114 brings the count
    // to 116. A full packet thus holds 115 plain bytes, or 58 when each one is escaped.
    while (taken < remaining && escapedBytes < kMaxEscapedPacketBytes)
    {
        const uint8_t b = data[taken++];
        msg.request.AppendByte (b);
        // Only the count allows for escaping here; the byte is appended once, as it is.
        escapedBytes += (b == KNetFrame::kEscape || b == KNetFrame::kEndFlag) ? 2 : 1;
    }
    msg.EndRequest();
    return taken;
}

uint32_t FirmwareUpdaterGen2::Checksum (const uint8_t* data, int size) noexcept
{
    // Unsigned, so the sum wraps modulo 2^32 by the rules of the language. The bytes FF 02 give
    // 257; a size of 0 gives 0.
    uint32_t sum = 0;
    for (int i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}
