/*
 * Gives each import a fresh model on one lasting simulated bus, then aborts the process if the
 * model or its loudspeaker ends up in a forbidden state. Bench's constructor opens the bus and
 * adds the device once. For every import a target calls Reset, runs the import on model, then
 * calls Check, which looks at the model's values, then its saved text, and last at what the device
 * received.
 */
#pragma once

// What the optimiser result targets check after every import: a two-way
// generation-2 model bound to its simulated loudspeaker.
#include "FuzzRequire.h"
#include "models/TwowayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/SimBus.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace OptimiserFuzz
{
    using Fuzz::Require;

    inline std::string Save (DeviceModel& model)
    {
        juce::MemoryOutputStream out;
        Require (model.SaveBlock (out), "SaveBlock failed on a memory stream");
        return out.toString().toStdString();
    }

    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    struct Bench
    {
        static constexpr uint8_t kAddress = 5;
        // Device, address table and model are all given this serial and kAddress, so they agree on
        // which loudspeaker is meant.
        static constexpr uint32_t kSerial = 2000101;

        QuietLogger quiet;
        std::unique_ptr<SimBus> bus;
        // Not owned here: it refers to the device that Add returned from bus->network.
        VirtualTwowayGen2* device = nullptr;
        // Declared after bus so that it is destroyed first, while the engine whose raw pointer it
        // was given still exists.
        std::unique_ptr<TwowayGen2> model;

        Bench()
        {
            juce::Logger::setCurrentLogger (&quiet);
            bus = std::make_unique<SimBus>();
            Require (bus->OpenLink(), "simulated adapter did not open");
            VirtualLoudspeaker::Identity id;
            id.serial = kSerial;
            device = &bus->network.Add<VirtualTwowayGen2> (id);
            device->SetBusAddress (kAddress);
            bus->engine->SetAddressTableEntry (kAddress, kSerial);
        }

        void Reset()
        {
            // A new object drops whatever the last import set, so engine, serial and address have
            // to be given again before the next import.
            model = std::make_unique<TwowayGen2>();
            model->SetEngine (bus->engine.get());
            model->SetSerial (kSerial);
            model->SetBusAddress (kAddress);
            bus->network.ClearLogs();
        }

        void Check()
        {
            auto& m = *model;
            Require (std::isfinite (m.GetLevel()) && std::isfinite (m.GetDelay()), "level or delay not finite");
            for (int i = 0; i < TwowayGen2::kNotchCount; ++i)
            {
                float f = 0, g = 0, q = 0;
                m.GetNotch (i, f, g, q);
                Require (std::isfinite (f) && std::isfinite (g) && std::isfinite (q), "notch not finite");
            }
            for (int i = 0; i < TwowayGen2::kShelfCount; ++i)
            {
                float f = 0, g = 0;
                m.GetLowShelf (i, f, g);
                Require (std::isfinite (f) && std::isfinite (g), "low shelf not finite");
                m.GetHighShelf (i, f, g);
                Require (std::isfinite (f) && std::isfinite (g), "high shelf not finite");
            }

            // What the program writes, it reads back unchanged.
            const auto first = Save (m);
            // Gets no engine, as only its saved text is compared.
            TwowayGen2 reloaded;
            juce::MemoryInputStream in (first.data(), first.size(), false);
            Require (reloaded.LoadBlock (in), "written block not accepted");
            if (Save (reloaded) != first)
            {
                std::fprintf (stderr, "block not stable:\n%s\n", first.c_str());
                std::abort();
            }

            // Everything the loudspeaker then receives it can play.
            m.SendAllSettings();
            // These device checks judge what SendAllSettings has just sent, so they must stay
            // after it.
            Require (device->GetUnplayableFilterWrites() == 0, "an unplayable filter reached the loudspeaker");
            // Minus infinity would pass the upper limit alone, hence the finite test; exactly
            // 200.0 is accepted.
            Require (std::isfinite (device->DelayMs()) && device->DelayMs() <= 200.0, "delay beyond the family limit");
            Require (device->Live().levelWord <= 0x7FFFFF, "level word overflowed");
        }
    };
}
