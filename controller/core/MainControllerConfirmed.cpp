// What the user confirmed, kept apart while a page edits the open setup.
#include "MainController.h"

#include <algorithm>

namespace
{
    // A setup read from text for its data only: no bus master, so nothing
    // of it reaches the bus and no node of it is bound.
    std::unique_ptr<SystemSetup> ReadAside (const juce::MemoryBlock& text, const juce::String& version)
    {
        auto aside = std::make_unique<SystemSetup>();
        aside->SetVersion (version);
        aside->SetKnobFactory ([] { return std::unique_ptr<UsbVolumeKnob>(); });
        juce::MemoryInputStream in (text, false);
        if (! aside->ReadFromStream (&in))
            return nullptr;
        return aside;
    }
}

// The lock order: the controller lock (a hold of the setup) before the
// confirmed setup's own.
void MainController::HoldConfirmedSetup()
{
    if (IsConfirmedSetupHeld())
        return;
    juce::MemoryOutputStream out;
    {
        auto hold = HoldSetup();
        if (! hold || currentSetupPath.Get().isEmpty())
            return;
        hold->WriteToStream (&out);
    }
    std::lock_guard<std::mutex> g (confirmedLock);
    if (confirmedSetup.has_value())
        return;
    confirmedSetup = out.getMemoryBlock();
    juce::Logger::writeToLog ("\tA page edits the setup: what was confirmed is kept apart until it confirms");
}

bool MainController::IsConfirmedSetupHeld() const
{
    std::lock_guard<std::mutex> g (confirmedLock);
    return confirmedSetup.has_value();
}

void MainController::ConfirmSetupWork()
{
    if (! IsConfirmedSetupHeld())
        return;
    juce::MemoryOutputStream out;
    {
        auto hold = HoldSetup();
        if (! hold)
            return;
        hold->WriteToStream (&out);
    }
    std::lock_guard<std::mutex> g (confirmedLock);
    if (confirmedSetup.has_value())
        confirmedSetup = out.getMemoryBlock();
}

void MainController::ReleaseConfirmedSetup()
{
    std::lock_guard<std::mutex> g (confirmedLock);
    confirmedSetup.reset();
}

bool MainController::ChangeConfirmedSetup (const std::function<void (SystemSetup&)>& change)
{
    std::lock_guard<std::mutex> g (confirmedLock);
    if (! confirmedSetup.has_value())
        return false;
    auto aside = ReadAside (*confirmedSetup, appVersion);
    if (aside == nullptr)
    {
        juce::Logger::writeToLog ("\tThe confirmed setup does not read: the change stays in the open setup only");
        return false;
    }
    change (*aside);
    juce::MemoryOutputStream out;
    aside->WriteToStream (&out);
    confirmedSetup = out.getMemoryBlock();
    return true;
}

bool MainController::RestoreConfirmedSetup (bool sendNow)
{
    juce::MemoryBlock text;
    {
        std::lock_guard<std::mutex> g (confirmedLock);
        if (! confirmedSetup.has_value())
            return false;
        text = std::move (*confirmedSetup);
        confirmedSetup.reset();
    }
    auto restored = CreateSetup();
    juce::MemoryInputStream in (text, false);
    if (! restored->ReadFromStream (&in))
    {
        juce::Logger::writeToLog ("\tThe confirmed setup does not read: what the page changed stays in memory");
        return false;
    }
    juce::Logger::writeToLog ("\tWhat was not confirmed is dropped: the setup as it was confirmed comes back");

    // The level the user asked for last stays (the knob's, the remote's: the
    // setup keeps it as it is asked), whatever level the page played at.
    float level = volumeDb;
    {
        auto hold = HoldSetup();
        if (hold)
            level = std::min (hold->GetVolumeMaxLimit(), hold->GetVolume());
    }
    ReplaceSetup (std::move (restored));
    if (sendNow)
    {
        // The bus master still knows every loudspeaker's address: the nodes
        // are bound to them now and sent the confirmed settings, as the
        // service pass does when they come online, and play as the main
        // page has them play (for a program that quits: no pass follows).
        // Each loudspeaker a step of its own.
        if (const auto keep = setup.Share())
        {
            const int generation = setupGeneration;
            Resynchronise (*keep, [this, generation] { return setupGeneration == generation; });
            // A node takes its indicators once its status says it is ready.
            for (auto node : keep->Nodes())
                if (node->IsOnline() && node->Ping())
                    node->ParseStatusReply();
            keep->ResetNodeStates();
        }
    }
    {
        auto hold = HoldSetup();
        if (hold)
            hold->SetVolume (level);
    }
    // Heard again: at once for a program that quits, else behind the window.
    if (sendNow)
    {
        volumeDb = level;
        SendLevel (level);
    }
    else
    {
        RequestVolume (level);
    }
    return true;
}

bool MainController::WriteConfirmedText (juce::MemoryOutputStream& content)
{
    std::lock_guard<std::mutex> g (confirmedLock);
    if (! confirmedSetup.has_value())
        return false;
    content.write (confirmedSetup->getData(), confirmedSetup->getSize());
    return true;
}
