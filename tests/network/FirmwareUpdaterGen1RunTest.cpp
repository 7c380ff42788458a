// Whole generation-1 updates against the simulated loudspeaker: what goes
// out, what its flash holds afterwards, and that its stored settings survive
// every way the update can end.
#include "FirmwareUpdaterGen1TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// The requests of a run by kind: (command, first payload byte) -> count.
std::map<std::string, int> Kinds (const std::vector<KNetRequestFrame>& requests)
{
    std::map<std::string, int> kinds;
    for (const auto& r : requests)
    {
        std::vector<uint8_t> head { r.command };
        // For these two commands the first payload byte selects the operation, so it belongs to
        // the kind. For the others it is data, such as part of a flash address, and would split
        // one kind into many.
        if (r.command == 0x15 || r.command == 0x10)
            head.push_back (r.PayloadByte (0));
        ++kinds[ToHex (head)];
    }
    return kinds;
}

// Address, command and payload as text, without framing bytes. In the flash requests below, three
// address bytes follow the command or its operation byte, high byte first.
std::string Hex (const KNetRequestFrame& r)
{
    std::vector<uint8_t> bytes { r.address, r.command };
    bytes.insert (bytes.end(), r.payload.begin(), r.payload.end());
    return ToHex (bytes);
}

// The shown status texts, repeats of the wait folded into one.
std::vector<std::string> Shown (const RecordedProgress& progress)
{
    // Only neighbouring repeats are folded. A text that came back after a different one would
    // appear twice and fail the comparison.
    std::vector<std::string> shown;
    for (const auto& m : progress.messages)
        if (shown.empty() || shown.back() != m)
            shown.push_back (m);
    return shown;
}

TEST (FirmwareUpdaterGen1Run, WholeUpdateFlashesTheImageAndKeepsTheStoredSettings)
{
    Gen1UpdateBench bench;
    const auto settings = bench.device.Memory();
    // Without this check, the comparison after the run could pass with two empty results.
    ASSERT_TRUE (settings.has_value());

    EXPECT_TRUE (bench.Run());
    EXPECT_FALSE (bench.updater.HasFailed());
    EXPECT_EQ (bench.updater.GetStatusText(), "Update done.");

    // The flash: handler sector and both parts as the image has them, the
    // loudspeaker's marks, and the settings it had.
    const auto& flash = bench.device.GetFlash();
    const auto& image = bench.updater.GetFlashImage();
    // Runs over the microcontroller part and the handler sector, 0x0000 to 0x3DFF. Byte 0x0002 is
    // left out because the confirmation writes B7 there while the image has FF. A failed assertion
    // stops at the first difference instead of reporting thousands.
    for (int a = 0; a < 0x3E00; ++a)
    {
        if (a != 0x0002)
        {
            ASSERT_EQ (flash[(size_t) a], image[(size_t) a]) << std::hex << a;
        }
    }
    // The DSP part, without its last byte 0x7BFF, which holds the confirmation mark, and without
    // the settings area from 0x7600 to 0x79FF, which must hold the loudspeaker's own data and not
    // the image's.
    for (int a = 0x4000; a < 0x7BFF; ++a)
    {
        if (a < 0x7600 || a >= 0x7A00)
        {
            ASSERT_EQ (flash[(size_t) a], image[(size_t) a]) << std::hex << a;
        }
    }
    EXPECT_EQ (flash[0x0002], 0xB7);
    EXPECT_EQ (flash[0x7BFF], 0x55);
    EXPECT_TRUE (bench.SettingsAsBefore());
    EXPECT_TRUE (bench.device.Memory() == settings);
    EXPECT_EQ (bench.device.GetWritesOverUnerasedBytes(), 0) << "every byte was written into erased flash";

    // The loudspeaker restarted once, came back and booted with its settings.
    EXPECT_EQ (bench.device.GetRestarts(), 1);
    EXPECT_EQ (bench.device.GetBoots(), 1);
    // The level is part of the stored settings, so this value shows that the boot came after they
    // were written back.
    EXPECT_NEAR (bench.device.LevelDb(), -7.5, 0.001);
    // Discovery hands out the address after the restart, so no fixed value is expected: only that
    // there is one and that node, device and model agree on it.
    EXPECT_NE (bench.node.GetAddress(), 0);
    EXPECT_EQ (bench.node.GetAddress(), bench.device.GetBusAddress());
    EXPECT_EQ (bench.model->GetBusAddress(), bench.node.GetAddress());
    EXPECT_EQ (bench.device.GetBarcode(), Gen1UpdateBench::kBarcode);
    EXPECT_EQ (bench.node.GetDescriptor(), "K214A 3 0010 0300 0301");
}

TEST (FirmwareUpdaterGen1Run, RequestCountsOfTheFlashSequence)
{
    Gen1UpdateBench bench;
    ASSERT_TRUE (bench.Run());
    const auto kinds = Kinds (bench.ToDevice());

    // One sector of 512 bytes for the handler, then 0x4000 to 0x7C00 in steps of 0x200, which is
    // 31 sectors, once for each part, and the two settings sectors. A kind that was never sent
    // makes at() throw, which also fails the test.
    EXPECT_EQ (kinds.at ("15 30"), 1 + 31 + 31 + 2) << "handler, application twice, settings";
    // Image data goes out in blocks of 50 bytes: the handler's 512 bytes need 11, the 15360 bytes
    // from 0x4000 to 0x7BFF need 308. Settings go in blocks of 32, so their 1024 bytes need 32.
    EXPECT_EQ (kinds.at ("15 06"), 11 + 1 + 308 + 1 + 308 + 2 + 32)
        << "handler, invalidate, micro, invalidate, DSP, confirmation, settings";
    EXPECT_EQ (kinds.at ("07"), 1 + 11 + 32 + 2) << "mark, handler read-back, settings, confirmation";
    // Command 32 makes the loudspeaker restart, 1A boots it and 15 19 writes the barcode.
    EXPECT_EQ (kinds.at ("32"), 1);
    EXPECT_EQ (kinds.at ("1A"), 1);
    EXPECT_EQ (kinds.at ("15 19"), 1);

    const auto requests = bench.ToDevice();
    // Up to the restart the order is fixed: handler erase (0), mark read (1), eleven pairs of
    // write and read-back (2 to 23), settings reads (24 to 55), invalidation (56), 31 erases (57
    // to 87), 308 writes (88 to 395). The settings have to be read before the erases, because
    // their sectors lie within the erased range.
    EXPECT_EQ (Hex (requests[0]), "05 15 30 00 3C 00");
    EXPECT_EQ (Hex (requests[1]), "05 07 00 00 02 01");
    EXPECT_EQ (Hex (requests[2]).substr (0, 18), "05 15 06 00 3C 00 ");
    // The payload is the operation byte, three address bytes and the data.
    EXPECT_EQ (requests[2].payload.size(), 4u + 50u);
    // The last byte is the count to read: 0x32 is 50, the size of the block just written.
    EXPECT_EQ (Hex (requests[3]), "05 07 00 3C 00 32");
    EXPECT_EQ (Hex (requests[22]).substr (0, 17), "05 15 06 00 3D F4");
    EXPECT_EQ (requests[22].payload.size(), 4u + 12u) << "the 11th handler block holds the last 12 bytes";
    EXPECT_EQ (Hex (requests[24]), "05 07 00 76 00 20");
    EXPECT_EQ (Hex (requests[55]), "05 07 00 79 E0 20");
    // Writing 00 to 0x7BFF comes before the erases, so an application area that is only partly
    // rewritten is not marked as complete.
    EXPECT_EQ (Hex (requests[56]), "05 15 06 00 7B FF 00");
    EXPECT_EQ (Hex (requests[57]), "05 15 30 00 40 00");
    EXPECT_EQ (Hex (requests[87]), "05 15 30 00 7C 00");
    EXPECT_EQ (Hex (requests[88]).substr (0, 17), "05 15 06 00 40 00");
    EXPECT_EQ (Hex (requests[395]).substr (0, 17), "05 15 06 00 7B F6");
    EXPECT_EQ (requests[395].payload.size(), 4u + 10u) << "the 308th block holds the last 10 bytes";
    EXPECT_EQ (Hex (requests[396]), "05 32");

    // After its restart the loudspeaker has an address of the new discovery.
    const auto a = ToHex ({ (uint8_t) bench.node.GetAddress() });
    const auto n = requests.size();
    // Counted back from the end of the run: boot, 32 settings blocks, two settings erases,
    // barcode, then the confirmation, which writes 55 to 0x7BFF and B7 to 0x0002 and reads 0x7BFF
    // back after each write.
    EXPECT_EQ (Hex (requests[n - 1]), a + " 1A");
    EXPECT_EQ (Hex (requests[n - 2]).substr (0, 17), a + " 15 06 00 79 E0");
    EXPECT_EQ (Hex (requests[n - 33]).substr (0, 17), a + " 15 06 00 76 00");
    EXPECT_EQ (Hex (requests[n - 34]), a + " 15 30 00 78 00");
    EXPECT_EQ (Hex (requests[n - 35]), a + " 15 30 00 76 00");
    const std::string barcode = ToHex (std::vector<uint8_t> (Gen1UpdateBench::kBarcode, Gen1UpdateBench::kBarcode + 14));
    EXPECT_EQ (Hex (requests[n - 36]), a + " 15 19 00 " + barcode + " 00");
    EXPECT_EQ (Hex (requests[n - 37]), a + " 07 00 7B FF 01");
    EXPECT_EQ (Hex (requests[n - 38]), a + " 15 06 00 00 02 B7");
    EXPECT_EQ (Hex (requests[n - 39]), a + " 07 00 7B FF 01");
    EXPECT_EQ (Hex (requests[n - 40]), a + " 15 06 00 7B FF 55");
}

TEST (FirmwareUpdaterGen1Run, ProgressAndStatusTellTheStages)
{
    Gen1UpdateBench bench;
    ASSERT_TRUE (bench.Run());
    EXPECT_EQ (Shown (bench.progress),
               (std::vector<std::string> { "Initializing...", "Reading Stored settings...", "Init writing (uC)...", "Erasing flash (uC)...",
                                           "Writing flash (uC)...", "Updating software (uC)...", "Waiting node back (uC)...",
                                           "Node is back (uC)...", "Init writing (DSP)...", "Erase flash (DSP)...", "Writing flash (DSP)...",
                                           "Confirming update...", "Finishing update...", "Booting monitor...", "Update done." }));
    // Compared exactly, repeats included: a stage that reports its fraction twice or skips it
    // fails here.
    EXPECT_EQ (bench.progress.fractions,
               (std::vector<double> { 0.1, 0.1, 0.2, 0.25, 0.35, 0.45, 0.5, 0.6, 0.6, 0.65, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0 }));
}

TEST (FirmwareUpdaterGen1Run, LoudspeakerWithoutValidSettingsIsUpdatedWithoutTouchingThem)
{
    // The argument false gives a loudspeaker whose flash holds no valid settings.
    Gen1UpdateBench bench (false);
    ASSERT_FALSE (bench.device.Memory().has_value());
    EXPECT_TRUE (bench.Run());
    EXPECT_FALSE (bench.updater.KeepsSettings());
    // The image blocks pass over the settings area; the settings' own 32-byte blocks are not written.
    EXPECT_EQ (bench.Count ([] (const KNetRequestFrame& r) { return Gen1UpdateBench::IsWrite (r) && r.payload.size() == 4 + 32; }), 0);
    // Two erases fewer than in a run that keeps settings, since there is nothing to write back.
    EXPECT_EQ (bench.Count (Gen1UpdateBench::IsErase), 1 + 31 + 31) << "the settings sectors only with the application";
    EXPECT_FALSE (bench.device.Memory().has_value());
}

TEST (FirmwareUpdaterGen1Run, LoudspeakerWithoutAddressIsNotFound)
{
    Gen1UpdateBench bench;
    ASSERT_TRUE (bench.Init());
    // Taken away only after Init has succeeded, so it is Run that meets the missing address.
    // Clearing the logs then leaves only what Run itself sends.
    bench.node.SetAddress (0);
    bench.bus.network.ClearLogs();
    EXPECT_FALSE (bench.updater.Run());
    EXPECT_EQ (bench.updater.GetStatusText(), "Node not found!");
    EXPECT_EQ (bench.progress.messages, (std::vector<std::string> { "Node not found!" }));
    EXPECT_TRUE (bench.bus.network.GetRequestLog().empty());
}

TEST (FirmwareUpdaterGen1Run, CancelBeforeTheStartSendsNothing)
{
    Gen1UpdateBench bench;
    // Set before the run begins, so the cancellation must be noticed before the first request. The
    // log is not cleared, so sending anything beforehand would fail too.
    bench.progress.cancelled = true;
    EXPECT_FALSE (bench.Run());
    EXPECT_TRUE (bench.bus.network.GetRequestLog().empty());
    EXPECT_EQ (bench.updater.GetStatusText(), "Update cancelled!");
}

// ---- refused stages --------------------------------------------------------------------------------

struct RefusalCase
{
    const char* name;
    // Which request the loudspeaker refuses; restarts tells whether it has
    // restarted for the new microcontroller part already.
    std::function<bool (const KNetRequestFrame&, int restarts)> refuses;
    bool restarted;         // the run got past the restart
    bool settingsErased;    // the run got to erasing the application area
    // True only for the two stages after both parts are complete: such a run fails, but still
    // writes the settings back and boots the loudspeaker.
    bool booted;
};

class Gen1RefusedStage : public ::testing::TestWithParam<RefusalCase> {};

TEST_P (Gen1RefusedStage, EndsInAReportedFailureWithTheSettingsKept)
{
    const auto& c = GetParam();
    Gen1UpdateBench bench;
    auto& device = bench.device;
    // The restart count is asked for at each request, not once here. Both parts are written to the
    // same addresses from 0x4000 on, so only the count tells a microcontroller block from a DSP
    // block.
    device.refuseWhen = [&device, &c] (const KNetRequestFrame& r) { return c.refuses (r, device.GetRestarts()); };

    EXPECT_FALSE (bench.Run());
    EXPECT_TRUE (bench.updater.HasFailed());
    EXPECT_EQ (bench.updater.GetStatusText(), "Update failed!");
    EXPECT_EQ (bench.progress.messages.back(), "Update failed!");
    EXPECT_TRUE (bench.SettingsAsBefore()) << "the settings are where they were";
    // Nothing is left in the updater, because the settings were either never erased or already
    // written back.
    EXPECT_FALSE (bench.updater.HoldsUnrestoredSettings());
    EXPECT_EQ (device.GetRestarts(), c.restarted ? 1 : 0);
    EXPECT_EQ (device.GetBoots(), c.booted ? 1 : 0);
    EXPECT_NE (bench.node.GetAddress(), 0) << "the loudspeaker keeps an address";

    // The settings sectors were rewritten exactly when the run had erased them.
    const int settingsErases = bench.Count ([] (const KNetRequestFrame& r) {
        return Gen1UpdateBench::IsErase (r) && (Gen1UpdateBench::At (r) == 0x7600 || Gen1UpdateBench::At (r) == 0x7800);
    });
    const bool eraseOfApplicationReachedSettings = c.settingsErased;
    // Two is a lower bound, one erase of each sector for the write-back. A run that got through
    // the whole application erase has further ones.
    EXPECT_GE (settingsErases, eraseOfApplicationReachedSettings ? 2 : 0);
    if (! c.settingsErased)
    {
        EXPECT_EQ (settingsErases, 0);
    }
}

// Matches only a block that starts at the address, so the address must lie on a block boundary. A
// block that merely contains it does not match.
bool WriteAt (const KNetRequestFrame& r, long address)
{
    return Gen1UpdateBench::IsWrite (r) && Gen1UpdateBench::At (r) == address;
}

// Apart from HandlerErase, which stops the run at its first request, each erase case refuses a
// single address. That leaves the settings erases free, so the write-back after the failure can
// succeed. Block addresses are start plus size times index: 0x3C64 is the third handler block (100
// bytes in), and 0x4000 + 50 * 307 is the last of 308 blocks.
INSTANTIATE_TEST_SUITE_P (
    Stages, Gen1RefusedStage,
    ::testing::Values (
        RefusalCase { "HandlerErase", [] (const KNetRequestFrame& r, int) { return Gen1UpdateBench::IsErase (r); }, false, false, false },
        RefusalCase { "HandlerWrite", [] (const KNetRequestFrame& r, int) { return WriteAt (r, 0x3C64); }, false, false, false },
        RefusalCase { "SettingsRead", [] (const KNetRequestFrame& r, int) { return Gen1UpdateBench::IsRead (r) && Gen1UpdateBench::At (r) == 0x7700; },
                      false, false, false },
        RefusalCase { "Invalidation", [] (const KNetRequestFrame& r, int) { return WriteAt (r, 0x7BFF); }, false, false, false },
        RefusalCase { "ApplicationErase", [] (const KNetRequestFrame& r, int) { return Gen1UpdateBench::IsErase (r) && Gen1UpdateBench::At (r) == 0x5000; },
                      false, true, false },
        RefusalCase { "MicroWrite", [] (const KNetRequestFrame& r, int restarts) { return restarts == 0 && WriteAt (r, 0x4000 + 50 * 200); },
                      false, true, false },
        RefusalCase { "DspInvalidation", [] (const KNetRequestFrame& r, int restarts) { return restarts == 1 && WriteAt (r, 0x7BFF); },
                      true, true, false },
        RefusalCase { "DspErase", [] (const KNetRequestFrame& r, int restarts) { return restarts == 1 && Gen1UpdateBench::IsErase (r) && Gen1UpdateBench::At (r) == 0x7C00; },
                      true, true, false },
        RefusalCase { "DspWrite", [] (const KNetRequestFrame& r, int restarts) { return restarts == 1 && WriteAt (r, 0x4000 + 50 * 307); },
                      true, true, false },
        RefusalCase { "Confirmation", [] (const KNetRequestFrame& r, int) { return WriteAt (r, 0x000002); }, true, true, true },
        RefusalCase { "Barcode", [] (const KNetRequestFrame& r, int) { return r.command == 0x15 && r.PayloadByte (0) == 0x19; }, true, true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (FirmwareUpdaterGen1Run, FailureWritingTheMicroPartEndsBeforeTheRestart)
{
    Gen1UpdateBench bench;
    auto& device = bench.device;
    // Index 10 is the eleventh block from 0x4000.
    device.refuseWhen = [] (const KNetRequestFrame& r) { return WriteAt (r, 0x4000 + 50 * 10); };
    EXPECT_FALSE (bench.Run());
    EXPECT_EQ (bench.Count ([] (const KNetRequestFrame& r) { return r.command == 0x32; }), 0);
    EXPECT_EQ (bench.node.GetAddress(), Gen1UpdateBench::kAddress);
    // The upper limit leaves out the settings written back afterwards and the invalidation at
    // 0x7BFF, so only image blocks are counted.
    EXPECT_EQ (bench.Count ([] (const KNetRequestFrame& r) { return Gen1UpdateBench::IsWrite (r) && Gen1UpdateBench::At (r) >= 0x4000
                                                                     && Gen1UpdateBench::At (r) < 0x7600; }), 11)
        << "ten blocks, the refused one, nothing after it";
}

TEST (FirmwareUpdaterGen1Run, HandlerReadBackDifferenceFailsAfterAllElevenBlocks)
{
    Gen1UpdateBench bench;
    // Byte 120 lies in the third block of the handler sector (bytes 100 to 149). The flash is
    // written correctly and only the read-back differs.
    bench.device.corruptsReadAt = 0x3C00 + 120;
    EXPECT_FALSE (bench.Run());
    // The difference does not stop the loop: the remaining blocks are still written, and the run
    // fails after the last one. Eleven writes in all also means that the application was not
    // invalidated, so it is left as it was.
    EXPECT_EQ (bench.Count ([] (const KNetRequestFrame& r) { return Gen1UpdateBench::IsWrite (r); }), 11);
    EXPECT_EQ (bench.Count ([] (const KNetRequestFrame& r) { return Gen1UpdateBench::IsRead (r) && Gen1UpdateBench::At (r) >= 0x7600; }), 0)
        << "the run ends before the settings are read";
}

TEST (FirmwareUpdaterGen1Run, SettingsThatCannotBeWrittenBackAreKeptForTheNextUpdate)
{
    Gen1UpdateBench bench;
    const auto settings = bench.device.Memory();
    auto& device = bench.device;
    // After the DSP part, the loudspeaker refuses to erase its settings sectors.
    device.refuseWhen = [&device] (const KNetRequestFrame& r) {
        // The mark 55 at 0x7BFF is written once the DSP part is complete. Before that, the DSP
        // erases must still pass; after it, the only erases left are those of the settings
        // sectors.
        return device.GetRestarts() == 1 && device.GetFlash()[0x7BFF] == 0x55 && Gen1UpdateBench::IsErase (r);
    };
    EXPECT_FALSE (bench.Run());
    EXPECT_EQ (bench.updater.GetStatusText(), "Update failed!");
    // The updater now has the only copy, since the sectors in the loudspeaker were erased with the
    // application area.
    EXPECT_TRUE (bench.updater.HoldsUnrestoredSettings());
    EXPECT_EQ (device.GetBoots(), 0) << "not booted without its settings";
    EXPECT_FALSE (device.Memory().has_value());

    // The next update finds no settings in the loudspeaker and writes back the kept ones.
    device.AcceptAllRequests();
    // Must be the same updater as before, because the kept settings live in that object.
    EXPECT_TRUE (bench.Run());
    EXPECT_FALSE (bench.updater.HoldsUnrestoredSettings());
    EXPECT_TRUE (device.Memory() == settings);
}

// ---- the restart -----------------------------------------------------------------------------------

TEST (FirmwareUpdaterGen1Run, LoudspeakerThatNeverComesBackEndsTheRunWithinItsBound)
{
    Gen1UpdateBench bench;
    const auto settings = bench.device.Memory();
    bench.device.returnsAfterRestart = false;
    // Simulated time, so the full timeout costs no real waiting.
    const double start = bench.bus.clock.NowMs();

    EXPECT_FALSE (bench.Run());
    const double waited = bench.bus.clock.NowMs() - start;
    // The lower limit shows that the whole timeout was used, the upper one that the other steps of
    // the run and its clean-up add less than ten seconds.
    EXPECT_GE (waited, FirmwareUpdaterGen1::kNodeReturnTimeoutMs);
    EXPECT_LT (waited, FirmwareUpdaterGen1::kNodeReturnTimeoutMs + 10000);
    EXPECT_EQ (bench.updater.GetStatusText(), "Update failed!");
    // After the restart the old address no longer applies, and no new one was found, so the node
    // ends without one.
    EXPECT_EQ (bench.node.GetAddress(), 0);
    EXPECT_TRUE (bench.updater.HoldsUnrestoredSettings());
    // No write-back was attempted: it would need the loudspeaker to answer.
    EXPECT_EQ (bench.Count (Gen1UpdateBench::IsErase), 1 + 31) << "nothing after the restart";

    // Once it is back, the next update restores what the first one erased.
    bench.device.returnsAfterRestart = true;
    // Does by hand what the run could not: a new discovery, then a search of the address table for
    // the entry that holds this loudspeaker's serial. Without an address the next run would end
    // with "Node not found!".
    bench.bus.engine->AssignAddresses();
    for (int a = 2; a <= 124; ++a)
        if (bench.bus.engine->GetAddressTableEntry (a) == Gen1UpdateBench::kSerial)
            bench.node.SetAddress (a);
    ASSERT_NE (bench.node.GetAddress(), 0);
    EXPECT_TRUE (bench.Run());
    EXPECT_TRUE (bench.device.Memory() == settings);
}

TEST (FirmwareUpdaterGen1Run, CancelWhileWaitingEndsTheWait)
{
    Gen1UpdateBench bench;
    // The loudspeaker stays away for good, so only the cancellation can end the wait early.
    bench.device.returnsAfterRestart = false;
    // Cancels from within the run, when it reports 0.5, rather than before it starts.
    bench.progress.onProgress = [&bench] (double fraction) {
        if (fraction == 0.5)
            bench.progress.cancelled = true;
    };
    const double start = bench.bus.clock.NowMs();
    EXPECT_FALSE (bench.Run());
    EXPECT_LT (bench.bus.clock.NowMs() - start, 10000.0);
    EXPECT_EQ (bench.updater.GetStatusText(), "Update cancelled!");
    // Cancelling does not drop the settings: the application erase has already removed them from
    // the loudspeaker.
    EXPECT_TRUE (bench.updater.HoldsUnrestoredSettings());
}

TEST (FirmwareUpdaterGen1Run, SlowRestartIsWaitedFor)
{
    Gen1UpdateBench bench;
    bench.device.restartMs = 12000.0;
    EXPECT_TRUE (bench.Run());
    // Uses the raw messages, because Shown would fold the repeated waiting text into one.
    EXPECT_GT (std::count (bench.progress.messages.begin(), bench.progress.messages.end(), "Waiting node back (uC)..."), 10);
    EXPECT_TRUE (bench.SettingsAsBefore());
}

TEST (FirmwareUpdaterGen1Run, UpdaterCanBeRunAgain)
{
    Gen1UpdateBench bench;
    ASSERT_TRUE (bench.Run());
    bench.bus.network.ClearLogs();
    EXPECT_TRUE (bench.Run());
    // The device counts over its whole life, one restart for each run.
    EXPECT_EQ (bench.device.GetRestarts(), 2);
    EXPECT_TRUE (bench.SettingsAsBefore());
}

TEST (FirmwareUpdaterGen1Run, OverlongBarcodeIsNotWrittenAndTheRunSaysSo)
{
    Gen1UpdateBench bench;
    ASSERT_TRUE (bench.Init());
    bench.updater.SetBarcodeText (juce::String::repeatedString ("K", 249));
    LogCapture log;
    // The run counts as failed although both parts were written, because the barcode belongs to
    // its result. The settings are still written back, and the old barcode stays whole instead of
    // being cut short.
    EXPECT_FALSE (bench.updater.Run());
    EXPECT_TRUE (log.Contains ("a barcode of 249 bytes does not fit one request"));
    EXPECT_TRUE (bench.SettingsAsBefore());
    EXPECT_EQ (bench.device.GetBarcode(), Gen1UpdateBench::kBarcode);
}

TEST (FirmwareUpdaterGen1Run, BarcodeOf99CharactersFitsOneRequest)
{
    Gen1UpdateBench bench;
    ASSERT_TRUE (bench.Init());
    const auto barcode = juce::String::repeatedString ("7", 99);
    bench.updater.SetBarcodeText (barcode);
    EXPECT_TRUE (bench.updater.Run());
    const auto requests = bench.ToDevice();
    const auto it = std::find_if (requests.begin(), requests.end(), [] (const KNetRequestFrame& r) {
        return r.command == 0x15 && r.PayloadByte (0) == 0x19;
    });
    // find_if gives the end when no barcode was sent, and that must not be dereferenced below.
    ASSERT_NE (it, requests.end());
    // The payload alone is 102 bytes: 19 00, the 99 characters and the closing 00. Address and
    // command make it 104.
    EXPECT_EQ (2 + it->payload.size(), 104u) << "address, command, 15 19 00, 99 characters, 00";
    EXPECT_EQ (bench.device.GetBarcode(), barcode.toStdString());
}

TEST (FirmwareUpdaterGen1Run, EmptyBarcodeLeavesTheLoudspeakersOwn)
{
    Gen1UpdateBench bench;
    ASSERT_TRUE (bench.Init());
    bench.updater.SetBarcodeText ({});
    EXPECT_TRUE (bench.updater.Run());
    // An empty text means that no barcode request is sent at all. A request with no characters
    // could replace the loudspeaker's own barcode with nothing.
    EXPECT_EQ (bench.Count ([] (const KNetRequestFrame& r) { return r.command == 0x15 && r.PayloadByte (0) == 0x19; }), 0);
    EXPECT_EQ (bench.device.GetBarcode(), Gen1UpdateBench::kBarcode);
}

}
