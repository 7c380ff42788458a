#pragma once

#include "FirmwareUpdateProgress.h"
#include "KNetMessage.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class kesKNetEngine;

// Updates the firmware of a generation-2 loudspeaker or of the TQX Adapter
// over the bus: a header announcing the image's size and checksum, a pause
// while the device prepares, then the image in packets that fit two HID
// reports once escaped. Also chooses, from a device's descriptor, which
// embedded image fits it and whether the device already runs it.
//
// One update per updater at a time; the owner (speaker node or adapter
// device) keeps it for its whole life. Callers go:
//   CheckForUpdate (descriptor) -> FindImage (descriptor) -> Init -> Run.
class FirmwareUpdaterGen2
{
public:
    static constexpr uint8_t kServiceCommand = 0x15;
    static constexpr uint8_t kFirmwareSelector = 0x2F;
    static constexpr uint8_t kHeaderStage = 0x02;
    static constexpr uint8_t kDataStage = 0x03;
    static constexpr int kHeaderReservedBytes = 4;

    // Image bytes per data packet, counting each byte the frame escapes
    // twice, so that a framed packet fits two 63-byte output reports.
    static constexpr int kMaxEscapedPacketBytes = 115;

    static constexpr int kPreparationPauseMs = 200;
    static constexpr int kWaitRounds = 7;
    static constexpr int kWaitRoundMs = 1000;

    static constexpr double kProgressInitializing = 0.1;
    static constexpr double kProgressUploading = 0.3;
    static constexpr double kProgressFlashing = 0.8;

    // Status texts of the image check.
    static constexpr const char* kUpdateAvailable = "Update available.";
    static constexpr const char* kUpToDate = "Up-to-date.";
    static constexpr const char* kNoUpdate = "Up-to-date";   // no image for the device, or the device is newer

    // Check results.
    static constexpr int kCheckUpdateAvailable = 1;
    static constexpr int kCheckUpToDate = 0;
    static constexpr int kCheckNoImage = -1;

    // The target's bus address, read at every request, so that an update
    // follows a node whose address changes meanwhile.
    using AddressSource = std::function<int()>;
    // Finds an image by name (EmbeddedData::GetNamedResource unless replaced).
    using ImageLookup = std::function<const char* (const char* name, int& size)>;

    FirmwareUpdaterGen2();
    ~FirmwareUpdaterGen2();

    // Model, hardware version and build from a descriptor ("K201A 2 0.2.0
    // 1.4.5.2831 2831", or for the adapter "TQX Adapter T 0.0.0 1.2.1.4167
    // 4167"). Words are separated by blanks; text in double quotes is one
    // word. False (and nothing set) for fewer than five words.
    static bool ParseDescriptor (const juce::String& descriptor, juce::String& model,
                                 juce::String& hardwareVersion, juce::String& build);

    // The decimal number at the start of a version text; 0 without digits.
    static int BuildNumber (const juce::String& text) noexcept;

    // Looks the device up in the image table: sets the status text and, for
    // a table row with an image, the image name. True when that image is
    // among the embedded resources.
    bool FindImage (const juce::String& descriptor, juce::String& imageName);

    // kCheckUpdateAvailable, kCheckUpToDate or kCheckNoImage (also when the
    // device runs a newer build than the image), with its status text.
    int CheckForUpdate (const juce::String& descriptor, juce::String& status);
    // The same result without setting what the next Init reads.
    int CheckResultFor (const juce::String& descriptor) const;

    // Binds the next Run to a target, an image, the bus master and a
    // progress receiver (may be null). False, and nothing will be sent, when
    // the image is missing or empty, or when the last FindImage found it
    // older than the firmware the device runs: that would be a downgrade.
    bool Init (AddressSource targetAddress, const juce::String& imageName, kesKNetEngine* engine,
               FirmwareUpdateProgress* progress);

    // Replaces the image by the named embedded one; false when there is none
    // or it is empty.
    bool OpenImage (const juce::String& imageName);

    // The update, on the caller's thread. True only when the device accepted
    // the header and every packet. False at once when nothing is bound, the
    // target address is no single device, an update is already running or
    // the user cancelled before the header went out.
    bool Run();

    bool SendHeader();
    bool WaitAndUpload();
    bool SendData();

    juce::String GetStatusText() const;
    bool IsRunning() const noexcept { return running.load(); }
    int GetImageSize() const noexcept { return imageSize; }
    uint32_t GetImageChecksum() const noexcept { return imageChecksum; }

    // Writes one data packet [a 15 2F 03 bytes...] for the image bytes from
    // data on and returns how many it took (at least one while any remain).
    static int FillDataPacket (KNetMessage& message, uint8_t address, const uint8_t* data, int remaining) noexcept;
    // Sum of the bytes, each unsigned, modulo 2^32.
    static uint32_t Checksum (const uint8_t* data, int size) noexcept;

    // Tests give their own images; the program keeps the embedded ones.
    void SetImageLookup (ImageLookup lookup);

private:
    // What the image table has for a descriptor.
    struct ImageMatch
    {
        juce::String name;              // empty: no table row with an image
        juce::String status { kNoUpdate };
        juce::String olderThanDevice;
        bool found = false;             // the image is among the embedded resources
    };
    ImageMatch MatchImage (const juce::String& descriptor) const;
    static int CheckResultOf (const juce::String& status) noexcept;

    bool RunBound();
    int TargetAddress() const;
    bool IsSingleDevice (int address) const noexcept;
    void Report (double fraction, const juce::String& text) const;
    void ReportFailure (const juce::String& logLine) const;

    mutable std::mutex stateLock;      // the check's texts: pages check while a worker updates
    juce::String statusText;
    juce::String imageOlderThanDevice;

    ImageLookup lookup;
    const uint8_t* imageData = nullptr;
    int imageSize = 0;
    uint32_t imageChecksum = 0;
    juce::String imageName;

    std::unique_ptr<KNetMessage> message;
    kesKNetEngine* engine = nullptr;
    AddressSource targetAddress;
    FirmwareUpdateProgress* progress = nullptr;
    std::atomic<bool> running { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdaterGen2)
};
