#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class SimulatedKNetNetwork;

// The user's hand on the simulated devices while the program runs: lines
// typed on the program's standard input (the terminal scripts/run.sh runs it
// in), as the cloud stand-in takes its own:
//
//   potentiometer <dB>   turns the adapter's wired volume potentiometer to
//                        that level (-130 to 0 dB); the adapter reports it
//                        with its next status, as a real one does
//   knob <steps>         turns the PowerMate USB knob that many steps (a
//                        positive number clockwise, louder; negative
//                        anticlockwise), one input report a step
//   knob press           presses its button (a mute toggle)
//   knob hold            holds its button down (a long press)
//
// "pot" is short for "potentiometer". Like a real knob, the PowerMate's
// reports reach only a program that has it open (Setup > Enable USB
// Controller); turned while nobody reads it, it changes nothing.
class SimulatedConsole
{
public:
    static constexpr double kMinPotentiometerDb = -130.0;
    static constexpr double kMaxPotentiometerDb = 0.0;
    static constexpr int kPollMs = 200;
    // More steps than this in one line is a typing slip, not a turn.
    static constexpr int kMaxKnobSteps = 100;

    explicit SimulatedConsole (SimulatedKNetNetwork& network);
    // Stops reading; a line half typed is dropped.
    ~SimulatedConsole();

    // Carries out one line between two requests of the bus and returns what
    // to tell the user (empty for an empty line).
    static std::string Apply (SimulatedKNetNetwork& network, const std::string& line);

    // Reads lines from the file descriptor on a thread of its own until it
    // ends (end of file, or the console goes); each reply goes to onReply,
    // on that thread. Called once.
    void StartReading (int fileDescriptor, std::function<void (const std::string& reply)> onReply);

private:
    void ReadLines (int fileDescriptor, const std::function<void (const std::string&)>& onReply);

    SimulatedKNetNetwork& network;
    std::atomic<bool> stopping { false };
    std::thread reader;
};
