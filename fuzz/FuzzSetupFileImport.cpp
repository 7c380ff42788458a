// Arbitrary setup files read and then converted from the previous
// generation's square grid, as opening a file does: the conversion ends with
// a grid and room template of this generation, puts converted loudspeakers
// on the new rings, and the converted setup is written, read and written
// again to the same text.
//
// Input: the file's bytes. Files of this generation pass through unchanged;
// the seeds carry the older Magic.
#include "controller/setupfiles/SetupFileImportV3.h"
#include "controller/core/SystemSetup.h"
#include "network/SpeakerNode.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
    void Check (bool ok, const char* what)
    {
        if (! ok)
        {
            std::fprintf (stderr, "%s\n", what);
            std::abort();
        }
    }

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
        juce::MemoryOutputStream out;
        Check (setup.WriteToStream (&out, juce::Time (2021, 2, 7, 12, 0, 0, 0, true)), "WriteToStream failed on a memory stream");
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
    {
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    const bool older = setup->GetMagic().contains (SetupFileImportV3::kOlderMagic);
    const int oldGrid = setup->GetGridSize();
    Check (setup->ConvertOldLayout() == older, "converted a setup of this generation, or not one of the older");
    if (older)
    {
        Check (! setup->GetMagic().contains (SetupFileImportV3::kOlderMagic), "a converted setup still counts as older");
        Check (setup->GetGridSize() > SetupFileImportV3::kMinMaxRing, "a grid smaller than the smallest room");
        const auto& t = setup->GetLayoutTemplate();
        Check (t == "small" || t == "medium" || t == "large" || t == "huge", "an unknown room template");
        if (oldGrid == 5 || oldGrid == 7 || oldGrid == 9)
            for (auto node : setup->Nodes())
                Check (node->GetRing() < setup->GetGridSize() || setup->GetGridSize() == std::numeric_limits<int>::max(),
                       "a loudspeaker outside the converted grid");
    }

    const auto first = Save (*setup);
    auto reread = NewSetup();
    juce::MemoryInputStream again (first.data(), first.size(), false);
    if (! reread->ReadFromStream (&again))
    {
        std::fprintf (stderr, "converted setup not accepted:\n%s\n", first.c_str());
        std::abort();
    }
    Check (! reread->ConvertOldLayout(), "a written setup counts as older again");
    const auto second = Save (*reread);
    if (second != first)
    {
        std::fprintf (stderr, "setup changed on its way through the file:\n--- first\n%s\n--- second\n%s\n",
                      first.c_str(), second.c_str());
        std::abort();
    }

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
