#include "FilterContainerComponent.h"

#include "controller/SpeakerGroup.h"
#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"

FilterContainerComponent::FilterContainerComponent (SpeakerNode* n, SpeakerNode* paired)
    : node (n), pairedNode (paired)
{
    BuildHeader();
    BuildRows();
    setSize (600, 400);
}

FilterContainerComponent::FilterContainerComponent (SpeakerGroup* g)
    : group (g)
{
    BuildHeader();
    qLabel.setVisible (false);
    BuildRows();
    setSize (400, 200);
}

FilterContainerComponent::~FilterContainerComponent()
{
    rows.clear();
}

void FilterContainerComponent::BuildHeader()
{
    const std::pair<juce::Label*, const char*> labels[] = {
        { &frequencyLabel, "Frequency (Hz)" }, { &gainLabel, "Gain (dB)" }, { &qLabel, "Q" } };
    for (auto& [label, text] : labels)
    {
        label->setText (juce::translate (text), juce::dontSendNotification);
        label->setFont (juce::Font (15.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        label->setBounds (0, 0, 150, 40);
        addAndMakeVisible (*label);
    }
}

void FilterContainerComponent::BuildRows()
{
    if (node != nullptr)
    {
        auto* model = node->GetDeviceModel();
        const auto filters = model != nullptr ? model->GetFilters() : std::vector<FilterRecord>();
        for (int i : FilterRowRules::ColumnOrder (node->GetModelClassName(), (int) filters.size()))
            rows.push_back (std::make_unique<FilterControlComponent> (node, pairedNode, filters[(size_t) i]));
    }
    else if (group != nullptr)
    {
        for (auto& f : group->GetProfileFilters())
            rows.push_back (std::make_unique<FilterControlComponent> (group, f));
    }
    for (auto& row : rows)
        addAndMakeVisible (*row);
}

FilterControlComponent* FilterContainerComponent::GetRowForIndex (int listIndex) const
{
    for (auto& row : rows)
        if (row->GetRecord().index == listIndex)
            return row.get();
    return nullptr;
}

void FilterContainerComponent::resized()
{
    const int w = getWidth();
    const int headerHeight = juce::jmin (getHeight(), kHeaderHeight);
    int x = FilterControlComponent::kLabelWidth;
    for (auto* label : { &frequencyLabel, &gainLabel, &qLabel })
    {
        label->setBounds (x, 0, juce::jlimit (0, FilterControlComponent::kBoxWidth, w - x), headerHeight);
        x += FilterControlComponent::kBoxWidth + 20;
    }
    int y = kHeaderHeight;
    for (auto& row : rows)
    {
        row->setBounds (0, y, w, FilterControlComponent::kHeight);
        y += kRowPitch;
    }
    const int height = kRowPitch * (int) rows.size() + kHeaderHeight;
    if (getHeight() != height)
        setSize (w, height);
}
