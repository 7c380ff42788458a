#pragma once

#include "ui/main/AskingPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class WindowDoor;
class MonitorControllerComponent;

// What the TQX Adapter reports, in a small panel the main page shows in a
// call-out box: online or not, the wired potentiometer and its level, the
// measurement microphone with its serial and meters, the last knob or remote
// command, and the firmware version with a button that updates it.
//
// The panel keeps nothing of its own: it reads the adapter's values from the
// controller every 500 ms (AdapterState), which the controller's service pass
// keeps current. The firmware check is read once, when it opens. The microphone may have been swapped
// since its serial was last read: the panel shows that serial at once and
// asks the adapter again behind the window (one bus request), showing the
// answer when it comes. Message thread only.
class AdapterInfoComponent : public juce::Component,
                             public juce::Timer,
                             public juce::Button::Listener,
                             public AskingPage
{
public:
    static constexpr int kWidth = 250;
    static constexpr int kHeight = 400;
    static constexpr int kRefreshMs = 500;

    // The values a test or a screen reader finds by component id.
    enum class Row { title, status, potentiometer, level, microphone, serial, peak, rms, remote, lastCommand, firmware };

    // page: the main page that opened the panel; held, never read. owner:
    // the controller whose adapter the panel shows, which asks the adapter
    // for the microphone's serial and runs an update started here, and
    // whose end also ends that update. Without a controller or an adapter
    // the rows keep their first texts and nothing can be updated.
    AdapterInfoComponent (MonitorControllerComponent* page, WindowDoor* owner);
    ~AdapterInfoComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    MonitorControllerComponent* GetPage() const noexcept { return page; }
    // The firmware check made at opening: 1 update available, 0 up to date,
    // -1 no update possible.
    int GetFirmwareCheck() const noexcept { return firmwareCheck; }
    // The microphone's serial was read again since the panel opened.
    bool IsMicSerialRead() const noexcept { return micSerialRead; }
    // The microphone's serial while it is still to come.
    int GetUnansweredQuestions() const override { return serialAsked ? 1 : 0; }

    juce::Label& GetValueLabel (Row row);
    juce::TextButton& GetUpdateButton() noexcept { return updateButton; }

    // A potentiometer level in the shortest form: "-20.5", "-20", "0".
    static juce::String LevelText (float dB);

private:
    MonitorControllerComponent* page = nullptr;
    WindowDoor* owner = nullptr;
    int firmwareCheck = -1;
    bool micSerialRead = false;
    bool serialAsked = false;

    static constexpr int kRowCount = (int) Row::firmware + 1;
    static constexpr int kSeparatorCount = 5;

    std::array<juce::Label, kRowCount> captions;
    std::array<juce::Label, kRowCount> values;
    std::array<juce::Label, kSeparatorCount> separators;
    juce::TextButton updateButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdapterInfoComponent)
};
