// Help > TQX Help as a user opens it: the menu bar clicked in a window on the
// screen, the item chosen with the keyboard, and the manual read in the help
// window that opens; then a topic clicked.

#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "resources/EmbeddedData.h"
#include "shell/Language.h"
#include "support/WaitFor.h"
#include "ui/main/HelpComponent.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/PopUpWindows.h"

#include <gtest/gtest.h>

namespace
{
// The "## " headings of the manual file, in its order: the topics as the
// writer wrote them.
juce::StringArray ManualFileTopics()
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource (HelpComponent::kManualResource, size);
    juce::StringArray topics;
    if (data == nullptr)
        return topics;
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (data, size)))
        if (line.startsWith ("## "))
            topics.add (line.substring (3).trim());
    return topics;
}

HelpComponent* OpenHelp()
{
    for (const auto& window : Utils::GetWindowList())
        if (window != nullptr)
            if (auto* help = dynamic_cast<HelpComponent*> (window->getContentComponent()))
                return help;
    return nullptr;
}

void ExpectReadableText (const juce::String& shown, const char* what)
{
    for (auto* marker : { "#", "**", "`", "](" })
        EXPECT_FALSE (shown.contains (marker)) << what << ": \"" << marker << "\" in\n" << shown;
    for (const auto& line : juce::StringArray::fromLines (shown))
        EXPECT_FALSE (line.startsWith ("- ") || line.startsWith ("* ") || line.startsWith ("> ")) << what << ": " << line;
}

// Where each topic's heading stands as a line of its own in the text; -1
// when it does not.
std::vector<int> HeadingLines (const juce::String& shown, const juce::StringArray& topics)
{
    const auto lines = juce::StringArray::fromLines (shown);
    std::vector<int> at;
    for (const auto& topic : topics)
        at.push_back (lines.indexOf (topic));
    return at;
}

TEST (HelpWindow, OpenedFromTheMenuItReadsAsTextInTheManualsOrder)
{
    SimController sim;
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    auto main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::PlaceholderPages (*sim), [] {});
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (main.get(), true);
    window.setVisible (true);
    ASSERT_TRUE (PumpUntilTrue ([&] { return window.isShowing() && window.getPeer() != nullptr; }, "the main window on the screen"));

    // The pointer presses "Help" on the menu bar.
    auto& bar = main->GetMenuBar();
    const int helpIndex = MainMenu::GetNames().indexOf ("Help");
    ASSERT_GE (helpIndex, 0);
    ASSERT_EQ (bar.getNumChildComponents(), MainMenu::GetNames().size()) << "one item of the bar per menu";
    auto* helpItem = bar.getChildComponent (helpIndex);
    ASSERT_NE (helpItem, nullptr);
    const auto at = window.getLocalPoint (helpItem, helpItem->getLocalBounds().getCentre()).toFloat();
    MouseThroughPeer (window, at, false);
    MouseThroughPeer (window, at, true);
    MouseThroughPeer (window, at, false);
    ASSERT_TRUE (PumpUntilTrue ([&] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, "the Help menu open"));
    auto* menu = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (menu->getPeer(), nullptr);

    // The keyboard walks down to "TQX Help" and chooses it.
    int downs = 0;
    const auto helpMenu = main->getMenuForIndex (helpIndex, "Help");
    for (juce::PopupMenu::MenuItemIterator it (helpMenu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader || ! item.isEnabled)
            continue;
        ++downs;
        if (item.itemID == MainMenu::HelpItem::helpWindow)
            break;
    }
    ASSERT_GT (downs, 0);
    for (int i = 0; i < downs; ++i)
        menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (PumpUntilTrue ([&] { return OpenHelp() != nullptr; }, "the help window"));

    auto* help = OpenHelp();
    auto* helpWindow = help->findParentComponentOfClass<juce::DocumentWindow>();
    ASSERT_NE (helpWindow, nullptr);
    EXPECT_EQ (helpWindow->getName(), "TQX Help");
    ASSERT_TRUE (PumpUntilTrue ([&] { return helpWindow->isShowing(); }, "the help window on the screen"));

    // The whole manual: its title first, every topic's heading a line of
    // its own, in the file's order, and no marker anywhere.
    const auto topics = ManualFileTopics();
    ASSERT_GE (topics.size(), 7);
    const auto shown = help->GetManualView().getText();
    EXPECT_TRUE (shown.startsWith ("TQX4 Manual\n")) << shown;
    const auto& view = help->GetManualView();
    // The title is seen whole: above its letters a strip of the text
    // area's own background, not letters cut by the area's top.
    const auto shot = Render (*help);
    const auto area = view.getBounds().reduced (2, 1).withTrimmedRight (view.getLookAndFeel().getDefaultScrollbarWidth() + 4);
    const auto background = view.findColour (juce::TextEditor::backgroundColourId);
    int firstInk = -1;
    for (int y = area.getY(); y < area.getBottom() && firstInk < 0; ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! ColourNear (shot.getPixelAt (x, y), background, 60))
            {
                firstInk = y - view.getY();
                break;
            }
    EXPECT_GE (firstInk, 3) << "the title's letters start at the text area's top edge: scrolled away";
    ExpectReadableText (shown, "the whole manual");
    const auto lines = HeadingLines (shown, topics);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_GE (lines[i], 0) << topics[(int) i];
        if (i > 0)
        {
            EXPECT_GT (lines[i], lines[i - 1]) << topics[(int) i] << " after " << topics[(int) i - 1];
        }
    }
    SaveScreenshot (Render (*helpWindow), "help-window-from-the-menu");

    // A topic clicked shows its own part only, from its heading on.
    auto* quorvel = help->FindTopic ("Quorvel");
    ASSERT_NE (quorvel, nullptr);
    ClickThroughPeer (*helpWindow, *quorvel);
    ASSERT_TRUE (PumpUntilTrue ([&] { return help->GetManualView().getText().startsWith ("Quorvel\n"); }, "the Quorvel topic"));
    const auto topic = help->GetManualView().getText();
    ExpectReadableText (topic, "Quorvel");
    const auto topicLines = HeadingLines (topic, topics);
    for (int i = 0; i < topics.size(); ++i)
        EXPECT_EQ (topicLines[(size_t) i] >= 0, topics[i] == "Quorvel") << topics[i];
    SaveScreenshot (Render (*helpWindow), "help-window-topic");

    Utils::CloseAllWindows();
    window.clearContentComponent();
    main.reset();
}
}

namespace
{
constexpr const char* kStoringParagraph =
    "Store the current group acoustic settings to the memory of the KJV monitors and subwoofers. Set optional settings, "
    "like QVZ Power Saving, before storing . Stored settings will be activated when the KJV monitors and subwoofers have "
    "the Stored Switch in the ON position (if available on back panel), and are powered up without TQX.";

// The paragraph on storing settings in the loudspeakers stands in its place
// in the manual, under its heading, in the user's language; a topic shows
// its own part only, without it.
TEST (HelpWindow, ThePartOnStoringStandsInItsPlaceInTheUsersLanguage)
{
    const auto* german = Utils::FindLanguage ("German");
    ASSERT_NE (german, nullptr);
    const juce::LocalisedStrings strings (Utils::GetLanguageText (german->resourceName), false);
    const auto germanParagraph = strings.translate (kStoringParagraph);
    ASSERT_NE (germanParagraph, kStoringParagraph) << "the language file says it in German";

    for (auto* language : { "English", "German" })
    {
        SCOPED_TRACE (language);
        const bool inGerman = juce::String (language) == "German";
        juce::LocalisedStrings::setCurrentMappings (inGerman ? new juce::LocalisedStrings (Utils::GetLanguageText (german->resourceName), false)
                                                             : nullptr);
        const auto paragraph = inGerman ? germanParagraph : juce::String (kStoringParagraph);
        HelpComponent help (1);
        const auto whole = help.GetManualView().getText();
        const auto lines = juce::StringArray::fromLines (whole);
        const int heading = lines.indexOf ("Storing settings");
        ASSERT_GE (heading, 0) << whole;
        const int at = lines.indexOf (paragraph);
        EXPECT_GT (at, heading) << "under its own heading";
        EXPECT_LT (at, lines.indexOf ("Keyboard shortcuts"));
        EXPECT_EQ (whole.indexOf (paragraph), whole.lastIndexOf (paragraph)) << "once";

        for (auto* topic : { "Placement", "Trimora", "Quorvel" })
        {
            auto* button = help.FindTopic (juce::translate (topic));
            ASSERT_NE (button, nullptr) << topic;
            button->triggerClick();
            RunPostedMessages();
            EXPECT_FALSE (help.GetManualView().getText().contains (paragraph.substring (0, 40))) << topic;
            EXPECT_TRUE (help.GetManualView().getText().startsWith (juce::String (topic) + "\n")) << topic;
        }
        // Nothing above the text says it either.
        for (auto* child : help.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                EXPECT_FALSE (label->getText().contains (paragraph.substring (0, 40)));
            }
        }
    }
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
}
