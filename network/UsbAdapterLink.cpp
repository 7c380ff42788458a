#include "UsbAdapterLink.h"

#include "KNetFrame.h"

#include <juce_core/juce_core.h>

#include <cstdio>

UsbAdapterLink::UsbAdapterLink (std::unique_ptr<HidApi> hidApi)
    : hid (std::move (hidApi))
{
}

UsbAdapterLink::~UsbAdapterLink()
{
    Close();
}

bool UsbAdapterLink::Open()
{
    juce::Logger::writeToLog ("Opening USB...");
    open = false;

    // A reopening releases the handle of the earlier opening first, so a
    // replugged adapter does not leak a device per attempt.
    CloseDevice();

    if (hid->Init() != 0)
        return false;
    libraryInitialised = true;

    for (const auto& entry : hid->Enumerate (0, 0))
    {
        if (entry.vendorId != kAdapterVendorId || entry.productId != kAdapterProductId)
            continue;

        juce::Logger::writeToLog (juce::String::formatted ("USB Device Found\n  type: %04hx %04hx\n  path: %s\n  serial_number: %ls",
                                                           entry.vendorId, entry.productId, entry.path.c_str(),
                                                           entry.serialNumber.c_str()));
        if (entry.path.empty())
            continue;

        device = hid->OpenPath (entry.path);
        if (device == nullptr)
            continue;

        hid->SetNonblocking (device, 1);
        open = true;
        juce::Logger::writeToLog ("USB connection ready");
        break;
    }

    if (! open)
        juce::Logger::writeToLog ("USB connection could not be opened");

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

    DiscardStaleInput();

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

    if (written == 0 || lastResult <= 0 || ! replyExpected)
        return;

    ReadReply (message, command == kServiceCommand ? kServiceReplyTimeoutMs : kReplyTimeoutMs);
}

void UsbAdapterLink::DiscardStaleInput()
{
    // A reply that came after its time-out would otherwise be taken as the
    // answer to this request.
    for (int i = 0; i < kMaxStaleReports; ++i)
        if (hid->ReadTimeout (device, inputReport.data(), kReportSize, 0) <= 0)
            break;
}

void UsbAdapterLink::ReadReply (KNetMessage& message, int timeoutMs)
{
    auto& response = message.response;
    response.Clear();

    int appended = 0;
    bool complete = false;

    while (! complete)
    {
        inputReport.fill (0);
        const int got = hid->ReadTimeout (device, inputReport.data(), kReportSize, timeoutMs);
        if (got <= 0)
            break;

        // The count byte comes from the device: never trust it beyond the
        // bytes this read actually delivered.
        int count = inputReport[0];
        if (count > got - 1)
            count = got - 1;

        for (int i = 0; i < count; ++i)
        {
            if (appended >= KNetBuffer::kCapacity)
            {
                // Longer than any KNet reply: a failed reply, never an overrun.
                response.Clear();
                return;
            }
            const uint8_t b = inputReport[(size_t) (1 + i)];
            response.data[(size_t) appended++] = b;
            if (b == KNetFrame::kEndFlag && appended >= 2)
            {
                complete = true;
                break;
            }
        }
    }

    response.length = appended;
}
