#include "SystemSetup.h"

#include "models/DeviceModel.h"
#include "network/AdapterDevice.h"
#include "network/kesKNetEngine.h"

namespace
{
    constexpr const char* kQJMonitorClass = "QJMonitorGen1";
    constexpr const char* kUnknownClass = "UnKnowDevice";
    constexpr float kStoreSilenceDb = -130.0f;

    // The input selections a store leaves in the loudspeakers.
    constexpr int kInputModeAnalog = 1;
    constexpr int kInputModeAesChannel = 2;
    constexpr int kAnalogInput = 4;

    // Keeps a lock for one loudspeaker's requests when there is one to take.
    struct OptionalLock
    {
        explicit OptionalLock (ControllerLock* m) : mutex (m) { if (mutex != nullptr) mutex->lock(); }
        ~OptionalLock() { Release(); }
        void Release()
        {
            if (mutex != nullptr)
                mutex->unlock();
            mutex = nullptr;
        }
        ControllerLock* mutex;
        JUCE_DECLARE_NON_COPYABLE (OptionalLock)
    };

    bool IsInGroup (const SpeakerNode& node)
    {
        return node.GetDeviceModel() != nullptr && node.GetDeviceModel()->GetGroupOn();
    }
}

juce::String StoreReport::DescribeFailures() const
{
    juce::StringArray lines;
    if (! adapterStored)
        lines.add ("TQX Adapter: the start-up level was not stored");
    for (auto& n : notStored)
        lines.add (n.name + ": " + n.reason);
    if (cancelled)
        lines.add ("Cancelled before every loudspeaker was stored");
    return lines.joinIntoString ("\n");
}

bool SystemSetup::StoreToLoudspeakers()
{
    StoreReport report;
    return StoreToLoudspeakers (report, {});
}

bool SystemSetup::StoreToLoudspeakers (StoreReport& report, const StoreControl& control)
{
    report = {};
    auto cancelled = [&control, &report]
    {
        if (control.shouldCancel != nullptr && control.shouldCancel())
            report.cancelled = true;
        return report.cancelled;
    };

    auto hasNode = [this, &control] (int index)
    {
        OptionalLock lock (control.nodeLock);
        return index < GetNodeCount();
    };

    auto progress = [this, &control] (int pass, int index)
    {
        if (control.onProgress == nullptr)
            return;
        int count = 0;
        {
            OptionalLock lock (control.nodeLock);
            count = GetNodeCount();
        }
        control.onProgress (count > 0 ? juce::jlimit (0.0, 1.0, (pass * count + index + 1) / (2.0 * count)) : 1.0);
    };

    if (engine == nullptr)
        return false;

    // Nothing plays while the loudspeakers change their settings.
    engine->SetMasterVolume (kStoreSilenceDb);

    if (adapter == nullptr || ! adapter->IsOnline())
    {
        juce::Logger::writeToLog ("Store to loudspeakers: the adapter is offline");
        return false;
    }

    // The adapter takes the start-up level and commits it; without it the
    // loudspeakers are not touched.
    {
        OptionalLock lock (control.nodeLock);
        report.adapterStored = adapter->SetStartupLevel (startupLevel);
    }
    if (! report.adapterStored)
    {
        juce::Logger::writeToLog ("Store to loudspeakers: the adapter did not store the start-up level");
        return false;
    }

    // First pass: the QJ monitors, which have no memory of their own, play
    // their level from the subwoofer's outputs.
    for (int i = 0; hasNode (i); ++i)
    {
        if (cancelled())
            return false;
        engine->BroadcastCommand04();
        SleepMs (kStorePassPauseMs);

        OptionalLock lock (control.nodeLock);
        auto* node = GetNode (i);
        if (node == nullptr)
            break;
        if (IsInGroup (*node) && node->GetModelClassName() == kQJMonitorClass)
            StoreLevelOnly (*node);
        lock.Release();
        progress (0, i);
    }

    // Second pass: every in-group loudspeaker gets its stand-alone settings
    // and stores them.
    for (int i = 0; hasNode (i); ++i)
    {
        if (cancelled())
            return false;
        engine->BroadcastCommand04();
        SleepMs (kStorePassPauseMs);

        OptionalLock lock (control.nodeLock);
        auto* node = GetNode (i);
        if (node == nullptr)
            break;
        if (IsInGroup (*node))
        {
            StoreLevelOnly (*node);
            if (node->GetModelClassName() != kQJMonitorClass)
                StoreNode (*node, report);
        }
        lock.Release();
        progress (1, i);
    }

    if (! report.notStored.empty())
        juce::Logger::writeToLog ("Store to loudspeakers: not stored:\n" + report.DescribeFailures());
    return report.Succeeded();
}

void SystemSetup::StoreLevelOnly (SpeakerNode& node)
{
    auto* model = node.GetDeviceModel();
    // The loudspeakers take the sum in single precision.
    const float level = (float) model->GetLevel() + systemSensitivity;
    model->SetLevel ((double) level, true);
}

bool SystemSetup::StoreNode (SpeakerNode& node, StoreReport& report)
{
    auto* model = node.GetDeviceModel();

    model->SetStartupLevel ((double) startupLevel);
    model->SetQVZ (qvzDelay, qvzSensitivity);
    model->SetLEDDisable (ledDisable);

    if (inputMode == kInputModeAnalog)
    {
        model->SetInput (kAnalogInput, false, false, true, true);
    }
    else if (inputMode == kInputModeAesChannel)
    {
        model->SetInput (model->GetAesChannel (1), false, false, true, true);
    }
    else
    {
        // The K210A takes its digital signal on the other connector.
        const bool k210 = node.GetModel() == kK210Model;
        model->SetInput (model->GetAesChannel (1), ! k210, k210, true, true);
    }

    auto notStored = [&report, &node] (const juce::String& reason)
    {
        report.notStored.push_back ({ node.GetUniqueName(), node.GetName(), reason });
        return false;
    };

    if (node.GetModelClassName() == kUnknownClass)
        return notStored ("of a model this program does not know");
    if (! node.IsOnline())
        return notStored ("offline");
    if (node.GetControlState() == kNoStoreControlState)
        return notStored ("busy, cannot store now");
    if (! model->StoreSettings())
        return notStored ("refused to store its settings");

    ++report.storedCount;
    return true;
}
