// Process entry: the framework's application runner around TQXv4Application,
// after the X display has what the framework's windows need.

#include "TQXv4Application.h"
#include "ui/main/XDesktop.h"

namespace
{
juce::JUCEApplicationBase* CreateApplication()
{
    return new TQXv4Application();
}
}

int main (int argc, char* argv[])
{
    XDesktop::PrepareAtomsForBareServer();
    juce::JUCEApplicationBase::createInstance = &CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
