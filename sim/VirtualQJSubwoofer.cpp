/*
 * Adds monitor outputs with their own level, delay and notches to the first-generation subwoofer
 * simulation. Requests change the live outputs, StoreToMemory and RestoreFromMemory copy them to
 * and from storedOutputs, and the sound methods work from the live set. Requests and arrays number
 * outputs from 0, but the inspection and sound methods take them from 1. Requests not handled here
 * go on to VirtualSubwooferGen1 or are returned as unhandled.
 */
#include "VirtualQJSubwoofer.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Answers a selector out of range or a payload too short for its parameter.
    constexpr uint8_t kRefusedStatus = 0x0A;

    // [10 0D notch C R A K S P]: parameter, notch byte, six 24-bit terms.
    constexpr size_t kOutputNotchPayload = 2 + 6 * 3;
    // [10 0A output g g g], [10 0B output s s s]
    constexpr size_t kOutputWordPayload = 2 + 3;

    // The monitors are smaller than the subwoofer.
    constexpr double kMonitorSensitivityDb = 104.0;

    // One monitor on an output, heard on its own: the subwoofer's sweep,
    // timing and noise with the monitor's distance, level and filters.
    class OutputVoice final : public VirtualLoudspeaker
    {
    public:
        // Takes over the subwoofer's master gain word, so the master volume acts on the monitors
        // too. The identity is left empty, as the voice serves for rendering alone.
        OutputVoice (const Acoustics& a, uint32_t masterWord, double levelDb,
                     std::vector<VirtualSubwooferSound::Section> chainToUse, double delaySeconds)
            : VirtualLoudspeaker (Identity(), a), outputLevelDb (levelDb), chain (std::move (chainToUse)), delay (delaySeconds)
        {
            masterGainWord = masterWord;
        }

    protected:
        double MeasurementPeakDb (const MeasurementSetup& setup) const override
        {
            // Output level adds in dB to the base peak, so it must be finite; RenderMeasurement
            // skips muted outputs before building a voice.
            return VirtualLoudspeaker::MeasurementPeakDb (setup) + outputLevelDb;
        }

        void ApplyResponse (std::vector<float>& signal, double sampleRate) const override
        {
            VirtualSubwooferSound::Run (chain, signal);
            VirtualSubwooferSound::Delay (signal, delay, sampleRate);
        }

    private:
        double outputLevelDb;
        std::vector<VirtualSubwooferSound::Section> chain;
        double delay;
    };

    double WordToDb (uint32_t word)
    {
        // Word 0 means mute and gives minus infinity, which callers test with isfinite. Full scale
        // gives 0 dB and half of it about -6 dB.
        return word == 0 ? -HUGE_VAL : 20.0 * std::log10 (word / (double) VirtualLoudspeaker::kFullScaleGain);
    }
}

bool VirtualQJSubwoofer::IsQJSubwooferModel (const std::string& model)
{
    return model == "QJK235A";
}

VirtualQJSubwoofer::VirtualQJSubwoofer (Identity id)
    : VirtualQJSubwoofer (std::move (id), Acoustics())
{
}

VirtualQJSubwoofer::VirtualQJSubwoofer (Identity id, Acoustics a)
    : VirtualSubwooferGen1 (std::move (id), a)
{
    // Monitors start with the subwoofer's own acoustics, distance included, and differ in
    // sensitivity alone.
    for (auto& o : outputAcoustics)
    {
        o = a;
        o.sensitivityDb = kMonitorSensitivityDb;
    }
}

std::optional<KNetReplyFrame> VirtualQJSubwoofer::HandleFamilyRequest (const KNetRequestFrame& request)
{
    // Its start-up level goes straight into the memory.
    if (request.command == kQJStartupLevelCommand && request.payload.size() >= 3)
    {
        // Written to live and memory together, so a later RestoreFromMemory does not bring back
        // the old level. A payload under three bytes falls through as unhandled.
        live.startupLevelWord = memory.startupLevelWord = Word24 (request, 0);
        return Accept();
    }
    return std::nullopt;
}

std::optional<KNetReplyFrame> VirtualQJSubwoofer::HandleSettings (const KNetRequestFrame& request)
{
    const uint8_t parameter = request.PayloadByte (0);
    const uint8_t selector = request.PayloadByte (1);

    if (parameter == kOutputResetParameter)
    {
        // Clears the live outputs alone; the stored ones come back with RestoreFromMemory unless
        // StoreToMemory runs first.
        outputs = {};
        ++outputResets;
        return Accept();
    }
    // Second way to set the start-up level. The word begins at byte 2, after parameter and
    // selector; other selectors of this parameter reach the base class.
    if (parameter == kLevelParameter && selector == kStartupLevelSelector)
    {
        live.startupLevelWord = memory.startupLevelWord = Word24 (request, 2);
        return Accept();
    }
    if (parameter == kOutputLevelParameter || parameter == kOutputDelayParameter)
    {
        // Here the selector is the output counted from 0. Both checks come before the write, so a
        // refused request changes nothing.
        if (selector >= kOutputCount || request.payload.size() < kOutputWordPayload)
            return KNetReplyFrame { kRefusedStatus, {} };
        auto& o = outputs[selector];
        (parameter == kOutputLevelParameter ? o.levelWord : o.delaySamples) = Word24 (request, 2);
        return Accept();
    }

    const bool notchWrite = parameter == kOutputNotchParameter;
    const bool notchRead = parameter == (kReadFlag | kOutputNotchParameter);
    if (notchWrite || notchRead)
    {
        // Notch byte: notch number (1, 2) in the high four bits, output - 1 in the low.
        const int notch = (selector >> 4) - 1, output = selector & 0x0F;
        // Selector 0x21 is notch index 1 on output index 1, the second notch of output 2. A high
        // half of 0 gives notch -1 and is refused.
        if (notch < 0 || notch >= kOutputNotchCount || output >= kOutputCount)
            return KNetReplyFrame { kRefusedStatus, {} };
        auto& n = outputs[(size_t) output].notches[(size_t) notch];
        if (notchRead)
        {
            ++notchReads;
            // A copy, so the rate put in below does not touch the stored terms. A notch never
            // written answers with fixed default terms.
            auto t = n.written ? n.terms : std::array<uint32_t, 6> { 0, 0, 0x3FFFFF, 0, 0, 0 };
            // A read reports this rate in the second term whatever was written there.
            t[1] = reportedOutputSampleRate;
            return Accept (Words ({ t[0], t[1], t[2], t[3], t[4], t[5] }));
        }
        // Checked for writes only, since a read needs no terms in its request.
        if (request.payload.size() < kOutputNotchPayload)
            return KNetReplyFrame { kRefusedStatus, {} };
        n.written = true;
        // Terms are three bytes apart from byte 2 on, so the third, i = 2, starts at byte 8.
        for (size_t i = 0; i < n.terms.size(); ++i)
            n.terms[i] = Word24 (request, 2 + 3 * i);
        ++notchWrites;
        return Accept();
    }
    return VirtualSubwooferGen1::HandleSettings (request);
}

void VirtualQJSubwoofer::StoreToMemory()
{
    VirtualSubwooferGen1::StoreToMemory();
    storedOutputs = outputs;
}

void VirtualQJSubwoofer::RestoreFromMemory()
{
    // Replaces the outputs along with the base settings, so live changes not stored are lost.
    VirtualSubwooferGen1::RestoreFromMemory();
    outputs = storedOutputs;
}

// ---- inspection ----------------------------------------------------------------------

const VirtualQJSubwoofer::Output& VirtualQJSubwoofer::LiveOutput (int output) const
{
    // Output 0 turns into a huge index after the cast, so at() throws for it as for one too high.
    return outputs.at ((size_t) (output - 1));
}

const VirtualQJSubwoofer::Output& VirtualQJSubwoofer::StoredOutput (int output) const
{
    return storedOutputs.at ((size_t) (output - 1));
}

VirtualSubwooferSound::Peaking VirtualQJSubwoofer::OutputNotchAt (int output, int index) const
{
    // The notch index counts from 0, although the output counts from 1.
    const auto& n = LiveOutput (output).notches.at ((size_t) index);
    if (! n.written)
        return {};
    return VirtualSubwooferSound::DecodeFixedPoint (n.terms[0], n.terms[1], n.terms[2], n.terms[3]);
}

double VirtualQJSubwoofer::OutputLevelDb (int output) const
{
    return WordToDb (LiveOutput (output).levelWord);
}

double VirtualQJSubwoofer::OutputDelayMs (int output) const
{
    // Delay is held in samples at kProcessingRate, not at a measurement's rate: kProcessingRate
    // samples make 1000 ms.
    return LiveOutput (output).delaySamples / (kProcessingRate / 1000.0);
}

// ---- sound -----------------------------------------------------------------------------

std::vector<VirtualSubwooferSound::Section> VirtualQJSubwoofer::OutputChain (int output, double sampleRate) const
{
    // Sections are designed for the given rate, which has to be the rate they are run at: the
    // measurement's for rendering, kProcessingRate for a single tone.
    std::vector<VirtualSubwooferSound::Section> chain;
    for (int i = 0; i < kOutputNotchCount; ++i)
    {
        const auto section = VirtualSubwooferSound::PeakingSection (OutputNotchAt (output, i), sampleRate);
        if (! section.IsFlat())
            chain.push_back (section);
    }
    // Without pass-through the subwoofer takes the bass off its monitors.
    if (live.passThrough == 0)
    {
        // Uses the live crossover, so the monitors' high-pass moves with the subwoofer's setting.
        const auto highPass = VirtualSubwooferSound::HighPassCrossover ((double) live.crossoverHz, sampleRate);
        chain.insert (chain.end(), highPass.begin(), highPass.end());
    }
    return chain;
}

std::complex<double> VirtualQJSubwoofer::OutputToneAtMicrophone (int output, double hz, double microphoneFullScaleSpl) const
{
    const double level = OutputLevelDb (output);
    // A muted output or master gives silence here, before the logarithm of the gain is taken.
    if (! std::isfinite (level) || GetMasterGain() <= 0.0)
        return 0.0;
    const auto& a = outputAcoustics.at ((size_t) (output - 1));
    // Loss relative to 1 m: 2 m costs about 6 dB. The 0.1 m floor keeps a distance of 0 finite.
    const double spreadDb = 20.0 * std::log10 (std::max (a.distanceM, 0.1));
    const double db = a.sensitivityDb + 20.0 * std::log10 (GetMasterGain()) + a.levelDb + level - spreadDb - microphoneFullScaleSpl;
    // Travel time to the microphone plus the delay set on the output, both in seconds.
    const double seconds = a.distanceM / VirtualSubwooferSound::kSpeedOfSoundMs + OutputDelayMs (output) / 1000.0;
    // Magnitude 1.0 stands for the microphone's full scale; the filter and delay factors add
    // phase, so tones from several outputs can be summed as complex numbers.
    return std::pow (10.0, db / 20.0) * VirtualSubwooferSound::ResponseAt (OutputChain (output, kProcessingRate), hz, kProcessingRate)
           * VirtualSubwooferSound::DelayAt (seconds, hz);
}

std::vector<float> VirtualQJSubwoofer::RenderMeasurement (const MeasurementSetup& setup) const
{
    // Payload byte 3 chooses what sounds. Without a request, or with exactly the subwoofer's
    // flags, the base class renders.
    const uint8_t flags = setup.request != nullptr ? setup.request->PayloadByte (3) : kSubwooferMeasurementFlags;
    if (flags == kSubwooferMeasurementFlags)
        return VirtualSubwooferGen1::RenderMeasurement (setup);

    std::vector<float> sum ((size_t) std::max (setup.sampleCount, 0), 0.0f);
    for (int output = 1; output <= kOutputCount; ++output)
    {
        // Bit output - 1 selects an output, so output 2 is tested with mask 0x02.
        if ((flags & (1u << (output - 1))) == 0)
            continue;
        const double level = OutputLevelDb (output);
        if (! std::isfinite (level))
            continue;
        const OutputVoice voice (outputAcoustics[(size_t) (output - 1)], GetMasterGainWord(), level,
                                 OutputChain (output, setup.sampleRate), OutputDelayMs (output) / 1000.0);
        const auto pressure = voice.RenderMeasurement (setup);
        // Adds pressures sample by sample, so outputs reinforce or cancel according to their
        // delays and filters. The double bound copes with a voice of another length.
        for (size_t i = 0; i < sum.size() && i < pressure.size(); ++i)
            sum[i] += pressure[i];
    }
    return sum;
}
