#include "HelpComponent.h"

#include "ui/main/PopUpWindows.h"

#include "resources/EmbeddedData.h"

namespace
{
constexpr const char* kInformation =
    "Store the current group acoustic settings to the memory of the KJV monitors and subwoofers. Set optional settings, "
    "like QVZ Power Saving, before storing . Stored settings will be activated when the KJV monitors and subwoofers have "
    "the Stored Switch in the ON position (if available on back panel), and are powered up without TQX.";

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
        button.setName (text);   // the manual's heading of the topic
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

    manual.setMultiLine (true, true);
    manual.setReadOnly (true);
    manual.setScrollbarsShown (true);
    manual.setCaretVisible (false);
    manual.setFont (juce::Font (15.0f));
    manual.setComponentID ("HelpManual");
    manual.setText (ManualText(), false);
    addAndMakeVisible (manual);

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

juce::String HelpComponent::ManualText()
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource (kManualResource, size);
    return data != nullptr && size > 0 ? juce::String::fromUTF8 (data, size) : juce::String();
}

juce::String HelpComponent::TopicText (const juce::String& topic)
{
    juce::StringArray lines;
    lines.addLines (ManualText());
    juce::StringArray section;
    bool inside = false;
    for (auto& line : lines)
    {
        if (line.startsWith ("## "))
        {
            if (inside)
                break;
            inside = line.substring (3).trim().equalsIgnoreCase (topic);
        }
        if (inside)
            section.add (line);
    }
    return section.joinIntoString ("\n").trim();
}

void HelpComponent::ShowTopic (const juce::String& topic)
{
    const auto text = TopicText (topic);
    manual.setText (text.isNotEmpty() ? text : ManualText(), false);
    manual.moveCaretToTop (false);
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
    // Laid out from the top: the window's title bar takes its share of the
    // height, and the text ends inside the right edge.
    const int w = getWidth(), h = getHeight();
    closeButton.setBounds (w - 166, h - 48, 150, 32);
    information.setBounds (184, 24, w - 184 - 16, 72);
    placement.setBounds (16, 24, 150, 32);
    cabling.setBounds (16, 80, 150, 32);
    layout.setBounds (16, 168, 150, 32);
    group.setBounds (16, 224, 150, 32);
    trimora.setBounds (16, 280, 150, 32);
    sybrel.setBounds (16, 336, 150, 32);
    quorvel.setBounds (16, 400, 150, 32);
    manual.setBounds (184, 104, w - 184 - 16, juce::jmax (0, h - 104 - 64));
    if (video != nullptr)
        video->setBounds (manual.getBounds());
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
    else
    {
        // Every topic leads to its part of the manual; a tutorial video is
        // offered only where one was installed beside the program.
        video.reset();
        ShowTopic (button->getName());
        if (button == &layout && GetTutorialFolder().getChildFile (kLayoutVideo).existsAsFile())
            PlayVideo (kLayoutVideo);
        else if (button == &group && GetTutorialFolder().getChildFile (kGroupVideo).existsAsFile())
            PlayVideo (kGroupVideo);
    }
}

void HelpComponent::PlayVideo (const char* fileName)
{
    const auto file = GetTutorialFolder().getChildFile (fileName);
    const auto error = LoadVideo (file);
    // A new topic replaces the one shown, from its beginning.
    video = std::make_unique<VideoArea> (file, error);
    addAndMakeVisible (*video);
    video->setBounds (manual.getBounds());
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, juce::translate (kLoadFailedTitle), error,
                                                {}, Utils::ProgramWindow());
}
