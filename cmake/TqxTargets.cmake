# Common settings for the project's own targets.
function(tqx_project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# Headless core libraries: a GUI module header included here fails the build.
function(tqx_core_library target)
  target_include_directories(${target} BEFORE PRIVATE "${PROJECT_SOURCE_DIR}/cmake/no-gui")
  tqx_project_warnings(${target})
endfunction()

# A core library made of every .cpp file in the given folders (helpers and
# families are added by dropping a file in). Does nothing while the folders
# have no sources yet.
function(tqx_core_library_from_folders target)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPENDS" ${ARGN})
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${folder_sources})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  tqx_core_library(${target})
endfunction()

# Links the core libraries that exist so far.
function(tqx_link_core target)
  foreach(lib tqx_shell tqx_controller tqx_sim tqx_sim_cloud tqx_loudspeakers)
    if(TARGET ${lib})
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
endfunction()
