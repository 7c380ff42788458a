// A started program: what it writes on either stream is read whole from
// its one pipe, it reads nothing, a kill ends it and it is reaped, and a
// program that cannot be started leaves nothing behind.
#include "controller/calibration/SpawnedProgram.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string ReadAll (SpawnedProgram& program)
{
    std::string all;
    char buffer[256];
    for (int n; (n = program.ReadOutput (buffer, (int) sizeof (buffer))) > 0;)
        all.append (buffer, (size_t) n);
    return all;
}

TEST (SpawnedProgram, BothStreamsComeOnThePipeAndTheEndedProgramIsReaped)
{
    SpawnedProgram program;
    // cat reads the empty input and ends; both streams follow in order.
    ASSERT_TRUE (program.Start ({ "/bin/sh", "-c", "cat; echo out; echo err >&2; echo \"$0 $1\"", "two", "words" }));
    EXPECT_EQ (ReadAll (program), "out\nerr\ntwo words\n");
    EXPECT_TRUE (program.WaitForEnd (kStateDeadlineMs));
    EXPECT_FALSE (program.IsRunning());
    program.Kill();   // reaped: nothing to reach
    EXPECT_FALSE (program.Start ({ "/bin/true" })) << "one program per object";
}

TEST (SpawnedProgram, AKillEndsARunningProgramAndClosesItsOutput)
{
    SpawnedProgram program;
    ASSERT_TRUE (program.Start ({ "/bin/sh", "-c", "echo started; exec sleep 60" }));
    char buffer[16];
    ASSERT_GT (program.ReadOutput (buffer, (int) sizeof (buffer)), 0);
    EXPECT_TRUE (program.IsRunning());
    program.Kill();
    EXPECT_EQ (program.ReadOutput (buffer, (int) sizeof (buffer)), 0);
    EXPECT_TRUE (program.WaitForEnd (kStateDeadlineMs));
    EXPECT_FALSE (program.IsRunning());
}

TEST (SpawnedProgram, AProgramThatCannotStartIsRefused)
{
    for (const auto& command : { juce::StringArray { "/nonexistent/program" }, juce::StringArray {} })
    {
        SpawnedProgram program;
        EXPECT_FALSE (program.Start (command)) << command.joinIntoString (" ");
        EXPECT_FALSE (program.IsRunning());
        EXPECT_FALSE (program.WaitForEnd (0));
        char buffer[4];
        EXPECT_EQ (program.ReadOutput (buffer, (int) sizeof (buffer)), -1);
    }
}
}
