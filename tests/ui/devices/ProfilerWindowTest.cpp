// The Tonvane profiler as a user opens and uses it, in a real window (under
// Xvfb when there is no display), on the simulated demo network: Group
// Preset > Tonvane Profiler, a preset chosen, a shelf edited by hand,
// Cancel and Confirm. The test looks at what the virtual loudspeakers
// received, what the group and its members hold and what was written to
// disk. Pictures go to build/screenshots/.

#include "network/ThreadRules.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/core/SpeakerGroup.h"
#include "models/DeviceModel.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualGen2Loudspeaker.h"
#include "network/SpeakerNode.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/MessageThreadBusWatch.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/devices/ProfilerComponent.h"
#include "ui/devices/ProfilerRules.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/SetupOnQuit.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{

// ---- the presets as a table --------------------------------------------------------------

struct PresetRow
{
    // The number serves twice: it goes to SetRoomProfile and it indexes PresetNames, so a row is
    // right only while profile numbers and list positions agree.
    int profile;
    const char* name;
    // There is no column for the low shelf's frequency, because the test expects it to survive
    // each preset.
    double lowGain, highHz, highGain;   // highHz 0: the frequency is kept
};

// Five rows against six names: Manual has no row, since it stands for shelves set by hand and has
// no values of its own to expect.
const PresetRow kPresets[] = {
    { 0, "None", 0.0, 0.0, 0.0 },
    { 1, "HF Tilt: 6kHz, -2dB", 0.0, 6000.0, -2.0 },
    { 2, "HF Tilt: 6kHz, -4dB", 0.0, 6000.0, -4.0 },
    { 3, "Video Screen: 6kHz, +3.0dB", 0.0, 6000.0, 3.0 },
    { 4, "Modified X-Curve", 0.0, 8000.0, -14.0 },
};

// For each row a fresh group gets marker values in both shelves, then the profile, and is read
// back. What the preset sets must replace the marker, and what it leaves alone must still show it.
TEST (ProfilerRules, EachPresetSetsTheGroupsShelvesAndKeepsTheLowShelfsFrequency)
{
    ASSERT_EQ (ProfilerRules::PresetNames().size(), 6);
    EXPECT_EQ (ProfilerRules::PresetNames()[ProfilerRules::kManualPreset], "Manual");
    for (const auto& row : kPresets)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (ProfilerRules::PresetNames()[row.profile], row.name);
        SpeakerGroup group;
        FilterRecord low, high;
        // Reading the shelves first fills in the rest of both records, so only frequency and gain
        // are replaced below and q goes back as the group had it.
        group.GetProfileShelves (low, high);
        // None of the four markers occurs in kPresets, so a value that was kept cannot be mistaken
        // for one that was set. With "None", for example, the high shelf goes from 9999 Hz, +4 dB
        // to 9999 Hz, 0 dB: the gain is cleared and the frequency stays.
        low.frequency = 123.0;
        low.gain = 5.0;
        high.frequency = 9999.0;
        high.gain = 4.0;
        group.SetProfileShelves (low, high);

        group.SetRoomProfile (row.profile);
        FilterRecord l, h;
        group.GetProfileShelves (l, h);
        EXPECT_DOUBLE_EQ (l.gain, row.lowGain);
        EXPECT_DOUBLE_EQ (l.frequency, 123.0);
        EXPECT_DOUBLE_EQ (h.frequency, row.highHz > 0 ? row.highHz : 9999.0);
        EXPECT_DOUBLE_EQ (h.gain, row.highGain);
        EXPECT_EQ (l.q, low.q);
        EXPECT_EQ (h.q, high.q);
    }
}

TEST (ProfilerRules, AProfileWithoutAnEntrySelectsNothing)
{
    // Profiles 0 to 5 sit at the list index of the same number. 6 and -1 lie just outside on
    // either side and give -1, the index a JUCE combo box uses for no selection.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 3, 3 }, { 5, 5 }, { 6, -1 }, { -1, -1 } };
    for (auto [profile, index] : cases)
        EXPECT_EQ (ProfilerRules::ListIndexForProfile (profile), index) << profile;
}

// ---- in a window ---------------------------------------------------------------------------

class ProfilerWindow : public ::testing::Test
{
protected:
    // Builds the whole program around the simulated network: scenario, setup file, discovery, then
    // the main window. A failed ASSERT here keeps the test body from running, but TearDown still
    // runs, so that must also cope with a main component that was never made.
    void SetUp() override
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        // The tests let the program write its setup, so it works on a copy in the simulation's
        // home folder and the scenario's own file stays as it is for the next test.
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        // LoadLastUsedSetup takes no path, so the setting has to be in place before it is called.
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->LoadLastUsedSetup();
        ASSERT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        // The window only shows the component; the unique_ptr owns it. That is why the tests take
        // it out of the window before they reset the pointer.
        window.setContentNonOwned (main.get(), true);
        window.setBounds (0, 0, 900, 650);
        window.setVisible (true);
        RunPostedMessages();
    }

    // Takes things down from the outside in: the pop-up windows, the messages their closing has
    // posted, the main component's place in the window, then the component itself. After
    // ReopenFromDisk the same steps run a second time, when main is already null, and do nothing
    // more to it.
    void TearDown() override
    {
        Utils::CloseAllWindows();
        RunPostedMessages();
        window.clearContentComponent();
        main.reset();
    }

    // The file as the next start reads it. The main page goes first: its
    // grid points at the nodes about to go.
    bool ReopenFromDisk (const juce::String& path)
    {
        // From here on main is null, so OpenFromMenu can't be used again in the same test.
        // DeviceModel pointers collected earlier belong to the old setup too; tests that reopen
        // the file compare by serial number instead.
        Utils::CloseAllWindows();
        RunPostedMessages();
        window.clearContentComponent();
        main.reset();
        return sim->OpenSetup (path);
    }

    // Asks the controller at each call and keeps no reference, so after ReopenFromDisk it gives
    // the group of the newly read setup. There must be an active group, as the pointer is
    // dereferenced unchecked.
    SpeakerGroup& Group() { return *sim->GetActiveGroup(); }

    // Members whose group switch is off are left out, so the tests expect nothing of them. The
    // pointers are borrowed and last only as long as the loaded setup.
    std::vector<DeviceModel*> ActiveMembers()
    {
        // Stays in force until the function returns, so it covers the whole walk over the live
        // member list.
        ThreadRules::BusSide lookingAtTheLiveGroup;
        std::vector<DeviceModel*> list;
        for (auto& m : Group().Members())
            if (m->GetGroupOn())
                list.push_back (m);
        return list;
    }

    // Finds the simulated device behind a member by its serial number. Devices of other kinds fail
    // the cast and are passed over. With no match it throws, which GoogleTest reports as a
    // failure, so callers need no null check.
    VirtualGen2Loudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualGen2Loudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no such loudspeaker");
    }

    struct Shelves
    {
        float lowHz, lowGain, highHz, highGain;
        // Compares exactly, without a tolerance: Cancel and a reopened file have to give back the
        // very same values, not merely close ones.
        bool operator== (const Shelves& o) const
        {
            return lowHz == o.lowHz && lowGain == o.lowGain && highHz == o.highHz && highGain == o.highGain;
        }
    };

    // Reads shelf 0 of each kind from the member's model. That is what the program holds for the
    // loudspeaker; what the loudspeaker itself received is looked at through Speaker.
    static Shelves ShelvesOf (DeviceModel& m)
    {
        Shelves s {};
        m.GetLowShelf (0, s.lowHz, s.lowGain);
        m.GetHighShelf (0, s.highHz, s.highGain);
        return s;
    }

    // The counts run on for the life of each virtual loudspeaker, so one reading says little. Take
    // one before and one after and subtract: 7 then 9 would mean two writes.
    std::map<DeviceModel*, int> FilterWrites()
    {
        std::map<DeviceModel*, int> writes;
        for (auto* m : ActiveMembers())
            writes[m] = Speaker ((uint32_t) m->GetSerial()).GetFilterWrites();
        return writes;
    }

    // Goes through the main menu's own handler, as a user's choice does, then runs messages until
    // the window is there. A timeout fails the test but doesn't stop it and the result is null, so
    // callers assert on the pointer before they use it.
    ProfilerComponent* OpenFromMenu()
    {
        main->menuItemSelected (MainMenu::GroupItem::profiler, MainMenu::groupPreset);
        EXPECT_TRUE (PumpUntilTrue ([] { return OpenProfiler() != nullptr; }, "the profiler open"));
        return OpenProfiler();
    }

    // Looks the window up afresh each time, so a closed profiler gives null and not an old
    // pointer. It is static so that the captureless lambdas given to PumpUntilTrue can call it.
    static ProfilerComponent* OpenProfiler()
    {
        for (auto& w : Utils::GetWindowList())
            if (w != nullptr)
                if (auto* p = dynamic_cast<ProfilerComponent*> (w->getContentComponent()))
                    return p;
        return nullptr;
    }

    // OpenProfiler stops at the first match and can't tell one window from two; this walks the
    // whole list.
    static int OpenProfilerCount()
    {
        int n = 0;
        for (auto& w : Utils::GetWindowList())
            if (w != nullptr && dynamic_cast<ProfilerComponent*> (w->getContentComponent()) != nullptr)
                ++n;
        return n;
    }

    // Declared first, so it is made first and destroyed last: the watch, the main component and
    // the window below all depend on it or on something that does.
    SimController sim;
    MessageThreadBusWatch& watch = MessageThreadBusWatch::On (sim.network);
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons };
};

// Follows one preset from the list to the loudspeakers, the rows and the graph, and then follows
// Cancel back. Members, group and setup file are recorded before the profiler opens, so the end is
// compared with the untouched state.
TEST_F (ProfilerWindow, ModifiedXCurveGoesToEveryActiveMemberAndCancelPutsEverythingBack)
{
    const auto members = ActiveMembers();
    ASSERT_GE (members.size(), 2u);
    std::map<DeviceModel*, Shelves> before;
    for (auto* m : members)
        before[m] = ShelvesOf (*m);
    FilterRecord groupLow, groupHigh;
    Group().GetProfileShelves (groupLow, groupHigh);
    const int profileBefore = Group().GetRoomProfile();
    const auto setupFile = juce::File (sim->GetCurrentSetupPath());
    const auto fileBefore = setupFile.loadFileAsString();

    auto* profiler = OpenFromMenu();
    ASSERT_NE (profiler, nullptr);
    EXPECT_EQ (profiler->findParentComponentOfClass<WindowWrapper>()->getName(), "Tonvane Profiler");
    EXPECT_EQ (profiler->GetPresetList().getSelectedItemIndex(), ProfilerRules::ListIndexForProfile (profileBefore));

    // Taken after the window is open, so that writes caused by opening it, if there are any, don't
    // count towards the preset's two.
    const auto writesBefore = FilterWrites();
    // The watch runs from the choice of the preset until Cancel's requests are out, so it covers
    // both setting and putting back.
    watch.Start();
    // The synchronous notification runs the list's change handler before the call returns, so the
    // requests exist by the time AllSent is asked about them.
    profiler->GetPresetList().setSelectedItemIndex (4, juce::sendNotificationSync);   // "Modified X-Curve"
    ASSERT_TRUE (AllSent (*sim));
    const auto writesAfter = FilterWrites();
    for (auto* m : members)
    {
        SCOPED_TRACE (m->GetSerial());
        EXPECT_EQ (writesAfter.at (m) - writesBefore.at (m), 2) << "the two shelves, one request each";
        const auto s = ShelvesOf (*m);
        EXPECT_FLOAT_EQ (s.highHz, 8000.0f);
        EXPECT_FLOAT_EQ (s.highGain, -14.0f);
        EXPECT_FLOAT_EQ (s.lowGain, 0.0f);
    }
    EXPECT_EQ (profiler->GetCurrentPreset(), 4);
    // Row 0 is the low shelf and row 1 the high shelf, here and in the other tests.
    auto* highRow = profiler->GetFilterColumn().GetRow (1);
    EXPECT_DOUBLE_EQ (highRow->GetFrequencyBox().getValue(), 8000.0) << "the row shows the preset";
    EXPECT_DOUBLE_EQ (highRow->GetGainBox().getValue(), -14.0);
    // The graph: flat at the bottom, the shelf's cut at the top (the
    // digital shelf at 48 kHz reaches about -13 dB by 20 kHz).
    const auto& sum = profiler->GetGraph().GetCurve (FrequencyGraphComponent::filterSumCurve);
    ASSERT_FALSE (sum.empty());
    EXPECT_NEAR (sum.front().gain, 0.0f, 0.2f);
    EXPECT_LT (sum.back().gain, -12.0f);
    EXPECT_GT (sum.back().gain, -14.5f);
    SaveScreenshot (Render (*profiler->getTopLevelComponent()), "profiler");

    // A second choice of the menu item brings this one forward.
    OpenFromMenu();
    EXPECT_EQ (OpenProfilerCount(), 1);
    // The same pointer shows that the first window was kept; a count of one alone would also fit a
    // window that was closed and replaced.
    EXPECT_EQ (OpenProfiler(), profiler);

    // triggerClick only posts the click, so nothing has happened when it returns. Messages have to
    // run before the window can close.
    profiler->GetCancelButton().triggerClick();
    EXPECT_TRUE (PumpUntilTrue ([] { return OpenProfiler() == nullptr; }, "the profiler closed"));
    ASSERT_TRUE (AllSent (*sim));
    watch.Stop();
    EXPECT_EQ (watch.Seen(), 0) << "a request from the window's thread: " << watch.LastCommand();
    for (auto* m : members)
        EXPECT_TRUE (ShelvesOf (*m) == before[m]) << m->GetSerial();
    FilterRecord low, high;
    Group().GetProfileShelves (low, high);
    EXPECT_EQ (low.frequency, groupLow.frequency);
    EXPECT_EQ (low.gain, groupLow.gain);
    EXPECT_EQ (high.frequency, groupHigh.frequency);
    EXPECT_EQ (high.gain, groupHigh.gain);
    EXPECT_EQ (Group().GetRoomProfile(), profileBefore);
    // Compares the whole text, so a rewrite that changed any part of the setup would show, not
    // just one that changed the shelves.
    EXPECT_EQ (setupFile.loadFileAsString(), fileBefore) << "Cancel writes nothing";
}

// Changes one gain by hand and expects three things at once: the list turns to Manual, active
// members get the value, and Confirm keeps it in the group and writes the file.
TEST_F (ProfilerWindow, AHandEditTurnsThePresetIntoManualAndConfirmKeepsItAndWritesTheSetup)
{
    auto* profiler = OpenFromMenu();
    ASSERT_NE (profiler, nullptr);
    ASSERT_EQ (profiler->GetFilterColumn().GetRowCount(), 2);
    auto* lowRow = profiler->GetFilterColumn().GetRow (0);
    lowRow->GetGainBox().setValue (-3.0, juce::sendNotificationSync);
    ASSERT_TRUE (AllSent (*sim));

    EXPECT_EQ (profiler->GetPresetList().getText(), "Manual");
    EXPECT_EQ (profiler->GetCurrentPreset(), ProfilerRules::kManualPreset);
    for (auto* m : ActiveMembers())
        EXPECT_FLOAT_EQ (ShelvesOf (*m).lowGain, -3.0f) << m->GetSerial();

    const auto setupFile = juce::File (sim->GetCurrentSetupPath());
    const auto written = setupFile.getLastModificationTime();
    // The check below asks for a strictly later time. With whole-second times a write within the
    // same second would look unchanged; 1.1 s is sure to reach the next one.
    juce::Thread::sleep (1100);   // file times have a one-second grain on some file systems
    profiler->GetConfirmButton().triggerClick();
    EXPECT_TRUE (PumpUntilTrue ([] { return OpenProfiler() == nullptr; }, "the profiler closed"));
    ASSERT_TRUE (AllSent (*sim));
    FilterRecord low, high;
    Group().GetProfileShelves (low, high);
    EXPECT_DOUBLE_EQ (low.gain, -3.0);
    EXPECT_EQ (Group().GetRoomProfile(), ProfilerRules::kManualPreset);
    EXPECT_GT (setupFile.getLastModificationTime(), written) << "Confirm writes the setup";
    for (auto* m : ActiveMembers())
        EXPECT_FLOAT_EQ (ShelvesOf (*m).lowGain, -3.0f);
}

// Compares the drawn curve with what a virtual loudspeaker computes from the filters it holds. The
// loudspeaker's response is taken before and after the edit and subtracted, which removes whatever
// else it plays. This relies on the low shelf being flat at the first reading.
TEST_F (ProfilerWindow, TheCurveIsWhatTheMembersPlay)
{
    auto* profiler = OpenFromMenu();
    ASSERT_NE (profiler, nullptr);
    auto* member = ActiveMembers().front();
    // Checked first because the cast to a reference below throws if the loudspeaker is of another
    // type.
    ASSERT_EQ (member->GetClassName(), "TwowayGen2");
    auto& speaker = dynamic_cast<VirtualTwowayGen2&> (Speaker ((uint32_t) member->GetSerial()));
    profiler->GetFilterColumn().GetRow (1)->GetGainBox().setValue (0.0, juce::sendNotificationSync);   // the high shelf flat
    ASSERT_TRUE (AllSent (*sim));
    // A copy, since the edits below redraw the curve. Its frequencies are where the loudspeaker is
    // sampled.
    const auto grid = profiler->GetGraph().GetCurve (FrequencyGraphComponent::filterSumCurve);
    ASSERT_FALSE (grid.empty());
    std::vector<double> playedBefore;
    for (auto& p : grid)
        playedBefore.push_back (speaker.FilterResponseDb (p.frequency));

    // A -6 dB low shelf at 200 Hz: a two-way generation-2 monitor plays it
    // with a gentler slope than a high shelf.
    auto* lowRow = profiler->GetFilterColumn().GetRow (0);
    lowRow->GetFrequencyBox().setValue (200.0, juce::sendNotificationSync);
    lowRow->GetGainBox().setValue (-6.0, juce::sendNotificationSync);
    ASSERT_TRUE (AllSent (*sim));

    const auto& curve = profiler->GetGraph().GetCurve (FrequencyGraphComponent::filterSumCurve);
    // playedBefore is matched to the curve by index, which is only right while both curves have
    // the same points.
    ASSERT_EQ (curve.size(), grid.size());
    int checked = 0;
    for (size_t i = 0; i < curve.size(); ++i)
    {
        // Stays within roughly a decade either side of the 200 Hz shelf, where the edit has its
        // effect.
        if (curve[i].frequency < 30.0f || curve[i].frequency > 2000.0f)
            continue;
        const double played = speaker.FilterResponseDb (curve[i].frequency) - playedBefore[i];
        EXPECT_NEAR (curve[i].gain, played, 0.1) << "at " << curve[i].frequency << " Hz";
        ++checked;
    }
    // Guards against a pass without a check: if hardly any point fell between 30 and 2000 Hz, the
    // loop would have compared next to nothing.
    EXPECT_GT (checked, 10);
}

// Cancel must not restore a member wholesale. A notch stored while the profiler is open has to
// outlive it, although the profiler's own shelves go back.
TEST_F (ProfilerWindow, CancelLeavesAMembersOtherFiltersAsTheyAreNow)
{
    auto* profiler = OpenFromMenu();
    ASSERT_NE (profiler, nullptr);
    auto* member = ActiveMembers().front();
    profiler->GetPresetList().setSelectedItemIndex (2, juce::sendNotificationSync);
    // Meanwhile the acoustic editor stores a notch in one member.
    float f = 1000.0f, g = -5.0f, q = 2.0f;
    // Lets the preset's requests finish first, so the notch is stored after them and before
    // Cancel.
    ASSERT_TRUE (AllSent (*sim));
    {
        // The guard and the hold on the setup cover just the change to the member; both end with
        // the block, before Cancel is clicked.
        ThreadRules::BusSide scene;
        auto hold = sim->HoldSetup();
        member->SetNotch (1, f, g, q, false);
    }

    profiler->GetCancelButton().triggerClick();
    ASSERT_TRUE (PumpUntilTrue ([] { return OpenProfiler() == nullptr; }, "the profiler closed"));
    ASSERT_TRUE (AllSent (*sim));
    // Starting from zero, a read that found no notch can't pass for the -5 dB stored above.
    float f2 = 0, g2 = 0, q2 = 0;
    member->GetNotch (1, f2, g2, q2);
    EXPECT_FLOAT_EQ (g2, -5.0f) << "the profiler puts back only the shelf pair it set";
}

}

namespace
{
TEST_F (ProfilerWindow, TheWindowsCloseButtonActsAsCancel)
{
    const auto members = ActiveMembers();
    std::map<DeviceModel*, Shelves> before;
    for (auto* m : members)
        before[m] = ShelvesOf (*m);
    auto* profiler = OpenFromMenu();
    ASSERT_NE (profiler, nullptr);
    profiler->GetPresetList().setSelectedItemIndex (3, juce::sendNotificationSync);
    ASSERT_TRUE (AllSent (*sim));
    for (auto* m : members)
        EXPECT_FLOAT_EQ (ShelvesOf (*m).highGain, 3.0f);

    // Calls the window's handler directly in place of a mouse click; the outcome must match the
    // Cancel button's.
    profiler->findParentComponentOfClass<WindowWrapper>()->closeButtonPressed();
    EXPECT_TRUE (PumpUntilTrue ([] { return OpenProfiler() == nullptr; }, "the profiler closed"));
    ASSERT_TRUE (AllSent (*sim));
    for (auto* m : members)
        EXPECT_TRUE (ShelvesOf (*m) == before[m]) << m->GetSerial();
}

// Quitting with an unconfirmed preset must count as Cancel. The setup is written on the way out,
// so the shelves have to be put back before that write, and the reopened file shows whether they
// were.
TEST_F (ProfilerWindow, QuittingWithTheProfilerOpenWritesOnlyWhatWasConfirmed)
{
    const auto members = ActiveMembers();
    ASSERT_GE (members.size(), 2u);
    // Keyed by serial number, as the models are replaced when the file is opened again.
    std::map<juce::int64, Shelves> before;
    for (auto* m : members)
        before[m->GetSerial()] = ShelvesOf (*m);
    const int profileBefore = Group().GetRoomProfile();

    auto* profiler = OpenFromMenu();
    ASSERT_NE (profiler, nullptr);
    profiler->GetPresetList().setSelectedItemIndex (4, juce::sendNotificationSync);   // "Modified X-Curve"
    ASSERT_TRUE (AllSent (*sim));
    // Proves that the preset really reached a member. Otherwise the comparison at the end would
    // pass even if the choice had done nothing.
    ASSERT_FLOAT_EQ (ShelvesOf (*members.front()).highGain, -14.0f);

    {

        // The bus threads have stopped: the end's write is the message thread's, as in the program.

        ThreadRules::BusSide busThreadsStopped;

        Utils::CloseWindowsAndWriteSetup (*sim, main.get());

    }
    ASSERT_TRUE (AllSent (*sim));

    // The file as the next start reads it.
    ASSERT_TRUE (ReopenFromDisk (sim->GetCurrentSetupPath()));
    EXPECT_EQ (Group().GetRoomProfile(), profileBefore);
    for (auto* m : ActiveMembers())
        EXPECT_TRUE (ShelvesOf (*m) == before[m->GetSerial()]) << m->GetSerial();
}
// Two windows are open on the same member. Confirm in the editor writes the setup while the
// profiler's preset is still live, and the file must hold the editor's level but the shelves and
// profile from before.
TEST_F (ProfilerWindow, ConfirmInAnAcousticEditorWritesNotTheOpenProfilersChoice)
{
    const auto members = ActiveMembers();
    ASSERT_GE (members.size(), 1u);
    std::map<juce::int64, Shelves> before;
    for (auto* m : members)
        before[m->GetSerial()] = ShelvesOf (*m);
    const int profileBefore = Group().GetRoomProfile();

    auto* profiler = OpenFromMenu();
    ASSERT_NE (profiler, nullptr);
    profiler->GetPresetList().setSelectedItemIndex (4, juce::sendNotificationSync);   // "Modified X-Curve"
    ASSERT_TRUE (AllSent (*sim));
    ASSERT_FLOAT_EQ (ShelvesOf (*members.front()).highGain, -14.0f);

    // An editor of one member, its level changed and confirmed.
    SpeakerNode* node = nullptr;
    // The editor is opened by node name, while ActiveMembers gives models, so the node is found
    // through the model it holds.
    for (auto n : sim.Nodes())
        if (n->GetDeviceModel() == members.front())
            node = n.get();
    ASSERT_NE (node, nullptr);
    // This local window hides the fixture's member of the same name for the rest of the test;
    // ReopenFromDisk still works on the fixture's.
    auto* window = Utils::ShowAcousticEditor (*sim, main.get(), node->GetUniqueName(), false);
    ASSERT_NE (window, nullptr);
    auto* editor = dynamic_cast<AcousticEditorComponent*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    editor->GetLevelBox().setValue (-4.0, juce::sendNotificationSync);
    editor->GetConfirmButton().triggerClick();
    ASSERT_TRUE (AllSent (*sim));
    // Kept by value, since the member pointers are no use once the file is reopened.
    const auto serial = members.front()->GetSerial();

    // The file as the next start reads it: the editor's level, not the profiler's choice.
    Utils::CloseAllWindows();
    ASSERT_TRUE (AllSent (*sim));
    ASSERT_TRUE (ReopenFromDisk (sim->GetCurrentSetupPath()));
    EXPECT_EQ (Group().GetRoomProfile(), profileBefore);
    for (auto* m : ActiveMembers())
    {
        EXPECT_TRUE (ShelvesOf (*m) == before[m->GetSerial()]) << m->GetSerial();
        // Only the edited member has a known level to expect; the shelves are checked for the
        // others as well.
        if (m->GetSerial() == serial)
        {
            EXPECT_DOUBLE_EQ (m->GetLevel(), -4.0) << "the confirmed level is written";
        }
    }
}
}
