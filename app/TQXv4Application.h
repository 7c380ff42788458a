#pragma once

#include "ForcedEndSettings.h"
#include "ui/main/ShellCommands.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class GuiControllerUi;
class HidBackend;
class LevelToastNotifier;
class LoudspeakerCountLog;
class MainController;
class MessageLoopWakeUp;
class MidiHandler;
class QuitOnSignal;
class SingleInstance;
class StrandedXEvents;
class SystemTrayComponent;
class UserSettings;

// The one application object. Brings the program up in a fixed order (log,
// splash, settings, language, controller, main window, tray icon, commands),
// lets the splash go three seconds after the window shows, answers a second
// start by bringing the window back, and takes everything down in a fixed
// order at the end: the setup and the settings are written, the loudspeakers
// go to standby when the setup asks for it.
class TQXv4Application : public juce::JUCEApplication,
                         public juce::Timer,
                         private ShellCommands::WindowControl
{
public:
    static constexpr const char* kApplicationName = "TQXv4";
    static constexpr const char* kVersion = TQX4_VERSION;
    static constexpr const char* kTitlePrefix = "TQX4  ";
    static constexpr const char* kLogFileName = "tqx4.log";
    static constexpr const char* kWelcomeText = "TQX4 starting...";
    static constexpr juce::int64 kMaxInitialLogBytes = 1000000;
    static constexpr const char* kSplashResource = "plashscreen2_png";
    static constexpr const char* kSplashName = "Welcome to my app!";
    static constexpr int kSplashTimerMs = 3000;
    static constexpr int kSplashMinimumVisibleMs = 2000;
    // How long the end waits for a running optimiser to be stopped and reaped.
    static constexpr int kChildEndWaitMs = 500;
    // What the end keeps of the forced end's bound for its steps after the
    // loudspeakers' last sends (log-out, standby, the windows, the settings).
    static constexpr int kEndSendsMarginMs = 1000;
    static constexpr int kSplashFirstPaintWaitMs = 500;
    static constexpr const char* kTrayTip = "TQX4 running!";
    static constexpr const char* kIconResource = "icon64_png";

    class MainWindow;

    TQXv4Application();
    ~TQXv4Application() override;

    const juce::String getApplicationName() override { return kApplicationName; }
    const juce::String getApplicationVersion() override { return kVersion; }
    // The program keeps to one instance itself (SingleInstance): the
    // framework's check would end a second start without telling the first.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void resumed() override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void timerCallback() override;

    // The user's settings folder: "Kestrov" in the application-data folder,
    // holding the log and the settings file.
    static juce::File GetSettingsFolder();

private:
    void HideMainWindow() override;
    void ResumeMainWindow() override;
    void RegisterCommands() override;

    void ShowSplash();
    void RefuseToStartWithoutLock();
    std::unique_ptr<MainWindow> CreateMainWindow();

    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<juce::FileLogger> fileLogger;
    juce::Component::SafePointer<juce::SplashScreen> splashScreen;
    std::unique_ptr<UserSettings> settings;
    std::unique_ptr<HidBackend> hidBackend;
    std::unique_ptr<GuiControllerUi> controllerUi;
    std::unique_ptr<MainController> controller;
    std::unique_ptr<MidiHandler> midi;
    std::unique_ptr<LoudspeakerCountLog> loudspeakerLog;
    std::unique_ptr<juce::ApplicationCommandManager> commands;
    // What a forced end after a stop request still writes; it outlives the
    // watcher that may use it.
    ForcedEndSettings forcedEndSettings;
    std::unique_ptr<QuitOnSignal> quitOnSignal;
    std::unique_ptr<MessageLoopWakeUp> loopWakeUp;
    std::unique_ptr<StrandedXEvents> strandedXEvents;

    std::unique_ptr<SystemTrayComponent> trayIcon;
    std::unique_ptr<LevelToastNotifier> toasts;
    juce::String title;
    std::unique_ptr<MainWindow> mainWindow;
    // Hide UI took the main window away (a level toast then shows whatever
    // window has the focus).
    bool mainWindowHidden = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TQXv4Application)
};
