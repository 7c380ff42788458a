#include "UsbAdapterLink.h"

#include "CaptureWavFile.h"
#include "KNetFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

UsbAdapterLink::UsbAdapterLink (std::unique_ptr<HidApi> hidApi, Clock& clockToUse)
    : hid (std::move (hidApi)),
      clock (clockToUse),
      notOpened (kNotOpenedText, clockToUse),
      captureBuffer ((size_t) kCaptureBufferValues, 0)
{
    // Every recording file starts with silence and a marker the analysis
    // aligns on; captures never write in front of the start index.
    std::fill_n (captureBuffer.begin() + kMarkerStartIndex, kMarkerValues, kMarkerValue);
}

UsbAdapterLink::~UsbAdapterLink()
{
    Close();
}

bool UsbAdapterLink::Open()
{
    // The lines are written once the outcome is known: a missing adapter is
    // looked for on every pass, and its repeats must not flood the log.
    juce::StringArray lines { "Opening USB..." };
    open = false;

    // A reopening releases the handle of the earlier opening first, so a
    // replugged adapter does not leak a device per attempt.
    CloseDevice();

    if (hid->Init() == 0)
    {
        libraryInitialised = true;
        for (const auto& entry : hid->Enumerate (0, 0))
        {
            if (entry.vendorId != kAdapterVendorId || entry.productId != kAdapterProductId)
                continue;

            lines.add (juce::String::formatted ("USB Device Found\n  type: %04hx %04hx\n  path: %s\n  serial_number: %ls",
                                                entry.vendorId, entry.productId, entry.path.c_str(),
                                                entry.serialNumber.c_str()));
            if (entry.path.empty())
                continue;

            device = hid->OpenPath (entry.path);
            if (device == nullptr)
                continue;

            hid->SetNonblocking (device, 1);
            open = true;
            // A new opening: nothing read before belongs to what comes.
            matcher.Reset();
            incoming.Clear();
            lines.add ("USB connection ready");
            break;
        }
    }

    if (open)
    {
        notOpened.Succeeded();
        if (openingsLogged)
            for (auto& line : lines)
                juce::Logger::writeToLog (line);
    }
    else
    {
        lines.add (kNotOpenedText);
        if (notOpened.Failed())
            for (auto& line : lines)
                juce::Logger::writeToLog (line);
    }
    return open;
}

void UsbAdapterLink::Close()
{
    std::lock_guard<std::mutex> lock (linkLock);
    CloseDevice();
}

void UsbAdapterLink::CloseDevice()
{
    if (device != nullptr)
    {
        hid->Close (device);
        device = nullptr;
    }
    if (libraryInitialised)
    {
        hid->Exit();
        libraryInitialised = false;
    }
    open = false;
}

void UsbAdapterLink::Transact (KNetMessage& message)
{
    if (! open)
        return;

    std::lock_guard<std::mutex> lock (linkLock);
    WriteFrame (message);
}

void UsbAdapterLink::WriteFrame (KNetMessage& message)
{
    auto& request = message.request;
    const uint8_t address = request.data[0];
    const uint8_t command = request.data[1];
    const bool replyExpected = KNetFrame::ExpectsReply (address, command);

    message.response.Clear();
    if (! open)
        return;

    const bool capture = IsCaptureRequest (request);
    if (capture)
        captureIndex = captureStartIndex;

    // An ending program no longer waits for the rest of a stream.
    if (streamPending && ! ending && (capture || replyExpected))
        DrainPendingStream();
    ReadArrived();
    const auto described = ReplyMatcher::Describe (request, clock.NowMs());
    if (capture || replyExpected)
        WaitForOwedReplies (described);

    const int frameLength = request.length < KNetBuffer::kCapacity ? request.length : KNetBuffer::kCapacity;
    int written = 0;
    int lastResult = 0;

    request.cursor = 0;
    while (frameLength - request.cursor > kFrameBytesPerReport)
    {
        outputReport.fill (0);
        outputReport[1] = kMoreReportsFollow;
        for (int i = 0; i < kFrameBytesPerReport; ++i)
            outputReport[(size_t) (2 + i)] = request.data[(size_t) request.cursor++];

        lastResult = hid->Write (device, outputReport.data(), kReportSize);
        if (lastResult == 0)
            std::fputs ("waiting...\n", stdout);
        else if (lastResult < 0)
            std::fputs (" < waiting...\nUnable to write()\n", stdout);
        ++written;
    }

    const int remaining = frameLength - request.cursor;
    if (remaining > 0)
    {
        outputReport.fill (0);
        outputReport[1] = (uint8_t) (kLastReportFlag + remaining);
        for (int i = 0; i < remaining; ++i)
            outputReport[(size_t) (2 + i)] = request.data[(size_t) request.cursor++];

        lastResult = hid->Write (device, outputReport.data(), kReportSize);
        if (lastResult == 0)
            std::fputs ("Second waiting...\n", stdout);
        else if (lastResult < 0)
            std::fputs ("Second < waiting...\nSecond Unable to write()\n", stdout);
        ++written;
    }
    std::fflush (stdout);

    if (written == 0 || lastResult <= 0)
        return;

    auto sent = described;
    sent.writtenAtMs = clock.NowMs();
    if (capture)
    {
        ReadCapture (message, sent);
        return;
    }

    if (! replyExpected)
        return;
    if (ending && streamPending)
    {
        clock.SleepMs (kRequestPaceMs);
        return;
    }

    ReadReply (message, sent);
}

void UsbAdapterLink::ReadArrived()
{
    for (int i = 0; i < kMaxStaleReports; ++i)
    {
        inputReport.fill (0);
        const int got = hid->ReadTimeout (device, inputReport.data(), kReportSize, 0);
        if (got <= 0)
            break;
        TakeReport (got, nullptr, nullptr);
    }
    // What has come of a reply no request is owed is nobody's: the next
    // request's reply must not be read as its rest.
    if (incoming.count > 0 && ! matcher.IsOwedFrom (incoming.bytes.data[0]))
        incoming.Clear();
}

void UsbAdapterLink::WaitForOwedReplies (const ReplyMatcher::Request& next)
{
    while (! ending)
    {
        const auto until = matcher.HoldUntil (next, clock.NowMs());
        if (! until)
            return;
        inputReport.fill (0);
        const int got = hid->ReadTimeout (device, inputReport.data(), kReportSize,
                                          std::max (1, (int) std::ceil (*until - clock.NowMs())));
        if (got < 0)
            return;
        if (got > 0)
            TakeReport (got, nullptr, nullptr);
    }
}

bool UsbAdapterLink::TakeReport (int got, const ReplyMatcher::Request* current, KNetBuffer* response)
{
    const double now = clock.NowMs();
    // The rest of a reply cut short comes with the next reports; what has
    // waited longer than any reply is no reply's.
    if (incoming.count > 0 && now - incoming.startedAtMs > ReplyMatcher::kOwedForMs)
        incoming.Clear();

    // The count byte comes from the device: never trust it beyond the
    // bytes this read actually delivered.
    int count = inputReport[0];
    if (count > got - 1)
        count = got - 1;

    for (int i = 0; i < count; ++i)
    {
        const uint8_t b = inputReport[(size_t) (1 + i)];
        if (incoming.count == 0)
            incoming.startedAtMs = now;
        if (incoming.count < KNetBuffer::kCapacity)
            incoming.bytes.data[(size_t) incoming.count] = b;
        ++incoming.count;
        if (b != KNetFrame::kEndFlag || incoming.count < 2)
            continue;

        // A whole reply: the rest of the report is not part of it.
        incoming.bytes.length = std::min (incoming.count, KNetBuffer::kCapacity);
        const bool overlong = incoming.Overlong();
        const auto verdict = matcher.Judge (incoming.bytes.data[0], current, now);
        const bool answered = verdict == ReplyMatcher::Verdict::answer && response != nullptr;
        if (answered)
        {
            // Longer than any KNet reply: a failed reply, never an overrun.
            response->Clear();
            if (! overlong)
            {
                std::copy_n (incoming.bytes.data.begin(), incoming.bytes.length, response->data.begin());
                response->length = incoming.bytes.length;
            }
        }
        incoming.Clear();
        return answered;
    }
    return false;
}

void UsbAdapterLink::ReadReply (KNetMessage& message, const ReplyMatcher::Request& request)
{
    auto& response = message.response;
    response.Clear();

    for (;;)
    {
        inputReport.fill (0);
        const int got = hid->ReadTimeout (device, inputReport.data(), kReportSize, matcher.WaitMs (request.command));
        if (got <= 0)
            break;
        if (TakeReport (got, &request, &response))
            return;
    }

    // The wait ended without the answer: its reply may still come, and is
    // then known for a late one. What came of one cut short is the response
    // (its rest is read with the next request), when it may be this one's.
    if (incoming.count > 0 && ! incoming.Overlong() && matcher.MayAnswer (incoming.bytes.data[0], request, clock.NowMs()))
    {
        std::copy_n (incoming.bytes.data.begin(), incoming.count, response.data.begin());
        response.length = incoming.count;
    }
    matcher.Unanswered (request);
}

bool UsbAdapterLink::IsCaptureRequest (const KNetBuffer& request) noexcept
{
    return request.length > 2 && request.data[1] == kSignalModeCommand && request.data[2] == kCaptureMode;
}

void UsbAdapterLink::SetCaptureFileName (const juce::File& file)
{
    std::lock_guard<std::mutex> g (wavFileLock);
    wavFile = file;
}

juce::File UsbAdapterLink::GetCaptureFileName() const
{
    std::lock_guard<std::mutex> g (wavFileLock);
    return wavFile;
}

namespace
{
    // The stop check of captures made on this thread.
    thread_local std::function<bool()> captureStopOfThisThread;
}

UsbAdapterLink::ScopedCaptureStop::ScopedCaptureStop (std::function<bool()> shouldStop)
    : previous (std::move (captureStopOfThisThread))
{
    captureStopOfThisThread = std::move (shouldStop);
}

UsbAdapterLink::ScopedCaptureStop::~ScopedCaptureStop()
{
    captureStopOfThisThread = std::move (previous);
}

bool UsbAdapterLink::CaptureStopRequested() const
{
    return ending || juce::Thread::currentThreadShouldExit()
        || (captureStopOfThisThread != nullptr && captureStopOfThisThread());
}

void UsbAdapterLink::DrainPendingStream()
{
    // Until the end record, or until the adapter has gone quiet: it sends a
    // report every few milliseconds while it streams.
    int drained = 0;
    while (drained <= kMaxCaptureSampleReports && ! ending)
    {
        const int got = hid->ReadTimeout (device, inputReport.data(), kReportSize, kCaptureReadTimeoutMs);
        if (got <= 0)
            break;
        ++drained;
        if (IsEndRecord())
            break;
    }
    if (! ending)
        streamPending = false;
    juce::Logger::writeToLog (juce::String::formatted ("\tThe rest of a stopped measurement stream was read off the wire: %d reports", drained));
}

bool UsbAdapterLink::ReadCapture (KNetMessage& message, const ReplyMatcher::Request& request)
{
    auto& response = message.response;
    reportsRead = 0;
    sampleReports = 0;
    droppedSampleReports = 0;
    response.Clear();

    int silentMs = 0;
    for (;;)
    {
        if (CaptureStopRequested())
        {
            // The adapter goes on streaming: the rest is read off the wire
            // before the next request that waits for a reply.
            juce::Logger::writeToLog (juce::String::formatted ("\tMeasurement capture stopped on request after %d sample reports",
                                                               sampleReports));
            captureIndex = captureStartIndex;
            streamPending = true;
            return false;
        }

        const int timeoutMs = reportsRead == 0 ? kFirstCaptureReadTimeoutMs : kCaptureReadTimeoutMs;
        inputReport.fill (0);
        const int got = hid->ReadTimeout (device, inputReport.data(), kReportSize, timeoutMs);

        if (got < 0)
        {
            juce::Logger::writeToLog (juce::String::formatted ("\tMeasurement stream lost: the adapter failed a read after %d sample reports",
                                                               sampleReports));
            captureIndex = captureStartIndex;
            return false;
        }

        if (got == 0)
        {
            // Counted in read time-outs rather than on a clock, so the limit
            // holds however the HID layer passes its time.
            silentMs += timeoutMs;
            if (silentMs >= kCaptureSilenceLimitMs)
            {
                juce::Logger::writeToLog (juce::String::formatted ("\tMeasurement stream stopped: nothing for %d ms after %d sample reports",
                                                                   silentMs, sampleReports));
                captureIndex = captureStartIndex;
                return false;
            }
            continue;
        }
        silentMs = 0;

        ++reportsRead;
        if (reportsRead == 1)
        {
            const int count = inputReport[0] & 0x7F;
            if (count == 0)
                continue;
            // A reply that came after its own request's wait is not the
            // capture's.
            if (matcher.IsLateForCapture (inputReport[1], request, clock.NowMs()))
            {
                reportsRead = 0;
                continue;
            }
            if (inputReport[kCaptureReplyStatusByte] != KNetMessage::kStatusAccepted)
            {
                DrainRefusedCapture();
                response.Clear();
                return false;
            }
            AppendCaptureReply (response, count, got);
            continue;
        }

        ++sampleReports;
        if (sampleReports > kEndRecordEarliestReport && IsEndRecord())
        {
            const int announced = inputReport[kEndRecordCountHighByte] * 256 + inputReport[kEndRecordCountLowByte];
            const int received = sampleReports - 1;
            WriteCaptureWav();

            if (droppedSampleReports > 0)
            {
                juce::Logger::writeToLog (juce::String::formatted ("\tMeasurement stream longer than the capture buffer: %d of %d sample reports dropped",
                                                                   droppedSampleReports, received));
                captureIndex = kCapturePassMark;
                return false;
            }
            if (announced != received)
            {
                juce::Logger::writeToLog (juce::String::formatted ("\tMeasurement stream incomplete: %d sample reports announced, %d received",
                                                                   announced, received));
                captureIndex = kCapturePassMark;
                return false;
            }
            return true;
        }

        if (sampleReports > kMaxCaptureSampleReports)
        {
            juce::Logger::writeToLog (juce::String::formatted ("\tMeasurement stream without end: stopped after %d sample reports", sampleReports));
            captureIndex = captureStartIndex;
            return false;
        }

        StoreSampleReport();
    }
}

void UsbAdapterLink::AppendCaptureReply (KNetBuffer& response, int count, int bytesRead)
{
    // Never read beyond what the device delivered or the report holds.
    const int available = std::min ({ count, bytesRead - 1, kReportSize - 1 });
    int appended = 0;
    for (int i = 0; i < available; ++i)
    {
        response.data[(size_t) appended++] = inputReport[(size_t) (1 + i)];
        const int next = 2 + i;
        if (next < kReportSize && inputReport[(size_t) next] == KNetFrame::kEndFlag && appended > 2)
        {
            response.data[(size_t) appended++] = KNetFrame::kEndFlag;
            break;
        }
    }
    response.length = appended;
}

bool UsbAdapterLink::IsEndRecord() const noexcept
{
    return std::equal (kEndRecordPrefix.begin(), kEndRecordPrefix.end(), inputReport.begin());
}

void UsbAdapterLink::StoreSampleReport() noexcept
{
    // Only whole reports are kept: a stream too long for the buffer loses its
    // end, never the memory behind the buffer.
    if (captureIndex + kSamplesPerReport * channels > kCaptureBufferValues)
    {
        ++droppedSampleReports;
        return;
    }

    for (int s = 0; s < kSamplesPerReport; ++s)
    {
        const auto low = (uint16_t) inputReport[(size_t) (2 * s)];
        const auto high = (uint16_t) inputReport[(size_t) (2 * s + 1)];
        captureBuffer[(size_t) captureIndex++] = (int16_t) (uint16_t) (low | (high << 8));
        for (int c = 1; c < channels; ++c)
            captureBuffer[(size_t) captureIndex++] = 0;
    }
}

void UsbAdapterLink::DrainRefusedCapture()
{
    // The adapter may stream even when the loudspeaker refused: read it off
    // the wire so it is not taken for the next request's reply.
    while (sampleReports < kRefusedCaptureDrainReports)
    {
        const int got = hid->ReadTimeout (device, inputReport.data(), kReportSize, kCaptureReadTimeoutMs);
        if (got == 0)
            return;
        ++sampleReports;
    }
}

void UsbAdapterLink::WriteCaptureWav()
{
    captureIndex = std::max (captureIndex - kDroppedTailValues, 0);
    const int frames = captureIndex / channels;
    CaptureWavFile::Write (GetCaptureFileName(), captureBuffer.data(), frames, channels, kWavSampleRate);
}

void UsbAdapterLink::GetCaptureLevels (double& peakDb, double& meanDb) const
{
    peakDb = meanDb = kSilentLevelDb;
    const int frames = captureIndex / channels;
    const int firstValue = kMarkerStartIndex + kMarkerValues;
    if (frames <= firstValue)
        return;

    // Over the whole recording, channel 0 (the microphone).
    double peak = 0.0, sumOfSquares = 0.0;
    int n = 0;
    const int end = std::min (captureIndex, kCaptureBufferValues);
    for (int i = firstValue; i < end; i += channels)
    {
        const double x = captureBuffer[(size_t) i] / 32767.0;
        peak = std::max (peak, x);
        sumOfSquares += x * x;
        ++n;
    }

    if (peak > 0.0)
        peakDb = 20.0 * std::log10 (peak);
    const double rms = n > 0 ? std::sqrt (sumOfSquares / n) : 0.0;
    if (rms > 0.0)
        meanDb = 20.0 * std::log10 (rms);
}
