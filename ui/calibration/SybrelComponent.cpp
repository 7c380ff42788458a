#include "SybrelComponent.h"

#include "CalibrateComponent.h"
#include "CalibrationPageSupport.h"

#include "controller/MainController.h"
#include "controller/SybrelStartCheck.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/MainComponent.h"

namespace
{
    using Icon = ControllerUi::Icon;
}

SybrelComponent::SybrelComponent (MainController& c) : controller (c)
{
    description.setText (juce::translate ("Align the phase of each subwoofer with its paired monitor. Place the microphone in the listening position and make sure the room is quiet."),
                         juce::dontSendNotification);
    description.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (description);
    startButton.setButtonText (juce::translate ("Start Calibration"));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    skipButton.setButtonText (juce::translate ("Skip Calibration"));
    for (auto* b : { &startButton, &cancelButton, &skipButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    auto* setup = controller.GetSetup();
    grid = std::make_unique<CustomHexLayoutComponent> (setup != nullptr ? setup->GetGridSize() : 3, false);
    std::vector<SpeakerNode*> nodes;
    controller.GetNodeList (nodes);
    grid->SetDevices (nodes, true);
    addAndMakeVisible (*grid);
    // A click on a subwoofer and one on a monitor make a pair.
    grid->addMouseListener (this, true);
    controller.stateBroadcaster.addChangeListener (this);
    setSize (800, 600);
}

SybrelComponent::~SybrelComponent()
{
    controller.stateBroadcaster.removeChangeListener (this);
    if (grid != nullptr)
        grid->removeMouseListener (this);
}

void SybrelComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    grid->RefreshCells();
}

void SybrelComponent::mouseDown (const juce::MouseEvent& e)
{
    auto* cell = CalibrationPageSupport::CellPressed (e);
    if (cell == nullptr || cell->GetNode() == nullptr)
        return;
    controller.SelectSybrelPair (cell->GetNode());
    grid->RefreshCells();
}

void SybrelComponent::buttonClicked (juce::Button* b)
{
    if (b == &startButton)
        StartSweep();
    else if (b == &skipButton)
        SkipOrConfirm();
    else if (auto* main = findParentComponentOfClass<MainComponent>())
        main->ShowMainView();
}

void SybrelComponent::StartSweep()
{
    auto& ui = controller.GetUi();
    const auto check = SybrelStartCheck::Run (controller);
    if (check.Failed())
    {
        ui.ShowMessage (check.title, check.message, Icon::info);
        return;
    }
    if (check.noisy && ! ui.AskYesNo ("High background noise level", "The background noise measured by the microphone is high. Continue anyway?"))
        return;
    if (! ui.AskOkCancel ("Start Sybrel",
                          "The system will automatically calibrate the correct phase between the subwoofer and monitor pair(s). Place the microphone in the listening position at ear height, and make sure the room is quiet when measuring.",
                          "Start", "Cancel"))
        return;

    MainController::SybrelReport report;
    const bool finished = ui.RunWithProgress (juce::translate ("Measuring"), [this, &report] (ControllerUi::Progress& p)
    {
        p.SetStatus (juce::translate ("Preparing..."));
        report = controller.RunSybrelSweep ([&p] { return p.ShouldExit(); }, [&p] (int pair, int pairs, double fraction)
        {
            p.SetStatus (juce::translate ("Calibrating subwoofer ") + juce::String (pair) + " / " + juce::String (pairs)
                         + juce::translate (", please wait..."));
            p.SetProgress (fraction);
        }, [&p] (int secondsLeft)
        {
            p.SetStatus (juce::translate ("Measurement starts in ") + juce::String (secondsLeft) + juce::translate (" Seconds"));
            p.SetProgress (0.0);
        });
    });

    if (! finished || report.cancelled)
        ui.ShowMessage (juce::translate (kTitle), juce::translate ("Sybrel aborted!"), Icon::warning);
    else if (! report.pairsHeardNothing.empty())
    {
        juce::StringArray pairs;
        for (auto n : report.pairsHeardNothing)
            pairs.add (juce::String (n));
        ui.ShowMessage (juce::translate (kTitle),
                        juce::translate ("Sybrel failed: the microphone did not hear subwoofer") + " " + pairs.joinIntoString (", ")
                            + juce::translate (". Its phase was not changed."),
                        Icon::warning);
    }
    else
    {
        ui.ShowMessage (juce::translate ("Sybrel completed"), juce::translate ("Sybrel was succesfully completed."), Icon::info);
        skipButton.setButtonText (juce::translate ("Confirm Calibration"));
        skipButton.setTooltip (juce::translate ("Confirm the calibration and continue to the next phase."));
    }
}

void SybrelComponent::SkipOrConfirm()
{
    // The woofer systems come next when the group has one.
    auto* setup = controller.GetSetup();
    if (setup != nullptr && setup->HasActiveWooferExtension())
        if (auto& showOxLemPage = CalibrateComponent::Pages().showOxLemPage)
        {
            showOxLemPage();
            return;
        }
    if (! WriteSetup())
        return;
    if (auto* main = findParentComponentOfClass<MainComponent>())
        main->ShowMainView();
}

bool SybrelComponent::WriteSetup()
{
    return CalibrationPageSupport::WriteSetupNamingItFirst (controller);
}

void SybrelComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void SybrelComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    description.setBounds (w - kButtonWidth - 10, 88, kButtonWidth, 160);
    startButton.setBounds (20, 88, kButtonWidth, kButtonHeight);
    const auto area = getLocalBounds().reduced (kButtonWidth + 20, kButtonHeight + 10);
    const int side = std::min (area.getWidth(), area.getHeight());
    grid->setBounds (juce::Rectangle<int> (side, side).withCentre (area.getCentre()));
    cancelButton.setBounds (0, h - kButtonHeight, kButtonWidth, kButtonHeight);
    skipButton.setBounds (w - kButtonWidth, h - kButtonHeight, kButtonWidth, kButtonHeight);
}
