// What the user confirmed, kept apart while a page edits the open setup.
#include "MainController.h"
#include "MainControllerRequest.h"

#include <algorithm>
#include <vector>
#include "controller/core/SystemSetup.h"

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

    // What the user asks of the system while a page edits (by the keys, the
    // remote, the knob, the main page's buttons): none of it is the page's
    // edit, so none of it goes back with the page's edits. The reference
    // level is not among them: only the main page's button (not shown while
    // a page edits) and the reference-level search (a page's edit) set it.
    struct AskedState
    {
        float level = 0.0f;
        int activeGroup = 0;
        struct Group
        {
            bool mute = false, dim = false, subwooferBypass = false;
        };
        std::vector<Group> groups;

        static AskedState Of (const SystemSetup& setup)
        {
            AskedState state;
            state.level = std::min (setup.GetVolumeMaxLimit(), setup.GetVolume());
            state.activeGroup = setup.GetActiveGroupIndex();
            for (int n = 1; n <= setup.GetGroupCount(); ++n)
            {
                auto* g = setup.GetGroup (n);
                state.groups.push_back ({ g->GetVolumeMute(), g->GetVolumeDim(), g->GetSubwooferBypass() });
            }
            return state;
        }

        // Groups are matched by their place: a page adds groups at the end
        // and removes none, so a group the confirmed setup does not have
        // (one the page added) leaves it as it was.
        void PutInto (SystemSetup& confirmed) const
        {
            confirmed.SetVolume (level);
            if (activeGroup >= 1 && activeGroup <= confirmed.GetGroupCount())
                confirmed.SetActiveGroupIndex (activeGroup);
            for (int n = 1; n <= std::min (confirmed.GetGroupCount(), (int) groups.size()); ++n)
            {
                auto* g = confirmed.GetGroup (n);
                const auto& asked = groups[(size_t) (n - 1)];
                g->SetVolumeMute (asked.mute);
                g->SetVolumeDim (asked.dim);
                g->SetSubwooferBypass (asked.subwooferBypass);
            }
        }
    };
}

// Bus side: the confirmed text with what the user asked meanwhile, read
// from the open setup; nothing when none is held or it does not read.
std::optional<juce::MemoryBlock> MainController::ConfirmedTextWithAskedState()
{
    AskedState asked;
    {
        auto hold = HoldSetup();
        if (! hold)
            return std::nullopt;
        asked = AskedState::Of (*hold);
    }
    if (! ChangeConfirmedSetup ([&asked] (SystemSetup& confirmed) { asked.PutInto (confirmed); }))
        return std::nullopt;
    std::lock_guard<std::mutex> g (confirmedLock);
    if (! confirmedSetup.has_value())
        return std::nullopt;
    return *confirmedSetup;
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
    auto restored = TakeConfirmedSetupBack();
    if (restored == nullptr)
        return false;
    const float level = restored->GetVolume();
    PutBackSameSetup (std::move (restored));
    if (sendNow)
        SendConfirmedSetup();
    // Heard again: at once for a program that quits, else behind the window.
    if (sendNow)
    {
        volumeDb = level;
        SendLevel (level);
    }
    else
    {
        PostLevel (CurrentSetupId(), level, false, false);
    }
    return true;
}

std::unique_ptr<SystemSetup> MainController::TakeConfirmedSetupBack()
{
    KeepAskedSetupVolume();
    auto text = ConfirmedTextWithAskedState();
    if (! text.has_value())
    {
        ReleaseConfirmedSetup();
        return nullptr;
    }
    ReleaseConfirmedSetup();
    auto restored = CreateSetup();
    juce::MemoryInputStream in (*text, false);
    if (! restored->ReadFromStream (&in))
    {
        juce::Logger::writeToLog ("\tThe confirmed setup does not read: what the page changed stays in memory");
        return nullptr;
    }
    juce::Logger::writeToLog ("\tWhat was not confirmed is dropped: the setup as it was confirmed comes back, "
                              "with the level, group, mute, dim and bypasses asked meanwhile");
    return restored;
}

void MainController::SendConfirmedSetup (SystemSetup* sent)
{
    // The bus master still knows every loudspeaker's address: the nodes
    // are bound to them now and sent the confirmed settings, as the
    // service pass does when they come online, and play as the main
    // page has them play (for a program that quits: no pass follows).
    // Each loudspeaker a step of its own.
    const auto keep = setup.Share();
    if (keep == nullptr)
        return;
    const int generation = setupGeneration;
    Resynchronise (*keep, [this, generation] { return setupGeneration == generation; }, sent);
    if (sent != nullptr)
        return;   // each node took its state in its own step
    // A node takes its indicators once its status says it is ready.
    for (auto node : keep->Nodes())
        if (node->IsOnline() && node->Ping())
            node->ParseStatusReply();
    keep->ResetNodeStates();
}

void MainController::RequestConfirmSetupWork()
{
    userActions.Post (UserActionQueue::Kind::other, [this] (const UserActionQueue::StopAsked&) { ConfirmSetupWork(); });
}

void MainController::RequestHoldConfirmedSetup()
{
    userActions.Post (UserActionQueue::Kind::other, [this] (const UserActionQueue::StopAsked&) { HoldConfirmedSetup(); });
}

void MainController::RequestReleaseConfirmedSetup (bool confirmFirst)
{
    userActions.Post (UserActionQueue::Kind::other, [this, confirmFirst] (const UserActionQueue::StopAsked&)
    {
        if (confirmFirst)
            ConfirmSetupWork();
        ReleaseConfirmedSetup();
    });
}

void MainController::RequestRestoreConfirmedSetup (std::function<void (bool)> onDone)
{
    RequestDone tellingTheWindow = [this, done = std::move (onDone)] (bool restored)
    {
        if (restored)
        {
            // The group the user asked for meanwhile is the one in force:
            // the remote and the pages show it.
            if (feedback != nullptr)
            {
                feedback->SendGroupFeedback();
                feedback->SendMuteFeedback();
            }
            groupBroadcaster.sendChangeMessage();
        }
        if (done != nullptr)
            done (restored);
    };
    PostRequest (UserActionQueue::Kind::other, std::move (tellingTheWindow), [this] (const UserActionQueue::StopAsked&)
    {
        const bool restored = RestoreConfirmedSetup (false);
        PublishView();
        return restored;
    });
}

namespace
{
    // Two setup texts hold the same setup: the time stamps a write renews
    // and the adapter's version (the copy held aside knows no adapter) aside.
    bool SameSetup (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        const auto lines = [] (const juce::MemoryBlock& text)
        {
            juce::StringArray kept;
            for (auto& line : juce::StringArray::fromLines (text.toString()))
                if (! line.startsWith ("Created:") && ! line.startsWith ("Modified:") && ! line.startsWith ("Adapter_SW_Version:"))
                    kept.add (line);
            return kept;
        };
        return lines (a) == lines (b);
    }
}

bool MainController::IsChangedSinceConfirmed()
{
    // The confirmed text takes the asked state from the open setup first:
    // what the user asked meanwhile is no change of the page's.
    const auto confirmed = ConfirmedTextWithAskedState();
    if (! confirmed.has_value())
        return false;
    juce::MemoryOutputStream open;
    {
        auto hold = HoldSetup();
        if (! hold)
            return false;
        hold->WriteToStream (&open);
    }
    return ! SameSetup (*confirmed, open.getMemoryBlock());
}

void MainController::RequestWhetherChangedSinceConfirmed (std::function<void (bool)> onDone)
{
    PostRequest (UserActionQueue::Kind::other, std::move (onDone),
                 [this] (const UserActionQueue::StopAsked&) { return IsChangedSinceConfirmed(); });
}

bool MainController::EndWithConfirmedSetup (double deadlineMs, bool dropEdits)
{
    // The bus threads have stopped: this thread alone reaches the setup.
    KeepAskedSetupVolume();
    // What the loudspeakers were sent last: what goes back is what differs.
    const auto sent = dropEdits ? setup.Share() : nullptr;
    auto restored = dropEdits ? TakeConfirmedSetupBack() : nullptr;
    const bool putBack = restored != nullptr;
    if (putBack)
        PutBackSameSetup (std::move (restored));
    // The file first: it holds what the user confirmed and asked last,
    // whatever the loudspeakers still take of the time left.
    const auto path = currentSetupPath.Get();
    const bool written = path.isEmpty() || WriteSetup (path, false);
    ReleaseConfirmedSetup();

    BoundRequestsOnThisThread (deadlineMs);
    if (putBack)
        SendConfirmedSetup (sent.get());
    // A walk the end cut short may have left the loudspeakers silent.
    SendLevel (volumeDb);
    BoundRequestsOnThisThread (0.0);
    return written;
}
