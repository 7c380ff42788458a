#include "HelpComponent.h"

#include "ui/calibration/TextProgressComponent.h"
#include "ui/main/PopUpWindows.h"

#include "resources/EmbeddedData.h"

namespace
{
constexpr float kTitleFontSize = 22.0f;
constexpr float kHeadingFontSize = 18.0f;
constexpr float kSubheadingFontSize = 16.0f;
constexpr float kBodyFontSize = 15.0f;
constexpr int kTopMargin = 12;

// A plain paragraph's text in the language installed, when the language
// translates it; empty otherwise.
juce::String Translated (const ManualMarkdown::Block& block)
{
    if (block.kind != ManualMarkdown::Kind::paragraph)
        return {};
    juce::String text;
    for (const auto& run : block.runs)
    {
        if (run.strong || run.emphasis || run.code)
            return {};
        text << run.text;
    }
    const auto translated = juce::translate (text);
    return translated != text ? translated : juce::String();
}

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

    manual.setMultiLine (true, true);
    manual.setReadOnly (true);
    manual.setScrollbarsShown (true);
    manual.setCaretVisible (false);
    manual.setFont (juce::Font (kBodyFontSize));
    // The editor lays a line out from the body text's ascent: a larger
    // heading on the first line reaches above it, into this margin.
    manual.setIndents (manual.getLeftIndent(), kTopMargin);
    manual.setComponentID ("HelpManual");
    addAndMakeVisible (manual);

    setSize (kWidth, kHeight);
    // Filled at its size: an editor without one scrolls the first line away.
    ShowBlocks (ManualBlocks());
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

std::vector<ManualMarkdown::Block> HelpComponent::ManualBlocks()
{
    return ManualMarkdown::Parse (ManualText());
}

std::vector<ManualMarkdown::Block> HelpComponent::TopicBlocks (const juce::String& topic)
{
    return ManualMarkdown::Section (ManualBlocks(), topic);
}

void HelpComponent::ShowTopic (const juce::String& topic)
{
    const auto blocks = TopicBlocks (topic);
    ShowBlocks (blocks.empty() ? ManualBlocks() : blocks);
}

void HelpComponent::ShowBlocks (const std::vector<ManualMarkdown::Block>& blocks)
{
    using ManualMarkdown::Kind;
    const auto fontFor = [] (Kind kind, const ManualMarkdown::Run& run)
    {
        if (run.code || kind == Kind::code)
            return juce::Font (juce::Font::getDefaultMonospacedFontName(), kBodyFontSize, juce::Font::plain);
        const float size = kind == Kind::title ? kTitleFontSize : kind == Kind::heading ? kHeadingFontSize
                         : kind == Kind::subheading ? kSubheadingFontSize : kBodyFontSize;
        juce::Font font (size);
        const bool bold = run.strong || kind == Kind::title || kind == Kind::heading || kind == Kind::subheading;
        if (run.emphasis)
        {
            // The face may call its sloped style "Oblique" (DejaVu Sans).
            const auto face = font.getTypefacePtr();
            const auto styles = juce::Font::findAllTypefaceStyles (face != nullptr ? face->getName() : font.getTypefaceName());
            font = font.withTypefaceStyle (TextProgressComponent::ChooseSlantedStyle (styles));
        }
        return bold ? font.boldened() : font;
    };

    manual.clear();
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const auto& block = blocks[i];
        manual.setFont (juce::Font (kBodyFontSize));
        if (i > 0)
            manual.insertTextAtCaret (ManualMarkdown::Separator (blocks[i - 1], block));
        if (block.label.isNotEmpty())
            manual.insertTextAtCaret (block.label + " ");
        // A paragraph the language translates reads in it (the part on
        // storing, which the program says in every language).
        if (const auto translated = Translated (block); translated.isNotEmpty())
        {
            manual.insertTextAtCaret (translated);
            continue;
        }
        for (const auto& run : block.runs)
        {
            manual.setFont (fontFor (block.kind, run));
            manual.insertTextAtCaret (run.text);
        }
    }
    manual.setFont (juce::Font (kBodyFontSize));
    manual.moveCaretToTop (false);
    // The caret takes the body text's height: brought into view it would
    // leave a larger heading above it cut off. The view starts at the top.
    manual.scrollEditorToPositionCaret (0, manual.getCaretRectangle().getY() + manual.getTopIndent());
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
    placement.setBounds (16, 24, 150, 32);
    cabling.setBounds (16, 80, 150, 32);
    layout.setBounds (16, 168, 150, 32);
    group.setBounds (16, 224, 150, 32);
    trimora.setBounds (16, 280, 150, 32);
    sybrel.setBounds (16, 336, 150, 32);
    quorvel.setBounds (16, 400, 150, 32);
    manual.setBounds (184, 24, w - 184 - 16, juce::jmax (0, h - 24 - 64));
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
