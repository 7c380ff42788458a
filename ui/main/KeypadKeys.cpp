/*
 * Turns a key press from the numeric keypad back into the keypad key before the wrapped listener
 * sees it. keyPressed asks the callback for the digit, Restore decides whether the press fits that
 * digit, and the result goes on to the mappings; key state changes pass through untouched.
 */
#include "KeypadKeys.h"

namespace
{
// What the framework reports for keypad 1 to 9 with NumLock off.
int NavigationKeyOf (int keypadDigit)
{
    switch (keypadDigit)
    {
        case 1: return juce::KeyPress::endKey;
        case 2: return juce::KeyPress::downKey;
        case 3: return juce::KeyPress::pageDownKey;
        case 4: return juce::KeyPress::leftKey;
        case 6: return juce::KeyPress::rightKey;
        case 7: return juce::KeyPress::homeKey;
        case 8: return juce::KeyPress::upKey;
        case 9: return juce::KeyPress::pageUpKey;
        default: return 0;
    }
}

int KeypadKeyOf (int keypadDigit)
{
    const int keys[] = { juce::KeyPress::numberPad1, juce::KeyPress::numberPad2, juce::KeyPress::numberPad3,
                         juce::KeyPress::numberPad4, juce::KeyPress::numberPad5, juce::KeyPress::numberPad6,
                         juce::KeyPress::numberPad7, juce::KeyPress::numberPad8, juce::KeyPress::numberPad9 };
    // Valid for 1 to 9 only; Restore rejects other digits before it calls this.
    return keys[keypadDigit - 1];
}
}

KeypadKeys::KeypadKeys (juce::KeyListener& m, std::function<int()> latest)
    : mappings (m), latestKeypadDigit (std::move (latest))
{
}

juce::KeyPress KeypadKeys::Restore (const juce::KeyPress& key, int keypadDigit)
{
    if (keypadDigit < 1 || keypadDigit > 9)
        return key;
    const int code = key.getKeyCode();
    // Keypad 2 arrives as '2' or as downKey, and both become numberPad2. Digit 5 has no navigation
    // key and yields 0, so the test for a nonzero code keeps an empty key press from matching it.
    if (code == '0' + keypadDigit || (code != 0 && code == NavigationKeyOf (keypadDigit)))
        return juce::KeyPress (KeypadKeyOf (keypadDigit), key.getModifiers(), 0);
    return key;
}

bool KeypadKeys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    const int digit = latestKeypadDigit != nullptr ? latestKeypadDigit() : 0;
    const auto restored = Restore (key, digit);
    // A keypad key stands for its own command only: without one it does nothing.
    return mappings.keyPressed (restored, origin) || restored != key;
}

bool KeypadKeys::keyStateChanged (bool isKeyDown, juce::Component* origin)
{
    return mappings.keyStateChanged (isKeyDown, origin);
}
