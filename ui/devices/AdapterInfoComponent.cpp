/*
 * Builds a fixed panel of captions and values from a table and refreshes it from the controller's
 * adapter state. The constructor places the labels, fills the texts that need the adapter, starts
 * the timer and sends one request for the microphone serial. From then on the timer rewrites the
 * changing rows, and the request's callback rewrites the serial. The row enum indexes both label
 * arrays, so captions and values match whatever the table's order. The update button asks the user
 * first, then launches the update window and dismisses the surrounding call-out box.
 */
#include "AdapterInfoComponent.h"
#include "shell/NumberText.h"

#include "controller/changes/DeviceChanges.h"
#include "controller/window/WindowDoor.h"
#include "ui/main/FirmwareUpdateProgressWindow.h"

#include <locale>
#include <sstream>

namespace
{
    using Row = AdapterInfoComponent::Row;
    using Just = juce::Justification;

    constexpr float kCaptionFontHeight = 12.0f;
    constexpr float kValueFontHeight = 12.0f;
    constexpr float kTitleFontHeight = 15.0f;
    constexpr juce::uint32 kTitleBackground = 0x82575959;
    constexpr juce::uint32 kTitleLine = 0xfff0ffff;
    constexpr juce::uint32 kLine = 0xff495358;
    constexpr juce::uint32 kLineOutline = 0xff506060;
    constexpr int kLevelDigits = 6;

    // NEEDS_TRANS only marks a literal for the translation files; the text stays English here and
    // is translated when it is put in a label.
    constexpr const char* kConnected = NEEDS_TRANS ("Connected");
    constexpr const char* kOnline = NEEDS_TRANS ("Online");
    constexpr const char* kOffline = NEEDS_TRANS ("Offline");
    constexpr const char* kDisconnected = NEEDS_TRANS ("Disconnected");

    struct RowLayout
    {
        Row row;
        const char* id;
        const char* caption;               // null: no caption
        juce::Rectangle<int> captionBounds;
        juce::Rectangle<int> valueBounds;
        int justification;
        const char* firstText;             // null: read from the adapter at opening
        const char* tooltip;               // null: none
    };

    // Rows with a null first text (title, serial, firmware) are filled at the end of the
    // constructor from the adapter state instead.
    const RowLayout kRows[] = {
        { Row::title, "title", nullptr, {}, { 3, 3, 243, 24 }, Just::centredLeft, nullptr, nullptr },
        { Row::status, "status", NEEDS_TRANS ("Status:"), { 0, 42, 104, 15 }, { 160, 42, 85, 15 }, Just::centredRight, NEEDS_TRANS ("Normal"),
          NEEDS_TRANS ("The TQX adapter status.") },
        { Row::potentiometer, "potentiometer", NEEDS_TRANS ("Potentiometer:"), { 0, 75, 140, 15 }, { 160, 75, 85, 15 },
          Just::centredRight, kDisconnected, NEEDS_TRANS ("The wired potentiometer status.") },
        { Row::level, "level", NEEDS_TRANS ("Level"), { 0, 96, 140, 15 }, { 172, 96, 72, 15 }, Just::centredRight, "-",
          NEEDS_TRANS ("The wired volume potentiometer level.") },
        { Row::microphone, "microphone", NEEDS_TRANS ("Microphone"), { 0, 134, 104, 15 }, { 144, 134, 100, 15 }, Just::topRight,
          kDisconnected, NEEDS_TRANS ("The TQX microphone status.") },
        { Row::serial, "serial", NEEDS_TRANS ("Serial:"), { 0, 158, 100, 15 }, { 144, 158, 101, 15 }, Just::centredRight, nullptr,
          NEEDS_TRANS ("The TQX microphone serial number.") },
        { Row::peak, "peak", NEEDS_TRANS ("Peak"), { 0, 182, 144, 15 }, { 206, 182, 40, 15 }, Just::centredRight, "-",
          NEEDS_TRANS ("The measured TQX microphone peak level.") },
        { Row::rms, "rms", NEEDS_TRANS ("RMS"), { 0, 206, 104, 15 }, { 206, 206, 40, 15 }, Just::topRight, "-",
          NEEDS_TRANS ("The measured TQX microphone RMS level.") },
        { Row::remote, "remote", NEEDS_TRANS ("RF Remote"), { 0, 244, 104, 15 }, { 146, 244, 100, 15 }, Just::topRight,
          kDisconnected, nullptr },
        { Row::lastCommand, "lastCommand", NEEDS_TRANS ("Last Command"), { 0, 274, 120, 15 }, { 136, 274, 111, 15 },
          Just::centredRight, "-", NEEDS_TRANS ("Last RF remote command received.") },
        { Row::firmware, "firmware", NEEDS_TRANS ("Firmware Version:"), { 0, 314, 176, 15 }, { 14, 336, 232, 15 }, Just::topRight,
          nullptr, NEEDS_TRANS ("The current firmware version.") },
    };

    // Read by index alongside the separators array, so it needs an entry for each of the five
    // labels. The first lies under the title and gets its own colour.
    const juce::Point<int> kSeparatorPositions[] = { { 5, 30 }, { 5, 64 }, { 5, 125 }, { 8, 232 }, { 5, 302 } };
    constexpr int kSeparatorWidth = 240;
    constexpr int kSeparatorHeight = 2;

    // Wide enough for the word in every language ("aktualisieren").
    const juce::Rectangle<int> kUpdateButtonBounds { 140, 360, 100, 24 };
}

AdapterInfoComponent::AdapterInfoComponent (MonitorControllerComponent* openingPage, WindowDoor* controller)
    : page (openingPage), owner (controller)
{
    for (const auto& r : kRows)
    {
        // Looked up by enum value, not by table position; a row left out of the table would leave
        // its label empty and never added.
        auto& value = values[(size_t) r.row];
        value.setName ("new label");
        value.setComponentID (r.id);
        value.setEditable (false, false, false);
        value.setJustificationType (juce::Justification (r.justification));
        value.setBounds (r.valueBounds);
        if (r.firstText != nullptr)
            value.setText (juce::translate (r.firstText), juce::dontSendNotification);
        if (r.tooltip != nullptr)
            value.setTooltip (juce::translate (r.tooltip));
        addAndMakeVisible (value);

        // The title stops here: its caption label is never added, and its font is set after the
        // loop.
        if (r.caption == nullptr)
            continue;
        auto& caption = captions[(size_t) r.row];
        caption.setName ("new label");
        caption.setText (juce::translate (r.caption), juce::dontSendNotification);
        caption.setFont (juce::Font (kCaptionFontHeight, juce::Font::bold));
        caption.setJustificationType (juce::Justification::centredLeft);
        caption.setEditable (false, false, false);
        caption.setBounds (r.captionBounds);
        addAndMakeVisible (caption);
        value.setFont (juce::Font (kValueFontHeight, juce::Font::plain));
    }

    auto& title = values[(size_t) Row::title];
    title.setFont (juce::Font (kTitleFontHeight, juce::Font::bold));
    title.setColour (juce::Label::backgroundColourId, juce::Colour (kTitleBackground));

    for (size_t i = 0; i < separators.size(); ++i)
    {
        auto& line = separators[i];
        line.setName ("new label");
        line.setBounds (juce::Rectangle<int> (kSeparatorWidth, kSeparatorHeight).withPosition (kSeparatorPositions[i]));
        if (i == 0)
        {
            line.setColour (juce::Label::backgroundColourId, juce::Colour (kTitleLine));
        }
        else
        {
            line.setColour (juce::Label::backgroundColourId, juce::Colour (kLine));
            line.setColour (juce::Label::outlineColourId, juce::Colour (kLineOutline));
        }
        addAndMakeVisible (line);
    }

    updateButton.setName ("new button");
    updateButton.setButtonText (juce::translate ("update"));
    updateButton.setTooltip (juce::translate ("Start to update the firmware."));
    updateButton.setBounds (kUpdateButtonBounds);
    updateButton.addListener (this);
    addAndMakeVisible (updateButton);

    setSize (kWidth, kHeight);

    // Without a controller a default state stands in. The request further down uses owner without
    // a null check, so it relies on that default not being present.
    const auto state = owner != nullptr ? owner->GetAdapterState() : AdapterState();
    if (state.present)
        title.setText (state.name, juce::dontSendNotification);

    // The first tick comes only after 500 ms, so the firmware text is also written below. Title
    // and serial are not part of the tick at all.
    startTimer (kRefreshMs);

    if (state.present)
    {
        values[(size_t) Row::firmware].setText (state.firmware, juce::dontSendNotification);
        // Stays at -1 without an adapter, which disables the button; 0 (up to date) passes the
        // test below and leaves it enabled.
        firmwareCheck = state.firmwareCheck;
    }
    // Without an image for this adapter there is nothing the button could do.
    updateButton.setEnabled (firmwareCheck >= 0);

    // The serial read last, then once more behind the window: the
    // microphone may have been swapped.
    values[(size_t) Row::serial].setText (state.micSerial, juce::dontSendNotification);
    if (state.present)
    {
        // Shared with the callback, so the string outlives the panel if the box closes before the
        // answer; the callback checks the panel before touching it.
        auto serial = std::make_shared<juce::String>();
        juce::Component::SafePointer<AdapterInfoComponent> self (this);
        serialAsked = true;
        owner->RequestSetupChange (owner->View().SetupId(), DeviceChanges::ReadMicrophoneSerial (serial), [self, serial] (bool made)
        {
            if (self == nullptr)
                return;
            // Cleared before the result is looked at, so a failed request also counts as answered;
            // the serial shown at opening then stays.
            self->serialAsked = false;
            if (! made)
                return;
            self->micSerialRead = true;
            self->values[(size_t) Row::serial].setText (*serial, juce::dontSendNotification);
        });
    }
}

AdapterInfoComponent::~AdapterInfoComponent()
{
    stopTimer();
    updateButton.removeListener (this);
}

juce::Label& AdapterInfoComponent::GetValueLabel (Row row)
{
    return values[(size_t) row];
}

// The default stream format with six significant digits drops trailing zeros: -20.5f prints as
// "-20.5", -20.0f as "-20". Negative zero compares equal to zero, so assigning 0.0f removes its
// sign. The classic locale gives a decimal point and no digit grouping, whatever the global locale
// is, before the text goes to NumberText.
juce::String AdapterInfoComponent::LevelText (float dB)
{
    // No "-0" at the top position.
    if (dB == 0.0f)
        dB = 0.0f;
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text.precision (kLevelDigits);
    text << dB;
    return NumberText::WithMark (text.str());
}

void AdapterInfoComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AdapterInfoComponent::resized()
{
    // Every control keeps the place it was given.
}

// While the adapter is absent the rows keep their last texts. The serial is not written here, so a
// tick cannot overwrite the answer to the request.
void AdapterInfoComponent::timerCallback()
{
    if (owner == nullptr)
        return;
    const auto adapter = owner->GetAdapterState();
    if (! adapter.present)
        return;

    auto show = [this] (Row row, const juce::String& text) {
        values[(size_t) row].setText (text, juce::dontSendNotification);
    };

    // The states in the user's language; numbers and names as they are.
    show (Row::lastCommand, juce::translate (adapter.lastEvent));
    show (Row::level, LevelText (adapter.potentiometerLevel));
    show (Row::potentiometer, juce::translate (adapter.potentiometer ? kConnected : kDisconnected));
    show (Row::microphone, juce::translate (adapter.microphone ? kConnected : kDisconnected));
    // Replaces the first text "Normal" from the first tick with an adapter on.
    show (Row::status, juce::translate (adapter.online ? kOnline : kOffline));
    show (Row::rms, juce::String (adapter.micRmsLevel));
    show (Row::peak, juce::String (adapter.micPeakLevel));
    show (Row::firmware, adapter.firmware);
}

void AdapterInfoComponent::buttonClicked (juce::Button* button)
{
    if (button != &updateButton || owner == nullptr)
        return;

    // The question follows the check made at opening.
    juce::Component::SafePointer<AdapterInfoComponent> self (this);
    // The panel may be destroyed while the question is open, so self is tested after the answer
    // and before a member is read again.
    if (! FirmwareUpdateProgressWindow::AskToUpdate (firmwareCheck) || self == nullptr)
        return;

    auto* c = owner;
    FirmwareUpdateProgressWindow::Launch (std::make_unique<FirmwareUpdateProgressWindow> (
        FirmwareUpdateProgressWindow::OnTheBusSide (*c, FirmwareRuns::OfAdapter())), owner);
    // Comes last, since dismissing the box takes the panel with it; the update window was given
    // the controller, not the panel.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}
