// The running program hears of a second start through the port it notes in
// the settings folder; a second start finds no program when there is none,
// or only a dead one.

#include "app/SingleInstance.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

constexpr const char* kApp = "TQXv4";
constexpr int kShortWaitMs = 300;

void Pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

TEST (SingleInstance, SecondStartReachesTheRunningProgramOnceEachTime)
{
    TempFolder profile;
    int starts = 0;
    SingleInstance running (kApp, profile.folder, [&starts] { ++starts; });
    ASSERT_TRUE (running.IsFirst());
    ASSERT_GT (running.GetPort(), 0);
    EXPECT_EQ (SingleInstance::PortFile (kApp, profile.folder).loadFileAsString(), juce::String (running.GetPort()));

    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_TRUE (SingleInstance::NotifyRunningInstance (kApp, profile.folder, 5000)) << i;
        Pump (50);
        EXPECT_EQ (starts, i);
    }
}

TEST (SingleInstance, TheRunningProgramTakesItsPortNoteAlongWhenItEnds)
{
    TempFolder profile;
    const auto portFile = SingleInstance::PortFile (kApp, profile.folder);
    {
        SingleInstance running (kApp, profile.folder, {});
        ASSERT_TRUE (portFile.existsAsFile());
    }
    EXPECT_FALSE (portFile.existsAsFile());
}

TEST (SingleInstance, NoProgramToReach)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& portFile)> prepare;
    };
    const Case cases[] = {
        { "no note", [] (const juce::File&) {} },
        { "note of a program that has ended", [] (const juce::File& f)
          {
              // A port that was free a moment ago and is closed now.
              juce::StreamingSocket s;
              ASSERT_TRUE (s.createListener (0, SingleInstance::kHost));
              const int port = s.getBoundPort();
              s.close();
              f.replaceWithText (juce::String (port));
          } },
        { "note that is no number", [] (const juce::File& f) { f.replaceWithText ("garbage\n"); } },
        { "empty note", [] (const juce::File& f) { f.replaceWithText (""); } },
    };
    for (const auto& c : cases)
    {
        TempFolder profile;
        c.prepare (SingleInstance::PortFile (kApp, profile.folder));
        EXPECT_FALSE (SingleInstance::NotifyRunningInstance (kApp, profile.folder, kShortWaitMs)) << c.name;
    }
}

TEST (SingleInstance, ProgramsOfOtherProfilesAreNotDisturbed)
{
    TempFolder mine, other;
    int myStarts = 0, otherStarts = 0;
    SingleInstance myProgram (kApp, mine.folder, [&] { ++myStarts; });
    SingleInstance otherProgram (kApp, other.folder, [&] { ++otherStarts; });

    EXPECT_NE (SingleInstance::LockName (kApp, mine.folder), SingleInstance::LockName (kApp, other.folder));
    EXPECT_TRUE (SingleInstance::NotifyRunningInstance (kApp, other.folder, 5000));
    Pump (50);
    EXPECT_EQ (myStarts, 0);
    EXPECT_EQ (otherStarts, 1);
}

// Something else on the port that is not a second start of the program.
TEST (SingleInstance, OtherMessagesAreIgnored)
{
    TempFolder profile;
    int starts = 0;
    SingleInstance running (kApp, profile.folder, [&starts] { ++starts; });

    struct Stranger final : juce::InterprocessConnection
    {
        Stranger() : juce::InterprocessConnection (false, SingleInstance::kMagic) {}
        ~Stranger() override { disconnect(); }
        void connectionMade() override {}
        void connectionLost() override {}
        void messageReceived (const juce::MemoryBlock&) override { answered = true; }
        std::atomic<bool> answered { false };
    };
    Stranger stranger;
    ASSERT_TRUE (stranger.connectToSocket (SingleInstance::kHost, running.GetPort(), 1000));
    const juce::String text ("Quit");
    ASSERT_TRUE (stranger.sendMessage (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())));

    // A raw connection that does not speak the protocol at all.
    juce::StreamingSocket raw;
    ASSERT_TRUE (raw.connect (SingleInstance::kHost, running.GetPort(), 1000));
    raw.write ("GET / HTTP/1.0\r\n\r\n", 18);

    Pump (200);
    EXPECT_EQ (starts, 0);
    EXPECT_FALSE (stranger.answered);
}

}
