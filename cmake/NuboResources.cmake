# nubo_add_module(<target> RC <script.rc> [DEF <module.def>] VARIABLE <name>
#                 [DECLARATIONS <header>...] [INCLUDE_DIRS <dir>...])
#
# Compiles a resource script and module definition with nubo_rc into two
# static libraries:
#   <target>_resources  the resources and the image <name>Resources (no exports)
#   <target>            the exports and the full image <name>; links the first
# Both images are `const nubo::ModuleImage` objects in namespace nubo.  The
# exports name the functions that DECLARATIONS declare, so whoever links
# <target> must also link the code that defines them.
#
# The include path holds platform/include (for <windows.h>), the saver's folder
# and INCLUDE_DIRS.  Every file the script includes or names is a dependency
# (through the compiler's depfile), so editing a picture rebuilds the module.
include_guard(GLOBAL)

function(nubo_add_module target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "RC;DEF;VARIABLE" "DECLARATIONS;INCLUDE_DIRS")
  if(NOT ARG_RC OR NOT ARG_VARIABLE)
    message(FATAL_ERROR "nubo_add_module(${target}): RC and VARIABLE are required")
  endif()
  get_filename_component(rc ${ARG_RC} ABSOLUTE)
  set(args -I ${PROJECT_SOURCE_DIR}/platform/include -I ${PROJECT_SOURCE_DIR}/saver)
  foreach(dir ${ARG_INCLUDE_DIRS})
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND args -I ${dir})
  endforeach()
  set(deps ${rc})
  if(ARG_DEF)
    get_filename_component(def ${ARG_DEF} ABSOLUTE)
    list(APPEND args --def ${def})
    list(APPEND deps ${def})
  endif()
  foreach(header ${ARG_DECLARATIONS})
    get_filename_component(header ${header} ABSOLUTE)
    list(APPEND args --declarations ${header})
    list(APPEND deps ${header})
  endforeach()

  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  add_custom_command(
    OUTPUT ${out}_resources.cpp ${out}_exports.cpp
    COMMAND nubo_rc ${args} --variable ${ARG_VARIABLE}
            --resources ${out}_resources.cpp --exports ${out}_exports.cpp
            --depfile ${out}.d ${rc}
    DEPENDS nubo_rc ${deps}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${ARG_RC}"
    VERBATIM)

  add_library(${target}_resources STATIC ${out}_resources.cpp)
  target_link_libraries(${target}_resources PUBLIC nubo_headers)
  add_library(${target} STATIC ${out}_exports.cpp)
  target_link_libraries(${target} PUBLIC ${target}_resources)
endfunction()
