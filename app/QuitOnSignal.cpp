#include "QuitOnSignal.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t quitRequested = 0;

extern "C" void RequestQuit (int)
{
    quitRequested = 1;
}

const int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
}

QuitOnSignal::QuitOnSignal (std::function<void()> q)
    : quit (std::move (q))
{
    struct sigaction action {};
    action.sa_handler = RequestQuit;
    sigemptyset (&action.sa_mask);
    for (auto s : kSignals)
        sigaction (s, &action, nullptr);
    startTimer (kPollMs);
}

QuitOnSignal::~QuitOnSignal()
{
    stopTimer();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    for (auto s : kSignals)
        sigaction (s, &action, nullptr);
}

void QuitOnSignal::timerCallback()
{
    if (quitRequested == 0)
        return;
    quitRequested = 0;
    if (quit != nullptr)
        quit();
}
