// A woofer system and the three-way monitor it is calibrated with, on the
// simulated bus: a click on the monitor in the edit mode opens the woofer
// system's editor; its filter rows mirror onto the monitor (notch k as notch
// k + 12, the same shelves); Cancel gives each loudspeaker its own values
// back; the partner rules without a bus.
#include "network/ThreadRules.h"
#include "ui/GuiTestSupport.h"

#include "controller/DiscoveredNetwork.h"
#include "models/DeviceModel.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/devices/AcousticEditorRules.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t kMonitor = 2001, kWoofer = 4001;

struct Notch
{
    float f = 0, g = 0, q = 0;
};

Notch NotchOf (DeviceModel& m, int n)
{
    Notch x;
    m.GetNotch (n, x.f, x.g, x.q);
    return x;
}

std::pair<float, float> LowShelfOf (DeviceModel& m, int n)
{
    float f = 0, g = 0;
    m.GetLowShelf (n, f, g);
    return { f, g };
}

struct WooferSystem : public ::testing::Test
{
    DiscoveredNetwork net;

    void SetUp() override
    {
        net.Add ("K207A", kMonitor, "3");
        net.Add ("K236A", kWoofer, "4");
        net.Discover();
        ThreadRules::BusSide scene;
        ASSERT_EQ (Monitor().GetModelClassName(), "ThreewayGen2");
        ASSERT_EQ (Woofer().GetModelClassName(), "WooferExtensionGen2");
        WooferModel().SetPhaseCalibratedWith (juce::String (kMonitor));
        MonitorModel().SetPhaseCalibratedWith (juce::String (kWoofer));

        // Each has values of its own.
        float f = 120, g = -2, q = 3;
        WooferModel().SetNotch (1, f, g, q, false);
        f = 60, g = -1;
        WooferModel().SetLowShelf (0, f, g, false);
        f = 800, g = -5, q = 1.5f;
        MonitorModel().SetNotch (13, f, g, q, false);
        f = 200, g = -4;
        MonitorModel().SetLowShelf (0, f, g, false);
        MonitorModel().SetLevel (-3.5, false);
        WooferModel().SetLevel (-8.0, false);
        net.sim->PublishView();
    }

    SpeakerNode& Monitor() { return net.NodeOf (kMonitor); }
    SpeakerNode& Woofer() { return net.NodeOf (kWoofer); }
    DeviceModel& MonitorModel() { return *Monitor().GetDeviceModel(); }
    DeviceModel& WooferModel() { return *Woofer().GetDeviceModel(); }

    // The loudspeakers as the copy of the setup shows them now.
    std::shared_ptr<const SetupView> View()
    {
        net.sim->PublishView();
        return net.sim->View();
    }

    // Whose editor a click on the loudspeaker opens, and a woofer system's partner.
    juce::String TargetOf (SpeakerNode& clicked, bool partnerRule)
    {
        const auto view = View();
        return AcousticEditorRules::EditorTarget (*view->FindNode (clicked.GetUniqueName()), view->nodes, partnerRule).uniqueName;
    }
    juce::String PartnerOf (SpeakerNode& woofer)
    {
        const auto view = View();
        const auto* partner = AcousticEditorRules::FindWooferPartner (*view->FindNode (woofer.GetUniqueName()), view->nodes);
        return partner != nullptr ? partner->uniqueName : juce::String();
    }
};

TEST_F (WooferSystem, EditClickOnTheMonitorOpensTheWooferSystemWhenBothNameEachOther)
{
    EXPECT_EQ (TargetOf (Monitor(), true), Woofer().GetUniqueName());
    EXPECT_EQ (TargetOf (Monitor(), false), Monitor().GetUniqueName());   // the calibration page
    EXPECT_EQ (PartnerOf (Woofer()), Monitor().GetUniqueName());

    WooferModel().SetGroupOn (false);
    EXPECT_EQ (TargetOf (Monitor(), true), Monitor().GetUniqueName());
    WooferModel().SetGroupOn (true);
    WooferModel().SetPhaseCalibratedWith ("9999");
    EXPECT_EQ (TargetOf (Monitor(), true), Monitor().GetUniqueName());
    EXPECT_EQ (PartnerOf (Woofer()), "");
}

TEST_F (WooferSystem, RowsMirrorOntoThePartnerAndCancelGivesEachItsOwnBack)
{
    const auto monitorNotch = NotchOf (MonitorModel(), 13);
    const auto monitorShelf = LowShelfOf (MonitorModel(), 0);
    const auto wooferNotch = NotchOf (WooferModel(), 1);
    {
        AcousticEditorComponent editor (*net.sim, Woofer().GetUniqueName(), nullptr);
        ASSERT_EQ (editor.GetPartnerName(), Monitor().GetUniqueName());

        // List index 5 is the woofer system's notch 1: the monitor's notch 13.
        auto* notchRow = editor.GetFilterColumn().GetRowForIndex (5);
        ASSERT_NE (notchRow, nullptr);
        notchRow->GetGainBox().setValue (-7.0, juce::sendNotificationSync);
        ASSERT_TRUE (AllSent (*net.sim));
        EXPECT_FLOAT_EQ (NotchOf (WooferModel(), 1).g, -7.0f);
        EXPECT_FLOAT_EQ (NotchOf (MonitorModel(), 13).g, -7.0f);
        EXPECT_FLOAT_EQ (NotchOf (MonitorModel(), 13).f, wooferNotch.f);

        auto* shelfRow = editor.GetFilterColumn().GetRowForIndex (0);
        ASSERT_NE (shelfRow, nullptr);
        shelfRow->GetGainBox().setValue (-3.0, juce::sendNotificationSync);
        ASSERT_TRUE (AllSent (*net.sim));
        EXPECT_FLOAT_EQ (LowShelfOf (MonitorModel(), 0).second, -3.0f);

        // A level step is heard on both, and stored on neither.
        editor.GetLevelBox().setValue (-12.0, juce::sendNotificationSync);
        ASSERT_TRUE (AllSent (*net.sim));
        EXPECT_DOUBLE_EQ (MonitorModel().GetLevel(), -3.5);
        EXPECT_TRUE (editor.GetConfirmButton().isEnabled());
    }   // closed without Confirm
    ASSERT_TRUE (AllSent (*net.sim));

    EXPECT_FLOAT_EQ (NotchOf (WooferModel(), 1).g, wooferNotch.g);
    // The monitor gets its own notch 13 and its own low shelf back, not the woofer system's.
    EXPECT_FLOAT_EQ (NotchOf (MonitorModel(), 13).f, monitorNotch.f);
    EXPECT_FLOAT_EQ (NotchOf (MonitorModel(), 13).g, monitorNotch.g);
    EXPECT_FLOAT_EQ (NotchOf (MonitorModel(), 13).q, monitorNotch.q);
    EXPECT_EQ (LowShelfOf (MonitorModel(), 0), monitorShelf);
    EXPECT_DOUBLE_EQ (MonitorModel().GetLevel(), -3.5);
    EXPECT_DOUBLE_EQ (WooferModel().GetLevel(), -8.0);
}

TEST_F (WooferSystem, CancelAfterOnlyALevelChangeSendsOnlyTheLevels)
{
    {
        AcousticEditorComponent editor (*net.sim, Woofer().GetUniqueName(), nullptr);
        editor.GetLevelBox().setValue (-12.0, juce::sendNotificationSync);
        ASSERT_TRUE (AllSent (*net.sim));
        net.sim.network.ClearLogs();
    }
    ASSERT_TRUE (AllSent (*net.sim));
    // One level request back to each loudspeaker, nothing else.
    const auto log = net.sim.network.GetRequestLog();
    EXPECT_EQ (log.size(), 2u);
}

// The delay box stops at 80 ms; a woofer system calibrated to 95 ms keeps
// its delay when only a filter was changed and the editor confirmed.
TEST_F (WooferSystem, ConfirmAfterAFilterChangeKeepsADelayBeyondTheBoxesRange)
{
    {
        ThreadRules::BusSide scene;
        WooferModel().SetDelay (95.0, false);
    }
    net.sim->PublishView();
    {
        AcousticEditorComponent editor (*net.sim, Woofer().GetUniqueName(), nullptr);
        EXPECT_DOUBLE_EQ (editor.GetDelayBox().getValue(), 80.0);
        editor.GetFilterColumn().GetRowForIndex (5)->GetGainBox().setValue (-4.0, juce::sendNotificationSync);
        editor.buttonClicked (&editor.GetConfirmButton());
    }
    ASSERT_TRUE (AllSent (*net.sim));
    EXPECT_DOUBLE_EQ (WooferModel().GetDelay(), 95.0);
    EXPECT_DOUBLE_EQ (MonitorModel().GetLevel(), -3.5);
    EXPECT_FLOAT_EQ (NotchOf (WooferModel(), 1).g, -4.0f);   // the row stored it already
}
}
