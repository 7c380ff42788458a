// tqx_cloud_standin: the cloud stand-in as a program, for the demo and for
// start-up measurements. Point TQX4 at it with
//   TQX4_CLOUD_BASE_URL=http://127.0.0.1:<port>/
//
// Commands on standard input (one per line) change its behaviour while it runs:
//   answering | slow <ms> | silent | refusing | garbage | trickling [<ms>] | status <code> | status 0 | quit
//   reply <script> <status> [body...] | redirect <script> <status> <address> | silence <script> | clear
//   calibration free | busy <turn checks> | full | silent
//   run done | precalibrationfailed | failed | crashed | errorpage | truncated | hostile | optimiserfile

#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudStandIn.h"

#include <csignal>
#include <signal.h>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace
{
volatile std::sig_atomic_t quitRequested = 0;

void OnSignal (int)
{
    quitRequested = 1;
}

void PrintUsage()
{
    std::cout <<
        "tqx_cloud_standin [--port N] [--behaviour answering|slow|silent|refusing|garbage|trickling]\n"
        "                  [--delay-ms N] [--status CODE] [--newest-version V] [--no-stdin]\n"
        "Serves the cloud scripts on http://127.0.0.1:N/ (N = 0 or missing: a free port,\n"
        "printed on the first line). Start TQX4 with TQX4_CLOUD_BASE_URL set to that address.\n"
        "Demo content: login id demo-login-0001 (user 1001), microphones 000000, 000001, 150123, 204711, M20417.\n"
        "Community login: demo.engineer@example.com, password demo-password.\n"
        "Standard input takes the commands: answering, slow <ms>, silent, refusing, garbage,\n"
        "trickling [<ms per byte>],\n"
        "status <code> (0 = the scripts' own), reply <script> <status> [body...] (one script\n"
        "answers so, e.g. reply setupDownload.php 404), redirect <script> <status> <address>\n"
        "(one script redirects there, e.g. redirect setupOpen.php 307 http://127.0.0.1:9/x),\n"
        "silence <script> (one script never\n"
        "answers), clear (every script its own reply again), quit.\n"
        "The calibration service: calibration free|busy <turn checks>|full|silent, and\n"
        "run done|precalibrationfailed|failed|crashed|errorpage|truncated|hostile|optimiserfile.\n";
}

// Matches whole words, case included. On false the output is left untouched, and both callers pass
// an uninitialised variable, so they must not read it then.
bool ParseBehaviour (const std::string& word, CloudStandIn::Behaviour& behaviour)
{
    using B = CloudStandIn::Behaviour;
    if (word == "answering") { behaviour = B::answering; return true; }
    if (word == "slow")      { behaviour = B::slow;      return true; }
    if (word == "silent")    { behaviour = B::silent;    return true; }
    if (word == "refusing")  { behaviour = B::refusing;  return true; }
    if (word == "garbage")   { behaviour = B::garbage;   return true; }
    if (word == "trickling") { behaviour = B::trickling; return true; }
    return false;
}

// Points at a local of main, set before the first command is read and valid until main returns.
CloudCalibrationService* calibration = nullptr;

// Expects the command word to be consumed already and the calibration pointer to be set; the
// caller checks both. An unlisted word returns false before any setter is called, so the current
// setting stays.
bool ApplyCalibrationCommand (const std::string& command, std::istringstream& words)
{
    using A = CloudCalibrationService::Availability;
    using R = CloudCalibrationService::RunOutcome;
    std::string word;
    words >> word;
    if (command == "calibration")
    {
        // Stays 0 when no number follows: "calibration busy 3" passes 3, "calibration free" passes
        // 0.
        int checks = 0;
        words >> checks;
        const std::map<std::string, A> availabilities { { "free", A::free }, { "busy", A::busy }, { "full", A::full }, { "silent", A::silent } };
        auto it = availabilities.find (word);
        if (it == availabilities.end())
            return false;
        calibration->SetAvailability (it->second, checks);
    }
    else
    {
        const std::map<std::string, R> outcomes { { "done", R::done }, { "precalibrationfailed", R::preCalibrationFailed },
                                                  { "failed", R::trimoraFailed }, { "crashed", R::crashed }, { "errorpage", R::errorPage },
                                                  { "truncated", R::truncatedArchive }, { "hostile", R::hostileArchive },
                                                  { "optimiserfile", R::optimiserFileArchive } };
        auto it = outcomes.find (word);
        if (it == outcomes.end())
            return false;
        calibration->SetRunOutcome (it->second);
    }
    std::cout << command << " " << word << std::endl;
    return true;
}

// Returns false only for "quit"; blank and unknown lines return true, so a typing error does not
// end the program. Each accepted command is echoed after it has been applied, and std::endl
// flushes the echo, so a process driving this one through pipes can wait for it.
bool ApplyCommand (CloudStandIn& standIn, const std::string& line)
{
    std::istringstream words (line);
    std::string command;
    words >> command;
    if (command.empty())
        return true;
    if (command == "quit")
        return false;

    if (command == "reply")
    {
        std::string script, body;
        // Kept when the line ends after the script name, so "reply ping.php" answers 200 with an
        // empty body.
        int code = 200;
        words >> script >> code;
        // Takes the rest of the line, so a body may contain spaces. The separator after the status
        // comes along and is dropped below: "reply ping.php 200 all well" gives " all well", then
        // "all well". Further leading spaces stay part of the body.
        std::getline (words, body);
        if (! body.empty() && body.front() == ' ')
            body.erase (0, 1);
        standIn.SetScriptReply (script, body, code);
        std::cout << "reply " << script << " " << code << std::endl;
        return true;
    }
    if (command == "redirect")
    {
        std::string script, location;
        int code = 307;
        // The status has to come before the address: a word that is no number stops the extraction
        // and leaves the address empty.
        words >> script >> code >> location;
        standIn.SetScriptRedirect (script, location, code);
        std::cout << "redirect " << script << " " << code << " " << location << std::endl;
        return true;
    }
    if (command == "silence")
    {
        std::string script;
        words >> script;
        standIn.SetScriptSilent (script);
        std::cout << "silence " << script << std::endl;
        return true;
    }
    if (command == "clear")
    {
        standIn.ClearScriptReplies();
        std::cout << "clear" << std::endl;
        return true;
    }

    if ((command == "calibration" || command == "run") && calibration != nullptr)
    {
        if (! ApplyCalibrationCommand (command, words))
            std::cout << "unknown " << command << " word" << std::endl;
        return true;
    }

    if (command == "status")
    {
        // A bare "status" therefore acts like "status 0".
        int code = 0;
        words >> code;
        standIn.SetForcedStatus (code);
        std::cout << "status " << code << std::endl;
        return true;
    }

    CloudStandIn::Behaviour behaviour;
    if (! ParseBehaviour (command, behaviour))
    {
        std::cout << "unknown command: " << command << std::endl;
        return true;
    }
    // Starts from 0 for each command, so the --delay-ms given at start does not carry over.
    // "trickling" without a number passes 0, which stands for kTrickleDefaultMs.
    int delay = 0;
    words >> delay;
    standIn.SetBehaviour (behaviour, delay);
    std::cout << command << std::endl;
    return true;
}
}

int main (int argc, char** argv)
{
    int port = 0, delay = 0, status = 0;
    bool readCommands = true;
    std::string behaviourWord = "answering", newestVersion;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Advances i past the value, so the loop does not take it for an option. When the value is
        // missing it must exit here, as a return would only leave the lambda.
        auto next = [&]() -> std::string
        {
            if (i + 1 >= argc)
            {
                PrintUsage();
                std::exit (2);
            }
            return argv[++i];
        };

        if (arg == "--port") port = std::atoi (next().c_str());
        else if (arg == "--behaviour") behaviourWord = next();
        else if (arg == "--delay-ms") delay = std::atoi (next().c_str());
        else if (arg == "--status") status = std::atoi (next().c_str());
        else if (arg == "--newest-version") newestVersion = next();
        else if (arg == "--no-stdin") readCommands = false;
        else { PrintUsage(); return arg == "--help" ? 0 : 2; }
    }

    CloudStandIn::Behaviour behaviour;
    if (! ParseBehaviour (behaviourWord, behaviour))
    {
        PrintUsage();
        return 2;
    }

    CloudStandIn standIn;
    // Declared after standIn, which it refers to, so it is destroyed first. It is built before
    // Start because scripts have to be added before listening begins.
    CloudCalibrationService calibrationService (standIn);
    calibration = &calibrationService;
    calibrationService.SetStepMs (1000);
    standIn.AddDemoContent();
    if (! newestVersion.empty())
        standIn.SetNewestVersion (newestVersion);
    standIn.SetForcedStatus (status);

    if (! standIn.Start (port))
    {
        std::cerr << "Cannot listen on 127.0.0.1:" << port << std::endl;
        return 1;
    }
    // Follows Start, so a port that cannot be bound is reported even when "refusing" was asked
    // for.
    standIn.SetBehaviour (behaviour, delay);
    // With port 0 this line is how the caller learns the chosen port.
    std::cout << standIn.GetBaseUrl() << std::endl;

    // Without SA_RESTART, so a signal also ends a read of standard input.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);

    if (readCommands)
    {
        std::string line;
        while (! quitRequested && std::getline (std::cin, line))
            if (! ApplyCommand (standIn, line))
                break;
        // End of input is no reason to stop serving when it came from /dev/null.
        if (std::cin.eof() && ! quitRequested)
            readCommands = false;
    }

    // Reached with --no-stdin or after the input has ended; only a signal ends it, noticed within
    // about 100 ms.
    while (! readCommands && ! quitRequested)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

    // Stops the listener while calibrationService still exists, since the locals are destroyed in
    // reverse order.
    standIn.Stop();
    return 0;
}
