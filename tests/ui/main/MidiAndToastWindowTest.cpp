// MIDI remote control, the USB knob and the level toast as a user meets
// them, in real windows (under Xvfb when there is no display) on the demo
// network with the virtual MIDI controller and a PowerMate: the user opens
// the MIDI settings, switches MIDI on, picks the controller, learns a
// fader's number from the log and assigns it to the volume, then turns the
// fader and the knob. The test looks at what the virtual loudspeakers
// received, what the controller was sent back, what was written to the
// settings file and where the toast appeared. Pictures go to
// build/screenshots/.

#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/remote/MidiHandler.h"
#include "controller/remote/kesPowerMateUSB.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualMidiController.h"
#include "ui/main/LevelPanelMenu.h"
#include "ui/main/LevelToast.h"
#include "ui/main/MidiSettingsComponent.h"
#include "ui/main/SystemTrayComponent.h"
#include "support/WaitFor.h"

#include <map>

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{

// Checks the rules behind the MIDI settings and the toast as plain functions first, then the
// assembled program, and the menus that write the toast's settings. The fixture joins a simulated
// network, a MIDI handler and a toast notifier around one controller. A control change goes from
// the virtual surface through the handler to the controller and on to the loudspeakers' gain
// words, while feedback returns to the surface and the notifier may open a toast. Much of this
// runs later than the call that causes it, so the tests run posted messages or wait for AllSent
// before they look. The serials are the loudspeakers whose gain is compared.
constexpr uint32_t kSerials[] = { 2000101, 2000102, 2000103, 2500201 };

//==============================================================================
TEST (MidiSettingsRules, FunctionsAndTheirKeys)
{
    // The first number is the item id that the dialog's function box uses too. The default message
    // numbers do not follow the ids throughout: Mute has 17, between Group Change with 16 and
    // Activate Group 1 with 18.
    const std::tuple<int, const char*, const char*, int> cases[] = {
        { 1, "Volume", "volumeMessageId", 7 },
        { 2, "Mute", "muteMessageId", 17 },
        { 3, "Activate Preset Level 1", "activatePresetLevel1MessageId", 14 },
        { 4, "Activate Preset Level 2", "activatePresetLevel2MessageId", 15 },
        { 5, "Group Change", "groupChangeMessageId", 16 },
        { 6, "Activate Group 1", "activateGroup1MessageId", 18 },
        { 10, "Activate Group 5", "activateGroup5MessageId", 22 },
    };
    for (auto& [id, text, key, value] : cases)
    {
        const auto f = MidiSettingsRules::KeyForFunction (id);
        EXPECT_STREQ (f.itemText, text);
        EXPECT_STREQ (f.key, key);
        EXPECT_EQ (f.defaultValue, value);
    }
    // The ids just outside 1 to 10 give a null key, which a caller has to test before using it as
    // a settings name.
    EXPECT_EQ (MidiSettingsRules::KeyForFunction (0).key, nullptr);
    EXPECT_EQ (MidiSettingsRules::KeyForFunction (11).key, nullptr);
}

TEST (MidiSettingsRules, DeviceByName)
{
    // A device matches when its name contains the wanted one, and the last match wins, so "Fader"
    // finds "b" although "a" has exactly that name. The empty name has to be handled apart, as
    // containment alone would accept any device.
    const std::vector<MidiPorts::Device> devices { { "a", "Fader" }, { "b", "Fader Port" }, { "c", "Keys" } };
    EXPECT_EQ (MidiSettingsRules::IdentifierForName (devices, "Fader"), "b") << "the later device whose name holds it";
    EXPECT_EQ (MidiSettingsRules::IdentifierForName (devices, "Fader Port"), "b");
    EXPECT_EQ (MidiSettingsRules::IdentifierForName (devices, "Keys"), "c");
    EXPECT_EQ (MidiSettingsRules::IdentifierForName (devices, "Drums"), "");
    EXPECT_EQ (MidiSettingsRules::IdentifierForName (devices, ""), "");
    EXPECT_EQ (MidiSettingsRules::IdentifierForName ({}, "Fader"), "");
}

TEST (MidiSettingsRules, LogNewestFirst)
{
    // Every entry ends with a line break, the last one too, so an empty log gives an empty text.
    EXPECT_EQ (MidiSettingsRules::LogText ({ "one", "two", "three" }), "three\ntwo\none\n");
    EXPECT_EQ (MidiSettingsRules::LogText ({}), "");
}

TEST (ToastPlacement, NinePlacesInTheUserArea)
{
    // A display right of another, with a panel of 30 pixels at its top.
    const juce::Rectangle<int> area (1280, 30, 1920, 1050);
    // The code counts down the columns: code / 3 is the column and code % 3 the row. With a toast
    // of 400 by 230 the free space is 1920 - 400 = 1520 across and 1050 - 230 = 820 down, and the
    // middle places take half of it, 760 and 410. The area's own origin is added, and codes
    // outside 0 to 8 fall back to left top.
    const std::tuple<int, int, int> cases[] = {
        { 0, 1280, 30 }, { 1, 1280, 30 + 525 - 115 }, { 2, 1280, 30 + 1050 - 230 },
        { 3, 1280 + 760, 30 }, { 4, 1280 + 760, 30 + 410 }, { 5, 1280 + 760, 30 + 820 },
        { 6, 1280 + 1520, 30 }, { 7, 1280 + 1520, 30 + 410 }, { 8, 1280 + 1520, 30 + 820 },
        { 9, 1280, 30 }, { -1, 1280, 30 },
    };
    for (auto& [code, x, y] : cases)
        EXPECT_EQ (Utils::ToastPosition (area, code), juce::Point<int> (x, y)) << code;

    // 1001 / 2 gives 500, less half the toast's width is 300; 801 / 2 gives 400, less 115 is 285.
    EXPECT_EQ (Utils::ToastPosition ({ 0, 0, 1001, 801 }, 4), juce::Point<int> (300, 400 - 115)) << "halves cut to whole pixels";
}

TEST (ToastDecision, Rule)
{
    using S = ToastDecision::Source;
    struct Case
    {
        const char* what;
        int delay;
        bool hidden, exists, ours;
        float volume, last;
        S source;
        bool shown;
    };
    // A delay of -1 beats everything, even the knob. A hidden window overrides the question of who
    // is in front. An unchanged volume holds the toast back for the source "volume" but not for
    // knob or group, where the user should see a reaction even if the level stays.
    const Case cases[] = {
        { "never", -1, false, true, false, -10, -20, S::knob, false },
        { "another program in front", 2, false, true, false, -10, -20, S::volume, true },
        { "this program in front", 2, false, true, true, -10, -20, S::volume, false },
        { "no window in front", 2, false, false, false, -10, -20, S::volume, false },
        { "hidden window: even in front", 2, true, true, true, -10, -20, S::volume, true },
        { "unchanged volume by keys or MIDI", 3, false, true, false, -20, -20, S::volume, false },
        { "first notification at 0 dB", 3, false, true, false, 0, 0, S::volume, false },
        { "knob with an unchanged volume", 3, false, true, false, -20, -20, S::knob, true },
        { "group with an unchanged volume", 5, false, true, false, -20, -20, S::group, true },
        { "a delay the menu does not write", 0, false, true, false, -10, -20, S::volume, true },
    };
    for (auto& c : cases)
    {
        ToastDecision d;
        d.delaySeconds = c.delay;
        d.uiHidden = c.hidden;
        d.foregroundWindowExists = c.exists;
        d.foregroundIsOurs = c.ours;
        d.volume = c.volume;
        d.lastShownVolume = c.last;
        d.source = c.source;
        EXPECT_EQ (d.ShouldShow(), c.shown) << c.what;
    }
    // ShouldShow lets a delay of 0 through, so the time a toast stays is worked out separately:
    // positive values are kept, and 0 or less becomes the fallback.
    EXPECT_EQ (ToastDecision::EffectiveDelay (2), 2);
    EXPECT_EQ (ToastDecision::EffectiveDelay (5), 5);
    EXPECT_EQ (ToastDecision::EffectiveDelay (0), ToastDecision::kFallbackDelaySeconds) << "a toast never stays for good";
    EXPECT_EQ (ToastDecision::EffectiveDelay (-7), ToastDecision::kFallbackDelaySeconds);
}

//==============================================================================
class MidiKnobAndToast : public ::testing::Test
{
protected:
    // The order matters: the network has to be filled before the setup is loaded and discovery
    // runs, and the controller and settings must exist before the handler and the notifier that
    // refer to them. The checks are EXPECT because GoogleTest's ASSERT macros cannot be used in a
    // constructor.
    MidiKnobAndToast()
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        powerMate = &sim.network.AddPowerMate();
        sim.adapter.potentiometer.present = false;
        // The setup is loaded from a copy in the test's home folder, which leaves the scenario's
        // own file out of it. The copy keeps the name "demo.kjv", which the toast shows later.
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        // Has to be stored before LoadLastUsedSetup, which is given no path of its own.
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->LoadLastUsedSetup();
        EXPECT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        sim.Setup().SetPowerMateEnabled (true);

        juce::PropertiesFile::Options options;
        options.applicationName = "TQXv4";
        options.filenameSuffix = "cfg";
        settingsFile = sim.home.folder.getChildFile ("TQXv4.cfg");
        settings = std::make_unique<juce::PropertiesFile> (settingsFile, options);
        settings->setValue ("toastPanelDelay_s", 2);
        // Location 8 is right bottom: 8 / 3 is the third column, 8 % 3 the third row.
        settings->setValue ("toastPanelLocation", 8);
        handler = std::make_unique<MidiHandler> (*sim, *settings, surface);
        // The controller gets a plain pointer while the fixture keeps ownership, so it has to be
        // taken back before the handler goes.
        sim->SetRemoteFeedback (handler.get());

        toasts = std::make_unique<LevelToastNotifier> (*sim, *settings, [this] { return mainWindowHidden; });
        // The user works in another program.
        toasts->foreground = [] { return LevelToastNotifier::Foreground { true, false }; };
        RunPostedMessages();
    }

    // Takes things down against the direction of use: the dialog, whose page works on the handler,
    // goes first, then the notifier. The feedback pointer is cleared before the handler is
    // deleted, or the controller would be left with a dangling one.
    ~MidiKnobAndToast() override
    {
        if (dialog != nullptr)
            delete dialog.getComponent();
        toasts.reset();
        sim->SetRemoteFeedback (nullptr);
        handler.reset();
    }

    // The network holds devices of several kinds, among them the PowerMate, so each is cast before
    // its serial is compared.
    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        ADD_FAILURE() << "no loudspeaker " << serial;
        return *dynamic_cast<VirtualLoudspeaker*> (sim.network.GetDevices().back());
    }

    ::testing::AssertionResult AllPlayAt (float dB)
    {
        // The gain is compared as the word the loudspeaker received, made by the engine's own
        // conversion, so no tolerance for rounding is needed.
        const auto expected = kesKNetEngine::MasterGainWord (dB);
        for (uint32_t serial : kSerials)
            if (Speaker (serial).GetMasterGainWord() != expected)
                return ::testing::AssertionFailure() << serial << " has gain word " << Speaker (serial).GetMasterGainWord()
                                                     << ", expected " << expected << " for " << dB << " dB";
        return ::testing::AssertionSuccess();
    }

    // ---- the user's hand, through the dialog window's peer ----------------------------------------

    void Mouse (juce::Component& c, juce::Point<int> at, bool down)
    {
        auto* window = c.getTopLevelComponent();
        const auto p = window->getLocalPoint (&c, at).toFloat();
        juce::ModifierKeys::currentModifiers = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys::currentModifiers,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Moves onto the component before pressing, and ends with the button up so that the next click
    // starts from a clean state.
    void Click (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre();
        Mouse (c, centre, false);
        Mouse (c, centre, true);
        Mouse (c, centre, false);
        RunPostedMessages();
    }

    // A slider's number field is a child Label that has a text editor only while it is being
    // edited. The text is set without a notification, so the value reaches the slider through the
    // Return key, as it does for a user.
    void TypeInto (juce::Slider& slider, const juce::String& text)
    {
        juce::Label* box = nullptr;
        for (auto* child : slider.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                box = l;
        // An ASSERT in a helper leaves just the helper; the calling test goes on and fails at its
        // next check.
        ASSERT_NE (box, nullptr);
        box->showEditor();
        auto* editor = box->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        RunPostedMessages();
    }

    // Takes the last of the open panels as the newest, and gives null when none is open.
    InfoPanel* NewestToast()
    {
        const auto panels = InfoPanel::GetOpenPanels();
        return panels.empty() ? nullptr : panels.back();
    }

    // Declared first and so destroyed last, because the handler and the notifier below hold
    // references to the controller inside it. The factory uses sim.network while sim itself is
    // being built, so it must not be called before that network exists.
    SimController sim { true, [this] {
        return std::unique_ptr<UsbVolumeKnob> (std::make_unique<kesPowerMateUSB> (sim.network.CreateHidApi(), false));
    } };
    // Belongs to the simulated network; the fixture just points to it.
    VirtualPowerMate* powerMate = nullptr;
    VirtualMidiController surface;
    juce::File settingsFile;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<MidiHandler> handler;
    // The notifier asks for this through a lambda, so a test can change it at any time without
    // building the notifier again.
    bool mainWindowHidden = false;
    std::unique_ptr<LevelToastNotifier> toasts;
    // Becomes null by itself when the window is deleted, which lets the destructor tell whether
    // there is still one to delete.
    juce::Component::SafePointer<juce::DialogWindow> dialog;
};

TEST_F (MidiKnobAndToast, LearnAFaderTurnItAndTheKnob)
{
    dialog = Utils::ShowMidiSettings (*handler);
    ASSERT_NE (dialog, nullptr);
    RunPostedMessages();
    auto* page = dynamic_cast<MidiSettingsComponent*> (dialog->getContentComponent());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (dialog->getName(), "MIDI Settings");
    EXPECT_EQ (page->GetDeviceBox().getNumItems(), 1);
    EXPECT_EQ (page->GetMessageIdSlider().getValue(), 7.0) << "Volume is shown with its default";
    EXPECT_FALSE (page->GetMessageTypeBox().isItemEnabled (2)) << "notes cannot be picked";

    // MIDI on, the controller chosen.
    Click (page->GetEnableToggle());
    EXPECT_TRUE (settings->getBoolValue ("midiEnabled"));
    // Item ids of a ComboBox start at 1, as 0 means nothing selected. The one choice fills both
    // the input and the output setting, and what is stored is the device's identifier, not the
    // name the user reads.
    page->GetDeviceBox().setSelectedId (1, juce::sendNotificationSync);
    RunPostedMessages();
    EXPECT_EQ (settings->getValue ("midiInputDevice"), "virtual-midi-1");
    EXPECT_EQ (settings->getValue ("midiOutputDevice"), "virtual-midi-1");
    EXPECT_TRUE (handler->HasInput());
    EXPECT_TRUE (handler->HasOutput());

    // The user touches the fader and reads its number from the log.
    surface.SendControlChange (1, 11, 64);
    RunPostedMessages();
    EXPECT_TRUE (page->GetLogView().getText().contains ("Channel: 1, Controller [11]: 64 (Virtual MIDI Controller)"))
        << page->GetLogView().getText();
    surface.SendControlChange (1, 12, 1);
    RunPostedMessages();
    // The handler keeps its log oldest first, so index 1 is the second message, and the view turns
    // the order round.
    EXPECT_TRUE (page->GetLogView().getText().startsWith (handler->GetMessageLog()[1])) << "newest first";

    // and assigns it to the volume.
    TypeInto (page->GetMessageIdSlider(), "11");
    // The slider's value is a double and is stored as one, hence "11.0" and not "11".
    EXPECT_EQ (settings->getValue ("volumeMessageId"), "11.0");
    // The settings live in memory until they are saved, so this has to come before the file is
    // read.
    ASSERT_TRUE (settings->saveIfNeeded());
    EXPECT_TRUE (settingsFile.loadFileAsString().contains ("name=\"volumeMessageId\" val=\"11.0\"")) << settingsFile.loadFileAsString();
    SaveScreenshot (Render (*page), "midi_settings_dialog");

    // The fader moves the volume: the loudspeakers follow, a toast comes.
    const int toastsBefore = InfoPanel::GetOpenCount();
    // Controller values map to whole decibels below 127: 100 - 127 = -27 dB.
    surface.SendControlChange (1, 11, 100);
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (sim->GetVolume(), -27.0f);
    EXPECT_TRUE (AllPlayAt (-27.0f));
    ASSERT_EQ (InfoPanel::GetOpenCount(), toastsBefore + 1);
    auto* toast = NewestToast();
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (toast->getScreenPosition(), Utils::ToastPosition (display->userArea, 8)) << "right bottom, as set";
    EXPECT_EQ (toast->getWidth(), 400);
    EXPECT_EQ (toast->getHeight(), 230);
    EXPECT_TRUE (toast->isOnDesktop());
    EXPECT_EQ (toast->GetLevel(), "-27.0");
    EXPECT_EQ (toast->GetLevelCaption(), "Level (dBFS)");
    EXPECT_EQ (toast->GetSetupName(), "demo.kjv");
    EXPECT_EQ (toast->GetStatus(), "Status: OK");
    SaveScreenshot (Render (*toast), "level_toast");
    // A toast goes by itself after its time, which a loaded machine may pass
    // before the next step.
    juce::Component::SafePointer<InfoPanel> first (toast);

    // The mute button: the system mutes and the lamp on the controller lights.
    surface.SendControlChange (1, 17, 127);
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_TRUE (sim->IsMuted());
    EXPECT_TRUE (AllPlayAt (MainController::kMuteDb));
    EXPECT_EQ (surface.GetControlValue (1, 17), 127);
    // At most, not exactly, since the first toast may have closed by now.
    EXPECT_LE (InfoPanel::GetOpenCount(), toastsBefore + 1) << "a mute by MIDI leaves the volume: no toast";
    if (first != nullptr)
    {
        EXPECT_EQ (NewestToast(), first.getComponent()) << "a mute by MIDI leaves the volume: no toast";
    }
    // The volume stayed at -27 dB under the mute, so the two steps of the knob below start from
    // there and end at -25.
    surface.SendControlChange (1, 17, 0);
    ASSERT_TRUE (AllSent (*sim));

    // The knob: two steps up; the fader on the controller follows.
    powerMate->Turn (2);
    // The knob's drain and the service tick, as their timers run them.
    dynamic_cast<kesPowerMateUSB*> (sim.Setup().GetKnob())->Drain();
    sim.Tick();
    RunPostedMessages();
    EXPECT_EQ (sim->GetVolume(), -25.0f);
    EXPECT_TRUE (AllPlayAt (-25.0f));
    // The same mapping backwards: 127 - 25 = 102.
    EXPECT_EQ (surface.GetControlValue (1, 11), 102) << "the motor fader goes to -25 dB";
    // Each notification its own toast: the knob's shows the new level, and
    // the first, unless its time has run out meanwhile, still shows its own.
    auto* second = NewestToast();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->GetLevel(), "-25.0");
    if (first != nullptr)
    {
        EXPECT_NE (second, first.getComponent()) << "each notification its own toast";
        EXPECT_EQ (first->GetLevel(), "-27.0");
        EXPECT_EQ (InfoPanel::GetOpenCount(), toastsBefore + 2);
    }

    // Runs only when the variable is set, and takes its value as the file to write. It has to
    // stand before the wait below, while the toasts are still on the screen. If the import tool
    // cannot be started, the picture is left out and the test goes on.
    if (const char* root = std::getenv ("TQX_SCREENSHOT_ROOT"))
    {
        juce::ChildProcess import;
        if (import.start (juce::StringArray { "import", "-window", "root", root }))
            import.waitForProcessToFinish (kStateDeadlineMs);
    }

    // The toasts go by themselves after their time.
    EXPECT_TRUE (PumpUntilTrue ([&] { return InfoPanel::GetOpenCount() == toastsBefore; }, "the toasts gone"));
}

TEST_F (MidiKnobAndToast, NoToastWhileThisProgramIsInFrontOrSetToNever)
{
    // The two flags say that a window is in front and that it is this program's.
    toasts->foreground = [] { return LevelToastNotifier::Foreground { true, true }; };
    const int before = InfoPanel::GetOpenCount();
    sim->RequestLevel (sim->CurrentSetupId(), -33.0f, MainController::LevelFrom::remote);
    // Made, and what it told the window run, before the window is hidden.
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (InfoPanel::GetOpenCount(), before);

    // With the main window hidden (Hide UI) the toast shows, whoever is in front.
    mainWindowHidden = true;
    // The three requests in this test ask for different levels, so that a toast held back cannot
    // be put down to an unchanged volume.
    sim->RequestLevel (sim->CurrentSetupId(), -35.0f, MainController::LevelFrom::remote);
    // The request is carried out later, so the toast is waited for instead of being checked at
    // once.
    EXPECT_TRUE (PumpUntilTrue ([&] { return InfoPanel::GetOpenCount() == before + 1; }, "the toast shown"));
    InfoPanel::CloseAll();
    mainWindowHidden = false;

    toasts->foreground = [] { return LevelToastNotifier::Foreground { true, false }; };
    // The notifier reads the delay from the settings when it decides, so a change counts from the
    // next notification on.
    settings->setValue ("toastPanelDelay_s", -1);
    sim->RequestLevel (sim->CurrentSetupId(), -34.0f, MainController::LevelFrom::remote);
    ASSERT_TRUE (AllSent (*sim));
    // Zero and not the earlier count, because CloseAll has closed every panel, including those
    // open before the test.
    EXPECT_EQ (InfoPanel::GetOpenCount(), 0);
}

}

namespace
{
TEST (LevelPanelMenu, TicksAndWrites)
{
    juce::PropertySet settings;
    auto menu = LevelPanelMenu::Build (settings);
    std::map<int, std::pair<juce::String, bool>> items;
    // The flag makes the iterator go down into submenus. Separators and submenu headers have the
    // id 0 and are skipped.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            items[it.getItem().itemID] = { it.getItem().text, it.getItem().isTicked };
    // Nine positions and five delays. The ids carry the stored values: positions start at 10, so
    // 15 writes location 5, and id 6 writes a delay of 3 seconds. Id 9 lies between the two ranges
    // and is refused.
    ASSERT_EQ (items.size(), 14u);
    EXPECT_EQ (items[4], std::make_pair (juce::String ("Never"), true)) << "missing delay: never";
    EXPECT_EQ (items[8].first, "For 5sec.");
    EXPECT_EQ (items[10], std::make_pair (juce::String ("Left Top"), true));
    EXPECT_EQ (items[13].first, "Center Top.");
    EXPECT_EQ (items[18], std::make_pair (juce::String ("Right Bottom"), false));

    EXPECT_TRUE (LevelPanelMenu::Perform (6, settings));
    EXPECT_TRUE (LevelPanelMenu::Perform (15, settings));
    EXPECT_FALSE (LevelPanelMenu::Perform (9, settings));
    EXPECT_EQ (settings.getIntValue ("toastPanelDelay_s"), 3);
    EXPECT_EQ (settings.getIntValue ("toastPanelLocation"), 5);
    // The ticks are set while the menu is built, so a changed setting shows up only in a new menu.
    menu = LevelPanelMenu::Build (settings);
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == 6 || it.getItem().itemID == 15)
        {
            EXPECT_TRUE (it.getItem().isTicked) << it.getItem().itemID;
        }
}

TEST (TrayMenu, ShowLevelPanelAndMidiSettings)
{
    juce::PropertySet settings;
    int shown = 0, midi = 0;
    SystemTrayComponent tray ([&shown] { ++shown; });
    tray.SetMenu (&settings, [&midi] { ++midi; });

    juce::StringArray texts;
    auto menu = tray.BuildMenu();
    // Without the recursive flag the iterator stays on the top level, where the whole level panel
    // submenu counts as one entry.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"), "Show TQX4|Level Panel|MIDI Settings");

    EXPECT_TRUE (tray.PerformMenuItem (SystemTrayComponent::kShowItem));
    EXPECT_TRUE (tray.PerformMenuItem (SystemTrayComponent::kMidiSettingsItem));
    // The ids of the level panel submenu are passed on to its own rules, which write the setting;
    // neither callback is called for them.
    EXPECT_TRUE (tray.PerformMenuItem (LevelPanelMenu::kFirstPositionItem + 8));
    EXPECT_FALSE (tray.PerformMenuItem (99));
    EXPECT_EQ (shown, 1);
    EXPECT_EQ (midi, 1);
    EXPECT_EQ (settings.getIntValue ("toastPanelLocation"), 8);
}
}

namespace
{
TEST_F (MidiKnobAndToast, ToastContent)
{
    auto& group = *sim.Setup().GetActiveGroup();
    group.SetReferenceLevelActive (true);
    group.SetLoudness (-23, 73, -20.0f);
    // Set directly on this thread, so there is nothing to wait for before the copy is published.
    sim->SetLevelOnThisThread (-30.0f);
    // The panel reads the copy of the setup the window reads.
    sim->PublishView();
    {
        InfoPanel panel (*sim, 0, true);
        EXPECT_EQ (panel.GetLevelCaption(), "Level (dB SPL)");
        EXPECT_EQ (panel.GetLevel(), "63.0") << "-30 - (-20) + 73";
        EXPECT_EQ (panel.GetGroupName(), group.GetName());
        EXPECT_FALSE (panel.IsLevelInMutedColour());
        EXPECT_TRUE (panel.GetMicrophoneLevel().endsWith (".0"));
    }

    // With -120 as the calibrated level the sum would give -30 + 120 + 73 = 163, so the panel
    // shows the plain level instead, although the reference level is still switched on.
    group.SetLoudness (-23, 73, -120.0f);
    // The panel keeps showing the level of -30 while muted, not the mute gain, and marks the mute
    // by colour.
    sim->SetMute (true, false);
    sim->PublishView();
    {
        InfoPanel panel (*sim, 0, false);
        EXPECT_EQ (panel.GetLevelCaption(), "Level (dBFS)") << "a calibrated level of -120 or lower falls back";
        EXPECT_EQ (panel.GetLevel(), "-30.0");
        EXPECT_TRUE (panel.IsLevelInMutedColour());
    }

    // The loudspeaker stays in the network but stops answering; the status changes after discovery
    // has had its ticks.
    Speaker (kSerials[0]).silent = true;
    sim.TicksThroughDiscovery();
    {
        InfoPanel panel (*sim, 0, true);
        EXPECT_EQ (panel.GetStatus(), "Status: LS Offline");
    }

    // The first loudspeaker is still silent here, so this also shows that a lost adapter takes
    // precedence over a lost loudspeaker in the status.
    sim.network.faults.unplugged = true;
    sim.adapter.microphone.present = false;
    sim.Ticks (3);
    {
        InfoPanel panel (*sim, 0, true);
        EXPECT_EQ (panel.GetStatus(), "Status: Adapter Offline");
        EXPECT_EQ (panel.GetMicrophoneLevel(), "-");
    }
}
}

namespace
{
TEST_F (MidiKnobAndToast, DialogWritesOnlyWhatTheUserChanges)
{
    settings->setValue ("midiInputDevice", "gone-1");
    settings->setValue ("muteMessageId", 30.0);
    // A copy taken before the page exists, so that anything the page writes while opening would
    // show as a difference.
    juce::StringPairArray before = settings->getAllProperties();
    {
        MidiSettingsComponent page (*handler);
        RunPostedMessages();
        EXPECT_EQ (page.GetDeviceBox().getText(), "") << "a stored device that is not there shows nothing";
        EXPECT_EQ (page.GetMessageIdSlider().getValue(), 7.0);

        page.GetFunctionBox().setSelectedId (2, juce::sendNotificationSync);   // Mute
        RunPostedMessages();
        EXPECT_EQ (page.GetMessageIdSlider().getValue(), 30.0);
        // This function has no number in the settings, so the page falls back to the default and
        // must not store it.
        page.GetFunctionBox().setSelectedId (6, juce::sendNotificationSync);   // Activate Group 1
        RunPostedMessages();
        EXPECT_EQ (page.GetMessageIdSlider().getValue(), 18.0) << "its default";
        EXPECT_EQ (settings->getAllProperties(), before) << "looking writes nothing";

        page.GetFunctionBox().setSelectedId (2, juce::sendNotificationSync);
        page.GetMessageIdSlider().setValue (20.0, juce::sendNotificationSync);
        // The number goes to the key of the function chosen at that moment, which is why Mute is
        // selected again first. It is stored as a double, the channel below as a whole number.
        EXPECT_EQ (settings->getValue ("muteMessageId"), "20.0");
        page.GetChannelSlider().setValue (16.0, juce::sendNotificationSync);
        EXPECT_EQ (settings->getValue ("midiChannel"), "16");
        RunPostedMessages();
        EXPECT_EQ (handler->GetChannel(), 16) << "the handler follows the file";
    }

    // A handler without any ports works on the same settings. The page must cope with an empty
    // list and leave the stored device alone, so that the choice is still there when the
    // controller is plugged in again.
    NoMidiPorts none;
    MidiHandler bare (*sim, *settings, none);
    MidiSettingsComponent page (bare);
    RunPostedMessages();
    EXPECT_EQ (page.GetDeviceBox().getNumItems(), 0);
    EXPECT_EQ (page.GetDeviceBox().getTextWhenNoChoicesAvailable(), "(no choices)");
    EXPECT_EQ (settings->getValue ("midiInputDevice"), "gone-1");
}
}
