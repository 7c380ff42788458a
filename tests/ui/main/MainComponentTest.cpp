// The main window's content: first page, page switching, close decisions,
// themes and their logo, the File menu, and the stand-in pages on a
// controller with loudspeakers on the simulated network.

#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "ui/main/MainComponent.h"
#include "ui/main/PlaceholderPage.h"

#include <gtest/gtest.h>

namespace
{

// Fixture for the tests that need a real MainComponent. Each test gets its own simulated
// controller and empty settings. Both are members, so they outlive the component, which the tests
// hold in a local variable.
class MainComponentTest : public ::testing::Test
{
protected:
    // The current translation is global to the process. A test that picks German would otherwise
    // leave its texts in place for the tests that run after it.
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    // Builds the component on the shared sim and settings. Tests that depend on a theme or
    // language store it in settings before calling this. The quit callback may be left out where a
    // test never asks to quit.
    std::unique_ptr<MainComponent> Make (std::function<void()> quit = {})
    {
        return std::make_unique<MainComponent> (*sim, settings, MainComponent::PlaceholderPages (*sim), std::move (quit));
    }

    SimController sim;
    juce::PropertySet settings;
};

// A page that says when it is deleted.
struct TrackedPage : juce::Component
{
    // The caller's flag must outlive the page, because the destructor writes through the
    // reference. The id is what a test sets to pass the page off as a particular one, such as the
    // main page.
    explicit TrackedPage (bool& deletedFlag, const char* id = "SomePage") : deleted (deletedFlag)
    {
        setComponentID (id);
    }
    ~TrackedPage() override { deleted = true; }
    bool& deleted;
};

TEST_F (MainComponentTest, WithoutASetupTheFirstPageIsTheLayoutWizardBelowTheMenuBar)
{
    // The expected first page depends on this state, so the test stops here if the controller
    // already has a setup.
    ASSERT_FALSE (sim->IsSetupLoaded());
    auto main = Make();

    ASSERT_NE (main->GetContent(), nullptr);
    EXPECT_EQ (main->GetContent()->getComponentID(), MainComponent::kLayoutWizardPageId);
    EXPECT_FALSE (main->IsShowingMainPage());
    ASSERT_EQ (main->getNumChildComponents(), 2);
    EXPECT_EQ (main->getChildComponent (0), &main->GetMenuBar());
    EXPECT_EQ (main->getChildComponent (1), main->GetContent());
    EXPECT_EQ (main->getWidth(), MainComponent::kDefaultWidth);
    EXPECT_EQ (main->getHeight(), MainComponent::kDefaultHeight);

    const int menuHeight = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight();
    EXPECT_EQ (main->GetMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 900, menuHeight));
    // The page gets the height left between the menu bar and a strip of 40 at the bottom. With a
    // menu bar of 24 that is 650 - 24 - 40 = 586.
    EXPECT_EQ (main->GetContent()->getBounds(), juce::Rectangle<int> (0, menuHeight, 900, 650 - menuHeight - 40));
}

TEST_F (MainComponentTest, SetContentDeletesThePageShownAndLaysTheNewOneOut)
{
    auto main = Make();
    bool firstDeleted = false, secondDeleted = false;

    main->SetContent (std::make_unique<TrackedPage> (firstDeleted));
    // Kept only to compare addresses, since the page is gone after the next call. The new page is
    // created while this one still exists, so the two addresses can't be equal.
    auto* first = main->GetContent();
    main->SetContent (std::make_unique<TrackedPage> (secondDeleted, MainComponent::kMainPageId));

    EXPECT_TRUE (firstDeleted);
    EXPECT_FALSE (secondDeleted);
    EXPECT_NE (main->GetContent(), first);
    // The tracked page is no real main view. Carrying the main page's id is enough to count as
    // one.
    EXPECT_TRUE (main->IsShowingMainPage());
    ASSERT_EQ (main->getNumChildComponents(), 2) << "exactly one page besides the menu bar";
    EXPECT_EQ (main->getChildComponent (1), main->GetContent());
    EXPECT_TRUE (main->GetContent()->isVisible());
    EXPECT_FALSE (main->GetContent()->getBounds().isEmpty());

    // Nothing to show keeps the page.
    main->SetContent (nullptr);
    EXPECT_FALSE (secondDeleted);

    // The main view is built anew: never the page shown before.
    main->ShowMainView();
    // No setup is loaded, so the main view is the layout wizard, even though the page being
    // replaced carried the main page's id.
    EXPECT_TRUE (secondDeleted);
    EXPECT_EQ (main->GetContent()->getComponentID(), MainComponent::kLayoutWizardPageId);
}

TEST_F (MainComponentTest, TooSmallForTheMenuBarTheComponentGivesThePageNoRoom)
{
    auto main = Make();
    main->setSize (300, 10);
    EXPECT_EQ (main->GetMenuBar().getHeight(), 10);
    EXPECT_EQ (main->GetContent()->getHeight(), 0);
    // With a menu bar of 24, 26 is left, less than the 40 of the logo strip. The page height must
    // stop at 0 and not become -14.
    main->setSize (300, 50);
    EXPECT_EQ (main->GetContent()->getHeight(), 0) << "the logo strip takes what the menu bar leaves";
}

// DecideClose is called without an instance, so this needs neither the fixture nor a window. The
// result depends only on the page id and on whether a setup is loaded.
TEST (MainComponentClose, CloseButtonQuitsFromTheMainPageOnlyUnlessThereIsNoOtherWayBack)
{
    using A = MainComponent::CloseAction;
    struct Case
    {
        const char* page;
        bool setupLoaded;
        A action;
    };
    const Case cases[] = {
        { MainComponent::kMainPageId, true, A::quit },
        { MainComponent::kMainPageId, false, A::quit },
        { "GroupEditor", true, A::showMainView },
        { "Calibration", false, A::showMainView },
        { MainComponent::kLayoutWizardPageId, true, A::showMainView },
        // Without a setup the main view is this very page.
        { MainComponent::kLayoutWizardPageId, false, A::quit },
        { "", true, A::showMainView },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MainComponent::DecideClose (c.page, c.setupLoaded), c.action) << c.page << " " << c.setupLoaded;
}

TEST_F (MainComponentTest, ThemeSettingChoosesTheLookAndFeelAndTheLogoColour)
{
    struct Case
    {
        const char* theme;   // nullptr: not set
        bool dark;
    };
    // No setting means dark, and case is ignored, so "Dark" is dark too. An unknown name such as
    // "blue" gives light.
    const Case cases[] = { { nullptr, true }, { "dark", true }, { "Dark", true }, { "light", false }, { "blue", false } };

    for (const auto& c : cases)
    {
        // Drops the theme of the previous case, so that a nullptr case really runs with nothing
        // set, wherever it stands in the table.
        settings.clear();
        if (c.theme != nullptr)
            settings.setValue ("theme", c.theme);
        auto main = Make();
        const auto name = c.theme != nullptr ? c.theme : "(none)";

        auto& expected = c.dark ? main->GetDarkLookAndFeel() : main->GetLightLookAndFeel();
        EXPECT_EQ (&main->getLookAndFeel(), &expected) << name;
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &expected) << name;

        const auto image = Render (*main);
        const auto logoArea = main->GetLogoArea();
        // Counting both colours shows that the logo is drawn and that it is drawn in the right
        // one: over 100 pixels of the theme's colour and none of the other.
        const int white = CountNear (image, logoArea, juce::Colour (MainComponent::kLogoWhite), 8);
        const int green = CountNear (image, logoArea, juce::Colour (MainComponent::kLogoGreen), 8);
        if (c.dark)
        {
            EXPECT_GT (white, 100) << name;
            EXPECT_EQ (green, 0) << name;
        }
        else
        {
            EXPECT_GT (green, 100) << name;
            EXPECT_EQ (white, 0) << name;
        }
        EXPECT_EQ (CountNear (image, { 0, 0, 900, main->GetLogoArea().getY() - 8 }, juce::Colour (MainComponent::kLogoGreen), 8), 0)
            << "the logo stays in its strip";

        // "blue" falls back to the light theme, so its picture serves as the light screenshot.
        if (c.theme != nullptr && juce::String (c.theme) == "blue")
            SaveScreenshot (image, "main-component-light");
        if (c.theme != nullptr && juce::String (c.theme) == "dark")
            SaveScreenshot (image, "main-component-dark");

        // The component owns the look and feel that it made the default. Destroying it must also
        // take that default back, or later components would use a deleted object.
        main.reset();
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &expected) << "no dangling default look and feel";
    }
}

TEST_F (MainComponentTest, FileExitAsksToQuitAndTheMenuIsTranslated)
{
    int quits = 0;
    settings.setValue ("language", "German");
    auto main = Make ([&quits] { ++quits; });

    EXPECT_EQ (main->getMenuBarNames()[0], "Datei");
    const auto menu = main->getMenuForIndex (0, "Datei");
    // The iterator and exitItem both point into menu, so menu has to stay a local variable until
    // the last check on the item.
    juce::PopupMenu::MenuItemIterator items (menu);
    const juce::PopupMenu::Item* exitItem = nullptr;
    while (items.next())
        if (items.getItem().itemID == MainComponent::kFileExit)
            exitItem = &items.getItem();
    ASSERT_NE (exitItem, nullptr);
    EXPECT_EQ (exitItem->text, "Beenden");
    EXPECT_TRUE (exitItem->isEnabled);

    // The second argument is the index of the top-level menu. File is 0, so the exit id coming
    // from menu 1 must not call the quit callback.
    main->menuItemSelected (MainComponent::kFileExit, 1);
    EXPECT_EQ (quits, 0) << "the same id in another menu is another item";
    main->menuItemSelected (MainComponent::kFileExit, 0);
    EXPECT_EQ (quits, 1);

    EXPECT_EQ (main->GetLanguages().size(), 10);
    EXPECT_EQ (main->GetLanguages().getAllKeys()[0], "Chinese");
    EXPECT_TRUE (main->GetLanguages().containsKey ("german")) << "language names are compared ignoring case";
}

TEST_F (MainComponentTest, StandInPageListsTheLoudspeakersTheControllerFound)
{
    sim.AddLoudspeaker (2000101);
    sim.AddLoudspeaker (2000102, "K202A");
    auto main = Make();
    auto* page = dynamic_cast<PlaceholderPage*> (main->GetContent());
    ASSERT_NE (page, nullptr);
    // The page exists before discovery has run, so it starts at 0. The same page object is read
    // again below, which shows that it updates itself without being rebuilt.
    EXPECT_TRUE (page->GetLines().contains ("Loudspeakers found: 0"));

    sim.TicksThroughDiscovery();
    sim.Ticks (5);
    // Delivers the pending state change now, so the page has the new list when its lines are read.
    sim->stateBroadcaster.dispatchPendingMessages();

    const auto lines = page->GetLines();
    EXPECT_EQ (lines[0], "Layout editor");
    EXPECT_EQ (lines[1], "This page is not built yet.");
    EXPECT_TRUE (lines.contains ("Loudspeakers found: 2")) << lines.joinIntoString ("|");
    // This loudspeaker was added without a model name, so the line also fixes the simulation's
    // default, K203A.
    EXPECT_TRUE (lines.contains ("K203A   2000101   online")) << lines.joinIntoString ("|");
    EXPECT_TRUE (lines.contains ("K202A   2000102   online")) << lines.joinIntoString ("|");
}

}
