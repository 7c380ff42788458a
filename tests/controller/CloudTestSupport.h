#pragma once

#include "controller/cloud/CloudAddresses.h"
#include "controller/cloud/CloudService.h"
#include "sim/cloud/CloudStandIn.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

// The web stream counts time-outs in whole seconds: one second is the
// shortest wait a silent cloud can cost a test.
constexpr int kShortTimeoutMs = 1000;

// A cloud stand-in on a free loopback port, the program's cloud calls aimed
// at it, and the log lines written meanwhile.
class CloudFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (standIn.Start());
        cloud = std::make_unique<CloudService> (CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()));
    }

    static int CountLines (const LogCapture& capture, const juce::String& text)
    {
        int n = 0;
        for (auto& line : capture.Lines())
            n += line.contains (text) ? 1 : 0;
        return n;
    }

    static juce::String Joined (const LogCapture& capture)
    {
        return capture.Lines().joinIntoString ("\n");
    }

    CloudStandIn standIn;
    LogCapture log;
    std::unique_ptr<CloudService> cloud;
};
