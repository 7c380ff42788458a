#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The account's setups as the cloud lists them, turned into the rows a user
// chooses from and the names the program then uses in file names.
namespace CloudSetupList
{
constexpr int kMaxRows = 3;
constexpr const char* kNotSelected = "SetupNotSelected";
constexpr const char* kNoSetupFound = "NoSetupFound";
// Characters a setup name may not hold (the same as for names typed by the
// user): they are special in file names, addresses or the setup file.
constexpr const char* kCharactersNotInNames = "\\/:*?|<>\"#%&{}$!'@+=`";

// The first kMaxRows setup files the reply names, in reply order.
juce::StringArray RowsOfReply (const juce::String& reply);

// The setup name of a row: the row's text with every ".kjv" removed, the
// letters compared without regard to case.
juce::String NameOfRow (const juce::String& rowText);

// A name that may become a file name in the setup folder: not empty, no
// blanks at either end, none of kCharactersNotInNames, no control
// character, not "." or "..".
bool IsUsableSetupName (const juce::String& name);

// The file name of a path without its extension (the text after the last
// separator, cut before the last dot when the dot comes after it).
juce::String SetupNameOfPath (const juce::String& path);

// A name for the copy of a cloud setup that bears the open setup's name, so
// the copy does not overwrite the open setup: "<name> (cloud copy)", then
// "<name> (cloud copy 2)"... the first that taken() does not report.
juce::String CopyNameBeside (const juce::String& name, const std::function<bool (const juce::String&)>& taken);
}
