// Every cloud window's worker against a misbehaving server, the user pressing
// Cancel while the request of one step is in flight: the worker ends, sends
// no request after the press, goes no further, leaves the local files as
// they were, and the user is told that it was cancelled. (How soon a request
// in flight is broken off is the connection's test and a benchmark's figure.)
#include "CloudAccountTestSupport.h"
#include "support/WaitFor.h"

namespace
{
// Runs each task on its own thread as a progress window does and presses
// Cancel once cancelNow says so; notes how many requests the server had
// received at the press. The worker is never killed: the wait below lasts
// until it returns.
class CancellingUi final : public ControllerUi
{
public:
    std::function<bool()> cancelNow;
    std::function<size_t()> requestsReceived;
    juce::StringArray messages;
    int presses = 0;
    size_t requestsAtPress = 0;
    int tasksAfterCancel = 0;

    void ShowMessage (const juce::String& title, const juce::String& text, Icon) override { messages.add (title + ": " + text); }
    bool AskYesNo (const juce::String&, const juce::String&) override { return false; }
    void CloseAllWindows() override {}

    bool RunWithProgress (const juce::String&, Task task) override
    {
        if (presses > 0)
            ++tasksAfterCancel;

        struct Worker final : public juce::Thread, public Progress
        {
            explicit Worker (Task& t) : juce::Thread ("cancelled worker"), task (t) {}
            void run() override { task (*this); }
            void SetProgress (double) override {}
            void SetStatus (const juce::String&) override {}
            bool ShouldExit() const override { return threadShouldExit(); }
            Task& task;
        };

        Worker worker (task);
        worker.startThread();
        bool pressed = false;
        EXPECT_TRUE (WaitUntilTrue ([&]
        {
            if (! pressed && cancelNow != nullptr && cancelNow())
            {
                pressed = true;
                ++presses;
                requestsAtPress = requestsReceived != nullptr ? requestsReceived() : 0;
                worker.signalThreadShouldExit();
            }
            return ! worker.isThreadRunning();
        }, "the worker to end")) << "the request in flight was broken off";
        worker.waitForThreadToExit (-1);
        return ! pressed;
    }
};

enum class Fault
{
    silent,
    trickling,
    held,
    refused
};

const char* NameOf (Fault f)
{
    switch (f)
    {
        case Fault::silent: return "silent";
        case Fault::trickling: return "trickling";
        case Fault::held: return "held";
        case Fault::refused: return "refused";
    }
    return "";
}

class CloudCancel;

struct Operation
{
    const char* name;
    std::vector<const char*> steps;   // the scripts the operation calls, in order
    std::function<void (CloudCancel&)> prepare;
    std::function<void (CloudCancel&)> run;
    const char* successText;          // what the user must not read after a cancel
};

struct CancelCase
{
    const Operation* operation;
    int step;
    Fault fault;
};

// What the user reads after pressing Cancel while a request ran, whatever
// the operation: that it was cancelled, never that something failed.
bool TellsCancelled (const juce::String& message)
{
    return message.contains (CloudAccount::kLoginStopped) || message.contains (CloudAccount::kRequestCancelled);
}

bool TellsOfAFailure (const juce::String& message)
{
    for (auto* word : { "error", "failed", "could not", "cannot", "exception" })
        if (message.containsIgnoreCase (word))
            return true;
    return false;
}

// Caps every call's own time-out: a worker that waits its request out
// still ends, and the test reports it.
constexpr int kDeadlineMs = 20000;

class CloudCancel : public CloudAccountFixture, public ::testing::WithParamInterface<CancelCase>
{
public:
    void SetUp() override
    {
        CloudAccountFixture::SetUp();
        auto account = std::make_unique<CloudAccount> (sim->GetCloud()->GetAddresses(), juce::String (standIn.GetBaseUrl()) + "json/");
        account->SetTimeoutLimitMs (kDeadlineMs);
        operations = std::make_unique<CloudOperations> (*sim, std::move (account));
    }

    void LoggedInWithSetup()
    {
        LogIn();
        const auto setup = SaveOpenSetup ("Studio", "local result");
        standIn.AddStoredSetup (kUserId, "Studio", CloudArchiveOf ("Studio", setup, "cloud result"));
    }

    void FullAccount()
    {
        LoggedInWithSetup();
        standIn.AddStoredSetup (kUserId, "Cloud A", MakeArchive ({ { "Cloud A.kjv", "a" } }));
        standIn.AddStoredSetup (kUserId, "Cloud B", MakeArchive ({ { "Cloud B.kjv", "b" } }));
    }

    CancellingUi cancelling;
};

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> table {
        { "login", { "userlogin.php", "getuserlogininfo.php" },
          [] (CloudCancel&) {},
          [] (CloudCancel& t) { EXPECT_EQ (t.operations->LogIn (CloudCancel::kEmail, CloudCancel::kPassword, true),
                                           CloudOperations::LoginOutcome::cancelled); },
          "Logged in" },
        { "logoutLookUp", { "DbInsertUser_nonlogged.php" },
          [] (CloudCancel& t) { t.LogIn(); },
          [] (CloudCancel& t)
          {
              t.operations->LogOut();
              EXPECT_FALSE (t.sim->GetLoginState().IsLoggedIn()) << "a cancelled look-up still leaves the user logged out";
          },
          "" },
        { "setupList", { "setupOpen.php" },
          [] (CloudCancel& t) { t.LoggedInWithSetup(); },
          [] (CloudCancel& t) { t.operations->PrepareOpen(); },
          "" },
        { "download", { "setupDownload.php" },
          [] (CloudCancel& t) { t.LoggedInWithSetup(); },
          [] (CloudCancel& t) { EXPECT_FALSE (OpenFromCloudAndWait (*t.operations, "Studio.kjv")); },
          "downloaded" },
        { "spaceCheckAndUpload", { "checkuserspace.php", "setupUpload.php" },
          [] (CloudCancel& t) { t.LoggedInWithSetup(); },
          [] (CloudCancel& t) { t.operations->PrepareSave(); },
          "Setup file saved" },
        { "replaceKeepingACopy", { "setupDownload.php" },
          [] (CloudCancel& t) { t.FullAccount(); },
          [] (CloudCancel& t) { EXPECT_FALSE (t.operations->ReplaceInCloud ("Cloud B.kjv", true)); },
          "Setup file saved" },
        { "replace", { "deletesetup.php", "setupUpload.php" },
          [] (CloudCancel& t) { t.FullAccount(); },
          [] (CloudCancel& t) { EXPECT_FALSE (t.operations->ReplaceInCloud ("Cloud B.kjv", false)); },
          "Setup file saved" },
        { "support", { "attachmentUpload.php", "json/", "SendRequest.php" },
          [] (CloudCancel& t) { t.LoggedInWithSetup(); },
          [] (CloudCancel& t) { t.operations->SendSupportRequest ("The subwoofer hums.", true, {}); },
          "Support Request Sent" },
    };
    return table;
}

TEST_P (CloudCancel, TheWorkerBreaksOffEndsAndChangesNothingLocal)
{
    const auto& c = GetParam();
    const auto& op = *c.operation;
    op.prepare (*this);
    const auto script = std::string (op.steps[(size_t) c.step]);
    const auto localBefore = Snapshot (SetupDir());
    const auto loginIdBefore = sim.settings.getValue ("LoginID");
    const auto requestsBefore = standIn.GetRequests (script).size();

    switch (c.fault)
    {
        case Fault::silent: standIn.SetScriptBehaviour (script, CloudStandIn::Behaviour::silent, 0); break;
        case Fault::trickling: standIn.SetScriptBehaviour (script, CloudStandIn::Behaviour::trickling, 1000); break;
        case Fault::held: standIn.SetScriptBehaviour (script, CloudStandIn::Behaviour::slow, 4 * kStateDeadlineMs); break;
        case Fault::refused: standIn.SetBehaviour (CloudStandIn::Behaviour::refusing); break;
    }
    // Cancel once the step's request reached the server; a refused one never
    // does, so there the user cancels as soon as the window shows.
    if (c.fault == Fault::refused)
        cancelling.cancelNow = [] { return true; };
    else
        cancelling.cancelNow = [this, script, requestsBefore] { return standIn.GetRequests (script).size() > requestsBefore; };

    cancelling.requestsReceived = [this] { return standIn.GetRequests().size(); };
    sim->SetUi (&cancelling);
    op.run (*this);
    const auto requestsAtTheEnd = standIn.GetRequests().size();
    sim->SetUi (&ui);
    standIn.ClearScriptReplies();
    standIn.SetBehaviour (CloudStandIn::Behaviour::answering);

    // A refused request may have failed before the press; every other
    // step's request was in flight when it came.
    if (c.fault != Fault::refused)
    {
        ASSERT_EQ (cancelling.presses, 1) << "the step's request was made and cancelled";
        EXPECT_EQ (requestsAtTheEnd, cancelling.requestsAtPress) << "no request after the cancel";
    }
    EXPECT_EQ (cancelling.tasksAfterCancel, 0) << "a cancelled operation goes no further";
    // The setup left is written behind the window before the cloud is asked
    // (the same bytes): read the folder once that write is over.
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (Snapshot (SetupDir()), localBefore) << "nothing local written or replaced";
    if (juce::String (op.name) != "logoutLookUp")
    {
        EXPECT_EQ (sim.settings.getValue ("LoginID"), loginIdBefore);
    }
    ASSERT_FALSE (cancelling.messages.isEmpty()) << "the user reads what happened";
    // The log-out is done before its look-up; a refused request may have
    // failed before the press came.
    if (cancelling.presses > 0 && juce::String (op.name) != "logoutLookUp")
    {
        const auto all = cancelling.messages.joinIntoString ("\n");
        EXPECT_TRUE (TellsCancelled (cancelling.messages[cancelling.messages.size() - 1])) << all;
        for (auto& message : cancelling.messages)
            EXPECT_FALSE (TellsOfAFailure (message)) << all;
    }
    if (juce::String (op.successText).isNotEmpty())
    {
        EXPECT_FALSE (cancelling.messages.joinIntoString ("\n").contains (op.successText)) << cancelling.messages.joinIntoString ("\n");
    }
}

std::vector<CancelCase> AllCases()
{
    std::vector<CancelCase> cases;
    for (auto& op : Operations())
    {
        for (int step = 0; step < (int) op.steps.size(); ++step)
            for (auto fault : { Fault::silent, Fault::trickling, Fault::held })
                cases.push_back ({ &op, step, fault });
        cases.push_back ({ &op, 0, Fault::refused });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Table, CloudCancel, ::testing::ValuesIn (AllCases()), [] (const auto& info)
{
    const auto& c = info.param;
    auto step = juce::String (c.operation->steps[(size_t) c.step]).upToFirstOccurrenceOf (".", false, false).retainCharacters (
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return std::string (c.operation->name) + "_" + step.toStdString() + "_" + NameOf (c.fault);
});
}
