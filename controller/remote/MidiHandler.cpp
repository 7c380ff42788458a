#include "MidiHandler.h"

#include "controller/window/WindowDoor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint8_t kControlChange = 0xB0;
constexpr int kAllNotesOff = 123;
constexpr int kAllSoundOff = 120;
}

MidiHandler::MidiHandler (WindowDoor& c, juce::PropertiesFile& s, MidiPorts& p)
    : controller (c), settings (s), ports (p),
      startSeconds (juce::Time::getMillisecondCounterHiRes() * 0.001)
{
    settings.addChangeListener (this);
    LoadSettings();
}

MidiHandler::~MidiHandler()
{
    settings.removeChangeListener (this);
    // The input goes first: its driver thread may still be calling in.
    midiInput.reset();
    cancelPendingUpdate();
    midiOutput.reset();
}

int MidiHandler::GetInt (const char* key, int defaultValue) const
{
    // The dialog stores controller numbers as doubles ("7.0"); the integer
    // conversion of the settings file reads that form too.
    return settings.getIntValue (key, defaultValue);
}

void MidiHandler::LoadSettings()
{
    const auto inputIdentifier = settings.getValue (Keys::inputDevice, {});
    midiEnabled = settings.getBoolValue (Keys::enabled, false);
    volumeMessageId = GetInt (Keys::volume, Defaults::volume);
    groupChangeMessageId = GetInt (Keys::groupChange, Defaults::groupChange);
    muteMessageId = GetInt (Keys::mute, Defaults::mute);
    activatePresetLevel1MessageId = GetInt (Keys::presetLevel1, Defaults::presetLevel1);
    activatePresetLevel2MessageId = GetInt (Keys::presetLevel2, Defaults::presetLevel2);
    for (int i = 0; i < 5; ++i)
        activateGroupMessageId[(size_t) i] = GetInt (Keys::activateGroup[i], Defaults::activateGroup1 + i);

    if (midiEnabled)
    {
        SetMidiInput (inputIdentifier);
        OpenOutput (settings.getValue (Keys::outputDevice, {}));
    }
    else
    {
        // Matches no device: what is open stays open, idle behind the switch.
        SetMidiInput ({});
    }

    midiChannel = GetInt (Keys::channel, Defaults::channel);
}

void MidiHandler::SetMidiInput (const juce::String& identifier)
{
    for (const auto& device : ports.GetInputDevices())
    {
        if (! device.identifier.equalsIgnoreCase (identifier))
            continue;

        // Every change of the settings file reloads; the device that is open
        // already stays open rather than dropping what arrives meanwhile (and
        // failing where a device cannot be opened twice).
        if (midiInput != nullptr && midiInput->GetIdentifier().equalsIgnoreCase (device.identifier))
            return;

        midiInput.reset();
        auto opened = ports.OpenInput (device.identifier, *this);
        if (opened == nullptr)
        {
            controller.GetUi().ShowMessage ("Error",
                                            juce::translate ("Failed to open midi input device: ") + device.name,
                                            ControllerUi::Icon::warning);
            return;
        }
        midiInput = std::move (opened);
        midiInput->Start();
    }
}

void MidiHandler::OpenOutput (const juce::String& identifier)
{
    if (midiOutput != nullptr && identifier.isNotEmpty() && midiOutput->GetIdentifier().equalsIgnoreCase (identifier))
        return;

    midiOutput.reset();
    if (identifier.isNotEmpty())
        midiOutput = ports.OpenOutput (identifier);
}

void MidiHandler::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &settings)
        LoadSettings();
}

void MidiHandler::HandleIncomingMidi (const juce::String& sourceName, const uint8_t* data, int size, double timeStampSeconds)
{
    if (data == nullptr || size <= 0)
        return;

    {
        std::lock_guard<std::mutex> g (pendingLock);
        if ((int) pending.size() >= kMaxPendingMessages)
        {
            ++droppedMessages;
            return;
        }
        PendingMessage m;
        m.bytes.assign (data, data + std::min (size, kMaxMessageBytes));
        m.timeStampSeconds = timeStampSeconds;
        m.sourceName = sourceName;
        pending.push_back (std::move (m));
    }
    triggerAsyncUpdate();
}

int MidiHandler::GetDroppedMessageCount() const
{
    std::lock_guard<std::mutex> g (pendingLock);
    return droppedMessages;
}

void MidiHandler::handleAsyncUpdate()
{
    DeliverPendingMessages();
}

int MidiHandler::DeliverPendingMessages()
{
    std::vector<PendingMessage> batch;
    bool more = false;
    int dropped = 0;
    {
        std::lock_guard<std::mutex> g (pendingLock);
        while (! pending.empty() && (int) batch.size() < kMaxMessagesPerDelivery)
        {
            batch.push_back (std::move (pending.front()));
            pending.pop_front();
        }
        more = ! pending.empty();
        dropped = droppedMessages - droppedReported;
        droppedReported = droppedMessages;
    }

    if (dropped > 0)
        juce::Logger::writeToLog ("MIDI input: " + juce::String (dropped) + " messages dropped, more arrived than could be handled");

    // A fader sweep sends a level per step: of a run of changes to the same
    // level, mute or group control only the last one reaches the bus, so a
    // turn costs a few bus requests however many messages it takes. Every
    // message is still logged.
    for (size_t i = 0; i < batch.size(); ++i)
    {
        const bool overtaken = i + 1 < batch.size() && IsOvertakenBy (batch[i].bytes, batch[i + 1].bytes);
        AddMessageToList (batch[i].bytes.data(), (int) batch[i].bytes.size(), batch[i].timeStampSeconds, batch[i].sourceName,
                          ! overtaken);
    }

    // The rest waits for the next turn, after whatever else the message loop has.
    if (more)
        triggerAsyncUpdate();
    return (int) batch.size();
}

bool MidiHandler::IsOvertakenBy (const std::vector<uint8_t>& message, const std::vector<uint8_t>& next) const
{
    if (message.size() < 3 || next.size() < 3 || message[0] != next[0] || message[1] != next[1]
        || (message[0] & 0xF0) != kControlChange)
        return false;
    const int c = message[1];
    // Controls whose last value says all; a preset or group button acts on
    // each press.
    return c == volumeMessageId || c == muteMessageId || c == groupChangeMessageId;
}

void MidiHandler::AddMessageToList (const uint8_t* data, int size, double timeStampSeconds, const juce::String& sourceName,
                                    bool map)
{
    if (! midiEnabled || data == nullptr || size <= 0)
        return;

    const auto line = FormatTimecode (timeStampSeconds - startSeconds) + "  -  " + DescribeMessage (data, size)
                      + " (" + sourceName + ")";
    messageLog.add (line);
    while (messageLog.size() > kMaxLogLines)
        messageLog.remove (0);
    logBroadcaster.sendChangeMessage();

    const uint8_t status = data[0];
    const int channel = status >= 0xF0 ? 0 : (status & 0x0F) + 1;
    if (! map || channel != midiChannel || (status & 0xF0) != kControlChange || size < 3)
        return;

    MapControlChange (data[1], data[2]);
}

void MidiHandler::MapControlChange (int c, int v)
{
    // The setup as the window sees it: the remote waits for nothing the
    // bus side holds, and its requests name the setup it saw.
    const auto view = controller.View();
    const auto* setup = view->hasSetup ? view.get() : nullptr;
    const int setupId = view->setupId;

    if (c == muteMessageId)
    {
        controller.RequestMute (setupId, v != 0, true);
        return;
    }

    if (c == volumeMessageId)
    {
        controller.RequestLevel (setupId, (float) (v - 127), LevelFrom::remote);
        return;
    }

    if (c == groupChangeMessageId)
    {
        if (setup != nullptr && v >= 1 && v <= setup->GroupCount())
            RequestGroup (setupId, v);
        return;
    }

    if (c == activatePresetLevel1MessageId || c == activatePresetLevel2MessageId)
    {
        if (v == 0 || setup == nullptr || setup->ActiveGroup() == nullptr)
            return;
        const int n = c == activatePresetLevel1MessageId ? 1 : 2;
        controller.RequestLevel (setupId, setup->ActiveGroup()->volumePresets[(size_t) (n - 1)],
                                 LevelFrom::remote);
        SendVolumeFeedback();
        return;
    }

    for (int i = 0; i < 5; ++i)
    {
        if (c != activateGroupMessageId[(size_t) i])
            continue;

        // The value is not looked at: a button that sends 0 on release acts as well.
        const int n = i + 1;
        if (setup == nullptr || n > setup->GroupCount())
            return;

        // The group switch restores the level in force when it ends: the
        // level within the setup's maximum, which the setup keeps.
        const float volume = std::min (setup->volumeMaxLimit, controller.GetVolume());
        if (volume != controller.GetVolume())
            controller.RequestLevel (setupId, volume, LevelFrom::remoteGroupButton);
        SendVolumeFeedback();
        RequestGroup (setupId, n);
        return;
    }
}

void MidiHandler::RequestGroup (int setupId, int n)
{
    // Sent behind the window; the feedback goes to whichever remote is set
    // when the group is in force.
    auto* c = &controller;
    controller.RequestGroup (setupId, n, GroupLevels::bypassWhenChanged, [c] (bool applied)
    {
        if (! applied)
            return;
        if (auto* feedback = c->GetRemoteFeedback())
            feedback->SendGroupFeedback();
        c->GroupNews().sendChangeMessage();
    });
}

//==============================================================================
void MidiHandler::SendControlChange (int controllerNumber, int value)
{
    if (midiOutput == nullptr)
        return;
    const auto bytes = ControlChange (midiChannel, controllerNumber, value);
    midiOutput->Send (bytes.data(), (int) bytes.size());
}

void MidiHandler::SendGroupFeedback()
{
    if (! midiEnabled)
        return;
    for (int id : activateGroupMessageId)
        SendControlChange (id, 0);

    const auto view = controller.View();
    const int active = view->activeGroup;
    if (active >= 1 && active <= 5)
        SendControlChange (activateGroupMessageId[(size_t) (active - 1)], kFeedbackOn);
}

void MidiHandler::SendMuteFeedback()
{
    if (! midiEnabled)
        return;
    SendControlChange (muteMessageId, controller.IsMuted() ? kFeedbackOn : 0);
}

void MidiHandler::SendVolumeFeedback()
{
    if (! midiEnabled)
        return;
    SendControlChange (volumeMessageId, VolumeFeedbackValue (controller.GetVolume()));
    SendControlChange (activatePresetLevel1MessageId, 0);
    SendControlChange (activatePresetLevel2MessageId, 0);
}

void MidiHandler::SendAllFeedback()
{
    SendGroupFeedback();
    SendMuteFeedback();
    SendVolumeFeedback();
}

//==============================================================================
std::array<uint8_t, 3> MidiHandler::ControlChange (int channel, int controllerNumber, int value)
{
    const int ch = std::clamp (channel - 1, 0, 15);
    return { (uint8_t) (kControlChange | ch), (uint8_t) (controllerNumber & 0x7F), (uint8_t) (value & 0x7F) };
}

int MidiHandler::VolumeFeedbackValue (float dB)
{
    // Below -127 dB the fader goes to the bottom: a value that wrapped in
    // seven bits would show it near the top.
    if (! (dB > -127.0f))
        return 0;
    return std::min ((int) (dB + 127.0f), 127);
}

juce::String MidiHandler::NoteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 2);
}

juce::String MidiHandler::FormatTimecode (double t)
{
    t = std::max (0.0, t);
    const int hours = ((int) (t / 3600.0)) % 24;
    const int minutes = ((int) (t / 60.0)) % 60;
    const int seconds = ((int) t) % 60;
    const int milliseconds = ((int) (t * 1000.0)) % 1000;
    return juce::String::formatted ("%02d:%02d:%02d.%03d", hours, minutes, seconds, milliseconds);
}

juce::String MidiHandler::DescribeMessage (const uint8_t* data, int size)
{
    if (data == nullptr || size <= 0)
        return "Channel: 0";

    const int status = data[0];
    const int kind = status & 0xF0;
    const int d1 = size > 1 ? data[1] : 0;
    const int d2 = size > 2 ? data[2] : 0;
    const int channel = status >= 0xF0 ? 0 : (status & 0x0F) + 1;

    if (kind == 0x90 && d2 > 0)
        return "Note on " + NoteName (d1);
    if (kind == 0x80 || kind == 0x90)
        return "Note off " + NoteName (d1);
    if (kind == 0xC0)
        return "Program change " + juce::String (d1);
    if (kind == 0xE0)
        return "Pitch wheel " + juce::String (d2 * 128 + d1);
    if (kind == 0xA0)
        return "After touch " + NoteName (d1) + ": " + juce::String (d2);
    if (kind == 0xD0)
        return "Channel pressure " + juce::String (d1);
    if (kind == 0xB0 && d1 == kAllNotesOff)
        return "All notes off";
    if (kind == 0xB0 && d1 == kAllSoundOff)
        return "All sound off";
    if (status == 0xFF)
        return "Meta event";
    if (kind == 0xB0)
        return "Channel: " + juce::String (channel) + ", Controller [" + juce::String (d1) + "]: " + juce::String (d2);

    juce::String text = "Channel: " + juce::String (channel) + " ";
    for (int i = 0; i < size; ++i)
        text << (i > 0 ? " " : "") << juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2);
    return text;
}
