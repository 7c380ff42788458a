#pragma once

#include "UsbVolumeKnob.h"

#include "network/HidApi.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

// The Griffin PowerMate read through hidapi. Its input reports are drained
// every 200 ms into pending events: one rotation step per report (whatever
// the value's size, only its sign counts), a press for button-down reports,
// or a long press instead when more than five button-down reports came in
// one period. A read error ends the connection until the knob is opened anew.
class kesPowerMateUSB final : public UsbVolumeKnob,
                              private juce::Timer
{
public:
    static constexpr uint16_t kVendorId = 0x077D;
    static constexpr uint16_t kProductId = 0x0410;
    static constexpr int kReportLength = 7;
    static constexpr int kReadTimeoutMs = 5;
    static constexpr int kDrainPeriodMs = 200;
    static constexpr int kLongPressReports = 5;     // more than this many in one period
    static constexpr uint8_t kButtonDown = 1;
    static constexpr int kMaxReportsPerDrain = 256;

    // drainOnTimer: false leaves the draining to the caller (tests).
    explicit kesPowerMateUSB (std::unique_ptr<HidApi> hid, bool drainOnTimer = true);
    ~kesPowerMateUSB() override;

    void Open() override;
    void Close() override;
    bool IsConnected() const override;
    bool Poll (int& rotation, bool& pressed, bool& longPressed) override;

    // Reads every report waiting in the device into the pending events.
    void Drain();

private:
    void timerCallback() override { Drain(); }
    void CloseLocked();

    std::unique_ptr<HidApi> hid;
    mutable std::mutex knobMutex;
    HidApi::Device* device = nullptr;
    bool connected = false;
    bool libraryInitialised = false;
    int rotation = 0;
    bool pressed = false;
    bool longPressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (kesPowerMateUSB)
};
