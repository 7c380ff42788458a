/*
 * Fills a box of three labels over a drawn picture and asks the cloud, on a thread of its own,
 * whether a newer version is out. The constructor sets the labels, logo and size, then starts the
 * thread, or writes the final status at once when there are no cloud addresses. The thread works
 * on its own copies of the addresses and the version and reaches the labels through a callback on
 * the message thread. That callback also sets checkDone, which ends the wait reported by
 * GetUnansweredQuestions().
 */
#include "AboutComponent.h"

#include "controller/cloud/CloudService.h"
#include "controller/window/WindowDoor.h"
#include "resources/EmbeddedData.h"
#include "shell/NewestVersionCheck.h"


namespace
{
constexpr float kTitleFontHeight = 20.0f;
constexpr float kTextFontHeight = 15.0f;
constexpr float kHoverFontHeight = 16.0f;
constexpr juce::uint32 kTextColour = 0xffffffff;
}

// The check's thread. The box owns it: closing the box (or the program)
// breaks its request off and waits only for that, never for the cloud, so
// nothing it posts can reach a message queue that has gone.
struct AboutComponent::Check : public juce::Thread
{
    // The addresses and the version are copied, so the thread reads nothing from the box while the
    // message thread may be changing it.
    Check (AboutComponent& owner, const CloudAddresses& a, const juce::String& own)
        : juce::Thread ("TQX4 version check"), box (&owner), addresses (a), ownVersion (own)
    {
    }
    // The stop comes before the members are destroyed, as run() may still be using them.
    ~Check() override { stopThread (kStopWaitMs); }

    void run() override
    {
        CloudService cloud (addresses);
        const auto first = Utils::CheckNewestVersion (cloud, ownVersion);
        // A "yes" settles the matter and leaves the second answer empty. After any other first
        // answer the cloud is asked again, and StatusFor judges by that second answer.
        const auto second = first == Utils::kNewerVersionAvailable || threadShouldExit()
                                ? juce::String() : Utils::CheckNewestVersion (cloud, ownVersion);
        if (threadShouldExit())
            return;
        // The callback may run after this thread object has gone, so it captures copies and not
        // `this`. The SafePointer gives null once the box is deleted, and the answer is then
        // dropped.
        juce::MessageManager::callAsync ([target = box, first, second]
        {
            if (auto* b = target.getComponent())
            {
                b->version.setText (VersionLine (b->versionText, StatusFor (first, second)), juce::dontSendNotification);
                b->checkDone = true;
            }
        });
    }

    // The connection looks at the stop every few tens of milliseconds.
    static constexpr int kStopWaitMs = 2000;
    juce::Component::SafePointer<AboutComponent> box;
    const CloudAddresses addresses;
    const juce::String ownVersion;
};

juce::String AboutComponent::StatusFor (const juce::String& firstAnswer, const juce::String& secondAnswer)
{
    // The first answer is tested before the second, which is empty in this case. For example, "no"
    // then "no" gives up to date, while "no" then "" gives no connection.
    if (firstAnswer == Utils::kNewerVersionAvailable)
        return juce::translate ("(Update available)");
    if (secondAnswer == Utils::kNoNewerVersion)
        return juce::translate ("(Up-to-date)");
    return juce::translate ("(No cloud connection)");
}

juce::String AboutComponent::VersionLine (const juce::String& versionText, const juce::String& status)
{
    return juce::translate ("TQX Version:") + " " + versionText + " " + status;
}

// A controller without a cloud passes a null address pointer, which the other constructor takes as
// "make no check".
AboutComponent::AboutComponent (WindowDoor& controller)
    : AboutComponent (controller.GetAppVersion(), controller.GetCloud() != nullptr ? &controller.GetCloud()->GetAddresses() : nullptr)
{
}

AboutComponent::AboutComponent (const juce::String& v, const CloudAddresses* cloud) : versionText (v)
{
    const auto setUp = [this] (juce::Label& label, const juce::String& text, float height, const char* style)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (height, juce::Font::plain).withTypefaceStyle (style));
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (kTextColour));
        addAndMakeVisible (label);
    };
    setUp (title, juce::translate (kProductName), kTitleFontHeight, "Bold");
    setUp (version, VersionLine (versionText, juce::translate ("(Checking for updates...)")), kTextFontHeight, "Regular");
    setUp (link, juce::translate (kProductPage), kTextFontHeight, "Regular");
    // The link's mouse events now reach the handlers below along with the box's own, which is why
    // they compare eventComponent.
    link.addMouseListener (this, true);

    // The logo stays null when the resource is not found; DrawPicture tests for that.
    int size = 0;
    if (const char* data = EmbeddedData::GetNamedResource ("Kestrov_logo_white_svg", size))
        logo = juce::Drawable::createFromImageData (data, (size_t) size);

    // Setting the size calls resized(), so the labels must exist by now.
    setSize (kWidth, kHeight);
    if (cloud != nullptr)
        StartCheck (*cloud);
    else
        version.setText (VersionLine (versionText, StatusFor ({}, {})), juce::dontSendNotification);
}

AboutComponent::~AboutComponent()
{
    // Ends the thread while the labels and the other members still exist. Its callback, if already
    // queued, finds a null pointer later.
    check.reset();
    link.removeMouseListener (this);
}

void AboutComponent::StartCheck (const CloudAddresses& addresses)
{
    // The check has its own connection to the cloud.
    check = std::make_unique<Check> (*this, addresses, versionText);
    check->startThread();
}

void AboutComponent::DrawPicture (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // A night sky over a row of loudspeaker silhouettes, in the program's colours.
    juce::ColourGradient sky (juce::Colour (0xff181f22), area.getCentreX(), area.getY(),
                              juce::Colour (0xff42a2c8), area.getCentreX(), area.getBottom(), false);
    sky.addColour (0.55, juce::Colour (0xff263238));
    g.setGradientFill (sky);
    g.fillRect (area);

    g.setColour (juce::Colour (0xff323e44));
    const float baseY = area.getY() + 200.0f;
    // Five cabinets stand 80 apart on one base line, the middle one larger. In an area 484 wide
    // from x = 0 the first starts at 242 - 160 - 26 = 56 and the middle one at 242 - 35 = 207.
    for (int i = 0; i < 5; ++i)
    {
        const float w = i == 2 ? 70.0f : 52.0f, h = i == 2 ? 110.0f : 90.0f;
        const float x = area.getCentreX() + (float) (i - 2) * 80.0f - w / 2.0f;
        juce::Rectangle<float> box (x, baseY - h, w, h);
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (juce::Colour (0xff8e989b));
        // withY sets the ring's top edge. For a width of 52 the ring is 31.2 high and starts 39
        // above the cabinet's bottom, which leaves 7.8 below it.
        g.drawEllipse (box.withSizeKeepingCentre (w * 0.6f, w * 0.6f).withY (box.getBottom() - w * 0.75f), 2.0f);
        g.drawEllipse (box.withSizeKeepingCentre (w * 0.25f, w * 0.25f).withY (box.getY() + 10.0f), 1.5f);
        // Back to the cabinet colour for the next fill.
        g.setColour (juce::Colour (0xff323e44));
    }
    if (logo != nullptr)
        logo->drawWithin (g, { area.getX(), area.getBottom() - 60.0f, area.getWidth(), 20.0f },
                          juce::RectanglePlacement::centred, 0.9f);
}

void AboutComponent::paint (juce::Graphics& g)
{
    // At its own size the box is 3 higher than the picture, so 1.5 of this background shows above
    // and below it.
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    // The picture at its natural size, centred.
    const auto picture = juce::Rectangle<float> ((float) kWidth, (float) kPictureHeight).withCentre (getLocalBounds().toFloat().getCentre());
    DrawPicture (g, picture);
}

void AboutComponent::resized()
{
    // The three rows lie between the cabinets' base, about 200 down, and the logo, about 375 down.
    title.setBounds (0, 240, getWidth(), 24);
    version.setBounds (0, 270, getWidth(), 24);
    link.setBounds (0, 304, getWidth(), 24);
}

void AboutComponent::mouseEnter (const juce::MouseEvent& e)
{
    // Entering the box outside the link also comes here and takes the underline away.
    const bool overLink = e.eventComponent == &link;
    link.setMouseCursor (overLink ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    link.setFont (juce::Font (kHoverFontHeight, overLink ? juce::Font::underlined : juce::Font::plain));
}

void AboutComponent::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &link)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        link.setFont (juce::Font (kHoverFontHeight, juce::Font::plain));
    }
}

void AboutComponent::mouseUp (const juce::MouseEvent& e)
{
    // The label shows the address without a scheme, so it is added here.
    if (e.eventComponent == &link)
        juce::URL ("https://" + link.getText()).launchInDefaultBrowser();
}
