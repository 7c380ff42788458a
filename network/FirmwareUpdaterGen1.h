#pragma once

#include "FirmwareUpdateProgress.h"
#include "KNetMessage.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class kesKNetEngine;
class SpeakerNode;

// Reprograms a generation-1 loudspeaker over the bus. The image that fits
// the loudspeaker's descriptor is read from the embedded images, descrambled
// and parsed as Intel HEX into a 32 KB flash image; the update then drives
// the loudspeaker's flash in stages: the handler sector (verified by reading
// back), the microcontroller part staged in the application area and
// installed by a restart of the loudspeaker, the DSP part, a confirmation,
// the barcode, and the settings the loudspeaker had stored, saved before
// and written back after.
//
// Once the application area is erased (which erases the stored settings with
// it), every way out of the run writes the saved settings back first; when
// the loudspeaker cannot be reached for that, the copy is kept and the next
// update of the same loudspeaker writes it back. The wait for the
// loudspeaker after its restart is bounded and honours the user's cancel.
//
// The speaker node owns one updater and runs it on the firmware window's
// worker thread: ChooseImage -> Init -> SetBarcodeText -> Run.
class FirmwareUpdaterGen1
{
public:
    static constexpr int kFlashImageBytes = 0x8000;
    static constexpr int kStoredSettingsBytes = 2048;
    static constexpr int kSavedSettingsBytes = 1024;
    static constexpr uint8_t kValidSettingsMark = 0x55;

    // Flash layout.
    static constexpr int kSectorBytes = 0x200;
    static constexpr int kHandlerSector = 0x3C00;
    static constexpr int kHandlerBlockBytes = 50;
    static constexpr int kApplicationStart = 0x4000;
    static constexpr int kApplicationLastSector = 0x7C00;
    static constexpr int kApplicationBytes = 0x3C00;   // each part: micro 0000..3BFF, DSP 4000..7BFF
    static constexpr int kImageBlockBytes = 50;
    static constexpr int kStoredSettingsAddress = 0x7600;
    static constexpr int kSettingsBlockBytes = 32;
    static constexpr int kValidityAddress = 0x7BFF;
    static constexpr int kUpdateMarkAddress = 0x000002;
    static constexpr uint8_t kApplicationInvalid = 0x00;
    static constexpr uint8_t kApplicationValid = 0x55;
    static constexpr uint8_t kUpdateMark = 0xB7;

    // Requests.
    static constexpr uint8_t kServiceCommand = 0x15;
    static constexpr uint8_t kEraseSelector = 0x30;
    static constexpr uint8_t kWriteSelector = 0x06;
    static constexpr uint8_t kReadCommand = 0x07;
    static constexpr uint8_t kUpdateSoftwareCommand = 0x32;
    static constexpr uint8_t kBootCommand = 0x1A;

    // Pauses and the wait for the loudspeaker after its restart.
    static constexpr int kRestartPauseMs = 300;
    static constexpr int kWaitPassPauseMs = 300;
    static constexpr int kNodeReturnTimeoutMs = 30000;

    // Status texts shown on the window.
    static constexpr const char* kUpdateDone = "Update done.";
    static constexpr const char* kUpdateFailed = "Update failed!";
    static constexpr const char* kUpdateCancelled = "Update cancelled!";
    static constexpr const char* kNodeNotFound = "Node not found!";

    // The name a node gives when no image fits.
    static constexpr const char* kNoImageName = "Not available";

    // Finds an image by name (EmbeddedData::GetNamedResource unless replaced).
    using ImageLookup = std::function<const char* (const char* name, int& size)>;

    FirmwareUpdaterGen1();
    ~FirmwareUpdaterGen1();

    // The embedded image for a descriptor (Model, Type, hardware,
    // microcontroller and DSP version, single blanks between). False, with
    // imageName unchanged, when none fits.
    static bool ChooseImage (const juce::String& descriptor, juce::String& imageName);

    // Binds the next Run to a node, the bus master and a progress receiver
    // (may be null), opens the image and parses it. True when the image was
    // found and parsed: only then may Run be called.
    bool Init (SpeakerNode* node, const juce::String& imageName, kesKNetEngine* engine, FirmwareUpdateProgress* window);

    // Replaces the image by the named one (no copy); false when there is none.
    bool OpenImage (const juce::String& imageName);
    // Descrambles the opened image and parses it into the flash image.
    bool LoadHexImage();
    bool ImageExists (const juce::String& imageName) const;

    // The barcode the loudspeaker gets back after the update; an empty text
    // leaves the loudspeaker's barcode as it is.
    void SetBarcodeText (const juce::String& text);

    // The update, on the caller's thread. True only when every stage was
    // accepted; the status text says how it ended.
    bool Run();

    // The stages. Each sends to the node's current address and returns
    // false at the first request the loudspeaker does not accept (the
    // handler sector also when it reads back different bytes).
    bool EraseHandlerSector();
    bool WriteHandlerSector();
    bool ReadStoredSettings();
    bool InvalidateApplication();
    bool EraseApplication();
    bool WriteMicroImage();
    bool WriteDspImage();
    bool ConfirmUpdate();
    bool WriteBarcode();
    bool EraseStoredSettings();
    bool WriteStoredSettings();

    juce::String GetStatusText() const;
    bool HasFailed() const noexcept { return failed.load(); }
    bool IsRunning() const noexcept { return running.load(); }
    int GetHexError() const noexcept { return hexError; }
    bool KeepsSettings() const noexcept { return keepSettings; }
    const std::array<uint8_t, kFlashImageBytes>& GetFlashImage() const noexcept { return flashImage; }
    const std::array<uint8_t, kStoredSettingsBytes>& GetStoredSettings() const noexcept { return storedSettings; }
    // Whether stored settings erased by a failed run wait to be written back.
    bool HoldsUnrestoredSettings() const noexcept { return unrestoredSettings.has_value(); }

    // Tests give their own images; the program keeps the embedded ones.
    void SetImageLookup (ImageLookup lookup);

private:
    bool RunStages();
    bool WaitForNode();
    bool FailAfterErase (const juce::String& why);
    bool RestoreSettings();
    bool Fail (const juce::String& why);

    int Address() const;
    bool Transact();
    bool EraseSector (const char* stage, int flashAddress);
    bool WriteBlock (const char* stage, int flashAddress, const uint8_t* data, int count);
    bool ReadBlock (const char* stage, int flashAddress, int count, uint8_t* into);
    bool WritePart (const char* stage, int imageOffset);
    bool StartStage (const char* stage);
    void Refused (const char* stage, const juce::String& what);
    void SendUnanswered (uint8_t command);
    void Broadcast04();

    void SetStatus (const juce::String& text, bool show);
    void SetProgress (double fraction);
    bool CancelRequested() const;

    mutable std::mutex statusLock;
    juce::String statusText;

    ImageLookup lookup;
    std::unique_ptr<juce::MemoryInputStream> imageStream;
    juce::String imageName;
    bool imageLoaded = false;
    int hexError = 0;

    SpeakerNode* node = nullptr;                 // not owned
    kesKNetEngine* engine = nullptr;             // not owned
    FirmwareUpdateProgress* window = nullptr;    // not owned
    std::unique_ptr<KNetMessage> message;

    std::atomic<bool> failed { false };
    std::atomic<bool> running { false };
    bool keepSettings = true;
    juce::String barcodeText;
    std::array<uint8_t, kFlashImageBytes> flashImage {};
    std::array<uint8_t, kStoredSettingsBytes> storedSettings {};

    // Settings a failed run erased and could not write back, and whose they are.
    std::optional<std::array<uint8_t, kSavedSettingsBytes>> unrestoredSettings;
    int64_t unrestoredSerial = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdaterGen1)
};
