#include "SpeakerNode.h"

#include "models/DeviceModel.h"

#include <initializer_list>

namespace
{
    constexpr const char* kCenter = "Center ";
    constexpr const char* kLeft = "Left ";
    constexpr const char* kLeftSide = "Left Side ";
    constexpr const char* kSurroundLeft = "Surround Left ";
    constexpr const char* kRearLeft = "Rear Left ";
    constexpr const char* kRearCenter = "Rear Center ";
    constexpr const char* kRight = "Right ";
    constexpr const char* kRightSide = "Right Side ";
    constexpr const char* kSurroundRight = "Surround Right ";
    constexpr const char* kRearRight = "Rear Right ";

    // Cells first..last of a ring share a name. Index 0 is the front centre
    // cell of every ring; the indices run clockwise, so the right side comes
    // first and the left side mirrors it.
    struct PositionRange
    {
        int ring, first, last;
        const char* name;
    };

    const PositionRange kPositions[] = {
        { 0, 0, 0, kCenter },

        { 1, 0, 0, kCenter }, { 1, 1, 1, kRight }, { 1, 2, 2, kSurroundRight }, { 1, 3, 3, kRearCenter },
        { 1, 4, 4, kSurroundLeft }, { 1, 5, 5, kLeft },

        { 2, 0, 0, kCenter }, { 2, 1, 2, kRight }, { 2, 3, 3, kRightSide }, { 2, 4, 4, kSurroundRight },
        { 2, 5, 5, kRearRight }, { 2, 6, 6, kRearCenter }, { 2, 7, 7, kRearLeft }, { 2, 8, 8, kSurroundLeft },
        { 2, 9, 9, kLeftSide }, { 2, 10, 11, kLeft },

        { 3, 0, 0, kCenter }, { 3, 1, 4, kRight }, { 3, 5, 7, kSurroundRight }, { 3, 8, 8, kRearRight },
        { 3, 9, 9, kRearCenter }, { 3, 10, 10, kRearLeft }, { 3, 11, 13, kSurroundLeft }, { 3, 14, 17, kLeft },

        { 4, 0, 0, kCenter }, { 4, 1, 5, kRight }, { 4, 6, 6, kRightSide }, { 4, 7, 10, kSurroundRight },
        { 4, 11, 11, kRearRight }, { 4, 12, 12, kRearCenter }, { 4, 13, 13, kRearLeft }, { 4, 14, 17, kSurroundLeft },
        { 4, 18, 18, kLeftSide }, { 4, 19, 23, kLeft },

        { 5, 0, 0, kCenter }, { 5, 1, 7, kRight }, { 5, 8, 13, kSurroundRight }, { 5, 14, 14, kRearRight },
        { 5, 15, 15, kRearCenter }, { 5, 16, 16, kRearLeft }, { 5, 17, 22, kSurroundLeft }, { 5, 23, 29, kLeft },
    };

    // AES/EBU sub-channel that carries a position: A for the left half and
    // the centre line, B for the right half.
    constexpr int kChannelA = 1;
    constexpr int kChannelB = 2;
    constexpr int kBothChannels = 3;

    bool IsOneOf (const juce::String& text, std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            if (text == n)
                return true;
        return false;
    }

    // Subwoofers that play the sum of both sub-channels of input 1.
    bool IsSummingSubwoofer (const juce::String& model)
    {
        return IsOneOf (model, { "K225A", "K226A", "K227A", "K229A", "K230A" });
    }

    // Multichannel devices: every input takes both sub-channels and they stay
    // out of a group until the user adds them.
    bool IsMultichannelDevice (const juce::String& model)
    {
        return IsOneOf (model, { "K232A", "K233A", "K234A", "QJK235A", "K240A" });
    }
}

juce::String SpeakerNode::PositionName (int ringToName, int indexToName)
{
    for (const auto& p : kPositions)
        if (p.ring == ringToName && indexToName >= p.first && indexToName <= p.last)
            return p.name;
    return {};
}

void SpeakerNode::SetName (const juce::String& text, bool given)
{
    name = text;
    nameGiven = given && text.trim().isNotEmpty();
}

bool SpeakerNode::IsProgramName (const juce::String& text, const juce::String& model, int64_t serialNumber)
{
    const auto trimmed = text.trim();
    const auto serialText = juce::String (serialNumber);
    if (trimmed.isEmpty() || trimmed == model || trimmed == model + " " + serialText
        || trimmed == model + " - " + serialText)
        return true;

    // What a place puts after its name: the Model, or a QJ monitor's output.
    juce::StringArray tails;
    if (model.isNotEmpty())
        tails.add (model);
    if (model == kQJMonitorModel)
        for (int output = 1; output <= kQJOutputCount; ++output)
            tails.add (QJOutputSuffix (output));

    for (const auto& tail : tails)
    {
        if (! trimmed.endsWith (" " + tail))
            continue;
        const auto head = trimmed.dropLastCharacters (tail.length() + 1).trim();
        if (head == model)
            return true;   // a QJ monitor outside every named place
        for (const auto& p : kPositions)
        {
            const auto place = juce::String (p.name).trimEnd();
            if (head == place || head == juce::translate (place))
                return true;
        }
    }
    return false;
}

int SpeakerNode::PositionChannel (const juce::String& positionName)
{
    if (IsOneOf (positionName, { kCenter, kLeft, kLeftSide, kSurroundLeft, kRearLeft, kRearCenter }))
        return kChannelA;
    if (IsOneOf (positionName, { kRight, kRightSide, kSurroundRight, kRearRight }))
        return kChannelB;
    return 0;
}

void SpeakerNode::GetPosition (int& ringOut, int& indexOut, int& layerOut) const noexcept
{
    ringOut = ring;
    indexOut = index;
    layerOut = layer;
}

void SpeakerNode::SetOutputModeForLayout()
{
    // Plain playback: only the sixth flag of the signal mode.
    if (model != nullptr)
        model->SetOutputMode (false, false, false, false, false, true, false, false, false, 0, 0);
}

void SpeakerNode::SetLayoutPosition (int /*gridSize*/, int newRing, int newIndex, int newLayer, bool keepGroupState)
{
    ring = newRing;
    index = newIndex;
    layer = newLayer;
    // A name someone gave the loudspeaker goes with it; only an unnamed one
    // is called after its place.
    if (! nameGiven)
        name = GetModel();

    if (ring < 0 && index < 0)
    {
        SetImageState (kImageNotPlaced);
        SetOutputModeForLayout();
        UpdateState();
        return;
    }

    const bool ordinaryLoudspeaker = type != "1" && type != "9" && ! IsQJMonitor();
    const auto positionName = PositionName (ring, index);
    if (positionName.isNotEmpty())
    {
        if (ordinaryLoudspeaker && model != nullptr)
            model->SetAesChannels (PositionChannel (positionName), 0, 0, 0, true, false);
    }

    if (model != nullptr)
    {
        if (ring < 0 || index < 0 || layer < 0)
            model->SetGroupOn (false);
        else if (! keepGroupState)
            model->SetGroupOn (true);

        if (IsSummingSubwoofer (modelText))
        {
            model->SetAesChannels (kBothChannels, 0, 0, 0, true, false);
            if (! keepGroupState)
                model->SetGroupOn (true);
        }
        else if (IsMultichannelDevice (modelText))
        {
            model->SetAesChannels (kBothChannels, kBothChannels, kBothChannels, kBothChannels, true, false);
            if (! keepGroupState)
                model->SetGroupOn (false);
        }
        else if (IsQJMonitor())
        {
            if (! keepGroupState)
                model->SetGroupOn (false);
        }

        if (modelText == "K210A")
            model->SetAesChannels (kBothChannels, 0, 0, 0, true, false);
    }

    // A cell without a position name leaves the plain Model (and a QJ
    // monitor its output), never the Model twice.
    if (! nameGiven)
    {
        const juce::String tail = IsQJMonitor() ? QJOutputSuffix (qjOutput) : GetModel();
        if (positionName.isEmpty())
            name = IsQJMonitor() ? modelText + " " + tail : modelText;
        else
            name = juce::translate (positionName.trimEnd()) + " " + tail;
    }

    SetImageState (kImageLayoutFlashingMute);
    SetOutputModeForLayout();
    UpdateState();
}

void SpeakerNode::ApplyGroupInputMode (int mode)
{
    if (model == nullptr)
    {
        juce::Logger::writeToLog ("In SpeakerNode.ApplyGroupInputMode(), device " + juce::String (serial) + " has no model");
        return;
    }

    if (ring < 0 || index < 0 || layer < 0)
    {
        model->SetGroupOn (false);
        return;
    }

    // The input is only stored here; the setup sends the group afterwards.
    auto storeInput = [this] (int input) { model->SetInput (input, false, false, false, false); };
    constexpr int kInputOff = 0;
    constexpr int kInputAnalog = 4;
    constexpr int kInputAesBoth = 3;

    auto show = [this] (const char* state, int updates)
    {
        imageState = state;
        for (int i = 0; i < updates; ++i)
            UpdateState();
    };

    if (mode == kInputModeAnalog)
    {
        // Digital-only devices have nothing to play from an analog input.
        if (IsMultichannelDevice (modelText) || IsQJMonitor())
        {
            model->SetGroupOn (false);
            storeInput (kInputOff);
            show (kImageGroupOff, 1);
        }
        else
        {
            storeInput (kInputAnalog);
            model->SetMultiChannelAesEbu (false, false);
            show (kImageLayout, 1);
        }
        return;
    }

    if (modelText == "K201A")
    {
        // Analog only.
        model->SetGroupOn (false);
        storeInput (kInputOff);
        show (kImageGroupOff, 1);
    }
    else if (IsOneOf (modelText, { "K232A", "K233A", "K234A" }))
    {
        storeInput (kInputAesBoth);
        model->SetGroupOn (true);
        show (kImageLayout, 2);
    }
    else if (IsOneOf (modelText, { "K240A", "QJK235A" }))
    {
        storeInput (kInputAesBoth);
        show (kImageLayout, 2);
    }
    else if (IsQJMonitor())
    {
        storeInput (qjInput);
        show (kImageLayout, 2);
    }
    else
    {
        storeInput (model->GetAesChannel (1));
        show (kImageLayout, 2);
    }
}
