#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The layout editor's rules that need no window: its placement templates,
// where its room grid goes, the template a setup starts with, what Confirm
// Layout does, and how loud a dragged loudspeaker plays.
namespace LayoutRules
{
    struct Template
    {
        juce::String name;   // as the page's list spells it
        int rings = 0;       // the grid's outermost (border) ring
    };

    // The template list's items in the list's order; item i has the id i + 1.
    // The list shows them translated; the setup keeps the names as here.
    inline constexpr const char* kTemplateNames[] = { "Stereo", "2.1",     "5.1",   "5.1.2", "5.1.4",
                                                      "7.1",    "7.1.2",   "7.1.4", "Auro 3D", "Small",
                                                      "Medium", "Large",   "Huge" };
    const juce::StringArray& TemplateItems();

    // The template of a text, compared ignoring case ("stereo" is "Stereo");
    // none for any other text.
    std::optional<Template> FindTemplate (const juce::String& text);

    // The template a page starts with: the setup's own when it has one; for
    // a setup without one, in edit mode by the grid size it was built with
    // (3 "Stereo", 4 "Medium", 5 "Large", else "Huge"), in the wizard "Stereo".
    juce::String InitialTemplate (const juce::String& storedTemplate, int gridSize, bool editMode);

    // The room grid: the largest square in a page of w x h less 150 pixels
    // on the left and on the right and 40 at the top, centred in what is left.
    juce::Rectangle<int> GridSquare (int w, int h);

    // What Confirm Layout does.
    enum class Confirm
    {
        save,              // edit mode: write the setup and return to the main page
        proceed,           // wizard: on to the next step
        askUnplaced,       // wizard: ask whether to go on with loudspeakers left unplaced
        tellToPlaceFirst   // wizard: nothing placed yet; say how to place them and stay
    };
    Confirm DecideConfirm (bool editMode, int unplacedCount, int placedCount);

    // The master level while a loudspeaker of the model class is dragged, so
    // that the user hears which one it is without a loud surprise; none for a
    // class that plays nothing to find (the level stays at the silence).
    std::optional<float> DragLevelDb (const juce::String& modelClassName);
}
