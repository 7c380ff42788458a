// The adapter panel filled from a simulated TQX Adapter: what it reads once
// at opening, what its refresh shows, and its firmware update button.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "network/AdapterDevice.h"
#include "support/MessageThreadBusWatch.h"
#include "ui/devices/AdapterInfoComponent.h"
#include "ui/main/FirmwareUpdateProgressWindow.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace
{

using Row = AdapterInfoComponent::Row;

// A controller with its adapter on a simulated network, through discovery:
// the adapter online, its microphone's serial read. The panel reads the
// controller's values of the adapter.
struct AdapterPanelBench
{
    // Declared before the panel in every test that uses the bench, so the panel, which is given a
    // pointer to this controller's door, is destroyed first.
    SimController sim;

    // Tests set the simulated serial, build and microphone before this call, so that discovery
    // already meets them; a change made later is seen only when the adapter is asked again.
    void Connect() { sim.TicksThroughDiscovery(); }

    void Tick (int passes = 1) { sim.Ticks (passes); }

    // The panel as the main page opens it, once the serial it asks for has
    // come back.
    std::unique_ptr<AdapterInfoComponent> Open()
    {
        auto panel = std::make_unique<AdapterInfoComponent> (nullptr, &sim->Door());
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. After a timeout the failure is recorded and the panel is still returned.
        EXPECT_TRUE (PumpUntilTrue ([&panel] { return panel->GetUnansweredQuestions() == 0; }, "the serial answered"));
        return panel;
    }

    // Counts over the whole request log, so a test that wants the requests from a certain point on
    // clears the logs there first.
    int MicSerialRequests() const
    {
        int count = 0;
        for (const auto& r : sim.network.GetRequestLog())
            count += r.request.address == VirtualTqxAdapter::kAddress
                             && r.request.command == AdapterDevice::kMicSerialCommand
                         ? 1
                         : 0;
        return count;
    }
};

juce::String Text (AdapterInfoComponent& panel, Row row)
{
    return panel.GetValueLabel (row).getText();
}

TEST (AdapterInfoComponent, OpeningShowsNameFirmwareAndTheSerialReadLast)
{
    AdapterPanelBench bench;
    bench.sim.adapter.microphone.serial = "M40123";
    bench.Connect();

    auto panel = bench.Open();
    EXPECT_EQ (panel->getWidth(), AdapterInfoComponent::kWidth);
    EXPECT_EQ (panel->getHeight(), AdapterInfoComponent::kHeight);
    EXPECT_EQ (Text (*panel, Row::title), "TQX Adapter");
    EXPECT_EQ (Text (*panel, Row::serial), "M40123");
    EXPECT_EQ (Text (*panel, Row::firmware), "TQX Adapter T 0.0.0 1.2.1.4167 4167");
    // The timer runs from opening, but the tests call timerCallback themselves, so a refresh
    // happens at a known point instead of after kRefreshMs.
    EXPECT_TRUE (panel->isTimerRunning());
    EXPECT_EQ (panel->getTimerInterval(), AdapterInfoComponent::kRefreshMs);

    // Until the first refresh the live rows show their first texts.
    const std::pair<Row, const char*> firstTexts[] = {
        { Row::status, "Normal" }, { Row::potentiometer, "Disconnected" }, { Row::level, "-" },
        { Row::microphone, "Disconnected" }, { Row::peak, "-" }, { Row::rms, "-" },
        { Row::remote, "Disconnected" }, { Row::lastCommand, "-" },
    };
    // "Normal" is only the placeholder of the status row: a refresh replaces it with "Online" or
    // "Offline". The row number is streamed so that a failure names its row.
    for (const auto& [row, text] : firstTexts)
        EXPECT_EQ (Text (*panel, row), text) << (int) row;

    // Without a controller there is nothing to show, ask or update.
    bench.sim.network.ClearLogs();
    AdapterInfoComponent alone (nullptr, nullptr);
    // A refresh with a null controller must neither crash nor write anything: the status keeps its
    // first text and the title and serial stay empty.
    alone.timerCallback();
    EXPECT_EQ (Text (alone, Row::title), "");
    EXPECT_EQ (Text (alone, Row::status), "Normal");
    EXPECT_EQ (Text (alone, Row::serial), "");
    EXPECT_FALSE (alone.GetUpdateButton().isEnabled());
    EXPECT_EQ (alone.GetUnansweredQuestions(), 0);
    // The logs were cleared just before this panel was made, so zero means that neither its
    // opening nor its refresh sent a serial request.
    EXPECT_EQ (bench.MicSerialRequests(), 0);

    // An adapter pulled out: the refresh says so.
    bench.sim.network.faults.unplugged = true;
    // The panel shows what the controller knows, so the controller first needs passes in which to
    // notice the loss. A refresh straight after unplugging would have nothing new to show.
    bench.Tick (3);
    panel->timerCallback();
    EXPECT_EQ (Text (*panel, Row::status), "Offline");
}

// The program's panel: the microphone may have been swapped since the
// handshake, so the adapter is asked again, behind the window.
TEST (AdapterInfoComponent, TheMicrophonesSerialIsAskedAgainBehindTheWindow)
{
    SimController sim;
    auto& watch = MessageThreadBusWatch::On (sim.network);
    sim.adapter.microphone.serial = "M40123";
    sim.TicksThroughDiscovery();
    // Preconditions, hence ASSERT: unless the controller already holds the old serial, the checks
    // below could not tell the remembered value from the newly read one.
    ASSERT_TRUE ((*sim).GetAdapterState().online);
    ASSERT_EQ ((*sim).GetAdapterState().micSerial, "M40123");

    const auto micSerialRequests = [&sim]
    {
        int count = 0;
        for (const auto& r : sim.network.GetRequestLog())
            count += r.request.address == VirtualTqxAdapter::kAddress && r.request.command == AdapterDevice::kMicSerialCommand ? 1 : 0;
        return count;
    };

    // Another microphone plugged in.
    sim.adapter.microphone.serial = "M40999";
    // Drops discovery's own serial request from the log, so that the count of 1 below belongs to
    // the panel alone.
    sim.network.ClearLogs();
    // Started only after discovery, whose ticks are driven from this thread. Between Start and
    // Stop only the two panels are at work.
    watch.Start();
    {
        AdapterInfoComponent panel (nullptr, &sim->Door());
        // Checked before the message loop is pumped, so the answer cannot have been shown yet and
        // the label must hold the controller's remembered value.
        EXPECT_EQ (Text (panel, Row::serial), "M40123") << "what was read last, at once";
        ASSERT_TRUE (PumpUntilTrue ([&panel] { return panel.IsMicSerialRead(); }, "the serial read again"));
        EXPECT_EQ (Text (panel, Row::serial), "M40999");
        EXPECT_EQ (micSerialRequests(), 1);
    }
    {
        // An adapter that does not answer gives the default serial.
        sim.adapter.silent = true;
        AdapterInfoComponent panel (nullptr, &sim->Door());
        // The read counts as done even when no answer came. Without that, a silent adapter would
        // leave the panel waiting; instead the default serial replaces the M40999 read a moment
        // ago.
        ASSERT_TRUE (PumpUntilTrue ([&panel] { return panel.IsMicSerialRead(); }, "the serial asked again"));
        EXPECT_EQ (Text (panel, Row::serial), AdapterDevice::kDefaultMicSerial);
        sim.adapter.silent = false;
    }
    watch.Stop();
    EXPECT_EQ (watch.Seen(), 0) << "a request from the window's thread: " << watch.LastCommand();
    ASSERT_TRUE (AllSent (*sim));
}

TEST (AdapterInfoComponent, FixedAndLiveTextsAreInTheUsersLanguage)
{
    // The mappings are global to the process and JUCE takes ownership of the object. They are set
    // before the panel is built because its fixed texts are translated then; a text without an
    // entry stays in English.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: German\ncountries: de\n\"Status:\" = \"Zustand:\"\n\"update\" = \"aktualisieren\"\n"
        "\"Disconnected\" = \"Getrennt\"\n\"The TQX adapter status.\" = \"Der Zustand des TQX-Adapters.\"\n",
        false));
    AdapterPanelBench bench;
    bench.Connect();
    {
        auto opened = bench.Open();
        auto& panel = *opened;
        EXPECT_EQ (panel.GetUpdateButton().getButtonText(), "aktualisieren");
        EXPECT_EQ (Text (panel, Row::potentiometer), "Getrennt");
        EXPECT_EQ (panel.GetValueLabel (Row::status).getTooltip(), "Der Zustand des TQX-Adapters.");
        // The captions have no accessor on the panel, so the translated one is searched for among
        // its child labels.
        bool captionFound = false;
        for (auto* child : panel.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                captionFound = captionFound || label->getText() == "Zustand:";
        EXPECT_TRUE (captionFound);

        // The refresh keeps the user's language: a German user reads no English state.
        panel.timerCallback();
        EXPECT_EQ (Text (panel, Row::potentiometer), "Getrennt");
    }
    // Returns the process to untranslated texts and frees the mappings; otherwise the tests that
    // run afterwards would read German. The inner scope has destroyed the panel by then.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

// One row of the live test: first what the simulated adapter is given, then the texts the panel
// must show after one refresh.
struct LiveCase
{
    const char* name;
    bool microphone;
    bool potentiometer;
    // The level is shown in half decibels: -20.3 comes out as "-20.5", the nearest step.
    double potentiometerDb;
    // While the service is paused the potentiometer reads "Disconnected", yet its last level
    // stays: the -35.0 case still shows "-35".
    bool updateRunning;
    const char* potentiometerText;
    const char* levelText;
    const char* microphoneText;
    // Whole decibels, cut towards zero: an unplugged microphone gives 20 log10 (2^-31) = -186.64,
    // shown as "-186", where rounding would give "-187".
    const char* rms;
    const char* peak;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of its type.
// Without it a failing case is printed as raw bytes.
void PrintTo (const LiveCase& c, std::ostream* os) { *os << c.name; }

class AdapterInfoLiveRows : public ::testing::TestWithParam<LiveCase> {};

TEST_P (AdapterInfoLiveRows, RefreshShowsWhatTheAdapterReports)
{
    const auto& c = GetParam();
    AdapterPanelBench bench;
    bench.sim.adapter.microphone.present = c.microphone;
    // A quarter of full scale, 20 log10 (0.25) = -12.0412, and for the peak below one half,
    // -6.0206. Cut to whole decibels they show as "-12" and "-6".
    bench.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-12.0412);
    bench.sim.adapter.microphone.peakRaw = VirtualTqxAdapter::RawForDbFs (-6.0206);
    bench.sim.adapter.potentiometer.present = c.potentiometer;
    bench.sim.adapter.potentiometer.levelDb = c.potentiometerDb;
    bench.Connect();
    auto opened = bench.Open();
    auto& panel = *opened;

    // The potentiometer counts once four status replies in a row report it.
    bench.Tick (AdapterDevice::kPotentiometerConnectedCount);
    // A firmware update pauses the service (the test's own, as the update's worker).
    bench.sim->GetAdapter()->SetBusy (c.updateRunning);
    // No tick runs while the adapter is busy, so the controller still holds what the ticks above
    // gave it. Only the panel's reading of the busy state differs between the cases.
    panel.timerCallback();
    bench.sim->GetAdapter()->SetBusy (false);

    EXPECT_EQ (Text (panel, Row::status), "Online");
    EXPECT_EQ (Text (panel, Row::potentiometer), c.potentiometerText);
    EXPECT_EQ (Text (panel, Row::level), c.levelText);
    EXPECT_EQ (Text (panel, Row::microphone), c.microphoneText);
    EXPECT_EQ (Text (panel, Row::rms), c.rms);
    EXPECT_EQ (Text (panel, Row::peak), c.peak);
    EXPECT_EQ (Text (panel, Row::remote), "Disconnected");
}

INSTANTIATE_TEST_SUITE_P (
    AdapterInfoComponent, AdapterInfoLiveRows,
    ::testing::Values (
        LiveCase { "everything_plugged", true, true, -20.3, false, "Connected", "-20.5", "Connected", "-12", "-6" },
        // Silence of an unplugged microphone: 20 log10 (2^-31), truncated.
        LiveCase { "microphone_unplugged", false, true, -20.0, false, "Connected", "-20", "Disconnected", "-186", "-186" },
        LiveCase { "potentiometer_at_the_top", true, true, 0.0, false, "Connected", "0", "Connected", "-12", "-6" },
        LiveCase { "update_running", true, true, -35.0, true, "Disconnected", "-35", "Connected", "-12", "-6" }),
    [] (const auto& info) { return std::string (info.param.name); });

// A whole value loses its decimals, and negative zero must not show a minus sign.
TEST (AdapterInfoComponent, LevelInItsShortestForm)
{
    const std::pair<float, const char*> cases[] = { { -20.5f, "-20.5" }, { -20.0f, "-20" }, { 0.0f, "0" },
                                                    { -0.0f, "0" },      { -127.5f, "-127.5" } };
    for (const auto& [dB, text] : cases)
        EXPECT_EQ (AdapterInfoComponent::LevelText (dB), text) << dB;
}

struct CommandCase
{
    int build;
    // Signed, because build 2999 reports a turn down as a negative value: -1 is "Volume (-)".
    int32_t event;
    const char* text;
};

// Which knob and remote events count depends on the adapter's build; the RF
// Remote row never changes.
TEST (AdapterInfoComponent, LastCommandFollowsTheBuildsEventCoding)
{
    // The same 0x100000 is "Volume (+)" for build 2999 and "ChangeGroup (+)" for build 3000, so
    // the coding changes between these two. A value that matches no event leaves the row at "-".
    const CommandCase cases[] = {
        { 2999, 0x100000, "Volume (+)" },  { 3000, 0x100000, "ChangeGroup (+)" }, { 2999, -1, "Volume (-)" },
        { 3000, 0x088000, "Volume (-)" },  { 3000, 0x068000, "Mute" },          { 3000, 0x108000, "ChangeGroup (-)" },
        { 3000, 0x012345, "-" },
    };
    for (const auto& c : cases)
    {
        // A new bench for each case, so that the last command of one case cannot show up in the
        // next.
        AdapterPanelBench bench;
        bench.sim.adapter.firmwareBuild = c.build;
        bench.Connect();
        auto opened = bench.Open();
        auto& panel = *opened;
        // The event is only queued here. The loop below ticks until the queue is empty, at most
        // five times, so an event that is never fetched cannot hang the test.
        bench.sim.adapter.InjectEventValue (c.event);
        // The event comes with the next status reply.
        for (int tick = 0; tick < 5 && bench.sim.adapter.GetQueuedEventCount() > 0; ++tick)
            bench.Tick();
        panel.timerCallback();
        EXPECT_EQ (Text (panel, Row::lastCommand), c.text) << c.build << " " << std::hex << c.event;
        EXPECT_EQ (Text (panel, Row::remote), "Disconnected");
    }
}

TEST (AdapterInfoComponent, UpdateButtonFollowsTheFirmwareCheck)
{
    struct Case
    {
        int build;
        // Compares the embedded image with the adapter: 1 when the adapter is older, 0 when equal,
        // -1 when it is newer. Only -1 disables the button, since an equal build may be installed
        // again.
        int check;
        bool enabled;
    };
    // The embedded adapter image is build 4167.
    const Case cases[] = { { 4166, 1, true }, { 4167, 0, true }, { 4200, -1, false } };
    for (const auto& c : cases)
    {
        AdapterPanelBench bench;
        bench.sim.adapter.firmwareBuild = c.build;
        bench.Connect();
        auto opened = bench.Open();
        auto& panel = *opened;
        EXPECT_EQ (panel.GetFirmwareCheck(), c.check) << c.build;
        EXPECT_EQ (panel.GetUpdateButton().isEnabled(), c.enabled) << c.build;
        EXPECT_EQ (panel.GetUpdateButton().getButtonText(), "update");
    }
}

struct ClickCase
{
    const char* name;
    int build;
    const char* answer;          // null: no question expected
    const char* question;
    // Also decides which checks run: a value equal to build means that no update is expected.
    int buildAfter;
    bool panelDismissed;
};

void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.name; }

class AdapterInfoUpdateClick : public ::testing::TestWithParam<ClickCase> {};

// The panel sits in a call-out box as the main page shows it; "Yes" starts
// the update and closes the box, "No" leaves everything as it was.
TEST_P (AdapterInfoUpdateClick, AsksAndUpdatesOnYes)
{
    const auto& c = GetParam();
    AdapterPanelBench bench;
    bench.sim.adapter.firmwareBuild = c.build;
    bench.Connect();
    bench.sim.network.ClearLogs();
    // -1 means the install hook never ran, which a failure can then tell from 0, installed while
    // the service was not paused.
    std::atomic<int> busyWhileInstalling { -1 };
    // The simulator's own hook is kept and called from the replacement, so whatever it does on
    // installing still happens.
    auto adopt = bench.sim.adapter.firmware.onInstalled;
    bench.sim.adapter.firmware.onInstalled = [&] (const VirtualFirmwareReceiverGen2::InstalledImage& image)
    {
        busyWhileInstalling = bench.sim->GetAdapter()->IsBusy() ? 1 : 0;
        adopt (image);
    };

    auto owned = bench.Open();
    // Taken before ownership moves to the call-out box. It turns null when the box deletes the
    // panel, which is how the test sees the dismissal.
    juce::Component::SafePointer<AdapterInfoComponent> panel (owned.get());
    juce::CallOutBox::launchAsynchronously (std::move (owned), { 300, 300, 20, 20 }, nullptr);
    ASSERT_TRUE (PumpUntilTrue ([&] { return panel != nullptr && panel->findParentComponentOfClass<juce::CallOutBox>() != nullptr; },
                                "the panel in its call-out"));

    // Set up before the click, because the question is answered within buttonClicked. Where no
    // question is expected it still stands by with "No", so an unexpected box is closed and then
    // caught by the check of pressed.
    BoxAnswerer user (FirmwareUpdateProgressWindow::kTitle, c.answer != nullptr ? c.answer : "No");
    // The handler is called directly, which works on a disabled button too. For build 4200 this
    // shows that the handler itself refuses, not just the button.
    panel->buttonClicked (&panel->GetUpdateButton());
    EXPECT_EQ (user.pressed.load(), c.answer != nullptr);
    if (c.answer != nullptr)
    {
        EXPECT_EQ (user.message, c.question);
    }

    if (c.buildAfter != c.build)
    {
        // The update goes on after the click returns, so its closing message is awaited before the
        // adapter's build is compared.
        const auto box = WaitForBoxAndClose ("Firmware Update");
        EXPECT_TRUE (box.shown);
        EXPECT_EQ (box.message, "Firmware update completed.");
    }
    EXPECT_EQ (bench.sim.adapter.firmwareBuild, c.buildAfter);
    if (c.buildAfter == c.build)
    {
        // No header reached the receiver, so declining did not even begin a transfer.
        EXPECT_EQ (bench.sim.adapter.firmware.GetHeadersReceived(), 0);
    }
    else
    {
        EXPECT_EQ (busyWhileInstalling.load(), 1) << "the network service pauses during the update";
    }

    if (c.panelDismissed)
    {
        EXPECT_TRUE (PumpUntilTrue ([&] { return panel == nullptr; }, "the panel dismissed"));
    }
    // Lets anything still posted run first, so that a late dismissal would be noticed in the cases
    // where the panel must stay open.
    RunPostedMessages();
    EXPECT_EQ (panel == nullptr, c.panelDismissed);
    EXPECT_FALSE (bench.sim->GetAdapter()->IsBusy()) << "and resumes after it";

    // Where no update ran the call-out is still open. It is dismissed here and its deletion
    // awaited, so that the panel is gone before the bench whose controller it points to.
    if (panel != nullptr)
        if (auto* box = panel->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    PumpUntilTrue ([&] { return panel == nullptr; }, "the panel gone");
}

INSTANTIATE_TEST_SUITE_P (
    AdapterInfoComponent, AdapterInfoUpdateClick,
    ::testing::Values (
        ClickCase { "update_available_yes", 4166, "Yes", "Firmware will be updated, are you sure? ", 4167, true },
        ClickCase { "up_to_date_no", 4167, "No", "Firmware already UP-TO-DATE, it will be redone, are you sure?",
                    4167, false },
        ClickCase { "no_image_no_question", 4200, nullptr, nullptr, 4200, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// For a person to look at: the panel in both themes, with live values.
TEST (AdapterInfoComponent, LooksRightInBothThemes)
{
    // Outlives the panels of both passes, as JUCE needs a look-and-feel to live longer than the
    // components using it.
    Themes themes;
    for (bool dark : { true, false })
    {
        AdapterPanelBench bench;
        bench.sim.adapter.microphone.serial = "M40123";
        bench.sim.adapter.potentiometer.present = true;
        bench.sim.adapter.potentiometer.levelDb = -20.3;
        bench.Connect();
        auto opened = bench.Open();
        auto& panel = *opened;
        panel.setLookAndFeel (&themes.Get (dark));
        bench.sim.adapter.SendRemote (VirtualTqxAdapter::Remote::groupUp);
        // These ticks serve two rows: they gather the status replies the potentiometer needs and
        // fetch the remote's event for the last command.
        bench.Tick (AdapterDevice::kPotentiometerConnectedCount);
        panel.timerCallback();

        const auto image = Render (panel);
        SaveScreenshot (image, dark ? "adapter-info-dark" : "adapter-info-light");

        const auto background = themes.Get (dark).findColour (juce::ResizableWindow::backgroundColourId);
        EXPECT_TRUE (ColourNear (image.getPixelAt (AdapterInfoComponent::kWidth - 2, AdapterInfoComponent::kHeight - 2),
                                 background));
        // The line under the title, and the others.
        EXPECT_TRUE (ColourNear (image.getPixelAt (100, 31), juce::Colour (0xfff0ffff)));
        // The line colours are the same literals in both passes: unlike background and text, they
        // do not follow the theme.
        EXPECT_TRUE (ColourNear (image.getPixelAt (100, 303), juce::Colour (0xff506060)));
        // Label texts in the theme's text colour.
        EXPECT_GT (CountNear (image, { 0, 42, 104, 15 }, themes.Get (dark).findColour (juce::Label::textColourId), 40), 10);
        panel.setLookAndFeel (nullptr);
    }
}

}
