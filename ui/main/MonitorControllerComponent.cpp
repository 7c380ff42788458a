#include "MonitorControllerComponent.h"

#include "FirmwareUpdateProgressWindow.h"
#include "KestrovLookAndFeel.h"
#include "MainPagePictures.h"
#include "PopUpWindows.h"
#include "ShellCommands.h"
#include "XDesktop.h"

#include "controller/window/WindowDoor.h"
#include "ui/devices/AdapterInfoComponent.h"
#include "shell/UserSettings.h"

#include <algorithm>

namespace
{
const char* const kPresetTooltip =
    "Set system level to preset level. A new preset level value can be set by first adjusting the system level at "
    "the desired level and then click the Set Current Level to Preset -menu from the Group Preset : Set Preset Levels -menu.";

void SetUpLabel (juce::Label& label, const char* text, const char* tooltip, float fontHeight, juce::Justification justification)
{
    label.setText (juce::translate (text), juce::dontSendNotification);
    if (tooltip != nullptr)
        label.setTooltip (juce::translate (tooltip));
    label.setFont (juce::Font (fontHeight, juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
}

void SetUpButton (juce::TextButton& button, const char* text, const char* tooltip, bool togglesOnClick)
{
    button.setButtonText (juce::translate (text));
    if (tooltip != nullptr)
        button.setTooltip (juce::translate (tooltip));
    button.setClickingTogglesState (togglesOnClick);
}
}

const juce::StringArray& MonitorControllerComponent::ClickModeWords()
{
    static const juce::StringArray words { "solo", "solo-x", "mute", "info", "edit" };
    return words;
}

int MonitorControllerComponent::ClickModeIndex (const juce::String& word)
{
    return juce::jmax (0, ClickModeWords().indexOf (word, true));
}

MonitorControllerComponent::MonitorControllerComponent (WindowDoor& c, juce::ApplicationCommandManager* commands)
    : controller (c), view (c.View())
{
    setName (kComponentId);
    CreateControls();
    setSize (kInitialWidth, kInitialHeight);

    adapterPicture = MainPagePictures::CreateAdapter();
    microphonePicture = MainPagePictures::CreateMicrophone();
    lastLineColour = juce::Colour (MainPagePictures::kLine);
    lastFillColour = juce::Colour (MainPagePictures::kFill);

    BuildGroupPresetButtons();

    volumeSlider.addListener (this);

    grid = std::make_unique<CustomHexLayoutComponent> (view->hasSetup ? view->gridSize : SetupView::kDefaultGridSize, false);
    addAndMakeVisible (*grid);
    ShowGroupMembers();

    muteButton.setToggleState (controller.IsMuted(), juce::dontSendNotification);
    levelValue = controller.GetVolume();
    volumeSlider.getValueObject().referTo (levelValue);
    maxLevelLabel.setVisible (MainPageLevels::IsAtMaximum (controller.GetVolume(), VolumeMaxLimit()));

    startTimer (kRefreshMs);
    setupNameLabel.setText (controller.GetSetupFileName(), juce::dontSendNotification);

    for (auto* b : { &controller.VolumeNews(), &controller.StateNews(), &controller.KnobNews(),
                     &controller.GroupNews() })
        b->addChangeListener (this);
    controller.GetAdapterNews().Listen (this);

    UpdateSliderEnablement();

    setComponentID (kComponentId);
    UpdateGroupButtons();
    clickModeSelector.setSelectedItemIndex (0, juce::sendNotificationAsync);
    playAllButton.toFront (false);
    UpdateVolumeLabel();
    lookAndFeelChanged();

    // The readout keeps the one form every refresh writes (UpdateVolumeLabel
    // above): a level read "-35 dB" on a new page and "-35.0 dB" a moment
    // later looks like two levels.
    UpdateSliderEnablement();   // the readout takes typing unless a potentiometer owns the level
    volumeReadout.onTextChange = [this] { ApplyTypedVolume(); };

    if (commands != nullptr)
    {
        keyMappings = commands->getKeyMappings();
        keypadKeys = std::make_unique<KeypadKeys> (*keyMappings, [] { return XDesktop::LatestKeypadDigit(); });
        addKeyListener (keypadKeys.get());
    }

    // Both selections reach the page as one asynchronous change, shortly
    // after construction: it puts every node back to normal, then applies
    // the stored mode (a word it does not know leaves "Solo").
    if (auto* settings = controller.GetSettings())
        clickModeSelector.setSelectedItemIndex (
            ClickModeIndex (settings->getValue (UserSettings::Keys::clickMode, UserSettings::Defaults::clickMode)),
            juce::sendNotificationAsync);

    UpdateCalibrationButton();
    // A page made while a switch is under way shows it at once.
    shownBusyState = BusyStateNow();
    if (shownBusyState.applyingGroup)
        ShowBusyState();
    resized();
}

MonitorControllerComponent::~MonitorControllerComponent()
{
    if (keypadKeys != nullptr)
        removeKeyListener (keypadKeys.get());
    controller.GetAdapterNews().StopListening (this);
    for (auto* b : { &controller.VolumeNews(), &controller.StateNews(), &controller.KnobNews(),
                     &controller.GroupNews() })
        b->removeChangeListener (this);
    stopTimer();
    volumeSlider.removeListener (this);
}

void MonitorControllerComponent::CreateControls()
{
    addAndMakeVisible (linkBar);

    addAndMakeVisible (volumeSlider);

    SetUpButton (muteButton, "Mute All", "Toggles system mute.", true);
    SetUpButton (dimButton, "Dim All", "Dim system level -20dB.", true);
    SetUpButton (preset1Button, "-40 dB", kPresetTooltip, true);
    SetUpButton (preset2Button, "-20 dB", kPresetTooltip, true);
    SetUpButton (bassManagementButton, "Bass Man",
                 "Bypass the bass management processing and direct all main channel frequencies to the monitors, "
                 "including the low bass frequencies.",
                 true);

    SetUpLabel (setupNameLabel, "My great setup.kjv", "Current TQX setup name.", kLabelFontHeight,
                juce::Justification::centredRight);
    // Empty until the microphone reports a level.
    SetUpLabel (microphoneLabel, "", "Microphone sound pressure level (Z-weighted).", kLargeFontHeight,
                juce::Justification::centredLeft);
    // A click on the adapter's picture beside it reaches the page.
    microphoneLabel.setInterceptsMouseClicks (false, false);
    SetUpLabel (statusLabel, "Status: OK",
                "TQX status. OK: network is working normally. Adapter Offline: check TQX adapter USB connection. "
                "LS Offline: check that all loudspeakers are powered and network cables connected.",
                kLabelFontHeight, juce::Justification::centredRight);

    const char* const modes[] = { "Solo", "Solo-X", "Mute", "Info", "Edit" };
    for (int i = 0; i < (int) std::size (modes); ++i)
        clickModeSelector.addItem (juce::translate (modes[i]), i + 1);
    clickModeSelector.setTextWhenNothingSelected (juce::translate ("Solo"));
    clickModeSelector.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    clickModeSelector.setEditableText (false);
    clickModeSelector.setJustificationType (juce::Justification::centredLeft);
    clickModeSelector.setTooltip (juce::translate ("Select action when the monitor or subwoofer icon clicked in the layout."));
    // The arrow keys are the volume and group shortcuts: a chosen click mode
    // must not keep the keyboard and step through the modes instead.
    clickModeSelector.setWantsKeyboardFocus (false);

    SetUpButton (referenceLevelButton, "No Ref Level",
                 "Standard loudness SPL level (calibration from the Group Preset : Standard Loudness SPL Calibration -menu)",
                 true);
    SetUpButton (playAllButton, "Play All", "Clear system mute and solo states.", false);
    SetUpButton (calibrationButton, "Calibrated",
                 "Bypass of the system acoustic calibration settings. Not calibrated -status means that the group has "
                 "not been calibrated.",
                 false);

    SetUpLabel (volumeReadout, "120 dB", nullptr, kLargeFontHeight, juce::Justification::centred);

    maxLevelLabel.setName ("maxLevelLabel");
    SetUpLabel (maxLevelLabel, "Level Restriction Set", "Level Restriction is set under the Setup Tab", kLabelFontHeight,
                juce::Justification::centred);
    maxLevelLabel.setBounds (kMaxLevelLabelBounds[0], kMaxLevelLabelBounds[1], kMaxLevelLabelBounds[2],
                             kMaxLevelLabelBounds[3]);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &muteButton, &dimButton, &preset1Button, &preset2Button, &bassManagementButton, &setupNameLabel,
             &microphoneLabel, &statusLabel, &clickModeSelector, &referenceLevelButton, &playAllButton,
             &calibrationButton, &volumeReadout, &maxLevelLabel })
        addAndMakeVisible (c);

    for (auto* b : { &muteButton, &dimButton, &preset1Button, &preset2Button, &bassManagementButton,
                     &referenceLevelButton, &playAllButton, &calibrationButton })
        b->addListener (this);
    clickModeSelector.addListener (this);
}

bool MonitorControllerComponent::GetShowLevelMeterSetting() const
{
    auto* settings = controller.GetSettings();
    return settings != nullptr && settings->getBoolValue (UserSettings::Keys::showLevelMeter, UserSettings::Defaults::showLevelMeter);
}

//==============================================================================
void MonitorControllerComponent::resized()
{
    const auto l = MainPageLayout::Compute (getWidth(), getHeight(), (int) groupButtons.size());

    setupNameLabel.setBounds (l.setupName);
    statusLabel.setBounds (l.status);
    playAllButton.setBounds (l.playAll);

    if (grid != nullptr)
    {
        grid->setBounds (l.grid);
        grid->setVisible (l.showGridAndPlayAll);
    }
    for (size_t i = 0; i < groupButtons.size(); ++i)
        groupButtons[i]->setBounds (l.groupButtons[i]);

    muteButton.setBounds (l.mute);
    dimButton.setBounds (l.dim);
    referenceLevelButton.setBounds (l.referenceLevel);
    preset1Button.setBounds (l.preset1);
    preset2Button.setBounds (l.preset2);
    bassManagementButton.setBounds (l.bassManagement);
    calibrationButton.setBounds (l.calibration);
    clickModeSelector.setBounds (l.clickMode);
    adapterArea = l.adapterArea.toFloat();
    microphoneArea = l.microphoneArea.toFloat();

    linkBar.setBounds (l.link);
    volumeReadout.setBounds (l.volumeReadout);
    microphoneLabel.setBounds (l.microphoneLabel);
    volumeSlider.setBounds (l.slider);

    playAllButton.setVisible (l.showGridAndPlayAll);
    statusLabel.setVisible (l.showLabels);
    setupNameLabel.setVisible (l.showLabels);
}

void MonitorControllerComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    if (adapterPicture != nullptr)
        adapterPicture->drawWithin (g, adapterArea, juce::RectanglePlacement::centred, 1.0f);
    if (microphonePicture != nullptr && controller.GetAdapterState().microphone)
        microphonePicture->drawWithin (g, microphoneArea, juce::RectanglePlacement::centred, 1.0f);
}

void MonitorControllerComponent::lookAndFeelChanged()
{
    const auto soloed = findColour (KestrovLookAndFeel::soloedColourId);
    const auto muted = findColour (KestrovLookAndFeel::mutedColourId);
    for (auto& b : groupButtons)
        b->setColour (juce::TextButton::buttonOnColourId, soloed);
    for (auto* b : { &preset1Button, &preset2Button, &referenceLevelButton, &calibrationButton })
        b->setColour (juce::TextButton::buttonOnColourId, soloed);
    muteButton.setColour (juce::TextButton::buttonOnColourId, muted);
    bassManagementButton.setColour (juce::TextButton::buttonOnColourId, muted);
    dimButton.setColour (juce::TextButton::buttonOnColourId, findColour (KestrovLookAndFeel::dimColourId));
    calibrationButton.setColour (juce::TextButton::buttonColourId, getLookAndFeel().findColour (juce::TextButton::buttonColourId));

    // The adapter is drawn in lines only: its body takes the background.
    const auto line = findColour (KestrovLookAndFeel::pictureLineColourId);
    const auto fill = findColour (KestrovLookAndFeel::pictureFillColourId).withAlpha ((juce::uint8) 0);
    if (adapterPicture != nullptr)
    {
        adapterPicture->replaceColour (lastFillColour, fill);
        adapterPicture->replaceColour (lastLineColour, line);
    }
    if (microphonePicture != nullptr)
        microphonePicture->replaceColour (lastLineColour, line);
    lastLineColour = line;
    lastFillColour = fill;
    repaint();
}

//==============================================================================
bool MonitorControllerComponent::TakeLatestView()
{
    auto latest = controller.View();
    if (latest == view)
        return false;
    // A setup opened or made in place of the one shown is shown by the
    // page that follows: this one says it is being replaced until then.
    const bool replacing = longAction == MainPageBusy::Action::newSetup || longAction == MainPageBusy::Action::openSetup;
    if (replacing && latest->setupId != view->setupId)
        return false;
    view = std::move (latest);
    return true;
}

void MonitorControllerComponent::ShowLatest()
{
    if (TakeLatestView())
    {
        ShowGroupMembers();
        BuildGroupPresetButtons();
        UpdateCalibrationButton();
        UpdatePresetButtons();
        maxLevelLabel.setVisible (MainPageLevels::IsAtMaximum (controller.GetVolume(), VolumeMaxLimit()));
        UpdateStatus();
    }
    ShowToggles();
}

void MonitorControllerComponent::ShowToggles()
{
    muteButton.setToggleState (controller.IsMuted(), juce::dontSendNotification);
    dimButton.setToggleState (controller.IsDimmed(), juce::dontSendNotification);
    bassManagementButton.setToggleState (controller.IsSubwooferBypassed(), juce::dontSendNotification);
    bassManagementButton.setEnabled (HasActiveSubwoofer());
    UpdateCalibrationButton();
}

void MonitorControllerComponent::timerCallback()
{
    ShowLatest();
    const auto adapter = controller.GetAdapterState();
    const bool present = adapter.microphone;
    microphoneLabel.setText (MainPageLevels::MicrophoneText (present, present ? adapter.micRmsLevel : 0,
                                                             present ? adapter.micCorrection : 0.0),
                             juce::dontSendNotification);

    // The buttons' own state, not the status line's: a new copy may have
    // redrawn the status line after the switch ended, the buttons not.
    if (BusyStateNow() != shownBusyState)
        ShowBusyState();
    // Neither a state change nor a copy of the setup tells of a misbehaving
    // device, the link's pace or an adapter that answers again on a slow
    // link: they are read here.
    else if (adapter.deviceFault != shownDeviceFault
             || IsLevelWaitingForCapture (adapter) != shownLevelWaiting || adapter.linkPace != shownLinkPace
             || adapter.online != shownAdapterOnline)
        UpdateStatus();
}

bool MonitorControllerComponent::IsLevelWaitingForCapture (const AdapterState& adapter) const
{
    // The level, or a mute, dim or group asked for while a measurement
    // records: sent when it ends.
    return adapter.levelWaitingForCapture || controller.IsUserActionWaitingForCapture();
}

void MonitorControllerComponent::UpdateStatus()
{
    const auto adapterState = controller.GetAdapterState();
    shownDeviceFault = adapterState.deviceFault;
    shownLinkPace = adapterState.linkPace;
    shownAdapterOnline = adapterState.online;
    shownLevelWaiting = IsLevelWaitingForCapture (adapterState);
    shownBusyStatus = MainPageBusy::Show (BusyStateNow()).status;
    // While a group, a solo or the window's action is sent the status says
    // so, or says what it last saw; otherwise what the latest copy of the
    // setup shows.
    if (shownBusyStatus.isNotEmpty() || shownLevelWaiting)
        shownLoudspeakerOffline = false;
    else if (! controller.IsSendingUserActions())
    {
        shownLoudspeakerOffline = std::any_of (view->nodes.begin(), view->nodes.end(),
                                               [] (const NodeView& node) { return node.IsInGroup() && ! node.online; });
    }
    // What discovery found of a link too slow for a reply is the link's
    // word, not a device's: the link is at least slow then.
    const bool linkFault = adapterState.linkTooSlowFault;
    const bool deviceFault = shownDeviceFault.isNotEmpty() && ! linkFault;
    const auto pace = linkFault && shownLinkPace == MainPageLevels::LinkPace::quick ? MainPageLevels::LinkPace::slow : shownLinkPace;
    statusLabel.setText (juce::translate (shownBusyStatus.isNotEmpty() ? shownBusyStatus
                                          : shownLevelWaiting ? MainPageLevels::LevelWaitsForMeasurementText()
                                                              : MainPageLevels::StatusText (shownAdapterOnline, shownLoudspeakerOffline,
                                                                                            deviceFault, pace)),
                         juce::dontSendNotification);
    statusLabel.setTooltip (juce::translate (MainPageLevels::StatusTooltip (shownDeviceFault, pace)));
    // The name of the setup shown, not of one that took its place meanwhile.
    if (view->setupId == controller.CurrentSetupId())
        setupNameLabel.setText (controller.GetSetupFileName(), juce::dontSendNotification);
}

void MonitorControllerComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto adapterNews = controller.GetAdapterNews();
    if (source == &controller.VolumeNews() || source == &controller.KnobNews())
    {
        // Whatever the keys, the remote or the knob asked: the level, mute,
        // dim and bass management (the knob's long press) as they are now.
        TakeLatestView();
        levelValue = controller.GetVolume();
        maxLevelLabel.setVisible (MainPageLevels::IsAtMaximum (controller.GetVolume(), VolumeMaxLimit()));
        ShowToggles();
        UpdatePresetButtons();
        UpdateVolumeLabel();
    }
    else if (source == &controller.GroupNews())
    {
        TakeLatestView();
        BuildGroupPresetButtons();
        ReloadGroup();
    }
    else if (source == &controller.StateNews())
    {
        // A group asked for by a key or the remote is being sent, or is
        // sent; a new copy of the setup shows what any road changed.
        ShowLatest();
        if (BusyStateNow() != shownBusyState)
            ShowBusyState();
        else
            UpdateStatus();
    }
    else if (source != nullptr && source == adapterNews.potentiometerPresence)
    {
        UpdateSliderEnablement();
    }
    else if (source != nullptr && source == adapterNews.microphonePresence)
    {
        repaint();
    }
    // The potentiometer's level is the controller's to apply.
}

void MonitorControllerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &clickModeSelector)
        return;

    SendNodeOperation (MainPageClicks::Operation::playAll, {});
    // Play All undoes what the clicks do; a narrow page has no room for it.
    playAllButton.setVisible (getWidth() >= MainPageLayout::kGridMinPageWidth);

    const int index = clickModeSelector.getSelectedItemIndex();
    if (index < 0 || index >= ClickModeWords().size())
        return;
    grid->SetClickMode (ClickModeWords()[index]);
    if (auto* settings = controller.GetSettings())
        settings->setValue (UserSettings::Keys::clickMode, ClickModeWords()[index]);
}

//==============================================================================
juce::Rectangle<int> MonitorControllerComponent::GetAdapterCallOutTarget() const
{
    return microphoneLabel.getScreenBounds().translated (-(microphoneLabel.getWidth() + (int) microphoneArea.getWidth()), 0);
}

void MonitorControllerComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! (e.mods.isLeftButtonDown() || e.mods.isRightButtonDown()) || ! adapterArea.contains (e.position))
        return;
    // The box owns the panel and deletes it when it closes.
    Utils::ShowCallOut (std::make_unique<AdapterInfoComponent> (this, &controller),
                        GetAdapterCallOutTarget(), *this);
}

void MonitorControllerComponent::ConfirmFirmwareUpdate (WindowDoor& owner, const juce::String& uniqueName)
{
    FirmwareUpdateProgressWindow::ConfirmAndLaunch (owner, uniqueName);
}

void MonitorControllerComponent::ConfirmFirmwareUpdate (const juce::String& uniqueName, int checkResult, WindowDoor& owner)
{
    // The update is made on the bus side for the loudspeaker named; the
    // window's worker follows it.
    auto* c = &owner;
    FirmwareUpdateProgressWindow::AskAndLaunch (checkResult, [c, uniqueName]
    {
        return std::make_unique<FirmwareUpdateProgressWindow> (
            FirmwareUpdateProgressWindow::OnTheBusSide (*c, FirmwareRuns::OfLoudspeaker (uniqueName)));
    }, c);
}

juce::Point<int> MonitorControllerComponent::GetMinimumSize() const
{
    int shown = 0;
    for (auto& b : groupButtons)
        shown += b->isVisible() ? 1 : 0;
    return MainPageLayout::MinimumSize (shown);
}
