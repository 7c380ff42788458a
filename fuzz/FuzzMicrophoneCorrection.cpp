// Arbitrary microphone correction files and microphone serials: the
// correction read from a file is a finite value inside the accepted range or
// none, and a serial becomes part of a file name only when it cannot leave
// the Microphones folder.
//
// Input: a selector byte, then the file's bytes (selector even) or the serial
// as the adapter reports it, one character a byte (selector odd).
#include "controller/calibration/MicrophoneCorrection.h"
#include "network/KNetMessage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    // Device texts are built byte by byte, each byte one character, as the
    // bus master and the adapter build them.
    juce::String TextOfBytes (const uint8_t* data, size_t size)
    {
        juce::String text;
        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString ((juce::juce_wchar) data[i]);
        return text;
    }

    void CheckFile (const uint8_t* data, size_t size)
    {
        juce::MemoryInputStream in (data, size, false);
        const auto correction = MicrophoneCorrection::ParseSensitivityCorrection (in);
        if (correction.has_value())
            Check (std::isfinite (*correction) && std::abs (*correction) < MicrophoneCorrection::kCorrectionLimitDb,
                   "a correction outside the accepted range was taken");
    }

    void CheckSerial (const uint8_t* data, size_t size)
    {
        const auto serial = MicrophoneCorrection::NormaliseSerial (TextOfBytes (data, size));
        const auto generic = MicrophoneCorrection::GenericSerialFor (serial);
        Check (generic == MicrophoneCorrection::kGenericSerialInRange || generic == MicrophoneCorrection::kGenericSerialOutOfRange,
               "a generic serial that names no generic file");

        if (! MicrophoneCorrection::IsUsableSerial (serial))
            return;

        // A usable serial names a file directly inside the Microphones folder.
        const juce::File dsp ("/tqx-fuzz/DSP");
        MicrophoneCorrection microphone (dsp, nullptr, juce::File ("/tqx-fuzz/Desktop"));
        const auto file = microphone.GetCorrectionFile (serial);
        Check (file.getParentDirectory() == microphone.GetMicrophonesFolder(), "a serial led out of the Microphones folder");
        Check (file.getFileName() == MicrophoneCorrection::FileNameFor (serial), "the file name lost part of the serial");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0)
        CheckFile (data + 1, size - 1);
    else
        // A serial comes in one reply of the adapter: a buffer's bytes at most.
        CheckSerial (data + 1, std::min (size - 1, (size_t) KNetBuffer::kCapacity));

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
