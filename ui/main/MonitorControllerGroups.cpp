// The buttons of the main control page and the group operations.
#include "MonitorControllerComponent.h"

#include "GroupPresetPlan.h"
#include "KestrovLookAndFeel.h"
#include "PopUpWindows.h"

#include "controller/core/MainController.h"

void MonitorControllerComponent::ShowGroupMembers()
{
    grid->SetDevices (nodes, true);
}

void MonitorControllerComponent::buttonClicked (juce::Button* button)
{

    // The loudspeakers get what a button asks for behind the page, after
    // what was asked before; a button set to the state in force asks nothing.
    if (button == &muteButton)
    {
        if (muteButton.getToggleState() != controller.IsMuted())
            controller.RequestMute (muteButton.getToggleState(), false);
        // The cells show what they read: the mute shows at once, not on the
        // next refresh.
        grid->RefreshCells();
        UpdateGroupButtons();
    }
    else if (button == &dimButton)
    {
        if (dimButton.getToggleState() != controller.IsDimmed())
            controller.RequestDim (dimButton.getToggleState());
        UpdateGroupButtons();
    }
    else if (button == &preset1Button || button == &preset2Button)
    {
        PresetClicked (button == &preset1Button ? 1 : 2);
    }
    else if (button == &bassManagementButton)
    {
        if (bassManagementButton.getToggleState() != controller.IsSubwooferBypassed())
            controller.RequestSubwooferBypass (bassManagementButton.getToggleState());
    }
    else if (button == &referenceLevelButton)
    {
        {
            auto hold = controller.HoldSetup();
            if (auto* group = ActiveGroup())
                group->SetReferenceLevelActive (referenceLevelButton.getToggleState());
        }
        UpdateGroupButtons();
    }
    else if (button == &playAllButton)
    {
        SendNodeOperation (MainPageClicks::Operation::playAll, nullptr);
        // An active mute is released through the mute button's own handling.
        muteButton.setToggleState (false, juce::sendNotification);
    }
    else if (button == &calibrationButton)
    {
        // The button shows the calibration as on: a click while it is on
        // bypasses the calibration, a click while it is off brings it back.
        controller.RequestCalibrationBypass (calibrationButton.getToggleState());
        UpdateCalibrationButton();
    }
    else
    {
        for (size_t i = 0; i < groupButtons.size(); ++i)
            if (button == groupButtons[i].get() && button->getToggleState())
                GroupButtonClicked ((int) i + 1);
    }

    auto hold = controller.HoldSetup();
    bassManagementButton.setEnabled (hold && hold->HasActiveSubwoofer() && ! controller.IsApplyingGroup());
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
    const bool started = controller.ApplyGroupInBackground (n, [page] (bool)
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
    auto hold = controller.HoldSetup();
    if (auto* setup = controller.GetSetup())
        ApplyGroupBehindThePage (setup->GetActiveGroupIndex(), inputsLast);
}

void MonitorControllerComponent::ShowAppliedGroup()
{
    auto hold = controller.HoldSetup();
    // Another group asked for meanwhile is still being sent.
    ShowBusy (controller.IsApplyingGroup());
    if (auto* feedback = controller.GetRemoteFeedback())
    {
        feedback->SendGroupFeedback();
        feedback->SendMuteFeedback();
    }

    // The controller sent the group's mute, dim and bypass: the buttons only
    // show them.
    auto* setup = controller.GetSetup();
    auto* group = ActiveGroup();
    if (group != nullptr)
    {
        muteButton.setToggleState (group->GetVolumeMute(), juce::dontSendNotification);
        dimButton.setToggleState (group->GetVolumeDim(), juce::dontSendNotification);
        bassManagementButton.setToggleState (group->GetSubwooferBypass(), juce::dontSendNotification);
    }
    bassManagementButton.setEnabled (setup != nullptr && setup->HasActiveSubwoofer() && ! controller.IsApplyingGroup());
    controller.SetStateDirty();
    BuildGroupPresetButtons();
    ShowGroupMembers();
    grid->RefreshCells();
    UpdateCalibrationButton();
    UpdateStatus();
}

void MonitorControllerComponent::ShowBusy (bool busy)
{
    auto hold = controller.HoldSetup();
    for (auto& b : groupButtons)
        b->setEnabled (! busy && b->isVisible());
    for (auto* b : { (juce::Button*) &muteButton, (juce::Button*) &dimButton, (juce::Button*) &calibrationButton })
        b->setEnabled (! busy);
    auto* setup = controller.GetSetup();
    bassManagementButton.setEnabled (! busy && setup != nullptr && setup->HasActiveSubwoofer());
    setMouseCursor (busy ? juce::MouseCursor::WaitCursor : juce::MouseCursor::NormalCursor);
    UpdateStatus();
}

void MonitorControllerComponent::UpdateCalibrationButton()
{
    auto hold = controller.HoldSetup();
    auto* group = ActiveGroup();
    const auto normal = getLookAndFeel().findColour (juce::TextButton::buttonColourId);
    if (group != nullptr && group->GetCalibrated() != kNotCalibrated)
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
    auto hold = controller.HoldSetup();
    juce::StringArray names;
    juce::String activeName;
    if (auto* setup = controller.GetSetup())
    {
        for (int n = 1; n <= setup->GetGroupCount(); ++n)
            names.add (setup->GetGroupName (n));
        if (auto* active = setup->GetActiveGroup())
            activeName = active->GetName();
    }

    const auto plan = GroupPresetPlan::Make (names, activeName);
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
    // Outside any hold of the lock: a window that closes may wait for a
    // worker that takes it.
    Utils::CloseAllWindows();
    UpdateCalibrationButton();
}

void MonitorControllerComponent::UpdateGroupButtons()
{
    auto hold = controller.HoldSetup();
    ApplySliderVolume();
    controller.SetStateDirty();

    // The buttons show what was asked last; the loudspeakers may still be
    // getting it.
    auto* setup = controller.GetSetup();
    if (ActiveGroup() != nullptr)
    {
        dimButton.setToggleState (controller.IsDimmed(), juce::sendNotification);
        muteButton.setToggleState (controller.IsMuted(), juce::sendNotification);
    }
    bassManagementButton.setEnabled (setup != nullptr && setup->HasActiveSubwoofer() && ! controller.IsApplyingGroup());
    if (ActiveGroup() != nullptr)
        bassManagementButton.setToggleState (controller.IsSubwooferBypassed(), juce::sendNotification);
}

void MonitorControllerComponent::ApplyCurrentGroup()
{
    // Grid, mute, volume, dim and bypass come back behind the page.
    Utils::CloseAllWindows();
    ApplyCurrentGroupBehindThePage();
}
