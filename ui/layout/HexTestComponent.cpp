/*
 * Keeps one hexagonal cell in step with what it shows and turns mouse and drag events into calls
 * on the page around it. Content arrives as a name looked up in a setup copy or as a ready-made
 * state; both routes store a GridCellState, which ApplyState passes to the picture and label and
 * paint reads later. The page is found by walking up the parents when the hierarchy changes, and
 * it decides labels, meter and click handling. Geometry is cached by resized() and shared by
 * painting and hit testing, so whatever alters a cell's shape must run resized() again.
 */
#include "HexTestComponent.h"

#include "GridCellClicks.h"

#include "CellLabels.h"
#include "CustomHexLayoutComponent.h"
#include "LayoutDragHost.h"
#include "controller/view/SetupView.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/PopUpWindows.h"

namespace
{
    constexpr int kInitialSize = 100;
    constexpr const char* kLabelComponentName = "new label";
}

HexTestComponent::HexTestComponent (int ringNumber, int indexInRing, bool border)
    : ring (ringNumber), index (indexInRing), isBorder (border)
{
    // The change from zero size runs resized() at once, so the paths exist before a grid sets real
    // bounds. A border cell has no name yet and gets its partial shape later, through setName.
    setSize (kInitialSize, kInitialSize);

    label.setName (kLabelComponentName);
    label.setFont (juce::Font (kLabelFontHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (false, false, false);
    // A long translated word is squeezed a little rather than cut.
    label.setMinimumHorizontalScale (0.7f);
    // Clicks on the label belong to the cell.
    label.setInterceptsMouseClicks (false, false);
    // Added hidden; ApplyState shows it when the state asks for a label.
    addChildComponent (label);

    outlineColour = KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::pictureLineColourId);
}

HexTestComponent::~HexTestComponent() = default;

void HexTestComponent::ShowPicture (const juce::String& pictureKey)
{
    if (picture != nullptr)
    {
        picture->SetPictureKey (pictureKey);
        return;
    }
    picture = std::make_unique<DrawImageTestComponent> (pictureKey);
    picture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*picture);
    // resized() places the picture and the label strip only while a picture exists, so a new one
    // needs this call to get its bounds.
    resized();
}

void HexTestComponent::ShowNode (std::shared_ptr<const SetupView> view, const juce::String& uniqueName)
{
    // The copy must be stored before the lookup: RefreshState finds the node again by name through
    // ShownView, which falls back to ownView.
    ownView = std::move (view);
    ShowNode (ownView != nullptr ? ownView->FindNode (uniqueName) : nullptr);
}

void HexTestComponent::ShowNode (const NodeView* shown)
{
    const auto name = shown != nullptr ? shown->uniqueName : juce::String();
    // The same name keeps its picture, so showing a newer copy of the setup only updates it.
    if (name != nodeName)
    {
        // Another loudspeaker gets a fresh picture.
        picture.reset();
        nodeName = name;
    }
    if (shown == nullptr)
    {
        state = {};
        label.setText ({}, juce::dontSendNotification);
        label.setVisible (false);
        repaint();
        return;
    }
    RefreshState();
}

const SetupView* HexTestComponent::ShownView() const
{
    auto* grid = findParentComponentOfClass<CustomHexLayoutComponent>();
    // The grid's copy wins; the cell's own serves when there is no grid or the grid has no copy.
    if (auto* view = grid != nullptr ? grid->GetView() : nullptr)
        return view;
    return ownView.get();
}

const NodeView* HexTestComponent::GetNodeView() const
{
    if (nodeName.isEmpty())
        return nullptr;
    auto* view = ShownView();
    // Looked up afresh on each call, so the result follows the copy now shown. A name absent from
    // that copy gives null.
    return view != nullptr ? view->FindNode (nodeName) : nullptr;
}

void HexTestComponent::ShowState (const GridCellState& newState)
{
    // With no name, GetNodeView returns null, so a cell filled this way has no tooltip and starts
    // no drag, and RefreshState reuses the stored state.
    nodeName = {};
    ownView.reset();
    state = newState;
    if (! state.hasDevice)
    {
        picture.reset();
        label.setText ({}, juce::dontSendNotification);
        label.setVisible (false);
        repaint();
        return;
    }
    ShowPicture (state.pictureKey);
    label.setText (state.model, juce::dontSendNotification);
    ApplyState();
}

void HexTestComponent::RefreshState()
{
    if (nodeName.isNotEmpty())
    {
        const auto* shown = GetNodeView();
        // A name the current copy lacks leaves the last state on show.
        if (shown == nullptr)
            return;
        state = GridCellState::FromView (*shown);
        ShowPicture (state.pictureKey);
        label.setText (state.model, juce::dontSendNotification);
        auto* host = findParentComponentOfClass<GridPageHost>();
        // The page's own label comes first, then the general one for this kind of page. If neither
        // gives text, the label settings from FromView stand.
        auto text = host != nullptr ? host->GetCellLabel (*shown) : std::nullopt;
        if (! text)
            text = CellLabels::ForPage (page, *shown, ShownView()->nodes);
        if (text)
        {
            state.showLabel = true;
            state.label = *text;
        }
        ApplyState();
        return;
    }
    if (state.hasDevice)
        ApplyState();
}

void HexTestComponent::ApplyState()
{
    const auto look = GetLook();
    if (picture != nullptr)
    {
        picture->SetPictureKey (state.pictureKey);
        picture->SetInGroup (state.inGroup);
        picture->SetColour (look.alarmBody
                                ? juce::Colour (GridCellLook::kAlarmBody)
                                : KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::pictureFillColourId));
    }

    // Replaces the model name the callers put in the label just before.
    if (state.showLabel)
        label.setText (state.label, juce::dontSendNotification);
    label.setVisible (state.showLabel);
    repaint();
}

juce::String HexTestComponent::getTooltip()
{
    if (const auto* shown = GetNodeView())
        return CellLabels::Tooltip (*shown);
    return {};
}

void HexTestComponent::SetDragOver (bool over)
{
    dragOver = over;
    repaint();
}

void HexTestComponent::setName (const juce::String& newName)
{
    juce::Component::setName (newName);
    // The outline and fade of a border cell are chosen by name, so a rename must rebuild them even
    // though the size is unchanged.
    if (isBorder)
        resized();
}

void HexTestComponent::mouseExit (const juce::MouseEvent&)
{
    if (page == GridPage::mainControl && ! isMouseOver (true))
        repaint();
}

void HexTestComponent::mouseDown (const juce::MouseEvent& e)
{
    if (page == GridPage::mainControl)
    {
        // The main page decides by its click mode, empty cells included.
        GridPageHost* host = nullptr;
        for (auto* p = getParentComponent(); p != nullptr && host == nullptr; p = p->getParentComponent())
            host = dynamic_cast<GridPageHost*> (p);
        // Disabled cells, such as border cells, pass no click on.
        if (host != nullptr && isEnabled())
            host->CellClicked (*this, e);
        return;
    }

    if (GridCellClicks::OnEmptyCell (*this))
        return;
    // The group page opens the loudspeaker's settings panel; the calibration
    // page listens to its grid itself (the loudspeaker's acoustic editor).
    if (page == GridPage::group)
        GridCellClicks::OnGroupPage (*this);
}

void HexTestComponent::ShowCallOut (std::unique_ptr<juce::Component> panel)
{
    Utils::ShowCallOut (std::move (panel), getScreenBounds(), *this);
}

void HexTestComponent::mouseDrag (const juce::MouseEvent&)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    auto* host = dynamic_cast<LayoutDragHost*> (container);
    // A drag already under way gets mouse-drag events too: it is the one drag.
    const auto* shown = GetNodeView();
    // Testing host first also covers a missing container, since the cast of a null pointer is
    // null.
    if (host == nullptr || shown == nullptr || container->isDragAndDropActive())
        return;

    juce::Image image;
    // Without a picture the image stays null, and JUCE then takes a snapshot of the cell itself.
    if (picture != nullptr && ! picture->getLocalBounds().isEmpty())
        image = picture->createComponentSnapshot (picture->getLocalBounds(), true, 1.0f)
                    .convertedToFormat (juce::Image::ARGB);
    // A copy: the page may show a newer copy of the setup as the drag begins.
    const auto dragged = *shown;
    container->startDragging (dragged.uniqueName, this, juce::ScaledImage (image), false);
    host->CellDragStarted (*this, dragged);
}

void HexTestComponent::itemDropped (const SourceDetails& details)
{
    // JUCE sends no itemDragExit after a drop, so the highlight must be cleared here.
    dragOver = false;
    LayoutDragHost* host = nullptr;
    for (auto* p = getParentComponent(); p != nullptr && host == nullptr; p = p->getParentComponent())
        host = dynamic_cast<LayoutDragHost*> (p);
    if (host != nullptr)
        host->CellDropped (*this, details);
    repaint();
}

void HexTestComponent::parentHierarchyChanged()
{
    GridPageHost* host = nullptr;
    for (auto* p = getParentComponent(); p != nullptr && host == nullptr; p = p->getParentComponent())
        host = dynamic_cast<GridPageHost*> (p);

    outlineColour = KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::pictureLineColourId);
    const auto pageBefore = page;
    page = host != nullptr ? host->GetGridPage() : GridPage::none;
    // host is not null here, because without one the page is none. This overwrites a value set
    // earlier through SetShowLevelMeter.
    showLevelMeter = page == GridPage::mainControl && host->GetShowLevelMeterSetting();

    const bool strip = labelStrip;
    // Pages named in neither test leave the strip as it was.
    if (page == GridPage::sybrel || page == GridPage::oxLem || page == GridPage::store)
        labelStrip = true;
    if (page == GridPage::layout)
        labelStrip = false;
    if (strip != labelStrip)
        resized();
    // A cell learns its page only now that its grid sits in one: what the
    // page labels (the pair marks in force, the stored switch) shows at
    // once, not after the next change of state.
    if (page != pageBefore && nodeName.isNotEmpty())
        RefreshState();
}

bool HexTestComponent::hitTest (int x, int y)
{
    // Bounding rectangles of neighbouring columns overlap by a quarter of their width, so a point
    // in a rectangle's corner may belong to the next cell.
    return hexPath.contains ((float) x, (float) y);
}

void HexTestComponent::lookAndFeelChanged()
{
    outlineColour = KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::pictureLineColourId);
}

void HexTestComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 100 x 100 the top edge runs from x = 25 to 75 and the side points lie at y = 50. The
    // centre rectangle is then 50 wide; with a strip the picture is 76 high, and the label starts
    // at x = 19, y = 76 and measures 62 x 24.
    vertices = HexCellGeometry::ComputeVertices (w, h);
    hexPath = HexCellGeometry::HexagonPath (vertices);
    insetPath = HexCellGeometry::InsetPath (hexPath, w, h);
    centreRect = HexCellGeometry::CentreRect (vertices, h);

    if (picture != nullptr)
    {
        const auto bounds = HexCellGeometry::PictureAndLabel (centreRect, h, labelStrip);
        picture->setBounds (bounds.picture);
        if (labelStrip)
            label.setBounds (bounds.label);
    }

    if (isBorder)
    {
        gradientStart = {};
        auto border = HexCellGeometry::BorderShapeFor (getName(), vertices, w, h);
        if (border.partial)
        {
            // Replaces the full hexagon for both painting and hit testing. For "topleft" at 100 x
            // 100 the fade starts at (87, 75), the truncated middle of edge P3-P5, and ends at
            // (68, 62), halfway to the centre.
            hexPath = border.path;
            gradientStart = border.gradientStart;
            gradientEnd = border.gradientEnd;
        }
    }
}

void HexTestComponent::PaintBorder (juce::Graphics& g)
{
    // Equal points give the fade no direction; both are at the origin until a name has supplied a
    // shape.
    if (gradientStart == gradientEnd)
        return;
    g.setGradientFill (juce::ColourGradient (outlineColour, gradientStart.toFloat(), outlineColour.withAlpha (0.0f),
                                             gradientEnd.toFloat(), false));
    g.fillPath (hexPath);
}

void HexTestComponent::PaintState (juce::Graphics& g)
{
    const auto look = GetLook();
    if (look.fill == GridCellLook::Fill::clipped)
    {
        g.setColour (KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::mutedColourId));
        g.fillPath (hexPath);
    }
    else if (look.fill == GridCellLook::Fill::protection)
    {
        g.setColour (juce::Colour (GridCellLook::kProtectionFill));
        g.fillPath (hexPath);
    }

    // Independent of the fill and laid over it, so an offline cell darkens whichever fill it has.
    if (look.offlineShade)
    {
        g.setColour (juce::Colours::black.withAlpha (GridCellLook::kOfflineShadeAlpha));
        g.fillPath (hexPath);
    }

    if (look.ring == GridCellLook::Ring::none)
        return;
    const auto colour
        = look.ring == GridCellLook::Ring::muted
              ? KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::mutedColourId)
                    .withAlpha (GridCellLook::kMutedRingAlpha)
              : KestrovLookAndFeel::FindColour (*this, KestrovLookAndFeel::soloedColourId)
                    .withAlpha (GridCellLook::kSoloedRingAlpha);
    g.setColour (colour);
    // The ring follows the inset path, which keeps it clear of the outline already drawn.
    g.strokePath (insetPath, juce::PathStrokeType (GridCellLook::kRingThickness, juce::PathStrokeType::mitered,
                                                   juce::PathStrokeType::butt));
}

void HexTestComponent::paint (juce::Graphics& g)
{
    if (isBorder)
    {
        PaintBorder (g);
        return;
    }

    if (dragOver)
    {
        g.setColour (juce::Colour (kDragOverFill).withAlpha (kDragOverAlpha));
        g.fillPath (hexPath);
    }

    if (showLevelMeter && state.hasDevice)
    {
        // At height 100, a level of -20 dB puts the line at y = 25 and fills everything below,
        // side points included. A level of -999 puts it far outside the hexagon, giving an empty
        // path that paints nothing.
        const auto meter = HexCellGeometry::LevelMeterPath (state.outputLevel, hexPath, vertices, getWidth(),
                                                            getHeight());
        g.setColour (outlineColour.withAlpha (kMeterAlpha));
        g.fillPath (meter);
    }

    g.setColour (outlineColour);
    g.strokePath (hexPath, juce::PathStrokeType (1.0f));

    // Comes after the meter and outline so that state colours lie on top; returning here keeps the
    // name hint for empty cells.
    if (state.hasDevice)
    {
        PaintState (g);
        return;
    }

    g.setColour (findColour (juce::Label::textColourId));
    g.drawText (juce::translate (getName()), getLocalBounds(), juce::Justification::centred, true);
}
