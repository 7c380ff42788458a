#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The framework on X turns the numeric keypad's digits into the plain digits
// (with NumLock) or into the cursor and paging keys (without it), so a
// shortcut given to a keypad key never fires and keypad 2 acts as cursor down.
// This listener stands in front of the shortcut mappings: when the key press
// came from a keypad digit it hands the mappings that keypad key instead.
class KeypadKeys final : public juce::KeyListener
{
public:
    // latestKeypadDigit: the keypad digit (1 to 9) of the key press being
    // handled, 0 when it came from another key.
    KeypadKeys (juce::KeyListener& mappings, std::function<int()> latestKeypadDigit);

    // The keypad key a press stands for: the framework's key for keypad digit
    // `keypadDigit` when `key` is what the framework makes of that keypad key,
    // else `key` itself.
    static juce::KeyPress Restore (const juce::KeyPress& key, int keypadDigit);

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;

private:
    juce::KeyListener& mappings;
    std::function<int()> latestKeypadDigit;
};
