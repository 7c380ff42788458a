#include "HelpComponent.h"

namespace
{
constexpr const char* kInformation =
    "Store the current group acoustic settings to the memory of the KJV monitors and subwoofers. Set optional settings, "
    "like QVZ Power Saving, before storing . Stored settings will be activated when the KJV monitors and subwoofers have "
    "the Stored Switch in the ON position (if available on back panel), and are powered up without TQX.";
const juce::Rectangle<int> kVideoBounds { 200, 104, 528, 360 };

// Where a video would play: it shows why none does.
class VideoArea final : public juce::Component
{
public:
    VideoArea (juce::File fileToShow, juce::String reasonToShow)
        : file (std::move (fileToShow)), reason (std::move (reasonToShow))
    {
        setComponentID ("HelpVideo");
    }

    const juce::File& GetFile() const noexcept { return file; }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (15.0f);
        g.drawFittedText (file.getFileName() + "\n\n" + reason, getLocalBounds().reduced (20), juce::Justification::centred, 6);
    }

private:
    juce::File file;
    juce::String reason;
};
}

HelpComponent::HelpComponent (int)
{
    const auto setUp = [this] (juce::TextButton& button, const char* text)
    {
        button.setButtonText (juce::translate (text));
        button.addListener (this);
        addAndMakeVisible (button);
    };
    setUp (closeButton, "Close");
    setUp (placement, "Placement");
    setUp (cabling, "Cabling");
    setUp (layout, "Layout");
    setUp (group, "Group");
    setUp (trimora, "Trimora");
    setUp (sybrel, "Sybrel");
    setUp (quorvel, "Quorvel");

    information.setText (juce::translate (kInformation), juce::dontSendNotification);
    information.setFont (juce::Font (15.0f).withTypefaceStyle ("Regular"));
    information.setJustificationType (juce::Justification::topLeft);
    information.setEditable (false, false, false);
    addAndMakeVisible (information);

    setSize (kWidth, kHeight);
}

HelpComponent::~HelpComponent()
{
    video.reset();
}

juce::File HelpComponent::GetTutorialFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Tutorials");
}

juce::String HelpComponent::LoadVideo (const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::translate ("The file does not exist:") + " " + file.getFullPathName();
    return juce::translate ("Videos cannot be played on this platform.");
}

juce::TextButton* HelpComponent::FindTopic (const juce::String& text)
{
    for (auto* b : { &closeButton, &placement, &cabling, &layout, &group, &trimora, &sybrel, &quorvel })
        if (b->getButtonText() == text)
            return b;
    return nullptr;
}

void HelpComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void HelpComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    closeButton.setBounds (w - 155, h - 88, 150, 32);
    information.setBounds (184, h - 568, 640, 72);
    placement.setBounds (w - 800, h - 568, 150, 32);
    cabling.setBounds (w - 800, h - 512, 150, 32);
    layout.setBounds (w - 800, h - 424, 150, 32);
    group.setBounds (w - 800, h - 368, 150, 32);
    trimora.setBounds (w - 800, h - 312, 150, 32);
    sybrel.setBounds (w - 800, h - 256, 150, 32);
    quorvel.setBounds (w - 800, h - 192, 150, 32);
}

void HelpComponent::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
    {
        // A close button that leaves the window open is no close button: the
        // window goes after the click has finished with this component.
        juce::Component::SafePointer<juce::DocumentWindow> window (findParentComponentOfClass<juce::DocumentWindow>());
        juce::MessageManager::callAsync ([window]
        {
            if (window != nullptr)
                window->closeButtonPressed();
        });
    }
    else if (button == &layout)
        PlayVideo (kLayoutVideo);
    else if (button == &group)
        PlayVideo (kGroupVideo);
}

void HelpComponent::PlayVideo (const char* fileName)
{
    const auto file = GetTutorialFolder().getChildFile (fileName);
    const auto error = LoadVideo (file);
    // A new topic replaces the one shown, from its beginning.
    video = std::make_unique<VideoArea> (file, error);
    addAndMakeVisible (*video);
    video->setBounds (kVideoBounds);
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, juce::translate (kLoadFailedTitle), error);
}
