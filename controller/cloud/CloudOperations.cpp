/*
 * Turns a menu or page action into one pass: check login, names or input on the calling thread, do
 * the web and file work inside RunWithProgress, then choose a message from the result left behind.
 * The worker lambdas write to locals and members by reference, so the code relies on
 * RunWithProgress returning after the worker has ended. Save, replace and support pack into the
 * same setup.zip and delete it afterwards, so they must not overlap. Opening has a second half:
 * once the download is tried out in a temporary folder, the real unpacking and opening go to the
 * bus side and finish through callbacks.
 */
#include "CloudOperations.h"

#include "CloudSetupArchive.h"
#include "CloudSetupList.h"
#include "controller/window/WindowDoor.h"
#include "SupportRequestRules.h"
#include "controller/core/SystemSetup.h"

#include <atomic>

namespace
{
constexpr const char* kNoConnection = "Cannot connect to the Kestrov Cloud, please check your Internet connection and try again!";
constexpr const char* kPleaseLogIn = "Please log in to the Kestrov Cloud and try again!";
constexpr const char* kActionRequired = "Action Required";
// ZipSetup is not passed this name, yet the uploads read the file under it right after packing, so
// it must match the name ZipSetup writes.
constexpr const char* kSetupZip = "setup.zip";

// A negative progress value is JUCE's way to show activity without a known amount, used here
// because these steps report no percentage.
void Busy (ControllerUi::Progress& progress, const juce::String& status)
{
    progress.SetProgress (-1.0);
    progress.SetStatus (status);
}

// The predicate means "go on", the inverse of ShouldExit, and is handed to downloads, uploads and
// unpacking so that a cancel can stop them midway. It holds a reference to progress, so it must
// not be kept beyond the worker callback it was made in.
std::function<bool()> ContinueWhile (ControllerUi::Progress& progress)
{
    return [&progress] { return ! progress.ShouldExit(); };
}

// Whether the program's own reader takes the file, read into a setup of its
// own that reaches no loudspeaker and opens no USB knob.
bool ReadsAsSetup (const juce::File& file, const juce::String& appVersion)
{
    // 64 MiB, that is 67,108,864 bytes. A file of exactly that size still passes, as the test
    // below refuses only larger ones.
    constexpr juce::int64 kMaxSetupFileBytes = 64 * 1024 * 1024;
    juce::MemoryBlock content;
    // The order matters: the size is tested before the load, so an oversized file is refused
    // without being read into memory.
    if (! file.existsAsFile() || file.getSize() > kMaxSetupFileBytes || ! file.loadFileAsData (content))
        return false;
    SystemSetup aside;
    // Version and knob factory are set before the stream is read, so that reading already finds
    // the factory that yields no knob.
    aside.SetVersion (appVersion);
    aside.SetKnobFactory ([] { return std::unique_ptr<UsbVolumeKnob>(); });
    // With false the stream does not copy the data but reads straight from content, which
    // therefore has to outlive it.
    juce::MemoryInputStream in (content, false);
    return aside.ReadFromStream (&in);
}

// Builds the account from the addresses of the cloud the door has in force when the operations
// object is constructed.
std::unique_ptr<CloudAccount> AccountFor (WindowDoor& door)
{
    return std::make_unique<CloudAccount> (door.CloudInForce().GetAddresses());
}
}

CloudOperations::CloudOperations (WindowDoor& c)
    : CloudOperations (c, AccountFor (c))
{
}

// Takes ownership of a ready-made account, so a caller can supply its own. The operations
// dereference it without a null test, so it must not be null.
CloudOperations::CloudOperations (WindowDoor& c, std::unique_ptr<CloudAccount> a)
    : controller (c), account (std::move (a))
{
}

CloudOperations::~CloudOperations() = default;

// Title and text are passed on as they are: callers translate the text first, and join any added
// notes to it themselves.
void CloudOperations::Show (const juce::String& title, const juce::String& text, bool warning)
{
    controller.GetUi().ShowMessage (title, text, warning ? ControllerUi::Icon::warning : ControllerUi::Icon::info);
}

// Returns what RunWithProgress returns, false meaning cancelled. The exchange is not given the
// progress object, so it cannot see a cancel itself; callers must check the return value and
// discard whatever the exchange may have stored by then.
bool CloudOperations::OnWorker (const juce::String& status, const std::function<void()>& exchange)
{
    return controller.GetUi().RunWithProgress ("Kestrov Cloud", [&] (ControllerUi::Progress& progress)
    {
        Busy (progress, status);
        exchange();
    });
}

juce::File CloudOperations::SetupFolder() const
{
    return controller.GetFolders().GetSetupFilesDir();
}

// Gives the path only; whether the archive exists depends on a ZipSetup call before it.
juce::File CloudOperations::SetupArchive() const
{
    return SetupFolder().getChildFile (kSetupZip);
}

// ---- login ------------------------------------------------------------------------------------

juce::String CloudOperations::LoginInputError (const juce::String& email, const juce::String& password)
{
    // Both empty is tested first, otherwise the email check would answer and the missing password
    // would go unmentioned. Nothing is trimmed here: an input of one space counts as filled in.
    if (email.isEmpty() && password.isEmpty())
        return "Email Address and Password cannot be empty!";
    if (email.isEmpty())
        return "Email Address cannot be empty!";
    if (password.isEmpty())
        return "Password cannot be empty!";
    return {};
}

CloudOperations::LoginOutcome CloudOperations::LogIn (const juce::String& email, const juce::String& password, bool keepLoggedIn)
{
    if (const auto error = LoginInputError (email, password); error.isNotEmpty())
    {
        Show ("Error", juce::translate (error), true);
        return LoginOutcome::refused;
    }

    // The worker's reply lands here; the settings take it on this thread.
    juce::PropertySet received;
    juce::String result;
    // A cancel at this point needs no undoing, because the reply sits in received and the settings
    // have not been touched yet.
    if (! OnWorker ("Logging in...", [&] { result = account->Login (email, password, received); }))
        return LoginCancelled();
    if (result == CloudAccount::kLoginOk)
    {
        auto* settings = controller.GetSettings();
        // Kept so that a cancel during the user data look-up can put the old login ID back; empty
        // when there are no settings or no ID was stored.
        const auto previousLoginId = settings != nullptr ? settings->getValue (LoginState::kLoginIdKey) : juce::String();
        // The new ID is stored ahead of LoadUserData, so the look-up runs with the new login in
        // the settings.
        if (settings != nullptr)
            settings->setValue (LoginState::kLoginIdKey, received.getValue (LoginState::kLoginIdKey));
        if (! OnWorker ("Logging in...", [this] { controller.LoadUserData(); }))
        {
            // The look-up was broken off: the account stays as it was.
            if (settings != nullptr)
                settings->setValue (LoginState::kLoginIdKey, previousLoginId);
            return LoginCancelled();
        }
        // Applied only once the look-up has run to its end, so a cancelled login leaves this
        // choice alone. With keepLoggedIn true nothing is changed here.
        if (! keepLoggedIn)
            controller.GetLoginState().SetKeepLoggedIn (false);
        // An accepted password is not enough: the login counts only if the state says so after the
        // user data was loaded. Otherwise the outcome is noUserData, although the service answered
        // kLoginOk.
        if (controller.GetLoginState().IsLoggedIn())
        {
            Show ("Logged in", juce::translate ("You are now logged in to the Kestrov Cloud."), false);
            return LoginOutcome::loggedIn;
        }
        // A look-up that got no answer says why, as the login's first step does.
        const auto noAnswer = CloudAccount::NoAnswerText (controller.GetLoginState().GetLastLookUpEnding());
        Show ("Login failed", juce::translate (noAnswer.isNotEmpty() ? noAnswer : juce::String ("There was a problem with login ID!")), true);
        return LoginOutcome::noUserData;
    }
    // The wrong-credential word gets a sentence of its own. Any other result is shown to the user
    // as it stands, so Login has to return readable text for its other failures.
    if (result == CloudAccount::kWrongCredential)
        Show ("Login failed", juce::translate ("Please check your email address and password and try again."), true);
    else
        Show ("Login failed", juce::translate (result), true);
    return LoginOutcome::failed;
}

// Shared by both steps of LogIn, so a cancel gives the same message and outcome whether it came
// during the login or the look-up.
CloudOperations::LoginOutcome CloudOperations::LoginCancelled()
{
    Show ("Login", juce::translate (CloudAccount::kLoginStopped), false);
    return LoginOutcome::cancelled;
}

// The extra text decides the icon: without it the box is plain information, with it a warning,
// since something had already happened before the cancel. It is appended after a line break and
// must already be translated.
void CloudOperations::ShowCancelled (const juce::String& title, const juce::String& more)
{
    const auto text = juce::translate (CloudAccount::kRequestCancelled);
    Show (title, more.isEmpty() ? text : text + "\r\n" + more, more.isNotEmpty());
}

bool CloudOperations::LogOut()
{
    auto* settings = controller.GetSettings();
    // Logout needs a property set to work on; without settings it gets this empty one, so the call
    // and its result are handled the same way.
    juce::PropertySet noSettings;
    if (LoginState::Logout (settings != nullptr ? *settings : noSettings))
    {
        Show ("Logged out", juce::translate ("You logged out from your Cloud account!"), false);
        // The user data is reloaded after the login was forgotten, so that the program's state
        // follows. A cancel here does not change the answer: the logout itself has already
        // succeeded.
        OnWorker ("Logging out...", [this] { controller.LoadUserData(); });
        return true;
    }
    Show ("Logout Failed", juce::translate ("Could not log out from your Cloud account!"), true);
    return false;
}

// ---- the menu's checks ------------------------------------------------------------------------

juce::String CloudOperations::FetchSetupList()
{
    // Asks through the controller's cloud object, not through account. It is a blocking web call,
    // so PrepareOpen and PrepareSave run it inside OnWorker.
    const auto identity = controller.GetLoginState().GetIdentity();
    return controller.GetCloud()->GetCloudSetupList (identity.userId, identity.loginId);
}

// Each early return has already shown its message, so the caller has only to follow the returned
// step. With showList the list itself waits in fetchedList.
CloudOperations::MenuStep CloudOperations::PrepareOpen()
{
    controller.GetUi().CloseAllWindows();
    // Written on the bus side, after what the user asked before.
    if (controller.GetCurrentSetupPath().isNotEmpty())
        controller.RequestWriteSetupToItsFile (controller.View().SetupId());

    // Tested after the write was requested, so an open setup that has a file is sent to be written
    // even when the user ends up at the login page.
    if (! controller.GetLoginState().IsLoggedIn())
    {
        Show (kActionRequired, juce::translate (kPleaseLogIn), true);
        return MenuStep::notLoggedIn;
    }
    if (! OnWorker ("Reading the Cloud setups...", [this] { fetchedList = FetchSetupList(); }))
    {
        // The worker may have stored a list before the cancel took effect; clearing it keeps
        // GetFetchedList from offering the result of a cancelled step.
        fetchedList.clear();
        ShowCancelled ("Open from Cloud");
        return MenuStep::nothing;
    }
    const auto& list = fetchedList;
    // An empty reply means no answer came. An account without setups answers with kNoSetupFound
    // instead, so the two cases get different messages.
    if (list.isEmpty())
    {
        Show ("Open from Cloud Error", juce::translate (kNoConnection), true);
        return MenuStep::noConnection;
    }
    if (list == CloudSetupList::kNoSetupFound)
    {
        Show ("Cloud space is empty", juce::translate ("There is no setup in your Cloud space!"), false);
        return MenuStep::nothing;
    }
    return MenuStep::showList;
}

// The account's space decides the way on: with room the save runs from here, when full the setup
// list is fetched for the replace page. Login and name are checked first, because the space check
// sends both the identity and the setup's name.
CloudOperations::MenuStep CloudOperations::PrepareSave()
{
    controller.GetUi().CloseAllWindows();
    if (! controller.GetLoginState().IsLoggedIn())
    {
        Show (kActionRequired, juce::translate (kPleaseLogIn), true);
        return MenuStep::notLoggedIn;
    }

    // A setup without a file has no name to be kept under in the cloud.
    const auto name = CloudSetupList::SetupNameOfPath (controller.GetCurrentSetupPath());
    // The path is tested as well as the name derived from it, so a setup without a file is refused
    // whatever name the empty path yields.
    if (controller.GetCurrentSetupPath().isEmpty() || ! CloudSetupList::IsUsableSetupName (name))
    {
        Show (kActionRequired, juce::translate ("Please save the setup to a file first, then save it to the Cloud."), true);
        return MenuStep::nothing;
    }

    const auto identity = controller.GetLoginState().GetIdentity();
    juce::String reply;
    if (! OnWorker ("Checking the Cloud space...", [&] { reply = account->CheckUserSpace (identity.userId, identity.loginId, name); }))
    {
        ShowCancelled ("Save to Cloud");
        return MenuStep::nothing;
    }
    if (reply.isEmpty())
    {
        Show ("Save to Cloud Error", juce::translate (kNoConnection), true);
        return MenuStep::noConnection;
    }
    // The step says that the save ran, not that it succeeded: SaveToCloud shows its own message
    // and leaves its result word in lastResult.
    if (reply == CloudAccount::kNotFull)
    {
        SaveToCloud();
        return MenuStep::save;
    }
    if (reply == CloudAccount::kFull)
    {
        if (! OnWorker ("Reading the Cloud setups...", [this] { fetchedList = FetchSetupList(); }))
        {
            fetchedList.clear();
            ShowCancelled ("Save to Cloud");
            return MenuStep::nothing;
        }
        return MenuStep::showReplace;
    }
    // A reply that is neither of the two known words is logged, cut to 200 characters so that a
    // long server page does not flood the log.
    juce::Logger::writeToLog ("Save to Cloud: the space check answered " + reply.substring (0, 200).quoted());
    return MenuStep::nothing;
}

bool CloudOperations::PrepareSupport()
{
    if (controller.GetLoginState().IsLoggedIn())
        return true;
    Show (kActionRequired, juce::translate (kPleaseLogIn), true);
    return false;
}

// ---- setups -----------------------------------------------------------------------------------

juce::String CloudOperations::CopyFromCloud (const juce::String& name, const juce::String& storeAsName, ControllerUi::Progress& progress)
{
    // Fetches and unpacks in one go on the worker of ReplaceInCloud. The archive is deleted on
    // each way out, so a caller finds either the unpacked copy or a failure word.
    const auto folder = SetupFolder();
    const auto archive = folder.getChildFile (CloudSetupArchive::kDownloadPrefix + name + ".zip");
    // Removes what an earlier run may have left, so the file found after the download is this
    // download's.
    archive.deleteFile();

    const auto identity = controller.GetLoginState().GetIdentity();
    if (! account->DownloadSetup (identity.userId, identity.loginId, name, archive, ContinueWhile (progress)))
    {
        archive.deleteFile();
        return kDownloadFailed;
    }

    Busy (progress, "Extracting files...");
    // A download that is opened, or that takes the place of a local setup,
    // must be one the program can read; a copy kept beside under a name of
    // its own replaces nothing.
    std::function<bool (const juce::File&)> readable;
    // An empty function means no reading test. For "Hall" stored as "Hall" the test is set; for
    // "Hall" stored under another name it is set only if a .kjv of that name already exists in the
    // folder.
    if (storeAsName == name || folder.getChildFile (storeAsName + ".kjv").exists())
        readable = [this] (const juce::File& f) { return ReadsAsSetup (f, controller.GetAppVersion()); };
    const auto result = CloudSetupArchive::Extract (archive, folder, name, storeAsName, ContinueWhile (progress), readable);
    archive.deleteFile();
    if (result.failed())
    {
        juce::Logger::writeToLog ("\t" + result.getErrorMessage());
        return kUnzipFailed;
    }
    return kSuccess;
}

// Works in two halves. Here the archive is downloaded and unpacked on trial, with the user
// waiting; then RequestOpenSetup gets one callback that unpacks into the setup folder and one that
// reports the end. The archive must survive between the halves, so the successful path here does
// not delete it.
void CloudOperations::OpenFromCloud (const juce::String& rowText, std::function<void (bool opened)> onDone)
{
    // For the early exits only: it refers to onDone, which is moved into the request at the end
    // and must not be called through this lambda after that.
    const auto tell = [&onDone] (bool opened)
    {
        if (onDone != nullptr)
            onDone (opened);
    };
    // The name comes from the server's list and becomes part of file paths below, so it is checked
    // before any path is built from it.
    const auto name = CloudSetupList::NameOfRow (rowText);
    if (! CloudSetupList::IsUsableSetupName (name))
    {
        lastResult = kNameRefused;
        juce::Logger::writeToLog ("In CloudOpenThread.run(), the Cloud listed a name that cannot be a setup file: "
                                  + rowText.substring (0, 200).quoted());
        Show ("Open from Cloud Error", juce::translate ("The Cloud listed a setup name that cannot be a file name."), true);
        tell (false);
        return;
    }

    // The setup the user has open as the page was shown over it: the open
    // is asked for it, and dropped should another have taken its place.
    const int setupId = controller.View().SetupId();
    const auto folder = SetupFolder();
    const auto archive = folder.getChildFile (CloudSetupArchive::kDownloadPrefix + name + ".zip");
    // The version is copied into the lambda rather than read through this object, because the bus
    // side calls readable later, when this object may be gone.
    const auto appVersion = controller.GetAppVersion();
    const auto readable = [appVersion] (const juce::File& f) { return ReadsAsSetup (f, appVersion); };
    juce::String result;
    const bool finished = controller.GetUi().RunWithProgress ("Open from Cloud", [&] (ControllerUi::Progress& progress)
    {
        Busy (progress, "Getting ready to start...");
        Busy (progress, juce::translate ("Downloading ") + name + ".kjv" + juce::translate (" from Cloud..."));
        result = Download (name, archive, progress);
        if (result != kSuccess)
            return;
        // Only an archive that unpacks whole into a setup the program reads
        // is asked to be opened: it is unpacked aside once, here.
        Busy (progress, "Extracting files...");
        // Picks a folder name not yet in use, so the trial unpacking touches neither the setup
        // folder nor the leftovers of another run.
        const auto aside = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tqx4-cloud-setup", {});
        const auto check = aside.createDirectory().wasOk()
                               ? CloudSetupArchive::Extract (archive, aside, name, name, ContinueWhile (progress), readable)
                               : juce::Result::fail ("No folder to unpack the download aside in: " + aside.getFullPathName());
        // Deleted before the outcome is looked at, so the trial folder goes after a success as
        // well as after a failure.
        aside.deleteRecursively();
        if (check.failed())
        {
            juce::Logger::writeToLog ("\t" + check.getErrorMessage());
            archive.deleteFile();
            result = kUnzipFailed;
        }
    });
    // Stands for the download and the trial unpacking: kSuccess here does not yet mean the setup
    // was opened, and the bus-side callbacks do not change it.
    lastResult = result;

    // The cancel is tested before the result, so a download that completed just as the user
    // cancelled is still dropped and not opened.
    if (! finished)
    {
        // The user asked for nothing to be opened: the download goes.
        archive.deleteFile();
        juce::Logger::writeToLog ("In CloudOpenThread.run(), cancelled (" + result + ")");
        ShowCancelled ("Open from Cloud");
        tell (false);
        return;
    }
    // An empty result is logged as a failed download, and the message distinguishes only an
    // archive that could not be unpacked from the remaining failures.
    if (result != kSuccess)
    {
        juce::Logger::writeToLog ("In CloudOpenThread.run(), " + (result.isEmpty() ? juce::String (kDownloadFailed) : result));
        Show ("Open from Cloud Error", juce::translate (result == kUnzipFailed ? "Could not extract setup.zip downloaded from Cloud!"
                                                                               : "Could not download the setup file from Cloud!"),
              true);
        tell (false);
        return;
    }
    Show ({}, juce::translate ("Setup file downloaded from Kestrov Cloud."), false);

    // Opened as File > Open opens a file: what the user asked before goes
    // out first, the setup left is written to its file, and only then does
    // the download take the place of the local setup of its name (which may
    // be the setup left's own file) and open. On the bus side, off the
    // window's thread.
    auto unpacked = std::make_shared<std::atomic<bool>> (true);
    // The callbacks below capture copies, the shared flag and this pointer, but not this object,
    // since the page and its operations may be gone when they run.
    auto* c = &controller;   // told only while it lives
    // The last callback does the unpacking and the one before it reports the end. A false from the
    // unpacking means there is nothing to open, so the local file is not loaded in its place.
    controller.RequestOpenSetup (setupId, folder.getChildFile (name + ".kjv").getFullPathName(),
        [unpacked, c, archive, done = std::move (onDone)] (bool opened)
        {
            // Not unpacked (the request dropped, or a quit first): the download goes.
            archive.deleteFile();
            // The flag starts as true and turns false only when the unpacking failed. If the
            // request was dropped before unpacking, it is still true: no extraction error is
            // shown, and onDone simply hears false.
            if (! unpacked->load())
                c->GetUi().ShowMessage ("Open from Cloud Error", juce::translate ("Could not extract setup.zip downloaded from Cloud!"),
                                        ControllerUi::Icon::warning);
            if (done != nullptr)
                done (opened);
        },
        [unpacked, archive, folder, name, readable]
        {
            // This time into the real setup folder, with the same reading test as on trial. The
            // empty function stands where the cancel test was, as the progress window is closed by
            // now.
            const auto extracted = CloudSetupArchive::Extract (archive, folder, name, name, {}, readable);
            archive.deleteFile();
            if (extracted.failed())
            {
                juce::Logger::writeToLog ("\t" + extracted.getErrorMessage());
                juce::Logger::writeToLog ("In CloudOpenThread.run(), " + juce::String (kUnzipFailed));
                // Set before returning, so that the reporting callback finds it. It is atomic and
                // shared because the two callbacks may run on different threads.
                unpacked->store (false);
                return false;
            }
            return true;
        });
}

// On success the archive stays on disk and the caller has to delete it; on failure any partial
// file is already gone.
juce::String CloudOperations::Download (const juce::String& name, const juce::File& archive, ControllerUi::Progress& progress)
{
    archive.deleteFile();
    const auto identity = controller.GetLoginState().GetIdentity();
    if (! account->DownloadSetup (identity.userId, identity.loginId, name, archive, ContinueWhile (progress)))
    {
        archive.deleteFile();
        return kDownloadFailed;
    }
    return kSuccess;
}

bool CloudOperations::SaveToCloud()
{
    const auto name = CloudSetupList::SetupNameOfPath (controller.GetCurrentSetupPath());
    juce::String result;
    // PrepareSave makes the same check, but this method can also be called directly, and the name
    // is needed for the upload.
    if (controller.GetCurrentSetupPath().isEmpty() || ! CloudSetupList::IsUsableSetupName (name))
    {
        lastResult = kNameRefused;
        Show (kActionRequired, juce::translate ("Please save the setup to a file first, then save it to the Cloud."), true);
        return false;
    }

    const bool finished = controller.GetUi().RunWithProgress ("Save to Cloud", [&] (ControllerUi::Progress& progress)
    {
        Busy (progress, "Getting ready to start...");
        // An archive left from an earlier run must go first, or it could be uploaded in place of
        // the setup that is open now.
        SetupArchive().deleteFile();
        Busy (progress, "Compressing setup file...");
        if (! controller.ZipSetup ("SetupDir"))
        {
            result = kCompressFailed;
            return;
        }
        Busy (progress, "Uploading setup file to Cloud...");
        const auto identity = controller.GetLoginState().GetIdentity();
        const auto reply = account->UploadSetup (identity.userId, identity.loginId, name, SetupArchive(), ContinueWhile (progress));
        Busy (progress, "Finalizing...");
        // Deleted whatever the reply was; a further attempt packs the setup anew.
        SetupArchive().deleteFile();
        result = reply == CloudAccount::kFileUploaded ? kSaved : kUploadFailed;
    });
    lastResult = result;

    // Success is tested before the cancel: if the upload got through before the cancel took
    // effect, the setup is in the account and the user is told so.
    if (result == kSaved)
    {
        Show ({}, juce::translate ("Setup file saved to Kestrov Cloud."), false);
        return true;
    }
    if (! finished)
    {
        ShowCancelled ("Save to Cloud");
        return false;
    }
    // Shown for a failed packing as well as a failed upload; lastResult tells the two apart.
    Show ("Save to Cloud Error", juce::translate ("Could not upload setup file to the Cloud!"), true);
    return false;
}

bool CloudOperations::ReplaceInCloud (const juce::String& rowText, bool copyLocally)
{
    // The deletion names the setup as the row shows it; the copy as a file.
    const auto cloudName = rowText.replace (".kjv", "");
    const auto copyName = CloudSetupList::NameOfRow (rowText);
    // Three names are in play. With the row "Hall.kjv" and Studio.kjv open, "Hall" is deleted from
    // the account, a local copy is made from Hall, and the upload goes under Studio's name.
    const auto uploadName = CloudSetupList::SetupNameOfPath (controller.GetCurrentSetupPath());
    // Both forms of the row's name are checked, since one goes into the deletion request and the
    // other into local file paths.
    if (! CloudSetupList::IsUsableSetupName (cloudName) || ! CloudSetupList::IsUsableSetupName (copyName))
    {
        lastResult = kNameRefused;
        juce::Logger::writeToLog ("Setup Replace: the Cloud listed a name that cannot be a setup file: " + rowText.substring (0, 200).quoted());
        Show ("Error", juce::translate ("The Cloud listed a setup name that cannot be a file name."), true);
        return false;
    }
    if (controller.GetCurrentSetupPath().isEmpty() || ! CloudSetupList::IsUsableSetupName (uploadName))
    {
        lastResult = kNameRefused;
        Show (kActionRequired, juce::translate ("Please save the setup to a file first, then save it to the Cloud."), true);
        return false;
    }

    // The copy never takes the place of a local setup (the open one or any
    // other of that name): it goes beside it under a name of its own.
    const auto nameTaken = [this] (const juce::String& candidate)
    {
        const auto folder = SetupFolder();
        // For the candidate "Hall" both Hall.kjv and _Hall count as taken. Links are tested
        // separately because exists() follows them, so a link whose target is missing would
        // otherwise look like a free name.
        for (const auto& f : { folder.getChildFile (candidate + ".kjv"), folder.getChildFile ("_" + candidate) })
            if (f.exists() || f.isSymbolicLink())
                return true;
        return false;
    };
    const bool localOfSameName = nameTaken (copyName);
    // The same test is passed on, so that the name chosen beside the original can be checked
    // against the folder too.
    const auto storeAs = localOfSameName ? CloudSetupList::CopyNameBeside (copyName, nameTaken) : copyName;

    // The copy has a result of its own, so the user can still be told about a kept copy when a
    // later step fails.
    juce::String result, copyResult;
    const bool finished = controller.GetUi().RunWithProgress ("Setup Replace", [&] (ControllerUi::Progress& progress)
    {
        if (copyLocally)
        {
            Busy (progress, juce::translate ("Copying ") + rowText + juce::translate (" from the Cloud..."));
            copyResult = CopyFromCloud (copyName, storeAs, progress);
            // A copy that was asked for but failed ends the run here, before anything is packed or
            // deleted from the account.
            if (copyResult != kSuccess)
            {
                result = copyResult;
                return;
            }
        }

        // The archive comes first: a setup that cannot be packed must not
        // cost the account the setup it was to replace.
        Busy (progress, "Compressing setup file...");
        SetupArchive().deleteFile();
        if (! controller.ZipSetup ("SetupDir"))
        {
            result = kCompressFailed;
            return;
        }

        const auto identity = controller.GetLoginState().GetIdentity();
        Busy (progress, "Deleting old setup from Cloud...");
        // The turning point: up to here the account is unchanged, and without a confirmed deletion
        // no upload is tried. Once the deletion is confirmed, a failed or cancelled upload leaves
        // the account without the old setup, hence the separate word kUploadFailedAfterDelete.
        if (account->DeleteCloudSetup (identity.userId, identity.loginId, cloudName) != CloudAccount::kSetupDeleted)
        {
            SetupArchive().deleteFile();
            result = kDeleteFailed;
            return;
        }

        Busy (progress, "Uploading setup file to Cloud...");
        const auto reply = account->UploadSetup (identity.userId, identity.loginId, uploadName, SetupArchive(), ContinueWhile (progress));
        Busy (progress, "Finalizing...");
        SetupArchive().deleteFile();
        result = reply == CloudAccount::kFileUploaded ? kSaved : kUploadFailedAfterDelete;
    });
    lastResult = result;

    // Begins with a line break so that it can be appended to any of the messages below; where it
    // may stand alone, trim() removes that break.
    juce::String copyNote;
    if (copyLocally && copyResult == kSuccess)
    {
        copyNote = "\r\n" + juce::translate ("A copy of the replaced setup was kept in the Setup Files folder as:") + " " + storeAs + ".kjv";
        if (localOfSameName)
            copyNote << "\r\n" << juce::translate ("The local setup of the same name was left as it was:") << " " << copyName << ".kjv";
    }

    // As in SaveToCloud, a finished upload outranks a cancel that came too late.
    if (result == kSaved)
    {
        Show ({}, juce::translate ("Setup file saved to the Kestrov Cloud.") + copyNote, false);
        return true;
    }
    juce::String deletedNote;
    // Filled only when the deletion went through and the upload did not, so the user learns that
    // the account now lacks that setup.
    if (result == kUploadFailedAfterDelete)
        deletedNote << juce::translate ("The setup was already deleted from the Cloud:") << " " << cloudName << ".kjv\r\n"
                    << juce::translate ("The open setup was not saved there. Choose Save to Cloud to try again.");
    if (! finished)
    {
        // What was done before the press stays told: a copy kept, a setup
        // already deleted from the account.
        ShowCancelled ("Setup Replace", (deletedNote + copyNote).trim());
        return false;
    }
    auto text = juce::translate ("Could not replace the setup file in the Cloud!");
    if (deletedNote.isNotEmpty())
        text << "\r\n" << deletedNote;
    Show ("Error", text + copyNote, true);
    return false;
}

// ---- support ----------------------------------------------------------------------------------

juce::String CloudOperations::SendSupportRequest (const juce::String& problemText, bool attachSetup, const juce::String& imagePath)
{
    namespace R = SupportRequestRules;
    // The mode decides which attachments are packed and uploaded, and it is also sent as the
    // request's "attachment" field, so upload and request agree.
    const auto mode = R::AttachmentMode (attachSetup, imagePath.isNotEmpty());
    const auto text = R::TrimProblemText (problemText);

    // The reason for a missing answer is carried out of the worker separately, because result
    // holds only the word kUploadFailed.
    juce::String result, uploadNoAnswer;
    const bool finished = controller.GetUi().RunWithProgress ("Get Support", [&] (ControllerUi::Progress& progress)
    {
        progress.SetProgress (0.0);
        progress.SetStatus ({});
        const auto identity = controller.GetLoginState().GetIdentity();
        // The packed setup goes however the request ends.
        struct RemovedAtEnd
        {
            juce::File file;
            // The destructor runs on the early returns as well as at the normal end, so no exit
            // from the worker has to remember the deletion.
            ~RemovedAtEnd() { file.deleteFile(); }
        };
        // Without a setup to attach it holds an empty File, whose deletion does nothing, so a
        // setup.zip this request did not make is left alone.
        const RemovedAtEnd packedSetup { R::AttachesSetup (mode) ? SetupArchive() : juce::File() };

        // Attachments go up before the request that refers to them. If packing or uploading fails,
        // the worker returns, and no request is sent without what it announces.
        if (mode != R::kDoNotAttach)
        {
            CloudAccount::Attachments attachments;
            attachments.mode = mode;
            if (R::AttachesSetup (mode))
            {
                Busy (progress, "Compressing setup file, please wait...");
                if (! controller.ZipSetup ("SetupDir"))
                {
                    result = kCompressFailed;
                    return;
                }
                attachments.setupArchive = SetupArchive();
            }
            if (R::AttachesImage (mode))
            {
                attachments.image = juce::File (imagePath);
                attachments.imageExtension = R::ImageExtension (imagePath);
                attachments.imageMimeType = R::ImageMimeType (attachments.imageExtension);
            }
            Busy (progress, "Uploading attachment(s) to Kestrov Cloud...");
            auto ending = CloudReply::Ending::complete;
            const auto reply = account->UploadAttachment (identity.userId, identity.loginId, attachments, &ending);
            // Besides the word, the log gets at most 500 characters of the reply. NoAnswerText
            // turns the way the exchange ended into a reason, left empty if there is none to give.
            if (reply != CloudAccount::kFileUploaded)
            {
                juce::Logger::writeToLog ("In CloudSupportThread.UploadAttachment(), response from server: " + reply.substring (0, 500));
                result = kUploadFailed;
                uploadNoAnswer = CloudAccount::NoAnswerText (ending);
                return;
            }
        }

        const auto location = account->GetUserLocation();

        // The loudspeakers as the published copy shows them: the worker
        // waits for no lock.
        std::vector<R::Loudspeaker> loudspeakers;
        // Held in a local so that the loudspeakers and the active group are read from the same
        // published copy, even if a newer one appears meanwhile.
        const auto view = controller.View();
        for (const auto& node : view->nodes)
            loudspeakers.push_back ({ node.model, (juce::int64) node.serial, node.descriptor, node.IsInGroup() });
        const auto* activeGroup = view->ActiveGroup();
        // Without an active group this is false, so "trimora_method" is then sent as "local".
        const bool cloudCalibrated = activeGroup != nullptr && activeGroup->cloudCalibrated;

        std::vector<std::pair<juce::String, juce::String>> fields {
            { "user_id", identity.userId },
            { "login_id", identity.loginId },
            { "setup_kjv", controller.GetSetupFileName() },
            { "email_address", identity.userEmail },
            { "message", text },
            { "attachment", mode },
            { "tqx_version", "4.1.0" },
            { "cloud_version", account->GetAddresses().cloudApiVersion },
            { "user_location", location },
            { "trimora_method", cloudCalibrated ? "cloud" : "local" },
            { "user_os", R::UserOsName() },
            { "devices_info", R::DevicesInfo (loudspeakers) },
        };
        // The image's file name is sent only when an image was uploaded; otherwise the field is
        // absent rather than empty.
        if (R::AttachesImage (mode))
            fields.emplace_back ("image_with_extension", R::ImageFileName (imagePath));

        Busy (progress, "Sending your support request, please wait...");
        result = account->SendRequest (fields);
    });
    lastResult = result;

    // A cancel counts only while the request is unsent: if kMessageSent arrived first, the user is
    // told it was sent. The cancel is tested ahead of the failure words, so a step that failed
    // because of it is not reported as an error.
    if (! finished && result != CloudAccount::kMessageSent)
        ShowCancelled ("Get Support");
    else if (result == kCompressFailed)
        Show ("Request Failed", juce::translate ("An error occurred while compressing attachment(s)!"), true);
    else if (result == kUploadFailed)
        Show ("Request Failed", juce::translate ("An exception occurred while uploading attachment(s) to the Cloud!")
                                    + (uploadNoAnswer.isEmpty() ? juce::String() : "\r\n" + juce::translate (uploadNoAnswer)),
              true);
    else if (result == CloudAccount::kMessageSent)
        Show ("Support Request Sent", juce::translate ("Kestrov support team will contact you through this email address:") + "\r\n"
                                          + controller.GetLoginState().GetIdentity().userEmail,
              false);
    else
        Show ("Request Failed", juce::translate ("An exception occurred in server while sending your request to Kestrov Support Team!"), true);
    return result;
}
