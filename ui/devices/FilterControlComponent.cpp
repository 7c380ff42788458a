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
    auto hold = controller.HoldSetup();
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

    // The step goes out behind the window; the host hears of it once the
    // model holds it.
    juce::Component::SafePointer<FilterControlComponent> self (this);
    const auto tellHost = [self] (bool applied)
    {
        if (self == nullptr || ! applied)
            return;
        // A hand edit in the profiler turns its preset into "Manual".
        if (auto* host = self->findParentComponentOfClass<FilterRowHost>())
            host->FilterRowChanged (self->filter);
        if (self->group != nullptr)
            self->controller.filterBroadcaster.sendChangeMessage();
    };

    if (node != nullptr)
    {
        if (findParentComponentOfClass<FilterRowHost>() == nullptr)
            return;
        DeviceModel* own = nullptr;
        DeviceModel* partner = nullptr;
        {
            auto hold = controller.HoldSetup();
            own = node->GetDeviceModel();
            if (pairedNode != nullptr && FilterRowRules::IsWooferExtension (className))
                partner = pairedNode->GetDeviceModel();
        }
        controller.RequestSetupChange ([n = node, p = pairedNode, own, partner, f, g, q,
                                        call = FilterRowRules::OwnCall (className, filter),
                                        pairedCall = FilterRowRules::PairedCall (filter)] (SystemSetup&)
        {
            // Only to the models the row was made for: another group's are
            // not this editor's.
            if (own != nullptr && n->GetDeviceModel() == own)
                FilterRowRules::Apply (*own, call, f, g, q, false);
            if (partner != nullptr && p->GetDeviceModel() == partner)
                FilterRowRules::Apply (*partner, pairedCall, f, g, q, false);
        }, tellHost);
        return;
    }

    if (group == nullptr)
        return;
    if (filter.type != FilterRecord::kTypeLowShelf && filter.type != FilterRecord::kTypeHighShelf)
        return;
    filter.frequency = f;
    filter.gain = g;
    controller.RequestSetupChange ([shownGroup = group, low = filter.type == FilterRecord::kTypeLowShelf, f, g] (SystemSetup& setup)
    {
        if (! setup.HasGroup (shownGroup))
            return;
        FilterRecord lowShelf, highShelf;
        shownGroup->GetProfileShelves (lowShelf, highShelf);
        auto& target = low ? lowShelf : highShelf;
        target.frequency = f;
        target.gain = g;
        shownGroup->SetProfileShelves (lowShelf, highShelf);
    }, tellHost);
}

bool FilterControlComponent::IsProfileShelfRow() const
{
    return node != nullptr && FilterRowRules::IsMultiWay (className) && (filter.index == 0 || filter.index == 2);
}

bool FilterControlComponent::ShelfUnderProfile() const
{
    auto hold = controller.HoldSetup();
    auto* active = hold.ActiveGroup();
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
    float f = 0.0f, gain = 0.0f;
    bool stored = false;
    {
        auto hold = controller.HoldSetup();
        if (auto* model = node->GetDeviceModel())
        {
            FilterRowRules::StoredFirstShelf (*model, filter.index == 0, f, gain);
            stored = true;
        }
    }
    if (stored)
    {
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
