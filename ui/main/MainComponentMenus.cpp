// The main window's menus: their content (MainMenuModel) read from the
// program's state, and what each item does.

#include "MainComponent.h"
#include "shell/NumberText.h"

#include "AboutComponent.h"
#include "HelpComponent.h"
#include "LevelPanelMenu.h"
#include "MidiSettingsComponent.h"
#include "MonitorControllerComponent.h"
#include "PopUpWindows.h"
#include "ShellCommands.h"
#include "ShellLanguage.h"
#include "UnsavedSetup.h"

#include "controller/changes/MainPageChanges.h"
#include "controller/changes/SetupMenuChanges.h"
#include "controller/window/WindowDoor.h"
#include "shell/SetupFileChoice.h"
#include "shell/UserSettings.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/OxLemComponent.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudSetupPages.h"
#include "ui/cloud/CloudSupport.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"

namespace
{
constexpr const char* kSetupPattern = "*.kjv";
constexpr const char* kManualFileName = "TQX4Manual.pdf";
constexpr const char* kNoMoreGroups = "No more group presets allowed.";

using Icon = ControllerUi::Icon;
}

// ---- state ---------------------------------------------------------------------------------------

void MainComponent::SetOpener (MainMenu::Opener which, std::function<void()> opener)
{
    openers[(size_t) which] = std::move (opener);
    menuItemsChanged();
}

bool MainComponent::HasOpener (MainMenu::Opener which) const
{
    return openers[(size_t) which] != nullptr;
}

MainMenu::State MainComponent::GetMenuState() const
{
    MainMenu::State s;
    s.mainPageShown = IsShowingMainPage();
    s.setupLoaded = controller.IsSetupLoaded();
    s.setupHasFile = controller.GetCurrentSetupPath().isNotEmpty();
    s.adapterOnline = controller.IsAdapterPresent();

    auto& login = const_cast<WindowDoor&> (controller).GetLoginState();
    s.loggedIn = login.IsLoggedIn();
    s.userName = login.GetIdentity().userName;

    const auto view = controller.View();
    if (view->hasSetup)
    {
        s.automaticPowerUp = view->automaticPowerUp;
        s.automaticShutDown = view->automaticShutDown;
        s.powerMateEnabled = view->powerMateEnabled;
        s.ledOff = view->ledOff;
    }
    if (auto* group = view->ActiveGroup())
        s.referenceLevelCalibrated = group->loudnessCalibratedLevel > SetupViewLimits::kNoLoudnessCalibration;

    s.recentFiles = controller.GetRecentFiles();
    s.languages = languages.getAllKeys();
    s.clickModes = MonitorControllerComponent::ClickModeWords();
    s.settings = settings;
    for (size_t i = 0; i < openers.size(); ++i)
        s.available[i] = openers[i] != nullptr;
    s.offered = MainPageBusy::Offer (GetBusyState());
    return s;
}

juce::StringArray MainComponent::getMenuBarNames()
{
    return MainMenu::GetNames();
}

juce::PopupMenu MainComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    return MainMenu::Build (menuIndex, GetMenuState());
}

void MainComponent::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (PerformItem (menuItemID, topLevelMenuIndex))
        menuItemsChanged();
}

namespace
{
bool IsItemEnabled (const juce::PopupMenu& menu, int id)
{
    juce::PopupMenu::MenuItemIterator it (menu, true);
    while (it.next())
        if (it.getItem().itemID == id && it.getItem().subMenu == nullptr)
            return it.getItem().isEnabled;
    return false;
}
}

bool MainComponent::IsHeldBackByLongAction (int id, int menuIndex) const
{
    // A menu opened before a long action began still offers what the
    // action would refuse or undo.
    auto state = GetMenuState();
    if (IsItemEnabled (MainMenu::Build (menuIndex, state), id))
        return false;
    state.offered = {};
    return IsItemEnabled (MainMenu::Build (menuIndex, state), id);
}

bool MainComponent::PerformItem (int id, int menuIndex)
{
    // Refusals that change nothing end here; everything else tells the bar.
    if (IsHeldBackByLongAction (id, menuIndex))
    {
        juce::Logger::writeToLog ("\tA menu choice was not made: what runs now would refuse or undo it");
        return false;
    }
    if (menuIndex == MainMenu::groupPreset && (id == MainMenu::GroupItem::add || id == MainMenu::GroupItem::duplicate)
        && controller.View().Groups() >= SetupView::kMaxGroups)
    {
        controller.GetUi().ShowMessage ("Info", kNoMoreGroups, Icon::info);
        return false;
    }

    switch (menuIndex)
    {
        case MainMenu::file:         PerformFileItem (id); break;
        case MainMenu::groupPreset:  PerformGroupItem (id); break;
        case MainMenu::setup:        PerformSetupItem (id); break;
        case MainMenu::settingsMenu: PerformSettingsItem (id); break;
        case MainMenu::user:         PerformUserItem (id); break;
        case MainMenu::help:         PerformHelpItem (id); break;
        default: break;
    }
    return true;
}

// ---- pages -----------------------------------------------------------------------------------------

void MainComponent::FocusMainPage()
{
    if (! IsShowingMainPage())
        return;
    content->setWantsKeyboardFocus (true);
    if (content->isShowing() && ! content->hasKeyboardFocus (true))
        content->grabKeyboardFocus();
}

void MainComponent::globalFocusChanged (juce::Component* focused)
{
    // The window took the focus itself (it was activated): the page gets it.
    if (focused != nullptr && focused == getTopLevelComponent())
        FocusMainPage();
}

void MainComponent::RetirePage()
{
    WriteMainPageWork();
    RemovePage();
}

void MainComponent::RemovePage()
{
    if (content != nullptr)
        removeChildComponent (content.get());
    content.reset();
}

void MainComponent::RunOpener (MainMenu::Opener which)
{
    if (auto& opener = openers[(size_t) which])
        opener();
    // An opener that showed no page leaves the user on the main view.
    if (content == nullptr)
        ShowSetupInMemory();
}

bool MainComponent::LeaveForAnotherSetup()
{
    controller.GetUi().CloseAllWindows();
    if (! AskBeforeLeaving (true))
        return false;
    // What the page shown did not confirm never reaches the file: the
    // request that replaces the setup puts the confirmed one back first and
    // writes it, with what the user asked meanwhile.
    DropPageOwnChanges();
    RetirePage();
    PlayUsersLevel();
    return true;
}

void MainComponent::OpenSetupFile (const juce::String& path)
{
    const int setupId = ShownSetupId();
    if (! LeaveForAnotherSetup())
        return;
    // The setup left stays shown, saying that it is being replaced, until
    // the file's has taken its place; a file that does not read leaves it
    // as it was.
    BeginLongAction (MainPageBusy::Action::openSetup);
    ShowSetupInMemory();
    juce::Component::SafePointer<MainComponent> self (this);
    controller.RequestOpenSetup (setupId, path, [self] (bool opened)
    {
        if (self == nullptr)
            return;
        self->EndLongAction (MainPageBusy::Action::openSetup);
        if (opened)
            self->ShowSetupInMemory();
    });
}

void MainComponent::StartNewSetup()
{
    const int setupId = ShownSetupId();
    if (! LeaveForAnotherSetup())
        return;
    BeginLongAction (MainPageBusy::Action::newSetup);
    ShowSetupInMemory();
    juce::Component::SafePointer<MainComponent> self (this);
    controller.RequestNewSetup (setupId, [self] (bool made)
    {
        if (self == nullptr)
            return;
        self->EndLongAction (MainPageBusy::Action::newSetup);
        if (! made)
            return;
        self->menuBar->setModel (self);
        self->ReplaceContent (self->pages.layoutWizard());
    });
}

void MainComponent::SaveSetupAs()
{
    auto& ui = controller.GetUi();
    ui.CloseAllWindows();
    const juce::File folder (controller.GetFolders().GetSetupFilesDir());
    const auto chosen = ui.ChooseFile ({ "TQX4 - Save As...", folder, kSetupPattern, true });
    if (chosen != juce::File())
    {
        const auto taken = SetupFileChoice::Take (chosen, folder);
        if (! taken.Taken())
        {
            ui.ShowMessage ("Error", taken.refusal, Icon::warning);
            return;
        }
        const auto& file = taken.file;
        const bool replace = ! file.exists()
                          || ui.AskYesNo ("TQX4 - Save As...",
                                          juce::translate ("The file already exists. Do you want to replace it?") + "\n"
                                              + file.getFullPathName());
        // A failed write says so itself and leaves the file on disk as it was.
        if (replace)
            controller.RequestWriteSetup (ShownSetupId(), file.getFullPathName(), true);
    }
    if (controller.IsSetupLoaded())
        SetContent (pages.mainPage());
}

// ---- File ------------------------------------------------------------------------------------------

void MainComponent::PerformFileItem (int id)
{
    using namespace MainMenu::FileItem;
    auto& ui = controller.GetUi();

    if (id >= firstRecent && id < firstRecent + recentCount)
    {
        juce::String path;
        controller.GetRecentFile (id - firstRecent, path);
        if (path.isNotEmpty())
            OpenSetupFile (path);
        return;
    }

    switch (id)
    {
        case newSetup:
            StartNewSetup();
            break;

        case open:
        {
            ui.CloseAllWindows();
            const auto file = ui.ChooseFile ({ "TQX4 - Open the KJV File...", controller.GetFolders().GetSetupFilesDir(),
                                               kSetupPattern, false });
            if (file != juce::File())
                OpenSetupFile (file.getFullPathName());
            break;
        }

        case save:
            ui.CloseAllWindows();
            // A setup that never had a file is saved under a name the user gives.
            if (controller.GetCurrentSetupPath().isEmpty())
                SaveSetupAs();
            else
                controller.RequestWriteSetupToItsFile (ShownSetupId());
            break;

        case saveAs:
            SaveSetupAs();
            break;

        case openFromCloud:
            if (! LeaveForAnotherSetup())
                break;
            RunOpener (MainMenu::Opener::openFromCloud);
            break;

        case saveToCloud:
            ui.CloseAllWindows();
            RunOpener (MainMenu::Opener::saveToCloud);
            break;

        case importTqx3:
        {
            ui.CloseAllWindows();
            const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                    .getChildFile ("Kestrov").getChildFile ("TQXv3").getChildFile ("Setup Files");
            const auto file = ui.ChooseFile ({ "TQX4 - Import TQX3 Setup...", folder, kSetupPattern, false });
            if (file != juce::File())
                OpenSetupFile (file.getFullPathName());
            break;
        }

        case exitProgram:
            // What the page shown holds unconfirmed is dropped on the way
            // out (Utils::CloseWindowsAndWriteSetup), for every way out.
            if (! AskBeforeLeaving (true))
                break;
            WriteThenQuit ([q = quit] { if (q != nullptr) q(); });
            break;

        default:
            break;
    }
}

// ---- Group Preset --------------------------------------------------------------------------------

void MainComponent::PerformGroupItem (int id)
{
    using namespace MainMenu::GroupItem;
    auto& ui = controller.GetUi();
    const auto view = controller.View();
    if (! view->hasSetup)
        return;
    const int setupId = view->setupId;
    const auto writeSetup = [this, setupId] { controller.RequestWriteSetupToItsFile (setupId); };
    juce::Component::SafePointer<MainComponent> self (this);
    // The main page for the group the request left in force and sent, once
    // the action shown ends.
    const auto showMainPageAfter = [self] (MainPageBusy::Action action)
    {
        return [self, action] (bool)
        {
            if (self == nullptr)
                return;
            self->EndLongAction (action);
            self->SetContent (self->pages.mainPage());
        };
    };

    switch (id)
    {
        case add:
            if (! HasOpener (MainMenu::Opener::editGroup))
                break;
            ui.CloseAllWindows();
            writeSetup();
            // What is confirmed is kept apart before the group comes: the
            // new group is the group page's edit, which its Cancel (and
            // every way out but its Confirm) drops with the others.
            controller.RequestHoldConfirmedSetup();
            // The main page stays, saying so, until the new group is in
            // force; then the group page shows it.
            BeginLongAction (MainPageBusy::Action::addGroup);
            controller.RequestAddGroup (setupId, [self, c = &controller] (bool added)
            {
                if (! added)
                    c->RequestReleaseConfirmedSetup (false);
                if (self == nullptr)
                    return;
                self->EndLongAction (MainPageBusy::Action::addGroup);
                if (! added)
                    return;
                // A group asked while it was added (a key, the remote) is
                // the user's last word: the group page opens on it once it
                // is in force, and never takes the room back to the new one.
                self->OpenWhenGroupInForce ([self]
                {
                    if (self == nullptr)
                        return;
                    // Written before the group came; the group page's own
                    // work reaches the file only with its Confirm.
                    self->RemovePage();
                    self->RunOpener (MainMenu::Opener::editGroup);
                });
            });
            break;

        case duplicate:
            ui.CloseAllWindows();
            BeginLongAction (MainPageBusy::Action::duplicateGroup);
            controller.RequestDuplicateGroup (setupId, showMainPageAfter (MainPageBusy::Action::duplicateGroup));
            break;

        case edit:
        case calibrate:
        {
            const auto which = id == edit ? MainMenu::Opener::editGroup : MainMenu::Opener::calibrate;
            if (! HasOpener (which))
                break;
            ui.CloseAllWindows();
            // Opened on a group being left, the page would take the room
            // back to it: it opens on the group asked, once in force.
            OpenWhenGroupInForce ([self, which]
            {
                if (self == nullptr)
                    return;
                const int shownSetup = self->ShownSetupId();
                self->controller.RequestWriteSetupToItsFile (shownSetup);
                self->RetirePage();
                self->RunOpener (which);
                // Every loudspeaker back to normal play, behind the page.
                self->controller.RequestSetupChange (shownSetup, MainPageChanges::NodePlay (MainPageChanges::Play::all, {}));
            });
            break;
        }

        case deleteGroup:
        {
            const bool yes = ui.AskYesNo ("Notification", "The current group will be deleted, are you sure you want to proceed?");
            ui.CloseAllWindows();
            if (! yes)
                break;
            const auto shown = controller.View();
            if (shown->GroupCount() <= 1)
            {
                ui.ShowMessage ("Info", "The last group cannot be deleted, there must be at least one group.", Icon::info);
                break;
            }
            // The current group is the one the buttons show: the group a
            // switch under way is for. The delete puts the next group in
            // force: the main page shows it.
            if (auto* group = shown->Group (controller.GetRequestedGroupIndex()))
            {
                BeginLongAction (MainPageBusy::Action::deleteGroup);
                controller.RequestDeleteGroup (shown->setupId, group->id, showMainPageAfter (MainPageBusy::Action::deleteGroup));
            }
            break;
        }

        case profiler:
            RunOpener (MainMenu::Opener::profiler);
            break;

        case storeToLoudspeakers:
            ui.CloseAllWindows();
            RunOpener (MainMenu::Opener::storeToLoudspeakers);
            break;

        case referenceLevel:
            RunOpener (MainMenu::Opener::referenceLevel);
            break;

        case preset1:
        case preset2:
            if (auto* group = view->ActiveGroup())
                controller.RequestSetupChange (setupId, MainPageChanges::VolumePreset (group->id, id == preset1 ? 1 : 2, controller.GetVolume()));
            // The page shows the preset from the copy that has it.
            break;

        default:
            break;
    }
}

// ---- Setup ---------------------------------------------------------------------------------------

void MainComponent::PerformSetupItem (int id)
{
    using namespace MainMenu::SetupItem;
    const auto view = controller.View();
    if (! view->hasSetup)
        return;
    const int setupId = view->setupId;
    auto change = [this, setupId] (SetupChange c, std::function<void (bool)> onDone = {})
    {
        controller.RequestSetupChange (setupId, std::move (c), std::move (onDone));
    };

    switch (id)
    {
        // Choices that apply at once: also what a page that edits the setup
        // puts back when it is left without its Confirm.
        case automaticWakeUp:   change (SetupMenuChanges::AutomaticPowerUp (controller, ! view->automaticPowerUp)); break;
        case automaticShutDown: change (SetupMenuChanges::AutomaticShutDown (controller, ! view->automaticShutDown)); break;
        case wakeUpAll:         controller.RequestStandby (setupId, false); break;
        case shutDownAll:       controller.RequestStandby (setupId, true); break;

        case usbController:
        {
            // Switching it on opens the knob, off closes it.
            const bool enable = ! view->powerMateEnabled;
            auto found = std::make_shared<std::atomic<bool>> (false);
            auto& ui = controller.GetUi();
            change (SetupMenuChanges::UsbController (controller, enable, found), [enable, found, &ui] (bool made)
            {
                if (! made || ! enable)
                {
                    juce::Logger::writeToLog ("USB volume knob disabled");
                    return;
                }
                if (found->load())
                {
                    juce::Logger::writeToLog ("USB volume knob enabled: Griffin PowerMate connected");
                    return;
                }
                // A tick alone would say it works; the knob would do nothing.
                juce::Logger::writeToLog ("USB volume knob enabled, but no Griffin PowerMate was found");
                ui.ShowMessage (kUsbControllerTitle, kNoUsbKnobFound, ControllerUi::Icon::info);
            });
            break;
        }

        case maxLevelSet:
        case maxLevelRemove:
        {
            // The limit reaches the file now; what the page shown holds
            // unconfirmed never does.
            if (! LeaveUnconfirmedWork())
                break;
            const float limit = id == maxLevelSet ? controller.GetVolume() : SetupViewLimits::kNoMaxLevel;
            if (auto* mainPage = dynamic_cast<MonitorControllerComponent*> (content.get()))
                mainPage->GetMaxLevelLabel().setVisible (id == maxLevelSet);
            const int now = controller.CurrentSetupId();
            change (SetupMenuChanges::MaxLevel (limit));
            auto& ui = controller.GetUi();
            const bool set = id == maxLevelSet;
            auto* c = &controller;
            controller.RequestWriteSetupToItsFile (now, [c, &ui, set] (bool)
            {
                // The limit the setup took, within its range: the copy
                // published after the change says it.
                if (set)
                {
                    const auto shown = c->View();
                    ui.ShowMessage ("Info",
                                    juce::translate ("Max level restriction is set to") + " "
                                        + NumberText::WithMark (juce::String::formatted ("%g", (double) shown->volumeMaxLimit)) + " dB.",
                                    Icon::info);
                }
                else
                    ui.ShowMessage ("Info", "Max level restriction is removed.", Icon::info);
            });
            break;
        }

        case ledOn:
        case ledOff:
            change (SetupMenuChanges::LedOff (controller, id == ledOff ? 1 : 0));
            break;
        case editLayout: ShowLayoutEditor(); break;
        default:         break;
    }
}

// ---- Settings ------------------------------------------------------------------------------------

void MainComponent::PerformKeypressEnableDisable()
{
    // The application registers its commands again: with shortcuts now on,
    // the operating commands get their keys at once.
    if (pages.commands != nullptr)
        pages.commands->invokeDirectly (ShellCommands::keypressEnableDisable, false);
}

void MainComponent::UseTheme (bool dark)
{
    auto& chosen = dark ? darkLookAndFeel : lightLookAndFeel;
    settings.setValue (UserSettings::Keys::theme, dark ? "dark" : "light");
    setLookAndFeel (&chosen);
    juce::LookAndFeel::setDefaultLookAndFeel (&chosen);
    Utils::SetLanguageAndTypeface (settings);
    // The window around this component draws with the default look and feel.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->sendLookAndFeelChange();
    UpdateLogoColour();
    repaint();
}

void MainComponent::ChangeLanguage (const juce::String& name)
{
    settings.setValue (UserSettings::Keys::language, name);
    Utils::SetLanguageAndTypeface (settings);

    // The page shown is built anew in the new language, in its mode and
    // with what it holds unconfirmed: the setup it works on is the one in
    // memory, whatever a file holds.
    auto* layout = dynamic_cast<CreateLayoutComponent*> (content.get());
    const auto shownId = content != nullptr ? content->getComponentID() : juce::String();
    if (IsShowingMainPage())
        SetContent (pages.mainPage());
    else if (auto& makeLayout = layout != nullptr && layout->IsEditMode() ? pages.layoutEditor : pages.layoutWizard;
             layout != nullptr && makeLayout != nullptr)
    {
        // Its unconfirmed placements live in the open setup: the editor is
        // built again over them and keeps what Cancel has to give back.
        auto page = makeLayout();
        if (auto* fresh = dynamic_cast<CreateLayoutComponent*> (page.get()))
            fresh->TakeUnwrittenChanges (*layout);
        ReplaceContent (std::move (page));
    }
    // The group page and the calibration pages work on the open setup in
    // memory: they are built again over it, whatever a file holds, and
    // take over what the page shown holds beyond the setup.
    else if (auto* group = dynamic_cast<EditGroupComponent*> (content.get()); group != nullptr && pages.groupEditor != nullptr)
    {
        auto page = pages.groupEditor();
        if (auto* fresh = dynamic_cast<EditGroupComponent*> (page.get()))
            fresh->TakeUnconfirmedWork (*group);
        SetContent (std::move (page));
    }
    else if (shownId == EditGroupComponent::kPageName)
        ShowGroupEditor();
    else if (auto* calibrate = dynamic_cast<CalibrateComponent*> (content.get()))
        ShowCalibration (calibrate);
    else if (auto* sybrel = dynamic_cast<SybrelComponent*> (content.get()))
        SetContent (std::make_unique<SybrelComponent> (controller, sybrel));
    else if (auto* oxLem = dynamic_cast<OxLemComponent*> (content.get()))
        SetContent (std::make_unique<OxLemComponent> (controller, pages.calibration.wooferSystemCloud, oxLem));
    else if (auto* refCal = dynamic_cast<RefCalComponent*> (content.get()))
        SetContent (std::make_unique<RefCalComponent> (controller, refCal));
    else if (auto* login = dynamic_cast<CloudLogin*> (content.get()))
        SetContent (std::make_unique<CloudLogin> (controller, login));
    else if (auto* support = dynamic_cast<CloudSupport*> (content.get()))
        SetContent (std::make_unique<CloudSupport> (controller, support));
    // The cloud lists came from the server: the pages are built again from
    // the list they hold, with the user's choice, without asking it again.
    else if (auto* open = dynamic_cast<CloudOpen*> (content.get()))
        SetContent (std::make_unique<CloudOpen> (controller, open->GetSetupList(), open));
    else if (auto* space = dynamic_cast<CloudUserSpace*> (content.get()))
        SetContent (std::make_unique<CloudUserSpace> (controller, space->GetSetupList(), space));
    // Any other page stays as it is, with what it holds: a language is no
    // reason to lose work.
    else
        juce::Logger::writeToLog ("\tThe page shown keeps its texts until it is opened again");

    if (auto* top = getTopLevelComponent())
        top->repaint();
}

void MainComponent::PerformSettingsItem (int id)
{
    using namespace MainMenu::SettingsItem;
    using Keys = UserSettings::Keys;

    if (LevelPanelMenu::Perform (id, settings))
    {
        if (id >= LevelPanelMenu::kFirstPositionItem)
            PerformKeypressEnableDisable();
        return;
    }
    if (id >= firstLanguage && id < firstLanguage + languages.size())
    {
        ChangeLanguage (languages.getAllKeys()[id - firstLanguage]);
        return;
    }
    const auto& modes = MonitorControllerComponent::ClickModeWords();
    if (id >= firstClickMode && id < firstClickMode + modes.size())
    {
        const int index = id - firstClickMode;
        settings.setValue (Keys::clickMode, modes[index]);
        if (auto* page = dynamic_cast<MonitorControllerComponent*> (content.get()))
            page->GetClickModeSelector().setSelectedItemIndex (index, juce::sendNotificationAsync);
        return;
    }

    switch (id)
    {
        case midi:
            if (pages.midi != nullptr)
                Utils::ShowMidiSettings (*pages.midi);
            break;
        case darkTheme:    UseTheme (true); break;
        case lightTheme:   UseTheme (false); break;
        case shortcutsOn:
            settings.setValue (Keys::keyboardShortcutsEnabled, true);
            PerformKeypressEnableDisable();
            break;
        case shortcutsOff: settings.setValue (Keys::keyboardShortcutsEnabled, juce::String()); break;
        case tooltipsOn:   settings.setValue (Keys::enableTooltips, true); break;
        case tooltipsOff:  settings.setValue (Keys::enableTooltips, false); break;
        default:           break;
    }
}

// ---- User, Help ----------------------------------------------------------------------------------

void MainComponent::PerformUserItem (int id)
{
    if (id != MainMenu::UserItem::loginOrLogout)
        return;
    if (controller.GetLoginState().IsLoggedIn())
    {
        RunOpener (MainMenu::Opener::logout);
        return;
    }
    if (LeaveForCloudPage())
        RunOpener (MainMenu::Opener::login);
}

bool MainComponent::LeaveForCloudPage()
{
    // The cloud pages lead back to the main view: the page shown is left as
    // its Cancel leaves it. A setup that no file holds stays in memory.
    if (! AskBeforeLeaving (false))
        return false;
    DropPageWork();
    return true;
}

juce::File MainComponent::GetManualFile()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (kManualFileName);
}

void MainComponent::PerformHelpItem (int id)
{
    using namespace MainMenu::HelpItem;
    auto& ui = controller.GetUi();

    switch (id)
    {
        case manual:
        {
            // A manual document installed beside the program is opened;
            // without one, the manual built into the program is shown.
            const auto file = GetManualFile();
            if (file.existsAsFile())
                juce::URL ("file:" + file.getFullPathName()).launchInDefaultBrowser();
            else
                Utils::ShowInWindow (std::make_unique<HelpComponent> (1), HelpComponent::kTitle, HelpComponent::kWidth);
            break;
        }

        case support:
            if (LeaveForCloudPage())
                RunOpener (MainMenu::Opener::support);
            break;

        case exportSetup:
        {
            // What the main page changed goes into the ZIP file too: the
            // file is zipped once it is written.
            auto zip = [&ui, &c = controller] (bool)
            {
                if (c.ZipSetup ("Desktop"))
                    ui.ShowMessage ("Info", "The setup was exported to the desktop.", Icon::info);
                else
                    ui.ShowMessage ("Error", "The setup could not be exported to the desktop.", Icon::warning);
            };
            if (IsShowingMainPage())
                controller.RequestWriteSetupToItsFile (ShownSetupId(), zip);
            else
                zip (true);
            break;
        }

        case about:
            Utils::LaunchDialog (std::make_unique<AboutComponent> (controller), AboutComponent::kTitle,
                                 AboutComponent::kWidth, AboutComponent::kHeight);
            break;

        case helpWindow:
            Utils::ShowInWindow (std::make_unique<HelpComponent> (1), HelpComponent::kTitle, HelpComponent::kWidth);
            break;

        default:
            break;
    }
}
