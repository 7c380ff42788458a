// How every number box reads what was typed: the whole text is the number,
// and a refused text is shown as refused on the box itself.

#include "support/WaitFor.h"
#include "ui/main/StrictNumberBox.h"

#include <gtest/gtest.h>

namespace
{
// One accepted text and the number it must give. Refused texts have no value to compare, so they
// stand in a test of their own.
struct ParseCase
{
    const char* text;   // UTF-8
    double value;
};

class TypedNumbers : public ::testing::TestWithParam<ParseCase> {};

TEST_P (TypedNumbers, AreReadWhole)
{
    const auto& c = GetParam();
    // Decoded as UTF-8 because the typographic minus takes three bytes; read byte by byte it would
    // be three unrelated characters.
    const auto number = StrictNumberBox::Parse (juce::String::fromUTF8 (c.text));
    // ASSERT ends the case here, so an empty optional is never dereferenced below.
    ASSERT_TRUE (number.has_value()) << c.text;
    EXPECT_DOUBLE_EQ (*number, c.value) << c.text;
}

// The literal with the typographic minus is split before "12" because a hex escape takes in every
// hex digit that follows it.
INSTANTIATE_TEST_SUITE_P (Texts, TypedNumbers, ::testing::Values (
    ParseCase { "12", 12.0 },
    ParseCase { "  -3.5  ", -3.5 },
    ParseCase { "-3,5", -3.5 },                       // a decimal comma
    ParseCase { "\xe2\x88\x92" "12", -12.0 },         // the typographic minus (U+2212)
    ParseCase { "+6", 6.0 },
    ParseCase { ".5", 0.5 },
    ParseCase { "12.", 12.0 },
    ParseCase { "1e3", 1000.0 },                      // an exponent read whole
    ParseCase { "2,5E-1", 0.25 },
    ParseCase { "-0", 0.0 }));

TEST (TypedNumbers, ATextThatIsNotOnlyANumberIsRefused)
{
    // 1e999 is well formed but beyond the range of a double, so it must be refused as well, not
    // read as infinity.
    for (const char* text : { "", "  ", "abc", "0x10", "12abc", "abc12", "--3", "+-3", "- 3", "12 13", "1.2.3", "1,2,3",
                              "1e", "1e+", "1e3x", "1e999", "-1e999", "inf", "nan", ".", ",", "3 dB", "12ms", "\xe2\x88\x92" })
        EXPECT_FALSE (StrictNumberBox::Parse (juce::String::fromUTF8 (text)).has_value()) << "\"" << text << "\"";
}

TEST (TypedNumbers, OnlyTheBoxsOwnUnitMayFollow)
{
    const juce::StringArray units { "dBSPL", "dB" };
    // Comparing the optional itself also fails when nothing was parsed. The three texts cover a
    // space before the unit, no space, and another letter case.
    EXPECT_EQ (StrictNumberBox::Parse ("-12.5 dB", units), -12.5);
    EXPECT_EQ (StrictNumberBox::Parse ("80dBSPL", units), 80.0);
    EXPECT_EQ (StrictNumberBox::Parse ("-3 db", units), -3.0);
    for (const char* text : { "dB", "-12 dBu", "dB -12", "-12 dB dB", "-12 Hz" })
        EXPECT_FALSE (StrictNumberBox::Parse (text, units).has_value()) << text;
}

// A number box as the pages build it, typed into through its text box.
struct NumberBox
{
    NumberBox()
    {
        box.setSliderStyle (juce::Slider::IncDecButtons);
        box.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 24);
        // The range has to come before the value: a slider starts with 0 to 10 and would hold 20
        // at 10.
        box.setRange (0.0, 80.0, 1.0);
        box.setValue (20.0, juce::dontSendNotification);
        box.setSize (160, 24);
        StrictNumberBox::ReadTypedTextStrictly (box);
        text = StrictNumberBox::TextBoxOf (box);
        text->setTooltip ("Delay of the group.");
        usualOutline = text->findColour (juce::Label::outlineColourId);
    }

    // The synchronous notification runs the label's listeners before returning, so a test can
    // check the outcome on its next line.
    void Type (const juce::String& typed) { text->setText (typed, juce::sendNotificationSync); }

    juce::Slider box;
    // Owned by the slider, so valid only while box keeps this label.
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

    // A second refusal directly after the first: the tooltip check after "7" thus also shows that
    // the first refusal's message was not kept as the box's own.
    n.Type ("");
    EXPECT_EQ (n.box.getValue(), 20.0);
    EXPECT_TRUE (StrictNumberBox::IsShowingRefusal (*n.text));

    n.Type ("7");
    EXPECT_EQ (n.box.getValue(), 7.0);
    EXPECT_FALSE (StrictNumberBox::IsShowingRefusal (*n.text));
    EXPECT_EQ (n.text->getTooltip(), "Delay of the group.") << "its own tooltip comes back";
    EXPECT_EQ (n.text->findColour (juce::Label::outlineColourId), n.usualOutline);

    // 500 parses as a number; the slider's range of 0 to 80 then limits it.
    n.Type ("500");
    EXPECT_EQ (n.box.getValue(), 80.0) << "a number beyond the range is held at its end";
}

TEST (StrictNumberBoxes, AStepOfTheButtonsEndsTheRefusal)
{
    NumberBox n;
    n.Type ("0x10");
    ASSERT_TRUE (StrictNumberBox::IsShowingRefusal (*n.text));
    juce::Button* increment = nullptr;
    // The first button found will do, whichever way it steps, since the wait below only needs a
    // value other than 20.
    for (auto* child : n.box.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && increment == nullptr)
            increment = b;
    ASSERT_NE (increment, nullptr);
    // triggerClick only posts the click, so the message loop must run before the value changes.
    increment->triggerClick();
    ASSERT_TRUE (PumpUntilTrue ([&] { return n.box.getValue() != 20.0; }, "the step taken"));
    EXPECT_FALSE (StrictNumberBox::IsShowingRefusal (*n.text));
}
