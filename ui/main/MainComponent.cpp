#include "MainComponent.h"
#include "SizedPage.h"

#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/calibration/OxLemComponent.h"
#include "ui/calibration/SybrelComponent.h"

#include "MainPageLayout.h"
#include "MonitorControllerComponent.h"
#include "PageWork.h"
#include "PlaceholderPage.h"
#include "ShellLanguage.h"
#include "UnsavedSetup.h"

#include "controller/window/WindowDoor.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudSetupPages.h"
#include "ui/cloud/CloudSupport.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/devices/ProfilerComponent.h"
#include "ui/devices/StoreSettingsComponent.h"
#include "PopUpWindows.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "resources/EmbeddedData.h"
#include "shell/UserSettings.h"

#include <utility>


MainComponent::Pages MainComponent::PlaceholderPages (WindowDoor& controller)
{
    Pages p;
    p.mainPage = [&controller]
    {
        return std::make_unique<PlaceholderPage> (kMainPageId, "Main control page", &controller);
    };
    p.layoutWizard = [&controller]
    {
        return std::make_unique<PlaceholderPage> (kLayoutWizardPageId, "Layout editor", &controller);
    };
    p.layoutEditor = [&controller]
    {
        return std::make_unique<PlaceholderPage> ("CreateLayout", "Layout editor", &controller);
    };
    p.groupEditor = [&controller]
    {
        return std::make_unique<PlaceholderPage> (EditGroupComponent::kPageName, "Group editor", &controller);
    };
    return p;
}

MainComponent::Pages MainComponent::ProgramPages (WindowDoor& controller, juce::ApplicationCommandManager* commands)
{
    auto p = PlaceholderPages (controller);
    p.commands = commands;
    p.mainPage = [&controller, commands] { return std::make_unique<MonitorControllerComponent> (controller, commands); };
    p.layoutWizard = [&controller] { return std::make_unique<CreateLayoutComponent> (controller, false); };
    p.layoutEditor = [&controller] { return std::make_unique<CreateLayoutComponent> (controller, true); };
    p.groupEditor = [&controller] { return std::make_unique<EditGroupComponent> (controller); };
    // The menu's pages of other parts; an opener not set leaves its item
    // disabled.
    auto open = [&p] (MainMenu::Opener item, std::function<void (MainComponent&)> opener) { p.openers[(size_t) item] = std::move (opener); };
    open (MainMenu::Opener::editGroup, [] (MainComponent& m) { m.ShowGroupEditor(); });
    open (MainMenu::Opener::calibrate, [] (MainComponent& m) { m.ShowCalibration(); });
    open (MainMenu::Opener::referenceLevel, [&controller] (MainComponent& m) { m.SetContent (std::make_unique<RefCalComponent> (controller)); });
    open (MainMenu::Opener::openFromCloud, [] (MainComponent& m) { m.ShowCloudOpen(); });
    open (MainMenu::Opener::saveToCloud, [] (MainComponent& m) { m.ShowCloudSave(); });
    open (MainMenu::Opener::login, [] (MainComponent& m) { m.ShowLogin(); });
    open (MainMenu::Opener::logout, [] (MainComponent& m) { m.LogOut(); });
    open (MainMenu::Opener::support, [] (MainComponent& m) { m.ShowSupportRequest(); });
    open (MainMenu::Opener::profiler, [&controller] (MainComponent&)
    {
        // One profiler at a time: the open one comes forward before a new one
        // takes anything from the members.
        for (auto& w : Utils::GetWindowList())
            if (w != nullptr && dynamic_cast<ProfilerComponent*> (w->getContentComponent()) != nullptr)
                return w->toFront (true);
        Utils::ShowInWindow (std::make_unique<ProfilerComponent> (controller), ProfilerRules::kWindowTitle,
                             ProfilerComponent::kWidth);
    });
    open (MainMenu::Opener::storeToLoudspeakers, [&controller] (MainComponent& main)
    {
        Utils::ShowInWindow (std::make_unique<StoreSettingsComponent> (controller, &main), StoreSettingsComponent::kWindowTitle,
                             StoreSettingsComponent::kWidth);
    });
    return p;
}

MainComponent::CloseAction MainComponent::DecideClose (const juce::String& shownPageId, bool setupLoaded)
{
    if (shownPageId == kMainPageId)
        return CloseAction::quit;
    // Without a setup the main view is the layout wizard itself: going "back"
    // to it would leave the close button doing nothing the user can see.
    if (! setupLoaded && shownPageId == kLayoutWizardPageId)
        return CloseAction::quit;
    return CloseAction::showMainView;
}

MainComponent::MainComponent (WindowDoor& c, juce::PropertySet& s, Pages p, std::function<void()> q)
    : controller (c), settings (s), pages (std::move (p)), quit (std::move (q))
{
    tooltipWindow->setMillisecondsBeforeTipAppears (kTooltipDelayMs);
    tooltipWindow->SetSettings (&settings);

    for (auto* name : Utils::kOfferedLanguages)
        languages.set (name, juce::translate (name));

    menuBar = std::make_unique<juce::MenuBarComponent>();

    auto& chosen = IsDarkTheme() ? darkLookAndFeel : lightLookAndFeel;
    setLookAndFeel (&chosen);
    juce::LookAndFeel::setDefaultLookAndFeel (&chosen);
    // The typeface belongs to the default look and feel just installed.
    Utils::SetLanguageAndTypeface (settings);

    menuBar->setModel (this);
    addAndMakeVisible (*menuBar);
    for (size_t i = 0; i < pages.openers.size(); ++i)
        if (auto opener = pages.openers[i])
            openers[i] = [this, opener] { opener (*this); };

    content = controller.IsSetupLoaded() ? pages.mainPage() : pages.layoutWizard();
    addAndMakeVisible (*content);

    UpdateLogoColour();
    setSize (kDefaultWidth, kDefaultHeight);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

MainComponent::~MainComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    setLookAndFeel (nullptr);
    auto& current = juce::LookAndFeel::getDefaultLookAndFeel();
    if (&current == &darkLookAndFeel || &current == &lightLookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    menuBar->setModel (nullptr);
    content.reset();
    logo.reset();
    menuBar.reset();
}

bool MainComponent::IsDarkTheme() const
{
    return KestrovLookAndFeel::IsDarkThemeSetting (settings.getValue (UserSettings::Keys::theme, UserSettings::Defaults::theme));
}

void MainComponent::SetContent (std::unique_ptr<juce::Component> page)
{
    if (page == nullptr)
        return;
    WriteMainPageWork();
    ReplaceContent (std::move (page));
}

void MainComponent::ReplaceContent (std::unique_ptr<juce::Component> page)
{
    // The new page takes the old one's place as the second child.
    auto previous = std::move (content);
    content = std::move (page);
    previous.reset();
    addAndMakeVisible (*content);

    menuBar->setModel (this);
    menuBar->setVisible (true);
    // A page that edits the setup: what is open now is what was confirmed,
    // kept apart until the page confirms or is left (behind the window,
    // after what was asked before the page came).
    if (auto* work = dynamic_cast<PageWork*> (content.get()); work != nullptr && work->HoldsSetupEdits())
        controller.RequestHoldConfirmedSetup();
    // A main page made while the window's action runs shows it too.
    if (longAction != MainPageBusy::Action::none)
        ShowLongActionOnPage();
    resized();
    FocusMainPage();
    if (onPageChanged != nullptr)
        onPageChanged();
}

juce::Point<int> MainComponent::GetMinimumSize() const
{
    // Pages other than the main page get the main page's own room, or more
    // when they need it.
    auto* mainPage = dynamic_cast<MonitorControllerComponent*> (content.get());
    auto page = mainPage != nullptr ? mainPage->GetMinimumSize() : MainPageLayout::MinimumSize (0);
    if (auto* sized = dynamic_cast<const SizedPage*> (content.get()))
    {
        const auto own = sized->GetMinimumSize();
        page = { std::max (page.x, own.x), std::max (page.y, own.y) };
    }
    const int menuHeight = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight();
    return { page.x, page.y + menuHeight + kLogoStripHeight };
}

void MainComponent::BeginLongAction (MainPageBusy::Action action)
{
    longAction = action;
    ShowLongActionOnPage();
}

void MainComponent::EndLongAction (MainPageBusy::Action action)
{
    if (longAction != action)
        return;
    longAction = MainPageBusy::Action::none;
    ShowLongActionOnPage();
}

void MainComponent::ShowLongActionOnPage()
{
    if (auto* page = dynamic_cast<MonitorControllerComponent*> (content.get()))
        page->ShowLongAction (longAction);
}

MainPageBusy::State MainComponent::GetBusyState() const
{
    MainPageBusy::State state;
    state.action = longAction;
    state.applyingGroup = controller.IsApplyingGroup();
    state.requestedGroup = controller.GetRequestedGroupIndex();
    state.activeGroup = controller.View().ActiveGroupNumber();
    return state;
}

bool MainComponent::IsGroupInForce() const
{
    // A copy under way still shows the group being left.
    const auto view = controller.View();
    return ! controller.IsApplyingGroup() && ! view->changing;
}

void MainComponent::OpenWhenGroupInForce (std::function<void()> open)
{
    if (IsGroupInForce())
    {
        open();
        return;
    }
    juce::Logger::writeToLog ("\tThe page waits for the group switch asked before it");
    BeginLongAction (MainPageBusy::Action::openGroupPage);
    groupInForceWait.Start ([this] { return IsGroupInForce(); }, [this, open = std::move (open)]
    {
        EndLongAction (MainPageBusy::Action::openGroupPage);
        open();
    });
}

void MainComponent::GroupInForceWait::Start (std::function<bool()> inForce, std::function<void()> then)
{
    isInForce = std::move (inForce);
    whenInForce = std::move (then);
    startTimer (kLookEveryMs);
}

void MainComponent::GroupInForceWait::Cancel()
{
    stopTimer();
    whenInForce = nullptr;
}

void MainComponent::GroupInForceWait::timerCallback()
{
    if (isInForce == nullptr || ! isInForce())
        return;
    stopTimer();
    // What it runs may start another wait.
    auto then = std::exchange (whenInForce, nullptr);
    if (then != nullptr)
        then();
}

int MainComponent::ShownSetupId() const
{
    return controller.View().SetupId();
}

void MainComponent::ShowMainView()
{
    // A setup that no file holds has nothing to go back to: the main view
    // keeps it as it is in memory, never the last used file in its place.
    if (UnsavedSetup::HasWorkWithoutFile (controller, dynamic_cast<PageWork*> (content.get())))
    {
        // Its work is kept as a whole, what the page holds typed included.
        if (auto* work = dynamic_cast<PageWork*> (content.get()))
            work->TakePendingEdits();
        RetirePage();
        // The main page plays at the user's level; a layout wizard shown
        // again goes on building the setup silent.
        if (SetupInMemoryShowsMainPage())
            PlayUsersLevel();
        ShowSetupInMemory();
        return;
    }
    // Leaving a page without its Confirm drops what it changed outside the
    // setup, as every way out does (Edit Layout's exchanges give the group's
    // cloud result back first), then what it changed in the setup: what was
    // confirmed comes back behind the window, never read from the file,
    // with what the user asked meanwhile. What the main page changed is
    // written first: the file stays the setup the user works with.
    DropPageWork();
    menuBar->setModel (this);
    // The setup open stays as memory holds it; only at the start, with none
    // open yet, is the last used one read.
    juce::String lastUsed;
    if (! controller.IsSetupLoaded() && controller.ReadLastUsedSetup (lastUsed) && juce::File::isAbsolutePath (lastUsed)
        && juce::File (lastUsed).existsAsFile())
    {
        juce::Component::SafePointer<MainComponent> self (this);
        controller.RequestOpenSetup (ShownSetupId(), lastUsed, [self] (bool)
        {
            if (self != nullptr)
                self->ShowSetupInMemory();
        });
    }
    ReplaceContent (controller.IsSetupLoaded() ? pages.mainPage() : pages.layoutWizard());
}

void MainComponent::WriteMainPageWork()
{
    // Levels, mute, dim, bypasses and the active group live in the open
    // setup only until it is written: written behind the window, after what
    // the page asked.
    if (IsShowingMainPage())
        controller.RequestWriteSetupToItsFile (ShownSetupId());
}

void MainComponent::ShowMainPage()
{
    // The end of a page's Confirm: what is open is the user's setup, once
    // what the page asked has been made.
    controller.RequestReleaseConfirmedSetup (true);
    menuBar->setModel (this);
    SetContent (pages.mainPage());
}

void MainComponent::ShowLayoutEditor()
{
    if (pages.layoutEditor == nullptr)
        return;
    // The main page's work is written before the editor silences the
    // system for its drags: that silence is the page's, not the user's.
    RetirePage();
    menuBar->setModel (this);
    ReplaceContent (pages.layoutEditor());
}

void MainComponent::ShowGroupEditor()
{
    if (pages.groupEditor != nullptr)
        SetContent (pages.groupEditor());
}

void MainComponent::ShowLayoutWizard()
{
    if (pages.layoutWizard != nullptr)
        SetContent (pages.layoutWizard());
}

void MainComponent::ShowCalibration()
{
    ShowCalibration (nullptr);
}

void MainComponent::ShowCalibration (const CalibrateComponent* replaced)
{
    SetContent (std::make_unique<CalibrateComponent> (controller, pages.calibration.roomOptimisation, replaced));
}

void MainComponent::ShowPhaseAlignment()
{
    SetContent (std::make_unique<SybrelComponent> (controller));
}

void MainComponent::ShowWooferSystem()
{
    SetContent (std::make_unique<OxLemComponent> (controller, pages.calibration.wooferSystemCloud));
}

void MainComponent::ShowAcousticEditor (const juce::String& uniqueName, bool partnerRule)
{
    Utils::ShowAcousticEditor (controller, this, uniqueName, partnerRule);
}

void MainComponent::ShowLogin()
{
    SetContent (std::make_unique<CloudLogin> (controller));
}

void MainComponent::ShowCloudOpen()
{
    CloudOperations operations (controller);
    switch (operations.PrepareOpen())
    {
        case CloudOperations::MenuStep::notLoggedIn: ShowLogin(); break;
        case CloudOperations::MenuStep::showList: SetContent (std::make_unique<CloudOpen> (controller, operations.GetFetchedList())); break;
        default: break;
    }
}

void MainComponent::ShowCloudSave()
{
    CloudOperations operations (controller);
    switch (operations.PrepareSave())
    {
        case CloudOperations::MenuStep::notLoggedIn: ShowLogin(); break;
        case CloudOperations::MenuStep::showReplace: SetContent (std::make_unique<CloudUserSpace> (controller, operations.GetFetchedList())); break;
        default: break;
    }
}

void MainComponent::ShowSupportRequest()
{
    CloudOperations operations (controller);
    if (operations.PrepareSupport())
        SetContent (std::make_unique<CloudSupport> (controller));
    else
        ShowLogin();
}

void MainComponent::LogOut()
{
    // Whether the page shown changed the setup since it was confirmed is the
    // bus side's to say: asked behind the window, then the user. A finished
    // run's own question covers the page's edits.
    auto* work = dynamic_cast<PageWork*> (content.get());
    if (work == nullptr || IsPageKept() || ! work->HoldsSetupEdits() || work->GetKeepQuestion().text.isNotEmpty()
        || controller.GetCurrentSetupPath().isEmpty())
    {
        LogOutAsking (false);
        return;
    }
    juce::Component::SafePointer<MainComponent> self (this);
    const juce::Component::SafePointer<juce::Component> page (content.get());
    controller.RequestWhetherChangedSinceConfirmed ([self, page] (bool changed)
    {
        // A page gone meanwhile has nothing left to ask about.
        if (self != nullptr)
            self->LogOutAsking (changed && page != nullptr && page.getComponent() == self->content.get());
    });
}

void MainComponent::LogOutAsking (bool pageEdited)
{
    if (! AskBeforeLeaving (false, pageEdited))
        return;
    CloudOperations operations (controller);
    operations.LogOut();
    // Logging out replaces no setup. One that no file holds stays in memory,
    // with the page that shows it when that page is one of its own.
    if (controller.GetCurrentSetupPath().isEmpty() && dynamic_cast<PageWork*> (content.get()) != nullptr)
        return;
    DropPageWork();
    ShowSetupInMemory();
}

bool MainComponent::IsShowingMainPage() const
{
    return content != nullptr && content->getComponentID() == kMainPageId;
}

MainComponent::CloseAction MainComponent::GetCloseAction() const
{
    return DecideClose (content != nullptr ? content->getComponentID() : juce::String(), controller.IsSetupLoaded());
}

void MainComponent::UpdateLogoColour()
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource ("Kestrov_logo_white_svg", size);
    logo = data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;
    if (logo != nullptr && ! IsDarkTheme())
        logo->replaceColour (juce::Colour (kLogoWhite), juce::Colour (kLogoGreen));
}

juce::Rectangle<int> MainComponent::GetLogoArea() const
{
    return { 0, getHeight() - kLogoBottomOffset, getWidth(), kLogoHeight };
}

void MainComponent::lookAndFeelChanged()
{
    UpdateLogoColour();
    repaint();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    if (logo != nullptr)
        logo->drawWithin (g, GetLogoArea().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void MainComponent::resized()
{
    auto area = getLocalBounds();
    const int menuHeight = juce::jmin (juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight(), area.getHeight());
    menuBar->setBounds (area.removeFromTop (menuHeight));
    area.removeFromBottom (juce::jmin (kLogoStripHeight, area.getHeight()));
    if (content != nullptr)
        content->setBounds (area);
}

// The menus and their actions: MainComponentMenus.cpp.
