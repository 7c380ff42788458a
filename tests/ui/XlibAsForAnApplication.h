#pragma once

#include <X11/Xlib.h>

#include <cstdio>

// What the framework sets up for an application but not for a test or
// benchmark program: Xlib ready for more than one thread, and X errors
// reported instead of ending the process. A window can go while the
// framework still asks about it (a box closed by its own button, say); an
// application shrugs that off, and so do the tests and benchmarks.
inline int ReportXError (Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::fprintf (stderr, "X error ignored: %s (request %d)\n", text, (int) event->request_code);
    return 0;
}

inline void PrepareXlibAsForAnApplication()
{
    XInitThreads();
    XSetErrorHandler (ReportXError);
}
