/*
 * Shows one loudspeaker's data in a fixed panel and lets the user solo, mute or update it. The
 * constructor lays out the labels from a table and fills the rows read at opening; a timer then
 * refreshes the live readings. Both find the loudspeaker through Shown, which takes the
 * controller's latest view and gives null once the setup or the loudspeaker is gone; ShowGone then
 * freezes the panel. Slow questions go out as setup changes whose callbacks come back through a
 * SafePointer, and questionsOut counts those still open.
 */
#include "DeviceControlComponent.h"

#include "controller/changes/DeviceChanges.h"
#include "controller/window/WindowDoor.h"
#include "network/NodeImageStates.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/MonitorControllerComponent.h"

namespace
{
    using Row = DeviceControlComponent::Row;
    using Just = juce::Justification;
    using DeviceInfoRules::kNotAvailable;

    constexpr float kCaptionFontHeight = 12.0f;
    constexpr float kValueFontHeight = 12.0f;
    constexpr float kTitleFontHeight = 15.0f;
    constexpr juce::uint32 kTitleBackground = 0x82575959;
    constexpr juce::uint32 kTitleLine = 0xfff0ffff;
    constexpr juce::uint32 kLine = 0xff495358;
    constexpr juce::uint32 kLineOutline = 0xff506060;
    constexpr const char* kBassManagementCaption = NEEDS_TRANS ("Bass Management (Hz):");
    constexpr const char* kWooferSystemCaption = "WS Crossover (Hz):";
    // Compared with the node's model in FillCrossover: among bass units only this model gets the
    // woofer system rows.
    constexpr const char* kK236 = "K236A";

    struct RowLayout
    {
        Row row;
        const char* id;
        const char* caption;               // null: no caption of its own
        juce::Rectangle<int> captionBounds;
        juce::Rectangle<int> valueBounds;
        int justification;
        const char* firstText;             // null: read from the node at opening
    };

    // The short values sit at the right; their labels reach left up to the
    // captions, so a longer word ("Ei saatavilla", "Désactivé") still shows.
    const RowLayout kRows[] = {
        { Row::title, "title", nullptr, {}, { 3, 3, 243, 24 }, Just::centredLeft, nullptr },
        { Row::model, "model", NEEDS_TRANS ("Model:"), { 0, 38, 100, 15 }, { 144, 38, 101, 15 }, Just::centredRight, nullptr },
        { Row::serial, "serial", NEEDS_TRANS ("Serial:"), { 0, 65, 100, 15 }, { 144, 65, 101, 15 }, Just::centredRight, nullptr },
        { Row::id, "id", NEEDS_TRANS ("ID:"), { 0, 97, 100, 15 }, { 144, 97, 101, 15 }, Just::centredRight, nullptr },
        { Row::status, "status", NEEDS_TRANS ("Status:"), { 0, 125, 104, 15 }, { 160, 126, 85, 15 }, Just::centredRight, NEEDS_TRANS ("Normal") },
        { Row::storedSwitch, "storedSwitch", NEEDS_TRANS ("Stored Switch:"), { 0, 186, 140, 15 }, { 140, 186, 105, 15 },
          Just::topRight, NEEDS_TRANS ("On") },
        { Row::inputLevel, "inputLevel", NEEDS_TRANS ("I/O Level (dBFS):"), { 0, 216, 140, 15 }, { 160, 216, 40, 15 },
          Just::centredRight, "-20" },
        { Row::levelSlash, "levelSlash", nullptr, {}, { 196, 216, 16, 15 }, Just::centred, "/" },
        { Row::outputLevel, "outputLevel", nullptr, {}, { 212, 216, 40, 15 }, Just::centredLeft, "-10" },
        { Row::temperature, "temperature", NEEDS_TRANS ("Temp. (deg C):"), { 0, 245, 140, 15 }, { 140, 245, 105, 15 },
          Just::topRight, "50" },
        { Row::crossover, "crossover", kBassManagementCaption, { 0, 275, 140, 15 }, { 168, 275, 72, 15 },
          Just::centredRight, nullptr },
        { Row::mode, "mode", NEEDS_TRANS ("Mode:"), { 0, 295, 96, 15 }, { 104, 295, 136, 15 }, Just::centredRight, kNotAvailable },
        { Row::flatness, "flatness", NEEDS_TRANS ("Flatness (%):"), { 0, 320, 140, 15 }, { 140, 319, 105, 16 }, Just::topRight,
          nullptr },
        { Row::correlated, "correlated", NEEDS_TRANS ("Correlated (%):"), { 0, 336, 140, 15 }, { 140, 335, 105, 16 },
          Just::topRight, nullptr },
        { Row::inputs, "inputs", NEEDS_TRANS ("Input(s) in Use:"), { 0, 361, 136, 56 }, { 96, 361, 152, 56 }, Just::topRight,
          nullptr },
        { Row::firmware, "firmware", NEEDS_TRANS ("Firmware Version:"), { 0, 395, 176, 15 }, { 8, 419, 232, 15 }, Just::topRight,
          nullptr },
    };

    // Read by index for each separator label, so it must have at least as many entries as that
    // array; the first is the line under the title.
    const int kSeparatorYs[] = { 30, 60, 87, 119, 147, 177, 207, 237, 267, 313, 356, 386 };
    constexpr int kSeparatorX = 5;
    constexpr int kSeparatorWidth = 240;
    constexpr int kSeparatorHeight = 2;

    const juce::Rectangle<int> kSoloMuteCaptionBounds { 0, 155, 140, 15 };
    const juce::Rectangle<int> kSoloBounds { 178, 151, 24, 24 };
    const juce::Rectangle<int> kMuteBounds { 216, 151, 24, 24 };
    const juce::Rectangle<int> kUpdateBounds { 160, 443, 80, 24 };

    void SetUpCaption (juce::Label& caption, const char* text, juce::Rectangle<int> bounds, Just justification)
    {
        caption.setName ("new label");
        caption.setText (juce::translate (text), juce::dontSendNotification);
        caption.setFont (juce::Font (kCaptionFontHeight, juce::Font::bold));
        caption.setJustificationType (justification);
        caption.setEditable (false, false, false);
        caption.setBounds (bounds);
    }
}

DeviceControlComponent::DeviceControlComponent (const juce::String& nameToShow, HexTestComponent* openingCell,
                                                WindowDoor& c)
    : uniqueName (nameToShow), cell (openingCell), controller (c), view (c.View())
{
    // Fixes the setup the panel belongs to. Later views are compared with it and the requests
    // carry it, so the panel does not follow a loudspeaker of the same name into another setup.
    setupId = view->setupId;
    for (const auto& r : kRows)
    {
        auto& value = values[(size_t) r.row];
        value.setName ("new label");
        value.setComponentID (r.id);
        value.setFont (juce::Font (kValueFontHeight, juce::Font::plain));
        value.setEditable (false, false, false);
        value.setJustificationType (juce::Justification (r.justification));
        value.setBounds (r.valueBounds);
        if (r.firstText != nullptr)
            value.setText (juce::translate (r.firstText), juce::dontSendNotification);
        addAndMakeVisible (value);

        // Title, slash and output level have no caption; the last two share the input level's
        // line, which starts as "-20 / -10" under one caption.
        if (r.caption == nullptr)
            continue;
        auto& caption = captions[(size_t) r.row];
        // The inputs row is 56 pixels high, so its caption goes to the top, level with the first
        // line of the value.
        SetUpCaption (caption, r.caption, r.captionBounds,
                      r.row == Row::inputs ? Just::topLeft : Just::centredLeft);
        addAndMakeVisible (caption);
    }
    SetUpCaption (soloMuteCaption, "Solo / Mute:", kSoloMuteCaptionBounds, Just::centredLeft);
    addAndMakeVisible (soloMuteCaption);

    auto& title = values[(size_t) Row::title];
    title.setFont (juce::Font (kTitleFontHeight, juce::Font::bold));
    title.setColour (juce::Label::backgroundColourId, juce::Colour (kTitleBackground));

    for (size_t i = 0; i < separators.size(); ++i)
    {
        auto& line = separators[i];
        line.setName ("new label");
        line.setBounds (kSeparatorX, kSeparatorYs[i], kSeparatorWidth, kSeparatorHeight);
        line.setColour (juce::Label::backgroundColourId, juce::Colour (i == 0 ? kTitleLine : kLine));
        if (i != 0)
            line.setColour (juce::Label::outlineColourId, juce::Colour (kLineOutline));
        addAndMakeVisible (line);
    }

    for (auto* b : { &soloButton, &muteButton, &updateButton })
    {
        b->setName ("new button");
        b->addListener (this);
        addAndMakeVisible (b);
    }
    soloButton.setButtonText (juce::translate ("S"));
    muteButton.setButtonText (juce::translate ("M"));
    soloButton.setBounds (kSoloBounds);
    muteButton.setBounds (kMuteBounds);
    updateButton.setBounds (kUpdateBounds);
    // A toggling button flips its state before buttonClicked runs, so the handler reads the state
    // the user asked for.
    soloButton.setClickingTogglesState (true);
    muteButton.setClickingTogglesState (true);
    soloButton.setColour (juce::TextButton::buttonOnColourId,
                          KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::soloedColourId));
    muteButton.setColour (juce::TextButton::buttonOnColourId,
                          KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::mutedColourId));

    setSize (kWidth, kHeight);
    // Comes last, because it can set rows, disable buttons, start the timer and send requests
    // whose callbacks use the finished controls.
    FillFixedRows();
}

DeviceControlComponent::~DeviceControlComponent()
{
    stopTimer();
    for (auto* b : { &soloButton, &muteButton, &updateButton })
        b->removeListener (this);
}

void DeviceControlComponent::SetText (Row row, const juce::String& text)
{
    values[(size_t) row].setText (text, juce::dontSendNotification);
}

void DeviceControlComponent::SetWord (Row row, const juce::String& englishText)
{
    // The rows' words are the rules' English ones; numbers pass unchanged.
    SetText (row, juce::translate (englishText));
}

// The returned pointer points into the view held by the member and is good until a later call
// replaces that view, so it must not be kept between events. The view is replaced only while the
// setup id still matches, and gone makes the null answer final.
const NodeView* DeviceControlComponent::Shown()
{
    if (gone)
        return nullptr;
    auto latest = controller.View();
    // Another setup: the loudspeaker shown went with the one it was in.
    if (latest->setupId != setupId)
        return nullptr;
    view = std::move (latest);
    return view->FindNode (uniqueName);
}

void DeviceControlComponent::FillFixedRows()
{
    const auto* n = Shown();
    if (n == nullptr)
    {
        ShowGone();
        return;
    }

    SetText (Row::title, n->name);
    SetText (Row::model, n->model);

    const auto& settings = n->settings;
    SetWord (Row::inputs, settings.has_value() ? DeviceInfoRules::Inputs (settings->input) : juce::String (kNotAvailable));
    FillCrossover (*n);

    // Both ratings hang on this one flag: without it the stored numbers are not shown.
    const bool rated = settings.has_value() && settings->hasRatings;
    SetWord (Row::flatness, rated ? DeviceInfoRules::Rating (settings->ratingFlatness) : juce::String (kNotAvailable));
    SetWord (Row::correlated, rated ? DeviceInfoRules::Rating (settings->ratingCorrelated) : juce::String (kNotAvailable));

    // One image state feeds both toggles, so at most one is lit at opening. No notification is
    // sent, so filling them does not run the click handler.
    soloButton.setToggleState (n->imageState == NodeImageStates::kSoloed, juce::dontSendNotification);
    muteButton.setToggleState (n->imageState == NodeImageStates::kMuted, juce::dontSendNotification);
    // Solo and mute act on the model's group membership: nothing to act on
    // without one.
    soloButton.setEnabled (settings.has_value());
    muteButton.setEnabled (settings.has_value());

    startTimer (kRefreshMs);

    SetText (Row::firmware, n->descriptor);
    // Until the check has come back nothing can be updated.
    const auto button = DeviceInfoRules::ForFirmwareCheck (firmwareCheck);
    // This text and state come from the starting value of firmwareCheck and are replaced when the
    // answer arrives. Without settings no question is sent and they stay.
    updateButton.setButtonText (juce::translate (button.text));
    updateButton.setEnabled (button.enabled);
    if (settings.has_value())
        AskFirmwareCheck();

    SetText (Row::serial, n->barcode);
    SetText (Row::id, juce::String (n->serial));
}

// The request gets a shared int for its answer, which outlives the panel if the box closes early.
// It starts at kFirmwareNoCheck, so an answer that was never written reads as no check.
void DeviceControlComponent::AskFirmwareCheck()
{
    auto result = std::make_shared<int> (DeviceChanges::kFirmwareNoCheck);
    juce::Component::SafePointer<DeviceControlComponent> self (this);
    ++questionsOut;
    controller.RequestSetupChange (setupId, DeviceChanges::CheckFirmware (uniqueName, result), [self, result] (bool made)
    {
        if (self == nullptr)
            return;
        // Counted down before the tests, so a failed request also counts as answered. A panel
        // already gone keeps its update button disabled.
        --self->questionsOut;
        if (! made || self->gone)
            return;
        self->firmwareCheck = *result;
        self->firmwareChecked = true;
        const auto button = DeviceInfoRules::ForFirmwareCheck (self->firmwareCheck);
        self->updateButton.setButtonText (juce::translate (button.text));
        self->updateButton.setEnabled (button.enabled);
    });
}

// Runs at opening and again from its own callback. It first writes the bass management text; for a
// woofer system it then overwrites that with the system's crossover, changes the caption and fills
// the mode row.
void DeviceControlComponent::FillCrossover (const NodeView& n)
{
    if (! n.settings.has_value())
    {
        SetWord (Row::crossover, kNotAvailable);
        return;
    }
    const auto& settings = *n.settings;

    SetWord (Row::crossover, DeviceInfoRules::BassManagement (n.dbmFilter, settings.crossover));
    // Whether the loudspeaker takes the bass management is asked behind the
    // window (it waits for a running measurement); the row follows.
    if (! n.dbmFilter && ! dbmAsked)
    {
        // Without this flag the callback's own call would ask again as long as dbmFilter stays
        // false, in an endless round.
        dbmAsked = true;
        juce::Component::SafePointer<DeviceControlComponent> self (this);
        ++questionsOut;
        controller.RequestSetupChange (setupId, DeviceChanges::CheckBassManagement (uniqueName), [self] (bool made)
        {
            if (self == nullptr)
                return;
            --self->questionsOut;
            if (! made)
                return;
            // Takes a fresh node, since the one passed in belongs to an older view. On null the
            // row stays as it is, and the next tick shows the loudspeaker as gone.
            if (const auto* alive = self->Shown())
                self->FillCrossover (*alive);
        });
    }

    const auto className = n.ModelClass();
    // A bass unit counts by its own model name, another loudspeaker by having a partner among the
    // view's nodes. The node passed in must therefore come from the view currently held.
    const bool wooferSystem = DeviceInfoRules::IsBassUnitClass (className)
                                  ? n.model == kK236
                                  : DeviceInfoRules::WooferSystemPartner (n, view->nodes) != nullptr;
    if (! wooferSystem)
        return;

    // The monitor's own model keeps the woofer system's settings.
    captions[(size_t) Row::crossover].setText (juce::translate (kWooferSystemCaption), juce::dontSendNotification);
    SetWord (Row::crossover, DeviceInfoRules::WooferSystemCrossover (settings.bassExtensionHz));
    SetWord (Row::mode, DeviceInfoRules::Mode (settings.bassExtensionMode));
}

// Reads the latest view without storing it, so a pointer from Shown stays good and the method can
// be const. Another setup counts as removed, even if it holds a loudspeaker of the same name.
DeviceInfoRules::Presence DeviceControlComponent::CurrentPresence() const
{
    const auto latest = controller.View();
    if (gone || latest->setupId != setupId)
        return DeviceInfoRules::Presence::removed;
    return DeviceInfoRules::PresenceOf (latest->FindNode (uniqueName));
}

// A one-way step: with gone set, Shown answers null from now on, and late callbacks test it,
// directly or through Shown, before they write. Rows not listed here, such as title and serial,
// keep their texts.
void DeviceControlComponent::ShowGone()
{
    gone = true;
    stopTimer();
    SetWord (Row::status, DeviceInfoRules::Status (DeviceInfoRules::Presence::removed, false, false, {}));
    for (auto row : { Row::inputLevel, Row::outputLevel, Row::temperature, Row::storedSwitch })
        SetWord (row, kNotAvailable);
    for (auto* b : { &soloButton, &muteButton, &updateButton })
        b->setEnabled (false);
}

void DeviceControlComponent::timerCallback()
{
    const auto* n = Shown();
    if (n == nullptr)
    {
        ShowGone();
        return;
    }

    using DeviceInfoRules::Reading;
    const auto presence = DeviceInfoRules::PresenceOf (n);
    // An offline loudspeaker's last report is stale.
    const bool live = presence != DeviceInfoRules::Presence::offline;
    // When offline, the not-reported value goes in place of the node's numbers, and clipping and
    // protection count as off, so an old reading or warning does not linger.
    SetWord (Row::outputLevel, Reading (live ? n->outputLevel : NodeView::kNotReported));
    SetWord (Row::inputLevel, Reading (live ? n->inputLevel : NodeView::kNotReported));
    SetWord (Row::temperature, Reading (live ? n->temperature : NodeView::kNotReported));
    SetWord (Row::status, DeviceInfoRules::Status (presence, live && n->clipped, live && n->protectionOn, n->imageState));

    // Without settings or a switch no question is sent, and the last line writes the text for a
    // missing switch on each tick.
    const bool hasSwitch = n->settings.has_value() && n->hasStoredSwitch;
    // The loudspeaker is asked behind the window, one question at a time;
    // while a measurement holds the bus the row shows what was read last.
    if (hasSwitch && ! storedSwitchAsked)
        AskStoredSwitch();
    // Until the first answer arrives the row keeps its first text, since storedSwitchOn holds
    // nothing read yet.
    if (hasSwitch && ! storedSwitchRead)
        return;
    SetWord (Row::storedSwitch, DeviceInfoRules::StoredSwitch (hasSwitch, hasSwitch && storedSwitchOn));
}

void DeviceControlComponent::AskStoredSwitch()
{
    // Holds back further questions until the callback clears it, so a slow answer does not pile up
    // one request per tick.
    storedSwitchAsked = true;
    auto answer = std::make_shared<bool> (false);
    juce::Component::SafePointer<DeviceControlComponent> self (this);
    ++questionsOut;
    controller.RequestSetupChange (setupId, DeviceChanges::ReadStoredSwitch (uniqueName, answer), [self, answer] (bool made)
    {
        if (self == nullptr)
            return;
        --self->questionsOut;
        // Cleared on failure too, so the next tick asks again; meanwhile the row keeps what it
        // showed.
        self->storedSwitchAsked = false;
        if (! made || self->gone)
            return;
        self->storedSwitchOn = *answer;
        self->storedSwitchRead = true;
        self->SetWord (Row::storedSwitch, DeviceInfoRules::StoredSwitch (true, self->storedSwitchOn));
    });
}

void DeviceControlComponent::buttonClicked (juce::Button* button)
{
    const auto* n = Shown();
    // A toggle that cannot act shows no state it did not make.
    auto refuse = [button] {
        // The update button does not toggle, so it passes through unchanged.
        if (button->getClickingTogglesState())
            button->setToggleState (false, juce::dontSendNotification);
    };
    if (n == nullptr || gone)
    {
        refuse();
        return;
    }

    if (button == &updateButton)
    {
        // The box closes first; the question comes after, for a loudspeaker
        // that may have gone by then.
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        {
            box->setVisible (false);
            box->dismiss();
        }
        // Captures copies of the name and the check result and the controller's address, not this,
        // because the panel may be destroyed before the message runs. The controller must still
        // exist then.
        juce::MessageManager::callAsync ([name = uniqueName, check = firmwareCheck, owner = &controller]
        {
            MonitorControllerComponent::ConfirmFirmwareUpdate (name, check, *owner);
        });
        return;
    }

    if (! n->settings.has_value())
    {
        refuse();
        return;
    }

    // What the loudspeakers play goes out behind the window.
    const bool solo = soloButton.getToggleState();
    // Both states are read as they stand after the click. Example: Mute is lit and Solo is
    // pressed, so both read true; Mute is cleared without a notification and Solo goes out with
    // true. Pressing Solo again leaves both false, so PlayAll goes out.
    const bool mute = muteButton.getToggleState();
    if (button == &soloButton)
    {
        if (solo || mute)
        {
            muteButton.setToggleState (false, juce::dontSendNotification);
            controller.RequestSetupChange (setupId, DeviceChanges::Solo (uniqueName, solo));
        }
        else
        {
            controller.RequestSetupChange (setupId, DeviceChanges::PlayAll());
        }
    }
    else if (button == &muteButton)
    {
        // The mirror of the solo branch: pressing Mute while Solo is lit clears Solo and sends
        // Mute with true; a second press sends PlayAll.
        if (solo || mute)
        {
            soloButton.setToggleState (false, juce::dontSendNotification);
            controller.RequestSetupChange (setupId, DeviceChanges::Mute (uniqueName, mute));
        }
        else
        {
            controller.RequestSetupChange (setupId, DeviceChanges::PlayAll());
        }
    }
}

void DeviceControlComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void DeviceControlComponent::resized()
{
    // Every control keeps the place it was given.
}
