#include "TQXv4Application.h"

#include "network/ThreadRules.h"

#include "HidBackend.h"
#include "LockRefusal.h"
#include "LoudspeakerCountLog.h"
#include "MainWindow.h"
#include "MessageLoopWakeUp.h"
#include "QuitOnSignal.h"
#include "SingleInstance.h"
#include "ui/main/XDesktop.h"

#include "controller/calibration/CalibrationServices.h"
#include "controller/calibration/ChildProcesses.h"
#include "controller/core/ControllerEnd.h"
#include "controller/core/MainController.h"
#include "controller/remote/MidiHandler.h"
#include "controller/cloud/LoginState.h"
#include "resources/EmbeddedData.h"
#include "shell/UserSettings.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/LevelToast.h"
#include "ui/main/MidiSettingsComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/SetupOnQuit.h"
#include "ui/main/ShellLanguage.h"
#include "ui/main/StrandedXEvents.h"
#include "ui/main/SystemTrayComponent.h"

#include <functional>
#include <iostream>

namespace
{
// Notes when it was first drawn: the splash should be on the screen before
// the controller's start-up keeps the message thread busy.
class StartupSplash final : public juce::SplashScreen
{
public:
    using juce::SplashScreen::SplashScreen;

    ~StartupSplash() override
    {
        if (onGone)
            onGone();
    }

    void paint (juce::Graphics& g) override
    {
        juce::SplashScreen::paint (g);
        painted = true;
    }

    bool painted = false;
    std::function<void()> onGone;
};

void Log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
}

TQXv4Application::TQXv4Application() = default;

TQXv4Application::~TQXv4Application()
{
    stopTimer();
    mainWindow.reset();
    toasts.reset();
    trayIcon.reset();
}

juce::File TQXv4Application::GetSettingsFolder()
{
    return UserSettings::DefaultFolder();
}

void TQXv4Application::initialise (const juce::String&)
{
    // A second start touches nothing: no log, no settings, no setup. A start
    // that cannot take the lock leaves one line in the log to say why.
    instance = std::make_unique<SingleInstance> (kApplicationName, GetSettingsFolder(),
                                                 [this] { anotherInstanceStarted ({}); });
    if (instance->IsLockUnusable())
    {
        RefuseToStartWithoutLock();
        return;
    }
    if (! instance->IsFirst())
    {
        const bool told = SingleInstance::NotifyRunningInstance (kApplicationName, GetSettingsFolder());
        std::cerr << (told ? "TQX4 is already running; its window was brought to the front.\n"
                           : "TQX4 is already running but did not answer.\n");
        instance.reset();
        setApplicationReturnValue (told ? 0 : 1);
        quit();
        return;
    }

    loopWakeUp = std::make_unique<MessageLoopWakeUp>();
    strandedXEvents = std::make_unique<StrandedXEvents>();

    // From here on a stop request of the system ends the program the ordinary way.
    // A forced end still writes the settings (read under their own locks,
    // from the watcher's side); the setup is not written then: that takes
    // the message thread, which is what did not answer.
    quitOnSignal = std::make_unique<QuitOnSignal> ([this] { systemRequestedQuit(); }, QuitOnSignal::kEndAfterMs, [this]
    {
        ChildProcesses::KillAll();
        ChildProcesses::WaitUntilNoneRunning (kChildEndWaitMs);
        forcedEndSettings.Write();
    });

    const auto logFile = GetSettingsFolder().getChildFile (kLogFileName);
    fileLogger = std::make_unique<juce::FileLogger> (logFile, kWelcomeText, kMaxInitialLogBytes);
    juce::Logger::setCurrentLogger (fileLogger.get());
    // From here on the message thread is the window's: a bus wait or the
    // controller lock taken there is logged with its stack.
    ThreadRules::WatchWindowThread (true);

    ShowSplash();

    // Messages of the start-up wait for the main window, or they would
    // open behind it.
    controllerUi = std::make_unique<GuiControllerUi>();
    controllerUi->HoldMessages();

    settings = std::make_unique<UserSettings> (GetSettingsFolder());
    forcedEndSettings.Set (settings.get());
    if (settings->GetStartupProblem().isNotEmpty())
        controllerUi->ShowMessage ("Settings", settings->GetStartupProblem(), ControllerUi::Icon::warning);
    Log ("Using TQX version: " + juce::String (kVersion));
    Log ("Using config file: " + settings->GetFile().getFullPathName());
    settings->MarkFirstRun (juce::Time::getCurrentTime());

    Utils::SetLanguageAndTypeface (settings->Get());

    hidBackend = HidBackend::FromEnvironment();
    Log (hidBackend->GetDescription());
    hidBackend->OfferScenarioSetup (settings->Get(), ApplicationFolders (ApplicationFolders::Locations::ForUser()).GetSetupFilesDir());

    MainController::Options options;
    options.hid = hidBackend->TakeHidApi();
    options.settings = &settings->Get();
    options.storeSettingsNow = [this]
    {
        if (settings != nullptr)
            settings->SaveNow();
    };
    options.startupCloudCalls = true;
    // The window comes first; the start-up's pauses and cloud calls follow it.
    options.startupBehindWindow = true;
    options.knobFactory = hidBackend->GetKnobFactory();
    options.microphonePlaced = hidBackend->GetMicrophonePlacement();
    options.loudspeakerNames = hidBackend->GetLoudspeakerNames();
    options.calibrationFactory = CalibrationServices::Factory;
    controller = std::make_unique<MainController> (std::move (options));
    controller->SetUi (controllerUi.get());
    midi = std::make_unique<MidiHandler> (*controller, settings->Get(), hidBackend->GetMidiPorts());
    controller->SetRemoteFeedback (midi.get());

    {
        // No bus thread runs yet (the start-up's requests and the service
        // come with StartBehindWindow): the setup is prepared here as the
        // bus side prepares it.
        ThreadRules::BusSide noBusThreadYet;
        controller->Initialise (kVersion);
    }
    loudspeakerLog = std::make_unique<LoudspeakerCountLog> (*controller);

    // The main page listens to the command manager's keys from its first
    // appearance on: the manager exists before the window.
    commands = std::make_unique<juce::ApplicationCommandManager>();

    title = kTitlePrefix + juce::String (kVersion);
    mainWindow = CreateMainWindow();
    // The splash stays in front of the new window until its time is up,
    // also where no window manager keeps it on top.
    if (splashScreen != nullptr)
    {
        splashScreen->toFront (false);
        XDesktop::Raise (splashScreen->getWindowHandle());
    }

    if (XDesktop::HasSystemTray())
    {
        trayIcon = std::make_unique<SystemTrayComponent> ([this] { ResumeMainWindow(); });
        trayIcon->SetTip (juce::translate (kTrayTip));
        trayIcon->SetMenu (&settings->Get(), [this]
        {
            if (midi != nullptr)
                Utils::ShowMidiSettings (*midi);
        });
    }
    else
    {
        Log ("No system tray on this desktop: no tray icon");
    }

    // Toasts also where the desktop has no tray.
    toasts = std::make_unique<LevelToastNotifier> (*controller, settings->Get(), [this] { return mainWindowHidden; });

    startTimer (kSplashTimerMs);

    RegisterCommands();

    midi->SendAllFeedback();
    hidBackend->StartMidiScript();

    if (hidBackend->GetError().isNotEmpty())
        controllerUi->ShowMessage ("Error", juce::translate ("The simulated network could not be loaded. TQX4 runs without devices.")
                                                + "\n\n" + hidBackend->GetError(),
                                   ControllerUi::Icon::warning);

    // The main window is up: what the start-up had to say comes on top of it.
    controllerUi->ShowHeldMessages (mainWindow.get());

    controller->StartBehindWindow();
}

void TQXv4Application::RefuseToStartWithoutLock()
{
    // Without the lock nothing tells whether another TQX4 writes these
    // settings, setups and log: a second writer would spoil them, so this
    // start ends without touching them. The reason goes where the user and
    // support look: the terminal, one line at the end of the log, a box in
    // the user's language (read from the settings, which stay as they are).
    const auto lockFile = SingleInstance::LockFile (kApplicationName, GetSettingsFolder());
    const auto reason = instance->GetLockReason();
    const auto systemError = instance->GetLockSystemError();
    const auto line = LockRefusal::LogLine (lockFile, reason, systemError);
    std::cerr << line << "\n";
    GetSettingsFolder().getChildFile (kLogFileName).appendText (line + "\r\n");

    juce::PropertySet language;
    language.setValue (Utils::kLanguageKey, UserSettings::ReadWithoutTaking (GetSettingsFolder())[UserSettings::Keys::language]);
    Utils::SetLanguageAndTypeface (language);
    GuiControllerUi().ShowMessageAndWait (LockRefusal::kTitle, LockRefusal::Message (lockFile, reason, systemError),
                                          ControllerUi::Icon::warning);
    instance.reset();
    setApplicationReturnValue (1);
    quit();
}

void TQXv4Application::ShowSplash()
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource (kSplashResource, size);
    const auto image = data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    if (! image.isValid())
    {
        Log ("The splash image is missing");
        return;
    }

    auto* splash = new StartupSplash (kSplashName, image, true);
    splashScreen = splash;
    // Without a compositor the place the splash leaves shows its last frame
    // until the window below is painted again.
    splash->onGone = [this]
    {
        if (mainWindow != nullptr)
            mainWindow->repaint();
    };

    // The start-up keeps the message thread busy for a while, and a window is
    // painted from the message loop: the splash is painted here, once it is
    // on the screen, or the user would look at an empty frame.
    const auto until = juce::Time::getMillisecondCounter() + kSplashFirstPaintWaitMs;
    while (splashScreen != nullptr && juce::Time::getMillisecondCounter() < until)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (splashScreen == nullptr || ! XDesktop::IsShown (splash->getWindowHandle()))
            continue;
        splash->painted = false;
        splash->repaint();
        if (auto* peer = splash->getPeer())
            peer->performAnyPendingRepaintsNow();
        if (splash->painted)
            break;
    }
}

std::unique_ptr<TQXv4Application::MainWindow> TQXv4Application::CreateMainWindow()
{
    // Everything the window's pages are handed: the keys, the MIDI remote
    // and where the calibration's windows go on to.
    auto pages = MainComponent::ProgramPages (*controller, commands.get());
    pages.calibration = CalibrationRoads::OfProgram (*controller);
    pages.midi = midi.get();
    return std::make_unique<MainWindow> (title, *controller, *settings, std::move (pages), [this] { systemRequestedQuit(); });
}

void TQXv4Application::timerCallback()
{
    stopTimer();
    if (splashScreen != nullptr)
        splashScreen->deleteAfterDelay (juce::RelativeTime::milliseconds (kSplashMinimumVisibleMs), true);
}

void TQXv4Application::shutdown()
{
    // From here the program ends within the watcher's bound, whatever a
    // worker, a server or a disk does; the watcher keeps watching until the
    // log is closed.
    if (quitOnSignal != nullptr)
        quitOnSignal->BeginEnd();
    stopTimer();

    // Everything that works for the controller hears now that it is to stop
    // (a capture at its next report, a cloud call at once); what follows
    // then waits for little.
    if (controller != nullptr)
        controller->BeginEnd();

    // An optimiser still running ends with the program, and is reaped before
    // anything else: it must not write into the DSP folder afterwards.
    ChildProcesses::MarkEnding();
    if (! ChildProcesses::WaitUntilNoneRunning (kChildEndWaitMs))
    {
        ChildProcesses::KillAll();
        if (! ChildProcesses::WaitUntilNoneRunning (kChildEndWaitMs))
            Log ("An optimiser could not be ended");
    }

    // The windows that work for the controller (a measurement, an
    // optimisation, a cloud session, a firmware update) end here, their
    // workers stopped and their outcome dropped, while the controller and
    // the windows they are shown over are still whole: they refer to both.
    if (controller != nullptr)
        ControllerEnd::Tell (*controller);

    // Whatever the adapter and the loudspeakers do, the network service
    // lets go of the bus first: what follows writes and sends undisturbed.
    if (controller != nullptr)
        controller->StopNetworkService();
    // The bus threads have stopped: the end's write and last sends are the
    // message thread's, as the bus side's.
    ThreadRules::BusSide busThreadsStopped;

    // Whatever way the program ends, the levels, toggles, active group and
    // loudspeakers found since the last save go into the setup file; the
    // pop-ups put back their unconfirmed edits before it is written. The
    // loudspeakers get a page's dropped edits back after the file, with
    // what the forced end leaves of its bound.
    if (controller != nullptr)
    {
        const double endsBy = quitOnSignal != nullptr ? quitOnSignal->EndsByMs() : 0.0;
        Utils::CloseWindowsAndWriteSetup (*controller, mainWindow != nullptr ? &mainWindow->GetMainComponent() : nullptr,
                                          endsBy > 0.0 ? endsBy - kEndSendsMarginMs : 0.0);
    }

    if (mainWindow != nullptr && mainWindow->isVisible() && settings != nullptr)
        mainWindow->StoreBounds();

    if (controller != nullptr)
    {
        if (controller->GetLoginState().ShouldLogOutAtShutdown() && settings != nullptr)
            LoginState::Logout (settings->Get());
        controller->ShutDownIfAutomatic();
    }

    Utils::CloseAllWindows();

    mainWindow.reset();
    toasts.reset();
    trayIcon.reset();
    if (splashScreen != nullptr)
        delete splashScreen.getComponent();

    if (controller != nullptr)
        controller->SetRemoteFeedback (nullptr);
    midi.reset();

    forcedEndSettings.Set (nullptr);
    settings.reset();

    loudspeakerLog.reset();
    if (controller != nullptr)
    {
        controller->SetUi (nullptr);
        controller.reset();
    }
    controllerUi.reset();
    hidBackend.reset();

    commands.reset();

    quitOnSignal.reset();
    if (fileLogger != nullptr)
    {
        Log ("shutdown at: " + juce::Time::getCurrentTime().toString (true, true, true, true));
        juce::Logger::setCurrentLogger (nullptr);
        fileLogger.reset();
    }
    instance.reset();
    loopWakeUp.reset();
    strandedXEvents.reset();
}

void TQXv4Application::anotherInstanceStarted (const juce::String&)
{
    ShellCommands::Perform (ShellCommands::resumeUi, controller != nullptr ? &controller->Door() : nullptr, *this);
}

void TQXv4Application::systemRequestedQuit()
{
    // The end is bounded from the request on: a progress window's worker
    // that the quit waits for before shutdown is counted in.
    if (quitOnSignal != nullptr)
        quitOnSignal->BeginEnd();
    quit();
    // The quit may come right after a question box (File > Exit, the close
    // button): the loop then has to be woken to see it.
    if (loopWakeUp != nullptr)
        loopWakeUp->Wake();
}

void TQXv4Application::resumed()
{
    if (mainWindow != nullptr)
        mainWindow->repaint();
    if (midi != nullptr)
        midi->SendAllFeedback();
}

void TQXv4Application::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    ShellCommands::GetAllCommands (ids, settings != nullptr && settings->AreKeyboardShortcutsEnabled());
}

void TQXv4Application::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result)
{
    ShellCommands::GetCommandInfo (id, result);
}

bool TQXv4Application::perform (const InvocationInfo& info)
{
    return ShellCommands::Perform (info.commandID, controller != nullptr ? &controller->Door() : nullptr, *this);
}

void TQXv4Application::HideMainWindow()
{
    if (mainWindowHidden)
        return;
    if (mainWindow != nullptr)
        mainWindow->setVisible (false);
    mainWindowHidden = true;
}

void TQXv4Application::ResumeMainWindow()
{
    if (controller == nullptr || settings == nullptr)
        return;   // still starting or already ending: the window comes or goes anyway

    if (mainWindowHidden)
    {
        if (mainWindow == nullptr)
            mainWindow = CreateMainWindow();
        mainWindowHidden = false;
        mainWindow->RestoreBounds();
    }
    if (mainWindow == nullptr)
        return;

    if (mainWindow->isMinimised())
        mainWindow->setMinimised (false);
    mainWindow->setVisible (true);
    mainWindow->toFront (true);
    XDesktop::Raise (mainWindow->getWindowHandle());
}

void TQXv4Application::RegisterCommands()
{
    if (commands != nullptr)
        commands->registerAllCommandsForTarget (this);
}
