#pragma once

#include "controller/calibration/OxLemCloudRoad.h"
#include "ui/layout/GridPageHost.h"
#include "ui/main/PageWork.h"
#include "ui/main/SizedPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "controller/calibration/OxLemRules.h"

class CustomHexLayoutComponent;
class WindowDoor;
struct SetupView;
class TextProgressComponent;

// Step 5 of the calibration wizard: the woofer-system calibration of the
// current group. The user pairs each woofer extension with its monitor on
// the grid, picks the operating mode, the crossover window and the method,
// and starts: the page checks that the pairs, the adapter, the loudspeakers
// and the microphone are ready and starts the woofer-system measurement
// (OxLemMeasurementProgressWindow), which the optimisation follows on the
// method chosen: the local optimiser, or the cloud road the page is handed.
// Skip (Confirm after a calibration) writes the setup and shows the main page.
//
// The page shows the latest copy of the setup (MainController::View); the
// pair clicks and the group's mode and window go out as requests.
class OxLemComponent final : public juce::Component,
                             public GridPageHost,
                             public SizedPage,
                             public PageWork,
                             private juce::Button::Listener,
                             private juce::ComboBox::Listener,
                             private juce::Slider::Listener,
                             private juce::ChangeListener
{
public:
    static constexpr const char* kComponentId = "Quorvel";
    static constexpr int kColumnWidth = 150;
    static constexpr int kButtonHeight = 32;
    static constexpr int kRowHeight = 24;
    static constexpr int kTopBand = 40;

    // cloudRoad: what runs a "Cloud Quorvel" session (none: the cloud method
    // obtains nothing). replaced: the page this one takes the place of after
    // a language change; its method, crossover window and results are kept.
    OxLemComponent (WindowDoor& controller, OxLemCloudRoad::Runner cloudRoad, const OxLemComponent* replaced = nullptr);
    ~OxLemComponent() override;

    GridPage GetGridPage() const override { return GridPage::oxLem; }
    WindowDoor* GetPageController() const override { return &controller; }

    // Called by the optimisation when the results were imported.
    void SetCalibrationDone();
    bool IsCalibrationStarted() const noexcept { return calibrationStarted; }

    // The Start Calibration flow; true when the measurement was launched.
    bool StartCalibration();
    void SkipOrConfirm();
    void GoBack();
    void CancelPage();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    // Tall enough that the left column, as long as its translation makes
    // it, ends above Cancel.
    juce::Point<int> GetMinimumSize() const override;

    // For tests and the screen.
    juce::ComboBox& GetModeCombo() noexcept { return modeCombo; }
    juce::ComboBox& GetMethodCombo() noexcept { return methodCombo; }
    juce::Slider& GetLowerSlider() noexcept { return lowerSlider; }
    juce::Slider& GetUpperSlider() noexcept { return upperSlider; }
    juce::TextButton& GetStartButton() noexcept { return startButton; }
    juce::TextButton& GetSkipButton() noexcept { return skipButton; }
    juce::TextButton& GetPreviousButton() noexcept { return previousButton; }
    juce::TextButton& GetCancelButton() noexcept { return cancelButton; }
    juce::Label& GetResultsHint() noexcept { return resultsHint; }
    juce::Label& GetPairInstruction() noexcept { return pairInstruction; }
    juce::Label& GetStartInstruction() noexcept { return startInstruction; }
    juce::Label& GetCrossoverLabel() noexcept { return crossoverLabel; }
    CustomHexLayoutComponent& GetGrid() noexcept { return *grid; }
    TextProgressComponent& GetHeader() noexcept { return *header; }

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Places the left column from the top down (or only measures it) and
    // answers where it ends: the bottom of Start Calibration.
    int LayOutColumn (bool place);
    // The group's mode and window as the copy of the setup shows them.
    void ReadCrossoverSettings();
    // The mode and the window the page keeps, on its controls.
    void ShowCrossoverSettings();
    // Stores the window read from the sliders (or the page's copy) in the
    // group: the page keeps what the group will hold, and asks for it.
    void StoreWindow (int lower, int upper);
    void ShowView();
    bool CheckMicrophoneFile (bool local);
    void ShowMainPageAfterWrite (const juce::String& path);

    WindowDoor& controller;
    const OxLemCloudRoad::Runner cloudRoad;
    std::shared_ptr<const SetupView> view;
    // The window the group holds, as the page last stored or read it.
    OxLemRules::Window storedWindow;
    int lowerCrossover = 150, upperCrossover = 250, modeIndex = 0;
    bool calibrationStarted = false;
    bool calibrationDone = false;

    juce::Label modeLabel, crossoverLabel, dashLabel, hzLabel, pairInstruction, startInstruction, resultsHint;
    juce::ComboBox modeCombo, methodCombo;
    juce::Slider lowerSlider, upperSlider;
    juce::TextButton startButton, skipButton, previousButton, cancelButton;
    std::unique_ptr<TextProgressComponent> header;
    std::unique_ptr<CustomHexLayoutComponent> grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OxLemComponent)
};
