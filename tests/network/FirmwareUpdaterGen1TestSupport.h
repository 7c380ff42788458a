/*
 * Builds a simulated bus with one virtual loudspeaker and an updater wired to it, so that a test
 * can run an update and judge it by the requests sent and the flash left behind. The constructor
 * does the whole setup, and as its last steps copies the flash and clears the request log. After
 * Init or Run, the helpers filter that log by kind of request, and the stored settings are
 * compared with the copy.
 */
#pragma once

#include "FirmwareUpdaterGen2TestSupport.h"

#include "models/ModelFactory.h"
#include "network/FirmwareUpdaterGen1.h"
#include "network/SpeakerNode.h"
#include "sim/VirtualGen1Monitor.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

// A generation-1 three-way monitor on the simulated bus with settings in its
// memory and an older firmware in its flash, its node bound at address 05
// with a model, and an updater for it. Everything runs on simulated time.
struct Gen1UpdateBench
{
    static constexpr uint32_t kSerial = 1051300;
    static constexpr uint8_t kAddress = 0x05;
    static constexpr const char* kBarcode = "K214AW61001234";
    static constexpr const char* kImage = "_K214A_3_0010_0300_0301_bin";

    // Has to stay declared before device: members are initialised in declaration order, and device
    // is bound to an object added to this bus.
    SimBus bus;
    VirtualGen1Monitor& device;
    SpeakerNode node;
    std::unique_ptr<DeviceModel> model;
    FirmwareUpdaterGen1 updater;
    RecordedProgress progress;
    // What the loudspeaker's memory held before the update.
    VirtualGen1Monitor::Flash flashBefore {};

    // Without stored settings, the model saves nothing and flashBefore holds just what FillFlash
    // left.
    explicit Gen1UpdateBench (bool withStoredSettings = true) : device (AddDevice (bus))
    {
        EXPECT_TRUE (bus.OpenLink());
        bus.engine->SetAddressTableEntry (kAddress, kSerial);
        node.SetEngine (bus.engine.get());
        EXPECT_TRUE (node.InitFromNetwork (kSerial));
        model = ModelFactory::CreateByClassName ("ThreewayGen1");
        model->SetEngine (bus.engine.get());
        model->SetSerial (kSerial);
        node.SetDeviceModel (model.get());
        node.SetAddress (kAddress);
        node.SetBarcode (kBarcode);

        device.FillFlash (0x21);
        if (withStoredSettings)
        {
            // Settings the user stored in the loudspeaker.
            model->SetLevel (-7.5, false);
            float f = 630.0f, g = -4.0f, q = 5.0f;
            model->SetNotch (2, f, g, q, false);
            model->SetCrossover (60, false);
            EXPECT_TRUE (model->StoreSettings());
            EXPECT_TRUE (device.Memory().has_value());
        }
        // Taken after StoreSettings so that the copy includes the saved settings. Clearing the log
        // next keeps the setup traffic out of ToDevice and Count.
        flashBefore = device.GetFlash();
        bus.network.ClearLogs();
    }

    bool Init (const char* image = kImage)
    {
        return updater.Init (&node, image, bus.engine.get(), &progress);
    }

    // Calls Init itself, so a test using Run need not. A failed Init is recorded as a test failure
    // but does not stop the call to Run.
    bool Run()
    {
        EXPECT_TRUE (Init());
        updater.SetBarcodeText (kBarcode);
        return updater.Run();
    }

    // Requests that reached the loudspeaker (addressed, whatever its address).
    std::vector<KNetRequestFrame> ToDevice() const
    {
        // Address 5 passes the filter below, while a broadcast to address 255 is dropped.
        std::vector<KNetRequestFrame> requests;
        for (const auto& r : bus.network.GetRequestLog())
            if (r.request.address >= 2 && r.request.address <= 124)
                requests.push_back (r.request);
        return requests;
    }

    int Count (const std::function<bool (const KNetRequestFrame&)>& which) const
    {
        const auto requests = ToDevice();
        return (int) std::count_if (requests.begin(), requests.end(), which);
    }

    // Erase and write share command 0x15; the first payload byte tells them apart.
    static bool IsErase (const KNetRequestFrame& r) { return r.command == 0x15 && r.PayloadByte (0) == 0x30; }
    static bool IsWrite (const KNetRequestFrame& r) { return r.command == 0x15 && r.PayloadByte (0) == 0x06; }
    static bool IsRead (const KNetRequestFrame& r) { return r.command == 0x07; }

    // Flash address of an erase, write or read (-1 for other requests).
    static long At (const KNetRequestFrame& r) { return VirtualGen1Monitor::FlashAddressOf (r); }

    bool SettingsAsBefore() const
    {
        // Compares just the stored settings range; flash outside it may differ.
        const auto from = flashBefore.begin() + VirtualGen1Monitor::kStoredSettingsAddress;
        return std::equal (from, from + VirtualGen1Monitor::kStoredSettingsBytes,
                           device.GetFlash().begin() + VirtualGen1Monitor::kStoredSettingsAddress);
    }

private:
    // Static and given the bus as a parameter because it runs in the constructor's initialiser
    // list, before node, model and updater exist.
    static VirtualGen1Monitor& AddDevice (SimBus& bus)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = kSerial;
        identity.model = "K214A";
        identity.type = "3";
        identity.hardwareVersion = "0010";
        identity.microVersion = "0300";
        identity.dspVersion = "0301";
        identity.generation2 = false;
        identity.barcode = "K214AW61001234";
        auto& d = bus.network.Add<VirtualGen1Monitor> (identity);
        d.SetBusAddress (kAddress);
        return d;
    }
};
