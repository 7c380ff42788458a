#pragma once

#include "controller/view/SetupView.h"
#include "ui/layout/GridPageHost.h"
#include "ui/main/AskingPage.h"
#include "ui/main/SizedPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class WindowDoor;
class PageNavigator;
class CustomHexLayoutComponent;

// Stores the active group's acoustic settings in the loudspeakers' own
// memory, with the stand-alone options that go with them (start-up level,
// QVZ power saving, LEDs, input), so that they play the same when powered
// up without the program. The grid shows each loudspeaker's stored-settings
// switch, asked of the loudspeakers behind the window when the dialog opens
// (and again after a store that failed), each shown when its answer comes.
// Nothing takes effect before Store.
//
// The dialog shows the copy of the setup (MainController::View); Store keeps
// the choices in the setup by a request, then stores behind a progress
// window.
class StoreSettingsComponent final : public juce::Component,
                                     public juce::Button::Listener,
                                     public juce::ChangeListener,
                                     public GridPageHost,
                                     public SizedPage,
                                     public AskingPage
{
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    // As small as it stays whole: it opens at this size inside a main window
    // at its smallest rather than reaching past its edge.
    static constexpr int kMinimumWidth = 700;
    static constexpr int kMinimumHeight = 560;
    static constexpr const char* kWindowTitle = "Store Group Settings to the Monitors";

    // Where the two notes go at a size: right of the grid, one above the
    // other, above the Store button. Their text wraps, never squeezed.
    struct NoteAreas
    {
        juce::Rectangle<int> store, switched;
    };
    static NoteAreas ArrangeNotes (int width, int height);
    static juce::Font NoteFont();

    // navigator: the main window's, whose main page shows the group going
    // back into the loudspeakers after a store (null: it goes back unseen).
    StoreSettingsComponent (WindowDoor& controller, PageNavigator* navigator);
    ~StoreSettingsComponent() override;

    void LoadSettings();
    // The whole store sequence: questions, the choices kept in the setup,
    // store on a worker, switch check, result. Goes on after the choices
    // were kept, behind the window; the result is said in a message box.
    void StoreSettings();
    // A store is under way (between Store and its result).
    bool IsStoring() const noexcept { return storing; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    GridPage GetGridPage() const override { return GridPage::store; }
    // "On" or "Off" once the loudspeaker's switch was read, "N/A" for a
    // Model without one.
    std::optional<juce::String> GetCellLabel (const NodeView& node) const override;
    juce::Point<int> GetMinimumSize() const override { return { kMinimumWidth, kMinimumHeight }; }
    WindowDoor* GetPageController() const override { return &controller; }
    // The switches asked for and not yet read.
    int GetUnansweredQuestions() const override { return switchesAsked; }

    juce::Slider& GetStartupBox() noexcept { return startupBox; }
    juce::ComboBox& GetDelayList() noexcept { return delayList; }
    juce::ComboBox& GetSensitivityList() noexcept { return sensitivityList; }
    juce::ComboBox& GetLedList() noexcept { return ledList; }
    juce::ComboBox& GetInputList() noexcept { return inputList; }
    juce::Button& GetStoreButton() noexcept { return storeButton; }
    juce::Button& GetCancelButton() noexcept { return cancelButton; }
    CustomHexLayoutComponent* GetGrid() const noexcept { return grid.get(); }

private:
    // Asks every loudspeaker of the group with a switch where it stands.
    void ReadSwitches();
    void Store();
    void CloseWindow (bool applyGroup);
    // Puts the active group back into the loudspeakers without waiting for the bus.
    static void ReapplyGroup (WindowDoor& controller, PageNavigator* navigator);
    void AddLabel (juce::Label& label, const char* text, juce::Rectangle<int> bounds, juce::Justification justification);
    static void AddItems (juce::ComboBox& box, std::initializer_list<const char*> items);

    WindowDoor& controller;
    PageNavigator* navigator;
    std::shared_ptr<const SetupView> view;
    // The switches as the loudspeakers answered, by unique name.
    std::map<juce::String, bool> switches;
    int switchesAsked = 0;
    bool storing = false;

    juce::TextButton storeButton, cancelButton;
    juce::Label startupLabel, delayLabel, sensitivityLabel, ledLabel, inputLabel, storeNote, switchNote;
    juce::Slider startupBox { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::ComboBox delayList, sensitivityList, ledList, inputList;
    std::unique_ptr<CustomHexLayoutComponent> grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoreSettingsComponent)
};
