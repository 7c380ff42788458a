/*
 * Shows a short-lived panel with level, setup, group and status when the controller reports a
 * change. LevelToastNotifier receives the notification, gathers the settings and the window state
 * into a ToastDecision, and on a yes creates an InfoPanel, which reads the controller once while
 * being built. Utils::ShowToast then places it on the desktop. Nobody holds a panel as owner: its
 * timer deletes it, or InfoPanel::CloseAll does when the notifier is destroyed, and openPanels
 * lists those still alive.
 */
#include "LevelToast.h"
#include "shell/NumberText.h"

#include "KestrovLookAndFeel.h"
#include "XDesktop.h"

#include "controller/window/WindowDoor.h"
#include "resources/EmbeddedData.h"

#include <algorithm>
#include <vector>

namespace
{
// Non-owning list: the constructor appends a panel and the destructor takes it out, so each
// pointer in it refers to a live panel.
std::vector<InfoPanel*> openPanels;
constexpr int kMaxDelaySeconds = 60;
constexpr int kToastBuildHeight = 250;
}

//==============================================================================
juce::Point<int> Utils::ToastPosition (juce::Rectangle<int> area, int location)
{
    if (location < 0 || location > 8)
        location = 0;

    // Codes run down each column in turn. Location 5 gives column 1 and row 2, the bottom centre:
    // in an area of 1920 by 1080 at 0, 0 that is x = 960 - 200 = 760 and y = 1080 - 230 = 850.
    const int column = location / 3;   // 0 left, 1 centre, 2 right
    const int row = location % 3;      // 0 top, 1 centre, 2 bottom
    const int x = column == 0 ? area.getX()
                : column == 1 ? area.getX() + (int) (area.getWidth() * 0.5 - kToastWidth / 2)
                              : area.getX() + area.getWidth() - kToastWidth;
    const int y = row == 0 ? area.getY()
                : row == 1 ? area.getY() + area.getHeight() / 2 - kToastHeight / 2
                           : area.getY() + area.getHeight() - kToastHeight;
    return { x, y };
}

void Utils::ShowToast (juce::Component* component, int location)
{
    if (component == nullptr)
        return;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getPrimaryDisplay();
    // Without a primary display the first one listed is used, and with no display at all a fixed
    // area, so the toast gets a position in any case.
    if (display == nullptr && ! displays.displays.isEmpty())
        display = &displays.displays.getReference (0);
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1280, 800);

    const auto at = ToastPosition (area, location);
    component->setBounds (at.x, at.y, kToastWidth, kToastHeight);
    component->setAlwaysOnTop (true);
    component->setVisible (true);
    component->addToDesktop (0);
}

//==============================================================================
int ToastDecision::EffectiveDelay (int delaySeconds)
{
    // 1 to 60 pass unchanged; 0, negative values and 61 or more become 3. The result is at least
    // 1, so the panel built with it gets a timer.
    return delaySeconds >= 1 && delaySeconds <= kMaxDelaySeconds ? delaySeconds : kFallbackDelaySeconds;
}

bool ToastDecision::ShouldShow() const
{
    if (delaySeconds == -1)
        return false;
    // With the main window hidden the focus does not matter. Otherwise a toast needs a focused
    // window that belongs to another program.
    if (! uiHidden && (! foregroundWindowExists || foregroundIsOurs))
        return false;
    // An unchanged volume reported by keys, MIDI or the potentiometer (a
    // mute) shows nothing; knob and group notifications always pass.
    if (source == Source::volume && volume == lastShownVolume)
        return false;
    return true;
}

//==============================================================================
InfoPanel::InfoPanel (WindowDoor& controller, int seconds, bool darkTheme)
{
    openPanels.push_back (this);
    const auto left = juce::Justification::centredLeft;
    AddLabel (levelCaption, { 8, 0, 152, 17 }, 12.0f, left, {});
    AddLabel (level, { 8, 16, 160, 64 }, 70.0f, juce::Justification::centredTop, {});
    AddLabel (micCaption, { 8, 93, 152, 17 }, 12.0f, left, juce::translate ("Mic (dB SPL)"));
    AddLabel (micLevel, { 8, 110, 160, 64 }, 70.0f, juce::Justification::centredTop, {});
    AddLabel (setupCaption, { 183, 0, 152, 17 }, 12.0f, left, juce::translate ("Setup:"));
    AddLabel (setup, { 184, 19, 200, 32 }, 26.0f, juce::Justification::centredRight, {});
    AddLabel (systemCaption, { 184, 61, 152, 17 }, 12.0f, left, juce::translate ("System:"));
    AddLabel (status, { 185, 79, 200, 32 }, 26.0f, juce::Justification::centredRight, {});
    AddLabel (groupCaption, { 184, 121, 152, 17 }, 12.0f, left, juce::translate ("Group Preset:"));
    AddLabel (group, { 184, 142, 200, 32 }, 26.0f, juce::Justification::centredRight, {});

    const juce::Rectangle<int> lines[] = { { 178, 0, 2, 184 }, { 0, 88, 180, 2 }, { 180, 57, 220, 2 },
                                           { 180, 117, 220, 2 }, { 0, 182, 400, 2 } };
    for (int i = 0; i < 5; ++i)
    {
        separators[i].setColour (juce::Label::backgroundColourId, juce::Colour (kSeparatorFill));
        separators[i].setColour (juce::Label::outlineColourId, juce::Colour (kSeparatorOutline));
        separators[i].setBounds (lines[i]);
        addAndMakeVisible (separators[i]);
    }

    int size = 0;
    // The logo stays null if the resource is missing or cannot be parsed; the recolouring below
    // and paint both check for that.
    if (const char* data = EmbeddedData::GetNamedResource ("Kestrov_logo_white_svg", size))
        logo = juce::Drawable::createFromImageData (data, (size_t) size);
    if (logo != nullptr && ! darkTheme)
        logo->replaceColour (juce::Colour (kLogoWhite), juce::Colour (kLogoGreen));

    // A provisional height: ShowToast later sets the panel to kToastHeight. paint places the logo
    // from the current height, at y = 230 - 32 = 198 on the shown toast.
    setSize (Utils::kToastWidth, kToastBuildHeight);
    setOpaque (false);
    if (seconds > 0)
        startTimer (seconds * 1000);
    Fill (controller);
}

InfoPanel::~InfoPanel()
{
    openPanels.erase (std::remove (openPanels.begin(), openPanels.end(), this), openPanels.end());
}

int InfoPanel::GetOpenCount()
{
    return (int) openPanels.size();
}

std::vector<InfoPanel*> InfoPanel::GetOpenPanels()
{
    return openPanels;
}

void InfoPanel::CloseAll()
{
    // Each delete runs the destructor, which removes the entry from openPanels. That is what ends
    // the loop, and why it does not iterate over the list.
    while (! openPanels.empty())
        delete openPanels.back();
}

void InfoPanel::AddLabel (juce::Label& label, juce::Rectangle<int> bounds, float height, juce::Justification justification,
                          const juce::String& text)
{
    label.setFont (juce::Font (height, juce::Font::bold));
    label.setJustificationType (justification);
    label.setEditable (false);
    label.setText (text, juce::dontSendNotification);
    label.setBounds (bounds);
    addAndMakeVisible (label);
}

void InfoPanel::Fill (WindowDoor& controller)
{
    const auto view = controller.View();
    const float volume = controller.GetVolume();
    auto* activeGroup = view->ActiveGroup();

    int targetLevel = 0;
    float calibratedLevel = SetupViewLimits::kNoLoudnessCalibration;
    if (activeGroup != nullptr)
    {
        targetLevel = activeGroup->loudnessTargetLevel;
        calibratedLevel = activeGroup->loudnessCalibratedLevel;
    }

    const auto& lf = getLookAndFeel();
    const auto muted = lf.findColour (KestrovLookAndFeel::mutedColourId);
    // A sound pressure level needs a group, an active reference level and a calibration. With
    // volume -20, calibrated level -10 and target 85 the figure is -20 + 10 + 85 = 75; in other
    // cases the plain volume is shown.
    if (activeGroup != nullptr && activeGroup->referenceLevelActive && calibratedLevel > SetupViewLimits::kNoLoudnessCalibration)
    {
        levelCaption.setText (juce::translate ("Level (dB SPL)"), juce::dontSendNotification);
        level.setText (NumberText::Decimal ((double) (volume - calibratedLevel + (float) targetLevel), 1), juce::dontSendNotification);
    }
    else
    {
        levelCaption.setText (juce::translate ("Level (dBFS)"), juce::dontSendNotification);
        level.setText (NumberText::Decimal ((double) volume, 1), juce::dontSendNotification);
    }
    // Muting changes the colour only, not the figure.
    levelMuted = controller.IsMuted();
    if (levelMuted)
        level.setColour (juce::Label::textColourId, muted);

    setup.setText (controller.GetSetupFileName(), juce::dontSendNotification);
    setup.setTooltip (setup.getText());
    const auto groupName = activeGroup != nullptr ? activeGroup->name : juce::String();
    group.setText (groupName, juce::dontSendNotification);
    group.setTooltip (groupName);

    const auto adapter = controller.GetAdapterState();
    if (adapter.microphone)
    {
        micLevel.setText (NumberText::Decimal ((double) adapter.MicrophoneSpl(), 1), juce::dontSendNotification);
    }
    else
    {
        micLevel.setText ("-", juce::dontSendNotification);
    }

    // An offline adapter outranks the loudspeakers: the early return keeps their check from
    // overwriting the status.
    if (! adapter.online)
    {
        status.setText (juce::translate ("Status: Adapter Offline"), juce::dontSendNotification);
        status.setColour (juce::Label::textColourId, muted);
        return;
    }

    // An offline loudspeaker outside the group does not count, and with no nodes at all the status
    // is OK.
    const bool memberOffline = std::any_of (view->nodes.begin(), view->nodes.end(),
                                            [] (const NodeView& n) { return n.IsInGroup() && ! n.online; });
    if (memberOffline)
    {
        status.setText (juce::translate ("Status: LS Offline"), juce::dontSendNotification);
        status.setColour (juce::Label::textColourId, muted);
    }
    else
    {
        status.setText (juce::translate ("Status: OK"), juce::dontSendNotification);
    }
}

void InfoPanel::paint (juce::Graphics& g)
{
    // Only the rounded shape is filled; the corners stay see-through because the constructor made
    // the panel non-opaque.
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 15.0f);
    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<int> (0, getHeight() - 32, getWidth(), 16).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);
}

void InfoPanel::timerCallback()
{
    stopTimer();
    setVisible (false);
    // Must come last, since no member may be touched once the panel is gone.
    delete this;
}

//==============================================================================
LevelToastNotifier::LevelToastNotifier (WindowDoor& c, juce::PropertySet& s, std::function<bool()> hidden)
    : controller (c), settings (s), mainWindowHidden (std::move (hidden))
{
    foreground = []
    {
        Foreground f;
        f.ours = juce::Process::isForegroundProcess();
        f.exists = f.ours || XDesktop::HasFocusedWindow();
        return f;
    };
    controller.VolumeNews().addChangeListener (this);
    controller.KnobNews().addChangeListener (this);
    controller.GroupNews().addChangeListener (this);
}

LevelToastNotifier::~LevelToastNotifier()
{
    InfoPanel::CloseAll();
    controller.VolumeNews().removeChangeListener (this);
    controller.KnobNews().removeChangeListener (this);
    controller.GroupNews().removeChangeListener (this);
}

void LevelToastNotifier::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    ToastDecision d;
    d.delaySeconds = settings.getIntValue ("toastPanelDelay_s", -1);
    const int location = settings.getIntValue ("toastPanelLocation", 0);
    d.uiHidden = mainWindowHidden != nullptr && mainWindowHidden();
    // The desktop is asked only when the answer counts: ShouldShow does not look at these two
    // fields for a delay of -1 or a hidden main window.
    if (d.delaySeconds != -1 && ! d.uiHidden && foreground != nullptr)
    {
        const auto f = foreground();
        d.foregroundWindowExists = f.exists;
        d.foregroundIsOurs = f.ours;
    }
    d.volume = controller.GetVolume();
    d.lastShownVolume = lastShownVolume;
    d.source = source == &controller.VolumeNews() ? ToastDecision::Source::volume
             : source == &controller.KnobNews()   ? ToastDecision::Source::knob
                                                        : ToastDecision::Source::group;
    if (! d.ShouldShow())
        return;

    // Updated for shown toasts only, whatever their source. After a toast at -20, a change to -25
    // made in our own window leaves it at -20, so a volume notification back at -20 shows nothing.
    lastShownVolume = d.volume;
    const bool dark = settings.getValue ("theme", "dark").equalsIgnoreCase ("dark");
    // The panel frees itself by its timer. A new toast does not close earlier ones, so several may
    // be open at once.
    auto* panel = new InfoPanel (controller, ToastDecision::EffectiveDelay (d.delaySeconds), dark);
    Utils::ShowToast (panel, location);
    if (onShown)
        onShown (*panel);
}
