// The setup files: written, opened and made new, on the window's request
// and on the bus side.
#include "MainController.h"
#include "MainControllerRequest.h"
#include "SetupPaths.h"

#include "controller/setupfiles/FileOperations.h"
#include "controller/setupfiles/SafeFileWriter.h"
#include "controller/setupfiles/SetupSaveAs.h"

#include <algorithm>
#include <climits>
#include <utility>
#include "controller/core/SystemSetup.h"

namespace
{
    using SetupPaths::FileOf;
    using SetupPaths::PathParts;

    // Far beyond a setup of 123 loudspeakers in ten groups; a larger file is
    // not a setup and is not loaded into memory.
    constexpr juce::int64 kMaxSetupFileBytes = 64 * 1024 * 1024;

    bool HasControlCharacter (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20 || *p == 0x7F)
                return true;
        return false;
    }

    using Kind = UserActionQueue::Kind;

    // A failure the caller says itself (the quit's one question) is kept
    // here on the thread that writes, instead of a message of its own.
    thread_local juce::String* failureForCaller = nullptr;

    class FailureToCaller
    {
    public:
        explicit FailureToCaller (juce::String& why) : previous (failureForCaller) { failureForCaller = &why; }
        ~FailureToCaller() { failureForCaller = previous; }

    private:
        juce::String* previous;
    };
}

void MainController::ReportFailure (const juce::String& text)
{
    juce::Logger::writeToLog ("\t" + text);
    if (failureForCaller != nullptr)
        *failureForCaller = text;
    else
        ui->ShowMessage ("Error", text, ControllerUi::Icon::warning);
}

// ---- the window's requests -------------------------------------------------------------------

void MainController::RequestWriteSetup (int setupId, const juce::String& path, bool duplicate, std::function<void (bool)> onDone)
{
    PostRequest (Kind::other, std::move (onDone), [this, setupId, path, duplicate] (const UserActionQueue::StopAsked&)
    {
        KeepAskedSetupVolume();
        return IsOpenSetup (setupId, "write") && WriteSetup (path, duplicate);
    });
}

void MainController::RequestWriteSetupToItsFile (int setupId, std::function<void (bool)> onDone)
{
    PostRequest (Kind::other, std::move (onDone), [this, setupId] (const UserActionQueue::StopAsked&)
    {
        KeepAskedSetupVolume();
        const auto path = currentSetupPath.Get();
        return IsOpenSetup (setupId, "write") && path.isNotEmpty() && WriteSetup (path, false);
    });
}

void MainController::RequestWriteSetupSayingWhy (int setupId, const juce::String& path, bool duplicate,
                                                 std::function<void (bool, const juce::String&)> onDone)
{
    PostRequest (Kind::other, std::move (onDone), [this, setupId, path, duplicate] (const UserActionQueue::StopAsked&)
    {
        KeepAskedSetupVolume();
        juce::String why;
        bool written = false;
        if (! IsOpenSetup (setupId, "write"))
        {
            why = juce::translate ("Another setup was opened meanwhile.");
        }
        else
        {
            FailureToCaller toCaller (why);
            written = WriteSetup (path, duplicate);
        }
        return std::make_tuple (written, why);
    }, { false, {} });
}

void MainController::RequestWriteSetupBeforeQuit (int setupId, const juce::String& path,
                                                  std::function<void (bool, const juce::String&)> onDone)
{
    // The user quits: a walk under way stops at its next step and what is
    // queued runs out without its requests, so the write never waits for
    // them; the group and levels asked are kept in the setup written.
    const int askedGroup = GetRequestedGroupIndex();
    groupCutByQuit = userActions.IsApplyingSettings() ? askedGroup : 0;
    userActions.CutWalks();

    PostRequest (Kind::other, std::move (onDone), [this, setupId, path, askedGroup] (const UserActionQueue::StopAsked&)
    {
        // A new or opened setup took its place meanwhile: the setup left
        // was written as it was left.
        if (! IsOpenSetup (setupId, "write before the quit"))
            return std::make_tuple (true, juce::String());
        KeepAskedStateInSetup (askedGroup);
        juce::String why;
        bool written = false;
        {
            FailureToCaller toCaller (why);
            written = WriteSetup (path, false);
        }
        return std::make_tuple (written, why);
    }, { false, {} });
}

void MainController::ResumeAfterQuitCancelled()
{
    userActions.ResumeWalks();
    // A switch the quit cut short left the loudspeakers between two groups.
    if (const int group = std::exchange (groupCutByQuit, 0); group > 0)
        PostGroup (CurrentSetupId(), group, GroupLevels::all, {}, false);
}

namespace
{
    // The remote and the pages hear that another setup plays now.
    std::function<void (bool)> TellingTheWindow (MainController& c, std::function<void (bool)> onDone)
    {
        return [&c, done = std::move (onDone)] (bool replaced)
        {
            if (replaced)
            {
                if (auto* feedback = c.GetRemoteFeedback())
                {
                    feedback->SendGroupFeedback();
                    feedback->SendMuteFeedback();
                    feedback->SendVolumeFeedback();
                }
                c.groupBroadcaster.sendChangeMessage();
                c.volumeBroadcaster.sendChangeMessage();
            }
            if (done != nullptr)
                done (replaced);
        };
    }
}

void MainController::RequestOpenSetup (int setupId, const juce::String& path, std::function<void (bool)> onDone,
                                       std::function<bool()> bringFile)
{
    const int askedGroup = GetRequestedGroupIndex();
    PostSetupReplacement (TellingTheWindow (*this, std::move (onDone)), [this, setupId, path, askedGroup, bringFile] (bool cutShort)
    {
        bool opened = false;
        if (IsOpenSetup (setupId, "open"))
        {
            if (cutShort)
                KeepAskedStateInSetup (askedGroup);
            KeepAskedSetupVolume();
            // The setup left keeps what the user asked of it, in its file.
            WriteSetup (currentSetupPath.Get(), false);
            // A quit asked meanwhile goes first: the setup stays as it is.
            if (userActions.IsCuttingWalks())
            {
                juce::Logger::writeToLog ("\tThe program ends: the setup asked to be opened is not opened");
                PublishView();
                return false;
            }
            // The file comes now that the setup left is in its own file,
            // which it may take the place of.
            if (bringFile != nullptr && ! bringFile())
            {
                juce::Logger::writeToLog ("\tThe setup asked to be opened did not come: the open setup stays");
                PublishView();
                return false;
            }
            const float usersLevel = UserLevelOfOpenSetup();
            // A page's unconfirmed edits go with the page: should the file
            // not read, the setup left stays open as its file now holds it.
            auto confirmed = TakeConfirmedSetupBack();
            opened = OpenSetup (path);
            if (opened)
            {
                // Sent with the opened setup's mute, dim and bypass.
                volumeDb = KeepUsersLevelInNewSetup (usersLevel);
                PlayAsOpenedSetupKeepsIt();
            }
            else if (confirmed != nullptr)
            {
                PutBackSameSetup (std::move (confirmed));
            }
        }
        PublishView();
        return opened;
    });
}

void MainController::RequestNewSetup (int setupId, std::function<void (bool)> onDone)
{
    const int askedGroup = GetRequestedGroupIndex();
    PostSetupReplacement (TellingTheWindow (*this, std::move (onDone)), [this, setupId, askedGroup] (bool cutShort)
    {
        bool made = false;
        if (IsOpenSetup (setupId, "new setup"))
        {
            if (cutShort)
                KeepAskedStateInSetup (askedGroup);
            KeepAskedSetupVolume();
            WriteSetup (currentSetupPath.Get(), false);
            // A quit asked meanwhile goes first: the setup stays as it is.
            if (userActions.IsCuttingWalks())
            {
                juce::Logger::writeToLog ("\tThe program ends: no new setup is made");
                PublishView();
                return false;
            }
            const float usersLevel = UserLevelOfOpenSetup();
            ReleaseConfirmedSetup();
            ResetNodesForNewSetup();
            NewSetup();
            // Silent while it is built (NewSetup); the level it plays at
            // when it is left, or its wizard ends, is the user's.
            KeepUsersLevelInNewSetup (usersLevel);
            made = true;
        }
        PublishView();
        return made;
    });
}

bool MainController::PostSetupReplacement (std::function<void (bool)> onDone, std::function<bool (bool cutShort)> work)
{
    auto reply = Reply::Make (aliveToken, std::move (onDone));
    const bool posted = userActions.PostAfterBounded ([reply, work = std::move (work)] (bool cutShort)
    {
        reply->Tell (work (cutShort));
    }, juce::Time::getMillisecondCounterHiRes() + kUserActionsAtEndMs, [reply] { reply->Tell (false); });
    if (! posted)
        reply->Tell (false);
    return posted;
}

float MainController::KeepUsersLevelInNewSetup (float usersLevel)
{
    ControllerLock::StepGuard g (deviceListMutex);
    if (setup == nullptr)
        return usersLevel;
    const float kept = std::min (usersLevel, setup->GetVolumeMaxLimit());
    setup->SetVolume (kept);
    return kept;
}

void MainController::PlayAsOpenedSetupKeepsIt()
{
    bool mute = false, dim = false, bypass = false;
    {
        ControllerLock::StepGuard g (deviceListMutex);
        if (auto* group = GetActiveGroup())
        {
            mute = group->GetVolumeMute();
            dim = group->GetVolumeDim();
            bypass = group->GetSubwooferBypass();
        }
    }
    ApplyMute (mute);
    SetDim (dim);
    if (bypass != subwooferBypassed.load())
        SetSubwooferBypass (bypass);
}

// ---- open, write -------------------------------------------------------------------------------

bool MainController::OpenSetup (const juce::String& path)
{
    if (path.isEmpty())
        return false;

    const auto file = FileOf (path);
    // Only a regular file is read: a folder has no setup, a link that leads
    // nowhere or round in a loop no file, and a pipe or device would hold
    // the reader for ever.
    const auto behind = FileOperations::KindBehind (file);
    if (behind == FileOperations::EntryKind::folder)
    {
        ReportFailure (juce::translate ("The setup file is a folder and was not opened:") + " " + path);
        return false;
    }
    if (behind == FileOperations::EntryKind::missing && FileOperations::KindOf (file) == FileOperations::EntryKind::link)
    {
        ReportFailure (juce::translate ("The setup file is a link that leads to no file and was not opened:") + " " + path);
        return false;
    }
    if (behind == FileOperations::EntryKind::other)
    {
        ReportFailure (juce::translate ("The setup file is not a regular file and was not opened:") + " " + path);
        return false;
    }
    if (! file.existsAsFile())
    {
        ReportFailure (juce::translate ("The setup file does not exist:") + " " + path);
        return false;
    }
    if (file.getSize() > kMaxSetupFileBytes)
    {
        ReportFailure (juce::translate ("The file is too large to be a setup file:") + " " + path);
        return false;
    }
    juce::MemoryBlock content;
    if (! file.loadFileAsData (content))
    {
        ReportFailure (juce::translate ("The setup file cannot be read:") + " " + path);
        return false;
    }

    running = false;
    // A service pass under way sees the flag within this pause; once the
    // service has been stopped (the program ends) there is none to wait for.
    if (! serviceStopping || IsNetworkServiceRunning())
        SleepMs (kOpenSetupPauseMs);

    // Read aside: the open setup and its path stay until the file has read
    // completely, so the next save cannot overwrite the file that failed.
    auto fresh = CreateSetup();
    juce::MemoryInputStream in (content, false);
    if (! fresh->ReadFromStream (&in))
    {
        running = true;
        ReportFailure (juce::translate ("The setup file is damaged or incomplete and was not opened:") + " " + path);
        return false;
    }

    if (adapter != nullptr)
        adapter->HandshakeAgain();
    ReplaceSetup (std::move (fresh));
    currentSetupPath = path;
    running = true;

    if (setup->ConvertOldLayout())
    {
        // The older file stays as it was; the converted setup gets a file of
        // its own in the Setup Files folder, its data folder copied along.
        const auto newPath = NewPathForConvertedSetup();
        juce::Logger::writeToLog ("\tSetup of the previous generation converted: " + path + " to " + newPath);
        if (WriteSetup (newPath, true))
            ui->ShowMessage ("Info",
                             juce::translate ("The setup of the previous generation was converted and saved as") + " " + currentSetupPath,
                             ControllerUi::Icon::info);
        else
            currentSetupPath = {};   // never saved over the older file
    }

    if (currentSetupPath.Get().isNotEmpty())
        StoreLastUsedSetup();
    setupLoaded = true;
    return true;
}

juce::String MainController::NewPathForConvertedSetup() const
{
    const auto folder = folders.GetSetupFilesDir();
    const auto wanted = folder.getChildFile (GetSetupFileName());
    const auto stem = wanted.getFileNameWithoutExtension();
    const auto extension = wanted.getFileExtension();

    const auto taken = [] (const juce::File& candidate)
    {
        auto dataFolder = candidate.getFullPathName();
        GetSetupDataFolder (dataFolder);
        return candidate.exists() || juce::File (dataFolder).exists();
    };

    auto candidate = wanted;
    for (int n = 2; taken (candidate) && n < INT_MAX; ++n)
        candidate = folder.getChildFile (stem + " (" + juce::String (n) + ")" + extension);
    return candidate.getFullPathName();
}

bool MainController::WriteSetup (const juce::String& path, bool duplicate)
{
    return WriteSetup (path, duplicate, {});
}

bool MainController::WriteSetup (const juce::String& path, const SetupFileWrite& writeFile)
{
    return WriteSetup (path, false, writeFile);
}

bool MainController::WriteSetup (const juce::String& path, bool duplicate, const SetupFileWrite& writeFile)
{
    if (path.isEmpty())
        return false;
    juce::Logger::writeToLog ("WriteSetup START");

    // The chosen folder is kept as it is; the name loses the blanks around it.
    const PathParts parts (path);
    const auto name = parts.name.trim();
    const auto normalised = parts.folder + juce::File::getSeparatorString() + name + parts.extension;
    const auto target = FileOf (normalised);
    if (name.isEmpty() || HasControlCharacter (name + parts.extension) || target == juce::File())
    {
        ReportFailure (juce::translate ("The setup cannot be saved under this name:") + " " + path);
        juce::Logger::writeToLog ("WriteSetup END");
        return false;
    }

    // Under another name the setup file and its data folder take the place
    // of that name's pair whole, the data folder copied along for Save As.
    const bool anotherName = target != FileOf (currentSetupPath.Get());
    juce::File dataToCopy;
    if (duplicate)
    {
        auto oldFolder = currentSetupPath.Get();
        GetSetupDataFolder (oldFolder);
        auto newFolder = normalised;
        GetSetupDataFolder (newFolder);
        juce::Logger::writeToLog ("\tDuplicating data folder: " + oldFolder + " to " + newFolder);
        if (currentSetupPath.Get().isNotEmpty())
            dataToCopy = FileOf (oldFolder);
    }

    juce::Logger::writeToLog ("\tOpening file for writing: " + normalised);
    juce::MemoryOutputStream content;
    // While a page edits, the file gets what was confirmed, with the level,
    // group, mute, dim and bypasses the user asked meanwhile.
    if (const auto confirmed = ConfirmedTextWithAskedState())
    {
        content.write (confirmed->getData(), confirmed->getSize());
    }
    else
    {
        // One hold for the whole text: a group switch or a found loudspeaker
        // changes the setup between two of the file's lines never.
        auto hold = HoldSetup();
        if (! hold)
        {
            juce::Logger::writeToLog ("WriteSetup END");
            return false;
        }
        hold->WriteToStream (&content);
    }

    if (! target.getParentDirectory().isDirectory())
        target.getParentDirectory().createDirectory();
    const auto result = anotherName ? SetupSaveAs::Save (target, content.getMemoryBlock(), dataToCopy,
                                                         folders.GetSystemDir().getChildFile (SetupSaveAs::kPendingListName))
                      : writeFile != nullptr ? writeFile (target, content.getMemoryBlock())
                                             : SafeFileWriter::Write (target, content.getData(), content.getDataSize());
    if (result.failed())
    {
        juce::Logger::writeToLog ("\tFailed to open file for writing: " + normalised);
        ReportFailure (juce::translate ("The setup could not be saved; the file on disk was left as it was:") + " "
                       + normalised + " (" + result.getErrorMessage() + ")");
        juce::Logger::writeToLog ("WriteSetup END");
        return false;
    }

    currentSetupPath = normalised;
    setupLoaded = true;
    StoreLastUsedSetup();
    juce::Logger::writeToLog ("\tWriting compeleted.");
    juce::Logger::writeToLog ("WriteSetup END");
    return true;
}

bool MainController::HasWorkWithoutFile()
{
    if (currentSetupPath.Get().isNotEmpty())
        return false;
    std::lock_guard<ControllerLock> lock (deviceListMutex);
    if (setup == nullptr)
        return false;
    // A new setup starts with one empty group: that alone is no work.
    if (setup->GetGroupCount() > 1)
        return true;
    for (int n = 1; n <= setup->GetGroupCount(); ++n)
        if (auto* group = setup->GetGroup (n); group != nullptr && group->IsDefined())
            return true;
    return setup->FindNode ([] (const SpeakerNode& node) { return node.GetRing() >= 0; }) != nullptr;
}
