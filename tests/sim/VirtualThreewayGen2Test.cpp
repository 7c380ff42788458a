// The simulated three-way generation-2 monitor: it keeps what it is sent,
// answers reads from what it holds, and what the microphone records follows
// its level, its 96 kHz filters and its delay.
#include "models/ThreewayGen2.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualAesEbuDev.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{

constexpr uint8_t kAddress = 0x09;
constexpr uint32_t kSerial = 3000105;

// Device and model meet only on the simulated bus: a test changes something through the model or a
// raw request, then looks at what the device holds or at what the microphone recorded.
class VirtualThreewayGen2Device : public ::testing::Test
{
protected:
    SimBus bus;
    // Stays null when the link does not open, but then the failed assertion in SetUp keeps the
    // test body from running.
    VirtualThreewayGen2* device = nullptr;
    ThreewayGen2 model;
    KNetMessage message;

    void SetUp() override
    {
        ASSERT_TRUE (bus.OpenLink());
        VirtualLoudspeaker::Identity id;
        id.serial = kSerial;
        id.model = "K208A";
        id.type = "3";
        device = &bus.network.Add<VirtualThreewayGen2> (id);
        device->SetBusAddress (kAddress);
        // Entered by hand in place of a scan, so that device, table and model agree on the address
        // before the first request.
        bus.engine->SetAddressTableEntry (kAddress, kSerial);
        model.SetEngine (bus.engine.get());
        model.SetSerial (kSerial);
        model.SetBusAddress (kAddress);
        bus.adapter.microphone.noiseDbFs = -110.0;
    }

    // Sends the bytes past the model. The reply stays in the shared message, so the next call
    // overwrites it.
    KNetMessage& Request (const std::vector<uint8_t>& bytes)
    {
        SimBus::Build (message, bytes);
        bus.engine->Transact (message);
        return message;
    }

    std::string ReplyData()
    {
        // Five bytes of the length are not data, and the data begins at the third stored byte. A
        // length of 31 gives the 26 bytes of the filter read below; 5 or less gives an empty text.
        const int dataBytes = message.response.length - 5;
        if (dataBytes <= 0)
            return {};
        return ToHex (std::vector<uint8_t> (message.response.data.begin() + 2, message.response.data.begin() + 2 + dataBytes));
    }

    double MeasuredPeak()
    {
        bus.engine->SetMasterVolume (0.0f);
        EXPECT_TRUE (model.SetOutputMode (false, false, false, false, true, false, false, false, false, 0, 0));
        double peak = 0, mean = 0;
        bus.engine->GetCaptureLevels (peak, mean);
        return peak;
    }
};

TEST_F (VirtualThreewayGen2Device, KeepsGroupDelayAndTheWooferCrossover)
{
    EXPECT_EQ (device->Live().groupDelayMode, 2);
    EXPECT_EQ (device->Live().extensionCrossoverHz, 1u);
    model.SetGroupDelayCompensation (1, false);
    // Three different bytes, so that a lost or swapped one shows.
    model.SetBassExtensionXO (0x012345, false);
    EXPECT_EQ (device->Live().groupDelayMode, 1);
    EXPECT_EQ (device->Live().extensionCrossoverHz, 0x012345u);
}

TEST_F (VirtualThreewayGen2Device, AnswersFilterReadsWithItsRate)
{
    float f = 1000, g = -6, q = 2;
    // Notch 15 lies in slot 15 + 4 = 19, which is the 0x13 of the read that follows and the last
    // slot there is.
    model.SetNotch (15, f, g, q, false);
    Request ({ kAddress, 0x10, 0x8E, 0x13 });
    ASSERT_TRUE (message.IsAccepted());
    // After the slot and 8E come four bytes of rate, high byte first: 0x00017700 = 96000. The
    // other 20 bytes are the five filter terms.
    EXPECT_EQ (ReplyData(), "13 8E 00 01 77 00 07 1E 7D 3F 65 AF F9 BF 10 53 77 3F 65 AF F9 3F 17 71 74 BF");
    Request ({ kAddress, 0x10, 0x8E, 0x14 });
    EXPECT_EQ (message.ResponseStatus(), 0x0A) << "there is no slot 20";
}

TEST_F (VirtualThreewayGen2Device, ResetBringsBackWhatTheMemoryHolds)
{
    model.SetGroupDelayCompensation (1, false);
    model.SetLevel (-8.0, false);
    ASSERT_TRUE (model.StoreSettings());
    // Moves the live values away from the stored ones. Mode 2 is also what a new device starts
    // with, so the 1 expected below can come only from the memory.
    model.SetGroupDelayCompensation (2, false);
    model.SetLevel (-20.0, false);

    Request ({ kAddress, 0x17, 0x01 });
    EXPECT_TRUE (message.IsAccepted());
    EXPECT_EQ (device->GetResets(), 1);
    EXPECT_EQ (device->Live().groupDelayMode, 1);
    EXPECT_NEAR (device->LevelDb(), -8.0, 0.001);
}

TEST_F (VirtualThreewayGen2Device, StatusCarriesTheSwitch)
{
    device->storedSettingsSwitch = true;
    EXPECT_TRUE (model.IsStoredSwitchOn());
    // The switch itself stays on: a refused status request has to read as off.
    device->RefuseRequests (0x55);
    EXPECT_FALSE (model.IsStoredSwitchOn());
}

struct Change
{
    // Becomes the end of the test's name, so it has to be unique and free of spaces.
    const char* name;
    std::function<void (ThreewayGen2&)> apply;
    double expectedDb;
    double toleranceDb;
};

// Adds only the parameter interface, since the fixture is already a Test and TestWithParam would
// bring in a second one.
class ThreewayHeardChanges : public VirtualThreewayGen2Device, public ::testing::WithParamInterface<Change> {};

TEST_P (ThreewayHeardChanges, MoveTheMeasuredPeak)
{
    // Only the difference of two recordings counts, so the fixed level of the signal path drops
    // out.
    const double before = MeasuredPeak();
    GetParam().apply (model);
    EXPECT_NEAR (MeasuredPeak() - before, GetParam().expectedDb, GetParam().toleranceDb);
}

INSTANTIATE_TEST_SUITE_P (
    VirtualThreewayGen2, ThreewayHeardChanges,
    ::testing::Values (
        Change { "LevelDown10", [] (ThreewayGen2& m) { m.SetLevel (-10.0, false); }, -10.0, 0.3 },
        Change { "NotchBoost", [] (ThreewayGen2& m) { float f = 1000, g = 6, q = 1; m.SetNotch (0, f, g, q, false); }, 6.0, 0.6 },
        Change { "ShelvesCutEverywhere",
                 [] (ThreewayGen2& m) {
                     // Both shelves meet at 1 kHz, one cutting below it and one above, so the peak
                     // falls by about 6 dB wherever it lies. One shelf alone would leave the peak
                     // standing on the other side.
                     float f = 1000, g = -6;
                     m.SetLowShelf (0, f, g, false);
                     g = -6;
                     m.SetHighShelf (0, f, g, false);
                 },
                 -6.0, 1.0 },
        Change { "FlatNotchChangesNothing", [] (ThreewayGen2& m) { float f = 1000, g = 0, q = 1; m.SetNotch (0, f, g, q, false); }, 0.0, 0.1 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (VirtualThreewayGen2Device, FiltersAreHeardAtTheirOwnFrequency)
{
    // A narrow cut at 1 kHz written for 96 kHz is heard at 1 kHz: the
    // response the monitor holds has its dip there, not at 2 kHz.
    float f = 1000, g = -12, q = 4;
    model.SetNotch (3, f, g, q, false);
    EXPECT_NEAR (device->FilterResponseDb (1000.0), -12.0, 0.1);
    // The 0.6 dB leave room for the skirt of the cut, which still takes a few tenths of a dB an
    // octave away.
    EXPECT_NEAR (device->FilterResponseDb (2000.0), 0.0, 0.6);
}

// ---- scenario files ---------------------------------------------------------------------------------

TEST (VirtualGen2FamiliesScenario, ModelTextsBecomeTheirFamilyDevices)
{
    // K205A and K205B share type 3 but must become different devices, so the type alone cannot
    // decide the family.
    SimBus bus;
    ASSERT_EQ (SimulatedScenario::LoadFromText (R"({ "loudspeakers": [
        { "model": "K205B", "type": "3", "serial": 3000101 }, { "model": "K206A", "type": "3", "serial": 3000102 },
        { "model": "K207A", "type": "3", "serial": 3000103 }, { "model": "K208A", "type": "3", "serial": 3000104 },
        { "model": "K236A", "type": "4", "serial": 3600101 }, { "model": "K237A", "type": "4", "serial": 3600102 },
        { "model": "K240A", "type": "9", "serial": 4000101 }, { "model": "K205A", "type": "3", "serial": 3000105 } ] })",
                                                bus.network), "");

    std::map<std::string, std::string> kinds;
    for (auto* d : bus.network.GetDevices())
    {
        auto* speaker = dynamic_cast<VirtualLoudspeaker*> (d);
        if (speaker == nullptr)
            continue;
        const char* kind = dynamic_cast<VirtualThreewayGen2*> (d) != nullptr       ? "three-way"
                           : dynamic_cast<VirtualWooferExtensionGen2*> (d) != nullptr ? "woofer system"
                           : dynamic_cast<VirtualAesEbuDev*> (d) != nullptr            ? "AES/EBU"
                                                                                       : "plain";
        kinds[speaker->GetIdentity().model] = kind;
    }
    // Comparing the whole map also catches a loudspeaker that is missing or one too many.
    EXPECT_EQ (kinds, (std::map<std::string, std::string> { { "K205B", "three-way" }, { "K206A", "three-way" },
                                                           { "K207A", "three-way" }, { "K208A", "three-way" },
                                                           { "K236A", "woofer system" }, { "K237A", "woofer system" },
                                                           { "K240A", "AES/EBU" }, { "K205A", "plain" } }));

    // Found, addressed and driven like any loudspeaker.
    ASSERT_EQ (bus.engine->CheckAdapter(), 4);
    ASSERT_TRUE (bus.engine->ScanNetwork());
    int address = 0;
    // No address was set by hand here, so the one that belongs to the serial is looked up in the
    // table after the scan. 0 stands for not found.
    for (int a = 2; a <= 124; ++a)
        if (bus.engine->GetAddressTableEntry (a) == 3000103)
            address = a;
    ASSERT_NE (address, 0);
    ThreewayGen2 model;
    model.SetEngine (bus.engine.get());
    model.SetSerial (3000103);
    model.SetBusAddress (address);
    EXPECT_TRUE (model.SetGroupDelayCompensation (1, false));
}

} // namespace
