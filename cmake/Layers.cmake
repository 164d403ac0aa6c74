# The layers as part of the build.
#
#   orv_enforce_layers(SCRIPT check-layers FOLDERS folder...)
#
# Before any library or program of FOLDERS is compiled, SCRIPT (the project's
# scripts/check-layers) reads the include graph of the source tree, again
# whenever one of the folders' sources or the script changed; an include
# across the layers, or of a header internal to another folder, fails the
# build with its FILE:LINE.  Call it after the folders have been added.
function(orv_enforce_layers)
  cmake_parse_arguments(L "" "SCRIPT" "FOLDERS" ${ARGN})
  set(globs)
  foreach(dir ${L_FOLDERS})
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
    COMMAND ${Python3_EXECUTABLE} ${L_SCRIPT} ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
    DEPENDS ${L_SCRIPT} ${sources}
    COMMENT "Checking the layers' includes (scripts/check-layers)"
    VERBATIM)
  add_custom_target(orv_layers DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
  foreach(dir ${L_FOLDERS})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "LIBRARY$|EXECUTABLE")
        add_dependencies(${target} orv_layers)
      endif()
    endforeach()
  endforeach()
endfunction()
