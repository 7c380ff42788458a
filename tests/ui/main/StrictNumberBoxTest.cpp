// A refused text is shown as refused on the number box itself, and a value
// taken ends the refusal.

#include "support/WaitFor.h"
#include "ui/main/StrictNumberBox.h"

#include <gtest/gtest.h>

namespace
{
// A number box as the pages build it, typed into through its text box.
struct NumberBox
{
    NumberBox()
    {
        box.setSliderStyle (juce::Slider::IncDecButtons);
        box.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 24);
        box.setRange (0.0, 80.0, 1.0);
        box.setValue (20.0, juce::dontSendNotification);
        box.setSize (160, 24);
        StrictNumberBox::ReadTypedTextStrictly (box);
        text = StrictNumberBox::TextBoxOf (box);
        text->setTooltip ("Delay of the group.");
        usualOutline = text->findColour (juce::Label::outlineColourId);
    }

    void Type (const juce::String& typed) { text->setText (typed, juce::sendNotificationSync); }

    juce::Slider box;
    juce::Label* text = nullptr;
    juce::Colour usualOutline;
};
}

TEST (StrictNumberBoxes, ARefusedTextKeepsTheValueAndTheBoxSaysWhy)
{
    NumberBox n;
    ASSERT_NE (n.text, nullptr);
    n.Type ("12abc");
    EXPECT_EQ (n.box.getValue(), 20.0) << "12abc is no 12";
    EXPECT_EQ (n.text->getText(), "20") << "the box shows its value again";
    EXPECT_TRUE (StrictNumberBox::IsShowingRefusal (*n.text));
    EXPECT_TRUE (n.text->getTooltip().contains ("\"12abc\"")) << n.text->getTooltip();
    EXPECT_NE (n.text->findColour (juce::Label::outlineColourId), n.usualOutline) << "the box marks itself";

    n.Type ("");
    EXPECT_EQ (n.box.getValue(), 20.0);
    EXPECT_TRUE (StrictNumberBox::IsShowingRefusal (*n.text));

    n.Type ("7");
    EXPECT_EQ (n.box.getValue(), 7.0);
    EXPECT_FALSE (StrictNumberBox::IsShowingRefusal (*n.text));
    EXPECT_EQ (n.text->getTooltip(), "Delay of the group.") << "its own tooltip comes back";
    EXPECT_EQ (n.text->findColour (juce::Label::outlineColourId), n.usualOutline);

    n.Type ("500");
    EXPECT_EQ (n.box.getValue(), 80.0) << "a number beyond the range is held at its end";
}

// A number beyond the range is taken at the range's end, and the box says
// which end: marked, its tooltip naming the limit as the box shows it, until
// a value within the range is taken.
TEST (StrictNumberBoxes, ANumberBeyondTheRangeIsTakenAtItsEndAndTheBoxNamesTheLimit)
{
    struct Case
    {
        const char* typed;
        double value;
        const char* note;   // the first line of the tooltip; none: the box's own tooltip
    };
    const Case cases[] = {
        { "500", 80.0, "Highest value: 80" },
        { "79", 79.0, nullptr },
        { "-3", 0.0, "Lowest value: 0" },
        { "80", 80.0, nullptr },     // the limit itself is within the range
        { "12.4", 12.0, nullptr },   // within the range; the step takes it
        { "1e3", 80.0, "Highest value: 80" },
    };
    NumberBox n;
    for (const auto& c : cases)
    {
        n.Type (c.typed);
        EXPECT_EQ (n.box.getValue(), c.value) << c.typed;
        EXPECT_EQ (StrictNumberBox::IsShowingRefusal (*n.text), c.note != nullptr) << c.typed;
        if (c.note != nullptr)
        {
            EXPECT_EQ (n.text->getTooltip(), juce::String (c.note) + "\nThe number typed was brought within the limit.") << c.typed;
            EXPECT_NE (n.text->findColour (juce::Label::outlineColourId), n.usualOutline) << c.typed;
        }
        else
        {
            EXPECT_EQ (n.text->getTooltip(), "Delay of the group.") << c.typed;
        }
    }
}

TEST (StrictNumberBoxes, AStepOfTheButtonsEndsTheRefusal)
{
    NumberBox n;
    n.Type ("0x10");
    ASSERT_TRUE (StrictNumberBox::IsShowingRefusal (*n.text));
    juce::Button* increment = nullptr;
    for (auto* child : n.box.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && increment == nullptr)
            increment = b;
    ASSERT_NE (increment, nullptr);
    increment->triggerClick();
    ASSERT_TRUE (PumpUntilTrue ([&] { return n.box.getValue() != 20.0; }, "the step taken"));
    EXPECT_FALSE (StrictNumberBox::IsShowingRefusal (*n.text));
}

TEST (StrictNumberBoxes, ABoxWritesItsValueWithTheLanguagesDecimalMark)
{
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("language: German\ncountries: de\n", false));
    {
        NumberBox n;
        n.box.setRange (-60.0, 0.0, 0.1);
        n.box.setValue (-12.5, juce::dontSendNotification);
        EXPECT_EQ (n.text->getText(), "-12,5");
        n.Type ("-3,5");
        EXPECT_DOUBLE_EQ (n.box.getValue(), -3.5);
        EXPECT_EQ (n.text->getText(), "-3,5");
        n.Type ("-4.5");
        EXPECT_DOUBLE_EQ (n.box.getValue(), -4.5) << "a point typed is read too";
        EXPECT_EQ (n.text->getText(), "-4,5");
    }
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    NumberBox english;
    english.box.setRange (-60.0, 0.0, 0.1);
    english.box.setValue (-12.5, juce::dontSendNotification);
    EXPECT_EQ (english.text->getText(), "-12.5");
}
