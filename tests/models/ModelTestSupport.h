/*
 * Turns text into a readable stream and a model into its saved text, so tests can compare whole
 * blocks as strings.
 */
#pragma once

#include "TestModels.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A stream over a copy of the text.
inline std::unique_ptr<juce::MemoryInputStream> StreamOf (const std::string& text)
{
    return std::make_unique<juce::MemoryInputStream> (text.data(), text.size(), true);
}

// A failed save fails the test but still returns what was written.
inline std::string SavedBlock (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (model.SaveBlock (out));
    return out.toString().toStdString();
}

inline const std::string kSeparatorLine = std::string (46, '-') + "\r\n";
