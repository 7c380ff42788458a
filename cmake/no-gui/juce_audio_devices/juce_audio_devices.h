#error "The headless core must not include juce_audio_devices/juce_audio_devices.h: move this code to ui/ or app/."
