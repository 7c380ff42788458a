#pragma once

#include "KestrovLookAndFeel.h"
#include "MainMenuModel.h"
#include "PageNavigator.h"
#include "TQXTooltip.h"

#include "ui/calibration/CalibrationRoads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class CalibrateComponent;
class WindowDoor;
class MidiHandler;

// The content of the main window: the menu bar at the top, exactly one page
// below it and the maker's logo in a strip at the bottom. Moving to another
// page means deleting the shown page and showing a new one; every page change
// goes through SetContent or ShowMainView.
class MainComponent : public juce::Component,
                      public juce::MenuBarModel,
                      public PageNavigator,
                      private juce::FocusChangeListener
{
public:
    // Component id of the main control page: the page the close button quits from.
    static constexpr const char* kMainPageId = "MonitorController";
    // Component id of the layout editor in wizard mode, the first page of a
    // program without a loaded setup.
    static constexpr const char* kLayoutWizardPageId = "CreateLayoutWizard";

    // Told when Setup > Enable USB Controller finds no knob to read.
    static constexpr const char* kUsbControllerTitle = "USB Controller";
    static constexpr const char* kNoUsbKnobFound = "No USB volume knob (Griffin PowerMate) was found. Connect it, then enable the USB controller again.";
    static constexpr int kDefaultWidth = 900;
    static constexpr int kDefaultHeight = 650;
    static constexpr int kLogoStripHeight = 40;
    static constexpr int kLogoHeight = 16;
    static constexpr int kLogoBottomOffset = 32;   // top of the logo, counted from the bottom edge
    static constexpr juce::uint32 kLogoWhite = 0xffffffff;
    static constexpr juce::uint32 kLogoGreen = 0xff007a53;   // the logo on the light theme
    static constexpr int kTooltipDelayMs = 700;

    // Menu item ids of the File menu.
    static constexpr int kFileExit = 8;

    // Builds the two pages the main view chooses between.
    struct Pages
    {
        std::function<std::unique_ptr<juce::Component>()> mainPage;       // component id kMainPageId
        std::function<std::unique_ptr<juce::Component>()> layoutWizard;   // component id kLayoutWizardPageId
        std::function<std::unique_ptr<juce::Component>()> layoutEditor;   // the layout editor of an existing setup
        std::function<std::unique_ptr<juce::Component>()> groupEditor;    // the group editor of the active group
        // What the menu opens that other parts of the program provide (the
        // group editor, the calibration pages, the cloud pages, ...); an
        // empty one leaves its menu item disabled.
        std::array<std::function<void (MainComponent&)>, (size_t) MainMenu::Opener::count> openers;
        // Where the calibration pages' windows hand over to (the optimisations).
        CalibrationRoads calibration;
        // The application's keyboard commands: the main page hears their
        // keys, and Settings > Keyboard Shortcuts registers them again. None:
        // no keys.
        juce::ApplicationCommandManager* commands = nullptr;
        // The MIDI remote whose settings Settings > MIDI Settings shows.
        // None: the item opens nothing.
        MidiHandler* midi = nullptr;
    };

    // Stand-ins for the two pages until they exist; they say so.
    static Pages PlaceholderPages (WindowDoor& controller);
    // The program's pages: the main control page and the layout editor.
    // commands: the application's keyboard commands, which the main page
    // hears. The calibration's roads and the MIDI remote are not among them:
    // whoever makes the window gives them (the program its own, a test its
    // stand-ins or none).
    static Pages ProgramPages (WindowDoor& controller, juce::ApplicationCommandManager* commands = nullptr);

    // What the main window's close button does on the page shown.
    enum class CloseAction
    {
        quit,           // store the window bounds, write the setup, quit
        showMainView    // go back to the main view
    };
    static CloseAction DecideClose (const juce::String& shownPageId, bool setupLoaded);

    // quit is what File > Exit asks for.
    MainComponent (WindowDoor& controller, juce::PropertySet& settings, Pages pages, std::function<void()> quit);
    ~MainComponent() override;

    // Shows a new page; the page shown so far is deleted. Leaving the main
    // control page writes the open setup.
    void SetContent (std::unique_ptr<juce::Component> page) override;
    // Writes the open setup when the main control page is shown, reopens
    // the last used setup as its file holds it (leaving Edit Layout this way
    // drops its changes) and shows a new main control page, or the layout
    // editor in wizard mode when no setup is loaded. A setup that no file
    // holds stays as it is in memory: there is nothing to go back to.
    void ShowMainView() override;
    // Shows a new main control page for the setup as it is in memory (after
    // a page has written it).
    void ShowMainPage() override;
    // Setup > Edit Layout: the layout editor for the open setup.
    void ShowLayoutEditor();
    // Step 2 of the setup wizard after the layout page, and Group Preset >
    // Edit Group: the group editor for the active group.
    void ShowGroupEditor() override;
    // The group editor's Previous: the layout editor in wizard mode.
    void ShowLayoutWizard() override;
    // Group Preset > Room calibration: the calibration page of the current group.
    void ShowCalibration() override;
    // The calibration page built again from the one it replaces after a
    // language change, with its unconfirmed work.
    void ShowCalibration (const CalibrateComponent* replaced);
    // The calibration's next steps: the phase alignment (a group with a
    // subwoofer) and the woofer system (a group with a woofer extension).
    void ShowPhaseAlignment() override;
    void ShowWooferSystem() override;
    // The acoustic editor's window, for a loudspeaker a page's cell shows.
    void ShowAcousticEditor (const juce::String& uniqueName, bool partnerRule) override;
    // The cloud account's pages, as the File, User and Help menus open them:
    // User > Login; File > Open from Cloud (writes the open setup, then the
    // list of the account's setups); File > Save to Cloud (saves at once
    // when the account has room, else the page to replace one); Help > Get
    // Support. Each shows the login page first when nobody is logged in.
    void ShowLogin();
    void ShowCloudOpen();
    void ShowCloudSave();
    void ShowSupportRequest();
    // User > Logout: forgets the login and shows the main control page,
    // leaving the page shown as every way but its Confirm does; a setup
    // that no file holds stays in memory with the page shown. Logging out
    // is no reason to lose a page's edits: when the page changed the setup
    // since it was confirmed, the user is asked first (Save keeps them as
    // the page's Confirm would, Cancel stays logged in on the page).
    void LogOut();

    // ---- ways that leave the page shown other than its Confirm -------------------------------
    // (MainComponentLeaving.cpp) Every such way asks first, then drops.

    // Asks what only the user can decide before the page shown is left:
    // a finished run the page holds (kept as its Confirm keeps it), and,
    // when setupGoes (the way replaces the setup or ends the program), a
    // setup that no file holds ("Save" names and writes it). With
    // pageEditsToAskAbout (a way that asks about edits, logging out, and
    // the controller found the page's setup changed since it was confirmed)
    // the page's edits are asked about as a finished run is. False when the
    // user chose Cancel or a save did not happen: nothing has changed then.
    bool AskBeforeLeaving (bool setupGoes, bool pageEditsToAskAbout = false);
    // Drops what the page shown holds unconfirmed, as its Cancel does: what
    // it changed outside the setup goes back, then the page goes (the main
    // page writes its work first), and behind the window the confirmed
    // setup comes back with what the user asked meanwhile (the level, the
    // group, mute, dim, bypasses), at the level the user chose. Leaves no
    // page shown.
    void DropPageWork();
    // The same at the program's end, with the bus threads stopped: the page
    // goes, nothing is sent; true when its edits are to be dropped (the
    // controller then puts back the confirmed setup, EndWithConfirmedSetup).
    bool LeavePageAtEnd();
    // The user quits (File > Exit, the close button): the setup's file is
    // written behind the window while the user can still answer, then quit
    // runs. When the write fails one question says why, and the user
    // chooses: save it elsewhere ("Save"), quit without it ("Don't Save"),
    // or stay and try again later ("Cancel").
    void WriteThenQuit (std::function<void()> quitNow);
    // Before a choice that writes the open setup while the page shown holds
    // unconfirmed work (a Setup menu choice that any page offers): the page
    // is left as every way out leaves it (asked, then dropped) for the main
    // view, so that only confirmed work reaches the file. A page holding
    // nothing unconfirmed stays. False when the user chose Cancel.
    bool LeaveUnconfirmedWork();
    // The close button on a page other than the main page: the page is left
    // for the main view, after the question about a finished run.
    void LeaveForMainView();
    // The main window's close button: the page shown is left for the main
    // view, or on the main page the user quits (quitNow once the file is
    // written). While a box or progress window that code below it on the
    // stack waits for is up, the close is carried out once it has gone (the
    // page that opened it must stay while that code goes on); pressed again
    // while the close's own question is shown, it is that question's.
    void CloseButtonPressed (std::function<void()> quitNow);
    // The logo drawn for the theme in the settings.
    void UpdateLogoColour();

    juce::Component* GetContent() const noexcept override { return content.get(); }
    // The window's long action (MainPageBusy): from the user's click until
    // its reply the main page shows it, on every main page made meanwhile,
    // and the menus offer nothing it would refuse or undo. An end for
    // another action than the one under way changes nothing.
    void BeginLongAction (MainPageBusy::Action action) override;
    void EndLongAction (MainPageBusy::Action action) override;
    MainPageBusy::Action GetLongAction() const noexcept { return longAction; }
    // What the busy rules read now.
    MainPageBusy::State GetBusyState() const;
    // The smallest size at which the page shown keeps every control usable,
    // with the menu bar and the logo strip.
    juce::Point<int> GetMinimumSize() const;
    // Told after every page change: the window follows the new page's minimum.
    std::function<void()> onPageChanged;
    bool IsShowingMainPage() const;
    CloseAction GetCloseAction() const;

    KestrovLookAndFeel& GetDarkLookAndFeel() noexcept { return darkLookAndFeel; }
    KestrovLookAndFeel& GetLightLookAndFeel() noexcept { return lightLookAndFeel; }
    const juce::Drawable* GetLogo() const noexcept { return logo.get(); }
    juce::Rectangle<int> GetLogoArea() const;
    juce::MenuBarComponent& GetMenuBar() noexcept { return *menuBar; }
    TQXTooltip& GetTooltipWindow() noexcept { return *tooltipWindow; }

    // The languages the settings offer, by English name, each with its
    // translated name.
    const juce::StringPairArray& GetLanguages() const noexcept { return languages; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    // Pages and windows other parts of the program open from the menu; an
    // item whose opener is not set is shown disabled.
    void SetOpener (MainMenu::Opener which, std::function<void()> opener);
    bool HasOpener (MainMenu::Opener which) const;
    // What the menus show now: the settings, the open setup, the page shown.
    MainMenu::State GetMenuState() const;

    // The manual beside the program's executable.
    static juce::File GetManualFile();

private:
    void PerformFileItem (int id);
    void PerformGroupItem (int id);
    void PerformSetupItem (int id);
    void PerformSettingsItem (int id);
    void PerformUserItem (int id);
    void PerformHelpItem (int id);
    // false: the choice ended without anything for the menu to show anew.
    bool PerformItem (int id, int menuIndex);
    // The item is offered when nothing runs, and not now (MainPageBusy).
    bool IsHeldBackByLongAction (int id, int menuIndex) const;

    // The page shown is the one whose finished run the user kept.
    bool IsPageKept() const;
    // What the page shown changed outside the setup goes back (PageWork's
    // DropOwnChanges), when the rules read the setup again from its file
    // for what the page holds unconfirmed; true when they do. The page
    // stays shown; the caller reads the setup again.
    bool DropPageOwnChanges();
    // The page shown goes before the setup it shows is replaced or its
    // groups change: no page keeps pointers into a setup that is gone.
    void RetirePage();
    // The page shown goes without writing anything.
    void RemovePage();
    // The setup in memory, kept: the main page when it is loaded or has a
    // defined group, else the layout wizard over its placements.
    void ShowSetupInMemory();
    bool SetupInMemoryShowsMainPage() const;
    // The open setup under a name the user gives; false when none was.
    bool SaveSetupNamingIt();
    // Before another or a new setup takes the open one's place: the
    // questions, the page's unconfirmed work dropped, the setup written.
    // False when the user chose Cancel.
    bool LeaveForAnotherSetup();
    // Before a cloud page takes the page shown's place.
    bool LeaveForCloudPage();
    // The system plays at the level the user chose again (a wired
    // potentiometer's), after a page that may have played levels of its own
    // (silence, a measurement's levels) is left; the page that comes next
    // shows that level, and the setup keeps it.
    void PlayUsersLevel();
    // Logout's road once the controller has said whether the page shown
    // changed the setup since it was confirmed.
    void LogOutAsking (bool pageEdited);
    void OpenSetupFile (const juce::String& path);
    // A page of the active group opens on the group the user asked last:
    // once a group switch queued or under way is in force (the main page
    // says it waits), at once when none is.
    void OpenWhenGroupInForce (std::function<void()> open);
    bool IsGroupInForce() const;
    // The main page shows the action under way.
    void ShowLongActionOnPage();
    void StartNewSetup();
    // The quit's question after a failed write, and its answer's road.
    void AskAfterFailedWrite (const juce::String& path, const juce::String& why, std::function<void()> quitNow);
    // What the window saw last of the setup: the setup its requests name.
    int ShownSetupId() const;
    void SaveSetupAs();
    void UseTheme (bool dark);
    void ChangeLanguage (const juce::String& name);
    void RunOpener (MainMenu::Opener which);
    void PerformKeypressEnableDisable();
    // The main control page holds the keyboard focus while its window has
    // it: its keyboard shortcuts work without a click in the page first.
    void FocusMainPage();
    void globalFocusChanged (juce::Component* focused) override;

    bool IsDarkTheme() const;
    void ReplaceContent (std::unique_ptr<juce::Component> page);
    // Writes the open setup when the main control page is about to go.
    void WriteMainPageWork();

    WindowDoor& controller;
    juce::PropertySet& settings;
    Pages pages;
    std::function<void()> quit;

    juce::SharedResourcePointer<TQXTooltip> tooltipWindow;
    juce::StringPairArray languages { true };
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    KestrovLookAndFeel darkLookAndFeel { juce::LookAndFeel_V4::getDarkColourScheme() };
    KestrovLookAndFeel lightLookAndFeel { juce::LookAndFeel_V4::getLightColourScheme() };
    std::unique_ptr<juce::Drawable> logo;
    std::unique_ptr<juce::Component> content;
    std::array<std::function<void()>, (size_t) MainMenu::Opener::count> openers;
    // The page whose finished run the user kept on the way out: its work
    // is in the file, nothing of it is dropped. Null once that page is
    // deleted, so that no later page (which may take its address) passes
    // for it.
    juce::Component::SafePointer<juce::Component> pageKept;
    // The close button's state: its question is shown, or it waits for a box to go.
    bool closeRunning = false;
    bool closeWaiting = false;
    MainPageBusy::Action longAction = MainPageBusy::Action::none;
    // Looks for the group in force while a page waits to open on it.
    class GroupInForceWait final : private juce::Timer
    {
    public:
        static constexpr int kLookEveryMs = 20;
        void Start (std::function<bool()> inForce, std::function<void()> then);
        void Cancel();

    private:
        void timerCallback() override;
        std::function<bool()> isInForce;
        std::function<void()> whenInForce;
    };
    GroupInForceWait groupInForceWait;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
