#pragma once

#include "DeviceInfoRules.h"
#include "controller/view/SetupView.h"
#include "ui/main/AskingPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class HexTestComponent;
class WindowDoor;

// What one loudspeaker is and does, in a small panel a grid cell of the main
// page shows in a call-out box: its name, Model, serial and network id, its
// status with solo and mute buttons, the stored-settings switch, the live
// input and output levels and temperature, its bass management or woofer
// system crossover and mode, the woofer system's ratings, the inputs in use,
// and the firmware version with a button that updates it.
//
// The panel keeps nothing of its own: it shows the copy of the setup
// (MainController::View), the live rows read again every 500 ms, the others
// once when it opens. What the loudspeaker must be asked (its stored-settings
// switch, whether it takes the bass management, its firmware check) and
// what the buttons do goes out behind the window (DeviceChanges) and shows
// when it comes back. When the setup is closed or replaced, or the
// loudspeaker leaves it, while the panel is open, the panel says so and asks
// nothing more. A loudspeaker without a current model shows "N/A" and
// offers neither solo, mute nor update.
//
// Message thread only.
class DeviceControlComponent : public juce::Component,
                               public juce::Timer,
                               public juce::Button::Listener,
                               public AskingPage
{
public:
    static constexpr int kWidth = 250;
    static constexpr int kHeight = 475;
    static constexpr int kRefreshMs = 500;

    // The value labels, also found by component id.
    enum class Row
    {
        title, model, serial, id, status, storedSwitch, inputLevel, levelSlash, outputLevel, temperature,
        crossover, mode, flatness, correlated, inputs, firmware
    };

    // uniqueName: the loudspeaker shown, in the controller's copy of the
    // setup; cell: the grid cell that opened the panel (held, never read).
    DeviceControlComponent (const juce::String& uniqueName, HexTestComponent* cell, WindowDoor& controller);
    ~DeviceControlComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    juce::Label& GetValueLabel (Row row) { return values[(size_t) row]; }
    juce::Label& GetCrossoverCaption() { return captions[(size_t) Row::crossover]; }
    juce::TextButton& GetSoloButton() noexcept { return soloButton; }
    juce::TextButton& GetMuteButton() noexcept { return muteButton; }
    juce::TextButton& GetUpdateButton() noexcept { return updateButton; }
    HexTestComponent* GetCell() const noexcept { return cell; }
    const juce::String& GetNodeName() const noexcept { return uniqueName; }
    // The firmware check once it came back (DeviceChanges::kFirmware...);
    // kFirmwareNoCheck until then.
    int GetFirmwareCheck() const noexcept { return firmwareCheck; }
    bool IsFirmwareChecked() const noexcept { return firmwareChecked; }
    // The loudspeaker's answers still to come.
    int GetUnansweredQuestions() const override { return questionsOut; }

    // What the live rows show now: offline, removed or no model included.
    DeviceInfoRules::Presence CurrentPresence() const;

private:
    // The loudspeaker in the latest copy of the setup the panel opened on;
    // null once it is gone.
    const NodeView* Shown();
    void FillFixedRows();
    void FillCrossover (const NodeView& node);
    void AskStoredSwitch();
    void AskFirmwareCheck();
    void ShowGone();
    void SetText (Row row, const juce::String& text);
    // A word of the rules, shown in the user's language.
    void SetWord (Row row, const juce::String& englishText);

    const juce::String uniqueName;
    HexTestComponent* cell = nullptr;
    WindowDoor& controller;
    std::shared_ptr<const SetupView> view;
    int setupId = 0;
    int firmwareCheck = -1;
    bool firmwareChecked = false;
    bool gone = false;
    // The stored-settings switch as last read: a measurement capture holds
    // the bus, and the row shows this until it ends.
    bool storedSwitchOn = false;
    bool storedSwitchRead = false;
    bool storedSwitchAsked = false;
    bool dbmAsked = false;
    int questionsOut = 0;

    static constexpr int kRowCount = (int) Row::firmware + 1;
    static constexpr int kSeparatorCount = 12;

    std::array<juce::Label, kRowCount> captions;
    std::array<juce::Label, kRowCount> values;
    juce::Label soloMuteCaption;
    std::array<juce::Label, kSeparatorCount> separators;
    juce::TextButton soloButton, muteButton, updateButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceControlComponent)
};
