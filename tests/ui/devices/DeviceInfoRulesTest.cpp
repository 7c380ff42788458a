// The texts of the device info call-out, and the search for the woofer
// extension a monitor forms a woofer system with, without a window.

#include "ui/GuiTestSupport.h"

#include "ui/devices/DeviceInfoRules.h"

#include <gtest/gtest.h>

using namespace DeviceInfoRules;

// Most tests here run a table of inputs and expected texts through one function that turns a
// stored value into words, and name the failing input on a mismatch. The partner tests instead
// build a small room of NodeView values with Loudspeaker, change one setting of one loudspeaker
// and expect the search to give null. They make a new room for each change, so no case depends on
// another. A found partner is compared by address, so the search must return a pointer into the
// vector it was given and not to a copy.
TEST (DeviceInfoRules, ReadingsShowNotAvailableForFamiliesWithoutReports)
{
    // Only -999 means that there is no reading. Its neighbour -998 prints as a number, so the
    // check must be an exact match and not a lower limit.
    const struct { int value; const char* text; } cases[] = {
        { -999, "N/A" }, { -20, "-20" }, { 0, "0" }, { 51, "51" }, { -998, "-998" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Reading (c.value), c.text) << c.value;
}

TEST (DeviceInfoRules, InputsInUseByCode)
{
    // The code is a sum of bits: 1 for Dig.A, 2 for Dig.B and 4 for Analog. Code 5 is 4 + 1 and
    // gives "Analog + Dig.A".
    const char* expected[] = { "none", "Dig.A", "Dig.B", "Dig.A+B", "Analog", "Analog + Dig.A", "Analog + Dig.B",
                               "Analog + Dig.A+B" };
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ (Inputs (code), expected[code]) << code;
    // A code outside the table gives an empty text and not "none", which is kept for code 0.
    EXPECT_EQ (Inputs (9), "");
    EXPECT_EQ (Inputs (-1), "");
}

TEST (DeviceInfoRules, CrossoverTexts)
{
    // With true, 0 and 1 are codes with texts of their own and 80 prints as a number. With false
    // the number no longer counts, and the same 80 becomes "N/A".
    EXPECT_EQ (BassManagement (true, 0), "85Hz / A-HP");
    EXPECT_EQ (BassManagement (true, 1), "Full Band");
    EXPECT_EQ (BassManagement (true, 80), "80");
    EXPECT_EQ (BassManagement (false, 80), "N/A");
    EXPECT_EQ (WooferSystemCrossover (1), "Full Band");
    // Unlike in BassManagement, 0 is a plain number here; only 1 has a text of its own.
    EXPECT_EQ (WooferSystemCrossover (0), "0");
    EXPECT_EQ (WooferSystemCrossover (120), "120");
}

TEST (DeviceInfoRules, ModeTexts)
{
    const char* expected[] = { "Complementary", "Directivity continous", "Directivity back", "Directivity side",
                               "Directivity floor" };
    for (int mode = 0; mode < 5; ++mode)
        EXPECT_EQ (Mode (mode), expected[mode]);
    // 5 and -1 lie just outside the five modes. They give "N/A", where Inputs gives an empty text.
    EXPECT_EQ (Mode (5), "N/A");
    EXPECT_EQ (Mode (-1), "N/A");
}

TEST (DeviceInfoRules, RatingsInTheShortestFormOfSixDigits)
{
    // Six significant digits with trailing zeros dropped: 66.666666 rounds to 66.6667 and 123456.7
    // to 123457. 1234567 has seven digits before the point, so it changes to the exponent form.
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
    // Offline and removed win over clipping, clipping wins over protection, and the state text
    // shows only when none of them applies. The offline row sets both flags to prove it.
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
    // The first argument decides whether there is a switch to show, so a stored "on" must not come
    // through here.
    EXPECT_EQ (StoredSwitch (false, true), "N/A");

    // Text and enabled state are separate results: 1, -1 and 7 all read "update", but only 1
    // enables the button.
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

// A monitor M and woofer extensions that may name it back, as the copy of
// the setup gives them.
NodeView Loudspeaker (const char* model, const char* className, int64_t serial, const juce::String& partner)
{
    NodeView n;
    n.model = model;
    n.serial = serial;
    n.uniqueName = juce::String (serial);
    // The settings are an optional and must hold a value before the fields below are written.
    // Tests reset it to get a loudspeaker without a model.
    n.settings.emplace();
    n.settings->className = className;
    n.settings->serialText = juce::String (serial);
    n.settings->phaseCalibratedWith = partner;
    n.settings->groupOn = true;
    return n;
}

struct WooferSystemRoom
{
    // These are positions in nodes, so both lists must keep the same order.
    enum { monitor, subwoofer, strangerExtension, extension };
    // Two wrong candidates stand before the right one. The subwoofer names the monitor back but
    // has the wrong class; extension 4000001 has the right class but names 1234. A search that
    // checked only one of the two would stop too early.
    std::vector<NodeView> nodes { Loudspeaker ("K203A", "TwowayGen2", 2000101, "4000002"),
                                  Loudspeaker ("K226A", "SubwooferGen2", 4000003, "2000101"),
                                  Loudspeaker ("K236A", "WooferExtensionGen2", 4000001, "1234"),
                                  Loudspeaker ("K236A", "WooferExtensionGen2", 4000002, "2000101") };

    NodeView& operator[] (int i) { return nodes[(size_t) i]; }
    // The result points into nodes, so it is valid only while the room lives and the vector is not
    // resized.
    const NodeView* PartnerOf (int i) { return WooferSystemPartner (nodes[(size_t) i], nodes); }
};

TEST (DeviceInfoRules, WooferSystemPartnerNamesEachOther)
{
    WooferSystemRoom room;
    EXPECT_EQ (room.PartnerOf (WooferSystemRoom::monitor), &room[WooferSystemRoom::extension]);

    // Only the monitor looks for a partner.
    EXPECT_EQ (room.PartnerOf (WooferSystemRoom::extension), nullptr);
    EXPECT_EQ (room.PartnerOf (WooferSystemRoom::subwoofer), nullptr);
}

TEST (DeviceInfoRules, WooferSystemPartnerMustBeOnInTheGroupAndNameTheMonitorBack)
{
    {
        WooferSystemRoom room;
        // Monitor and extension still name each other, so the group switch alone rules the partner
        // out.
        room[WooferSystemRoom::extension].settings->groupOn = false;
        EXPECT_EQ (room.PartnerOf (WooferSystemRoom::monitor), nullptr);
    }
    {
        WooferSystemRoom room;
        // The monitor still names the extension, but a link from one side is not enough.
        room[WooferSystemRoom::extension].settings->phaseCalibratedWith = "2000102";
        EXPECT_EQ (room.PartnerOf (WooferSystemRoom::monitor), nullptr);
    }
    {
        // A partner that is not in the setup.
        WooferSystemRoom room;
        room[WooferSystemRoom::monitor].settings->phaseCalibratedWith = "4999999";
        EXPECT_EQ (room.PartnerOf (WooferSystemRoom::monitor), nullptr);
    }
    {
        WooferSystemRoom room;
        room[WooferSystemRoom::monitor].settings->phaseCalibratedWith = "";
        EXPECT_EQ (room.PartnerOf (WooferSystemRoom::monitor), nullptr);
    }
    {
        // A monitor without a model has no partner; neither has an
        // extension without one.
        WooferSystemRoom room;
        room[WooferSystemRoom::monitor].settings.reset();
        EXPECT_EQ (room.PartnerOf (WooferSystemRoom::monitor), nullptr);
        // A second room is needed: the first one's monitor has lost its settings and would give
        // null whatever the extension holds.
        WooferSystemRoom other;
        other[WooferSystemRoom::extension].settings.reset();
        EXPECT_EQ (other.PartnerOf (WooferSystemRoom::monitor), nullptr);
    }
}

TEST (DeviceInfoRules, PresenceFromTheCopy)
{
    EXPECT_EQ (PresenceOf (nullptr), Presence::removed);
    auto n = Loudspeaker ("K203A", "TwowayGen2", 2000101, "");
    n.online = true;
    EXPECT_EQ (PresenceOf (&n), Presence::online);
    n.online = false;
    EXPECT_EQ (PresenceOf (&n), Presence::offline);
    // The node is still offline here, so a missing model outranks being offline.
    n.settings.reset();
    EXPECT_EQ (PresenceOf (&n), Presence::noModel);
}
