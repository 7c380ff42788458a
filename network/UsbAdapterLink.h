#pragma once

#include "HidApi.h"
#include "KNetMessage.h"
#include "ReplyMatcher.h"
#include "RepeatingFailureLog.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The connection to the TQX Adapter: finds and opens it through hidapi, cuts
// framed requests into 65-byte output reports and reads the reply back from
// input reports. Only the bus master calls it, under the bus-master lock.
//
// It also records measurements: a capture request switches the reading from
// one reply to the microphone stream the adapter sends after it, which lands
// in the capture buffer and is written as a 16-bit 48 kHz WAV file.
class UsbAdapterLink
{
public:
    // USB ids of the TQX Adapter (pid.codes test range; see the README).
    static constexpr uint16_t kAdapterVendorId = 0x1209;
    static constexpr uint16_t kAdapterProductId = 0x7E44;

    static constexpr int kReportSize = 65;
    static constexpr int kFrameBytesPerReport = 63;
    static constexpr uint8_t kMoreReportsFollow = 0x3F;
    static constexpr uint8_t kLastReportFlag = 0x80;
    // The wait for a reply per input report while the link answers in it
    // (ReplyMatcher lengthens it for a link that answers later).
    static constexpr int kReplyTimeoutMs = ReplyMatcher::kShortestWaitMs;
    static constexpr int kServiceReplyTimeoutMs = ReplyMatcher::kServiceWaitMs;
    static constexpr uint8_t kServiceCommand = ReplyMatcher::kServiceCommand;

    // Measurement capture. The buffer keeps a fixed lead-in (silence and a
    // marker) in front of every recording; captures write from the start index.
    static constexpr int kCaptureBufferValues = 480000;
    static constexpr int kCaptureChannels = 2;
    static constexpr int kCaptureStartIndex = 10050;
    static constexpr int kMarkerStartIndex = 10000;
    static constexpr int kMarkerValues = 48;
    static constexpr int16_t kMarkerValue = 0x6FFF;
    static constexpr uint8_t kSignalModeCommand = 0x05;
    static constexpr uint8_t kCaptureMode = 0x05;
    static constexpr int kSampleReportBytes = 64;
    static constexpr int kSamplesPerReport = kSampleReportBytes / 2;
    static constexpr int kCaptureReplyStatusByte = 2;   // after the count byte and the source address
    static constexpr int kFirstCaptureReadTimeoutMs = 40;
    static constexpr int kCaptureReadTimeoutMs = 20;
    // The end record is only looked for after this many sample reports, so a
    // recording whose samples happen to look like one is not cut short.
    static constexpr int kEndRecordEarliestReport = 1300;
    static constexpr std::array<uint8_t, 7> kEndRecordPrefix { 0x3F, 0x05, 0x00, 0x00, 0x00, 0x00, 0x7E };
    static constexpr int kEndRecordCountHighByte = 13;
    static constexpr int kEndRecordCountLowByte = 14;
    // The tail of every recording holds the adapter's switching noise.
    static constexpr int kDroppedTailValues = 128;
    // A capture whose count is not above this is no usable measurement; a
    // capture that fails its end-record check is set to it.
    static constexpr int kCapturePassMark = 200000;
    static constexpr int kRefusedCaptureDrainReports = 5400;
    // The adapter sends a report at least every few milliseconds while it
    // streams; this much silence means the stream is lost.
    static constexpr int kCaptureSilenceLimitMs = 3000;
    // The end record counts in 16 bits: a stream longer than that is not one.
    static constexpr int kMaxCaptureSampleReports = 65535;
    static constexpr int kWavSampleRate = 48000;
    static constexpr int kWavHeaderBytes = 44;
    // The largest recording file: the header and the whole capture buffer.
    static constexpr juce::int64 kLargestCaptureFileBytes = kWavHeaderBytes + (juce::int64) kCaptureBufferValues * (juce::int64) sizeof (int16_t);
    static constexpr double kSilentLevelDb = -120.0;

    // The text logged when no adapter could be opened.
    static constexpr const char* kNotOpenedText = "USB connection could not be opened";

    explicit UsbAdapterLink (std::unique_ptr<HidApi> hid, Clock& clock = SystemClock::Instance());
    ~UsbAdapterLink();

    // Looks for the adapter and opens it. A missing adapter is looked for on
    // every service pass: a run of failed openings is logged once when it
    // starts and once when it ends.
    bool Open();
    // Off while the caller reopens an adapter that keeps not answering: its
    // successful openings are then not logged each time.
    void SetOpeningsLogged (bool on) noexcept { openingsLogged = on; }
    bool IsOpen() const noexcept { return open; }
    void Close();

    // Writes the framed request and reads its reply (raw, still escaped) into
    // the message's response. Does nothing while the link is closed. Only a
    // reply that answers this request is taken (ReplyMatcher): one that
    // comes after its own request's wait is dropped and counted.
    void Transact (KNetMessage& message);

    // Replies dropped as late, and as answering no request; whether a reply
    // came later than any wait.
    int GetLateReplies() const noexcept { return matcher.GetLateReplies(); }
    int GetStrayReplies() const noexcept { return matcher.GetStrayReplies(); }
    bool IsTooSlow() const noexcept { return matcher.IsTooSlow(); }
    bool IsSlow() const noexcept { return matcher.IsSlow(); }
    // The wait for a reply to an ordinary request now, per input report.
    int GetReplyWaitMs() const noexcept { return matcher.WaitMs (0); }

    HidApi& GetHidApi() noexcept { return *hid; }

    // Where the next capture's WAV file goes; it stays until set again.
    void SetCaptureFileName (const juce::File& file);
    juce::File GetCaptureFileName() const;

    // Values in the last recording (the lead-in included); above
    // kCapturePassMark the capture is usable.
    int GetCaptureIndex() const noexcept { return captureIndex; }

    // Peak level (largest positive value) and mean level (RMS) of channel 0
    // of the last recording, dB re full scale; kSilentLevelDb for nothing.
    void GetCaptureLevels (double& peakDb, double& meanDb) const;

    // Read-only view of the capture buffer (lead-in and recording).
    const int16_t* GetCaptureBuffer() const noexcept { return captureBuffer.data(); }
    int GetCaptureReportsRead() const noexcept { return reportsRead; }
    int GetCaptureSampleReports() const noexcept { return sampleReports; }

    static bool IsCaptureRequest (const KNetBuffer& request) noexcept;

    // A capture ends early, between two reports, when the thread that asked
    // for it is asked to stop: a juce::Thread asked to exit, or the check a
    // ScopedCaptureStop set on that thread says so, or the program ends
    // (SetEnding). The recording then counts as failed and writes no file.
    class ScopedCaptureStop
    {
    public:
        explicit ScopedCaptureStop (std::function<bool()> shouldStop);
        ~ScopedCaptureStop();

    private:
        std::function<bool()> previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedCaptureStop)
    };

    // The rest of a stream whose capture stopped early still comes from the
    // adapter: it is read off the wire before the next request that waits
    // for a reply (a broadcast goes out at once), so it is not taken for
    // that reply. True while such a rest is still to come.
    bool HasStreamPending() const noexcept { return streamPending.load(); }

    // From any thread: the program ends. A capture under way stops at its
    // next report, and the rest of a stream is no longer waited for: while
    // it still comes, no reply can be told from its reports, so a request
    // goes out without waiting for one, paced as the link paces a request
    // and its reply.
    void SetEnding() noexcept { ending = true; }
    static constexpr int kRequestPaceMs = 2;

private:
    void WriteFrame (KNetMessage& message);
    void ReadReply (KNetMessage& message, const ReplyMatcher::Request& request);
    // Takes the frame bytes of the input report just read (got bytes) into
    // the frame coming off the wire; a frame that ends there is judged.
    // True when it is current's answer, copied to response.
    bool TakeReport (int got, const ReplyMatcher::Request* current, KNetBuffer* response);
    // What has arrived already, read without waiting before a request goes
    // out: late replies, judged and dropped.
    void ReadArrived();
    // Before a request goes out: the replies still owed to where it goes
    // (ReplyMatcher::HoldUntil).
    void WaitForOwedReplies (const ReplyMatcher::Request& next);
    bool ReadCapture (KNetMessage& message, const ReplyMatcher::Request& request);
    void AppendCaptureReply (KNetBuffer& response, int count, int bytesRead);
    bool IsEndRecord() const noexcept;
    void StoreSampleReport() noexcept;
    void DrainRefusedCapture();
    bool CaptureStopRequested() const;
    void DrainPendingStream();
    void WriteCaptureWav();
    void CloseDevice();

    // Bounds the reading of what has arrived, so a device that never stops
    // sending cannot hold the bus.
    static constexpr int kMaxStaleReports = 64;

    // The reply coming off the wire, still escaped, until its end flag: a
    // reply cut short by its wait is finished (and judged) when its rest
    // comes. Longer than any reply: its bytes are counted, not kept.
    struct IncomingFrame
    {
        KNetBuffer bytes;
        int count = 0;
        double startedAtMs = 0.0;
        bool Overlong() const noexcept { return count > KNetBuffer::kCapacity; }
        void Clear() noexcept { bytes.Clear(); count = 0; }
    };
    IncomingFrame incoming;
    ReplyMatcher matcher;

    std::unique_ptr<HidApi> hid;
    Clock& clock;
    HidApi::Device* device = nullptr;
    bool open = false;
    bool libraryInitialised = false;
    std::atomic<bool> openingsLogged { true };
    RepeatingFailureLog notOpened;

    std::array<uint8_t, kReportSize> inputReport {};
    std::array<uint8_t, kReportSize> outputReport {};

    std::mutex linkLock;

    std::vector<int16_t> captureBuffer;
    int channels = kCaptureChannels;
    int captureStartIndex = kCaptureStartIndex;
    int captureIndex = 0;
    int reportsRead = 0;
    int sampleReports = 0;
    int droppedSampleReports = 0;
    std::atomic<bool> streamPending { false };
    std::atomic<bool> ending { false };
    juce::File wavFile;
    mutable std::mutex wavFileLock;

    UsbAdapterLink (const UsbAdapterLink&) = delete;
    UsbAdapterLink& operator= (const UsbAdapterLink&) = delete;
};
