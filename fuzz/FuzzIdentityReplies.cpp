// Arbitrary replies to discovery and identification: the identity broadcast
// and address assignment, the identity requests 0x22 and 0x39, the barcode
// request and the ping status. Whatever the devices answer, a discovery pass
// ends and gives only loudspeaker addresses to 24-bit serials, identity
// fields keep to their form, a barcode is one printable upper-case line of at
// most 99 characters, and the node's setup block reads back to the same block.
//
// Input: a selector byte (which requests to drive), then the replies as
// FuzzReplyScript.h reads them.
#include "FuzzReplyScript.h"

#include "network/SpeakerNode.h"
#include "network/SpeakerNodeTestModel.h"

#include <string>

namespace
{
    using ReplyScript::Check;

    constexpr uint8_t kAddress = 0x05;
    constexpr uint32_t kSerial = 2000701;

    SimBus& Bus()
    {
        return ReplyScript::Bus (kAddress, true);
    }

    void ResetTable (kesKNetEngine& engine)
    {
        for (int a = 0; a < kesKNetEngine::kAddressTableSize; ++a)
            engine.SetAddressTableEntry (a, 0);
        engine.SetAddressTableEntry (kAddress, kSerial);
    }

    void Discovery (kesKNetEngine& engine)
    {
        const auto requestsBefore = Bus().network.GetRequestLog().size();
        engine.AssignAddresses();
        for (int a = 0; a < kesKNetEngine::kAddressTableSize; ++a)
        {
            const auto serial = engine.GetAddressTableEntry (a);
            if (serial == 0)
                continue;
            Check (a >= SpeakerNode::kFirstAddress && a <= SpeakerNode::kLastAddress, "a serial recorded at no loudspeaker address");
            Check (serial <= kesKNetEngine::kSerialMask, "a recorded serial wider than 24 bits");
        }
        const auto next = engine.GetNextAddress();
        Check (next >= SpeakerNode::kFirstAddress && next <= SpeakerNode::kLastAddress, "the next address is no loudspeaker address");
        // Two requests a step, and a bounded number of steps.
        Check (Bus().network.GetRequestLog().size() - requestsBefore <= 2 * 1000, "the discovery pass did not end");
        ResetTable (engine);
    }

    void IdentityGen1 (kesKNetEngine& engine)
    {
        kesKNetEngine::NodeIdentity id;
        if (! engine.QueryNodeInfo (kSerial, id))
            return;
        for (auto* field : { &id.model, &id.type, &id.hardwareVersion, &id.microVersion, &id.dspVersion })
            Check (field->length() <= 8 && ! field->containsAnyOf (" ."), "a 0x22 field longer than eight characters or holding its end");
    }

    void IdentityGen2 (kesKNetEngine& engine)
    {
        kesKNetEngine::NodeIdentity id;
        if (! engine.QueryNodeInfoGen2 (kAddress, id))
            return;
        for (auto* field : { &id.model, &id.type, &id.hardwareVersion, &id.microVersion, &id.dspVersion })
            Check (! field->containsAnyOf (";-"), "a 0x39 value holding a separator");
    }

    std::string Block (const SpeakerNode& node)
    {
        juce::MemoryOutputStream out;
        Check (node.WriteSetupBlock (out), "the node block could not be written to memory");
        return out.toString().toStdString();
    }

    std::unique_ptr<SpeakerNode> Reread (const std::string& block)
    {
        auto node = std::make_unique<SpeakerNode>();
        juce::MemoryInputStream in (block.data(), block.size(), false);
        Check (node->ReadSetupBlock (in), "a written node block is not read to its end");
        return node;
    }

    void Node (kesKNetEngine& engine, const char* className)
    {
        SpeakerNodeTestModel model (className);
        model.SetEngine (&engine);
        model.SetSerial (kSerial);

        SpeakerNode node;
        node.SetEngine (&engine);
        node.SetDeviceModel (&model);
        if (node.InitFromNetwork (kSerial))
            Check (node.GetModel().isNotEmpty() || node.GetType().isNotEmpty() || node.GetDescriptor().isNotEmpty(),
                   "a node taken without an identity");
        node.SetAddress (kAddress);

        const auto before = node.GetBarcode();
        if (node.ReadBarcode())
        {
            const auto& barcode = node.GetBarcode();
            Check (barcode.length() <= SpeakerNode::kMaxBarcodeLength, "a barcode longer than 99 characters");
            Check (barcode == barcode.toUpperCase(), "a barcode not in upper case");
            for (auto p = barcode.getCharPointer(); ! p.isEmpty(); ++p)
                Check (*p >= 0x20 && *p != 0x7F, "a barcode with a control character");
        }
        else
        {
            Check (node.GetBarcode() == before, "a refused barcode changed the node's");
        }

        for (int i = 0; i < 3; ++i)
        {
            node.Ping();
            node.ParseStatusReply();
            if (SpeakerNode::IsGeneration2Class (className))
                for (int level : { node.GetTemperature(), node.GetInputLevel(), node.GetOutputLevel() })
                    Check (level >= -130 && level <= 127, "a status value outside a byte");
        }

        // What the node writes to a setup file is read to its end, and after
        // one trip through the file (which trims the values) it stays as it is.
        const auto second = Block (*Reread (Block (node)));
        if (Block (*Reread (second)) != second)
        {
            std::fprintf (stderr, "node block not stable:\n%s\n", second.c_str());
            std::abort();
        }

        node.SetDeviceModel (nullptr);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& bus = Bus();
    ReplyScript::Begin (bus, data + 1, size - 1);
    auto& engine = *bus.engine;
    ResetTable (engine);

    switch (data[0] & 7)
    {
        case 0: Discovery (engine); break;
        case 1: IdentityGen1 (engine); break;
        case 2: IdentityGen2 (engine); break;
        case 3: Node (engine, "TwowayGen1"); break;
        case 4: Node (engine, "TwowayGen2"); break;
        case 5: Node (engine, "AesEbuDev"); break;
        default:
            Discovery (engine);
            IdentityGen1 (engine);
            IdentityGen2 (engine);
            Node (engine, (data[0] & 8) ? "ThreewayGen2" : "ThreewayGen1");
            break;
    }

    ReplyScript::End();
    return 0;
}
