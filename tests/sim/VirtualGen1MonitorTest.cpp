// The simulated generation-1 monitor: its flash behaves as flash, its restart
// takes it off the bus and back through discovery, and its settings memory
// lives in the flash.
#include "sim/SimulatedScenario.h"
#include "sim/VirtualGen1Monitor.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

namespace
{

// Drives a simulated generation-1 monitor with raw request frames and compares the reply status,
// reply data, flash contents and settings with expected values. Request leaves its reply in the
// shared message, where ReplyData finds it, so ReplyData belongs directly after the Request it is
// about. Flash looks at the device's array without using the bus. The last test does without the
// fixture and builds its devices from scenario text.
constexpr uint8_t kAddress = 0x06;
constexpr uint32_t kSerial = 1051600;

class VirtualGen1Device : public ::testing::Test
{
protected:
    SimBus bus;
    VirtualGen1Monitor* device = nullptr;
    KNetMessage message;

    void SetUp() override
    {
        ASSERT_TRUE (bus.OpenLink());
        VirtualLoudspeaker::Identity id;
        id.serial = kSerial;
        id.model = "K211A";
        id.type = "2";
        id.hardwareVersion = "0008";
        id.microVersion = "0300";
        id.dspVersion = "0300";
        device = &bus.network.Add<VirtualGen1Monitor> (id);
        device->SetBusAddress (kAddress);
    }

    // [a ...]; the reply status, 0 when nothing came back.
    int Request (const std::vector<uint8_t>& bytes)
    {
        SimBus::Build (message, bytes);
        bus.engine->Transact (message);
        return message.response.length == 0 ? 0 : message.ResponseStatus();
    }

    // Five bytes of a response are not data, and two of those come first: a nine-byte response
    // yields the four bytes from offset 2. A response with no data yields an empty string.
    std::string ReplyData()
    {
        const int dataBytes = message.response.length - 5;
        if (dataBytes <= 0)
            return {};
        return ToHex (std::vector<uint8_t> (message.response.data.begin() + 2, message.response.data.begin() + 2 + dataBytes));
    }

    // Hex text of count bytes from address; the caller keeps the range inside the flash, as
    // nothing is checked here.
    std::string Flash (int address, int count)
    {
        const auto& f = device->GetFlash();
        return ToHex (std::vector<uint8_t> (f.begin() + address, f.begin() + address + count));
    }
};

TEST_F (VirtualGen1Device, WritesOnlyClearBitsUntilTheSectorIsErased)
{
    device->SetFlashBytes (0x4200, { 0xF0, 0x0F, 0xFF });
    EXPECT_EQ (Request ({ kAddress, 0x15, 0x06, 0x00, 0x42, 0x00, 0x3C, 0x3C, 0x12 }), 0x09);
    // Each result is the old byte ANDed with the new one: F0 & 3C = 30, 0F & 3C = 0C, FF & 12 =
    // 12.
    EXPECT_EQ (Flash (0x4200, 3), "30 0C 12");
    // Two of the three bytes were not erased, yet the count is 1: it goes up per write request,
    // not per byte.
    EXPECT_EQ (device->GetWritesOverUnerasedBytes(), 1);

    EXPECT_EQ (Request ({ kAddress, 0x15, 0x30, 0x00, 0x42, 0x00 }), 0x09);
    EXPECT_EQ (Flash (0x4200, 3), "FF FF FF");
    EXPECT_EQ (Request ({ kAddress, 0x15, 0x06, 0x00, 0x42, 0x01, 0x7D, 0x7E }), 0x09);
    EXPECT_EQ (Request ({ kAddress, 0x07, 0x00, 0x42, 0x00, 0x04 }), 0x09);
    // The read starts one byte before the written pair and ends one after it, so the FF at both
    // ends shows that the neighbours stayed erased.
    EXPECT_EQ (ReplyData(), "FF 7D 7E FF");
    EXPECT_EQ (device->GetWritesOverUnerasedBytes(), 1);
}

TEST_F (VirtualGen1Device, EraseTakesWholeSectorsOnly)
{
    device->FillFlash (3);
    // The bytes on either side of the sector, which is 512 bytes long and runs from 0x5200 to
    // 0x53FF.
    const auto before = Flash (0x51FF, 1) + Flash (0x5400, 1);
    EXPECT_EQ (Request ({ kAddress, 0x15, 0x30, 0x00, 0x52, 0x00 }), 0x09);
    EXPECT_EQ (Flash (0x5200, 512), ToHex (std::vector<uint8_t> (512, 0xFF)));
    EXPECT_EQ (Flash (0x51FF, 1) + Flash (0x5400, 1), before);

    struct Row
    {
        std::vector<uint8_t> request;
    };
    // The flash ends at 0x7FFF. Two data bytes written there run over by one, and 0x20 bytes read
    // from 0x7FF0 would reach 0x800F. The last row asks for zero bytes.
    for (const auto& r : { Row { { kAddress, 0x15, 0x30, 0x00, 0x52, 0x10 } },     // not a sector start
                           Row { { kAddress, 0x15, 0x30, 0x00, 0x80, 0x00 } },     // past the flash
                           Row { { kAddress, 0x15, 0x06, 0x00, 0x7F, 0xFF, 1, 2 } },
                           Row { { kAddress, 0x15, 0x06, 0x00, 0x40, 0x00 } },      // no data
                           Row { { kAddress, 0x07, 0x00, 0x7F, 0xF0, 0x20 } },
                           Row { { kAddress, 0x07, 0x00, 0x40, 0x00, 0x00 } } })
        EXPECT_EQ (Request (r.request), 0x0A) << ToHex (r.request);
}

TEST_F (VirtualGen1Device, RestartInstallsTheStagedProgramAndComesBackThroughDiscovery)
{
    device->SetFlashBytes (0x4000, { 0x11, 0x22, 0x33 });
    device->SetFlashBytes (0x7BFE, { 0x44, 0x55 });
    device->restartMs = 2000.0;
    EXPECT_EQ (Request ({ kAddress, 0x32 }), 0) << "no answer while it restarts";
    // The staged program moves down by 0x4000, so 0x7BFE lands at 0x3BFE; the second pair checks
    // the far end of the copy.
    EXPECT_EQ (Flash (0x0000, 3), "11 22 33");
    EXPECT_EQ (Flash (0x3BFE, 2), "44 55");
    EXPECT_EQ (device->GetBusAddress(), 0);
    EXPECT_EQ (device->GetRestarts(), 1);

    bus.engine->AssignAddresses();
    EXPECT_EQ (bus.engine->GetAddressTableEntry (2), 0u) << "deaf while restarting";
    // Simulated time, so the test does not wait; the step equals restartMs.
    bus.clock.Advance (2000.0);
    EXPECT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (bus.engine->GetAddressTableEntry (device->GetBusAddress()), kSerial);

    device->returnsAfterRestart = false;
    // The restart dropped kAddress, so the request goes to whatever address discovery has just
    // assigned.
    Request ({ device->GetBusAddress(), 0x32 });
    // Fifty times restartMs, so a restart that is merely slow cannot explain the failure below.
    bus.clock.Advance (100000.0);
    EXPECT_FALSE (bus.engine->AssignAddresses()) << "a loudspeaker that never comes back";
}

TEST_F (VirtualGen1Device, SettingsMemoryLivesInTheFlash)
{
    EXPECT_FALSE (device->Memory().has_value());
    Request ({ kAddress, 0x10, 0x01, 0x00, 0x40, 0x26, 0xE6 });
    Request ({ kAddress, 0x3B, 0x00, 0x50 });
    // Until this store the level and crossover are only live settings, and Memory has no value.
    EXPECT_EQ (Request ({ kAddress, 0x15, 0x17, 0x02 }), 0x09);
    ASSERT_TRUE (device->Memory().has_value());
    EXPECT_EQ (Flash (0x7600, 1), "55");
    EXPECT_EQ (device->Memory()->levelWord, 0x4026E6u);

    // Moves the live level away from the stored one; otherwise the reset would have nothing
    // visible to restore.
    Request ({ kAddress, 0x10, 0x01, 0x00, 0x7F, 0xFF, 0xFF });
    Request ({ kAddress, 0x17, 0x01 });
    EXPECT_EQ (device->Live().levelWord, 0x4026E6u) << "the reset brings the memory back";
    EXPECT_EQ (device->Live().crossoverHz, 0x50);

    // Without valid settings in the flash a reset plays the defaults.
    Request ({ kAddress, 0x15, 0x30, 0x00, 0x76, 0x00 });
    // The erase above wiped the sector at 0x7600, where the 55 stood, so this reset finds no
    // settings to load.
    Request ({ kAddress, 0x17, 0x01 });
    EXPECT_EQ (device->Live().levelWord, 0x7FFFFFu);
}

TEST_F (VirtualGen1Device, BarcodeWrittenIsTheBarcodeRead)
{
    EXPECT_EQ (Request ({ kAddress, 0x15, 0x19, 0x00, 'K', '2', '1', '1', 0x00 }), 0x09);
    EXPECT_EQ (Request ({ kAddress, 0x19, 0x01 }), 0x09);
    // Only the four characters come back, without the closing zero that was written.
    EXPECT_EQ (ReplyData(), "4B 32 31 31");
    EXPECT_EQ (Request ({ kAddress, 0x1A }), 0x09);
    EXPECT_EQ (device->GetBoots(), 1);
}

TEST_F (VirtualGen1Device, AnswersRateReadsOnlyForItsFilters)
{
    EXPECT_EQ (Request ({ kAddress, 0x10, 0x86, 0x82 }), 0x09);
    // The reply repeats the two selector bytes, then gives the rate in four bytes, high byte
    // first: 0x0000BB80 is 48000.
    EXPECT_EQ (ReplyData(), "86 82 00 00 BB 80");
    EXPECT_EQ (Request ({ kAddress, 0x10, 0x87, 0x04 }), 0x09);
    EXPECT_EQ (Request ({ kAddress, 0x10, 0x87, 0x05 }), 0x0A) << "a two-way monitor has four notches";
    EXPECT_EQ (Request ({ kAddress, 0x10, 0x86, 0x03 }), 0x0A);
    EXPECT_EQ (Request ({ kAddress, 0x10, 0x82, 0x84 }), 0x09);
    EXPECT_EQ (ReplyData(), "00 3B 6A");
}

TEST (VirtualGen1MonitorScenario, GenerationOneModelTextsGetTheFamilyDevice)
{
    SimBus bus;
    const auto error = SimulatedScenario::LoadFromText (R"({ "loudspeakers": [
        { "model": "K212A", "type": "2", "serial": 1100001, "generation": 1 },
        { "model": "K222DF", "type": "3", "serial": 1100002 },
        { "model": "K203A", "serial": 1100003 } ] })", bus.network);
    ASSERT_EQ (error, "");
    int gen1 = 0;
    // Counts by actual class: K212A and K222DF must match, K203A must not. The K222DF entry names
    // no generation, so its model text alone has to decide.
    for (auto* d : bus.network.GetDevices())
        if (auto* m = dynamic_cast<VirtualGen1Monitor*> (d))
        {
            ++gen1;
            EXPECT_FALSE (m->IsGeneration2()) << "whatever the entry says";
        }
    EXPECT_EQ (gen1, 2);
    EXPECT_EQ (VirtualGen1Monitor::NotchCountOf ("K212A"), 4);
    EXPECT_EQ (VirtualGen1Monitor::NotchCountOf ("K222DF"), 6);
}

}
