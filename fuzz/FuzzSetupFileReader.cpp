// Arbitrary bytes read as a setup file: reading must end with the text and
// never fail unsafely, and a setup that is accepted must be written, read and
// written again to the same text.
#include "controller/core/SystemSetup.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    // A file may ask for the USB knob; no device is opened here.
    struct AbsentKnob final : UsbVolumeKnob
    {
        void Open() override {}
        void Close() override {}
        bool IsConnected() const override { return false; }
        bool Poll (int&, bool&, bool&) override { return false; }
    };

    std::unique_ptr<SystemSetup> NewSetup()
    {
        auto setup = std::make_unique<SystemSetup>();
        setup->SetVersion ("4.1.0");
        setup->SetKnobFactory ([] { return std::make_unique<AbsentKnob>(); });
        return setup;
    }

    std::string Save (SystemSetup& setup)
    {
        // A fixed moment: the Modified stamp is the same in both writes.
        juce::MemoryOutputStream out;
        if (! setup.WriteToStream (&out, juce::Time (2021, 2, 7, 12, 0, 0, 0, true)))
        {
            std::fprintf (stderr, "WriteToStream failed on a memory stream\n");
            std::abort();
        }
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    auto setup = NewSetup();
    juce::MemoryInputStream in (data, size, false);
    if (! setup->ReadFromStream (&in))
        return 0;

    const auto first = Save (*setup);
    auto reread = NewSetup();
    juce::MemoryInputStream again (first.data(), first.size(), false);
    if (! reread->ReadFromStream (&again))
    {
        std::fprintf (stderr, "written setup not accepted:\n%s\n", first.c_str());
        std::abort();
    }
    const auto second = Save (*reread);
    if (second != first)
    {
        std::fprintf (stderr, "setup changed on its way through the file:\n--- first\n%s\n--- second\n%s\n",
                      first.c_str(), second.c_str());
        std::abort();
    }
    return 0;
}
