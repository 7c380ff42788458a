/*
 * Shows the stored MIDI settings in a dialog and writes edits back to the handler's settings file.
 * The constructor builds the controls and fills them, and lets the device and function boxes
 * report their selection asynchronously, so comboBoxChanged does the rest: it stores the device's
 * identifiers, or loads the message number of the chosen function. The button and slider callbacks
 * store a value and then send a change message themselves. Received messages come the other way,
 * when the handler's log broadcaster has the log view rewritten.
 */
#include "MidiSettingsComponent.h"

#include "PopUpWindows.h"

#include "controller/remote/MidiHandler.h"
#include "ui/main/StrictNumberBox.h"

namespace
{
// The order is a contract: row n belongs to item id n + 1 of the function box, so the rows and
// kFunctionCount must change together. The default numbers of the five groups are consecutive,
// starting at activateGroup1.
const MidiSettingsRules::FunctionKey kFunctions[] = {
    { NEEDS_TRANS ("Volume"), MidiHandler::Keys::volume, MidiHandler::Defaults::volume },
    { NEEDS_TRANS ("Mute"), MidiHandler::Keys::mute, MidiHandler::Defaults::mute },
    { NEEDS_TRANS ("Activate Preset Level 1"), MidiHandler::Keys::presetLevel1, MidiHandler::Defaults::presetLevel1 },
    { NEEDS_TRANS ("Activate Preset Level 2"), MidiHandler::Keys::presetLevel2, MidiHandler::Defaults::presetLevel2 },
    { NEEDS_TRANS ("Group Change"), MidiHandler::Keys::groupChange, MidiHandler::Defaults::groupChange },
    { NEEDS_TRANS ("Activate Group 1"), MidiHandler::Keys::activateGroup[0], MidiHandler::Defaults::activateGroup1 },
    { NEEDS_TRANS ("Activate Group 2"), MidiHandler::Keys::activateGroup[1], MidiHandler::Defaults::activateGroup1 + 1 },
    { NEEDS_TRANS ("Activate Group 3"), MidiHandler::Keys::activateGroup[2], MidiHandler::Defaults::activateGroup1 + 2 },
    { NEEDS_TRANS ("Activate Group 4"), MidiHandler::Keys::activateGroup[3], MidiHandler::Defaults::activateGroup1 + 3 },
    { NEEDS_TRANS ("Activate Group 5"), MidiHandler::Keys::activateGroup[4], MidiHandler::Defaults::activateGroup1 + 4 },
};
}

MidiSettingsRules::FunctionKey MidiSettingsRules::KeyForFunction (int itemId)
{
    // A combo box with nothing selected reports id 0, which ends here as well, so callers must
    // test for the null key. Id 6 passes and reads row 5, "Activate Group 1".
    if (itemId < 1 || itemId > kFunctionCount)
        return { nullptr, nullptr, 0 };
    return kFunctions[itemId - 1];
}

juce::String MidiSettingsRules::IdentifierForName (const std::vector<MidiPorts::Device>& devices, const juce::String& text)
{
    // An empty selection would be part of every name: it chooses nothing.
    if (text.isEmpty())
        return {};
    juce::String identifier;
    // The loop runs on after a match, so a later device replaces an earlier one: for "Port 1", a
    // "Port 10" further down the list wins.
    for (const auto& d : devices)
        if (d.name.contains (text))
            identifier = d.identifier;
    return identifier;
}

juce::String MidiSettingsRules::LogText (const juce::StringArray& lines)
{
    juce::String text;
    // Each line goes in front of the text so far, which turns the order round: "a", "b" becomes
    // "b\na\n".
    for (const auto& line : lines)
        text = line + "\n" + text;
    return text;
}

//==============================================================================
MidiSettingsComponent::MidiSettingsComponent (MidiHandler& h)
    : handler (h), settings (h.GetSettings()), ports (h.GetPorts())
{
    commandGroup.setText (juce::translate ("Midi Command Assignment"));
    commandGroup.setTextLabelPosition (juce::Justification::centred);
    addAndMakeVisible (commandGroup);

    enable.setButtonText (juce::translate ("Enable midi interface"));
    enable.setTooltip (juce::translate ("Enable MIDI control in TQX."));
    addAndMakeVisible (enable);

    SetUpLabel (deviceLabel, "MIDI Device");
    SetUpCombo (device);
    device.setTooltip (juce::translate ("Selected MIDI device to be used with TQX."));

    SetUpLabel (channelLabel, "Channel");
    SetUpSlider (channel, 1, 16);
    channel.setTooltip (juce::translate ("Select MIDI device channel to receive MIDI commands."));

    SetUpLabel (functionLabel, "Control Function");
    SetUpCombo (function);
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected"; KeyForFunction undoes the
    // same shift.
    for (int i = 1; i <= MidiSettingsRules::kFunctionCount; ++i)
        function.addItem (juce::translate (kFunctions[i - 1].itemText), i);
    function.addSeparator();
    function.setTooltip (juce::translate ("Select TQX function to setup the message type and the message ID mapped to control the function."));

    SetUpLabel (messageTypeLabel, "Message Type");
    SetUpCombo (messageType);
    messageType.addItem (juce::translate ("Control Change"), 1);
    messageType.addItem (juce::translate ("Note"), 2);

    SetUpLabel (messageIdLabel, "Message ID / Note");
    SetUpSlider (messageId, 0, 127);

    log.setMultiLine (true);
    log.setReadOnly (true);
    log.setScrollbarsShown (true);
    log.setCaretVisible (false);
    log.setPopupMenuEnabled (true);
    log.setTooltip (juce::translate ("MIDI commands received from the selected MIDI device. TIP: A message type and ID for desired control can be solved by touching the control and read from this log."));
    addAndMakeVisible (log);

    // The listeners are attached before the stored values go in. Each value below is therefore set
    // silently, or with an asynchronous notification that arrives after the constructor has
    // returned.
    enable.addListener (this);
    channel.addListener (this);
    messageId.addListener (this);
    device.addListener (this);
    function.addListener (this);
    messageType.addListener (this);

    setSize (kWidth, kHeight);

    // The controls show what the settings file holds.
    inputDevices = ports.GetInputDevices();
    for (size_t i = 0; i < inputDevices.size(); ++i)
        device.addItem (inputDevices[i].name, (int) i + 1);

    enable.setToggleState (settings.getBoolValue (MidiHandler::Keys::enabled, false), juce::dontSendNotification);

    // A stored device that is not connected selects nothing, and its identifier stays in the file.
    // One that is found is selected by name, and comboBoxChanged then looks that name up in both
    // port lists.
    const auto stored = settings.getValue (MidiHandler::Keys::inputDevice, {});
    if (stored.isNotEmpty())
        for (const auto& d : inputDevices)
            if (d.identifier.equalsIgnoreCase (stored))
                device.setText (d.name, juce::sendNotificationAsync);

    // Choosing the first function, Volume, is also what loads its stored number into messageId,
    // through comboBoxChanged.
    function.setSelectedId (1, juce::sendNotificationAsync);
    channel.setValue (settings.getIntValue (MidiHandler::Keys::channel, MidiHandler::Defaults::channel), juce::dontSendNotification);

    handler.logBroadcaster.addChangeListener (this);
}

MidiSettingsComponent::~MidiSettingsComponent()
{
    // The broadcaster belongs to the handler and holds a plain pointer to this dialog; left
    // registered, it would call a destroyed object.
    handler.logBroadcaster.removeChangeListener (this);
}

void MidiSettingsComponent::SetUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (juce::translate (text), juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (false);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (label);
}

void MidiSettingsComponent::SetUpCombo (juce::ComboBox& combo)
{
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    addAndMakeVisible (combo);
}

// Both ends are part of the range, and the interval of 1 keeps the values whole, as channels and
// message numbers must be.
void MidiSettingsComponent::SetUpSlider (juce::Slider& slider, double low, double high)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
    slider.setRange (low, high, 1.0);
    StrictNumberBox::ReadTypedTextStrictly (slider);
    addAndMakeVisible (slider);
}

void MidiSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MidiSettingsComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // At the usual width of 400, a control of w - 24 = 376 starts at 200 - 188 = 12, leaving 12
    // pixels on either side.
    auto centred = [w] (int width) { return w / 2 - width / 2; };
    // The log takes the height left below the controls (184 at the usual 600).
    const int logHeight = juce::jmax (48, h - 416);
    enable.setBounds (centred (w - 24), 0, w - 24, 24);
    deviceLabel.setBounds (centred (w - 24), 48, w - 24, 24);
    device.setBounds (centred (w - 24), 72, w - 24, 24);
    channelLabel.setBounds (0, 104, w, 24);
    channel.setBounds (w / 2 - 75, 128, 150, 24);
    // The frame ends 8 pixels below the log: at height 600 that is 176 + 232 + 184 = 592, against
    // 400 + 184 = 584.
    commandGroup.setBounds (0, 176, w, 232 + logHeight);
    functionLabel.setBounds (w / 2 - 100, 211, 200, 24);
    function.setBounds (centred (w - 24), 235, w - 24, 24);
    messageTypeLabel.setBounds (w / 2 - 100, 268, 200, 24);
    messageType.setBounds (centred (w - 24), 292, w - 24, 24);
    messageIdLabel.setBounds (w / 2 - 75, 336, 150, 24);
    messageId.setBounds (centred (w - 250), 360, w - 250, 23);
    log.setBounds (centred (w - 24), 400, w - 24, logHeight);
}

void MidiSettingsComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &handler.logBroadcaster)
        log.setText (MidiSettingsRules::LogText (handler.GetMessageLog()), juce::dontSendNotification);
}

void MidiSettingsComponent::buttonClicked (juce::Button* button)
{
    if (button != &enable)
        return;
    settings.setValue (MidiHandler::Keys::enabled, enable.getToggleState());
    // Also when the value is as it was: the handler reloads and reopens.
    settings.sendChangeMessage();
}

void MidiSettingsComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &messageId)
    {
        // The number belongs to whichever function is selected now, so the key is looked up at
        // each change; without a selection there is nowhere to store it.
        const auto f = MidiSettingsRules::KeyForFunction (function.getSelectedId());
        if (f.key == nullptr)
            return;
        settings.setValue (f.key, (double) messageId.getValue());
        settings.sendChangeMessage();
    }
    else if (slider == &channel)
    {
        settings.setValue (MidiHandler::Keys::channel, (int) channel.getValue());
        settings.sendChangeMessage();
    }
}

void MidiSettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &device)
    {
        // Input and output ports have separate identifiers, so the chosen name is looked up in
        // both lists. A side without a match keeps its stored identifier. No change message is
        // forced here: setValue sends one itself when a value differs, so reselecting the stored
        // device on opening announces nothing new.
        const auto text = device.getText();
        if (const auto input = MidiSettingsRules::IdentifierForName (ports.GetInputDevices(), text); input.isNotEmpty())
            settings.setValue (MidiHandler::Keys::inputDevice, input);
        if (const auto output = MidiSettingsRules::IdentifierForName (ports.GetOutputDevices(), text); output.isNotEmpty())
            settings.setValue (MidiHandler::Keys::outputDevice, output);
    }
    else if (combo == &function)
    {
        const auto f = MidiSettingsRules::KeyForFunction (function.getSelectedId());
        if (f.key == nullptr)
            return;
        // Set silently, because a notification would run sliderValueChanged and write the number
        // straight back, storing a mere default as if the user had chosen it.
        messageId.setValue (settings.getIntValue (f.key, f.defaultValue), juce::dontSendNotification);
        // Each choice of function puts the type back to item 1, "Control Change", and greys out
        // "Note". The notification this sends matches neither branch here, so nothing is stored.
        messageType.setSelectedId (1, juce::sendNotificationAsync);
        messageType.setItemEnabled (1, true);
        messageType.setItemEnabled (2, false);
    }
}

juce::DialogWindow* Utils::ShowMidiSettings (MidiHandler& midi)
{
    // The window's size holds its title bar: the content keeps its 600 pixels.
    constexpr int kTitleBarHeight = 26;
    // The content keeps references to the handler, its settings and its ports, so the handler must
    // outlive the window. The height asked for is 600 + 26 = 626.
    return LaunchDialog (std::make_unique<MidiSettingsComponent> (midi), MidiSettingsComponent::kTitle,
                         MidiSettingsComponent::kWidth, MidiSettingsComponent::kHeight + kTitleBarHeight);
}
