#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// The measurement recording as a file: RIFF/WAVE, PCM, 16 bits per value,
// little-endian, interleaved channels.
namespace CaptureWavFile
{
    constexpr int kHeaderBytes = 44;
    constexpr int kBitsPerValue = 16;
    constexpr int kWriteBufferBytes = 16384;

    std::array<uint8_t, kHeaderBytes> MakeHeader (int channels, int sampleRate, uint32_t dataBytes) noexcept;

    // Writes the header and frames x channels values to a temporary file beside
    // the target and then puts it in the target's place, so a failed write
    // never leaves half a recording under the target's name. On failure one
    // log line names the file and false is returned.
    bool Write (const juce::File& target, const int16_t* values, int frames, int channels, int sampleRate);
}
