// The simulated AES/EBU interface: what it keeps of the routing it is sent.
#include "models/AesEbuDev.h"
#include "sim/VirtualAesEbuDev.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

namespace
{

// Sends raw request frames over a simulated bus to one virtual AES/EBU device and checks what the
// device has recorded. SetUp gives each fixture test a fresh bus with the link open and the device
// already addressed, so requests reach it without a network scan. Request builds a frame in the
// shared message and transacts it; the status is then read from that message and the resulting
// state from the device.
constexpr uint8_t kAddress = 0x0B;
constexpr uint32_t kSerial = 4000105;

class VirtualAesDevice : public ::testing::Test
{
protected:
    SimBus bus;
    VirtualAesEbuDev* device = nullptr;
    KNetMessage message;

    void SetUp() override
    {
        ASSERT_TRUE (bus.OpenLink());
        VirtualLoudspeaker::Identity id;
        id.serial = kSerial;
        id.model = "K240A";
        id.type = "9";
        device = &bus.network.Add<VirtualAesEbuDev> (id);
        device->SetBusAddress (kAddress);
    }

    // Returns the fixture's own message, so the next call overwrites the reply: check one before
    // sending another.
    KNetMessage& Request (const std::vector<uint8_t>& bytes)
    {
        SimBus::Build (message, bytes);
        bus.engine->Transact (message);
        return message;
    }
};

TEST_F (VirtualAesDevice, KeepsTheLinkAndItsLfeChannel)
{
    EXPECT_TRUE (device->IsLinkCleared());
    // The byte after 0x40 picks the link. The last byte of link 0x00 ends up in SummedChannels,
    // that of link 0x01 in LfeChannels.
    EXPECT_TRUE (Request ({ kAddress, 0x40, 0x00, 0x02, 0x00, 0x43 }).IsAccepted());
    EXPECT_TRUE (Request ({ kAddress, 0x40, 0x01, 0x02, 0x00, 0x80 }).IsAccepted());
    EXPECT_EQ (device->SummedChannels(), 0x43);
    EXPECT_EQ (device->LfeChannels(), 0x80);
    EXPECT_FALSE (device->IsLinkCleared());

    Request ({ kAddress, 0x40, 0x00, 0x00, 0x00, 0x00 });
    Request ({ kAddress, 0x40, 0x01, 0x00, 0x00, 0x00 });
    EXPECT_TRUE (device->IsLinkCleared());
    EXPECT_EQ (device->SummedChannels(), 0);
    EXPECT_EQ (device->GetRoutingRequests(), 4);

    EXPECT_EQ (Request ({ kAddress, 0x40, 0x02, 0x02, 0x00, 0x01 }).ResponseStatus(), 0x0A) << "there is no third link";
    EXPECT_EQ (Request ({ kAddress, 0x40, 0x00, 0x02, 0x01 }).ResponseStatus(), 0x0A) << "a request cut short";
}

TEST_F (VirtualAesDevice, StoreKeepsTheRoutingInMemory)
{
    Request ({ kAddress, 0x11, 0x02, 0x08 });
    Request ({ kAddress, 0x10, 0x03, 0x04, 0x00, 0x00, 0x78 });
    Request ({ kAddress, 0x3A, 0x01, 0x00, 0x00, 0x00, 0x3C });
    // Read before the store, to show that the three requests above leave the memory alone.
    EXPECT_EQ (device->Memory().lfeRoutingMode, 0);
    EXPECT_TRUE (Request ({ kAddress, 0x15, 0x33, 0x00 }).IsAccepted());
    EXPECT_EQ (device->GetStores(), 1);
    EXPECT_EQ (device->Memory().lfeRoutingMode, 2);
    EXPECT_EQ (device->Memory().lfeRoutingChannels, 0x08);
    // 0x78 is 120 Hz; below, 0x3C is a delay of 60.
    EXPECT_EQ (device->Memory().lfeCrossoverHz, 120u);
    EXPECT_EQ (device->Memory().qvzDelay, 60);
}

TEST_F (VirtualAesDevice, IsFoundAndIdentifiedLikeEveryDevice)
{
    device->SetBusAddress (0);
    ASSERT_EQ (bus.engine->CheckAdapter(), 4);
    ASSERT_TRUE (bus.engine->ScanNetwork());
    EXPECT_NE (device->GetBusAddress(), 0);
}

} // namespace
