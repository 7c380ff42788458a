#pragma once

#include <juce_core/juce_core.h>

#include <utility>

// A text that one thread may rewrite while another reads it (a loudspeaker's
// identity, rewritten by the network service when it answers again, while a
// page paints its name). Every read takes its own copy under a short lock,
// so a reader never holds the text a writer is letting go of.
class GuardedText
{
public:
    GuardedText() = default;
    GuardedText (const char* initial) : text (initial) {}

    juce::String Get() const
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        return text;
    }

    operator juce::String() const { return Get(); }

    GuardedText& operator= (const juce::String& newText)
    {
        juce::String old = newText;
        {
            const juce::SpinLock::ScopedLockType hold (lock);
            text.swapWith (old);
        }
        return *this;   // the old text is let go of outside the lock
    }

    GuardedText& operator= (const char* newText) { return *this = juce::String (newText); }

    bool operator== (const char* other) const { return Get() == other; }
    bool operator!= (const char* other) const { return Get() != other; }
    bool operator== (const juce::String& other) const { return Get() == other; }
    bool operator!= (const juce::String& other) const { return Get() != other; }

    friend juce::String operator+ (const GuardedText& a, const char* b) { return a.Get() + b; }
    friend juce::String operator+ (const GuardedText& a, const juce::String& b) { return a.Get() + b; }

private:
    mutable juce::SpinLock lock;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (GuardedText)
};
