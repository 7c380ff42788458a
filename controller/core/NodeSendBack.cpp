// The end's send-back: the loudspeakers a page's dropped edits reached get
// back only what differs from the setup put back, so that on a slow link
// every one of them gets it within the end's bound. What differs is found
// without any family's own code: what binding would send each setup's model
// is recorded (kesKNetEngine::Record), and the two recordings are compared
// request by request.
#include "SystemSetup.h"

#include "NodeLookup.h"

#include "network/kesKNetEngine.h"

#include <algorithm>
#include <optional>

namespace
{
    constexpr const char* kQJSubwooferModel = "QJK235A";
    constexpr int kFirstAddress = SpeakerNode::kFirstAddress;
    constexpr int kLastAddress = SpeakerNode::kLastAddress;

    // A loudspeaker the layout page shows (placed there or picked up) plays
    // in a signal mode of its own that its settings do not tell.
    bool InLayoutState (const SpeakerNode& node)
    {
        const auto state = node.GetImageState();
        for (auto* layout : { SpeakerNode::kImageLayout, SpeakerNode::kImageLayoutFlashing, SpeakerNode::kImageLayoutFlashingMute })
            if (state == layout)
                return true;
        return false;
    }

    juce::String NameOf (const SpeakerNode& node)
    {
        return node.GetName() + " (" + juce::String (node.GetSerial()) + ")";
    }

    // The node of `sent` bound to the loudspeaker at the address: what it
    // was sent last.
    SpeakerNode* BoundIn (const SystemSetup& sent, int address, int64_t serial)
    {
        return sent.FindNode ([address, serial] (const SpeakerNode& n)
        {
            return n.GetSerial() == serial && n.IsOnline() && n.GetAddress() == address && n.GetDeviceModel() != nullptr
                   && n.GetModel() != SpeakerNode::kQJMonitorModel;
        });
    }
}

SystemSetup::SendBack SystemSetup::SendBackOver (SystemSetup& sent, const std::function<bool()>& stillCurrent)
{
    SendBack report;
    std::optional<NodeLookup> lookup;
    const SpeakerGroup* bindingFor = nullptr;

    for (int a = kFirstAddress; a <= kLastAddress; ++a)
    {
        if (engine == nullptr || engine->GetAddressTableEntry (a) == 0)
            continue;

        ControllerLock::StepGuard step (GetNodeLock());
        if (stillCurrent != nullptr && ! stillCurrent())
            break;
        auto* group = GetActiveGroup();
        if (group == nullptr || (bindingFor != nullptr && group != bindingFor))
            break;
        if (! lookup.has_value())
        {
            lookup.emplace (nodes, group);
            bindingFor = group;
        }
        SendBackAddress (a, *lookup, sent, report);
    }

    juce::Logger::writeToLog (juce::String::formatted ("\tWhat the page changed went back to %d loudspeakers: "
                                                       "%d of them only what differed (%d requests), the rest their settings whole",
                                                       report.loudspeakers, report.differing, report.differingRequests));
    if (! report.unreached.isEmpty())
        juce::Logger::writeToLog ("\tThe end's time ran out before these loudspeakers got the file's settings back "
                                  "(they get them when the program next starts): " + report.unreached.joinIntoString (", "));
    return report;
}

void SystemSetup::SendBackAddress (int a, NodeLookup& lookup, SystemSetup& sent, SendBack& report)
{
    const auto serial = (int64_t) engine->GetAddressTableEntry (a);
    lookup.Update();
    const auto withSerial = lookup.NodesWithSerial (serial);
    auto* node = withSerial.size() == 1 ? withSerial.front() : nullptr;
    auto* member = node != nullptr ? lookup.FirstMemberNamed (node->GetUniqueName()) : nullptr;
    auto* before = node != nullptr ? BoundIn (sent, a, serial) : nullptr;
    auto* sentModel = before != nullptr ? before->GetDeviceModel() : nullptr;
    const bool pairs = member != nullptr && sentModel != nullptr && ! node->IsOnline()
                       && node->GetModel() != kQJSubwooferModel && sentModel->GetClassName() == member->GetClassName()
                       && ! InLayoutState (*before);

    // As the main page has it play: in the group as its member says, and
    // one that plays in it neither soloed nor muted alone.
    auto playAsTheMainPage = [this] (SpeakerNode& n)
    {
        auto* model = n.GetDeviceModel();
        if (model == nullptr)
            return;
        TakeGroupState (n, *model);
        if (model->GetGroupOn())
            n.SetImageState (SpeakerNode::kImageNormal);
    };

    auto finished = [&report] (const std::vector<SpeakerNode*>& list)
    {
        if (kesKNetEngine::MayRequest())
        {
            report.loudspeakers += (int) list.size();
            return true;
        }
        for (auto* n : list)
            report.unreached.add (NameOf (*n));
        return false;
    };

    if (pairs)
    {
        const auto has = kesKNetEngine::Record ([&] { SendSettingsOnBinding (*before, *sentModel); });
        const auto shown = kesKNetEngine::Record ([&] { before->UpdateState(); });

        BindNode (*node, *member);
        node->TakeBindingOf (*before);
        node->SetLedOff (ledOff);
        const auto wanted = kesKNetEngine::Record ([&] { SendSettingsOnBinding (*node, *member); });
        // The state alone: only the indicators of the state it ends in go out.
        kesKNetEngine::Record ([&] { playAsTheMainPage (*node); });
        const auto indicated = kesKNetEngine::Record ([&] { node->UpdateState(); });

        if (const auto settings = KNetRecordings::Difference (has, wanted))
        {
            const auto indicators = KNetRecordings::Difference (shown, indicated).value_or (indicated);
            if (settings->empty() && indicators.empty())
            {
                // It plays the file's settings already.
                ++report.loudspeakers;
                ++report.differing;
                return;
            }
            if (! settings->empty())
                engine->BroadcastCommand04();
            engine->Send (*settings);
            engine->Send (indicators);
            if (finished ({ node }))
            {
                ++report.differing;
                report.differingRequests += KNetRecordings::RequestCount (*settings) + KNetRecordings::RequestCount (indicators);
            }
            return;
        }
        // Requests that do not pair: the settings whole.
        engine->BroadcastCommand04();
        SendSettingsOnBinding (*node, *member);
        if (node->Ping())
            node->ParseStatusReply();
        playAsTheMainPage (*node);
        finished ({ node });
        return;
    }

    // Bound and sent whole, as a binding sends it, with its QJ monitors; it
    // then plays as the main page has it.
    std::vector<SpeakerNode*> offline;
    for (auto* n : withSerial)
        if (! n->IsOnline())
            offline.push_back (n);
    BindAddress (a, lookup);
    lookup.Update();
    std::vector<SpeakerNode*> bound;
    for (auto* n : lookup.NodesWithSerial (serial))
    {
        const bool known = std::find (withSerial.begin(), withSerial.end(), n) != withSerial.end();
        if (known && std::find (offline.begin(), offline.end(), n) == offline.end())
            continue;   // online before: left alone, as a binding leaves it
        n->SetLedOff (ledOff);
        if (n->IsOnline() && n->Ping())
            n->ParseStatusReply();
        playAsTheMainPage (*n);
        bound.push_back (n);
    }
    finished (bound);
}
