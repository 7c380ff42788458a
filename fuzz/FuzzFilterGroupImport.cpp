// Arbitrary bytes read as a woofer-system calibration's filter-group result,
// taken in by a woofer system and by its partner three-way monitor, each
// bound to its simulated loudspeaker. Whatever the file holds, the models
// keep only finite values, write blocks they read back unchanged, and send
// only what the loudspeakers can play; the extra slots never go out.
#include "FuzzRequire.h"
#include "models/ThreewayGen2.h"
#include "models/WooferExtensionGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "support/SimBus.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
    using Fuzz::Require;

    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    // Returns the block as text, so that two saves can be compared and a differing one printed.
    std::string Save (DeviceModel& model)
    {
        juce::MemoryOutputStream out;
        Require (model.SaveBlock (out), "SaveBlock failed on a memory stream");
        return out.toString().toStdString();
    }

    // Saves the model, loads the text into a fresh model and saves that one. Comparing the two
    // texts shows a value that loading alters or drops, without needing access to the model's
    // fields.
    template <typename Model>
    void RequireStableBlock (Model& model)
    {
        const auto first = Save (model);
        Model reloaded;
        // The stream reads the string in place without a copy, so the string has to outlive it.
        juce::MemoryInputStream in (first.data(), first.size(), false);
        Require (reloaded.LoadBlock (in), "written block not accepted");
        if (Save (reloaded) != first)
        {
            std::fprintf (stderr, "block not stable:\n%s\n", first.c_str());
            std::abort();
        }
    }

    // The terms are tested as well as the settings, because finite settings alone do not prove
    // that the terms computed from them are finite.
    void RequireFinite (const FilterBank& bank)
    {
        for (const auto& e : bank.entries)
        {
            Require (std::isfinite (e.frequency) && std::isfinite (e.gain) && std::isfinite (e.q), "entry value not finite");
            for (float c : e.coefficients)
                Require (std::isfinite (c), "entry term not finite");
        }
    }

    // The simulated bus and both loudspeakers last from one input to the next, while Run replaces
    // the two models each time. Whatever the devices record therefore adds up over the inputs,
    // apart from the logs that Run clears.
    struct Bench
    {
        static constexpr uint8_t kWooferAddress = 5;
        static constexpr uint8_t kMonitorAddress = 6;
        static constexpr uint32_t kWooferSerial = 3600101;
        static constexpr uint32_t kMonitorSerial = 3000101;

        QuietLogger quiet;
        // Stands before the models, so that they are destroyed first, while the engine they point
        // to still exists.
        std::unique_ptr<SimBus> bus;
        // Both devices are created through the bus's network, and these are plain pointers that
        // own nothing.
        VirtualWooferExtensionGen2* wooferDevice = nullptr;
        VirtualThreewayGen2* monitorDevice = nullptr;
        std::unique_ptr<WooferExtensionGen2> woofer;
        std::unique_ptr<ThreewayGen2> monitor;

        Bench()
        {
            juce::Logger::setCurrentLogger (&quiet);
            bus = std::make_unique<SimBus>();
            Require (bus->OpenLink(), "simulated adapter did not open");

            VirtualLoudspeaker::Identity w;
            w.serial = kWooferSerial;
            w.model = "K236A";
            wooferDevice = &bus->network.Add<VirtualWooferExtensionGen2> (w);
            wooferDevice->SetBusAddress (kWooferAddress);
            // The device, this table and later the model in Bound all get the same pair of address
            // and serial, so that they mean one loudspeaker.
            bus->engine->SetAddressTableEntry (kWooferAddress, kWooferSerial);

            VirtualLoudspeaker::Identity m;
            m.serial = kMonitorSerial;
            m.model = "K207A";
            monitorDevice = &bus->network.Add<VirtualThreewayGen2> (m);
            monitorDevice->SetBusAddress (kMonitorAddress);
            bus->engine->SetAddressTableEntry (kMonitorAddress, kMonitorSerial);
        }

        // The caller owns the model, but the engine stays with the bus and is only lent.
        template <typename Model>
        std::unique_ptr<Model> Bound (uint32_t serial, uint8_t address)
        {
            auto model = std::make_unique<Model>();
            model->SetEngine (bus->engine.get());
            model->SetSerial (serial);
            model->SetBusAddress (address);
            return model;
        }

        void Run (const uint8_t* data, size_t size)
        {
            // Assigning the new models destroys those of the previous input, so none of its
            // imported values remain in them.
            woofer = Bound<WooferExtensionGen2> (kWooferSerial, kWooferAddress);
            monitor = Bound<ThreewayGen2> (kMonitorSerial, kMonitorAddress);
            // Comes after the binding, so that the empty-log check below sees only requests caused
            // by the imports.
            bus->network.ClearLogs();

            // Each import needs a stream of its own, since reading moves the position and both
            // have to start at the first byte.
            juce::MemoryInputStream forWoofer (data, size, false), forMonitor (data, size, false);
            // No result is looked at here, because a file that is refused must pass the same
            // checks as one that is taken.
            woofer->ImportFilterGroups (forWoofer);
            monitor->ImportFilterGroups (forMonitor);
            Require (bus->network.GetRequestLog().empty(), "an import sent a request");

            RequireFinite (woofer->GetBwBank());
            RequireFinite (woofer->GetFwBank());
            RequireFinite (woofer->GetSlotBank());
            float flatness = 0, correlated = 0;
            woofer->GetRatings (flatness, correlated);
            Require (std::isfinite (flatness) && std::isfinite (correlated), "ratings not finite");
            Require (std::isfinite (monitor->GetRateFlatness()) && std::isfinite (monitor->GetRateCorrelated()), "monitor ratings not finite");

            RequireStableBlock (*woofer);
            RequireStableBlock (*monitor);

            // Sending has to wait until the log check and the block checks are done, since from
            // here on requests are expected.
            woofer->SendAllSettings();
            monitor->SendAllSettings();
            // Run never resets these counters. Zero still holds for each input, as the first
            // unplayable write aborts the process.
            Require (wooferDevice->GetUnplayableWrites() == 0, "an unplayable filter reached the woofer system");
            Require (monitorDevice->GetUnplayableFilterWrites() == 0, "an unplayable filter reached the monitor");
            // Looks at what the device holds rather than at the model. Slot 21 is the last that
            // may carry a filter, and from 22 on each must still be flat.
            for (int slot = 22; slot < VirtualWooferExtensionGen2::kSlotCount; ++slot)
                Require (wooferDevice->Slot (slot).IsFlat(), "an extra slot went out");
        }
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Built on the first input only, which spares later ones the set-up of the bus and devices.
    static Bench bench;
    bench.Run (data, size);
    return 0;
}
