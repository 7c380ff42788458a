// The simulated two-way generation-2 loudspeaker: it keeps what it is sent,
// answers reads from what it holds, and what the microphone records follows
// its level, filters and delay.
#include "models/TwowayGen2.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr uint8_t kAddress = 0x07;
constexpr uint32_t kSerial = 2000103;
// Counted in buffer values, not in samples: Onset takes every second value, so this skips 5025 of
// its steps.
constexpr int kLeadInValues = 10050;

// Joins a device and a model of the same serial and address on one bus. Settings go in through the
// model, and the device's own state or the recording shows what arrived.
class VirtualTwowayGen2Device : public ::testing::Test
{
protected:
    SimBus bus;
    VirtualTwowayGen2* device = nullptr;
    TwowayGen2 model;

    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so no test runs with a
        // null device.
        ASSERT_TRUE (bus.OpenLink());
        VirtualLoudspeaker::Identity id;
        id.serial = kSerial;
        id.model = "K202A";
        device = &bus.network.Add<VirtualTwowayGen2> (id);
        device->SetBusAddress (kAddress);
        bus.engine->SetAddressTableEntry (kAddress, kSerial);
        model.SetEngine (bus.engine.get());
        model.SetSerial (kSerial);
        model.SetBusAddress (kAddress);
        bus.adapter.microphone.noiseDbFs = -110.0;
    }

    // [a ...] with the reply left in message.
    KNetMessage& Request (const std::vector<uint8_t>& bytes)
    {
        SimBus::Build (message, bytes);
        bus.engine->Transact (message);
        return message;
    }

    std::string ReplyData()
    {
        // The length counts five bytes that are not data, and two of them lie in front of it in
        // the buffer. The status reply of 12 data bytes therefore has a length of 17.
        const int dataBytes = message.response.length - 5;
        if (dataBytes <= 0)
            return {};
        return ToHex (std::vector<uint8_t> (message.response.data.begin() + 2, message.response.data.begin() + 2 + dataBytes));
    }

    double MeasuredPeak()
    {
        // The third argument is the bypass, off here, so the recording includes the level and
        // filters the device holds.
        EXPECT_TRUE (model.PrepareMeasurement (0.0f, 0.0, false, false));
        // A peak means something only when enough was recorded, so a capture that stopped short
        // fails here and not as an odd level later.
        EXPECT_GT (bus.engine->GetCaptureSampleCount(), UsbAdapterLink::kCapturePassMark);
        double peak = 0, mean = 0;
        bus.engine->GetCaptureLevels (peak, mean);
        return peak;
    }

    // Finds where the sound begins in the last recording, in samples after the lead-in, or -1 when
    // all is silent. A first non-zero value at index 11010 gives (11010 - 10050) / 2 = 480. It
    // needs a recording made before and noise low enough to be stored as zero.
    int Onset()
    {
        const auto* link = bus.engine->GetLink();
        const int16_t* buffer = link->GetCaptureBuffer();
        for (int i = kLeadInValues; i < link->GetCaptureIndex(); i += 2)
            if (buffer[i] != 0)
                return (i - kLeadInValues) / 2;
        return -1;
    }

    KNetMessage message;
};

// ---- keeping and answering -------------------------------------------------------------------

TEST_F (VirtualTwowayGen2Device, FilterReadAnswersWithTheTermsItHolds)
{
    float f = 1000, g = -6, q = 2;
    model.SetNotch (2, f, g, q, false);
    // The rate is a field of its own in the reply: 48000 is 0x0000BB80, sent high byte first as 00
    // 00 BB 80. The read asks for slot 6 because notch 2 lies four slots further on.
    device->reportedSampleRate = 48000;

    Request ({ kAddress, 0x10, 0x8E, 0x06 });
    ASSERT_TRUE (message.IsAccepted());
    EXPECT_EQ (ReplyData(), "06 8E 00 00 BB 80 97 5F 7A 3F 5E A0 F2 BF 11 11 6F 3F 5E A0 F2 3F A9 70 69 BF");
    EXPECT_EQ (device->GetFilterReads(), 1);

    Request ({ kAddress, 0x10, 0x8E, 0x14 });
    EXPECT_EQ (message.ResponseStatus(), 0x0A) << "there is no slot 20";
}

TEST_F (VirtualTwowayGen2Device, ReadsTheNotchBackFromItsTerms)
{
    float f = 2500, g = -4.5f, q = 7;
    model.SetNotch (9, f, g, q, false);
    // The device holds only filter terms, so frequency, gain and Q are worked back from them. The
    // tolerances allow for what that loses.
    const auto n = device->NotchAt (9);
    // A flat notch has no frequency or Q to compare, so the test ends here.
    ASSERT_FALSE (n.flat);
    EXPECT_NEAR (n.frequency, 2500.0, 1.0);
    EXPECT_NEAR (n.gainDb, -4.5, 0.01);
    EXPECT_NEAR (n.q, 7.0, 0.05);
    // The neighbouring notch must be untouched, which a slot number off by one would break.
    EXPECT_TRUE (device->NotchAt (8).flat);
    EXPECT_NEAR (device->FilterResponseDb (2500.0), -4.5, 0.05);
    EXPECT_NEAR (device->FilterResponseDb (100.0), 0.0, 0.05);
}

TEST_F (VirtualTwowayGen2Device, ResetBringsBackWhatTheMemoryHolds)
{
    model.SetLevel (-8.0, false);
    float f = 500, g = -3, q = 1;
    model.SetNotch (0, f, g, q, false);
    ASSERT_TRUE (model.StoreSettings());
    EXPECT_EQ (device->GetStores(), 1);

    model.SetLevel (-20.0, false);
    g = -9;
    model.SetNotch (0, f, g, q, false);
    // Shows that the live level did change, so the -8 dB after the reset must come from the
    // memory.
    EXPECT_NEAR (device->LevelDb(), -20.0, 0.001);

    Request ({ kAddress, 0x17, 0x01 });
    EXPECT_TRUE (message.IsAccepted());
    EXPECT_EQ (device->GetResets(), 1);
    EXPECT_NEAR (device->LevelDb(), -8.0, 0.001);
    EXPECT_NEAR (device->NotchAt (0).gainDb, -3.0, 0.01);
}

TEST_F (VirtualTwowayGen2Device, StatusCarriesTheSwitchAndTheValue)
{
    device->storedSettingsSwitch = true;
    device->statusValueTenths = 0x2A;
    Request ({ kAddress, 0x55, 0x84 });
    EXPECT_TRUE (message.IsAccepted());
    // The fourth byte is the switch and the last one the value, 0x2A or 42 tenths.
    EXPECT_EQ (ReplyData(), "00 00 00 01 00 00 00 00 00 00 00 2A");
}

TEST_F (VirtualTwowayGen2Device, RefusesWhatATestAsksItTo)
{
    // Refuses only the filter write, command 0x10 with 0x0E. The delay travels as a different
    // request and still gets through.
    device->RefuseRequests (0x10, 0x0E);
    float f = 1000, g = -6, q = 2;
    model.SetNotch (2, f, g, q, false);
    // A refused write is not counted, so the count tells what the device took and not what was
    // sent.
    EXPECT_EQ (device->GetFilterWrites(), 0);
    EXPECT_TRUE (model.SetDelay (3.0, false)) << "other settings still taken";

    device->AcceptAllRequests();
    model.SetNotch (2, f, g, q, false);
    EXPECT_EQ (device->GetFilterWrites(), 1);
}

TEST_F (VirtualTwowayGen2Device, CountsFiltersItCouldNotPlay)
{
    // b0 = 1, -a2 = -1.5: poles outside the unit circle.
    Request ({ kAddress, 0x10, 0x0E, 0x05, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xC0, 0xBF, 0x00 });
    EXPECT_TRUE (message.IsAccepted());
    // With no -a1 term the poles solve z * z = -1.5, which puts them 1.22 from the centre. The
    // device accepts and keeps such a filter but counts it, so a test can see that it was sent.
    EXPECT_EQ (device->GetUnplayableFilterWrites(), 1);
    EXPECT_FALSE (device->Slot (5).IsStable());
}

// ---- what the microphone hears -------------------------------------------------------------------

struct Change
{
    const char* name;
    std::function<void (TwowayGen2&)> apply;
    // The peak after the change minus the peak before it.
    double expectedDb;
    double toleranceDb;
};

class HeardChanges : public VirtualTwowayGen2Device, public ::testing::WithParamInterface<Change> {};

TEST_P (HeardChanges, MoveTheMeasuredPeak)
{
    const double before = MeasuredPeak();
    GetParam().apply (model);
    EXPECT_NEAR (MeasuredPeak() - before, GetParam().expectedDb, GetParam().toleranceDb);
}

// Each case runs on a fresh fixture, so changes do not add up. In GroupOffsetAndLevel two calls of
// -4 dB, with the last flag off and then on, must be heard as -4 and not -8.
INSTANTIATE_TEST_SUITE_P (
    VirtualTwowayGen2, HeardChanges,
    ::testing::Values (
        Change { "LevelDown10", [] (TwowayGen2& m) { m.SetLevel (-10.0, false); }, -10.0, 0.3 },
        Change { "GroupOffsetAndLevel", [] (TwowayGen2& m) { m.SetLevel (-4.0, false); m.SetLevel (-4.0, true); }, -4.0, 0.3 },
        Change { "NotchBoost", [] (TwowayGen2& m) { float f = 1000, g = 6, q = 1; m.SetNotch (0, f, g, q, false); }, 6.0, 0.6 },
        Change { "ShelvesCutBelowAndAbove",
                 [] (TwowayGen2& m) {
                     float f = 1000, g = -6;
                     m.SetLowShelf (0, f, g, false);
                     // Set again so that the second shelf starts from -6 whatever the first call
                     // left in the variable.
                     g = -6;
                     m.SetHighShelf (0, f, g, false);
                 },
                 -6.0, 1.0 },
        Change { "LowShelfCutLeavesTheUpperBand", [] (TwowayGen2& m) { float f = 100, g = -6; m.SetLowShelf (0, f, g, false); }, 0.0, 0.3 },
        Change { "FlatNotchChangesNothing", [] (TwowayGen2& m) { float f = 1000, g = 0, q = 1; m.SetNotch (0, f, g, q, false); }, 0.0, 0.1 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (VirtualTwowayGen2Device, BypassedMeasurementHearsNoCalibration)
{
    const double flat = MeasuredPeak();
    model.SetLevel (-10.0, false);
    float f = 1000, g = 6, q = 1;
    model.SetNotch (0, f, g, q, false);

    EXPECT_TRUE (model.PrepareMeasurement (0.0f, 0.0, true, false));
    // Read directly, because MeasuredPeak would record again without the bypass.
    double peak = 0, mean = 0;
    bus.engine->GetCaptureLevels (peak, mean);
    EXPECT_NEAR (peak, flat, 0.3);

    model.SendAllSettings();
    EXPECT_NEAR (MeasuredPeak(), flat - 4.0, 0.6) << "calibration back: -10 dB level, +6 dB boost";
}

TEST_F (VirtualTwowayGen2Device, HeldDelayArrivesLater)
{
    // One step of a 16-bit sample is about -90 dB of full scale. Noise this far below it is stored
    // as zero, so the first non-zero value is the signal.
    bus.adapter.microphone.noiseDbFs = -200.0;
    MeasuredPeak();
    const int onTime = Onset();
    model.SetDelay (10.0, false);
    MeasuredPeak();
    // 10 ms at 48 samples per ms are 480. Taking the difference removes the delay both recordings
    // share, and two silent ones would give 0 and fail.
    EXPECT_EQ (Onset() - onTime, 480);
}

// ---- scenario files ---------------------------------------------------------------------------

TEST (VirtualTwowayGen2Scenario, TwoWayModelsBecomeThisDeviceAndTakeTheirSettings)
{
    SimBus bus;
    ASSERT_EQ (SimulatedScenario::LoadFromText (R"({ "loudspeakers": [
        { "model": "K203A", "serial": 2000101 }, { "model": "K239", "serial": 2000102 },
        { "model": "K226A", "serial": 2500201, "type": "1" }, { "model": "K239C", "serial": 2000104 } ] })", bus.network), "");

    std::vector<VirtualTwowayGen2*> twoWay;
    int plain = 0;
    for (auto* d : bus.network.GetDevices())
    {
        // The narrower type is tried first, so that a two-way device is not counted as a plain
        // loudspeaker.
        if (auto* t = dynamic_cast<VirtualTwowayGen2*> (d))
            twoWay.push_back (t);
        else if (dynamic_cast<VirtualLoudspeaker*> (d) != nullptr)
            ++plain;
    }
    ASSERT_EQ (twoWay.size(), 2u);
    EXPECT_EQ (plain, 2);

    ASSERT_EQ (bus.engine->CheckAdapter(), 4);
    ASSERT_TRUE (bus.engine->ScanNetwork());
    int address = 0;
    for (int a = 2; a <= 124; ++a)
        if (bus.engine->GetAddressTableEntry (a) == 2000102)
            address = a;
    ASSERT_NE (address, 0);

    TwowayGen2 model;
    model.SetEngine (bus.engine.get());
    model.SetSerial (2000102);
    model.SetBusAddress (address);
    model.SetLevel (-12.0, false);
    float f = 320, g = -5, q = 3;
    model.SetNotch (4, f, g, q, false);
    model.SendAllSettings();

    auto* held = twoWay[1];
    // The index follows the network's device order, so the serial confirms that this is the one
    // the model addressed.
    ASSERT_EQ (held->GetSerial(), 2000102u);
    EXPECT_NEAR (held->LevelDb(), -12.0, 0.001);
    EXPECT_NEAR (held->NotchAt (4).frequency, 320.0, 0.5);
    EXPECT_NEAR (twoWay[0]->LevelDb(), 0.0, 1e-9) << "the other loudspeaker heard nothing of it";
}

} // namespace
