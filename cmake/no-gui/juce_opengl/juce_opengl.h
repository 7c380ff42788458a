#error "The headless core must not include juce_opengl/juce_opengl.h: move this code to ui/ or app/."
