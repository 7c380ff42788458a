#include "ui/main/KeypadKeys.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <vector>

// What the framework on X reports for a keypad digit, with NumLock on (the
// plain digit) and off (a cursor or paging key), goes back to the keypad key
// when the key press came from the keypad; the same codes from the main keys
// stay what they are.
TEST (KeypadKeys, RestoresTheKeypadKeyTheFrameworkTranslated)
{
    using KP = juce::KeyPress;
    struct Case
    {
        int reported;
        int keypadDigit;   // 0: the press came from another key
        int expected;
    };
    const Case cases[] = {
        { '1', 1, KP::numberPad1 },  { '5', 5, KP::numberPad5 },        { '9', 9, KP::numberPad9 },
        { KP::endKey, 1, KP::numberPad1 },  { KP::downKey, 2, KP::numberPad2 }, { KP::pageDownKey, 3, KP::numberPad3 },
        { KP::leftKey, 4, KP::numberPad4 }, { KP::rightKey, 6, KP::numberPad6 }, { KP::homeKey, 7, KP::numberPad7 },
        { KP::upKey, 8, KP::numberPad8 },   { KP::pageUpKey, 9, KP::numberPad9 },
        // From the main keys: untouched.
        { '1', 0, '1' },  { KP::downKey, 0, KP::downKey },  { KP::spaceKey, 0, KP::spaceKey },
        // A keypad digit that does not match the reported key (a stale report) changes nothing.
        { '2', 1, '2' },  { KP::upKey, 2, KP::upKey },  { KP::spaceKey, 5, KP::spaceKey },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KeypadKeys::Restore (KP (c.reported), c.keypadDigit).getKeyCode(), c.expected)
            << c.reported << " from keypad " << c.keypadDigit;
}

TEST (KeypadKeys, KeypadTwoActivatesGroupTwoAndNeverLowersTheVolume)
{
    // The shortcut mappings as the program registers them, fed through the
    // page's listener: keypad 2 with NumLock off arrives as cursor down.
    struct Recorder : juce::ApplicationCommandTarget
    {
        std::vector<int> performed;
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (2, 4, 7); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("c" + juce::String (id), {}, "Button", 0);
            info.addDefaultKeypress (id == 2 ? juce::KeyPress::upKey : id == 4 ? juce::KeyPress::downKey
                                                                              : juce::KeyPress::numberPad2, {});
        }
        bool perform (const InvocationInfo& info) override
        {
            performed.push_back (info.commandID);
            return true;
        }
    } target;
    juce::ApplicationCommandManager commands;
    commands.setFirstCommandTarget (&target);
    commands.registerAllCommandsForTarget (&target);

    int keypadDigit = 0;
    KeypadKeys keys (*commands.getKeyMappings(), [&keypadDigit] { return keypadDigit; });
    juce::Component page;

    keypadDigit = 2;
    keys.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &page);   // NumLock off
    keys.keyPressed (juce::KeyPress ('2'), &page);                       // NumLock on
    keypadDigit = 0;
    keys.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &page);   // the cursor key itself
    EXPECT_TRUE (PumpUntilTrue ([&] { return target.performed.size() >= 3; }, "three commands"));
    RunPostedMessages();

    EXPECT_EQ (target.performed, (std::vector<int> { 7, 7, 4 }));
}
