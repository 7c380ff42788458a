/*
 * Turns typed lines into changes of the simulated adapter's potentiometer and the simulated USB
 * knob, with a sentence back for the user. ReadLines runs on the thread that StartReading starts:
 * it gathers bytes into lines, hands each to Apply and passes on a reply that is not empty. Apply
 * takes the first word and leaves the rest of the stream to TurnPotentiometer or UseKnob, which
 * check the words before they touch a device. The destructor joins the thread, so the network must
 * outlive the console.
 */
#include "SimulatedConsole.h"

#include "SimulatedKNetNetwork.h"
#include "SimulatedMicrophonePlacement.h"
#include "VirtualPowerMate.h"
#include "VirtualTqxAdapter.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace
{
    constexpr const char* kUsage = "Commands: potentiometer <dB> (-130 to 0), knob <steps> (-100 to 100), knob press, knob hold";

    std::string Format (double db)
    {
        char text[32];
        std::snprintf (text, sizeof text, "%.1f", db);
        return text;
    }

    std::string TurnPotentiometer (SimulatedKNetNetwork& net, std::istringstream& words)
    {
        std::string levelText;
        words >> levelText;
        char* end = nullptr;
        const double level = std::strtod (levelText.c_str(), &end);
        std::string rest;
        // strtod must use up the whole word: for "-20dB" it stops at the d and the line is
        // refused. "inf" and "nan" do parse, hence the test for a finite value.
        if (levelText.empty() || end == levelText.c_str() || *end != '\0' || ! std::isfinite (level) || (words >> rest))
            return "The potentiometer needs a level in dB. " + std::string (kUsage);

        auto* adapter = SimulatedMicrophonePlacement::FindAdapter (net);
        if (adapter == nullptr)
            return "The simulated network has no adapter.";

        // A level out of range is moved to the nearest end, not refused: -200 becomes -130, and
        // the reply names the level that was set.
        const double clamped = std::clamp (level, SimulatedConsole::kMinPotentiometerDb, SimulatedConsole::kMaxPotentiometerDb);
        bool present = false;
        net.ChangeBetweenRequests ([adapter, clamped, &present]
        {
            adapter->potentiometer.levelDb = clamped;
            present = adapter->potentiometer.present;
        });
        if (! present)
            return "The simulated adapter has no potentiometer wired (potentiometer.present in the scenario).";
        return "Simulated potentiometer turned to " + Format (clamped) + " dB";
    }

    std::string UseKnob (SimulatedKNetNetwork& net, std::istringstream& words)
    {
        std::string what, rest;
        words >> what;
        int steps = 0;
        if (what != "press" && what != "hold")
        {
            char* end = nullptr;
            const long n = std::strtol (what.c_str(), &end, 10);
            if (what.empty() || end == what.c_str() || *end != '\0' || n == 0
                || std::labs (n) > SimulatedConsole::kMaxKnobSteps)
                return "The knob needs a number of steps (-100 to 100, not 0), press or hold. " + std::string (kUsage);
            steps = (int) n;
        }
        if (words >> rest)
            return "The knob takes one word. " + std::string (kUsage);

        // The checks go from no knob to unplugged to not open, so the user is told the first thing
        // to put right.
        auto* knob = net.GetPowerMate();
        if (knob == nullptr)
            return "The simulated network has no USB knob (knob in the scenario).";
        if (! knob->IsAttached())
            return "The simulated USB knob is unplugged (knob.present in the scenario).";
        if (! knob->IsOpen())
            return "TQX4 does not read the USB knob: tick Setup > Enable USB Controller first.";

        if (what == "press")
        {
            knob->Press();
            return "Simulated USB knob pressed";
        }
        if (what == "hold")
        {
            knob->Hold();
            return "Simulated USB knob held down (a long press)";
        }
        knob->Turn (steps);
        return "Simulated USB knob turned " + std::to_string (std::abs (steps)) + (std::abs (steps) == 1 ? " step " : " steps ")
             + (steps > 0 ? "clockwise" : "anticlockwise");
    }
}

SimulatedConsole::SimulatedConsole (SimulatedKNetNetwork& n) : network (n)
{
}

SimulatedConsole::~SimulatedConsole()
{
    // The flag must be raised before the join, or the thread would go on polling. With no input
    // the join takes up to about kPollMs, longer while a line is being carried out.
    stopping = true;
    if (reader.joinable())
        reader.join();
}

std::string SimulatedConsole::Apply (SimulatedKNetNetwork& net, const std::string& line)
{
    std::istringstream words (line);
    std::string command;
    if (! (words >> command))
        return {};

    if (command == "potentiometer" || command == "pot")
        return TurnPotentiometer (net, words);
    if (command == "knob")
        return UseKnob (net, words);
    return "Unknown command \"" + command + "\". " + kUsage;
}

void SimulatedConsole::StartReading (int fileDescriptor, std::function<void (const std::string&)> onReply)
{
    // A thread that has reached the end of its input stays joinable until it is joined, so a
    // second call does nothing even then.
    if (reader.joinable())
        return;
    reader = std::thread ([this, fileDescriptor, reply = std::move (onReply)] { ReadLines (fileDescriptor, reply); });
}

void SimulatedConsole::ReadLines (int fileDescriptor, const std::function<void (const std::string&)>& onReply)
{
    // Keeps what follows the last newline until a later read completes it: "knob pr" and then
    // "ess" with a newline give one line.
    std::string pending;
    while (! stopping)
    {
        // A short wait, so that the console's end is heard at once.
        pollfd p { fileDescriptor, POLLIN, 0 };
        const int ready = ::poll (&p, 1, kPollMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // POLLHUP is not tested: a pipe whose writer has gone may still hold bytes, and these are
        // taken until read returns 0.
        if (ready < 0 || (p.revents & (POLLERR | POLLNVAL)) != 0)
            return;
        if (ready == 0)
            continue;

        char buffer[256];
        const auto got = ::read (fileDescriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;   // end of input: nobody types any more
        pending.append (buffer, (size_t) got);

        for (auto newline = pending.find ('\n'); newline != std::string::npos; newline = pending.find ('\n'))
        {
            auto line = pending.substr (0, newline);
            pending.erase (0, newline + 1);
            if (! line.empty() && line.back() == '\r')
                line.pop_back();
            const auto reply = Apply (network, line);
            if (! reply.empty() && onReply != nullptr)
                onReply (reply);
        }
    }
}
