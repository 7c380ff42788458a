// The calibration's progress windows name themselves and their Cancel in
// the user's language, as the language files have them.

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
TEST (ProgressWindowTitles, EveryCalibrationWindowIsNamedInTheUsersLanguage)
{
    SimController sim;
    struct Language
    {
        const char* setting;
        const char* measuring;   // UTF-8, as the language file has it
        const char* optimizing;
        const char* cancel;
    };
    const Language languages[] = {
        { "German", "Messung", "Optimierung", "Abbrechen" },
        { "Japanese", "\xe6\xb8\xac\xe5\xae\x9a\xe4\xb8\xad", nullptr, nullptr },
        { "English", "Measuring", "Optimizing", "Cancel" },
    };
    for (const auto& language : languages)
    {
        SCOPED_TRACE (language.setting);
        const auto* choice = Utils::FindLanguage (language.setting);
        ASSERT_NE (choice, nullptr);
        const juce::LocalisedStrings strings (Utils::GetLanguageText (choice->resourceName), false);
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (Utils::GetLanguageText (choice->resourceName), false));
        const auto measuring = juce::String::fromUTF8 (language.measuring);
        const auto optimizing = language.optimizing != nullptr ? juce::String::fromUTF8 (language.optimizing) : strings.translate ("Optimizing");
        const auto cancel = language.cancel != nullptr ? juce::String::fromUTF8 (language.cancel) : strings.translate ("Cancel");
        if (juce::String (language.setting) != "English")
        {
            EXPECT_NE (optimizing, "Optimizing");
            EXPECT_NE (cancel, "Cancel");
        }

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
            EXPECT_EQ (buttons, juce::StringArray (cancel)) << title;
        }
        windows.clear();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
}
}
