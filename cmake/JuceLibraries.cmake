# JUCE modules are compiled once into two static libraries:
#   tqx_juce_core: juce_core, juce_events, juce_data_structures (everything the
#                  headless core and its tests may use)
#   tqx_juce_gui:  the window, graphics and MIDI modules, on top of tqx_juce_core
# The core libraries link only tqx_juce_core, so a GUI class used there fails
# to link in the headless test programs.

set(TQX_JUCE_DEFINITIONS
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_USE_XRANDR=1
  JUCE_USE_XINERAMA=1
  JUCE_USE_XSHM=1
  JUCE_USE_XRENDER=0
  JUCE_USE_XCURSOR=1)

# Modules whose system packages we deliberately do not link (web browser off).
set(TQX_JUCE_SKIPPED_LINKS juce::pkgconfig_juce_gui_extra_LINUX_DEPS)

function(tqx_add_juce_library target)
  cmake_parse_arguments(ARG "" "" "MODULES;DEPENDS" ${ARGN})
  add_library(${target} STATIC)
  set(defs ${TQX_JUCE_DEFINITIONS})
  foreach(module IN LISTS ARG_MODULES)
    get_target_property(sources juce::${module} INTERFACE_SOURCES)
    target_sources(${target} PRIVATE ${sources})
    list(APPEND defs JUCE_MODULE_AVAILABLE_${module}=1)
    get_target_property(links juce::${module} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link MATCHES "^juce_" OR link IN_LIST TQX_JUCE_SKIPPED_LINKS)
        continue()
      endif()
      target_link_libraries(${target} PUBLIC ${link})
    endforeach()
  endforeach()
  target_include_directories(${target} SYSTEM PUBLIC "${JUCE_MODULES_DIR}")
  target_compile_definitions(${target} PUBLIC ${defs}
    $<IF:$<CONFIG:Debug>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>
    LINUX=1 JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
  # JUCE's own sources are not ours to warn about.
  target_compile_options(${target} PRIVATE -w)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(${target} PUBLIC ${dep})
  endforeach()
endfunction()

tqx_add_juce_library(tqx_juce_core
  MODULES juce_core juce_events juce_data_structures)
find_package(CURL REQUIRED)
target_link_libraries(tqx_juce_core PUBLIC CURL::libcurl)

if(TQX_BUILD_APP)
  tqx_add_juce_library(tqx_juce_gui
    MODULES juce_graphics juce_gui_basics juce_gui_extra juce_audio_basics juce_audio_devices
    DEPENDS tqx_juce_core)
  # Debian's JUCE decodes images with the system's libpng and libjpeg.
  target_link_libraries(tqx_juce_gui PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
