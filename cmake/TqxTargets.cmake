# Common settings for the project's own targets.
function(tqx_project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# Headless core libraries: a GUI module header included here fails the build.
function(tqx_core_library target)
  target_include_directories(${target} BEFORE PRIVATE "${PROJECT_SOURCE_DIR}/cmake/no-gui")
  tqx_project_warnings(${target})
endfunction()

# A core library made of every .cpp file in the calling folder (helpers and
# families are added by dropping a file in). Does nothing while the folder has
# no sources yet.
function(tqx_core_library_from_folder target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  tqx_core_library(${target})
endfunction()
