#include "kesPowerMateUSB.h"

#include <array>

kesPowerMateUSB::kesPowerMateUSB (std::unique_ptr<HidApi> hidToUse, bool drainOnTimer)
    : hid (std::move (hidToUse))
{
    if (drainOnTimer)
        startTimer (kDrainPeriodMs);
}

kesPowerMateUSB::~kesPowerMateUSB()
{
    stopTimer();
    std::lock_guard<std::mutex> g (knobMutex);
    CloseLocked();
}

void kesPowerMateUSB::Open()
{
    std::lock_guard<std::mutex> g (knobMutex);

    // Opening again starts from a clean handle rather than leaking the old one.
    CloseLocked();
    if (hid == nullptr || hid->Init() != 0)
        return;
    libraryInitialised = true;

    // The knob is looked for among all devices, as some systems list it only
    // without its ids filtered.
    for (auto& info : hid->Enumerate (0, 0))
    {
        if (info.vendorId != kVendorId || info.productId != kProductId)
            continue;

        device = hid->OpenPath (info.path);
        if (device == nullptr)
            return;
        hid->SetNonblocking (device, 1);
        connected = true;
        return;
    }
}

void kesPowerMateUSB::Close()
{
    std::lock_guard<std::mutex> g (knobMutex);
    CloseLocked();
}

void kesPowerMateUSB::CloseLocked()
{
    if (device != nullptr)
        hid->Close (device);
    // Released only as often as it was initialised: the library counts its
    // users, and the adapter's link is one of them.
    if (libraryInitialised)
        hid->Exit();
    libraryInitialised = false;
    device = nullptr;
    connected = false;
}

bool kesPowerMateUSB::IsConnected() const
{
    std::lock_guard<std::mutex> g (knobMutex);
    return connected;
}

bool kesPowerMateUSB::Poll (int& rotationOut, bool& pressedOut, bool& longPressedOut)
{
    std::lock_guard<std::mutex> g (knobMutex);
    if (! connected)
        return false;

    rotationOut = rotation;
    pressedOut = pressed;
    longPressedOut = longPressed;
    rotation = 0;
    pressed = longPressed = false;
    return true;
}

void kesPowerMateUSB::Drain()
{
    std::lock_guard<std::mutex> g (knobMutex);
    if (device == nullptr || ! connected)
        return;

    std::array<uint8_t, kReportLength> report {};
    int buttonDownReports = 0;
    int got = 0;
    // A bounded number per period: a knob that never stops reporting must
    // not hold the message thread. What is left waits for the next period.
    for (int reports = 0; reports < kMaxReportsPerDrain
                          && (got = hid->ReadTimeout (device, report.data(), report.size(), kReadTimeoutMs)) > 0;
         ++reports)
    {
        if (report[0] == kButtonDown)
            ++buttonDownReports;
        else if (got > 1 && report[1] != 0)
            rotation += (int8_t) report[1] < 0 ? -1 : 1;
        report.fill (0);
    }

    if (got < 0)
        connected = false;

    // A button held through a whole period is a long press, reported alone:
    // reported as a press as well, the press's mute toggle would win and the
    // long press never act.
    if (buttonDownReports > kLongPressReports)
        longPressed = true;
    else if (buttonDownReports > 0)
        pressed = true;
}
