#include "FilterControlComponent.h"

#include "controller/core/MainController.h"
#include "controller/core/SpeakerGroup.h"
#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"
#include "ui/main/StrictNumberBox.h"

namespace
{
    constexpr float kFontSize = 15.0f;
    constexpr int kTextBoxWidth = 80, kTextBoxHeight = 40;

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

FilterControlComponent::FilterControlComponent (MainController& c, SpeakerNode* n, SpeakerNode* paired, const FilterRecord& record)
    : controller (c), filter (record), node (n), pairedNode (paired)
{
    className = node != nullptr ? node->GetModelClassName() : juce::String();
    Build (FilterRowRules::ForLoudspeaker (className, filter), true);
}

FilterControlComponent::FilterControlComponent (MainController& c, SpeakerGroup* g, const FilterRecord& record)
    : controller (c), filter (record), group (g)
{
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
    qBox.setVisible (look.showQ);

    // The boxes limit a stored value to their range; that shows, it is not sent.
    gainBox.setValue (filter.gain, juce::dontSendNotification);
    frequencyBox.setValue (filter.frequency, juce::dontSendNotification);
    qBox.setValue (filter.q, juce::dontSendNotification);
    setSize (kWidth, kHeight);
}

void FilterControlComponent::sliderValueChanged (juce::Slider*)
{
    const auto f = (float) frequencyBox.getValue();
    const auto g = (float) gainBox.getValue();
    const auto q = (float) qBox.getValue();

    if (auto* host = findParentComponentOfClass<FilterRowHost>(); host != nullptr && node != nullptr)
    {
        if (auto* model = node->GetDeviceModel())
            FilterRowRules::Apply (*model, FilterRowRules::OwnCall (className, filter), f, g, q, false);
        if (pairedNode != nullptr && FilterRowRules::IsWooferExtension (className))
            if (auto* pairedModel = pairedNode->GetDeviceModel())
                FilterRowRules::Apply (*pairedModel, FilterRowRules::PairedCall (filter), f, g, q, false);
        host->FilterRowChanged (filter);
        return;
    }

    if (group == nullptr)
        return;
    FilterRecord low, high;
    group->GetProfileShelves (low, high);
    auto& target = filter.type == FilterRecord::kTypeLowShelf ? low : high;
    if (filter.type != FilterRecord::kTypeLowShelf && filter.type != FilterRecord::kTypeHighShelf)
        return;
    filter.frequency = target.frequency = f;
    filter.gain = target.gain = g;
    group->SetProfileShelves (low, high);
    // A hand edit in the profiler turns its preset into "Manual".
    if (auto* host = findParentComponentOfClass<FilterRowHost>())
        host->FilterRowChanged (filter);
    controller.filterBroadcaster.sendChangeMessage();
}

bool FilterControlComponent::IsProfileShelfRow() const
{
    return node != nullptr && FilterRowRules::IsMultiWay (className) && (filter.index == 0 || filter.index == 2);
}

bool FilterControlComponent::ShelfUnderProfile() const
{
    auto* active = controller.GetActiveGroup();
    return active != nullptr && active->GetRoomProfile() != SpeakerGroup::kNoRoomProfile;
}

void FilterControlComponent::paint (juce::Graphics& g)
{
    if (! IsProfileShelfRow())
        return;
    // Shelf 1 follows the group's room profile: the row shows the model's
    // value and, while a profile controls it, cannot change it.
    const bool underProfile = ShelfUnderProfile();
    frequencyBox.setEnabled (! underProfile);
    gainBox.setEnabled (! underProfile);
    if (underProfile)
    {
        g.setColour (findColour (juce::Label::textColourId));
        auto area = getLocalBounds();
        g.drawFittedText (juce::translate ("Filter is controlled by TWP."),
                          area.removeFromRight (juce::jmin (kNoticeWidth, area.getWidth())),
                          juce::Justification::centred, 1);
    }
    if (auto* model = node->GetDeviceModel())
    {
        float f = 0.0f, gain = 0.0f;
        FilterRowRules::StoredFirstShelf (*model, filter.index == 0, f, gain);
        if (frequencyBox.getValue() != f)
            frequencyBox.setValue (f, juce::dontSendNotification);
        if (gainBox.getValue() != gain)
            gainBox.setValue (gain, juce::dontSendNotification);
    }
}

void FilterControlComponent::resized()
{
    const int h = getHeight();
    nameLabel.setBounds (0, 0, kLabelWidth, h);
    frequencyBox.setBounds (kFrequencyX, 0, kBoxWidth, h);
    gainBox.setBounds (kGainX, 0, kBoxWidth, h);
    qBox.setBounds (kQX, 0, kBoxWidth, h);
}
