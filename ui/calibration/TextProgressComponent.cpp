/*
 * Draws the wizard's row of step names with a description of the current step. SetStep() does the
 * work: it sets the description, enlarges the current name and slants the steps the group has no
 * use for, which it learns by calling the function given at construction. The same call is
 * repeated when the look and feel changes.
 */
#include "TextProgressComponent.h"

#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"

namespace
{
    // Indexed by step number minus one, in the same order as the descriptions. The texts are
    // translated where they are used.
    const char* const kStepNames[TextProgressComponent::kSteps] = { "Layout", "Group", "Trimora", "Sybrel", "Quorvel" };
    const char* const kDescriptions[TextProgressComponent::kSteps] = {
        "Define KJV System Layout",
        "Define KJV Group",
        "Trimora - Acoustic Calibration of the Group",
        "Sybrel - Phase Calibration of the Group",
        "Quorvel - Woofer System Calibration of the Group",
    };
    constexpr int kSybrelStep = 4;
    constexpr int kQuorvelStep = 5;

    juce::Font Face (float height, const juce::String& style)
    {
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), style, height);
    }

    // The sloped style of the face the labels draw with: faces name it
    // "Italic" or "Oblique", and asking for one the face lacks draws upright.
    juce::String SlantedStyle()
    {
        // The default sans serif name is only a placeholder in JUCE, so the typeface is resolved
        // first and its real name used to list the styles. Without a typeface the list is empty
        // and "Italic" is chosen.
        const auto face = Face (TextProgressComponent::kStepFontHeight, "Regular").getTypefacePtr();
        const auto styles = face != nullptr ? juce::Font::findAllTypefaceStyles (face->getName()) : juce::StringArray();
        return TextProgressComponent::ChooseSlantedStyle (styles);
    }
}

juce::String TextProgressComponent::ChooseSlantedStyle (const juce::StringArray& styles)
{
    // The wanted name is the outer loop, so "Italic" wins even if "Oblique" is listed first.
    for (auto* wanted : { "Italic", "Oblique" })
        for (auto& style : styles)
            if (style.equalsIgnoreCase (wanted))
                return style;
    // With no exact match, a compound style will do unless it is bold: of "Bold Italic" and "Light
    // Oblique" the second is taken.
    for (auto& style : styles)
        if (! style.containsIgnoreCase ("Bold") && (style.containsIgnoreCase ("Italic") || style.containsIgnoreCase ("Oblique")))
            return style;
    return "Italic";
}

TextProgressComponent::GroupSteps TextProgressComponent::StepsOf (const SetupView* view)
{
    if (view == nullptr)
        return {};
    return { view->hasActiveSubwoofer, view->hasActiveWooferExtension };
}

TextProgressComponent::StepsSource TextProgressComponent::StepsOfSetup (WindowDoor& controller)
{
    // The controller is captured by reference and must outlive the returned function.
    return [&controller]
    {
        const auto view = controller.View();
        return StepsOf (view.get());
    };
}

TextProgressComponent::TextProgressComponent (int firstStep, StepsSource steps)
    : stepsSource (std::move (steps))
{

    for (int i = 0; i < kSteps; ++i)
    {
        auto& label = stepLabels[(size_t) i];
        label = std::make_unique<juce::Label> (kStepNames[i], juce::translate (kStepNames[i]));
        label->setFont (Face (kStepFontHeight, "Regular"));
        label->setJustificationType (juce::Justification::centredBottom);
        label->setEditable (false, false, false);
        label->setBounds (i * kStepWidth, kStepTop, kStepWidth, kStepHeight);
        addAndMakeVisible (*label);
    }

    // Shown only until SetStep() below replaces it, or for good if the first step is out of range.
    description.setText (juce::translate (kDescriptions[2]), juce::dontSendNotification);
    description.setFont (Face (kDescriptionFontHeight, "Bold"));
    description.setJustificationType (juce::Justification::centredTop);
    description.setBounds (0, 6, 448, 24);
    addAndMakeVisible (description);

    setSize (kWidth, kHeight);
    step = firstStep;
    SetStep (firstStep);
}

TextProgressComponent::~TextProgressComponent() = default;

juce::String TextProgressComponent::DescriptionFor (int stepNumber)
{
    // Steps count from 1, so 0 or kSteps + 1 gives an empty string. The text is returned
    // untranslated.
    return stepNumber >= 1 && stepNumber <= kSteps ? juce::String (kDescriptions[stepNumber - 1]) : juce::String();
}

juce::StringArray TextProgressComponent::GetStepNames() const
{
    juce::StringArray names;
    for (auto& label : stepLabels)
        names.add (label->getText());
    return names;
}

void TextProgressComponent::SetStep (int newStep)
{
    step = newStep;
    if (newStep >= 1 && newStep <= kSteps)
    {
        description.setText (juce::translate (kDescriptions[newStep - 1]), juce::dontSendNotification);
        stepLabels[(size_t) newStep - 1]->setFont (Face (kCurrentFontHeight, "Bold"));
    }

    // Slanting comes after the bold face, so a current step the group has no use for ends up small
    // and slanted.
    const auto steps = stepsSource ? stepsSource() : GroupSteps();
    if (! steps.subwoofer)
        stepLabels[kSybrelStep - 1]->setFont (Face (kStepFontHeight, SlantedStyle()));
    if (! steps.wooferExtension)
        stepLabels[kQuorvelStep - 1]->setFont (Face (kStepFontHeight, SlantedStyle()));
}

void TextProgressComponent::lookAndFeelChanged()
{
    // Fonts resolve through the look and feel, so the slanted style has to be chosen again.
    SetStep (step);
    repaint();
}

void TextProgressComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
