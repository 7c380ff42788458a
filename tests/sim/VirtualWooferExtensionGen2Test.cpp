// The simulated woofer system: slots, both banks, memory and what the
// microphone hears of it.
#include "models/WooferExtensionGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

namespace
{

constexpr uint8_t kAddress = 0x0A;
constexpr uint32_t kSerial = 3600105;

class VirtualWooferDevice : public ::testing::Test
{
protected:
    SimBus bus;
    VirtualWooferExtensionGen2* device = nullptr;
    WooferExtensionGen2 model;
    // Holds the last request together with its reply, which the tests read after Request returns.
    KNetMessage message;

    void SetUp() override
    {
        ASSERT_TRUE (bus.OpenLink());
        VirtualLoudspeaker::Identity id;
        id.serial = kSerial;
        id.model = "K237A";
        id.type = "4";
        device = &bus.network.Add<VirtualWooferExtensionGen2> (id);
        device->SetBusAddress (kAddress);
        bus.engine->SetAddressTableEntry (kAddress, kSerial);
        model.SetEngine (bus.engine.get());
        model.SetSerial (kSerial);
        model.SetBusAddress (kAddress);
        bus.adapter.microphone.noiseDbFs = -110.0;
    }

    KNetMessage& Request (const std::vector<uint8_t>& bytes)
    {
        SimBus::Build (message, bytes);
        bus.engine->Transact (message);
        return message;
    }

    double MeasuredPeak()
    {
        // Records with the bypass off, so level and filters both count in the peak.
        EXPECT_TRUE (model.PrepareMeasurement (0.0f, 0.0, false, false));
        double peak = 0, mean = 0;
        bus.engine->GetCaptureLevels (peak, mean);
        return peak;
    }
};

TEST_F (VirtualWooferDevice, KeepsSlotsAndBothBanksApart)
{
    model.SendAllSettings();
    EXPECT_EQ (device->GetFilterWrites(), 4 + 12 + 6);
    // A bank ends at entry 19, so 40 writes fill the 20 entries of both.
    EXPECT_EQ (device->GetBankWrites(), 40);
    EXPECT_FALSE (device->BwEntry (16).IsFlat()) << "the default extension's gain section";
    EXPECT_FALSE (device->FwEntry (14).IsFlat());
    // Entry 16 is in use in one bank only. It must stay flat in the other bank and in the slots,
    // or the three stores would share memory.
    EXPECT_TRUE (device->FwEntry (16).IsFlat());
    EXPECT_TRUE (device->Slot (16).IsFlat());
}

TEST_F (VirtualWooferDevice, RefusesWritesOfTheWrongLengthOrPlace)
{
    // A bank write with the slot write's closing 00, and one past the bank.
    std::vector<uint8_t> bank { kAddress, 0x10, 0x11, 0x03, 0, 0, 0x80, 0x3F };
    // The first term is 1.0 and these 16 zero bytes are the other four, which makes 24 bytes in
    // all. The 00 added next makes it 25, the length of a slot write.
    bank.resize (bank.size() + 16, 0);
    bank.push_back (0x00);
    EXPECT_EQ (Request (bank).ResponseStatus(), 0x0A);
    bank.pop_back();
    bank[3] = 20;
    EXPECT_EQ (Request (bank).ResponseStatus(), 0x0A);
    bank[3] = 19;
    EXPECT_TRUE (Request (bank).IsAccepted());
    // Of the three bank writes only the last was taken, and the refused ones are not counted.
    EXPECT_EQ (device->GetBankWrites(), 1);

    std::vector<uint8_t> slot { kAddress, 0x10, 0x0E, 26, 0, 0, 0x80, 0x3F };
    // Four zero terms and the closing 00 that a slot write needs, unlike a bank write.
    slot.resize (slot.size() + 17, 0);
    EXPECT_EQ (Request (slot).ResponseStatus(), 0x0A);
    // Slots end at 25, further than the banks.
    slot[3] = 25;
    EXPECT_TRUE (Request (slot).IsAccepted());
}

TEST_F (VirtualWooferDevice, MemoryKeepsTheBanks)
{
    model.SetBassExtensionMode (4, false);
    ASSERT_TRUE (model.StoreSettings());
    model.SetBassExtensionMode (0, false);
    // Mode 0 has emptied the entry that mode 4 filled, so only the memory can fill it again.
    EXPECT_TRUE (device->BwEntry (2).IsFlat());
    Request ({ kAddress, 0x17, 0x01 });
    EXPECT_FALSE (device->BwEntry (2).IsFlat());
    EXPECT_EQ (device->GetResets(), 1);
}

TEST_F (VirtualWooferDevice, StatusCarriesTheSwitchInBitTwo)
{
    device->storedSettingsSwitch = true;
    Request ({ kAddress, 0x55, 0x84 });
    ASSERT_TRUE (message.IsAccepted());
    // The fourth data byte, as two bytes come before the data. Bit two, counted from zero, is
    // 0x04.
    EXPECT_EQ (message.response.data[5], 0x04);
}

TEST_F (VirtualWooferDevice, MeasurementFollowsLevelAndNotches)
{
    const double flat = MeasuredPeak();
    model.SetLevel (-10.0, false);
    EXPECT_NEAR (MeasuredPeak() - flat, -10.0, 0.3);
    float f = 1000, g = 6, q = 1;
    model.SetNotch (0, f, g, q, false);
    // Measured against the first recording, so both changes count: -10 + 6 = -4 dB.
    EXPECT_NEAR (MeasuredPeak() - flat, -4.0, 0.6);
}

} // namespace
