// Every page, pop-up, panel and dialog of the program in each of the ten
// languages, in a real window at the main window's minimum size (pop-ups,
// panels and dialogs at the size the program gives them), on a simulated
// network with a loudspeaker of every family and a woofer system: no text is
// cut or squeezed out of its control, no control is drawn over another or
// outside its parent, and no text the user reads is still the English one
// when the language has its own. The same page built in English is the
// reference for what the text would be untranslated. The file chooser is
// among the dialogs, and a Korean text is broken only between its words.
// Pictures of every page go to build/screenshots/pages-<language>-<page>.png.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"
#include "ui/PageFit.h"

#include "controller/ControllerTestSupport.h"
#include "ui/calibration/CalibrationPageRules.h"
#include "controller/remote/MidiHandler.h"
#include "shell/Language.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualMidiController.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/OxLemComponent.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudSetupPages.h"
#include "ui/cloud/CloudSupport.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/devices/AdapterInfoComponent.h"
#include "ui/devices/DK240SettingsComponent.h"
#include "ui/devices/DeviceControlComponent.h"
#include "ui/devices/MonGen1SettingsComponent.h"
#include "ui/devices/MonQJSettingsComponent.h"
#include "ui/devices/MonitorSettingsComponent.h"
#include "ui/devices/ProfilerComponent.h"
#include "ui/devices/StoreSettingsComponent.h"
#include "ui/devices/SubGen1SettingsComponent.h"
#include "ui/devices/SubGen2SettingsComponent.h"
#include "ui/main/AboutComponent.h"
#include "ui/main/FileChooserDialog.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/HelpComponent.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MidiSettingsComponent.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/devices/ProfilerRules.h"
#include "ui/main/ShellLanguage.h"
#include "shell/UserSettings.h"
#include "network/FirmwareUpdaterGen2.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/TextLines.h"
#include "ui/main/AlertBoxFit.h"
#include "ui/main/FirmwareUpdateProgressWindow.h"
#include "ui/calibration/OxLemCompletion.h"
#include "ui/calibration/OptimisationCompletion.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <map>
#include "controller/core/SystemSetup.h"

namespace
{
constexpr uint32_t kLeft = 2000101, kSubwoofer = 2500201, kMonGen1 = 2100101, kAesEbu = 4000101, kSubGen1 = 2300101,
                   kQJSub = 2350101, kMain = 3000101, kWooferSystem = 3600101;
constexpr const char* kCloudSetups = "Studio A.kjv*Mix Room.kjv*";

class EveryPage : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        sim.settings.setValue ("CloudBaseUrl", "http://127.0.0.1:9/");
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo-families.json"), sim.network), "");
        AddGeneration2 ("K207A", kMain, "3");
        AddGeneration2 ("K236A", kWooferSystem, "4");
        sim->Initialise ("4.1.0");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        // Every loudspeaker placed in the room, in the group, the group's
        // bass management global (the panels show their hint).
        int ring = 1, index = 0;
        for (auto node : sim.Nodes())
        {
            node->SetLayoutPosition (sim.Setup().GetGridSize(), ring, index, 0, false);
            if (++index == 6 * ring)
                index = 0, ++ring;
        }
        sim->ActivateGroup (1, false);
        sim.Setup().GetActiveGroup()->SetBassManagement (80, true);
        sim.Setup().ResetNodeStates();
        ASSERT_TRUE (sim->WriteSetup (sim.home.folder.getChildFile ("Studio.kjv").getFullPathName(), true));
        // The pages and panels read the room as it was set up here.
        sim->PublishView();
        sim->SetUi (&ui);

        juce::PropertiesFile::Options options;
        options.applicationName = "TQXv4";
        options.filenameSuffix = "cfg";
        midiSettings = std::make_unique<juce::PropertiesFile> (sim.home.folder.getChildFile ("TQXv4.cfg"), options);
        midi = std::make_unique<MidiHandler> (*sim, *midiSettings, surface);

        for (auto node : sim.Nodes())
            for (auto& text : { node->GetName(), node->GetModel(), node->GetBarcode(), juce::String (node->GetSerial()),
                                node->GetDescriptor(), node->GetUniqueName() })
                if (text.isNotEmpty())
                    dataTexts.insert (text);
        for (int g = 1; g <= sim.Setup().GetGroupCount(); ++g)
            dataTexts.insert (sim.Setup().GetGroup (g)->GetName());
        for (auto* text : { "Studio", "Studio.kjv", "Studio A", "Mix Room", "Studio A.kjv", "Mix Room.kjv", "4.1.0" })
            dataTexts.insert (text);
        if (auto* adapter = sim->GetAdapter())
            for (auto& text : { adapter->GetName(), adapter->GetDescriptor() })
                dataTexts.insert (text);
        for (auto& device : surface.GetInputDevices())
            dataTexts.insert (device.name);
    }

    void TearDown() override
    {
        CloseOpened();
        window.clearContentComponent();
        shown.reset();
        main.reset();
        sim->SetUi (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    void AddGeneration2 (const std::string& model, uint32_t serial, const std::string& type)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = serial;
        identity.model = model;
        identity.type = type;
        identity.generation2 = true;
        sim.network.AddDevice (SimulatedScenario::CreateFamilyDevice (identity, {}, juce::var()));
    }

    SpeakerNode& Node (uint32_t serial)
    {
        for (auto n : sim.Nodes())
            if (n->GetSerial() == (int64_t) serial)
                return *n;
        throw std::runtime_error ("no node " + std::to_string (serial));
    }

    SpeakerNode& FirstOfClass (const char* modelClass)
    {
        for (auto n : sim.Nodes())
            if (n->GetModelClassName() == modelClass)
                return *n;
        throw std::runtime_error (std::string ("no node of class ") + modelClass);
    }

    // One page as the program shows it: in the main window at its minimum
    // size, in a pop-up window or a dialog as the program opens them, or on
    // its own at its size (the call-out panels).
    struct Page
    {
        const char* name;
        std::function<void (EveryPage&)> showInMainWindow;
        std::function<juce::Component* (EveryPage&)> open;                         // a pop-up window or dialog: its content
        std::function<std::unique_ptr<juce::Component> (EveryPage&)> build;         // a panel
    };

    static std::vector<Page> Pages()
    {
        auto inMain = [] (const char* name, std::function<void (EveryPage&)> show) { return Page { name, std::move (show), {}, {} }; };
        auto opened = [] (const char* name, std::function<juce::Component* (EveryPage&)> open) { return Page { name, {}, std::move (open), {} }; };
        auto panel = [] (const char* name, std::function<std::unique_ptr<juce::Component> (EveryPage&)> build)
        {
            return Page { name, {}, {}, std::move (build) };
        };
        auto content = [] (juce::DocumentWindow* w) { return w != nullptr ? w->getContentComponent() : nullptr; };
        using C = std::unique_ptr<juce::Component>;
        return {
            inMain ("main", [] (EveryPage& t) { t.main->ShowMainPage(); }),
            inMain ("layout-wizard", [] (EveryPage& t) { t.main->ShowLayoutWizard(); }),
            inMain ("layout-editor", [] (EveryPage& t) { t.main->ShowLayoutEditor(); }),
            inMain ("group", [] (EveryPage& t) { t.main->ShowGroupEditor(); }),
            inMain ("room-calibration", [] (EveryPage& t) { t.main->ShowCalibration(); }),
            inMain ("phase-alignment", [] (EveryPage& t) { t.main->SetContent (std::make_unique<SybrelComponent> (*t.sim)); }),
            inMain ("woofer-system", [] (EveryPage& t) { t.main->SetContent (std::make_unique<OxLemComponent> (*t.sim, nullptr)); }),
            inMain ("reference-level", [] (EveryPage& t) { t.main->SetContent (std::make_unique<RefCalComponent> (*t.sim)); }),
            inMain ("login", [] (EveryPage& t) { t.main->SetContent (std::make_unique<CloudLogin> (*t.sim)); }),
            inMain ("cloud-open", [] (EveryPage& t) { t.main->SetContent (std::make_unique<CloudOpen> (*t.sim, kCloudSetups)); }),
            inMain ("cloud-replace", [] (EveryPage& t) { t.main->SetContent (std::make_unique<CloudUserSpace> (*t.sim, kCloudSetups)); }),
            inMain ("support", [] (EveryPage& t) { t.main->SetContent (std::make_unique<CloudSupport> (*t.sim)); }),
            opened ("store-dialog", [content] (EveryPage& t)
            {
                return content (Utils::ShowInWindow (std::make_unique<StoreSettingsComponent> (*t.sim, t.main.get()),
                                                     StoreSettingsComponent::kWindowTitle, StoreSettingsComponent::kWidth));
            }),
            opened ("store-dialog-smallest", [content] (EveryPage& t) -> juce::Component*
            {
                auto* window = Utils::ShowInWindow (std::make_unique<StoreSettingsComponent> (*t.sim, t.main.get()),
                                                    StoreSettingsComponent::kWindowTitle, StoreSettingsComponent::kWidth);
                if (window != nullptr)
                    window->setContentComponentSize (StoreSettingsComponent::kMinimumWidth, StoreSettingsComponent::kMinimumHeight);
                return content (window);
            }),
            opened ("acoustic-editor", [content] (EveryPage& t) { return content (Utils::ShowAcousticEditor (*t.sim, t.main.get(), t.Node (kLeft).GetUniqueName(), false)); }),
            opened ("profiler", [content] (EveryPage& t)
            {
                return content (Utils::ShowInWindow (std::make_unique<ProfilerComponent> (*t.sim), ProfilerRules::kWindowTitle,
                                                     ProfilerComponent::kWidth));
            }),
            opened ("help", [content] (EveryPage&)
            {
                return content (Utils::ShowInWindow (std::make_unique<HelpComponent> (1), HelpComponent::kTitle, HelpComponent::kWidth));
            }),
            opened ("about", [content] (EveryPage&)
            {
                return content (Utils::LaunchDialog (std::make_unique<AboutComponent> ("4.1.0", nullptr), AboutComponent::kTitle,
                                                     AboutComponent::kWidth, AboutComponent::kHeight));
            }),
            opened ("file-chooser", [] (EveryPage& t) -> juce::Component*
            {
                // The Save As dialog of a setup, in the Setup Files folder.
                const auto folder = t.sim->GetFolders().GetSetupFilesDir();
                folder.createDirectory();
                // A setup there: its row gives its size and time in the language.
                folder.getChildFile ("Mix Room.kjv").replaceWithText (juce::String::repeatedString ("Header_End: \r\n", 120));
                t.chooser = std::make_unique<FileChooserDialog> (juce::translate ("TQX4 - Save As..."), folder.getChildFile ("Studio.kjv"),
                                                                 "*.kjv", true);
                t.chooser->PlaceOver (nullptr);
                t.chooser->GetBox().setVisible (true);
                // The folders it lists are the user's, named as the system names them.
                juce::File f (folder);
                for (; f.getParentDirectory() != f; f = f.getParentDirectory())
                    t.dataTexts.insert (f.getFullPathName());
                t.dataTexts.insert (f.getFullPathName());
                return t.chooser->GetBox().getContentComponent();
            }),
            opened ("midi-settings", [content] (EveryPage& t)
            {
                auto* dialog = Utils::ShowMidiSettings (*t.midi);
                return content (dialog);
            }),
            panel ("device-info", [] (EveryPage& t) -> C
            {
                auto info = std::make_unique<DeviceControlComponent> (t.Node (kLeft).GetUniqueName(), nullptr, *t.sim);
                info->timerCallback();   // the live rows as the first refresh leaves them
                return info;
            }),
            panel ("woofer-system-info", [] (EveryPage& t) -> C
            {
                auto info = std::make_unique<DeviceControlComponent> (t.Node (kWooferSystem).GetUniqueName(), nullptr, *t.sim);
                info->timerCallback();
                return info;
            }),
            panel ("adapter-info", [] (EveryPage& t) -> C
            {
                auto info = std::make_unique<AdapterInfoComponent> (nullptr, &t.sim->Door());
                info->timerCallback();
                return info;
            }),
            panel ("panel-monitor", [] (EveryPage& t) -> C { return std::make_unique<MonitorSettingsComponent> (*t.sim, t.sim->View(), t.Node (kLeft).GetUniqueName(), nullptr); }),
            panel ("panel-woofer-system", [] (EveryPage& t) -> C { return std::make_unique<MonitorSettingsComponent> (*t.sim, t.sim->View(), t.Node (kWooferSystem).GetUniqueName(), nullptr); }),
            panel ("panel-gen1-monitor", [] (EveryPage& t) -> C { return std::make_unique<MonGen1SettingsComponent> (*t.sim, t.sim->View(), t.Node (kMonGen1).GetUniqueName(), nullptr); }),
            panel ("panel-qj-monitor", [] (EveryPage& t) -> C { return std::make_unique<MonQJSettingsComponent> (*t.sim, t.sim->View(), t.FirstOfClass ("QJMonitorGen1").GetUniqueName(), nullptr); }),
            panel ("panel-gen1-subwoofer", [] (EveryPage& t) -> C { return std::make_unique<SubGen1SettingsComponent> (*t.sim, t.sim->View(), t.Node (kSubGen1).GetUniqueName(), nullptr); }),
            panel ("panel-qj-subwoofer", [] (EveryPage& t) -> C { return std::make_unique<SubGen1SettingsComponent> (*t.sim, t.sim->View(), t.Node (kQJSub).GetUniqueName(), nullptr); }),
            panel ("panel-gen2-subwoofer", [] (EveryPage& t) -> C { return std::make_unique<SubGen2SettingsComponent> (*t.sim, t.sim->View(), t.Node (kSubwoofer).GetUniqueName(), nullptr); }),
            panel ("panel-aes-ebu", [] (EveryPage& t) -> C { return std::make_unique<DK240SettingsComponent> (*t.sim, t.sim->View(), t.Node (kAesEbu).GetUniqueName(), nullptr); }),
        };
    }

    void UseLanguage (const char* language)
    {
        sim.settings.setValue (Utils::kLanguageKey, language);
        main.reset();
        window.clearContentComponent();
        // The main component installs the language and its typeface.
        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), std::function<void()>());
    }

    // Shows the page and answers the component to look at (the whole
    // content of the main window, or the page on its own) and the window
    // it is in.
    std::pair<juce::Component*, juce::Component*> Show (const Page& page)
    {
        CloseOpened();
        window.clearContentComponent();
        shown.reset();
        if (page.showInMainWindow)
        {
            page.showInMainWindow (*this);
            const auto minimum = main->GetMinimumSize();
            main->setSize (minimum.x, minimum.y);
            window.setContentNonOwned (main.get(), true);
            window.setVisible (true);
            WaitUntilWhole (main.get());
            return { main.get(), &window };
        }
        if (page.open)
        {
            auto* c = page.open (*this);
            opened = c != nullptr ? c->getTopLevelComponent() : nullptr;
            WaitUntilWhole (c);
            return { c, opened.getComponent() };
        }
        shown = page.build (*this);
        window.setContentNonOwned (shown.get(), true);
        window.setVisible (true);
        WaitUntilWhole (shown.get());
        return { shown.get(), &window };
    }

    // The page as it stays: every answer it asked for behind the window
    // shown, and the file chooser's list, which a thread of the framework
    // fills, holding the setup in its folder.
    void WaitUntilWhole (juce::Component* root)
    {
        RunPostedMessages();
        if (root != nullptr)
            EXPECT_TRUE (PumpUntilTrue ([root] { return PageFit::UnansweredQuestions (*root) == 0; }, "every answer the page asked for"));
        if (chooser != nullptr)
            EXPECT_TRUE (PumpUntilTrue ([this] { return ChooserLists ("Mix Room.kjv"); }, "the file chooser's list"));
        RunPostedMessages();
    }

    bool ChooserLists (const juce::String& fileName)
    {
        std::function<juce::FileListComponent* (juce::Component&)> find = [&find] (juce::Component& c) -> juce::FileListComponent*
        {
            if (auto* list = dynamic_cast<juce::FileListComponent*> (&c))
                return list;
            for (auto* child : c.getChildren())
                if (auto* list = find (*child))
                    return list;
            return nullptr;
        };
        auto* list = find (chooser->GetBrowser());
        auto* rows = list != nullptr ? static_cast<juce::ListBox&> (*list).getModel() : nullptr;
        if (rows == nullptr)
            return false;
        for (int row = 0; row < rows->getNumRows(); ++row)
            if (rows->getNameForRow (row) == fileName)
                return true;
        return false;
    }

    void CloseOpened()
    {
        chooser.reset();
        Utils::CloseAllWindows();
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (opened.getComponent()))
            delete dialog;
        opened = nullptr;
        RunPostedMessages();
    }

    SimController sim { false };
    RecordingUi ui;
    VirtualMidiController surface;
    std::unique_ptr<juce::PropertiesFile> midiSettings;
    std::unique_ptr<MidiHandler> midi;
    std::set<juce::String> dataTexts;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<juce::Component> shown;
    juce::Component::SafePointer<juce::Component> opened;
    std::unique_ptr<FileChooserDialog> chooser;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

juce::String Report (const std::vector<PageFit::Problem>& problems)
{
    juce::String text;
    for (auto& p : problems)
        text << "\n    " << p.where << " " << p.what;
    return text;
}
}

TEST_P (EveryPage, IsWholeAtItsSmallestInTheLanguage)
{
    const juce::String language = GetParam();
    const auto pages = Pages();

    // What each page shows in English: the texts a translation replaces.
    std::map<juce::String, std::vector<juce::String>> english;
    UseLanguage ("English");
    for (const auto& page : pages)
        if (auto* root = Show (page).first)
            english[page.name] = PageFit::ShownTexts (*root);

    UseLanguage (language.toRawUTF8());
    const auto* choice = Utils::FindLanguage (language);
    ASSERT_NE (choice, nullptr);
    const juce::LocalisedStrings strings (Utils::GetLanguageText (choice->resourceName), false);
    for (const auto& page : pages)
    {
        SCOPED_TRACE (page.name);
        const auto [shownRoot, shownWindow] = Show (page);
        ASSERT_NE (shownRoot, nullptr);
        auto& root = *shownRoot;
        SaveScreenshot (shownWindow->createComponentSnapshot (shownWindow->getLocalBounds(), true, 1.0f),
                        "pages-" + language.toLowerCase() + "-" + page.name);
        const auto cut = PageFit::CutTexts (root);
        EXPECT_TRUE (cut.empty()) << language << ", " << page.name << ": texts cut" << Report (cut);
        const auto overlaps = PageFit::Overlaps (root);
        EXPECT_TRUE (overlaps.empty()) << language << ", " << page.name << ": controls drawn over each other" << Report (overlaps);
        const auto clipped = PageFit::Clipped (root);
        EXPECT_TRUE (clipped.empty()) << language << ", " << page.name << ": controls cut off" << Report (clipped);
        if (language != "English")
        {
            const auto left = PageFit::EnglishLeft (english[page.name], PageFit::ShownTexts (root), strings, dataTexts);
            EXPECT_TRUE (left.empty()) << language << ", " << page.name << ": English left" << Report (left);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Languages, EveryPage, ::testing::ValuesIn (Utils::kOfferedLanguages.begin(), Utils::kOfferedLanguages.end()),
                          [] (const auto& info) { return std::string (info.param); });

//==============================================================================
// The message boxes of the program in each of the ten languages, each opened
// as the user opens it over the main window at its default and at its
// smallest size: every box inside the window, its whole text laid out in the
// box's text area (no line wider than the area, every line above the
// buttons, nothing of the text left out), its lines drawn as they were made
// (the framework breaks none again, no word alone on a last line where it
// fits beside the one before), and its title and message in the language.
// Pictures of the screen go to build/screenshots/boxes-<language>-<size>-<box>.png.
namespace
{
// The text a box lays out, as it keeps it for screen readers ("title. text").
juce::String LaidOutText (juce::AlertWindow& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getText().startsWith (box.getName() + ". "))
                return label->getText().fromFirstOccurrenceOf (box.getName() + ". ", false, false);
    return {};
}

juce::String WithoutBlanks (const juce::String& text)
{
    juce::String out;
    for (auto c : text)
        if (! juce::CharacterFunctions::isWhitespace (c) && c != AlertBoxFit::kNoBreakSpace)
            out += c;
    return out;
}

// The program's look and feel, keeping the layout of the text it is asked
// to draw in a box: the lines the user sees.
struct DrawnLayout : KestrovLookAndFeel
{
    using KestrovLookAndFeel::KestrovLookAndFeel;
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& box, const juce::Rectangle<int>& area, juce::TextLayout& layout) override
    {
        drawn = layout;
        KestrovLookAndFeel::drawAlertBox (g, box, area, layout);
    }
    juce::TextLayout drawn;
};

// The box draws the lines it was given (none broken again), each inside the
// box, and no paragraph ends with a word alone that fits beside the one
// before it.
::testing::AssertionResult DrawsItsLinesOnce (juce::AlertWindow& box)
{
    auto* own = dynamic_cast<KestrovLookAndFeel*> (&box.getLookAndFeel());
    if (own == nullptr)
        return ::testing::AssertionFailure() << "\"" << box.getName() << "\" is not drawn by the program's look and feel";
    // The box lays its text out again for the look and feel it is given, as
    // it did for the program's (the size without the frame the look and
    // feel adds when it makes a box); it gets its place back afterwards.
    DrawnLayout recorder (own->getCurrentColourScheme());
    const auto bounds = box.getBounds();
    box.setLookAndFeel (&recorder);
    box.createComponentSnapshot (box.getLocalBounds());
    const auto textWidth = box.getWidth();
    box.setLookAndFeel (nullptr);
    box.setBounds (bounds);

    const auto given = AlertBoxFit::ReadableLines (LaidOutText (box));
    const auto& drawn = recorder.drawn;
    const auto font = box.getLookAndFeel().getAlertWindowMessageFont();
    // The title's lines, the empty line between (a blank's width), then the
    // message's lines.
    const int first = drawn.getNumLines() - given.size();
    if (first < 2 || drawn.getLine (first - 1).getLineBoundsX().getLength() > font.getStringWidthFloat (" ") + 1.0f)
        return ::testing::AssertionFailure() << "\"" << box.getName() << "\" draws " << drawn.getNumLines() << " lines, not its title, an empty line and the "
                                             << given.size() << " lines it was given:\n" << given.joinIntoString ("\n");
    const float textRight = (float) (textWidth - 10 - (box.getAlertType() != juce::MessageBoxIconType::NoIcon ? 80 : 0));
    for (int i = 0; i < given.size(); ++i)
    {
        const auto& line = drawn.getLine (first + i);
        // An empty line (between paragraphs) is drawn as one blank.
        const auto expected = font.getStringWidthFloat (given[i].isEmpty() ? juce::String (" ") : given[i].replaceCharacter (' ', AlertBoxFit::kNoBreakSpace));
        if (std::abs (line.getLineBoundsX().getLength() - expected) > 1.0f)
            return ::testing::AssertionFailure() << "\"" << box.getName() << "\" draws line " << i << " " << line.getLineBoundsX().getLength()
                                                 << " wide, the line given is " << expected << ": " << given[i];
        if (line.getLineBoundsX().getEnd() > textRight + 0.5f)
            return ::testing::AssertionFailure() << "\"" << box.getName() << "\" draws line " << i << " past the box's edge: " << given[i];
    }
    for (int i = 1; i < given.size(); ++i)
    {
        const auto& line = given[i];
        const bool lastOfParagraph = i + 1 == given.size() || given[i + 1].isEmpty();
        bool oneWord = line.isNotEmpty();
        for (int k = 1; k < line.length(); ++k)
            oneWord = oneWord && ! TextLines::MayBreakBefore (line, k);
        if (! lastOfParagraph || ! oneWord || given[i - 1].isEmpty())
            continue;
        const auto& above = given[i - 1];
        int lastWord = above.length() - 1;
        while (lastWord > 0 && ! TextLines::MayBreakBefore (above, lastWord))
            --lastWord;
        if (lastWord > 0 && font.getStringWidthFloat (above.substring (lastWord) + " " + line) < textRight - 60.0f)
            return ::testing::AssertionFailure() << "\"" << box.getName() << "\" leaves \"" << line << "\" alone after: " << above;
    }
    return ::testing::AssertionSuccess();
}

// The box says its title and a part of its message as the language file has
// them, and not in English where the language has its own words.
::testing::AssertionResult SaysInTheLanguage (juce::AlertWindow& box, const char* title, const char* messagePart, const juce::LocalisedStrings& strings)
{
    const auto& keys = strings.getMappings();
    for (auto* text : { title, messagePart })
        if (text != nullptr && ! keys.containsKey (text))
            return ::testing::AssertionFailure() << "the language has no \"" << text << "\"";
    if (AlertBoxFit::ReadableTitle (box.getName()) != strings.translate (title))
        return ::testing::AssertionFailure() << "the box is titled \"" << box.getName() << "\", not \"" << strings.translate (title) << "\"";
    if (messagePart != nullptr && ! MessageOf (box).contains (strings.translate (messagePart)))
        return ::testing::AssertionFailure() << "\"" << box.getName() << "\" says \"" << MessageOf (box) << "\" without \"" << strings.translate (messagePart) << "\"";
    return ::testing::AssertionSuccess();
}

// The box inside the window and its title and text whole in it, laid out as
// the framework lays out text: right of the icon's column, inside the box's
// edges, above its buttons.
::testing::AssertionResult FitsTheWindow (juce::AlertWindow& box, juce::Rectangle<int> window)
{
    const auto bounds = box.getScreenBounds();
    if (! window.contains (bounds))
        return ::testing::AssertionFailure() << "\"" << box.getName() << "\" at " << bounds.toString()
                                             << " is not inside the window " << window.toString();
    const auto text = LaidOutText (box);
    if (WithoutBlanks (text) != WithoutBlanks (MessageOf (box)))
        return ::testing::AssertionFailure() << "\"" << box.getName() << "\" lays out \"" << text << "\" for \"" << MessageOf (box) << "\"";

    auto& lf = box.getLookAndFeel();
    juce::AttributedString attributed;
    attributed.append (box.getName(), lf.getAlertWindowTitleFont());
    attributed.append ("\n\n" + text, lf.getAlertWindowMessageFont());
    constexpr int kIconColumn = 80, kEdges = 20;
    const float width = (float) (box.getWidth() - (box.getAlertType() != juce::MessageBoxIconType::NoIcon ? kIconColumn : 0) - kEdges);
    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    int buttonsTop = box.getHeight();
    for (auto* child : box.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr && child->isVisible())
            buttonsTop = std::min (buttonsTop, child->getY());
    constexpr float kTextTop = 30.0f;
    if (layout.getWidth() > width + 0.5f)
        return ::testing::AssertionFailure() << "\"" << box.getName() << "\": a line " << layout.getWidth() << " wide in a box leaving "
                                             << width << " (" << bounds.toString() << ")";
    if (kTextTop + layout.getHeight() > (float) buttonsTop)
        return ::testing::AssertionFailure() << "\"" << box.getName() << "\": " << layout.getNumLines() << " lines reach "
                                             << kTextTop + layout.getHeight() << ", the buttons begin at " << buttonsTop;
    return ::testing::AssertionSuccess();
}

// Checks a box with the title as soon as it shows, pictures the screen, and
// presses one of its buttons (a modal box waits for it).
class BoxInspector : private juce::Timer
{
public:
    BoxInspector (juce::String titleToFind, juce::String buttonToPress, std::function<void (juce::AlertWindow&)> checkBox)
        : title (std::move (titleToFind)), button (std::move (buttonToPress)), check (std::move (checkBox))
    {
        startTimer (10);
    }

    bool done = false;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow (title);
        auto* b = alert != nullptr ? FindButton (*alert, button) : nullptr;
        if (b == nullptr)
            return;
        stopTimer();
        check (*alert);
        done = true;
        b->triggerClick();
    }

    juce::String title, button;
    std::function<void (juce::AlertWindow&)> check;
};

class EveryBox : public EveryPage {};
}

TEST_P (EveryBox, FitsTheWindowAtItsDefaultAndSmallestSize)
{
    const juce::String language = GetParam();
    UseLanguage (language.toRawUTF8());
    const auto* choice = Utils::FindLanguage (language);
    ASSERT_NE (choice, nullptr);
    const juce::LocalisedStrings strings (Utils::GetLanguageText (choice->resourceName), false);
    GuiControllerUi gui;
    sim->SetUi (&gui);
    struct UiBack { MainController& c; ~UiBack() { c.SetUi (nullptr); } } uiBack { *sim };
    const auto blocked = sim.home.folder.getChildFile ("Blocked.kjv");
    ASSERT_TRUE (blocked.createDirectory()) << "a folder where the setup is to be written";
    const auto dsp = juce::File (sim->GetDspDir());
    ASSERT_TRUE (dsp.createDirectory());
    const auto unreadable = sim.home.folder.getChildFile ("unreadable settings");

    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (main.get(), true);
    const auto border = window.getContentComponentBorder();
    const auto minimum = main->GetMinimumSize();
    const std::pair<const char*, juce::Point<int>> sizes[] = { { "default", { MainComponent::kDefaultWidth, MainComponent::kDefaultHeight } },
                                                               { "smallest", minimum } };
    for (const auto& [sizeName, content] : sizes)
    {
        SCOPED_TRACE (sizeName);
        const auto name = "boxes-" + language.toLowerCase() + "-" + sizeName + "-";
        window.centreWithSize (content.x + border.getLeftAndRight(), content.y + border.getTopAndBottom());
        window.setVisible (true);
        window.toFront (true);
        ASSERT_TRUE (PumpUntilTrue ([&] { return Utils::ProgramWindow() == &window; }, "the main window in front"));
        const auto area = window.getScreenBounds();
        // Each box: its English title and a part of its message the language has.
        const auto inspect = [&] (const char* box, const char* title, const char* messagePart)
        {
            return [&, box, title, messagePart] (juce::AlertWindow& alert)
            {
                SaveScreenshot (RenderDesktop(), name + box);
                EXPECT_TRUE (FitsTheWindow (alert, area)) << box;
                EXPECT_TRUE (SaysInTheLanguage (alert, title, messagePart, strings)) << box;
                EXPECT_TRUE (DrawsItsLinesOnce (alert)) << box;
            };
        };
        const auto closeShown = [&] (const char* title, const char* messagePart, const char* box)
        {
            ASSERT_TRUE (PumpUntilTrue ([&] { return FindAlertWindow (juce::translate (title)) != nullptr; }, box));
            juce::Component::SafePointer<juce::AlertWindow> alert (FindAlertWindow (juce::translate (title)));
            inspect (box, title, messagePart) (*alert);
            alert->exitModalState (0);
            PumpUntilTrue ([&] { return alert == nullptr || ! alert->isVisible(); }, "the box closed");
        };

        // The woofer-system page's Start without pairs.
        main->SetContent (std::make_unique<OxLemComponent> (*sim, nullptr));
        RunPostedMessages();
        auto* wooferPage = dynamic_cast<OxLemComponent*> (main->GetContent());
        ASSERT_NE (wooferPage, nullptr);
        ClickThroughPeer (window, wooferPage->GetStartButton());
        closeShown ("Select the woofer extension and monitor pair(s)",
                    "Please select the woofer extenxsion and monitor pair(s) by clicking first the woofer extension icon and then click the monitor icon that used to calibrate the woofer system. Then click the Calibrate button again.",
                    "quorvel-pairs");

        // The phase alignment's Start without pairs.
        main->SetContent (std::make_unique<SybrelComponent> (*sim));
        RunPostedMessages();
        auto* phasePage = dynamic_cast<SybrelComponent*> (main->GetContent());
        ASSERT_NE (phasePage, nullptr);
        ClickThroughPeer (window, phasePage->GetStartButton());
        closeShown ("Select the subwoofer and monitor pair(s)",
                    "Please select the subwoofer and monitor pair(s) by first clicking the subwoofer icon, then clicking the monitor icon that is used to calibrate the subwoofer phase.Then click the Calibrate button again.",
                    "sybrel-pairs");

        // The room calibration's Start with the local method: the question to
        // start, then the microphone correction file that cannot be had.
        main->ShowCalibration();
        RunPostedMessages();
        auto* roomPage = dynamic_cast<CalibrateComponent*> (main->GetContent());
        ASSERT_NE (roomPage, nullptr);
        roomPage->GetMethodCombo().setSelectedItemIndex (CalibrationPageRules::kLocalMethod, juce::sendNotificationSync);
        {
            BoxInspector start (juce::translate ("Start Trimora"), juce::translate ("Start"),
                                inspect ("trimora-start", "Start Trimora",
                                         "The system will sweep through all loudspeakers. Place your microphone in the primary listening position at ear height, and make sure the room is quiet when measuring."));
            ClickThroughPeer (window, roomPage->GetStartButton());
            ASSERT_TRUE (PumpUntilTrue ([&] { return start.done; }, "the question to start"));
        }
        closeShown ("Error", "Microphone correction file could not be downloaded. Please connect to internet or contact Kestrov to get missing file. You can also use default correction file (serial 000001) as a workaround.",
                    "microphone-file");

        // A setup written where a folder stands: the reason too in the language.
        EXPECT_FALSE (sim->WriteSetup (blocked.getFullPathName(), false));
        ASSERT_TRUE (PumpUntilTrue ([&] { return FindAlertWindow (juce::translate ("Error")) != nullptr; }, "the failed write"));
        const auto failure = MessageOf (*FindAlertWindow (juce::translate ("Error")));
        EXPECT_TRUE (failure.contains (juce::translate ("Cannot put %1 in place").replace ("%1", blocked.getFileName()))) << failure;
        if (language != "English")
            EXPECT_FALSE (failure.contains ("Cannot put") || failure.contains ("in place")) << failure;
        closeShown ("Error", "The setup could not be saved; the file on disk was left as it was:", "failed-write");

        // The optimiser's own error, and a woofer-system run without results.
        dsp.getChildFile ("error.txt").replaceWithText ("Trimora failed: the room could not be optimised");
        OptimisationCompletion::Finish (*sim, false, OptimisationCompletion::LocalRoad(), {});
        closeShown (OptimisationCompletion::kFailureTitle, nullptr, "local-optimiser-failed");   // the optimiser's own words
        dsp.getChildFile ("error.txt").deleteFile();
        OxLemCompletion::Finish (*sim, false, true, false, {});
        closeShown (OxLemCompletion::kMissingTitle, OxLemCompletion::kLocalMissingMessage, "woofer-system-no-results");

        // The firmware question of a loudspeaker.
        {
            BoxInspector question (juce::translate (FirmwareUpdateProgressWindow::kTitle), juce::translate ("No"),
                                   inspect ("firmware-question", FirmwareUpdateProgressWindow::kTitle, "Firmware will be updated, are you sure? "));
            EXPECT_FALSE (FirmwareUpdateProgressWindow::AskToUpdate (FirmwareUpdaterGen2::kCheckUpdateAvailable));
            EXPECT_TRUE (question.done);
        }

        // The settings file that could not be read, said as the program says it at start.
        {
            ASSERT_TRUE (unreadable.deleteRecursively() && unreadable.getChildFile ("TQXv4.cfg").create()) << "an empty settings file";
            UserSettings settings (unreadable);
            gui.ShowMessage ("Settings", settings.GetStartupProblem(), ControllerUi::Icon::warning);
            closeShown ("Settings", "the file is empty", "settings-unreadable");
        }

        // The reference level's question to start.
        main->SetContent (std::make_unique<RefCalComponent> (*sim));
        RunPostedMessages();
        auto* levelPage = dynamic_cast<RefCalComponent*> (main->GetContent());
        ASSERT_NE (levelPage, nullptr);
        {
            BoxInspector start (juce::translate (RefCalComponent::kPageTitle), juce::translate ("No"),
                                inspect ("reference-level-start", RefCalComponent::kPageTitle, "The system will automatically calibrate the standard loudness SPL"));
            ClickThroughPeer (window, levelPage->GetStartButton());
            ASSERT_TRUE (PumpUntilTrue ([&] { return start.done; }, "the question to start"));
        }
        main->ShowMainPage();
        RunPostedMessages();

        // Quitting while the setup's file cannot be written: the question
        // says why, in the language; Cancel stays.
        const auto setupFile = juce::File (sim->GetCurrentSetupPath());
        ASSERT_TRUE (setupFile.deleteFile() && setupFile.createDirectory()) << "a folder where the setup's file stands";
        bool quit = false;
        {
            BoxInspector question (juce::translate ("Setup not saved"), juce::translate ("Cancel"),
                                   inspect ("quit-failed-write", "Setup not saved", "Save it elsewhere, quit without saving it, or cancel to stay and try again."));
            main->CloseButtonPressed ([&quit] { quit = true; });
            ASSERT_TRUE (PumpUntilTrue ([&] { return question.done; }, "the question after the failed write"));
        }
        RunPostedMessages();
        EXPECT_FALSE (quit);
        ASSERT_TRUE (setupFile.deleteRecursively());
        ASSERT_TRUE (sim->WriteSetup (setupFile.getFullPathName(), false));
    }
}

INSTANTIATE_TEST_SUITE_P (Languages, EveryBox, ::testing::ValuesIn (Utils::kOfferedLanguages.begin(), Utils::kOfferedLanguages.end()),
                          [] (const auto& info) { return std::string (info.param); });

//==============================================================================
// The checks themselves find what they are for.
TEST (PageFitChecks, FindACutTextOverlappingControlsAClippedOneAndEnglishLeft)
{
    juce::Component page;
    page.setSize (200, 100);
    juce::Label narrow ("narrow", "Bassmanagementeinstellungen");
    narrow.setBounds (0, 0, 40, 20);
    juce::TextButton start ("Kalibrierung starten"), cancel ("Abbrechen");
    start.setBounds (0, 40, 150, 32);
    cancel.setBounds (100, 50, 150, 32);   // over the start button, and past the page's edge
    for (auto* c : std::initializer_list<juce::Component*> { &narrow, &start, &cancel })
        page.addAndMakeVisible (c);

    const auto cut = PageFit::CutTexts (page);
    ASSERT_EQ (cut.size(), 1u);
    EXPECT_TRUE (cut[0].where.contains ("Bassmanagementeinstellungen"));
    const auto overlaps = PageFit::Overlaps (page);
    ASSERT_EQ (overlaps.size(), 1u);
    EXPECT_TRUE (overlaps[0].where.contains ("Kalibrierung starten") && overlaps[0].what.contains ("Abbrechen"));
    const auto clipped = PageFit::Clipped (page);
    ASSERT_EQ (clipped.size(), 1u);
    EXPECT_TRUE (clipped[0].where.contains ("Abbrechen"));

    const juce::LocalisedStrings german ("language: German\ncountries: de\n\"Start\" = \"Start\"\n\"Cancel\" = \"Abbrechen\"\n", false);
    const auto left = PageFit::EnglishLeft ({ "Start", "Cancel", "Small", "K203A", "85Hz", "-12.0 dB" },
                                            { "Start", "Cancel", "Small", "K203A", "85Hz", "-12.0 dB" }, german, { "K203A" });
    ASSERT_EQ (left.size(), 2u) << "\"Start\" is the German word too; names and units stay";
    EXPECT_EQ (left[0].where, "\"Cancel\"");
    EXPECT_EQ (left[0].what, "is not translated on the page");
    EXPECT_EQ (left[1].where, "\"Small\"");
    EXPECT_EQ (left[1].what, "is not in the language file");
}

//==============================================================================
// The pop-up windows and dialogs the program opens over its window, with the
// window at its smallest: each lies over the window below its title bar
// (the window's title and buttons stay free), cut down no further than its
// content allows, and its content is whole (no text cut, no control cut off
// or over another; what does not fit scrolls). Pictures go to
// build/screenshots/popups-<language>-<window>.png.
namespace
{
class EveryPopUp : public EveryPage {};
}

TEST_P (EveryPopUp, FitsTheWindowAtItsSmallestBelowItsTitleBar)
{
    const juce::String language = GetParam();
    UseLanguage (language.toRawUTF8());
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (main.get(), true);
    main->ShowMainPage();
    RunPostedMessages();
    const auto minimum = main->GetMinimumSize();
    const auto border = window.getContentComponentBorder();
    window.centreWithSize (minimum.x + border.getLeftAndRight(), minimum.y + border.getTopAndBottom());
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (PumpUntilTrue ([&] { return Utils::ProgramWindow() == &window; }, "the main window in front"));
    // Below the title bar: what the window shows.
    const auto area = main->getScreenBounds();

    struct PopUp
    {
        const char* name;
        std::function<juce::Component* ()> open;   // the pop-up's content
    };
    auto content = [] (juce::ResizableWindow* w) { return w != nullptr ? w->getContentComponent() : nullptr; };
    const PopUp popUps[] = {
        { "profiler", [&] { return content (Utils::ShowInWindow (std::make_unique<ProfilerComponent> (*sim), ProfilerRules::kWindowTitle,
                                                                 ProfilerComponent::kWidth)); } },
        { "help", [&] { return content (Utils::ShowInWindow (std::make_unique<HelpComponent> (1), HelpComponent::kTitle, HelpComponent::kWidth)); } },
        { "acoustic-editor", [&] { return content (Utils::ShowAcousticEditor (*sim, main.get(), Node (kLeft).GetUniqueName(), false)); } },
        { "midi-settings", [&] { return content (Utils::ShowMidiSettings (*midi)); } },
    };
    for (const auto& popUp : popUps)
    {
        SCOPED_TRACE (popUp.name);
        CloseOpened();
        window.toFront (true);
        ASSERT_TRUE (PumpUntilTrue ([&] { return Utils::ProgramWindow() == &window; }, "the main window in front"));
        auto* shown = popUp.open();
        ASSERT_NE (shown, nullptr);
        opened = shown->getTopLevelComponent();
        RunPostedMessages();
        const auto bounds = opened->getScreenBounds();
        SaveScreenshot (RenderDesktop(), "popups-" + language.toLowerCase() + "-" + popUp.name);
        EXPECT_TRUE (area.contains (bounds)) << popUp.name << " at " << bounds.toString() << " is not over the window below its title bar "
                                             << area.toString();
        if (auto* sized = dynamic_cast<SizedPage*> (shown))
        {
            EXPECT_GE (shown->getWidth(), sized->GetMinimumSize().x) << popUp.name;
            EXPECT_GE (shown->getHeight(), sized->GetMinimumSize().y) << popUp.name;
        }
        const auto cut = PageFit::CutTexts (*shown);
        EXPECT_TRUE (cut.empty()) << popUp.name << ": texts cut" << Report (cut);
        const auto overlaps = PageFit::Overlaps (*shown);
        EXPECT_TRUE (overlaps.empty()) << popUp.name << ": controls drawn over each other" << Report (overlaps);
        const auto clipped = PageFit::Clipped (*shown);
        EXPECT_TRUE (clipped.empty()) << popUp.name << ": controls cut off" << Report (clipped);

        // The filter rows narrower than their boxes scroll sideways to them.
        if (auto* editor = dynamic_cast<AcousticEditorComponent*> (shown))
        {
            auto& rows = editor->GetFilterColumn();
            auto& view = rows.GetRowView();
            auto* row = rows.GetRow (0);
            ASSERT_NE (row, nullptr);
            const auto q = view.getViewedComponent()->getLocalArea (row, row->GetQBox().getBounds());
            EXPECT_LE (q.getRight(), view.getViewedComponent()->getWidth()) << "the Q box can be scrolled to";
            EXPECT_EQ (view.getHorizontalScrollBar().isVisible(), q.getRight() > view.getMaximumVisibleWidth());
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Languages, EveryPopUp, ::testing::Values ("English", "German", "Japanese"),
                          [] (const auto& info) { return std::string (info.param); });
