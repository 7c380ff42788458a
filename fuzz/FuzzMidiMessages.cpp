// Arbitrary MIDI input into the handler, as a surface (or a faulty driver)
// might send it: whatever arrives, the log keeps at most ten lines, the
// system volume stays within the controller's range, the active group is one
// of the setup's, and every feedback message is a well-formed Control Change.
#include "controller/core/MainController.h"
#include "controller/core/SystemSetup.h"
#include "controller/remote/MidiHandler.h"
#include "sim/VirtualClock.h"
#include "sim/VirtualMidiController.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/VirtualTqxAdapter.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <memory>

namespace
{
    void Check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    struct Room
    {
        TempFolder home;
        VirtualClock clock;
        SimulatedKNetNetwork network { clock };
        VirtualMidiController surface;
        std::unique_ptr<MainController> controller;
        std::unique_ptr<juce::PropertiesFile> settings;
        std::unique_ptr<MidiHandler> handler;

        Room()
        {
            network.Add<VirtualTqxAdapter>();
            MainController::Options options;
            options.hid = network.CreateHidApi();
            options.clock = &clock;
            options.runServiceTimer = false;
            options.folders = ApplicationFolders::Locations::ForHome (home.folder);
            controller = std::make_unique<MainController> (std::move (options));
            controller->Initialise ("4.1.0");
            controller->timerCallback();
            for (int i = 0; i < 3; ++i)
                controller->GetSetup()->AddGroup();

            settings = std::make_unique<juce::PropertiesFile> (home.folder.getChildFile ("TQXv4.cfg"), juce::PropertiesFile::Options());
            settings->setValue ("midiEnabled", true);
            settings->setValue ("midiInputDevice", "virtual-midi-1");
            settings->setValue ("midiOutputDevice", "virtual-midi-1");
            handler = std::make_unique<MidiHandler> (*controller, *settings, surface);
            controller->SetRemoteFeedback (handler.get());
        }

        ~Room() { controller->SetRemoteFeedback (nullptr); }
    };
}

// Input: messages, each [length][bytes...]; the first byte of the input
// chooses the channel listened to (1..16).
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Room room;
    if (size < 1)
        return 0;

    room.settings->setValue ("midiChannel", 1 + data[0] % 16);
    room.handler->LoadSettings();
    room.surface.ClearReceived();

    for (size_t pos = 1; pos < size;)
    {
        const size_t length = std::min<size_t> (data[pos], size - pos - 1);
        if (length > 0)
            room.surface.SendBytes (std::vector<uint8_t> (data + pos + 1, data + pos + 1 + length), 0.0);
        pos += 1 + length;
    }
    while (room.handler->DeliverPendingMessages() > 0) {}
    room.handler->SendAllFeedback();

    Check (room.handler->GetMessageLog().size() <= MidiHandler::kMaxLogLines);
    const float volume = room.controller->GetVolume();
    Check (volume >= MainController::kSilenceDb && volume <= MainController::kMaxVolumeDb);
    const auto* setup = room.controller->GetSetup();
    Check (setup->GetActiveGroupIndex() >= 1 && setup->GetActiveGroupIndex() <= setup->GetGroupCount());
    for (const auto& message : room.surface.GetReceived())
        Check (message.size() == 3 && (message[0] & 0xF0) == 0xB0 && message[1] < 0x80 && message[2] < 0x80);
    return 0;
}
