// The buttons of the main control page and the group operations.
#include "MonitorControllerComponent.h"

#include "GroupPresetPlan.h"
#include "KestrovLookAndFeel.h"
#include "PopUpWindows.h"

#include "controller/changes/MainPageChanges.h"
#include "controller/window/WindowDoor.h"

void MonitorControllerComponent::ShowGroupMembers()
{
    grid->ShowSetup (view, true);
}

bool MonitorControllerComponent::HasActiveSubwoofer() const
{
    return view->hasActiveSubwoofer;
}

void MonitorControllerComponent::buttonClicked (juce::Button* button)
{
    // The loudspeakers get what a button asks for behind the page, after
    // what was asked before, for the setup the page shows; a button set to
    // the state in force asks nothing.
    const int setupId = view->setupId;
    if (button == &muteButton)
    {
        if (muteButton.getToggleState() != controller.IsMuted())
            controller.RequestMute (setupId, muteButton.getToggleState(), false);
        // The cells show the mute when the copy shows it.
        UpdateGroupButtons();
    }
    else if (button == &dimButton)
    {
        if (dimButton.getToggleState() != controller.IsDimmed())
            controller.RequestDim (setupId, dimButton.getToggleState());
        UpdateGroupButtons();
    }
    else if (button == &preset1Button || button == &preset2Button)
    {
        PresetClicked (button == &preset1Button ? 1 : 2);
    }
    else if (button == &bassManagementButton)
    {
        if (bassManagementButton.getToggleState() != controller.IsSubwooferBypassed())
            controller.RequestSubwooferBypass (setupId, bassManagementButton.getToggleState());
    }
    else if (button == &referenceLevelButton)
    {
        if (auto* group = ActiveGroup())
        {
            // Shown at once; the copy confirms it.
            juce::Component::SafePointer<MonitorControllerComponent> self (this);
            controller.RequestSetupChange (setupId, MainPageChanges::ReferenceLevelActive (group->id, referenceLevelButton.getToggleState()),
                                           [self] (bool)
            {
                if (self != nullptr)
                    self->ShowLatest();
            });
        }
        UpdateVolumeLabel();
    }
    else if (button == &playAllButton)
    {
        SendNodeOperation (MainPageClicks::Operation::playAll, {});
        // An active mute is released through the mute button's own handling.
        muteButton.setToggleState (false, juce::sendNotification);
    }
    else if (button == &calibrationButton)
    {
        // The button shows the calibration as on: a click while it is on
        // bypasses the calibration, a click while it is off brings it back.
        controller.RequestCalibrationBypass (setupId, calibrationButton.getToggleState());
        UpdateCalibrationButton();
    }
    else
    {
        for (size_t i = 0; i < groupButtons.size(); ++i)
            if (button == groupButtons[i].get() && button->getToggleState())
                GroupButtonClicked ((int) i + 1);
    }

    // The bypass goes out between two steps of any walk: it waits for none.
    bassManagementButton.setEnabled (HasActiveSubwoofer());
}

void MonitorControllerComponent::GroupButtonClicked (int n)
{
    // The group asked already is on its way: sending it again from its
    // first loudspeaker would only make the user wait longer.
    if (controller.IsApplyingGroup() && controller.GetRequestedGroupIndex() == n)
        return;
    // The group's settings go to every loudspeaker: the page does not wait
    // for them, and shows that it is busy meanwhile.
    Utils::CloseAllWindows();
    ApplyGroupBehindThePage (n);
}

bool MonitorControllerComponent::ApplyGroupBehindThePage (int n, bool inputsLast)
{
    juce::Component::SafePointer<MonitorControllerComponent> page (this);
    // Whether it came through or a later switch took its place, the page
    // shows what is in force and whether a switch is still being sent.
    const bool started = controller.ApplyGroupInBackground (view->setupId, n, [page] (bool)
    {
        if (page != nullptr)
            page->ShowAppliedGroup();
    }, inputsLast);
    if (! started)
    {
        // Not asked: the buttons show the group in force, or the one asked before.
        BuildGroupPresetButtons();
        return false;
    }
    ShowBusyState();
    return true;
}

void MonitorControllerComponent::ApplyCurrentGroupBehindThePage (bool inputsLast)
{
    TakeLatestView();
    if (view->activeGroup >= 1)
        ApplyGroupBehindThePage (view->activeGroup, inputsLast);
}

void MonitorControllerComponent::ShowAppliedGroup()
{
    // Another group asked for meanwhile is still being sent.
    ShowBusyState();
    if (auto* feedback = controller.GetRemoteFeedback())
    {
        feedback->SendGroupFeedback();
        feedback->SendMuteFeedback();
    }

    // The controller sent the group's mute, dim and bypass: the buttons only
    // show them.
    TakeLatestView();
    ShowToggles();
    controller.SetStateDirty();
    BuildGroupPresetButtons();
    ShowGroupMembers();
    UpdateCalibrationButton();
    UpdatePresetButtons();
    UpdateStatus();
}

void MonitorControllerComponent::ShowLongAction (MainPageBusy::Action action)
{
    longAction = action;
    // A page that kept the setup it was made for while another replaced
    // it shows the latest once the action ends.
    ShowLatest();
    ShowBusyState();
}

MainPageBusy::State MonitorControllerComponent::BusyStateNow() const
{
    MainPageBusy::State state;
    state.action = longAction;
    state.applyingGroup = controller.IsApplyingGroup();
    // The switch asked last is asked for the open setup: a page that still
    // shows the setup it replaces lights the group in force there.
    state.requestedGroup = view->setupId == controller.CurrentSetupId() ? controller.GetRequestedGroupIndex() : view->activeGroup;
    state.activeGroup = view->activeGroup;
    return state;
}

void MonitorControllerComponent::ShowBusyState()
{
    shownBusyState = BusyStateNow();
    const auto shown = MainPageBusy::Show (shownBusyState);
    BuildGroupPresetButtons();
    // Mute, dim, the level and the bypasses go out between two steps of
    // whatever runs: they stay as the group shown has them.
    bassManagementButton.setEnabled (HasActiveSubwoofer());
    setMouseCursor (shown.waitCursor ? juce::MouseCursor::WaitCursor : juce::MouseCursor::NormalCursor);
    UpdateCalibrationButton();
    UpdateStatus();
}

void MonitorControllerComponent::UpdateCalibrationButton()
{
    auto* group = ActiveGroup();
    const auto normal = getLookAndFeel().findColour (juce::TextButton::buttonColourId);
    if (group != nullptr && group->isCalibrated)
    {
        calibrationButton.setColour (juce::TextButton::buttonColourId, normal);
        calibrationButton.setColour (juce::TextButton::buttonOnColourId, findColour (KestrovLookAndFeel::soloedColourId));
        calibrationButton.setEnabled (true);
        calibrationButton.setButtonText (juce::translate ("Calibrated"));
        if (controller.IsCalibrationBypassed())
        {
            calibrationButton.setToggleState (false, juce::dontSendNotification);
            calibrationButton.setButtonText (juce::translate ("Cal Bypassed"));
        }
        else
        {
            calibrationButton.setToggleState (true, juce::dontSendNotification);
        }
    }
    else
    {
        calibrationButton.setEnabled (false);
        calibrationButton.setToggleState (false, juce::dontSendNotification);
        calibrationButton.setButtonText (juce::translate ("Not Calibrated"));
        calibrationButton.setColour (juce::TextButton::buttonColourId, normal);
        calibrationButton.setColour (juce::TextButton::buttonOnColourId, normal);
    }
}

void MonitorControllerComponent::BuildGroupPresetButtons()
{
    juce::StringArray names;
    for (const auto& group : view->groups)
        names.add (group.name);
    // The group asked last is lit for the whole of its switch.
    const auto shown = MainPageBusy::Show (BusyStateNow());
    const auto* lit = view->Group (shown.litGroup);
    const auto plan = GroupPresetPlan::Make (names, lit != nullptr ? lit->name : juce::String());
    for (size_t i = 0; i < plan.buttons.size(); ++i)
    {
        const auto& wanted = plan.buttons[i];
        if (i >= groupButtons.size())
        {
            // A button keeps the text it was made with: a changed list of
            // groups is shown by a new page.
            auto button = std::make_unique<juce::TextButton> (wanted.text);
            addAndMakeVisible (*button);
            button->addListener (this);
            button->setRadioGroupId (kGroupRadioGroup);
            button->setClickingTogglesState (true);
            button->setColour (juce::TextButton::buttonOnColourId, findColour (KestrovLookAndFeel::soloedColourId));
            groupButtons.push_back (std::move (button));
        }
        groupButtons[i]->setToggleState (wanted.on, juce::dontSendNotification);
        groupButtons[i]->setVisible (wanted.shown);
        groupButtons[i]->setEnabled (wanted.shown && shown.groupButtonsEnabled);
    }
}

void MonitorControllerComponent::ReloadGroup()
{
    ShowGroupMembers();
    UpdateGroupButtons();
    Utils::CloseAllWindows();
    UpdateCalibrationButton();
}

void MonitorControllerComponent::UpdateGroupButtons()
{
    ApplySliderVolume();
    controller.SetStateDirty();

    // The buttons show what was asked last; the loudspeakers may still be
    // getting it.
    if (ActiveGroup() != nullptr)
    {
        dimButton.setToggleState (controller.IsDimmed(), juce::sendNotification);
        muteButton.setToggleState (controller.IsMuted(), juce::sendNotification);
    }
    bassManagementButton.setEnabled (HasActiveSubwoofer());
    if (ActiveGroup() != nullptr)
        bassManagementButton.setToggleState (controller.IsSubwooferBypassed(), juce::sendNotification);
}

void MonitorControllerComponent::ApplyCurrentGroup()
{
    // Grid, mute, volume, dim and bypass come back behind the page.
    Utils::CloseAllWindows();
    ApplyCurrentGroupBehindThePage();
}
