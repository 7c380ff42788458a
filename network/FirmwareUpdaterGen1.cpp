/*
 * Picks the image that fits a loudspeaker, parses it into flashImage and writes it to the
 * loudspeaker over the bus, one request at a time. Init must succeed before Run, whose RunStages
 * calls the stages in an order they depend on. The stages build their requests in one shared
 * message, so they cannot overlap. storedSettings holds what this run read, while
 * unrestoredSettings survives Init and carries settings over to a later run. Before the
 * application area is erased a failure has nothing to put back; after that, the settings are
 * either restored or kept.
 */
#include "FirmwareUpdaterGen1.h"

#include "FirmwareUpdaterGen1Hex.h"
#include "KNetServiceCommandBuilder.h"
#include "SpeakerNode.h"
#include "kesKNetEngine.h"
#include "resources/EmbeddedData.h"

#include <algorithm>

namespace
{
    // A row of the image table: the first row whose key the descriptor
    // contains decides. Rows with digits choose by the fourth character of
    // the DSP version; a row without digits fits any.
    struct ImageRow
    {
        // The blank after the model name matters: it keeps "K222A 3 0014" from matching a K222AC
        // descriptor.
        const char* key;
        const char* digits;                  // nullptr: any DSP version
        std::array<const char*, 3> images;   // one per digit, or images[0] for any
    };

    const ImageRow kImageTable[] {
        { "K211A 2 0008", nullptr, { "_K211A_2_0008_0300_0300_bin" } },
        { "K212A 2 0008", "01", { "_K212A_2_0008_0300_0300_bin", "_K212A_2_0008_0300_0301_bin" } },
        { "K214A 3 0010", "012", { "_K214A_3_0010_0300_0300_bin", "_K214A_3_0010_0300_0301_bin", "_K214A_3_0010_0300_0302_bin" } },
        { "K222CF 3 0010", "01", { "_K222CF_3_0010_0300_0300_bin", "_K222CF_3_0010_0300_0301_bin" } },
        { "K205A 3 0013", nullptr, { "_K205A_3_0013_0300_0300_bin" } },
        { "K205A 3 0015", nullptr, { "_K205A_3_0015_0300_0300_bin" } },
        { "K221A 3 0014", nullptr, { "_K221A_3_0014_0300_0300_bin" } },
        { "K221A 3 0016", nullptr, { "_K221A_3_0016_0300_0300_bin" } },
        { "K222A 3 0014", nullptr, { "_K222A_3_0014_0300_0300_bin" } },
        { "K222A 3 0016", nullptr, { "_K222A_3_0016_0300_0300_bin" } },
        { "K222AC 3 0014", nullptr, { "_K222A_3_0014_0300_0300_bin" } },   // runs the K222A image
        { "K222AC 3 0016", nullptr, { "_K222AC_3_0016_0300_0300_bin" } },
        { "K222DF 3 0014", nullptr, { "_K222DF_3_0014_0300_0300_bin" } },
        { "K222DF 3 0016", nullptr, { "_K222DF_3_0016_0300_0300_bin" } },
        { "K218A 3 0014", nullptr, { "_K218A_3_0014_0300_0300_bin" } },
        { "K218AC 3 0014", nullptr, { "_K218AC_3_0014_0300_0300_bin" } },
        { "K220A 3 0014", nullptr, { "_K220A_3_0014_0300_0300_bin" } },
    };

    constexpr int kDescriptorParts = 5;
    constexpr int kDspVersionPart = 4;
    constexpr int kDigitOfDspVersion = 3;

    // Ten blocks of 50 bytes make 500 and an eleventh carries the last 12 of the 512-byte sector.
    // A change of sector or block size must change this count too.
    constexpr int kHandlerBlocks = 11;
    // 1024 / 32 = 32 blocks, which fill the first half of storedSettings; the second half stays
    // 0xFF.
    constexpr int kSettingsBlocks = FirmwareUpdaterGen1::kSavedSettingsBytes / FirmwareUpdaterGen1::kSettingsBlockBytes;
    // Two bytes come before the data in a reply and three after it. ReadBlock's length check rests
    // on both numbers.
    constexpr int kReplyDataIndex = 2;
    constexpr int kReplyTrailerBytes = 3;

    // The descriptor's parts, split at every blank (two blanks make an empty part).
    juce::StringArray SplitAtBlanks (const juce::String& text)
    {
        juce::StringArray parts;
        int from = 0;
        for (;;)
        {
            // The last part runs to the end of the text, so an empty text gives one empty part and
            // a trailing blank adds another.
            const int at = text.indexOfChar (from, ' ');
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

    juce::String Hex (int flashAddress)
    {
        // 0x3C00 becomes "003C00", six digits for the three address bytes a request carries.
        return juce::String::toHexString (flashAddress).paddedLeft ('0', 6).toUpperCase();
    }
}

FirmwareUpdaterGen1::FirmwareUpdaterGen1()
    : lookup (&EmbeddedData::GetNamedResource),
      message (std::make_unique<KNetMessage>())
{
    // Bytes that neither a read nor a parse fills in stay 0xFF.
    storedSettings.fill (0xFF);
    flashImage.fill (0xFF);
}

FirmwareUpdaterGen1::~FirmwareUpdaterGen1() = default;

void FirmwareUpdaterGen1::SetImageLookup (ImageLookup newLookup)
{
    // An empty function brings the embedded images back, so lookup can be called without a check.
    lookup = newLookup ? std::move (newLookup) : ImageLookup (&EmbeddedData::GetNamedResource);
}

// ---- image --------------------------------------------------------------------------------------

bool FirmwareUpdaterGen1::ChooseImage (const juce::String& descriptor, juce::String& name)
{
    // The table keys are upper case, so the descriptor is raised to match in whatever case it
    // arrives.
    const auto upper = descriptor.toUpperCase();
    const auto parts = SplitAtBlanks (upper);
    if (parts.size() != kDescriptorParts)
        return false;

    // For "K212A 2 0008 0300 0301" the part is "0301" and the digit '1'. A version shorter than
    // four characters gives 0, which a row with digits refuses.
    const auto dspVersion = parts[kDspVersionPart];
    const juce::juce_wchar digit = dspVersion.length() > kDigitOfDspVersion ? dspVersion[kDigitOfDspVersion] : 0;

    for (const auto& row : kImageTable)
    {
        if (! upper.contains (row.key))
            continue;
        if (row.digits == nullptr)
        {
            name = row.images[0];
            return true;
        }
        // The digit's position is the image's index: '1' in "01" is at 1 and picks the second
        // image. An unlisted digit ends the search with false; later rows are not tried.
        const int at = digit == 0 ? -1 : juce::String (row.digits).indexOfChar (digit);
        if (at < 0)
            return false;
        name = row.images[(size_t) at];
        return true;
    }
    return false;
}

bool FirmwareUpdaterGen1::ImageExists (const juce::String& name) const
{
    int size = 0;
    return lookup (name.toRawUTF8(), size) != nullptr && size > 0;
}

bool FirmwareUpdaterGen1::OpenImage (const juce::String& name)
{
    // The previous image is dropped before the lookup, so after a failed open imageLoaded is false
    // and RunStages sends nothing.
    imageStream.reset();
    imageLoaded = false;
    imageName = name;

    int size = 0;
    const char* data = lookup (name.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
    {
        Log ("In FirmwareUpdaterGen1.OpenImage(), no firmware image named " + name);
        return false;
    }
    // The stream reads the looked-up bytes in place, so they must stay valid as long as the stream
    // is used.
    imageStream = std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false);
    return true;
}

bool FirmwareUpdaterGen1::LoadHexImage()
{
    imageLoaded = false;
    if (imageStream == nullptr)
    {
        failed = true;
        return false;
    }

    // Descrambling works in place, so it gets a copy and the embedded bytes stay as they are.
    // Going back to position 0 lets the same open image be loaded again.
    juce::MemoryBlock bytes;
    imageStream->setPosition (0);
    imageStream->readIntoMemoryBlock (bytes);
    auto* data = static_cast<uint8_t*> (bytes.getData());
    Utils::DescrambleFirmwareHex (data, bytes.getSize());

    // Parsing goes into a separate array, so a HEX file that breaks off halfway leaves the earlier
    // flashImage untouched.
    std::array<uint8_t, kFlashImageBytes> parsed;
    parsed.fill (0xFF);
    hexError = FirmwareUpdaterGen1Hex::Parse (data, bytes.getSize() / 2, parsed.data());
    if (hexError != FirmwareUpdaterGen1Hex::kOk)
    {
        Log ("In FirmwareUpdaterGen1.LoadHexImage(), image " + imageName + " does not parse (error "
             + juce::String (hexError) + ": " + FirmwareUpdaterGen1Hex::Describe (hexError) + ")");
        failed = true;
        return false;
    }
    flashImage = parsed;
    imageLoaded = true;
    return true;
}

bool FirmwareUpdaterGen1::Init (SpeakerNode* nodeToUpdate, const juce::String& name, kesKNetEngine* engineToUse,
                                FirmwareUpdateProgress* progress)
{
    // Rebinding during a run would swap the node, engine and image under the stages, so it is
    // refused and nothing changes.
    if (running.load())
    {
        Log ("In FirmwareUpdaterGen1.Init(), an update is running: not bound again");
        return false;
    }
    node = nodeToUpdate;
    engine = engineToUse;
    window = progress;
    failed = false;
    // Only this run's buffer is cleared. unrestoredSettings is left alone, because a retry goes
    // through Init and still needs it.
    storedSettings.fill (0xFF);
    return OpenImage (name) && LoadHexImage();
}

void FirmwareUpdaterGen1::SetBarcodeText (const juce::String& text)
{
    barcodeText = text;
}

// ---- status ---------------------------------------------------------------------------------------

juce::String FirmwareUpdaterGen1::GetStatusText() const
{
    std::lock_guard<std::mutex> g (statusLock);
    return statusText;
}

void FirmwareUpdaterGen1::SetStatus (const juce::String& text, bool show)
{
    {
        // The lock covers only the text and is released before the window is called, so a window
        // that calls GetStatusText in response does not deadlock.
        std::lock_guard<std::mutex> g (statusLock);
        statusText = text;
    }
    if (show && window != nullptr)
        window->SetStatusMessage (text);
}

void FirmwareUpdaterGen1::SetProgress (double fraction)
{
    if (window != nullptr)
        window->SetProgress (fraction);
}

bool FirmwareUpdaterGen1::CancelRequested() const
{
    // Without a window there is nobody to cancel, and the run goes on to its end or a failure.
    return window != nullptr && window->ShouldCancel();
}

// ---- requests -------------------------------------------------------------------------------------

int FirmwareUpdaterGen1::Address() const
{
    // Asked anew for each request, because the loudspeaker may come back from its restart under
    // another address. 0 means it has none.
    return node != nullptr ? node->GetAddress() : 0;
}

bool FirmwareUpdaterGen1::Transact()
{
    // The reply lands in the same message object, so it must be used before the next request is
    // built.
    engine->Transact (*message);
    return message->IsAccepted();
}

void FirmwareUpdaterGen1::Broadcast04()
{
    engine->BroadcastCommand04();
}

void FirmwareUpdaterGen1::SendUnanswered (uint8_t command)
{
    // Whether the request was accepted is not looked at, so the caller learns nothing of its
    // outcome. WaitForNode is what shows that the loudspeaker returned after
    // kUpdateSoftwareCommand.
    message->BeginRequest ((uint8_t) Address(), command);
    message->EndRequest();
    engine->Transact (*message);
}

void FirmwareUpdaterGen1::Refused (const char* stage, const juce::String& what)
{
    // Sets the flag that HasFailed reports but not the status text; RunStages sets that when it
    // sees the stage return false.
    failed = true;
    Log (juce::String ("In FirmwareUpdaterGen1.") + stage + "(), " + what);
}

bool FirmwareUpdaterGen1::StartStage (const char* stage)
{
    // The stages are public and can be called without Run, so each one checks its binding before
    // it touches the engine.
    if (node == nullptr || engine == nullptr || Address() == 0)
    {
        Refused (stage, "the loudspeaker has no bus address");
        return false;
    }
    return true;
}

bool FirmwareUpdaterGen1::EraseSector (const char* stage, int flashAddress)
{
    // The address goes out as high, middle and low byte, the low one fixed at 0: 0x7600 is sent as
    // 00 76 00. Callers pass the start of a sector.
    KNetServiceCommandBuilder::EraseSector (*message, (uint8_t) Address(), (uint8_t) (flashAddress >> 16),
                                            (uint8_t) (flashAddress >> 8), 0x00);
    if (Transact())
        return true;
    Refused (stage, "erasing sector " + Hex (flashAddress) + " was refused");
    return false;
}

bool FirmwareUpdaterGen1::WriteBlock (const char* stage, int flashAddress, const uint8_t* data, int count)
{
    // Here the low byte counts too: the second block of the application area, 0x4032, is sent as
    // 00 40 32.
    KNetServiceCommandBuilder::WriteBlock (*message, (uint8_t) Address(), (uint8_t) (flashAddress >> 16),
                                           (uint8_t) (flashAddress >> 8), (uint8_t) flashAddress, data, count);
    if (Transact())
        return true;
    Refused (stage, juce::String::formatted ("writing %d bytes at ", count) + Hex (flashAddress) + " was refused");
    return false;
}

bool FirmwareUpdaterGen1::ReadBlock (const char* stage, int flashAddress, int count, uint8_t* into)
{
    KNetServiceCommandBuilder::ReadMemory (*message, (uint8_t) Address(), (uint8_t) (flashAddress >> 16),
                                           (uint8_t) (flashAddress >> 8), (uint8_t) flashAddress, (uint8_t) count);
    if (! Transact())
    {
        Refused (stage, juce::String::formatted ("reading %d bytes at ", count) + Hex (flashAddress) + " was refused");
        return false;
    }
    const auto& r = message->response;
    // An accepted reply can still be too short. For 32 bytes the length must be at least 2 + 32 +
    // 3 = 37, otherwise the copy below would take bytes that are not data.
    if (r.length - kReplyTrailerBytes < kReplyDataIndex + count)
    {
        Refused (stage, juce::String::formatted ("reading %d bytes at ", count) + Hex (flashAddress)
                        + juce::String::formatted (" brought a reply of %d bytes", r.length));
        return false;
    }
    // With a null target the reply must still be accepted and long enough; only its bytes are
    // dropped.
    if (into != nullptr)
        std::copy_n (r.data.begin() + kReplyDataIndex, count, into);
    return true;
}

// ---- stages ---------------------------------------------------------------------------------------

bool FirmwareUpdaterGen1::EraseHandlerSector()
{
    if (! StartStage ("EraseHandlerSector"))
        return false;
    uint8_t mark = 0;
    return EraseSector ("EraseHandlerSector", kHandlerSector)
        && ReadBlock ("EraseHandlerSector", kUpdateMarkAddress, 1, &mark);
}

bool FirmwareUpdaterGen1::WriteHandlerSector()
{
    if (! StartStage ("WriteHandlerSector"))
        return false;

    bool same = true;
    for (int block = 0; block < kHandlerBlocks; ++block)
    {
        const int offset = block * kHandlerBlockBytes;
        // The last block starts at offset 500 and is cut to 12 bytes, so the write stays inside
        // the sector.
        const int count = std::min (kHandlerBlockBytes, kSectorBytes - offset);
        const uint8_t* expected = flashImage.data() + kHandlerSector + offset;
        std::array<uint8_t, kHandlerBlockBytes> back {};
        if (! WriteBlock ("WriteHandlerSector", kHandlerSector + offset, expected, count)
            || ! ReadBlock ("WriteHandlerSector", kHandlerSector + offset, count, back.data()))
            return false;
        // A difference is noted, and the remaining blocks are still written.
        if (! std::equal (back.begin(), back.begin() + count, expected))
        {
            Refused ("WriteHandlerSector", "the block at " + Hex (kHandlerSector + offset) + " reads back different bytes");
            same = false;
        }
    }
    return same;
}

bool FirmwareUpdaterGen1::ReadStoredSettings()
{
    if (! StartStage ("ReadStoredSettings"))
        return false;
    for (int block = 0; block < kSettingsBlocks; ++block)
    {
        const int offset = block * kSettingsBlockBytes;
        // Must run before EraseApplication: the settings at 7600..79FF lie inside the area that
        // stage erases.
        if (! ReadBlock ("ReadStoredSettings", kStoredSettingsAddress + offset, kSettingsBlockBytes, storedSettings.data() + offset))
            return false;
    }
    return true;
}

bool FirmwareUpdaterGen1::InvalidateApplication()
{
    // One byte at 7BFF marks the application. It is cleared before the erase, so an update that
    // breaks off does not leave the old mark standing.
    return StartStage ("InvalidateApplication")
        && WriteBlock ("InvalidateApplication", kValidityAddress, &kApplicationInvalid, 1);
}

bool FirmwareUpdaterGen1::EraseApplication()
{
    if (! StartStage ("EraseApplication"))
        return false;
    // The last sector is included: 4000 to 7C00 in steps of 200 hex makes 31 sectors, the last of
    // them just past the 3C00 bytes that WritePart fills.
    for (int sector = kApplicationStart; sector <= kApplicationLastSector; sector += kSectorBytes)
        if (! EraseSector ("EraseApplication", sector))
            return false;
    return true;
}

bool FirmwareUpdaterGen1::WritePart (const char* stage, int imageOffset)
{
    if (! StartStage (stage))
        return false;
    // 15360 bytes in blocks of 50 make 307 full blocks and one of 10. They cover 4000..7BFF and so
    // the settings sectors as well, which is why those are erased again before the settings go
    // back.
    for (int offset = 0; offset < kApplicationBytes; offset += kImageBlockBytes)
    {
        const int count = std::min (kImageBlockBytes, kApplicationBytes - offset);
        if (! WriteBlock (stage, kApplicationStart + offset, flashImage.data() + imageOffset + offset, count))
            return false;
    }
    return true;
}

bool FirmwareUpdaterGen1::WriteMicroImage()
{
    // Image byte 0100 lands at flash address 4100: this part is only staged there, until
    // kUpdateSoftwareCommand has it installed.
    return WritePart ("WriteMicroImage", 0);
}

bool FirmwareUpdaterGen1::WriteDspImage()
{
    // The DSP part keeps its own addresses, image byte 4100 going to flash 4100. It reuses the
    // area of the staged part, so that one must be installed first.
    return WritePart ("WriteDspImage", kApplicationStart);
}

bool FirmwareUpdaterGen1::ConfirmUpdate()
{
    // What is read back is not compared: the loudspeaker's own check decides.
    return StartStage ("ConfirmUpdate")
        && WriteBlock ("ConfirmUpdate", kValidityAddress, &kApplicationValid, 1)
        && ReadBlock ("ConfirmUpdate", kValidityAddress, 1, nullptr)
        && WriteBlock ("ConfirmUpdate", kUpdateMarkAddress, &kUpdateMark, 1)
        && ReadBlock ("ConfirmUpdate", kValidityAddress, 1, nullptr);
}

bool FirmwareUpdaterGen1::WriteBarcode()
{
    if (! StartStage ("WriteBarcode"))
        return false;
    if (barcodeText.isEmpty())
    {
        // Writing an empty one would erase the barcode the loudspeaker has.
        Log ("In FirmwareUpdaterGen1.WriteBarcode(), no barcode known: the loudspeaker keeps its own");
        return true;
    }
    // The limit applies to UTF-8 bytes, not characters, so a text with non-ASCII characters
    // reaches it sooner.
    const auto bytes = barcodeText.toStdString();
    if ((int) bytes.size() > KNetServiceCommandBuilder::kMaxNameBytes)
    {
        Refused ("WriteBarcode", juce::String::formatted ("a barcode of %d bytes does not fit one request", (int) bytes.size()));
        return false;
    }
    KNetServiceCommandBuilder::WriteName (*message, (uint8_t) Address(), bytes.data(), (int) bytes.size());
    if (Transact())
        return true;
    Refused ("WriteBarcode", "writing the barcode was refused");
    return false;
}

bool FirmwareUpdaterGen1::EraseStoredSettings()
{
    // Two sectors of 512 bytes, at 7600 and 7800, hold exactly the 1024 saved bytes.
    return StartStage ("EraseStoredSettings")
        && EraseSector ("EraseStoredSettings", kStoredSettingsAddress)
        && EraseSector ("EraseStoredSettings", kStoredSettingsAddress + kSectorBytes);
}

bool FirmwareUpdaterGen1::WriteStoredSettings()
{
    if (! StartStage ("WriteStoredSettings"))
        return false;
    for (int block = 0; block < kSettingsBlocks; ++block)
    {
        const int offset = block * kSettingsBlockBytes;
        if (! WriteBlock ("WriteStoredSettings", kStoredSettingsAddress + offset, storedSettings.data() + offset, kSettingsBlockBytes))
            return false;
    }
    return true;
}

// ---- the run --------------------------------------------------------------------------------------

bool FirmwareUpdaterGen1::Run()
{
    // The exchange tests and sets in one step, so of two simultaneous callers only one starts. The
    // other leaves without clearing the flag, which belongs to the first.
    if (running.exchange (true))
    {
        Log ("In FirmwareUpdaterGen1.Run(), an update is already running");
        return false;
    }
    const bool completed = RunStages();
    running = false;
    return completed;
}

bool FirmwareUpdaterGen1::Fail (const juce::String& why)
{
    // Meant for exits where the loudspeaker's settings are still in flash or already back; it
    // restores nothing.
    failed = true;
    Log ("In FirmwareUpdaterGen1.Run(), " + why);
    SetStatus (kUpdateFailed, true);
    return false;
}

bool FirmwareUpdaterGen1::RestoreSettings()
{
    // The write is skipped if the erase fails. The kept copy is dropped only after both succeed,
    // so a failed attempt can be repeated by the next run.
    const bool restored = EraseStoredSettings() && WriteStoredSettings();
    if (restored)
    {
        unrestoredSettings.reset();
        return true;
    }
    Log ("In FirmwareUpdaterGen1.RestoreSettings(), the stored settings of loudspeaker "
         + juce::String (node != nullptr ? node->GetSerial() : 0) + " could not be written back; they are kept for the next update");
    return false;
}

bool FirmwareUpdaterGen1::FailAfterErase (const juce::String& why)
{
    failed = true;
    Log ("In FirmwareUpdaterGen1.Run(), " + why);
    // The stored settings went with the application area: they go back
    // before the run ends, whatever ended it.
    if (keepSettings && Address() != 0)
    {
        SetStatus ("Restoring stored settings...", true);
        RestoreSettings();
    }
    // The final status is set after the restore, whose own text would otherwise remain as the last
    // one shown.
    failed = true;
    SetStatus (kUpdateFailed, true);
    return false;
}

bool FirmwareUpdaterGen1::WaitForNode()
{
    auto& clock = engine->GetClock();
    const double start = clock.NowMs();
    const auto serial = node->GetSerial();

    while (node->GetAddress() == 0)
    {
        if (CancelRequested())
        {
            Log ("In FirmwareUpdaterGen1.WaitForNode(), cancelled while waiting for loudspeaker " + juce::String (serial));
            return false;
        }
        // The limit is checked between passes, so a pass already begun is finished and the wait
        // can last somewhat over 30 s.
        if (clock.NowMs() - start >= kNodeReturnTimeoutMs)
        {
            Log ("In FirmwareUpdaterGen1.WaitForNode(), loudspeaker " + juce::String (serial)
                 + juce::String::formatted (" did not come back within %d s", kNodeReturnTimeoutMs / 1000));
            return false;
        }

        Broadcast04();
        SetStatus ("Waiting node back (uC)...", true);
        engine->PingAll();
        engine->AssignAddresses();
        engine->SetMasterVolume (engine->GetMasterLevel());
        for (int a = SpeakerNode::kFirstAddress; a <= SpeakerNode::kLastAddress; ++a)
        {
            // The loudspeaker is recognised by its serial, since its address may have changed. A
            // serial of 0 or below is never looked for, as it could match an entry that names no
            // loudspeaker.
            if (serial > 0 && (int64_t) engine->GetAddressTableEntry (a) == serial)
            {
                node->SetAddress (a);
                SetStatus ("Node is back (uC)...", true);
                node->Ping();
                break;
            }
        }
        failed = false;
        clock.SleepMs (kWaitPassPauseMs);
    }
    return true;
}

bool FirmwareUpdaterGen1::RunStages()
{
    SetStatus ("Update Started", false);
    Log ("Update Started");
    failed = false;
    keepSettings = true;

    // These checks come before the first broadcast, so a run that fails them leaves the
    // loudspeaker untouched.
    if (node == nullptr || engine == nullptr || ! imageLoaded)
        return Fail ("no loudspeaker or no image bound: nothing sent");
    if (Address() == 0)
    {
        failed = true;
        Log ("In FirmwareUpdaterGen1.Run(), loudspeaker " + juce::String (node->GetSerial()) + " has no bus address");
        SetStatus (kNodeNotFound, true);
        return false;
    }
    // The user's cancel is honoured here and in WaitForNode only; the stages in between do not ask
    // for it.
    if (CancelRequested())
    {
        failed = true;
        Log ("In FirmwareUpdaterGen1.Run(), cancelled before the update began: nothing sent");
        SetStatus (kUpdateCancelled, true);
        return false;
    }

    Log ("\tUpdating firmware of loudspeaker " + juce::String (node->GetSerial()) + " with " + imageName);
    auto& clock = engine->GetClock();

    Broadcast04();
    // This text is only for GetStatusText; the window shows "Initializing..." instead.
    SetStatus ("Updating firmware handler 1...", false);
    SetProgress (0.1);
    if (window != nullptr)
        window->SetStatusMessage ("Initializing...");
    if (! EraseHandlerSector())
        return Fail ("the handler sector was not erased");

    Broadcast04();
    SetStatus ("Updating firmware handler 2...", false);
    if (! WriteHandlerSector())
        return Fail ("the handler sector was not written");

    Broadcast04();
    SetStatus ("Reading Stored settings...", true);
    SetProgress (0.1);
    const bool settingsRead = ReadStoredSettings();
    Broadcast04();
    if (! settingsRead)
        return Fail ("the stored settings could not be read");
    // The first byte tells whether the loudspeaker holds settings worth keeping. Without the mark
    // nothing is written back, unless an earlier run left a copy for this same serial.
    if (storedSettings[0] != kValidSettingsMark)
    {
        keepSettings = false;
        // A run that erased these settings and could not write them back
        // left them here.
        if (unrestoredSettings && unrestoredSerial == node->GetSerial())
        {
            std::copy (unrestoredSettings->begin(), unrestoredSettings->end(), storedSettings.begin());
            keepSettings = true;
            Log ("\tThe stored settings an interrupted update erased are written back with this one");
        }
    }

    Broadcast04();
    SetStatus ("Init writing (uC)...", true);
    SetProgress (0.2);
    // Plain Fail is enough here: nothing in the application area is erased yet, so the settings
    // are still in place.
    if (! InvalidateApplication())
        return Fail ("the application could not be marked invalid");

    SetStatus ("Erasing flash (uC)...", true);
    SetProgress (0.25);
    // The copy is made before the first erase, so from the moment the flash loses the settings
    // there is one that outlasts this run. It replaces any copy held before.
    if (keepSettings)
    {
        unrestoredSettings.emplace();
        std::copy_n (storedSettings.begin(), kSavedSettingsBytes, unrestoredSettings->begin());
        unrestoredSerial = node->GetSerial();
    }
    if (! EraseApplication())
        return FailAfterErase ("the application area was not erased");

    Broadcast04();
    SetStatus ("Writing flash (uC)...", true);
    SetProgress (0.35);
    if (! WriteMicroImage())
        return FailAfterErase ("the microcontroller part was not written");

    Broadcast04();
    SetStatus ("Updating software (uC)...", true);
    SetProgress (0.45);
    SendUnanswered (kUpdateSoftwareCommand);
    Broadcast04();
    SetProgress (0.5);
    clock.SleepMs (kRestartPauseMs);

    // The loudspeaker restarts and comes back without its address.
    node->SetAddress (SpeakerNode::kNoAddress);
    // No restore is tried here, because without an address nothing can be sent. The copy stays in
    // unrestoredSettings for the next run.
    if (! WaitForNode())
    {
        failed = true;
        Log ("In FirmwareUpdaterGen1.Run(), the loudspeaker did not come back after installing the microcontroller part"
             + juce::String (unrestoredSettings ? "; its stored settings are kept for the next update" : ""));
        // The wait returns false for a cancel and for a timeout alike, so the window is asked
        // again to choose the text.
        SetStatus (CancelRequested() ? kUpdateCancelled : kUpdateFailed, true);
        return false;
    }

    Broadcast04();
    clock.SleepMs (kRestartPauseMs);
    SetStatus ("Init writing (DSP)...", true);
    SetProgress (0.6);
    // From here on the loudspeaker has an address again but its settings are still missing, so
    // each failure goes through FailAfterErase.
    if (! InvalidateApplication())
        return FailAfterErase ("the application could not be marked invalid before the DSP part");

    SetStatus ("Erase flash (DSP)...", true);
    SetProgress (0.6);
    if (! EraseApplication())
        return FailAfterErase ("the application area was not erased for the DSP part");

    Broadcast04();
    SetStatus ("Writing flash (DSP)...", true);
    SetProgress (0.65);
    if (! WriteDspImage())
        return FailAfterErase ("the DSP part was not written");

    // The last two stages do not stop the run: the settings still go back.
    Broadcast04();
    SetStatus ("Confirming update...", true);
    SetProgress (0.75);
    // Kept until the end, so that a refusal here does not stop the settings from going back.
    const bool confirmed = ConfirmUpdate();

    Broadcast04();
    SetStatus ("Finishing update...", true);
    SetProgress (0.8);
    const bool barcodeWritten = WriteBarcode();

    Broadcast04();
    SetProgress (0.85);
    bool settingsBack = true;
    if (keepSettings)
    {
        SetStatus ("Erase stored settings...", false);
        settingsBack = EraseStoredSettings();
        Broadcast04();
        SetProgress (0.9);
        SetStatus ("writeStoredSector", false);
        // Written only into erased sectors: over old bytes they would come out garbled.
        settingsBack = settingsBack && WriteStoredSettings();
        Broadcast04();
        SetProgress (0.95);
        if (settingsBack)
            unrestoredSettings.reset();
    }
    // Ends the run before kBootCommand is sent. The copy was not reset above, so the next update
    // of this loudspeaker finds it.
    if (! settingsBack)
    {
        failed = true;
        Log ("In FirmwareUpdaterGen1.Run(), the stored settings of loudspeaker " + juce::String (node->GetSerial())
             + " could not be written back; they are kept for the next update");
        SetStatus (kUpdateFailed, true);
        return false;
    }

    SetProgress (1.0);
    SetStatus ("Booting monitor...", true);
    SendUnanswered (kBootCommand);

    // The loudspeaker is booted even if one of these two failed; the run is then reported as
    // failed, with the confirmation named first if both did.
    if (! confirmed || ! barcodeWritten)
        return Fail (! confirmed ? "the update was not confirmed" : "the barcode was not written");

    failed = false;
    SetStatus (kUpdateDone, true);
    Log ("\tFirmware of loudspeaker " + juce::String (node->GetSerial()) + " updated");
    return true;
}
