/*
 * Builds one filter row and carries values both ways between its boxes and the page around it.
 * Construction keeps the record, asks the row rules for a look and hands that to Build, which sets
 * ranges first and values second. A user's change climbs the parent chain to the nearest host,
 * while values that come from the page are set without notification, so they never return to it as
 * edits. The profile state only switches two boxes and the notice that paint draws.
 */
#include "FilterControlComponent.h"

#include "ui/main/StrictNumberBox.h"

namespace
{
    constexpr float kFontSize = 15.0f;
    constexpr int kTextBoxWidth = 80, kTextBoxHeight = 40;

    // Sets everything the three boxes share. It must run before a box gets its value, since the
    // range set here is what limits that value.
    void SetUp (juce::Slider& box, const FilterRowRules::Range& range)
    {
        box.setSliderStyle (juce::Slider::IncDecButtons);
        box.setTextBoxStyle (juce::Slider::TextBoxLeft, false, kTextBoxWidth, kTextBoxHeight);
        box.setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
        box.setScrollWheelEnabled (false);
        box.setRange (range.minimum, range.maximum, range.step);
        StrictNumberBox::ReadTypedTextStrictly (box);
    }
}

FilterControlComponent::FilterControlComponent (const juce::String& loudspeakerClass, const FilterRecord& record)
    : filter (record), className (loudspeakerClass)
{
    Build (FilterRowRules::ForLoudspeaker (className, filter), true);
}

FilterControlComponent::FilterControlComponent (const FilterRecord& shelf)
    : filter (shelf)
{
    // className stays empty here, which is how IsProfileShelfRow later tells a group's row from a
    // loudspeaker's.
    Build (FilterRowRules::ForGroup (filter), false);
}

FilterControlComponent::~FilterControlComponent() = default;

void FilterControlComponent::Build (const FilterRowRules::RowLook& look, bool withTooltips)
{
    nameLabel.setFont (juce::Font (kFontSize, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setEditable (false, false, false);
    nameLabel.setText (look.Label (juce::translate (look.word)), juce::dontSendNotification);
    addAndMakeVisible (nameLabel);

    SetUp (frequencyBox, look.frequency);
    SetUp (gainBox, look.gain);
    SetUp (qBox, look.q);
    if (withTooltips)
    {
        frequencyBox.setTooltip (juce::translate ("Filter frequency."));
        gainBox.setTooltip (juce::translate ("Filter gain."));
        qBox.setTooltip (juce::translate ("Filter Q-value."));
    }
    for (auto* box : { &frequencyBox, &gainBox, &qBox })
    {
        addAndMakeVisible (*box);
        box->addListener (this);
    }
    // This has to follow the loop, because addAndMakeVisible has just made all three boxes
    // visible. A hidden Q box still holds its value, and that value is still sent with each edit.
    qBox.setVisible (look.showQ);

    // The boxes limit a stored value to their range; that shows, it is not sent.
    gainBox.setValue (filter.gain, juce::dontSendNotification);
    // With the plain notch range of 10 to 21000 Hz, a stored 5 Hz shows as 10, while the record
    // kept in filter still says 5.
    frequencyBox.setValue (filter.frequency, juce::dontSendNotification);
    qBox.setValue (filter.q, juce::dontSendNotification);
    setSize (kWidth, kHeight);
}

void FilterControlComponent::sliderValueChanged (juce::Slider*)
{
    // Whichever box changed, all three values go out together, so the host gets a complete set.
    // The lookup happens at each change, so the row may be added to its page after construction.
    if (auto* host = findParentComponentOfClass<FilterRowHost>())
        host->FilterRowEdited (*this, (float) frequencyBox.getValue(), (float) gainBox.getValue(), (float) qBox.getValue());
}

void FilterControlComponent::ShowValues (double frequency, double gain)
{
    if (frequencyBox.getValue() != frequency)
        frequencyBox.setValue (frequency, juce::dontSendNotification);
    if (gainBox.getValue() != gain)
        gainBox.setValue (gain, juce::dontSendNotification);
}

bool FilterControlComponent::IsProfileShelfRow() const
{
    // Positions 0 and 2 are Low Shelf 1 and High Shelf 1 in the multi-way list.
    return className.isNotEmpty() && FilterRowRules::IsMultiWay (className) && (filter.index == 0 || filter.index == 2);
}

void FilterControlComponent::ShowProfileShelf (const std::vector<FilterRecord>& filters, bool controlledByProfile)
{
    if (! IsProfileShelfRow())
        return;
    float f = 0.0f, gain = 0.0f;
    // When the list holds no shelf of this kind the boxes keep their values, but the controlled
    // state below is still brought up to date.
    if (FilterRowRules::FirstShelf (filters, filter.index == 0, f, gain))
        ShowValues (f, gain);
    // Only a change of state touches the boxes and repaints, so the page can call this as often as
    // it likes.
    if (underProfile != controlledByProfile)
    {
        underProfile = controlledByProfile;
        frequencyBox.setEnabled (! underProfile);
        gainBox.setEnabled (! underProfile);
        repaint();
    }
}

void FilterControlComponent::paint (juce::Graphics& g)
{
    if (! underProfile)
        return;
    g.setColour (findColour (juce::Label::textColourId));
    auto area = getLocalBounds();
    g.drawFittedText (juce::translate ("Filter is controlled by TWP."),
                      area.removeFromRight (juce::jmin (kNoticeWidth, area.getWidth())), juce::Justification::centred, 1);
}

void FilterControlComponent::resized()
{
    const int h = getHeight();
    nameLabel.setBounds (0, 0, kLabelWidth, h);
    frequencyBox.setBounds (kFrequencyX, 0, kBoxWidth, h);
    gainBox.setBounds (kGainX, 0, kBoxWidth, h);
    qBox.setBounds (kQX, 0, kBoxWidth, h);
}
