#pragma once

#include "MeasurementProgressWindow.h"

#include "ui/layout/GridPageHost.h"
#include "ui/main/PageWork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CustomHexLayoutComponent;
class WindowDoor;
struct SetupView;
class TextProgressComponent;

// Step 3 of the calibration wizard: room calibration of the current group.
// The user sets the microphone's serial, single or multi-point measurement,
// the EQ symmetry and the optimisation method, and starts: the page checks
// that the adapter, the loudspeakers and the microphone are ready, makes
// sure the microphone's correction file is there, and starts the room
// measurement (MeasurementProgressWindow), which hands over to the
// optimisation the page was given.
//
// The page shows the latest copy of the setup (MainController::View) and
// changes the group and the loudspeakers by requests: the adapter's
// microphone serial is read on the bus side when the page opens.
class CalibrateComponent : public juce::Component,
                           public GridPageHost,
                           public PageWork,
                           public juce::TextEditor::Listener,
                           public juce::ChangeListener,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener
{
public:
    static constexpr const char* kComponentId = "Trimora";
    static constexpr int kColumnWidth = 150;
    static constexpr int kButtonHeight = 32;
    static constexpr int kRowHeight = 24;
    static constexpr int kRightMargin = 150;
    static constexpr int kTopBand = 40;
    static constexpr int kMicSerialChars = 6;

    // startOptimisation: what the measurement hands over to (none: the
    // measurement ends with a message saying so). replaced: the page this
    // one takes the place of after a language change; its typed serial,
    // choices and results are kept, and the measurements already made are
    // not thrown away.
    CalibrateComponent (WindowDoor& controller, MeasurementProgressWindow::OptimisationStarter startOptimisation,
                        const CalibrateComponent* replaced = nullptr);
    ~CalibrateComponent() override;

    // Called on the page by the optimisation when the group's results were
    // applied; saved: the setup's file holds them.
    void SetCalibrationDone (bool saved = true);
    static constexpr const char* kDropUnsavedQuestion
        = "The calibration has not been saved to the setup file. Leave the page and lose it?";

    GridPage GetGridPage() const override { return GridPage::calibrate; }
    WindowDoor* GetPageController() const override { return &controller; }

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}
    void mouseDown (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The Start Calibration flow; true when the measurement was launched.
    bool StartCalibration();
    // Skip (Confirm after a calibration): on to the phase step for a group
    // with a subwoofer, else the woofer-system step for one with a woofer
    // extension, else the setup is written and the main page shown.
    void SkipOrConfirm();
    void GoBack();
    void CancelPage();

    // For tests and the screen.
    const juce::String& GetMicSerial() const noexcept { return micSerial; }
    juce::TextEditor& GetSerialEditor() noexcept { return serialEditor; }
    juce::ComboBox& GetModeCombo() noexcept { return modeCombo; }
    juce::ComboBox& GetEqCombo() noexcept { return eqCombo; }
    juce::ComboBox& GetMethodCombo() noexcept { return methodCombo; }
    juce::TextButton& GetStartButton() noexcept { return startButton; }
    juce::TextButton& GetPreviousButton() noexcept { return previousButton; }
    juce::TextButton& GetCancelButton() noexcept { return cancelButton; }
    juce::TextButton& GetSkipButton() noexcept { return skipButton; }
    juce::Label& GetResultsHint() noexcept { return resultsHint; }
    TextProgressComponent& GetHeader() noexcept { return *header; }
    CustomHexLayoutComponent& GetGrid() noexcept { return *grid; }

private:
    // The editor and the group take the microphone serial the adapter reports.
    void LoadMicSerial();
    void ShowView();
    bool CheckMicrophoneFile (int method);
    void ShowMainPageAfterWrite (const juce::String& path);

    WindowDoor& controller;
    std::shared_ptr<const SetupView> view;
    const MeasurementProgressWindow::OptimisationStarter startOptimisation;
    juce::String micSerial;
    bool calibrationDone = false;
    bool unsavedCalibration = false;

    juce::Label serialLabel, modeLabel, instruction, resultsHint;
    juce::TextEditor serialEditor;
    juce::ComboBox modeCombo, eqCombo, methodCombo;
    juce::TextButton startButton, previousButton, cancelButton, skipButton;
    std::unique_ptr<TextProgressComponent> header;
    std::unique_ptr<CustomHexLayoutComponent> grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibrateComponent)
};
