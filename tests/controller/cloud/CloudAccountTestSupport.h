#pragma once

#include "controller/ControllerTestSupport.h"
#include "controller/CloudTestSupport.h"

#include "controller/cloud/CloudOperations.h"
#include "controller/cloud/CloudSetupArchive.h"

#include "support/WaitFor.h"

#include <map>
#include <memory>
#include <optional>

// A controller on the simulated network whose cloud is a stand-in with the
// demo account (user 1001, login id demo-login-0001, e-mail
// demo.engineer@example.com, password demo-password), and the cloud
// operations aimed at both, their messages recorded.
// Open from Cloud as the page asks it: the download on a worker, then the
// setup opened on the bus side; the test waits for the answer as the page
// does, with the message loop running.
inline bool OpenFromCloudAndWait (CloudOperations& operations, const juce::String& row)
{
    auto opened = std::make_shared<std::optional<bool>>();
    operations.OpenFromCloud (row, [opened] (bool o) { *opened = o; });
    EXPECT_TRUE (PumpUntilTrue ([opened] { return opened->has_value(); }, "Open from Cloud answered"));
    return opened->value_or (false);
}

class CloudAccountFixture : public ::testing::Test
{
public:
    static constexpr const char* kEmail = "demo.engineer@example.com";
    static constexpr const char* kPassword = "demo-password";
    static constexpr const char* kLoginId = "demo-login-0001";
    static constexpr const char* kUserId = "1001";

    void SetUp() override
    {
        standIn.AddUser (kLoginId, { kUserId, "Demo Engineer", kEmail, "", "" });
        standIn.AddCommunityAccount (kEmail, kPassword, kLoginId);
        ASSERT_TRUE (standIn.Start());
        sim.settings.setValue (CloudAddresses::kBaseUrlSettingKey, juce::String (standIn.GetBaseUrl()));
        sim->SetUi (&ui);
        sim->SetCloudUrls();
        auto account = std::make_unique<CloudAccount> (sim->GetCloud()->GetAddresses(), juce::String (standIn.GetBaseUrl()) + "json/");
        account->SetTimeoutLimitMs (kShortTimeoutMs);
        operations = std::make_unique<CloudOperations> (*sim, std::move (account));
    }

    void LogIn()
    {
        sim.settings.setValue (LoginState::kLoginIdKey, kLoginId);
        sim->LoadUserData();
        ASSERT_TRUE (sim->GetLoginState().IsLoggedIn());
    }

    juce::File SetupDir() { return sim->GetFolders().GetSetupFilesDir(); }

    // The open setup saved as "<name>.kjv" in the Setup Files folder, with a
    // data folder holding one group's result file.
    juce::File SaveOpenSetup (const juce::String& name, const juce::String& resultText = "local result")
    {
        const auto file = SetupDir().getChildFile (name + ".kjv");
        EXPECT_TRUE (sim->WriteSetup (file.getFullPathName(), false));
        const auto result = SetupDir().getChildFile ("_" + name + "/Group 1/result.txt");
        result.getParentDirectory().createDirectory();
        result.replaceWithText (resultText);
        return file;
    }

    // A ZIP archive with the given entries (name -> content), stored.
    static std::string MakeArchive (const std::vector<std::pair<juce::String, std::string>>& entries)
    {
        juce::ZipFile::Builder builder;
        for (auto& e : entries)
            builder.addEntry (new juce::MemoryInputStream (e.second.data(), e.second.size(), true), 0, e.first, juce::Time::getCurrentTime());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    // A valid cloud archive of setup "name": its setup file (the text of a
    // saved setup) and a result file in its data folder.
    std::string CloudArchiveOf (const juce::String& name, const juce::File& setupFile, const std::string& resultText)
    {
        juce::MemoryBlock setupBytes;
        setupFile.loadFileAsData (setupBytes);
        return MakeArchive ({ { name + ".kjv", setupBytes.toString().toStdString() },
                              { "_" + name + "/Group 1/result.txt", resultText },
                              { "tqx4.log", "log of the other computer\n" } });
    }

    static std::string Read (const juce::File& f)
    {
        const auto bytes = TempFolder::ReadBytes (f);
        return std::string (bytes.begin(), bytes.end());
    }

    // Every file below the folder (relative path -> content), hidden files included.
    static std::map<std::string, std::string> Snapshot (const juce::File& folder)
    {
        std::map<std::string, std::string> files;
        for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
            files[f.getRelativePathFrom (folder).toStdString()] = Read (f);
        return files;
    }

    CloudStandIn standIn;
    LogCapture log;
    SimController sim;
    RecordingUi ui;
    std::unique_ptr<CloudOperations> operations;
};
