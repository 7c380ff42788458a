// The buttons of the main control page and the group operations.
#include "MonitorControllerComponent.h"

#include "GroupPresetPlan.h"
#include "KestrovLookAndFeel.h"
#include "PopUpWindows.h"

#include "controller/changes/MainPageChanges.h"
#include "controller/core/MainController.h"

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

    bassManagementButton.setEnabled (HasActiveSubwoofer() && ! controller.IsApplyingGroup());
}

void MonitorControllerComponent::GroupButtonClicked (int n)
{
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
        // A group still being applied: the buttons show the group in force.
        BuildGroupPresetButtons();
        return false;
    }
    ShowBusy (true);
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
    ShowBusy (controller.IsApplyingGroup());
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

void MonitorControllerComponent::ShowBusy (bool busy)
{
    shownBusy = busy;
    for (auto& b : groupButtons)
        b->setEnabled (! busy && b->isVisible());
    for (auto* b : { (juce::Button*) &muteButton, (juce::Button*) &dimButton, (juce::Button*) &calibrationButton })
        b->setEnabled (! busy);
    bassManagementButton.setEnabled (! busy && HasActiveSubwoofer());
    setMouseCursor (busy ? juce::MouseCursor::WaitCursor : juce::MouseCursor::NormalCursor);
    if (! busy)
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
        calibrationButton.setEnabled (! controller.IsApplyingGroup());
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
    const auto* active = ActiveGroup();
    const auto plan = GroupPresetPlan::Make (names, active != nullptr ? active->name : juce::String());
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
            button->setEnabled (wanted.shown);
            groupButtons.push_back (std::move (button));
        }
        groupButtons[i]->setToggleState (wanted.on, juce::dontSendNotification);
        groupButtons[i]->setVisible (wanted.shown);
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
    bassManagementButton.setEnabled (HasActiveSubwoofer() && ! controller.IsApplyingGroup());
    if (ActiveGroup() != nullptr)
        bassManagementButton.setToggleState (controller.IsSubwooferBypassed(), juce::sendNotification);
}

void MonitorControllerComponent::ApplyCurrentGroup()
{
    // Grid, mute, volume, dim and bypass come back behind the page.
    Utils::CloseAllWindows();
    ApplyCurrentGroupBehindThePage();
}
