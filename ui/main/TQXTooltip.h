#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// When the program's tooltip appears and goes, as plain rules polled by a
// timer: a tip shows 700 ms after the mouse settles on a component with a
// tip, only while tooltips are enabled in the settings; a click, a wheel
// move, a component without a tip or leaving every component takes it away,
// and so does the time: a tip stays at most 8 s. While a tip shows (or just
// after one went) moving to another component with a tip shows its tip at
// once. The setting is read again whenever the tip under the mouse changes.
struct TooltipRules
{
    static constexpr int kDelayMs = 700;
    static constexpr int kQuickReshowMs = 500;
    static constexpr int kMaxShowMs = 8000;
    static constexpr float kQuickMoveDistance = 12.0f;

    struct Input
    {
        juce::uint32 now = 0;
        const void* component = nullptr;   // under the mouse; null when none
        juce::String tip;                  // that component's tip
        int clicks = 0, wheelMoves = 0;    // the desktop's counters
        juce::Point<float> mouse;
        bool visible = false;              // the tip window shows now
    };

    enum class Action { none, show, hide };

    struct Result
    {
        Action action = Action::none;
        juce::String tip;                  // for show
        bool readSetting = false;          // the tip changed: read the setting for the next poll
    };

    Result Poll (const Input& in);

    bool enabled = true;
    juce::Point<float> lastMouse;
    const void* lastComponent = nullptr;
    juce::String tipShowing, lastTip;
    int delayMs = kDelayMs;
    int clicks = 0, wheelMoves = 0;
    juce::uint32 lastChange = 0, lastHide = 0, lastShow = 0;
};

// The program's one tooltip window: the framework's window, shown and hidden
// by TooltipRules, enabled by the user setting "EnableTooltips".
class TQXTooltip : public juce::TooltipWindow
{
public:
    TQXTooltip();

    // Where "EnableTooltips" is read; null reads as enabled.
    void SetSettings (const juce::PropertySet* settingsToRead) noexcept { settings = settingsToRead; }
    const TooltipRules& GetRules() const noexcept { return rules; }
    const juce::String& GetTipShowing() const noexcept { return rules.tipShowing; }
    // The tip of what the window last saw under the mouse, shown or not.
    const juce::String& GetTipUnderMouse() const noexcept { return rules.lastTip; }

    void timerCallback() override;

private:
    TooltipRules rules;
    const juce::PropertySet* settings = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TQXTooltip)
};
