// Arbitrary bytes read as a node block of a setup file: reading must never
// fail unsafely, and a block that is accepted must be written, read and
// written again to the same text.
#include "network/SpeakerNode.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    std::string Save (const SpeakerNode& node)
    {
        juce::MemoryOutputStream out;
        if (! node.WriteSetupBlock (out))
        {
            std::fprintf (stderr, "WriteSetupBlock failed on a memory stream\n");
            std::abort();
        }
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    // The logger would otherwise print every value read out of range.
    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    // Blocks follow one another in a file: read them all, as the setup reader does.
    juce::MemoryInputStream in (data, size, false);
    for (;;)
    {
        SpeakerNode node;
        if (! node.ReadSetupBlock (in))
            break;

        const auto first = Save (node);
        SpeakerNode reread;
        juce::MemoryInputStream again (first.data(), first.size(), false);
        if (! reread.ReadSetupBlock (again))
        {
            std::fprintf (stderr, "written block not accepted:\n%s\n", first.c_str());
            std::abort();
        }
        const auto second = Save (reread);
        if (first != second || reread.GetUniqueName() != node.GetUniqueName())
        {
            std::fprintf (stderr, "block not stable:\n--- first\n%s\n--- second\n%s\n", first.c_str(), second.c_str());
            std::abort();
        }
    }
    return 0;
}
