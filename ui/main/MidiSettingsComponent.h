#pragma once

#include "SizedPage.h"
#include "controller/remote/MidiPorts.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MidiHandler;

// The rules of the MIDI settings dialog, without a window.
namespace MidiSettingsRules
{
constexpr int kFunctionCount = 10;

struct FunctionKey
{
    const char* itemText;
    const char* key;
    int defaultValue;
};

// The function combo's item id (1..10) to its settings key; null key outside.
FunctionKey KeyForFunction (int itemId);

// The identifier to store for the selected display name: the last device
// whose name contains the text. Empty when none does, or the text is empty.
juce::String IdentifierForName (const std::vector<MidiPorts::Device>& devices, const juce::String& selectedText);

// The log view's text: newest line first, every line ending in "\n".
juce::String LogText (const juce::StringArray& logOldestFirst);
}

// The content of the "MIDI Settings" dialog: MIDI on or off, the device and
// channel, the controller number of each of the ten functions, and the last
// ten messages that arrived. It opens no device and operates nothing: it
// writes the MIDI keys of the user settings file, and the MIDI handler
// follows every change of that file.
class MidiSettingsComponent final : public juce::Component,
                                    public juce::ChangeListener,
                                    public juce::Button::Listener,
                                    public juce::Slider::Listener,
                                    public juce::ComboBox::Listener,
                                    public SizedPage
{
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 600;
    // Every control, the message log shorter; it scrolls.
    static constexpr int kMinimumHeight = 480;
    juce::Point<int> GetMinimumSize() const override { return { kWidth, kMinimumHeight }; }
    static constexpr const char* kTitle = "MIDI Settings";

    explicit MidiSettingsComponent (MidiHandler& handler);
    ~MidiSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    // The controls, for tests that use the dialog as a user would.
    juce::ToggleButton& GetEnableToggle() { return enable; }
    juce::ComboBox& GetDeviceBox() { return device; }
    juce::Slider& GetChannelSlider() { return channel; }
    juce::ComboBox& GetFunctionBox() { return function; }
    juce::ComboBox& GetMessageTypeBox() { return messageType; }
    juce::Slider& GetMessageIdSlider() { return messageId; }
    juce::TextEditor& GetLogView() { return log; }

private:
    void SetUpLabel (juce::Label& label, const juce::String& text);
    void SetUpCombo (juce::ComboBox& combo);
    void SetUpSlider (juce::Slider& slider, double low, double high);

    MidiHandler& handler;
    juce::PropertiesFile& settings;
    MidiPorts& ports;

    juce::GroupComponent commandGroup;
    juce::ToggleButton enable;
    juce::Label deviceLabel, channelLabel, functionLabel, messageTypeLabel, messageIdLabel;
    juce::ComboBox device, function, messageType;
    juce::Slider channel, messageId;
    juce::TextEditor log;
    std::vector<MidiPorts::Device> inputDevices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsComponent)
};

namespace Utils
{
// The Settings menu's and the tray menu's MIDI item: a new dialog on the
// program's MIDI handler.
juce::DialogWindow* ShowMidiSettings (MidiHandler& midi);
}
