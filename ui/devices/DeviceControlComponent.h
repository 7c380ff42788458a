#pragma once

#include "DeviceInfoRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class HexTestComponent;
class MainController;
class SpeakerNode;

// What one loudspeaker is and does, in a small panel a grid cell of the main
// page shows in a call-out box: its name, Model, serial and network id, its
// status with solo and mute buttons, the stored-settings switch, the live
// input and output levels and temperature, its bass management or woofer
// system crossover and mode, the woofer system's ratings, the inputs in use,
// and the firmware version with a button that updates it.
//
// The panel keeps nothing of its own: the live rows are read from the node
// every 500 ms, the others once when it opens. The node is held weakly: when
// the setup that owns it is closed or replaced while the panel is open, the
// panel says so and touches it no more. A node without a current model
// shows "N/A" and offers neither solo, mute nor update.
//
// Message thread only.
class DeviceControlComponent : public juce::Component,
                               public juce::Timer,
                               public juce::Button::Listener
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

    // node: the loudspeaker shown (not owned); cell: the grid cell that
    // opened the panel (held, never read). The controller's setup gives the
    // solo and mute and the woofer-system partner.
    DeviceControlComponent (SpeakerNode* node, HexTestComponent* cell, MainController& controller);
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
    int GetFirmwareCheck() const noexcept { return firmwareCheck; }
    // The node while it is still alive; null once its setup has gone.
    SpeakerNode* GetNode() const noexcept { return node.get(); }

    // What the live rows show now: offline, removed or no model included.
    DeviceInfoRules::Presence CurrentPresence() const;

private:
    void FillFixedRows();
    void FillCrossover (SpeakerNode&);
    void AskStoredSwitch (SpeakerNode&);
    void ShowGone();
    void SetText (Row row, const juce::String& text);
    // A word of the rules, shown in the user's language.
    void SetWord (Row row, const juce::String& englishText);

    juce::WeakReference<SpeakerNode> node;
    HexTestComponent* cell = nullptr;
    MainController& controller;
    int firmwareCheck = -1;
    bool gone = false;
    // The stored-settings switch as last read: a measurement capture holds
    // the bus, and the row shows this until it ends.
    bool storedSwitchOn = false;
    bool storedSwitchRead = false;
    bool storedSwitchAsked = false;
    bool dbmAsked = false;

    static constexpr int kRowCount = (int) Row::firmware + 1;
    static constexpr int kSeparatorCount = 12;

    std::array<juce::Label, kRowCount> captions;
    std::array<juce::Label, kRowCount> values;
    juce::Label soloMuteCaption;
    std::array<juce::Label, kSeparatorCount> separators;
    juce::TextButton soloButton, muteButton, updateButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceControlComponent)
};
