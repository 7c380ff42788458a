#include "AcousticEditorOpening.h"

#include "ui/main/PageNavigator.h"

namespace CalibrationPageSupport
{
void ShowAcousticEditor (WindowDoor&, PageNavigator* navigator, const juce::String& uniqueName, bool partnerRule)
{
    // The navigator opens the editor by the loudspeaker's name.
    if (navigator != nullptr && uniqueName.isNotEmpty())
        navigator->ShowAcousticEditor (uniqueName, partnerRule);
}
}
