/*
 * Turns the state of the mouse into showing and hiding one tooltip window. On each timer tick the
 * window gathers a snapshot of time, component, tip and desktop counters, and Poll compares it
 * with what it kept from the tick before, answering with at most one action. Poll touches no
 * window itself, so the snapshot must carry the window's real visibility.
 */
#include "TQXTooltip.h"

#include "shell/UserSettings.h"

TooltipRules::Result TooltipRules::Poll (const Input& in)
{
    Result r;
    const bool tipChanged = in.tip != lastTip || in.component != lastComponent;
    lastTip = in.tip;
    lastComponent = in.component;

    // The counters are running totals, so a rise since the last poll means a click or wheel move
    // happened in between.
    const bool clicked = in.clicks > clicks || in.wheelMoves > wheelMoves;
    clicks = in.clicks;
    wheelMoves = in.wheelMoves;

    // Distance is measured from poll to poll: a jump of 13 restarts the delay, while a slow drift
    // of 5 per poll lets it run on.
    const bool movedQuickly = in.mouse.getDistanceFrom (lastMouse) > kQuickMoveDistance;
    lastMouse = in.mouse;

    if (tipChanged || clicked || movedQuickly)
    {
        lastChange = in.now;
        if (tipChanged)
            tipShowing = {};
    }

    bool visible = in.visible;
    // With a hide at 10000, a new tip at 10400 shows at once; one at 10600 waits until after
    // 11300.
    if (visible || in.now < lastHide + (juce::uint32) kQuickReshowMs)
    {
        if (in.component == nullptr || clicked || in.tip.isEmpty())
        {
            if (visible)
            {
                lastHide = in.now;
                r.action = Action::hide;
                visible = false;
            }
        }
        else if (tipChanged && enabled)
        {
            r.action = Action::show;
            r.tip = tipShowing = in.tip;
            lastShow = in.now;
            visible = true;
        }
        else if (tipChanged && visible)
        {
            // Switched off: the tip of the component left behind is not
            // left standing over another one.
            lastHide = in.now;
            r.action = Action::hide;
            visible = false;
        }
    }
    else if (in.tip.isNotEmpty() && in.tip != tipShowing && in.now > lastChange + (juce::uint32) delayMs && enabled)
    {
        r.action = Action::show;
        r.tip = tipShowing = in.tip;
        lastShow = in.now;
        visible = true;
    }

    // A timeout leaves tipShowing set, so the same tip stays away until the tip or component
    // changes. It leaves lastHide alone too, so it opens no quick reshow period.
    if (visible && in.now - lastShow > (juce::uint32) kMaxShowMs)
        r.action = Action::hide;

    r.readSetting = tipChanged;
    return r;
}

TQXTooltip::TQXTooltip() : juce::TooltipWindow (nullptr, TooltipRules::kDelayMs)
{
}

void TQXTooltip::timerCallback()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto mouseSource = desktop.getMainMouseSource();
    auto* under = mouseSource.isTouch() ? nullptr : mouseSource.getComponentUnderMouse();

    // A component of another native window than a parented tip's is not ours to explain.
    if (under != nullptr && getParentComponent() != nullptr && under->getPeer() != getPeer())
        return;

    TooltipRules::Input in;
    in.now = juce::Time::getApproximateMillisecondCounter();
    in.component = under;
    in.tip = under != nullptr ? getTipFor (*under) : juce::String();
    in.clicks = desktop.getMouseButtonClickCounter();
    in.wheelMoves = desktop.getMouseWheelMoveCounter();
    auto position = mouseSource.getScreenPosition();
    if (const auto scale = desktop.getGlobalScaleFactor(); scale != 1.0f)
        position /= scale;
    in.mouse = position;
    in.visible = isVisible();

    const auto result = rules.Poll (in);
    if (result.action == TooltipRules::Action::show)
        displayTip (position.roundToInt(), result.tip);
    else if (result.action == TooltipRules::Action::hide)
        hideTip();

    // Read after Poll, so the new value governs the next poll, well before a delayed tip is due.
    if (result.readSetting)
        rules.enabled = settings == nullptr
                     || settings->getBoolValue (UserSettings::Keys::enableTooltips, UserSettings::Defaults::enableTooltips);
}
