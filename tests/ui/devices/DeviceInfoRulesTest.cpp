// The texts of the device info call-out, and the search for the woofer
// extension a monitor forms a woofer system with, without a window.

#include "ui/GuiTestSupport.h"

#include "ui/devices/DeviceInfoRules.h"

#include <gtest/gtest.h>

using namespace DeviceInfoRules;

TEST (DeviceInfoRules, ReadingsShowNotAvailableForFamiliesWithoutReports)
{
    const struct { int value; const char* text; } cases[] = {
        { -999, "N/A" }, { -20, "-20" }, { 0, "0" }, { 51, "51" }, { -998, "-998" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Reading (c.value), c.text) << c.value;
}

TEST (DeviceInfoRules, InputsInUseByCode)
{
    const char* expected[] = { "none", "Dig.A", "Dig.B", "Dig.A+B", "Analog", "Analog + Dig.A", "Analog + Dig.B",
                               "Analog + Dig.A+B" };
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ (Inputs (code), expected[code]) << code;
    EXPECT_EQ (Inputs (9), "");
    EXPECT_EQ (Inputs (-1), "");
}

TEST (DeviceInfoRules, CrossoverTexts)
{
    EXPECT_EQ (BassManagement (true, 0), "85Hz / A-HP");
    EXPECT_EQ (BassManagement (true, 1), "Full Band");
    EXPECT_EQ (BassManagement (true, 80), "80");
    EXPECT_EQ (BassManagement (false, 80), "N/A");
    EXPECT_EQ (WooferSystemCrossover (1), "Full Band");
    EXPECT_EQ (WooferSystemCrossover (0), "0");
    EXPECT_EQ (WooferSystemCrossover (120), "120");
}

TEST (DeviceInfoRules, ModeTexts)
{
    const char* expected[] = { "Complementary", "Directivity continous", "Directivity back", "Directivity side",
                               "Directivity floor" };
    for (int mode = 0; mode < 5; ++mode)
        EXPECT_EQ (Mode (mode), expected[mode]);
    EXPECT_EQ (Mode (5), "N/A");
    EXPECT_EQ (Mode (-1), "N/A");
}

TEST (DeviceInfoRules, RatingsInTheShortestFormOfSixDigits)
{
    const struct { float value; const char* text; } cases[] = {
        { 87.5f, "87.5" }, { 90.0f, "90" }, { 66.666666f, "66.6667" }, { 0.0f, "0" }, { 100.0f, "100" },
        { 123456.7f, "123457" }, { 1234567.0f, "1.23457e+06" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Rating (c.value), c.text) << c.value;
}

TEST (DeviceInfoRules, StatusPriority)
{
    using P = Presence;
    const struct { P presence; bool clipped, protection; const char* state; const char* text; } cases[] = {
        { P::online, true, true, "muted", "Clipped!" },
        { P::online, false, true, "muted", "Protection On!" },
        { P::online, false, false, "muted", "muted" },
        { P::online, false, false, "soloed", "soloed" },
        { P::noModel, false, false, "normal", "normal" },
        { P::offline, true, true, "normal", "Offline" },
        { P::removed, true, false, "normal", "Removed" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Status (c.presence, c.clipped, c.protection, c.state), c.text) << c.text;
}

TEST (DeviceInfoRules, StoredSwitchAndFirmwareButton)
{
    EXPECT_EQ (StoredSwitch (true, true), "On");
    EXPECT_EQ (StoredSwitch (true, false), "Off");
    EXPECT_EQ (StoredSwitch (false, true), "N/A");

    const struct { int check; const char* text; bool enabled; } cases[] = {
        { 1, "update", true }, { 0, "Up-to-date", true }, { -1, "update", false }, { 7, "update", false },
    };
    for (const auto& c : cases)
    {
        const auto button = ForFirmwareCheck (c.check);
        EXPECT_EQ (button.text, c.text) << c.check;
        EXPECT_EQ (button.enabled, c.enabled) << c.check;
    }
}

// A monitor M and woofer extensions that may name it back.
struct WooferSystemRoom
{
    PlacedNode monitor { "K203A", "2", 1, 0, "TwowayGen2", 2000101 };
    PlacedNode strangerExtension { "K236A", "4", 1, 1, "WooferExtensionGen2", 4000001 };
    PlacedNode extension { "K236A", "4", 1, 2, "WooferExtensionGen2", 4000002 };
    PlacedNode subwoofer { "K226A", "1", 1, 3, "SubwooferGen2", 4000002 };

    std::vector<SpeakerNode*> Nodes() { return { &monitor.node, &subwoofer.node, &strangerExtension.node, &extension.node }; }

    WooferSystemRoom()
    {
        monitor.model->partner = "4000002";
        extension.model->partner = monitor.node.GetUniqueName();
        strangerExtension.model->partner = "1234";
        subwoofer.model->partner = monitor.node.GetUniqueName();
    }
};

TEST (DeviceInfoRules, WooferSystemPartnerNamesEachOther)
{
    WooferSystemRoom room;
    EXPECT_EQ (WooferSystemPartner (room.monitor.node, room.Nodes()), &room.extension.node);

    // Only the monitor looks for a partner.
    EXPECT_EQ (WooferSystemPartner (room.extension.node, room.Nodes()), nullptr);
    EXPECT_EQ (WooferSystemPartner (room.subwoofer.node, room.Nodes()), nullptr);
}

TEST (DeviceInfoRules, WooferSystemPartnerMustBeOnInTheGroupAndNameTheMonitorBack)
{
    {
        WooferSystemRoom room;
        room.extension.model->SetGroupOn (false);
        EXPECT_EQ (WooferSystemPartner (room.monitor.node, room.Nodes()), nullptr);
    }
    {
        WooferSystemRoom room;
        room.extension.model->partner = "2000102";
        EXPECT_EQ (WooferSystemPartner (room.monitor.node, room.Nodes()), nullptr);
    }
    {
        // A partner that is not in the setup.
        WooferSystemRoom room;
        room.monitor.model->partner = "4999999";
        EXPECT_EQ (WooferSystemPartner (room.monitor.node, room.Nodes()), nullptr);
    }
    {
        WooferSystemRoom room;
        room.monitor.model->partner = "";
        EXPECT_EQ (WooferSystemPartner (room.monitor.node, room.Nodes()), nullptr);
    }
    {
        // A monitor without a model has no partner and the search touches
        // no model of it.
        WooferSystemRoom room;
        room.monitor.node.SetDeviceModel (nullptr);
        EXPECT_EQ (WooferSystemPartner (room.monitor.node, room.Nodes()), nullptr);
    }
}
