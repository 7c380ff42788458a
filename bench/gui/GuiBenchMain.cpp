// The GUI benchmarks' program: the framework's message manager and desktop,
// with Xlib prepared as the application prepares it, so that the benchmarks
// that open the program's window see it as a user does.

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/main/StrandedXEvents.h"
#include "ui/main/XDesktop.h"

#include "ui/XlibAsForAnApplication.h"

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    PrepareXlibAsForAnApplication();
    // A bare X server (Xvfb without a window manager) lacks the window
    // manager's atoms the first window asks for.
    XDesktop::PrepareAtomsForBareServer();
    {
        juce::ScopedJuceInitialiser_GUI juce;
        StrandedXEvents strandedXEvents;
        benchmark::RunSpecifiedBenchmarks();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    benchmark::Shutdown();
    return 0;
}
