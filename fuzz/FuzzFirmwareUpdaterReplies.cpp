// Arbitrary replies during the firmware updates of both generations, and
// arbitrary descriptor texts (which come from the devices' identity replies)
// for the image choice: an update ends, reads no byte outside a reply,
// reports success only when every stage was accepted, and keeps the stored
// settings it erased when it cannot write them back; the image choice never
// names an image that is not there.
//
// Input: a selector byte, then the replies as FuzzReplyScript.h reads them
// (selectors 0, 1, 2, 4), the descriptor, one character a byte (selector 3),
// or the faults a simulated generation-1 monitor makes in its replies during
// a whole update, one byte per reply (selector 5): below C0 the reply goes
// out as it is, Cx is lost, Dx refused, Ex cut to x data bytes and Fx has data
// byte x (modulo its length) inverted. When the faults are used up the
// monitor answers faithfully, so the update can run to its end.
#include "FuzzReplyScript.h"

#include "models/ModelFactory.h"
#include "network/FirmwareUpdaterGen1.h"
#include "network/FirmwareUpdaterGen2.h"
#include "network/SpeakerNode.h"
#include "resources/EmbeddedData.h"
#include "sim/VirtualGen1Monitor.h"

#include <vector>

namespace
{
    using ReplyScript::Check;

    constexpr uint8_t kAddress = 0x05;
    constexpr uint32_t kSerial = 1051300;
    constexpr const char* kGen1Image = "_K214A_3_0010_0300_0301_bin";

    SimBus& Bus()
    {
        // Discovery while the loudspeaker restarts goes to every address.
        return ReplyScript::Bus (kAddress, true);
    }

    class NoProgress final : public FirmwareUpdateProgress
    {
    public:
        void SetProgress (double fraction) override { Check (fraction >= 0.0 && fraction <= 1.0, "progress outside 0 to 1"); }
        void SetStatusMessage (const juce::String&) override {}
        bool ShouldCancel() const override { return false; }
    };

    // A node the way the setup has it, bound to its model at kAddress.
    struct BoundNode
    {
        SpeakerNode node;
        std::unique_ptr<DeviceModel> model = ModelFactory::CreateByClassName ("ThreewayGen1");

        explicit BoundNode (kesKNetEngine& engine)
        {
            model->SetEngine (&engine);
            model->SetSerial (kSerial);
            node.SetEngine (&engine);
            node.SetSerial (kSerial);
            node.SetDeviceModel (model.get());
            engine.SetAddressTableEntry (kAddress, kSerial);
            node.SetAddress (kAddress);
            node.SetBarcode ("K214AW61001234");
        }
    };

    void ResetTable (kesKNetEngine& engine)
    {
        for (int a = 0; a < kesKNetEngine::kAddressTableSize; ++a)
            engine.SetAddressTableEntry (a, 0);
    }

    void Gen1Run (kesKNetEngine& engine)
    {
        BoundNode bound (engine);
        FirmwareUpdaterGen1 updater;
        NoProgress progress;
        Check (updater.Init (&bound.node, kGen1Image, &engine, &progress), "the embedded image did not load");
        updater.SetBarcodeText ("K214AW61001234");

        const bool completed = updater.Run();
        Check (completed != updater.HasFailed(), "the run's result and its failure flag disagree");
        if (completed)
            Check (! updater.HoldsUnrestoredSettings(), "a completed run still holds settings to restore");
        Check (! updater.IsRunning(), "the run did not end");
    }

    // The stages alone, without an image: each ends and answers for itself.
    void Gen1Stages (kesKNetEngine& engine)
    {
        BoundNode bound (engine);
        FirmwareUpdaterGen1 updater;
        updater.Init (&bound.node, "no such image", &engine, nullptr);
        updater.SetBarcodeText ("K214AW61001234");

        updater.EraseHandlerSector();
        updater.WriteHandlerSector();
        if (updater.ReadStoredSettings())
            Check (updater.GetStoredSettings().size() == (size_t) FirmwareUpdaterGen1::kStoredSettingsBytes, "settings size");
        updater.ConfirmUpdate();
        updater.WriteBarcode();
        updater.EraseStoredSettings();
        updater.WriteStoredSettings();
    }

    void Gen2Run (kesKNetEngine& engine, bool toAdapter)
    {
        static const std::vector<uint8_t> image = []
        {
            std::vector<uint8_t> bytes (700);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = (uint8_t) (i * 37 + (i >> 3));   // escaped bytes among them
            return bytes;
        }();

        engine.SetAddressTableEntry (kAddress, kSerial);
        FirmwareUpdaterGen2 updater;
        updater.SetImageLookup ([] (const char* name, int& size) -> const char* {
            size = (int) image.size();
            return juce::String (name) == "fuzz_image" ? reinterpret_cast<const char*> (image.data()) : nullptr;
        });
        NoProgress progress;
        const int address = toAdapter ? 1 : kAddress;
        Check (updater.Init ([address] { return address; }, "fuzz_image", &engine, &progress), "the image was not taken");

        const auto before = Bus().network.GetRequestLog().size();
        const bool completed = updater.Run();
        Check (! updater.IsRunning(), "the run did not end");
        if (! completed)
            return;

        // Success means the whole image went out in accepted packets.
        size_t packets = 0;
        const auto log = Bus().network.GetRequestLog();
        for (size_t i = before; i < log.size(); ++i)
            if (log[i].request.command == FirmwareUpdaterGen2::kServiceCommand && log[i].request.PayloadByte (1) == FirmwareUpdaterGen2::kDataStage)
                ++packets;
        Check (packets >= image.size() / (size_t) FirmwareUpdaterGen2::kMaxEscapedPacketBytes, "success without the whole image sent");
    }

    // Device texts are built byte by byte, each byte one character, as the
    // bus master and the adapter build them.
    juce::String TextOfBytes (const uint8_t* data, size_t size)
    {
        juce::String text;
        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString ((juce::juce_wchar) data[i]);
        return text;
    }

    // A simulated generation-1 monitor whose replies the input spoils.
    class FaultyMonitor final : public VirtualDevice
    {
    public:
        FaultyMonitor (VirtualLoudspeaker::Identity identity, const uint8_t* f, size_t n)
            : inner (std::make_unique<VirtualGen1Monitor> (identity)), faults (f), size (n)
        {
        }

        std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override
        {
            auto reply = inner->HandleRequest (request, network);
            busAddress = inner->GetBusAddress();
            if (! reply.has_value() || pos >= size)
                return reply;

            const uint8_t fault = faults[pos++];
            const bool read = request.command == VirtualGen1Monitor::kReadMemoryCommand;
            switch (fault >> 4)
            {
                case 0xC: return std::nullopt;
                case 0xD: reply->status = 0x0A; break;
                case 0xE:
                    if (reply->data.size() > (size_t) (fault & 0x0F))
                    {
                        reply->data.resize ((size_t) (fault & 0x0F));
                        spoiledRead = spoiledRead || read;
                    }
                    break;
                case 0xF:
                    if (! reply->data.empty())
                    {
                        reply->data[(size_t) (fault & 0x0F) % reply->data.size()] ^= 0xFF;
                        spoiledRead = spoiledRead || read;
                    }
                    break;
                default: break;
            }
            return reply;
        }

        void AfterTransaction (const KNetRequestFrame& request, const std::optional<KNetReplyFrame>& reply,
                               double readableAtMs, SimulatedKNetNetwork& network) override
        {
            inner->AfterTransaction (request, reply, readableAtMs, network);
        }

        std::unique_ptr<VirtualGen1Monitor> inner;
        bool spoiledRead = false;   // a read's bytes were changed: what the updater saved may differ

    private:
        const uint8_t* faults;
        size_t size, pos = 0;
    };

    // The whole update of a simulated monitor with stored settings: it ends,
    // and the settings are where they were, or the updater still holds them
    // for the next update.
    void Gen1RunWithFaults (const uint8_t* data, size_t size)
    {
        static SimBus bus;
        static FaultyMonitor* device = nullptr;
        if (device != nullptr)
            bus.network.RemoveDevice (*device);

        VirtualLoudspeaker::Identity identity;
        identity.serial = kSerial;
        identity.model = "K214A";
        identity.type = "3";
        identity.hardwareVersion = "0010";
        identity.microVersion = "0300";
        identity.dspVersion = "0301";
        identity.generation2 = false;
        identity.barcode = "K214AW61001234";
        device = &bus.network.Add<FaultyMonitor> (identity, data, size);
        auto& monitor = *device->inner;
        monitor.SetBusAddress (kAddress);
        monitor.FillFlash (0x21);
        std::vector<uint8_t> settings ((size_t) VirtualGen1Monitor::kStoredSettingsBytes);
        for (size_t i = 0; i < settings.size(); ++i)
            settings[i] = (uint8_t) (i * 7 + 3);
        settings[0] = VirtualGen1Monitor::kValidSettingsMark;
        monitor.SetFlashBytes (VirtualGen1Monitor::kStoredSettingsAddress, settings);
        const auto before = monitor.GetFlash();

        bus.engine = std::make_unique<kesKNetEngine> (bus.network.CreateHidApi(), bus.clock);
        Check (bus.OpenLink(), "the simulated link did not open");
        bus.network.ClearLogs();

        BoundNode bound (*bus.engine);
        FirmwareUpdaterGen1 updater;
        NoProgress progress;
        Check (updater.Init (&bound.node, kGen1Image, bus.engine.get(), &progress), "the embedded image did not load");
        updater.SetBarcodeText ("K214AW61001234");

        const bool completed = updater.Run();
        Check (completed != updater.HasFailed(), "the run's result and its failure flag disagree");
        Check (! updater.IsRunning(), "the run did not end");

        const auto settingsAt = [] (const VirtualGen1Monitor::Flash& flash) {
            return std::vector<uint8_t> (flash.begin() + VirtualGen1Monitor::kStoredSettingsAddress,
                                         flash.begin() + VirtualGen1Monitor::kStoredSettingsAddress + VirtualGen1Monitor::kStoredSettingsBytes);
        };
        const bool kept = settingsAt (monitor.GetFlash()) == settingsAt (before);
        if (! device->spoiledRead)
            Check (kept || updater.HoldsUnrestoredSettings(), "the stored settings were lost");
        if (completed)
            Check (! updater.HoldsUnrestoredSettings(), "a completed run still holds settings to restore");
    }

    void Descriptor (const uint8_t* data, size_t size)
    {
        const auto descriptor = TextOfBytes (data, size);

        juce::String model, hardware, build;
        if (FirmwareUpdaterGen2::ParseDescriptor (descriptor, model, hardware, build))
            Check (FirmwareUpdaterGen2::BuildNumber (build) >= 0, "a negative build number");

        FirmwareUpdaterGen2 updater;
        juce::String status, imageName;
        const int check = updater.CheckForUpdate (descriptor, status);
        Check (check == FirmwareUpdaterGen2::kCheckUpdateAvailable || check == FirmwareUpdaterGen2::kCheckUpToDate
                   || check == FirmwareUpdaterGen2::kCheckNoImage, "an unknown check result");
        if (updater.FindImage (descriptor, imageName))
        {
            int bytes = 0;
            Check (EmbeddedData::GetNamedResource (imageName.toRawUTF8(), bytes) != nullptr && bytes > 0,
                   "a generation-2 image that is not there");
        }

        juce::String gen1Image;
        if (FirmwareUpdaterGen1::ChooseImage (descriptor, gen1Image))
        {
            int bytes = 0;
            Check (EmbeddedData::GetNamedResource (gen1Image.toRawUTF8(), bytes) != nullptr && bytes > 0,
                   "a generation-1 image that is not there");
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    if ((data[0] & 7) == 5)
    {
        static ReplyScript::QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        Gen1RunWithFaults (data + 1, size - 1);
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    auto& bus = Bus();
    ReplyScript::Begin (bus, data + 1, size - 1);
    auto& engine = *bus.engine;
    ResetTable (engine);

    switch (data[0] & 7)
    {
        case 0: Gen1Run (engine); break;
        case 1: Gen1Stages (engine); break;
        case 2: Gen2Run (engine, false); break;
        case 3: Descriptor (data + 1, size - 1); break;
        case 4: Gen2Run (engine, true); break;
        case 6: Gen1Stages (engine); Gen2Run (engine, false); break;
        default: Gen1Run (engine); break;
    }

    ResetTable (engine);
    ReplyScript::End();
    return 0;
}
