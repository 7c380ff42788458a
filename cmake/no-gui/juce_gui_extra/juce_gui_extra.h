#error "The headless core must not include juce_gui_extra/juce_gui_extra.h: move this code to ui/ or app/."
