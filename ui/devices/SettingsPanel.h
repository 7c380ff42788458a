#pragma once

#include "controller/core/SetupChange.h"
#include "controller/view/SetupView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class HexTestComponent;
class WindowDoor;

// What the six loudspeaker settings panels share: the panel look (fixed
// bounds, background fill, separators), the name editor, the group status,
// the bass-management crossover and the analog and digital input toggles.
// A panel is opened from a cell of the group editor's grid in a call-out box
// that owns it; every control acts at once on the loudspeaker's model of the
// active group and there is nothing to confirm or cancel.
//
// The panel shows the loudspeaker (named by its unique name) from a copy of
// the setup (MainController::View) and asks for every change by a request
// the bus side makes after what was asked before: the window never waits.
// A control shows the user's choice at once; once the panel's requests are
// answered it shows the copy that followed them (the setup may have kept a
// loudspeaker off), and a new copy whenever one comes while none is under
// way. A loudspeaker without a model shows "N/A" and none of the controls
// that would need it.
class SettingsPanel : public juce::Component,
                      protected juce::ComboBox::Listener,
                      protected juce::Button::Listener,
                      private juce::ChangeListener
{
public:
    static constexpr int kWidth = 250;
    static constexpr juce::uint32 kTitleLine = 0xfff0ffff;
    static constexpr juce::uint32 kLine = 0xff495358;
    static constexpr juce::uint32 kLineOutline = 0xff506060;
    static constexpr const char* kNoModelText = "N/A";

    ~SettingsPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    // ---- what the panel shows (tests use it as a user would) ------------------------
    const juce::String& GetNodeName() const noexcept { return uniqueName; }
    // The panel's requests not answered yet.
    int GetChangesUnderWay() const noexcept { return changesUnderWay; }
    juce::TextEditor& GetNameEditor() noexcept { return nameEditor; }
    juce::ComboBox& GetGroupStatus() noexcept { return groupStatus; }
    juce::ComboBox& GetCrossover() noexcept { return crossover; }
    juce::Label& GetCrossoverHint() noexcept { return crossoverHint; }
    juce::ToggleButton& GetAnalogToggle() noexcept { return analogToggle; }
    juce::ToggleButton& GetDigitalA() noexcept { return digitalA; }
    juce::ToggleButton& GetDigitalB() noexcept { return digitalB; }
    const juce::Label* GetNoModelLabel() const noexcept { return noModel.get(); }

protected:
    SettingsPanel (WindowDoor& controller, std::shared_ptr<const SetupView> view, juce::String uniqueName,
                   HexTestComponent* cell);

    // From the copy shown: the loudspeaker (null once it is gone), its model
    // in the active group (null without one), the active group.
    const NodeView* Node() const;
    const ModelView* Model() const;
    const GroupView* Group() const;
    int InputMode() const;

    // Asks for a change of the loudspeaker; after (applied) runs once it was
    // made or refused, then the panel shows the copy that followed.
    void Send (SetupChange change, std::function<void (bool applied)> after = {});
    // Shows every value of the copy but the name (which the user may be
    // typing): each panel its own rows.
    virtual void ShowValues() = 0;

    // ---- building -----------------------------------------------------------------------
    juce::Label& AddLabel (const juce::String& text, juce::Rectangle<int> bounds, float fontHeight = 15.0f,
                           bool topLeft = false);
    juce::Label& AddSeparator (juce::Rectangle<int> bounds, bool underTitle);
    void SetUpToggle (juce::ToggleButton& toggle, const juce::String& text, const juce::String& tooltip,
                      juce::Rectangle<int> bounds);
    void SetUpCombo (juce::ComboBox& combo, const juce::String& tooltip, juce::Rectangle<int> bounds);
    void SetUpNameEditor (const juce::String& firstText, const juce::String& tooltip);
    void SetUpGroupStatus (const juce::String& tooltip, juce::Rectangle<int> bounds);
    // The twelve crossover items and the hint beside them.
    void SetUpCrossover (juce::Rectangle<int> bounds, const juce::String& hintText, juce::Rectangle<int> hintBounds);
    void SetUpInputToggles (juce::Rectangle<int> analogLabelBounds, juce::Rectangle<int> analogBounds,
                            juce::Rectangle<int> digitalLabelBounds, juce::Rectangle<int> aBounds,
                            juce::Rectangle<int> bBounds);

    // The rows of the two monitor panels (generation 1 and 2): group status,
    // analog and digital input, bass management.
    void BuildMonitorRows (int secondLineX, int bassLabelWidth);

    // ---- reading (without notification) ----------------------------------------------------
    // The name, and then the change handler, which a name put in does not run.
    void ShowNameAndAttach();
    void ShowGroupStatus();
    // The value shown in a crossover list: an item, or its text without one.
    static void ShowCrossoverValue (juce::ComboBox& combo, int hz);
    // The group's mode and the model's crossover; false when the model's
    // crossover is 0 (the subwoofers' high-pass setting), shown as "85Hz"
    // with the enabling left as it was.
    bool ShowBassManagement();
    void ShowInputs();
    void EnableInputRows();
    // No model: every control but the name editor goes, "N/A" takes the
    // group status's place. True when there is no model.
    bool ShowNoModelIfNeeded();

    // ---- acting -------------------------------------------------------------------------------
    void ApplyName();
    // Asks for the membership chosen (flipped on the bus side when it
    // differs); the panel follows up once it is made and then shows the
    // state the setup kept.
    void ApplyGroupStatus();
    virtual void AfterGroupStatusChange() {}
    // The K240 interface's panel: the generation-2 subwoofers' link follows
    // its membership.
    bool statusMovesAesLink = false;
    // The crossover chosen in the list, stored and sent; nothing without a choice.
    void ApplyCrossoverChoice();
    // The input toggles' code as the model's input (and, when asked, as its
    // input-1 AES/EBU channel); stored only.
    void ApplyInputToggles (bool storeAesChannel);

    // The group editor shown around the cell (or in the main window), so that
    // it can follow a subwoofer's membership.
    void RefreshGroupEditor();

    WindowDoor& controller;
    const juce::String uniqueName;
    juce::Component::SafePointer<HexTestComponent> cell;

    juce::TextEditor nameEditor;
    juce::ComboBox groupStatus;
    juce::ComboBox crossover;
    juce::Label crossoverHint;
    juce::ToggleButton analogToggle, digitalA, digitalB;
    juce::Label* analogLabel = nullptr;
    juce::Label* digitalLabel = nullptr;
    juce::Label* bassLabel = nullptr;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // The latest copy, unless a change of the whole is under way.
    void ShowLatest();

    std::shared_ptr<const SetupView> view;
    int changesUnderWay = 0;
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::unique_ptr<juce::Label> noModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
