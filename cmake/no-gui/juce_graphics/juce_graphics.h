#error "The headless core must not include juce_graphics/juce_graphics.h: move this code to ui/ or app/."
