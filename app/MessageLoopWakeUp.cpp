/*
 * Wakes the message loop through a pipe: Wake writes a byte, and the callback registered on the
 * read end drains it.
 */
#include "MessageLoopWakeUp.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <unistd.h>

MessageLoopWakeUp::MessageLoopWakeUp()
{
    // Non-blocking, so the drain loop ends at an empty pipe and Wake cannot hang on a full one.
    if (pipe2 (pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        juce::Logger::writeToLog ("The message loop's wake-up pipe could not be made");
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [] (int fd)
    {
        char drained[16];
        while (read (fd, drained, sizeof (drained)) > 0)
        {
        }
    });
}

MessageLoopWakeUp::~MessageLoopWakeUp()
{
    if (pipeEnds[0] < 0)
        return;
    // Unregistered before closing, so the loop never polls a closed descriptor.
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    close (pipeEnds[0]);
    close (pipeEnds[1]);
}

void MessageLoopWakeUp::Wake()
{
    if (pipeEnds[1] < 0)
        return;
    const char byte = 1;
    [[maybe_unused]] const auto written = write (pipeEnds[1], &byte, 1);
}
