// The calibration's progress windows name themselves and their Cancel in
// the user's language: the words a user of the language reads.

#include "controller/ControllerTestSupport.h"
#include "shell/Language.h"
#include "ui/calibration/MeasurementProgressWindow.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "ui/calibration/OxLemMeasurementProgressWindow.h"
#include "ui/calibration/OxLemOptimizationProgressWindow.h"
#include "ui/calibration/Trimora2ProgressWindow.h"

#include <gtest/gtest.h>

namespace
{
// For each language the test installs its mapping, builds the five windows without running them,
// and compares each alert window's name and button texts with the words listed here.
TEST (ProgressWindowTitles, EveryCalibrationWindowIsNamedInTheUsersLanguage)
{
    SimController sim;
    // What a user of each language reads, written here: UTF-8.
    struct Language
    {
        const char* setting;
        const char* measuring;
        const char* optimizing;
        const char* cancel;
    };
    // The expected words are spelled out instead of being passed through the translation: JUCE
    // hands back the key when a mapping lacks it, so a missing German entry shows as "Measuring"
    // against "Messung" and fails.
    const Language languages[] = {
        { "German", "Messung", "Optimierung", "Abbrechen" },
        { "Japanese", "\xe6\xb8\xac\xe5\xae\x9a\xe4\xb8\xad",                // 測定中
          "\xe6\x9c\x80\xe9\x81\xa9\xe5\x8c\x96\xe4\xb8\xad",               // 最適化中
          "\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab" },  // キャンセル
        { "English", "Measuring", "Optimizing", "Cancel" },
    };
    for (const auto& language : languages)
    {
        SCOPED_TRACE (language.setting);
        const auto* choice = Utils::FindLanguage (language.setting);
        ASSERT_NE (choice, nullptr);
        // JUCE takes ownership of the mapping and deletes the one before it. It goes in before the
        // windows are built, since a text is translated at the moment it is looked up.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (Utils::GetLanguageText (choice->resourceName), false));
        // The bytes need fromUTF8: juce::String's plain char constructor expects ASCII, which the
        // Japanese words are not.
        const auto measuring = juce::String::fromUTF8 (language.measuring);
        const auto optimizing = juce::String::fromUTF8 (language.optimizing);
        const auto cancel = juce::String::fromUTF8 (language.cancel);

        // Each window is paired with the title it must show, so measuring and optimizing windows
        // share one loop.
        std::vector<std::pair<std::unique_ptr<WorkerProgressWindow>, juce::String>> windows;
        windows.emplace_back (std::make_unique<MeasurementProgressWindow> (*sim, nullptr, 0, 0, 1, nullptr), measuring);
        windows.emplace_back (std::make_unique<OptimizationProgressWindow> (*sim, nullptr, 1, 4), optimizing);
        windows.emplace_back (std::make_unique<Trimora2ProgressWindow> (*sim, nullptr, 1, 4, nullptr), optimizing);
        windows.emplace_back (std::make_unique<OxLemMeasurementProgressWindow> (*sim, nullptr, 0, true, nullptr), measuring);
        windows.emplace_back (std::make_unique<OxLemOptimizationProgressWindow> (*sim, nullptr, 2, 0, true, nullptr), optimizing);
        for (auto& [window, title] : windows)
        {
            auto* alert = window->getAlertWindow();
            ASSERT_NE (alert, nullptr);
            EXPECT_EQ (alert->getName(), title);
            juce::StringArray buttons;
            for (auto* child : alert->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    buttons.add (button->getButtonText());
            // Comparing whole arrays also fails on a missing or an additional button, not only on
            // a wrong word.
            EXPECT_EQ (buttons, juce::StringArray (cancel)) << title;
        }
        // The vector would otherwise outlive the mapping until the end of the pass; this destroys
        // the windows while their language is still set.
        windows.clear();
        // The mapping is global to the process, so it is reset for whatever runs next.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
}
}
