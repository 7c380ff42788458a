#pragma once

#include "KeypadKeys.h"
#include "LinkComponent.h"
#include "MainPageLayout.h"
#include "MainPageBusy.h"
#include "MainPageClicks.h"
#include "MainPageLevels.h"
#include "MasterSlider.h"

#include "controller/view/SetupView.h"

#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/GridPageHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class WindowDoor;

// The page the user operates the loudspeaker system from: the system volume
// slider with its level readout, mute, dim, the two preset levels with the
// reference-level (SPL) button, the bass-management and calibration bypasses,
// the ten group preset buttons, the click-mode selector, the room grid of the
// active group, the network status, the setup's name, and the adapter and
// microphone pictures with the microphone's sound pressure level.
//
// The page keeps no level state of its own: it shows the controller's
// volume, mute, dim and bypasses as they were asked last, and the copy of
// the setup the controller publishes (its groups, loudspeakers and their
// states); what it changes goes out as requests for the setup it shows,
// behind the window. Whatever changes them elsewhere (keys, knobs, MIDI,
// the adapter's potentiometer, menus, another page) reaches the page
// through the controller's and the adapter's broadcasters, and a new copy.
// A page is never reused: every return to the main view builds a new one.
//
// Message thread only.
class MonitorControllerComponent : public juce::Component,
                                   public GridPageHost,
                                   public juce::Timer,
                                   public juce::ChangeListener,
                                   public juce::Slider::Listener,
                                   public juce::Button::Listener,
                                   public juce::ComboBox::Listener
{
public:
    static constexpr const char* kComponentId = "MonitorController";
    static constexpr int kRefreshMs = 500;
    static constexpr int kInitialWidth = 600;
    static constexpr int kInitialHeight = 400;
    static constexpr int kGroupRadioGroup = 11;
    static constexpr float kLabelFontHeight = 15.0f;
    static constexpr float kLargeFontHeight = 20.0f;
    static constexpr int kMaxLevelLabelBounds[4] = { 81, 2, 150, 24 };
    static constexpr const char* kNotCalibrated = "Not calibrated!";

    // The settings word of each click-mode index ("clickmode").
    static const juce::StringArray& ClickModeWords();
    // The index a stored click mode selects: its position among the words,
    // ignoring case; 0 for any other word.
    static int ClickModeIndex (const juce::String& word);

    // commands: the application's keyboard commands, whose keys the page
    // hears while it has the focus; none: no keys.
    explicit MonitorControllerComponent (WindowDoor& controller, juce::ApplicationCommandManager* commands = nullptr);
    ~MonitorControllerComponent() override;

    // Applies the displayed volume again, has the next service pass bring the
    // loudspeakers in step, and sets dim, mute and bass-management bypass from
    // the active group (their click handling follows a change).
    void UpdateGroupButtons();
    // Activates the current group again completely: grid, mute, volume, dim,
    // bass-management bypass; closes the pop-up windows.
    void ApplyCurrentGroup();
    // The same without waiting for the bus: the page shows that it is busy
    // until the group is applied. inputsLast: the inputs go out once more at
    // the end (after a store).
    void ApplyCurrentGroupBehindThePage (bool inputsLast = false);
    // Shows the group the controller has put in force (its buttons, members,
    // toggles and status) and tells the remote; sends nothing to the
    // loudspeakers.
    void ShowAppliedGroup();
    // The window's long action under way (none when it ended): the page
    // shows it (MainPageBusy) until told otherwise. While one replaces the
    // setup, the page keeps showing the setup it was made for.
    void ShowLongAction (MainPageBusy::Action action);
    MainPageBusy::Action GetLongAction() const noexcept { return longAction; }
    // Asks the loudspeaker behind the window whether its firmware can be
    // updated, then the user whether to update it, and starts the update;
    // uses nothing of a page. The controller's adapter pauses the network
    // service meanwhile.
    static void ConfirmFirmwareUpdate (WindowDoor& owner, const juce::String& uniqueName);
    // The same for a loudspeaker whose firmware was checked on the bus side
    // already (checkResult: DeviceChanges::kFirmware...).
    static void ConfirmFirmwareUpdate (const juce::String& uniqueName, int checkResult, WindowDoor& owner);

    // The cells of the grid behave as on the main control page.
    GridPage GetGridPage() const override { return GridPage::mainControl; }
    WindowDoor* GetPageController() const override { return &controller; }
    bool GetShowLevelMeterSetting() const override;
    // A press on a cell of the grid: by the click mode and the button (an
    // empty cell sets every loudspeaker back to normal play).
    void CellClicked (HexTestComponent& cell, const juce::MouseEvent& event) override;
    // Runs what a click or a menu item asks for on the cell's loudspeaker.
    // Solo, mute and play all go out behind the window in the order asked;
    // decideAgain, when given, decides the operation again from the
    // loudspeaker's state when its turn comes, so that a second click made
    // while the first is still sending acts on what the first one did.
    using DecideAgain = std::function<MainPageClicks::Operation (const juce::String& imageState)>;
    void RunCellPlan (HexTestComponent& cell, const MainPageClicks::Plan& plan, DecideAgain decideAgain = {});
    // Solo, mute or play all of the loudspeaker uniqueName (none for play
    // all), sent behind the window; the cells show it when sent.
    void SendNodeOperation (MainPageClicks::Operation operation, const juce::String& uniqueName, DecideAgain decideAgain = {});
    // The copy of the setup the page shows; its requests name its setup.
    const SetupView& GetShownView() const noexcept { return *view; }
    // The right-click menu of a cell, as it is shown for its loudspeaker now.
    juce::PopupMenu CreateCellMenu (const HexTestComponent& cell) const;

    // ---- the widgets, for whoever drives the page ------------------------------------------
    MasterSlider& GetVolumeSlider() noexcept { return volumeSlider; }
    juce::Label& GetVolumeReadout() noexcept { return volumeReadout; }
    juce::Label& GetMaxLevelLabel() noexcept { return maxLevelLabel; }
    juce::Label& GetMicrophoneLabel() noexcept { return microphoneLabel; }
    juce::Label& GetStatusLabel() noexcept { return statusLabel; }
    juce::Label& GetSetupNameLabel() noexcept { return setupNameLabel; }
    juce::TextButton& GetMuteButton() noexcept { return muteButton; }
    juce::TextButton& GetDimButton() noexcept { return dimButton; }
    juce::TextButton& GetPresetButton (int which) noexcept { return which == 1 ? preset1Button : preset2Button; }
    juce::TextButton& GetReferenceLevelButton() noexcept { return referenceLevelButton; }
    juce::TextButton& GetBassManagementButton() noexcept { return bassManagementButton; }
    juce::TextButton& GetCalibrationButton() noexcept { return calibrationButton; }
    juce::TextButton& GetPlayAllButton() noexcept { return playAllButton; }
    juce::ComboBox& GetClickModeSelector() noexcept { return clickModeSelector; }
    LinkComponent& GetLinkBar() noexcept { return linkBar; }
    CustomHexLayoutComponent& GetGrid() noexcept { return *grid; }
    const std::vector<std::unique_ptr<juce::TextButton>>& GetGroupButtons() const noexcept { return groupButtons; }
    // The smallest size at which every control shown keeps its full size.
    juce::Point<int> GetMinimumSize() const;
    juce::Rectangle<float> GetAdapterArea() const noexcept { return adapterArea; }
    juce::Rectangle<float> GetMicrophoneArea() const noexcept { return microphoneArea; }
    // Where the adapter's call-out points, on the screen: over the adapter's
    // picture, the size of the microphone label.
    juce::Rectangle<int> GetAdapterCallOutTarget() const;
    const juce::Drawable* GetAdapterPicture() const noexcept { return adapterPicture.get(); }
    const juce::Drawable* GetMicrophonePicture() const noexcept { return microphonePicture.get(); }

    //==============================================================================
    void resized() override;
    void paint (juce::Graphics&) override;
    // A left or right press on the adapter's picture opens the adapter's
    // panel in a call-out box.
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;

private:
    void CreateControls();
    void ApplySliderVolume();
    void ApplyTypedVolume();
    void UpdateVolumeLabel();
    void UpdatePresetButtons();
    void UpdateCalibrationButton();
    void ShowCellMenu (HexTestComponent& cell, juce::Point<int> screenPosition);
    void ToggleLevelMeters();
    void OpenEditorFor (const juce::String& uniqueName);
    // Takes the latest copy of the setup; true when it is another one.
    bool TakeLatestView();
    // Shows what the latest copy and the controller's state say.
    void ShowLatest();
    // The mute, dim and bypass buttons show what was asked last, whatever
    // road asked it (keys, remote, knob, this page).
    void ShowToggles();
    void BuildGroupPresetButtons();
    void ReloadGroup();
    void UpdateStatus();
    void UpdateSliderEnablement();
    void ShowMaxLevelLabelFor (double level);
    void ShowGroupMembers();
    void PresetClicked (int which);
    void GroupButtonClicked (int n);
    bool ApplyGroupBehindThePage (int n, bool inputsLast = false);
    // What the busy rules read now: the window's action, the controller's
    // switch and the copy shown.
    MainPageBusy::State BusyStateNow() const;
    // The group buttons, the cursor and the status as the busy rules say.
    void ShowBusyState();
    bool IsPotentiometerConnected() const;
    const GroupView* ActiveGroup() const;
    MainPageLevels::Reference GroupReference (bool on) const;
    float VolumeMaxLimit() const;
    bool HasActiveSubwoofer() const;

    WindowDoor& controller;

    juce::Value levelValue;
    // The copy of the setup shown, kept for as long as it is shown.
    std::shared_ptr<const SetupView> view;
    std::vector<std::unique_ptr<juce::TextButton>> groupButtons;
    std::unique_ptr<juce::Drawable> adapterPicture;
    std::unique_ptr<juce::Drawable> microphonePicture;
    juce::Rectangle<float> adapterArea, microphoneArea;
    juce::Colour lastLineColour, lastFillColour;

    LinkComponent linkBar;
    std::unique_ptr<CustomHexLayoutComponent> grid;
    MasterSlider volumeSlider;
    juce::TextButton muteButton, dimButton, preset1Button, preset2Button, bassManagementButton;
    juce::Label setupNameLabel, microphoneLabel, statusLabel;
    juce::String shownDeviceFault;   // what the status line says of a misbehaving device
    MainPageLevels::LinkPace shownLinkPace = MainPageLevels::LinkPace::quick;   // and of the link to the adapter
    bool shownAdapterOnline = false;  // the status line's word on the adapter
    bool shownLevelWaiting = false;  // the status line says the level waits for a measurement
    juce::String shownBusyStatus;   // what the status line says of a switch or the window's action
    MainPageBusy::State shownBusyState;   // what the buttons, the cursor and the status show (ShowBusyState)
    MainPageBusy::Action longAction = MainPageBusy::Action::none;
    bool shownLoudspeakerOffline = false; // the status line says a loudspeaker of the group is offline
    bool IsLevelWaitingForCapture (const AdapterState& adapter) const;
    juce::ComboBox clickModeSelector;
    juce::TextButton referenceLevelButton, playAllButton, calibrationButton;
    juce::Label volumeReadout;
    juce::Label maxLevelLabel;

    juce::KeyListener* keyMappings = nullptr;
    std::unique_ptr<KeypadKeys> keypadKeys;   // in front of keyMappings

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitorControllerComponent)
};
