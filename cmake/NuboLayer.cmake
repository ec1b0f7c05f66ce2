# The saver's folders build as layers, each a library that sees only the
# headers of itself and of the layers it names: an include across the order
# fails to compile.
#
# A layer's sources name headers from the saver's top ("dib/dib.h"), but a
# layer does not get that folder on its include path.  It gets an include
# root of its own in the build tree that holds a link to each of its FOLDERS
# and nothing else; USES passes on the roots below it.
#
# nubo_layer(<name> [FOLDERS <folder>...] [SOURCES <file>...] [USES <lib>...])
#   FOLDERS  the source folders whose headers are the layer's face, relative
#            to the folder that calls nubo_layer (saver/)
#   SOURCES  its sources, relative to that folder too; none: an interface
#            library (headers only)
#   USES     the layers and platform libraries it is built on
include_guard(GLOBAL)

# Set on every layer, the saver's and the platform's (and on the checks in
# tests/*/layers): nubo_headers then gives it platform/include alone, without
# the source root.
define_property(TARGET PROPERTY NUBO_LAYER
  BRIEF_DOCS "A layer: no source root on its include path"
  FULL_DOCS "See cmake/NuboLayer.cmake.")
define_property(TARGET PROPERTY NUBO_LAYER_ROOT
  BRIEF_DOCS "A platform layer's include root"
  FULL_DOCS "See nubo_platform_layer in cmake/NuboLayer.cmake.")

function(nubo_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "FOLDERS;SOURCES;USES")
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARG_FOLDERS})
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "nubo_layer(${name}): no folder ${folder}")
    endif()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    set(scope PUBLIC)
    set_target_properties(${name} PROPERTIES NUBO_LAYER ON)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  if(ARG_FOLDERS)
    target_include_directories(${name} ${scope} ${root})
  endif()
  target_link_libraries(${name} ${scope} ${ARG_USES})
endfunction()

# The platform's libraries (and the program) are layers too: kernel <- gdi <-
# user, the backends beside them over platform/backend.h, the process on top.
# Their sources name headers from the top of the tree
# ("platform/gdi/rect.h"); each gets an include root of its own that holds a
# link to each folder or header it SEES and nothing else.  The root is the
# target's own (PRIVATE): a saver layer built on nubo_gdi still sees none of
# the platform's headers.
#
# nubo_platform_layer(<target> SEES <path>...)
#   SEES  folders and headers relative to the top of the tree
#         ("platform/kernel", "platform/backend.h")
function(nubo_platform_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SEES")
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  # Afresh each time: a path no longer listed must not stay visible.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(path ${ARG_SEES})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "nubo_platform_layer(${target}): no ${path}")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
  set_target_properties(${target} PROPERTIES NUBO_LAYER ON NUBO_LAYER_ROOT ${root})
endfunction()

# A check that a layer sees a header or is blind to it, as a ctest case
# AREA.Layers.<layer without nubo_>_<verdict>_<header>.  It is a one-line
# source, `#include "<header>"`, compiled with the include path of the layer
# (an object library excluded from the normal build); the case builds it.  A
# header the layer sees must compile; one it is blind to must fail, and fail
# because the header is not found (any other error fails the case).  The
# cases run `cmake --build` on this build tree, one at a time.
#
# nubo_layer_check(<area> <layer> sees|blind_to <header>)
set(NUBO_HEADER_MISSING_GCC ": No such file or directory")
set(NUBO_HEADER_MISSING_CLANG "' file not found")
function(nubo_layer_check area layer verdict header)
  string(MAKE_C_IDENTIFIER "${layer}_${verdict}_${header}" id)
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${id}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "#include \"${header}\"\n")
  add_library(${id} OBJECT EXCLUDE_FROM_ALL ${src})
  get_target_property(root ${layer} NUBO_LAYER_ROOT)
  if(root)
    # A platform layer's root is its own: the check takes the layer's whole
    # include path.
    target_include_directories(${id} PRIVATE $<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>)
  else()
    target_link_libraries(${id} PRIVATE ${layer})
  endif()
  set_target_properties(${id} PROPERTIES NUBO_LAYER ON)
  string(REGEX REPLACE "^nubo_" "" short ${layer})
  set(test ${area}.Layers.${short}_${verdict}_${header})
  add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${id})
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK nubo_build_tree TIMEOUT 120)
  if(verdict STREQUAL "blind_to")
    set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION
      "${header}${NUBO_HEADER_MISSING_GCC};${header}${NUBO_HEADER_MISSING_CLANG}")
  endif()
endfunction()
