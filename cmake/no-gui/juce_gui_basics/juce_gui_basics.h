#error "The headless core must not include juce_gui_basics/juce_gui_basics.h: move this code to ui/ or app/."
