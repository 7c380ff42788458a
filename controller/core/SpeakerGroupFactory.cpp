#include "SpeakerGroup.h"

#include "models/ModelFactory.h"
#include "models/UnKnowDevice.h"
#include "network/SpeakerNode.h"

#include <initializer_list>

// The model family of every Model text the program knows. A family whose
// class does not exist yet is created as UnKnowDevice (ModelFactory falls
// back to it), so a node of that Model stays in the setup, silent, and gets
// its real family as soon as the class is made known to ModelFactory.
namespace
{
    // AES/EBU channels a new model is given.
    enum class Aes
    {
        none,             // not called
        nodeChannel,      // node's channel, 0, 0, 0
        zero,             // 0, 0, 0, 0
        summing,          // 3, 3, 3, 3
        firstBoth         // 3, 0, 0, 0
    };

    constexpr int kBothChannels = 3;

    struct FamilyRow
    {
        std::initializer_list<const char*> models;
        const char* className;
        Aes aes;
    };

    // Searched in this order; the first row naming the Model text wins.
    const FamilyRow kFamilies[] = {
        { { "K211A", "K212A" }, "TwowayGen1", Aes::nodeChannel },
        { { "K214A", "K222CF" }, "ThreewayGen1", Aes::nodeChannel },
        { { "K205A", "K222A", "K221A", "K222AC", "K222DF", "K213A", "K220A", "K218A", "K218AC", "K219A", "K223A" },
          "ThreewayGen1_1", Aes::nodeChannel },
        { { "K201A" }, "TwowayGen2", Aes::zero },
        { { "K202A", "K203A", "K204A", "K210A", "K216C", "K217A", "K224A", "K209A", "K238A", "K239B", "K239R", "K239" },
          "TwowayGen2", Aes::nodeChannel },
        { { "K207A", "K208A", "K205B", "K206A" }, "ThreewayGen2", Aes::nodeChannel },
        { { "K232A", "K233A", "K234A" }, "SubwooferGen1", Aes::summing },
        { { "QJK235A" }, "QJSubwooferGen1", Aes::summing },
        { { SpeakerNode::kQJMonitorModel }, "QJMonitorGen1", Aes::none },
        { { "K225A", "K226A", "K227A", "K228A", "K229A", "K230A" }, "SubwooferGen2", Aes::firstBoth },
        { { "K240A" }, "AesEbuDev", Aes::none },
        { { "K236A", "K237A" }, "WooferExtensionGen2", Aes::nodeChannel },
    };

    const FamilyRow* FindFamily (const juce::String& modelText)
    {
        for (auto& row : kFamilies)
            for (auto* m : row.models)
                if (modelText == m)
                    return &row;
        return nullptr;
    }
}

juce::String SpeakerGroup::ClassNameForModel (const juce::String& modelText)
{
    auto* row = FindFamily (modelText);
    return row != nullptr ? juce::String (row->className) : juce::String (UnKnowDevice::kClassName);
}

bool SpeakerGroup::AesChannelsForModel (const juce::String& modelText, int nodeChannel, int channels[4])
{
    auto* row = FindFamily (modelText);
    const Aes aes = row != nullptr ? row->aes : Aes::none;
    const int set[][4] = {
        { 0, 0, 0, 0 },
        { nodeChannel, 0, 0, 0 },
        { 0, 0, 0, 0 },
        { kBothChannels, kBothChannels, kBothChannels, kBothChannels },
        { kBothChannels, 0, 0, 0 },
    };
    for (int i = 0; i < 4; ++i)
        channels[i] = set[(int) aes][i];
    return aes != Aes::none;
}

DeviceModel& SpeakerGroup::AddDevice (SpeakerNode& node)
{
    // Set up whole before it joins the list. It has no address yet: nothing
    // below reaches the loudspeaker.
    auto created = ModelFactory::CreateByClassName (ClassNameForModel (node.GetModel()));
    auto* model = created.get();
    model->SetEngine (engine);

    int channels[4];
    if (AesChannelsForModel (node.GetModel(), node.GetQJInput(), channels))
        model->SetAesChannels (channels[0], channels[1], channels[2], channels[3], true, false);

    // A loudspeaker the program cannot drive stays silent in every group.
    model->SetGroupOn (model->GetClassName() != UnKnowDevice::kClassName);
    model->SetSerial (node.GetSerial());
    // A QJ monitor is one output of its subwoofer: without it the member
    // would stand for no node and every request would name no output.
    if (node.GetModel() == SpeakerNode::kQJMonitorModel)
    {
        model->SetQJOutput (node.GetQJOutput());
        model->SetAesChannels (node.GetQJInput(), 0, 0, 0, false, false);
        model->SetInput (node.GetQJInput(), false, false, false, false);
    }
    model->SetDelay (0.0, false);
    model->SetLevel (0.0, false);
    model->SetGroupDelayCompensation (groupDelayCompensation, false);
    members.push_back (std::move (created));
    return *model;
}
