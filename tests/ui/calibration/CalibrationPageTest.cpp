// The calibration pages' rules and their step header, without a window.
#include "ui/GuiTestSupport.h"

#include "controller/view/SetupView.h"
#include "network/NodeImageStates.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/CalibrationPageRules.h"
#include "ui/calibration/TextProgressComponent.h"

#include <gtest/gtest.h>

namespace
{

// Checks the decisions behind the calibration pages as plain functions, and the step header as a
// component that is never put in a window. Most rules run from tables: a struct holds the inputs
// and the expected answer, and a TEST_P compares them. The header gets its step and a function
// that tells which steps the group has something for, read from a SetupView the test fills in.
// StyleOf then turns a label's font into one letter, so five labels compare as one string such as
// RRBII. The last tests cover the name of the sloped font style, first from lists, then from the
// installed face.
TEST (CalibrationPageRules, TheShortDefaultMicrophoneSerialsAreWrittenOut)
{
    EXPECT_EQ (CalibrationPageRules::GroupMicSerial ("0"), "000000");
    EXPECT_EQ (CalibrationPageRules::GroupMicSerial ("1"), "000001");
    EXPECT_EQ (CalibrationPageRules::GroupMicSerial ("204711"), "204711");
    // Shows that the rule replaces the short defaults and is no general padding to six digits:
    // this serial passes unchanged.
    EXPECT_EQ (CalibrationPageRules::GroupMicSerial ("01"), "01");
}

struct ForwardCase
{
    bool subwoofer, wooferExtension, hasFile;
    CalibrationPageRules::Forward expected;
};

class CalibrationForward : public ::testing::TestWithParam<ForwardCase> {};

TEST_P (CalibrationForward, GoesToTheNextStepTheGroupNeeds)
{
    const auto& c = GetParam();
    EXPECT_EQ (CalibrationPageRules::DecideForward (c.subwoofer, c.wooferExtension, c.hasFile), c.expected);
}

using F = CalibrationPageRules::Forward;
// The subwoofer is looked at first: with all three flags set the answer is still its page. Whether
// there is a file decides between the last two cases, where the group has neither a subwoofer nor
// a woofer extension.
INSTANTIATE_TEST_SUITE_P (Groups, CalibrationForward, ::testing::Values (
    ForwardCase { true, true, true, F::sybrelPage }, ForwardCase { true, false, false, F::sybrelPage },
    ForwardCase { false, true, false, F::oxLemPage }, ForwardCase { false, false, true, F::writeAndShowMainPage },
    ForwardCase { false, false, false, F::askForFile }));

TEST (CalibrationPageRules, TheSetupNameIsTheFileNameWithoutItsExtension)
{
    // Both kinds of separator must work on every platform, since a path written on Windows may be
    // read elsewhere.
    EXPECT_EQ (CalibrationPageRules::SetupNameOfPath ("C:\\Setups\\Studio A.kjv"), "Studio A");
    // The name is cut at its last dot, so Mix.room.kjv gives Mix.room and not Mix.
    EXPECT_EQ (CalibrationPageRules::SetupNameOfPath ("/home/u/Setup Files/Mix.room.kjv"), "Mix.room");
    EXPECT_EQ (CalibrationPageRules::SetupNameOfPath ("/home/u/Setup Files/Plain"), "Plain");
    // A dot in a folder name is no extension; a search for the last dot in the whole path would
    // cut this one at /home/u.
    EXPECT_EQ (CalibrationPageRules::SetupNameOfPath ("/home/u.d/Plain"), "Plain");
}

TEST (CalibrationPageRules, TheLocalMethodIsPreselectedOnlyWhenInstalledAndUsedLast)
{
    // The first flag says that the local optimiser is installed, the second that the cloud was
    // used last. The local method needs true and false; when it is not installed the cloud is
    // chosen whatever was used last.
    EXPECT_EQ (CalibrationPageRules::InitialMethod (true, false), CalibrationPageRules::kLocalMethod);
    EXPECT_EQ (CalibrationPageRules::InitialMethod (true, true), CalibrationPageRules::kCloudMethod);
    EXPECT_EQ (CalibrationPageRules::InitialMethod (false, false), CalibrationPageRules::kCloudMethod);
}

// The reference-level page: what a click on a cell makes of each
// loudspeaker's picture.
TEST (ReferenceLevelRules, OnlyAMonitorPlaysTheReference)
{
    for (auto* monitor : { "TwowayGen2", "TwowayGen1", "ThreewayGen2", "ThreewayGen1_1", "QJMonitorGen1", "AesEbuDev" })
        EXPECT_TRUE (CalibrationPageRules::CanPlayTheReference (monitor)) << monitor;
    // The last name is in lower case on purpose: the comparison must not depend on case.
    for (auto* bass : { "SubwooferGen1", "SubwooferGen2", "QJSubwooferGen1", "WooferExtensionGen2", "subwoofergen2" })
        EXPECT_FALSE (CalibrationPageRules::CanPlayTheReference (bass)) << bass;
}

// Builds the least a solo decision needs. Without a model the settings stay empty and inGroup has
// no effect.
NodeView Loudspeaker (const char* name, bool hasModel, bool inGroup)
{
    NodeView node;
    node.uniqueName = name;
    if (hasModel)
    {
        node.settings = ModelView();
        node.settings->className = "TwowayGen2";
        node.settings->groupOn = inGroup;
    }
    return node;
}

struct SoloCase
{
    bool hasModel, inGroup;
    const char* soloed;        // the clicked loudspeaker ("" none)
    const char* expected;      // for loudspeaker "A"
};

class ReferenceSolo : public ::testing::TestWithParam<SoloCase> {};

TEST_P (ReferenceSolo, SolosTheClickedMonitorAndMutesTheRestOfTheGroup)
{
    const auto& c = GetParam();
    EXPECT_EQ (CalibrationPageRules::ReferenceSoloPicture (Loudspeaker ("A", c.hasModel, c.inGroup), c.soloed), juce::String (c.expected));
}

// The group comes before the click: a loudspeaker outside it shows kGroupOff even when it is the
// one clicked. In the group, the clicked name A is soloed, and a click on B mutes A.
INSTANTIATE_TEST_SUITE_P (Pictures, ReferenceSolo, ::testing::Values (
    SoloCase { true, true, "A", NodeImageStates::kSoloed },
    SoloCase { true, true, "B", NodeImageStates::kMuted },
    SoloCase { true, false, "A", NodeImageStates::kGroupOff },
    SoloCase { true, false, "B", NodeImageStates::kGroupOff },
    SoloCase { false, false, "B", "" },
    // A click that solos nothing: the group plays again.
    SoloCase { true, true, "", NodeImageStates::kNormal },
    SoloCase { true, false, "", "" },
    SoloCase { false, false, "", "" }));

//==============================================================================
struct HeaderCase
{
    int step;
    const char* description;
    const char* styles;   // per label: R regular 15, B bold 16, I italic 15
};

class StepHeader : public ::testing::TestWithParam<HeaderCase> {};

char StyleOf (const juce::Label& label)
{
    const auto f = label.getFont();
    if (f.isItalic() && std::abs (f.getHeight() - 15.0f) < 0.01f)
        return 'I';
    if (f.isBold() && std::abs (f.getHeight() - 16.0f) < 0.01f)
        return 'B';
    if (! f.isBold() && ! f.isItalic() && std::abs (f.getHeight() - 15.0f) < 0.01f)
        return 'R';
    return '?';
}

TEST_P (StepHeader, MarksItsStepAndTheStepsTheGroupHasNothingFor)
{
    const auto& c = GetParam();
    SetupView view;   // a group without subwoofer and woofer extension
    view.hasSetup = true;
    // The function holds the view by reference, so the view is declared first and outlives the
    // header.
    TextProgressComponent header (c.step, [&view] { return TextProgressComponent::StepsOf (&view); });

    EXPECT_EQ (header.GetDescription().getText(), juce::String (c.description));
    std::string styles;
    for (int i = 1; i <= 5; ++i)
        styles += StyleOf (header.GetStepLabel (i));
    EXPECT_EQ (styles, c.styles);
    EXPECT_EQ (header.getWidth(), 450);
    EXPECT_EQ (header.getHeight(), 50);
    EXPECT_EQ (header.GetStepNames(), juce::StringArray ({ "Layout", "Group", "Trimora", "Sybrel", "Quorvel" }));
    // Five labels share the 450 pixels, 90 for each, so label 2 starts at (2 - 1) * 90 = 90.
    EXPECT_EQ (header.GetStepLabel (2).getBounds(), juce::Rectangle<int> (90, 28, 90, 20));
}

// Steps 4 and 5 stay italic here, as the group has nothing for them. Steps 0 and 6 lie outside the
// range: no label turns bold and the description falls back to that of step 3.
INSTANTIATE_TEST_SUITE_P (Steps, StepHeader, ::testing::Values (
    HeaderCase { 1, "Define KJV System Layout", "BRRII" },
    HeaderCase { 2, "Define KJV Group", "RBRII" },
    HeaderCase { 3, "Trimora - Acoustic Calibration of the Group", "RRBII" },
    HeaderCase { 4, "Sybrel - Phase Calibration of the Group", "RRRII" },   // italic replaces bold
    HeaderCase { 5, "Quorvel - Woofer System Calibration of the Group", "RRRII" },
    HeaderCase { 0, "Trimora - Acoustic Calibration of the Group", "RRRII" },
    HeaderCase { 6, "Trimora - Acoustic Calibration of the Group", "RRRII" }));

// A group with a subwoofer, a woofer extension or both: the steps for them
// are plain, the others sloped, as the copy of the setup says.
struct GroupStepsCase
{
    bool subwoofer, wooferExtension;
    const char* styles;
};

class StepHeaderOfTheGroup : public ::testing::TestWithParam<GroupStepsCase> {};

TEST_P (StepHeaderOfTheGroup, SlopesOnlyTheStepsTheGroupHasNothingFor)
{
    SetupView view;
    view.hasSetup = true;
    view.hasActiveSubwoofer = GetParam().subwoofer;
    view.hasActiveWooferExtension = GetParam().wooferExtension;
    // The step is fixed at 3, so the first three letters are RRB in every case and the last two
    // carry the result.
    TextProgressComponent header (3, [&view] { return TextProgressComponent::StepsOf (&view); });
    std::string styles;
    for (int i = 1; i <= 5; ++i)
        styles += StyleOf (header.GetStepLabel (i));
    EXPECT_EQ (styles, GetParam().styles);
}

// The subwoofer decides the fourth letter and the woofer extension the fifth, independently: a
// subwoofer alone gives RRBRI.
INSTANTIATE_TEST_SUITE_P (Groups, StepHeaderOfTheGroup, ::testing::Values (
    GroupStepsCase { false, false, "RRBII" },
    GroupStepsCase { true, false, "RRBRI" },
    GroupStepsCase { false, true, "RRBIR" },
    GroupStepsCase { true, true, "RRBRR" }));

// StepsOf has to accept a null view, and then reports nothing for either step.
TEST (StepHeaderOfTheGroup, WithoutACopyBothCalibrationStepsAreSloped)
{
    TextProgressComponent header (3, [] { return TextProgressComponent::StepsOf (nullptr); });
    EXPECT_EQ (StyleOf (header.GetStepLabel (4)), 'I');
    EXPECT_EQ (StyleOf (header.GetStepLabel (5)), 'I');
}

TEST (StepHeaderFonts, ALabelMadeBoldStaysBold)
{
    SetupView view;
    TextProgressComponent header (1, [&view] { return TextProgressComponent::StepsOf (&view); });
    // Moving from step 1 to step 3 makes label 3 bold and leaves label 1 as it was, while the
    // description follows the new step.
    header.SetStep (3);
    EXPECT_EQ (StyleOf (header.GetStepLabel (1)), 'B');
    EXPECT_EQ (StyleOf (header.GetStepLabel (3)), 'B');
    EXPECT_EQ (header.GetDescription().getText(), "Trimora - Acoustic Calibration of the Group");
}

// The step header's sloped style for the steps not yet reached.
struct SlantCase
{
    std::vector<const char*> styles;
    const char* chosen;
};

class StepHeaderSlant : public ::testing::TestWithParam<SlantCase> {};

TEST_P (StepHeaderSlant, AsksForTheSlopedStyleTheFaceHas)
{
    juce::StringArray styles;
    for (auto* s : GetParam().styles)
        styles.add (s);
    EXPECT_EQ (TextProgressComponent::ChooseSlantedStyle (styles), GetParam().chosen);
}

// A plain Italic or Oblique is taken when the face has it. Failing that, a sloped style that is
// not bold wins, so Condensed Oblique is chosen although Bold Oblique stands first. With no sloped
// style, or no styles, the answer is Italic.
INSTANTIATE_TEST_SUITE_P (Faces, StepHeaderSlant, ::testing::Values (
    // DejaVu Sans, as the set-up installs it: no "Italic" at all.
    SlantCase { { "Book", "Bold", "Oblique", "Bold Oblique" }, "Oblique" },
    // Liberation Sans and the Windows faces.
    SlantCase { { "Regular", "Bold", "Italic", "Bold Italic" }, "Italic" },
    SlantCase { { "Bold Oblique", "Condensed Oblique", "Book" }, "Condensed Oblique" },
    SlantCase { { "Regular", "Bold" }, "Italic" },
    SlantCase { {}, "Italic" }));

TEST (StepHeaderSlant, TheInstalledSansFaceDrawsTheEmptyStepsSloped)
{
    // With the faces on this machine the header's sloped style is one the
    // face really has, so the two steps do not fall back to upright.
    const auto face = juce::Font (15.0f).getTypefacePtr();
    ASSERT_NE (face, nullptr);
    const auto styles = juce::Font::findAllTypefaceStyles (face->getName());
    const auto chosen = TextProgressComponent::ChooseSlantedStyle (styles);
    // A condition on the machine: if its sans face has neither style, the test stops here and
    // lists the styles it found.
    ASSERT_TRUE (styles.contains ("Italic") || styles.contains ("Oblique")) << styles.joinIntoString (", ");
    EXPECT_TRUE (styles.contains (chosen)) << chosen;
}

}
