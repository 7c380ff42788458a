/*
 * Takes the place of JUCE's current logger and hands it back at the end, so nested captures must
 * end in reverse order.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// Collects the application log lines while it lives.
class LogCapture final : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        std::lock_guard<std::mutex> g (lock);
        lines.add (message);
    }

    juce::StringArray Lines() const
    {
        std::lock_guard<std::mutex> g (lock);
        return lines;
    }

    bool Contains (const juce::String& text) const
    {
        // Searches the copy from Lines, which takes the lock itself; holding it here too would
        // deadlock.
        for (auto& l : Lines())
            if (l.contains (text))
                return true;
        return false;
    }

private:
    juce::Logger* previous;
    mutable std::mutex lock;
    juce::StringArray lines;
};
