#include "CalibrationPageSupport.h"

#include "controller/MainController.h"
#include "ui/layout/HexTestComponent.h"

namespace CalibrationPageSupport
{
HexTestComponent* CellPressed (const juce::MouseEvent& e)
{
    auto* cell = dynamic_cast<HexTestComponent*> (e.originalComponent);
    if (cell == nullptr && e.originalComponent != nullptr)
        cell = e.originalComponent->findParentComponentOfClass<HexTestComponent>();
    return cell;
}

bool WriteSetupNamingItFirst (MainController& controller)
{
    const auto path = controller.GetCurrentSetupPath();
    if (path.isNotEmpty())
        return controller.WriteSetup (path, false);

    auto file = controller.GetUi().ChooseFile ({ "TQX4 - Save As...", controller.GetFolders().GetSetupFilesDir(), "*.kjv", true });
    if (file == juce::File())
        return false;
    if (! file.hasFileExtension ("kjv"))
        file = file.withFileExtension ("kjv");
    return controller.WriteSetup (file.getFullPathName(), true);
}
}
