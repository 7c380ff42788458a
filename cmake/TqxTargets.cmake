# Common settings for the project's own targets.
function(tqx_project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# Headless core libraries: a GUI module header included here fails the build.
function(tqx_core_library target)
  target_include_directories(${target} BEFORE PRIVATE "${PROJECT_SOURCE_DIR}/cmake/no-gui")
  tqx_project_warnings(${target})
endfunction()
