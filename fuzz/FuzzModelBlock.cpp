// Arbitrary bytes read as a model block: reading must never fail unsafely,
// and a block that is accepted must be written, read and written again to the
// same text (what the program writes, it reads back unchanged).
#include "models/ModelFactory.h"
#include "models/TestModels.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
    std::string Save (DeviceModel& model)
    {
        juce::MemoryOutputStream out;
        if (! model.SaveBlock (out))
        {
            std::fprintf (stderr, "SaveBlock failed on a memory stream\n");
            std::abort();
        }
        return out.toString().toStdString();
    }

    void RequireSame (const std::string& first, const std::string& second)
    {
        if (first != second)
        {
            std::fprintf (stderr, "block not stable:\n--- first\n%s\n--- second\n%s\n", first.c_str(), second.c_str());
            std::abort();
        }
    }

    // Through the factory, as the setup reader does: "Class:" picks the model.
    void ThroughFactory (const uint8_t* data, size_t size)
    {
        juce::MemoryInputStream in (data, size, false);
        auto model = ModelFactory::ReadModelBlock (in, nullptr);
        if (model == nullptr)
            return;

        const auto first = Save (*model);
        juce::MemoryInputStream again (first.data(), first.size(), false);
        auto reloaded = ModelFactory::ReadModelBlock (again, nullptr);
        if (reloaded == nullptr || reloaded->GetClassName() != model->GetClassName())
        {
            std::fprintf (stderr, "written block not read back:\n%s\n", first.c_str());
            std::abort();
        }
        RequireSame (first, Save (*reloaded));
    }

    // Straight into a model's own reader: every shared key, and the filter
    // lines of a family-like block.
    template <typename Model>
    void IntoModel (const uint8_t* data, size_t size)
    {
        Model model;
        juce::MemoryInputStream in (data, size, false);
        if (! model.LoadBlock (in))
            return;

        const auto first = Save (model);
        Model reloaded;
        juce::MemoryInputStream again (first.data(), first.size(), false);
        if (! reloaded.LoadBlock (again))
        {
            std::fprintf (stderr, "written block not accepted:\n%s\n", first.c_str());
            std::abort();
        }
        RequireSame (first, Save (reloaded));
    }

    // The logger would otherwise print every dropped block.
    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    ThroughFactory (data, size);
    IntoModel<BaseFieldModel> (data, size);
    IntoModel<NotchBankModel> (data, size);
    return 0;
}
