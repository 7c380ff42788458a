#pragma once

#include "DeviceModel.h"
#include "Gen2Requests.h"

#include <array>

// The AES/EBU multichannel interface: four AES/EBU inputs of two channels
// (A and B) each, of which chosen channels are summed onto the subwoofer
// link, and one channel that carries the LFE signal. It has no level, delay,
// filters, phase or crossover of its own; those operations do nothing.
//
// The channel code of input n (the shared AES channel words) is 0 to 3: bit
// 0 selects channel nA, bit 1 channel nB. Together they make the link's
// channel mask, bit k for channel k + 1 in the order 1A, 1B, 2A, ... 4B.
class AesEbuDev final : public DeviceModel
{
public:
    static constexpr const char* kClassName = "AesEbuDev";

    // Input: 3 routes the chosen channels onto the link, 0 and 4 clear it.
    static constexpr int kInputRouted = 3;
    static constexpr int kInputCleared = 0;
    static constexpr int kInputClearedToo = 4;

    // LFE channel codes: none, channel 4A, channel 4B.
    static constexpr int kLfeNone = 0;
    static constexpr int kLfeChannel4A = 7;
    static constexpr int kLfeChannel4B = 8;

    static constexpr int kMaxChannelCode = 3;
    static constexpr const char* kNoPartner = "0";

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    // The link's channel mask of four channel codes; a code outside 0..3
    // selects nothing.
    static uint8_t ChannelMask (int code1, int code2, int code3, int code4) noexcept;

    AesEbuDev();
    AesEbuDev (const AesEbuDev& source, bool copyCalibration);
    ~AesEbuDev() override = default;

    void InitDefaults() override {}
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    // Stores the input unless sendOnly. With send, online and digitalA clear:
    // input 0 or 4 clears the link, input 3 sends the stored channels, any
    // other input nothing. True when the link requests went out.
    bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) override;
    bool PrepareMeasurement (float, double, bool, bool) override { return false; }

    int GetAesChannel (int input) override;
    // Stores the four codes unless sendOnly; with send (and online) the link
    // gets the given channels while the input is 3, and is cleared otherwise.
    void SetAesChannels (int code1, int code2, int code3, int code4, bool send, bool sendOnly) override;

    void BackupSettings() override {}
    void RestoreSettings() override {}
    void SendAllSettings() override;
    void SetCalibrationBypass (bool, double, bool) override {}
    bool SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                        int level, int tone) override;

    void SetLevel (double, bool) override {}
    double GetLevel() override { return 0.0; }
    void SetCalibrationLevel (double) override {}
    double GetCalibrationLevel() override { return 0.0; }
    bool SetDelay (double, bool) override { return true; }
    double GetDelay() override { return 0.0; }

    bool ReadStatus (int[8], double&) override { return false; }
    bool IsStoredSwitchOn() override { return false; }

    void GetLowShelf (int, float&, float&) override {}
    void SetLowShelf (int, float&, float&, bool) override {}
    void GetHighShelf (int, float&, float&) override {}
    void SetHighShelf (int, float&, float&, bool) override {}
    void GetNotch (int, float&, float&, float&) override {}
    void SetNotch (int, float&, float&, float&, bool) override {}

    int GetDelayHeadroom() override { return 0; }
    void SetVideoDelay (int, bool) override {}
    int GetVideoDelay() override { return 0; }

    void GetCrossover (int& hz) override { hz = crossoverWord; }
    bool SetCrossover (int, bool) override { return true; }

    void GetPhase (int& degrees) override { degrees = 0; }
    juce::String GetPhaseCalibratedWith() override { return kNoPartner; }
    void SetPhaseCalibratedWith (juce::String) override {}

    void GetLfeSettings (int& channel, int& hz, bool& plus10dB, bool& redirect, int& redirectChannel) override;
    // Stores the LFE settings (there is no send-only form) and, online, sends
    // the LFE routing and the fixed LFE crossover. The crossover argument and
    // the redirect channel are kept but not sent.
    void SetLfeSettings (int channel, int hz, bool plus10dB, bool redirect, int redirectChannel) override;

    bool ImportOptimizerText (juce::InputStream&) override { return false; }
    bool ImportFilterGroups (juce::InputStream&) override { return false; }
    bool ImportOptimizerJson (juce::var) override { return false; }

    // The interface adds no latency worth reporting; the value stays as given.
    bool GetSystemLatency (double&) override { return true; }
    bool StoreSettingsWithLevelOffset (float unused, float offsetDb) override;
    bool StoreSettings() override;
    bool StoreDefaults() override;
    bool SendReset() override { return false; }
    // The power-saving delay, then the store request; the sensitivity is
    // not the interface's.
    bool SetQVZ (int delay, int sensitivity) override;
    bool GetQVZ (int&, int&) override { return false; }
    bool SetLEDDisable (int) override { return false; }
    bool ReservedSlot() override { return false; }
    bool SetStartupLevel (double) override { return false; }
    bool SetOptionalGain (float, bool) override { return false; }
    bool GetOptionalGain (float&) override { return false; }
    bool SetReferenceSignal (bool) override { return false; }

private:
    // Sends [a 40 00 02 00 low] and [a 40 01 02 00 lfe], the LFE channel
    // split off into the second request.
    void SendChannels (int code1, int code2, int code3, int code4);
    // Sends [a 40 00 00 00 00] and [a 40 01 00 00 00].
    void SendClearing();
    void SendRouting (uint8_t link, uint8_t mode, uint8_t mask);

    int crossoverWord = 0;
    bool lfePlus10dB = false;
    bool lfeRedirect = false;
    int lfeChannel = kLfeChannel4B;
    int lfeRedirectChannel = 0;
    int lfeCrossoverWord = 0;
    Gen2Requests requests { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AesEbuDev)
};
