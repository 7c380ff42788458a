#pragma once

#include "GridPageHost.h"
#include "controller/core/SetupChange.h"
#include "controller/view/SetupView.h"
#include "ui/main/PageWork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class CustomHexLayoutComponent;
class WindowDoor;
class TextProgressComponent;

// The page on which the user defines the active group preset: its name, the
// system delay, the group sensitivity, the bass management (one crossover for
// the group, or one per loudspeaker), the input mode and the extended phase
// linearity. The grid shows every loudspeaker of the setup; a click on one
// opens its family's settings panel, where its own input and membership are
// set.
//
// It is step 2 of the setup wizard, after the layout page, and the page the
// Group Preset menu opens for a group. Every list and number acts at once on
// the group in memory and on the loudspeakers; the name takes effect with
// Confirm Group, which writes the setup and shows the main page. Cancel
// returns to the setup as its file has it.
//
// The page shows a copy of the setup (MainController::View) and names the
// group it shows by its id; every change goes out as a request for that
// group, which the bus side makes only while it is the active one.
class EditGroupComponent : public juce::Component,
                           public GridPageHost,
                           public PageWork,
                           private juce::ChangeListener,
                           private juce::Button::Listener,
                           private juce::Slider::Listener,
                           private juce::ComboBox::Listener
{
public:
    static constexpr const char* kPageName = "EditGroup";
    static constexpr int kInitialWidth = 600;
    static constexpr int kInitialHeight = 400;

    explicit EditGroupComponent (WindowDoor& controller);
    ~EditGroupComponent() override;

    // Checks the name in the editor: a name the user may type, and, on the
    // bus side, not the name of another group (which would share its data
    // folder). A name that passes is given the group's data folder and
    // becomes its name; then onAccepted runs. A name that does not pass is
    // told in a message.
    void CheckGroupName (std::function<void()> onAccepted = {});
    // Shows the group's bass management from the latest copy: mode,
    // crossover and the hint. The subwoofer panels call it once a subwoofer
    // switched in or out is in force, which can change the group's crossover.
    void UpdateBassManagementControls();
    // After a language change: what the page this one replaces holds and
    // has not confirmed, when both show the same group: the name typed and
    // the group as it stood before the edits.
    void TakeUnconfirmedWork (const EditGroupComponent& replaced);
    // PageWork: the name typed, when it may name the group, becomes its name.
    void TakePendingEdits() override;

    // ---- what the page shows (tests use it as a user would) ---------------------------------
    CustomHexLayoutComponent* GetGrid() const noexcept;
    // The id of the group the controls show (GroupView::id); 0 for none.
    int GetShownGroupId() const noexcept { return shownGroupId; }
    juce::TextEditor& GetNameEditor() noexcept { return nameEditor; }
    juce::Slider& GetDelaySlider() noexcept { return delaySlider; }
    juce::Slider& GetSensitivitySlider() noexcept { return sensitivitySlider; }
    juce::ComboBox& GetModeSelector() noexcept { return modeSelector; }
    juce::ComboBox& GetCrossoverSelector() noexcept { return crossoverSelector; }
    juce::Label& GetIndividualHint() noexcept { return individualHint; }
    juce::ComboBox& GetInputSelector() noexcept { return inputSelector; }
    juce::ComboBox& GetPhaseSelector() noexcept { return phaseSelector; }
    juce::Label& GetPhaseLabel() noexcept { return phaseLabel; }
    juce::TextButton& GetConfirmButton() noexcept { return confirmButton; }
    juce::TextButton& GetPreviousButton() noexcept { return previousButton; }
    juce::TextButton& GetCancelButton() noexcept { return cancelButton; }

    // ---- juce::Component, GridPageHost ---------------------------------------------------------
    void paint (juce::Graphics&) override;
    void resized() override;
    GridPage GetGridPage() const override { return GridPage::group; }
    WindowDoor* GetPageController() const override { return &controller; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // A group activated elsewhere (MIDI, the knob, the adapter's remote)
    // while the page is open: the page shows that group from then on, so a
    // change always goes to the group shown. Only a settled copy is
    // followed, and not while the page's own requests are under way. True
    // when it changed.
    bool FollowActiveGroup();
    bool IsShownGroupActive() const;
    // A change of the group shown, made on the bus side only while it is
    // the active one. A change refused because another group was switched
    // to first is made again once the group shown is active again (once).
    void ChangeShownGroup (SetupChange change, bool again = true);
    // The step of every road that switches the group under the page: the
    // group the page leaves gets back what it held when the page began to
    // show it (the loudspeakers play the group switched to). Without this
    // the next write would store edits the user never confirmed.
    void DropEditsOfLeftGroup();
    // Keeps the group shown as it stands now, before the user edits it.
    void KeepShownGroupAsFound();
    // A change made before the page learnt of such a switch is meant for the
    // group shown: that group is activated again behind the page, and redo
    // makes the change once it is in force. False (the caller makes no
    // change now) while it is sent, and (the page then follows the active
    // group) when the group shown is gone.
    bool ReturnToShownGroup (std::function<void()> redo);
    // Activates the group shown again behind the page, then runs what waited.
    void StartReturn (std::function<void()> redo);
    void ShowGroupValues();
    void EnableInputSelector();
    // resend: the loudspeakers get the group's setting again (one may have
    // been switched on since it was last sent).
    void ShowPhaseLinearity (bool resend);
    void ApplyPhaseLinearity();
    void ApplyCrossover();
    void ConfirmGroup();
    void ShowPrevious();
    void CancelGroup();
    // Sent and not yet answered; while any is, the page keeps what the user
    // chose and follows no other group.
    bool IsBusy() const noexcept { return changesUnderWay > 0 || returning; }

    WindowDoor& controller;
    // The copy the page shows.
    std::shared_ptr<const SetupView> view;
    int shownGroupId = 0;   // the group the controls show
    int shownSetupId = 0;   // of the setup it is in: the page's requests name it
    // Its block before the page's edits, filled on the bus side.
    std::shared_ptr<juce::MemoryBlock> shownGroupAsFound;
    int changesUnderWay = 0;
    // The group shown is being activated again; what waits for it.
    bool returning = false;
    std::vector<std::function<void()>> afterReturn;

    std::unique_ptr<TextProgressComponent> header;
    std::unique_ptr<juce::Component> grid;
    juce::Label nameLabel, delayLabel, bassLabel, individualHint, inputLabel, sensitivityLabel, phaseLabel, hintText;
    juce::TextEditor nameEditor;
    juce::Slider delaySlider, sensitivitySlider;
    juce::ComboBox modeSelector, crossoverSelector, inputSelector, phaseSelector;
    juce::TextButton confirmButton, previousButton, cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditGroupComponent)
};
