#pragma once

#include <juce_core/juce_core.h>

// Makes the message loop look at its quit flag once more. On Linux the
// framework's loop looks at that flag only after a round in which it handed
// something out, and a modal box run inside a message (the question before
// quitting) leaves that round counted as empty: a quit asked for right after
// such a box would wait for the next key or pointer move. Wake gives the
// loop an event of its own to hand out, and nothing else. Message thread.
class MessageLoopWakeUp
{
public:
    MessageLoopWakeUp();
    ~MessageLoopWakeUp();

    void Wake();

private:
    int pipeEnds[2] = { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageLoopWakeUp)
};
