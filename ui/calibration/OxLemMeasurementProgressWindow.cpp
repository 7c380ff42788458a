#include "OxLemMeasurementProgressWindow.h"

#include "CalibrationGroupShown.h"
#include "CalibrationSetupWrites.h"
#include "MeasurementProgressWindow.h"

#include "OxLemComponent.h"
#include "OxLemOptimizationProgressWindow.h"

#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"

OxLemMeasurementProgressWindow::OxLemMeasurementProgressWindow (WindowDoor& c, OxLemComponent* p, int positionIndex,
                                                                bool localOptimisation, OxLemCloudRoad::Runner cloud)
    : WorkerProgressWindow (juce::translate (kTitle), true, true, juce::translate ("Cancel")),
      controller (c),
      page (p),
      position (positionIndex),
      local (localOptimisation),
      cloudRoad (std::move (cloud)),
      seen (CalibrationPageSupport::GroupShown (c))
{
    setStatusMessage (juce::translate ("Preparing..."));
    if (auto* alert = getAlertWindow())
        MeasurementProgressWindow::HoldWidth (*alert);
    if (auto* alert = getAlertWindow())
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->addListener (&cancelListener);
}

OxLemMeasurementProgressWindow::~OxLemMeasurementProgressWindow()
{
    if (auto* alert = getAlertWindow())
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->removeListener (&cancelListener);
}

void OxLemMeasurementProgressWindow::Launch (std::unique_ptr<OxLemMeasurementProgressWindow> window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    auto* controller = &window->controller;
    LaunchOwningItself (std::move (window), controller, juce::Thread::Priority::normal);
}

void OxLemMeasurementProgressWindow::run()
{
    // What the page asked before it started (the woofer-system window and
    // mode, the pairs, the pictures) is made first.
    CalibrationPageSupport::WaitForRequests (controller, [this] { return threadShouldExit(); });
    // The mode the optimisation is for, as the group holds it then.
    const auto view = controller.View();
    if (const auto* group = view->ActiveGroup())
        mode = group->bassExtensionMode;
    OxLemMeasurementRun measurement (controller, position, seen);
    result = measurement.Run (*this);
}

void OxLemMeasurementProgressWindow::threadComplete (bool userPressedCancel)
{
    const auto outcome = OxLemMeasurementRun::Judge (result, userPressedCancel);
    if (outcome != OxLemMeasurementRun::Outcome::measured)
        controller.GetUi().ShowMessage (juce::translate (OxLemMeasurementRun::OutcomeTitle (outcome)),
                                        juce::translate (OxLemMeasurementRun::OutcomeMessage (outcome)), ControllerUi::Icon::warning);
    else
        OxLemOptimizationProgressWindow::Launch (
            std::make_unique<OxLemOptimizationProgressWindow> (controller, page.getComponent(), result.loudspeakerCount, mode, local,
                                                               cloudRoad));
    delete this;
}
