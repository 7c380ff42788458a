#include "MainController.h"

#include "ControllerEnd.h"
#include "CalibrationRunner.h"

#include <algorithm>
#include "controller/core/SystemSetup.h"

MainController::MainController()
    : MainController (Options())
{
}

MainController::MainController (Options options)
    : hidForEngine (std::move (options.hid)),
      clock (options.clock != nullptr ? *options.clock : SystemClock::Instance()),
      knobFactory (std::move (options.knobFactory)),
      loudspeakerNames (std::move (options.loudspeakerNames)),
      runServiceTimer (options.runServiceTimer),
      settings (options.settings),
      storeSettingsNow (std::move (options.storeSettingsNow)),
      microphonePlaced (std::move (options.microphonePlaced)),
      startupCloudCalls (options.startupCloudCalls),
      startupBehindWindow (options.startupBehindWindow),
      calibrationFactory (std::move (options.calibrationFactory)),
      folders (std::move (options.folders))
{
    userActions.SetAfterEachAction ([this] { PublishView(); });
    calibrationRuns = std::make_unique<CalibrationRunner> (*this);
    kesKNetEngine::SetRequestGate (&MainController::AtRequestBoundary);
    kesKNetEngine::SetBusWaitHook (&ControllerLock::NoteBusWait);
    kesKNetEngine::SetCaptureHook (&ControllerLock::AroundCapture);
}

MainController::~MainController()
{
    BeginEnd();
    ControllerEnd::Tell (*this);
    StopNetworkService();
    aliveToken->store (false);
    std::lock_guard<ControllerLock> g (deviceListMutex);
    if (adapter != nullptr)
        adapter->GetPotentiometerLevelBroadcaster().removeChangeListener (this);
    stopTimer();
    running = false;
    // The setup's nodes and models use the bus master; the adapter model
    // holds it too.
    setup.reset();
    retiredSetups.clear();
    engine.reset();
    busMessage.reset();
    adapter.reset();
}

void MainController::Initialise (const juce::String& version)
{
    if (engine != nullptr)
    {
        juce::Logger::writeToLog ("In MainController.Initialise(), already initialised");
        return;
    }

    running = false;
    auto created = std::make_unique<kesKNetEngine> (hidForEngine != nullptr ? std::move (hidForEngine) : CreateSystemHidApi(), clock);
    if (startupBehindWindow)
    {
        // Nothing has reached the bus yet: the start-up's requests and
        // pauses, this first one included, are played behind the window.
        created->HoldRequests();
        created->Pause (kInitialisePauseMs);
        startupFinished = false;
    }
    else
    {
        SleepMs (kInitialisePauseMs);
    }

    appVersion = version;
    stateDirty = false;
    serviceTick = 0;
    referenceLevelResult = 0;
    muted = subwooferBypassed = dimmed = calibrationBypassed = standby = false;
    adapterPresent = false;
    currentSetupPath = {};

    engine = std::move (created);
    busMessage = std::make_unique<KNetMessage>();
    adapter = std::make_unique<AdapterDevice>();
    adapter->SetEngine (engine.get());
    setupLoaded = false;

    InitDirectories();
    ReadRecentFiles();

    // The last used setup when it reads, else a new one of one group.
    juce::String lastUsed;
    if (ReadLastUsedSetup (lastUsed))
        LoadLastUsedSetup();
    if (! setupLoaded || setup == nullptr)
        NewSetup();

    pollingEnabled = true;
    running = true;

    SetCloudUrls();
    if (calibrationFactory != nullptr)
        calibration = calibrationFactory (*this);
    adapter->GetPotentiometerLevelBroadcaster().addChangeListener (this);
    if (! startupBehindWindow)
        RunStartupSteps();
}

void MainController::RunStartupSteps()
{
    if (startupCloudCalls && ! startupStopping)
    {
        // A cloud that does not answer costs one short time-out, not one per
        // request.
        CloudService::StartupCalls startup (*cloud, CloudService::kStartupTimeoutMs, &startupStopping);
        LoadUserData();
        CheckMicCorrectionFile();
    }

    if (runServiceTimer && ! startupStopping)
        StartNetworkService();
}

void MainController::StartBehindWindow()
{
    if (! startupBehindWindow || engine == nullptr || startupThread.joinable())
        return;
    startupFinished = false;
    startupThread = std::thread ([this]
    {
        juce::Thread::setCurrentThreadName ("TQX4 start-up");
        engine->PlayHeldRequests ([this] { return startupStopping.load(); });
        RunStartupSteps();
        startupFinished = true;
        stateBroadcaster.sendChangeMessage();
    });
}

void MainController::BeginEnd()
{
    if (ending.exchange (true))
        return;
    // The start-up's cloud call in flight is broken off, a capture stops at
    // its next report, and the windows' workers hear their stop request.
    startupStopping = true;
    if (engine != nullptr)
        engine->SetEnding();
    // A walk under way stops at its next step: the end never waits for it.
    // The group a switch was asked for stays what the setup keeps.
    if (userActions.IsApplyingSettings())
        groupCutAtEnd = GetRequestedGroupIndex();
    userActions.CutWalks();
    calibrationRuns->AskToStop();
    ControllerEnd::AskToStop (*this);
    if (calibration != nullptr)
        calibration->BreakOffCloudCleanUps();
}

std::shared_ptr<CalibrationRunState> MainController::RequestCalibrationRun (GroupInForce seen, CalibrationRun run)
{
    return calibrationRuns->Request (seen, std::move (run));
}

std::shared_ptr<CalibrationRunState> MainController::LastCalibrationRun() const
{
    return calibrationRuns->Last();
}

void MainController::StopStartup()
{
    // The start-up's remaining bus steps are dropped; a cloud call in flight
    // is broken off.
    startupStopping = true;
    std::lock_guard<std::mutex> g (startupJoinMutex);
    if (startupThread.joinable())
        startupThread.join();
    // Never started: what was kept is dropped, and requests go out again.
    if (engine != nullptr && engine->IsHoldingRequests())
        engine->PlayHeldRequests ([] { return true; });
}

void MainController::WaitForStartup()
{
    while (! startupFinished)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

// ---- setup ----------------------------------------------------------------------------------

std::unique_ptr<SystemSetup> MainController::CreateSetup() const
{
    auto created = std::make_unique<SystemSetup>();
    created->SetVersion (appVersion);
    created->SetKnobFactory (knobFactory);
    created->SetLoudspeakerNames (loudspeakerNames);
    created->SetEngine (engine.get(), adapter.get());
    return created;
}

void MainController::ReplaceSetup (std::unique_ptr<SystemSetup> newSetup)
{
    std::shared_ptr<SystemSetup> old;
    {
        // A pass on the service thread may be walking the old setup: it
        // drops what it still had to send, and a later pass sees the new one.
        abandonPass = true;
        std::lock_guard<ControllerLock> g (deviceListMutex);
        abandonPass = false;
        if (newSetup != nullptr)
            newSetup->SetNodeLock (&deviceListMutex);
        old = setup.Exchange (std::move (newSetup));
        measuredGroupId = 0;
        ++setupGeneration;
        if (! replacingSameSetup)
            openSetupId = setupGeneration.load();
        PublishView();
    }
    RetireSetup (std::move (old));
}

void MainController::PutBackSameSetup (std::unique_ptr<SystemSetup> confirmed)
{
    if (confirmed == nullptr)
        return;
    {
        // Its groups are the ones a page names: each keeps the id of the
        // group in its place.
        ControllerLock::StepGuard g (deviceListMutex);
        if (setup != nullptr)
            for (int n = 1; n <= std::min (setup->GetGroupCount(), confirmed->GetGroupCount()); ++n)
                confirmed->GetGroup (n)->TakeIdOf (*setup->GetGroup (n));
    }
    replacingSameSetup = true;
    ReplaceSetup (std::move (confirmed));
    replacingSameSetup = false;
}

void MainController::PublishView()
{
    bool changed = false;
    {
        ControllerLock::StepGuard hold (&deviceListMutex);
        auto* group = GetActiveGroup();
        activeGroupCalibrated = group != nullptr && group->IsCalibrated();
        changed = viewPublisher.Publish (setup.get(), openSetupId);
    }
    if (changed)
        stateBroadcaster.sendChangeMessage();
}

void MainController::RetireSetup (std::shared_ptr<SystemSetup> old)
{
    if (old == nullptr)
        return;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
        return;   // destroyed here: the pages that showed it are on this thread
    // The pages may still show the old setup until the message thread has
    // rebuilt them: it goes with the messages already posted.
    {
        std::lock_guard<std::mutex> g (retiredLock);
        retiredSetups.push_back (std::move (old));
    }
    juce::MessageManager::callAsync ([this, alive = aliveToken]
    {
        if (! alive->load())
            return;
        std::vector<std::shared_ptr<SystemSetup>> going;
        std::lock_guard<std::mutex> g (retiredLock);
        going.swap (retiredSetups);
    });
}

void MainController::NoteImportedResults (const juce::StringArray& fileNames)
{
    const juce::ScopedLock lock (importedResultFilesLock);
    importedResultFiles = fileNames;
    resultsImported = true;
}

void MainController::ForgetImportedResults()
{
    const juce::ScopedLock lock (importedResultFilesLock);
    importedResultFiles.clear();
    resultsImported = false;
}

bool MainController::HasImportedResults() const
{
    const juce::ScopedLock lock (importedResultFilesLock);
    return resultsImported;
}

juce::StringArray MainController::GetImportedResultFiles() const
{
    const juce::ScopedLock lock (importedResultFilesLock);
    return importedResultFiles;
}

SpeakerGroup* MainController::GetMeasuredGroup() const
{
    const int id = measuredGroupId.load();
    if (setup == nullptr || id == 0)
        return nullptr;
    for (int n = 1; n <= setup->GetGroupCount(); ++n)
        if (auto* group = setup->GetGroup (n); group != nullptr && group->GetId() == id)
            return group;
    return nullptr;
}

void MainController::NewSetup()
{
    SetLevelOnThisThread (kSilenceDb);
    running = false;
    SleepMs (kNewSetupPauseMs);

    serviceTick = 0;
    pollingEnabled = true;
    muted = subwooferBypassed = dimmed = calibrationBypassed = standby = false;
    currentSetupPath = {};
    setupLoaded = false;

    if (engine != nullptr)
        engine->ResetNetwork();
    if (adapter != nullptr)
        adapter->HandshakeAgain();
    // Whole before any other thread sees it; with the bus's addresses gone
    // it binds no loudspeaker of the old one.
    auto created = CreateSetup();
    created->AddGroup();
    ReplaceSetup (std::move (created));

    running = true;
    SetSubwooferBypass (false);
}

NodeWalk MainController::Nodes()
{
    ControllerLock::StepGuard g (deviceListMutex);
    return setup != nullptr ? setup->Nodes() : NodeWalk();
}

// ---- state ------------------------------------------------------------------------------------

SpeakerGroup* MainController::SetupHold::ActiveGroup() const noexcept
{
    return setup != nullptr ? setup->GetActiveGroup() : nullptr;
}

SpeakerGroup* MainController::GetActiveGroup() const noexcept
{
    return setup != nullptr ? setup->GetActiveGroup() : nullptr;
}

bool MainController::IsCloudCalibrated() const
{
    auto* group = GetActiveGroup();
    return group != nullptr && group->IsCloudCalibrated();
}

void MainController::SetCloudCalibrated (bool on)
{
    if (auto* group = GetActiveGroup())
        group->SetCloudCalibrated (on);
}

void MainController::SetUi (ControllerUi* userInterface) noexcept
{
    ui = userInterface != nullptr ? userInterface : &headlessUi;
}

void MainController::SetMicrophoneSerialHandler (std::function<void (const juce::String&)> handler)
{
    std::lock_guard<ControllerLock> g (deviceListMutex);
    microphoneSerialHandler = std::move (handler);
}
