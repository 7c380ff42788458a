#include "controller/cloud/CloudAddresses.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

TEST (CloudAddresses, EveryServiceHangsOffTheRootAndTheApiVersion)
{
    const auto a = CloudAddresses::FromBaseUrl ("https://cloud.example.com/");

    EXPECT_EQ (a.cloudApiVersion, "1.2");
    EXPECT_EQ (a.cloudBaseUrl, "https://cloud.example.com/");
    EXPECT_EQ (a.cloudServicesUrl, "https://cloud.example.com/KestrovCloud/CloudServices/1.2/");
    EXPECT_EQ (a.cloudTrimoraUrl, "https://cloud.example.com/KestrovCloud/CloudServices/1.2/CloudTrimora/");
    EXPECT_EQ (a.backupServiceUrl, "https://cloud.example.com/KestrovCloud/CloudServices/1.2/BackupService/");
    EXPECT_EQ (a.supportServiceUrl, "https://cloud.example.com/KestrovCloud/CloudServices/1.2/SupportService/");
    EXPECT_EQ (a.loginServiceUrl, "https://cloud.example.com/KestrovCloud/CloudServices/1.2/Login/");
    EXPECT_EQ (a.communityLoginUrl, "https://cloud.example.com/KestrovCloud/CloudServices/1.2/Login/kestrovcommunity/");
}

TEST (CloudAddresses, RootWithoutClosingSlashGetsOne)
{
    EXPECT_EQ (CloudAddresses::FromBaseUrl ("http://127.0.0.1:8080").cloudTrimoraUrl,
               "http://127.0.0.1:8080/KestrovCloud/CloudServices/1.2/CloudTrimora/");
}

TEST (CloudAddresses, ProductionRootIsASecuredAddress)
{
    const juce::String production = CloudAddresses::kProductionBaseUrl;
    EXPECT_TRUE (production.startsWith ("https://"));
    EXPECT_TRUE (production.endsWithChar ('/'));
}

struct RootCase
{
    const char* environment;
    const char* setting;
    const char* expected;   // null: the production root
    bool logsRefusal;
};

class CloudRootChoice : public ::testing::TestWithParam<RootCase> {};

TEST_P (CloudRootChoice, EnvironmentBeforeSettingBeforeProduction)
{
    LogCapture log;
    const auto& c = GetParam();

    const auto root = CloudAddresses::ResolveBaseUrl (c.environment, c.setting);

    EXPECT_EQ (root, c.expected != nullptr ? juce::String (c.expected) : juce::String (CloudAddresses::kProductionBaseUrl));
    EXPECT_EQ (log.Contains ("Ignoring the cloud address"), c.logsRefusal);
}

INSTANTIATE_TEST_SUITE_P (Sources, CloudRootChoice, ::testing::Values (
    RootCase { "", "", nullptr, false },
    RootCase { "http://127.0.0.1:4000/", "", "http://127.0.0.1:4000/", false },
    RootCase { "", "http://127.0.0.1:5000", "http://127.0.0.1:5000/", false },
    RootCase { "http://127.0.0.1:4000/", "http://127.0.0.1:5000/", "http://127.0.0.1:4000/", false },
    RootCase { "  https://staging.example.com/base/ ", "", "https://staging.example.com/base/", false },
    RootCase { "ftp://example.com/", "", nullptr, true },
    RootCase { "127.0.0.1:4000", "http://127.0.0.1:5000/", "http://127.0.0.1:5000/", true },
    RootCase { "http://", "", nullptr, true },
    RootCase { "http://h/?x=1", "", nullptr, true }));

// Sets an environment variable for the test's duration.
struct ScopedEnvironment
{
    ScopedEnvironment (const char* n, const char* value) : name (n)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};

TEST (CloudAddresses, RootComesFromTheSettingsKeyOrTheEnvironment)
{
    juce::PropertySet settings;
    settings.setValue (CloudAddresses::kBaseUrlSettingKey, "http://127.0.0.1:6000/");

    {
        ScopedEnvironment none (CloudAddresses::kBaseUrlEnvironmentVariable, nullptr);
        EXPECT_EQ (CloudAddresses::ResolveBaseUrl (&settings), "http://127.0.0.1:6000/");
        EXPECT_EQ (CloudAddresses::ResolveBaseUrl (nullptr), CloudAddresses::kProductionBaseUrl);
    }
    {
        ScopedEnvironment set (CloudAddresses::kBaseUrlEnvironmentVariable, "http://127.0.0.1:7000/");
        EXPECT_EQ (CloudAddresses::ResolveBaseUrl (&settings), "http://127.0.0.1:7000/");
    }
}
