#pragma once

#include "support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// A user profile of the test's own: HOME points at a temporary folder while
// this lives, so the documents, desktop and settings folders are the test's.
class ScopedHome
{
public:
    ScopedHome()
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous.empty())
            unsetenv ("HOME");
        else
            setenv ("HOME", previous.c_str(), 1);
    }

    const juce::File& Folder() const { return home.folder; }

private:
    TempFolder home;
    std::string previous;
};

// An environment variable set for the life of this object.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name))
        {
            hadValue = true;
            previous = old;
        }
        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        if (hadValue)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    bool hadValue = false;
    std::string previous;
};
