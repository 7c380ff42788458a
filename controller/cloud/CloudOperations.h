#pragma once

#include "CloudAccount.h"
#include "controller/core/ControllerUi.h"

#include <functional>
#include <memory>

class WindowDoor;

// What the cloud pages and the menu do with the user's account: log in and
// out, open a setup from the cloud, save the open setup there or replace
// one of the account's setups with it, and send a support request. The long
// steps run on the worker of a progress window (through the controller's
// ControllerUi, which also shows every message), so all of it runs headless.
//
// Nothing local is lost on the way: a download takes the place of the local
// setup only when it answered with a complete, valid archive holding the
// setup file; a cloud setup is deleted only once the archive that replaces
// it is made.
class CloudOperations
{
public:
    // Result words of the open and replace steps.
    static constexpr const char* kSuccess = "Success";
    static constexpr const char* kDownloadFailed = "DownloadFailed";
    static constexpr const char* kUnzipFailed = "UnzipFailed";
    static constexpr const char* kNameRefused = "NameRefused";
    static constexpr const char* kSaved = "success";
    static constexpr const char* kCompressFailed = "CompressFailed";
    static constexpr const char* kUploadFailed = "UploadFailed";
    static constexpr const char* kDeleteFailed = "DeleteFailed";
    static constexpr const char* kUploadFailedAfterDelete = "UploadFailedAfterDelete";

    explicit CloudOperations (WindowDoor& controller);
    CloudOperations (WindowDoor& controller, std::unique_ptr<CloudAccount> account);
    ~CloudOperations();

    CloudAccount& GetAccount() noexcept { return *account; }

    // ---- login ----------------------------------------------------------------------------

    // The "Error" text for the trimmed input; empty when it may be sent.
    static juce::String LoginInputError (const juce::String& email, const juce::String& password);

    enum class LoginOutcome
    {
        refused,     // empty input; nothing sent
        failed,      // the service refused or did not answer
        noUserData,  // logged in, but the user data did not come
        cancelled,   // the user cancelled; the account is as it was
        loggedIn
    };
    // Logs in, reloads the user data and shows the outcome. keepLoggedIn
    // false: the login ends with the program.
    LoginOutcome LogIn (const juce::String& email, const juce::String& password, bool keepLoggedIn);
    // Forgets the login and reloads the user data; shows the outcome.
    bool LogOut();

    // ---- the menu's checks ----------------------------------------------------------------

    enum class MenuStep
    {
        notLoggedIn,    // "Action Required" was shown: show the login page
        noConnection,   // an error box was shown
        nothing,        // nothing more to do (a message was shown, or the reply was unknown)
        showList,       // Open: show the list page
        save,           // Save: the account has room, the save ran (see LastResult)
        showReplace     // Save: the account is full, show the replace page
    };
    // File > Open from Cloud before the page: pop-ups closed, the open
    // setup written, the login and the list checked.
    MenuStep PrepareOpen();
    // File > Save to Cloud: pop-ups closed, the login checked, a setup never
    // saved refused, the space checked; with room the save runs at once.
    MenuStep PrepareSave();
    // Help > Get Support: true when the user is logged in, else
    // "Action Required" is shown.
    bool PrepareSupport();

    // The account's setup list, as the service answered it (empty without
    // an answer).
    juce::String FetchSetupList();

    // ---- setups -----------------------------------------------------------------------------

    // Downloads the row's setup (on a worker behind a progress window), then
    // asks the bus side to open it as File > Open opens a file
    // (RequestOpenSetup): what the user asked before goes
    // out first and the setup left is written, then the download takes the
    // place of the local setup of that name and is opened. onDone (opened)
    // on the message thread; false, with the user told why, when nothing was
    // opened. The page may be gone by then: onDone outlives it.
    void OpenFromCloud (const juce::String& rowText, std::function<void (bool opened)> onDone = {});
    // Saves the open setup in the account. True on success.
    bool SaveToCloud();
    // Replaces the row's setup in the account by the open setup, first
    // keeping a local copy when asked. True on success.
    bool ReplaceInCloud (const juce::String& rowText, bool copyLocally);

    // ---- support --------------------------------------------------------------------------

    // Sends the request ("MessageSent" on success) and shows the outcome.
    // imagePath is empty without a picture.
    juce::String SendSupportRequest (const juce::String& problemText, bool attachSetup, const juce::String& imagePath);

    // The result word of the last open, save, replace or support run.
    const juce::String& GetLastResult() const noexcept { return lastResult; }

    // The account's setup list as PrepareOpen, or PrepareSave for a full
    // account, fetched it (empty otherwise): the page shows it without asking
    // the server again.
    const juce::String& GetFetchedList() const noexcept { return fetchedList; }

private:
    // Downloads and unpacks the setup into the setup folder as storeAsName;
    // one of kSuccess, kDownloadFailed, kUnzipFailed.
    juce::String CopyFromCloud (const juce::String& name, const juce::String& storeAsName, ControllerUi::Progress& progress);
    // Downloads the setup's archive to archive; kSuccess or kDownloadFailed.
    juce::String Download (const juce::String& name, const juce::File& archive, ControllerUi::Progress& progress);
    juce::File SetupFolder() const;
    juce::File SetupArchive() const;
    void Show (const juce::String& title, const juce::String& text, bool warning);
    // Runs one web exchange on a worker behind a progress window, so that a
    // slow or silent server never stops the program's window answering.
    // False when the user cancelled the exchange.
    bool OnWorker (const juce::String& status, const std::function<void()>& exchange);
    LoginOutcome LoginCancelled();
    // Tells the user the request they cancelled was stopped (not that it failed).
    void ShowCancelled (const juce::String& title, const juce::String& more = {});

    WindowDoor& controller;
    std::unique_ptr<CloudAccount> account;
    juce::String lastResult;
    juce::String fetchedList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudOperations)
};
