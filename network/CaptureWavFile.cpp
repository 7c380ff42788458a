/*
 * Writes captured 16-bit samples to a PCM WAV file. Write checks its arguments, puts the header
 * from MakeHeader and then the samples into a temporary file, and replaces the target as the last
 * step, so a failure on the way leaves an existing target untouched.
 */
#include "CaptureWavFile.h"

namespace
{
    void PutTag (uint8_t* at, const char* tag) noexcept
    {
        for (int i = 0; i < 4; ++i)
            at[i] = (uint8_t) tag[i];
    }

    // Least significant byte first, as WAV requires: 48000 (0xBB80) becomes 80 BB 00 00.
    void Put32 (uint8_t* at, uint32_t value) noexcept
    {
        for (int i = 0; i < 4; ++i)
            at[i] = (uint8_t) (value >> (8 * i));
    }

    void Put16 (uint8_t* at, uint16_t value) noexcept
    {
        at[0] = (uint8_t) value;
        at[1] = (uint8_t) (value >> 8);
    }

    constexpr uint16_t kPcmFormat = 1;
    constexpr uint32_t kFormatChunkBytes = 16;
    // The RIFF size leaves out the first 8 bytes of the file: 44 header bytes less 8.
    constexpr uint32_t kRiffSizeBeyondData = 36;
}

std::array<uint8_t, CaptureWavFile::kHeaderBytes> CaptureWavFile::MakeHeader (int channels, int sampleRate, uint32_t dataBytes) noexcept
{
    // Two channels of 16 bits make 4 bytes per frame, and at 48000 Hz a byte rate of 192000.
    const uint32_t bytesPerFrame = (uint32_t) channels * (kBitsPerValue / 8);
    std::array<uint8_t, kHeaderBytes> h {};
    PutTag (&h[0], "RIFF");
    Put32 (&h[4], kRiffSizeBeyondData + dataBytes);
    PutTag (&h[8], "WAVE");
    PutTag (&h[12], "fmt ");
    Put32 (&h[16], kFormatChunkBytes);
    Put16 (&h[20], kPcmFormat);
    Put16 (&h[22], (uint16_t) channels);
    Put32 (&h[24], (uint32_t) sampleRate);
    Put32 (&h[28], (uint32_t) sampleRate * bytesPerFrame);
    Put16 (&h[32], (uint16_t) bytesPerFrame);
    Put16 (&h[34], (uint16_t) kBitsPerValue);
    PutTag (&h[36], "data");
    Put32 (&h[40], dataBytes);
    return h;
}

bool CaptureWavFile::Write (const juce::File& target, const int16_t* values, int frames, int channels, int sampleRate)
{
    auto fail = [&target]
    {
        juce::Logger::writeToLog ("\tCould not write the measurement file: " + target.getFullPathName());
        return false;
    };

    // Zero frames pass and give a file with a header and no samples.
    if (target == juce::File() || target.isDirectory() || frames < 0 || channels <= 0)
        return fail();

    // The product must fit an int.
    const int valueCount = frames * channels;
    const auto dataBytes = (uint32_t) valueCount * 2u;
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the temporary file is moved over the target.
        juce::FileOutputStream out (temporary.getFile(), kWriteBufferBytes);
        if (! out.openedOk())
            return fail();

        const auto header = MakeHeader (channels, sampleRate, dataBytes);
        bool ok = out.write (header.data(), header.size());

        // Converted in blocks so the file is little-endian on any host.
        std::array<uint8_t, 4096> block {};
        for (int i = 0; ok && i < valueCount;)
        {
            // A block holds 2048 values, so 5000 values go out as 2048, 2048 and 904.
            const int n = std::min (valueCount - i, (int) block.size() / 2);
            for (int k = 0; k < n; ++k)
            {
                const auto v = (uint16_t) values[i + k];
                block[(size_t) (2 * k)] = (uint8_t) v;
                block[(size_t) (2 * k + 1)] = (uint8_t) (v >> 8);
            }
            ok = out.write (block.data(), (size_t) (2 * n));
            i += n;
        }
        // Forces buffered bytes out, so that a late write error shows in the status tested next.
        out.flush();
        if (! ok || out.getStatus().failed())
            return fail();
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail();
    return true;
}
