#error "The headless core must not include juce_audio_utils/juce_audio_utils.h: move this code to ui/ or app/."
