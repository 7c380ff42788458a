// Stand-in for the local room optimiser "zelbor": started in the DSP folder
// as "zelbor <loudspeakers> <positions>", it reads "zelbor.txt" and the
// recordings the measurement run left there and leaves per loudspeaker
// "<uid>.txt" (time of flight, level, notches and shelves) and "<uid>.tt"
// (the curves), rewriting "trimora.txt" while it works; or "error.txt".
//
// The analysis itself is the engine's (engine/ZelborEngine.h), which the
// cloud stand-in's calibration service runs too.
//
// TQX4_OPTIMIZER_SCENARIO (not a file: the DSP folder is wiped between runs)
// picks a failure: "error" (writes error.txt), "crash" (ends without a
// word), "hang" (never ends), "flood" (writes megabytes to its output before
// working normally). TQX4_OPTIMIZER_STEP_MS sets the pause between
// loudspeakers (1000 ms unless given). TQX4_OPTIMIZER_STEP_GATE names a
// folder: after the n-th loudspeaker's curve the stand-in waits (a minute
// at most) until "<n>.go" is there, so a test goes on once its window has
// shown that loudspeaker, however loaded the machine is.
#include "engine/ZelborEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
void WriteText (const std::string& name, const std::string& text)
{
    const std::string temp = name + ".part";
    {
        std::ofstream out (temp, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::rename (temp.c_str(), name.c_str());
}

std::string Trim (std::string s)
{
    while (! s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}
}

int main (int argc, char** argv)
{
    const char* scenarioText = std::getenv ("TQX4_OPTIMIZER_SCENARIO");
    const std::string scenario = scenarioText != nullptr ? scenarioText : "";
    const char* stepText = std::getenv ("TQX4_OPTIMIZER_STEP_MS");
    const int stepMs = stepText != nullptr ? std::max (0, std::atoi (stepText)) : 1000;
    const char* gateText = std::getenv ("TQX4_OPTIMIZER_STEP_GATE");
    const std::string gate = gateText != nullptr ? gateText : "";

    std::cout << "zelbor stand-in: " << (argc > 1 ? argv[1] : "?") << " loudspeakers, "
              << (argc > 2 ? argv[2] : "?") << " positions" << std::endl;

    if (scenario == "crash")
        std::abort();
    if (scenario == "hang")
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));
    if (scenario == "flood")
    {
        const std::string line (1000, 'x');
        for (int i = 0; i < 8000; ++i)
        {
            std::cout << line << '\n';
            std::cerr << line << '\n';
        }
        std::cout.flush();
    }
    if (scenario == "error")
    {
        // The optimiser's own failure, named as one: a text about the
        // measurements would send the user to measure again.
        WriteText ("error.txt", "Trimora failed: the room could not be optimised (stand-in failure, TQX4_OPTIMIZER_SCENARIO=error).");
        return 1;
    }

    std::ifstream list ("zelbor.txt");
    if (! list)
    {
        WriteText ("error.txt", "No measurement description (zelbor.txt) was found.");
        return 1;
    }
    // Each line: recording, optimiser model, 0001, 0001, microphone, response, level, name.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> recordings;
    for (std::string line; std::getline (list, line);)
    {
        line = Trim (line);
        const auto tab = line.find ('\t');
        if (line.empty() || tab == std::string::npos)
            continue;
        const auto wav = line.substr (0, tab);
        auto uid = wav.substr (0, wav.rfind (".wav"));
        if (const auto underscore = uid.rfind ('_'); underscore != std::string::npos
            && uid.find_first_not_of ("0123456789", underscore + 1) == std::string::npos)
            uid = uid.substr (0, underscore);
        if (recordings.find (uid) == recordings.end())
            order.push_back (uid);
        auto& files = recordings[uid];
        if (std::find (files.begin(), files.end(), wav) == files.end())
            files.push_back (wav);
    }
    if (order.empty())
    {
        WriteText ("error.txt", "The measurement description names no loudspeaker.");
        return 1;
    }

    int step = 0;
    for (const auto& uid : order)
    {
        ++step;
        WriteText ("trimora.txt", uid + ".gtd\n");
        ZelborEngine::Result result;
        if (! ZelborEngine::Analyse (recordings[uid], result))
        {
            WriteText ("error.txt", "No recording of loudspeaker " + uid + " could be read.");
            return 1;
        }
        WriteText (uid + ".txt", ZelborEngine::TextResult (result));
        const auto curve = ZelborEngine::CurveText (uid, result);
        WriteText (uid + ".tt", curve);
        WriteText ("trimora.txt", curve);
        std::cout << "optimised " << uid << std::endl;
        if (gate.empty())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (stepMs));
            continue;
        }
        const auto go = gate + "/" + std::to_string (step) + ".go";
        for (int waited = 0; waited < 60000 && ! std::ifstream (go).good(); waited += 10)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return 0;
}
