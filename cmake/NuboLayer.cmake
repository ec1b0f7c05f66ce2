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

# Set on every layer (and on the checks in tests/saver/layers): nubo_headers
# then gives it platform/include alone, without the source root.
define_property(TARGET PROPERTY NUBO_SAVER_LAYER
  BRIEF_DOCS "A layer of the saver: no source root on its include path"
  FULL_DOCS "See cmake/NuboLayer.cmake.")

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
    set_target_properties(${name} PROPERTIES NUBO_SAVER_LAYER ON)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  if(ARG_FOLDERS)
    target_include_directories(${name} ${scope} ${root})
  endif()
  target_link_libraries(${name} ${scope} ${ARG_USES})
endfunction()
