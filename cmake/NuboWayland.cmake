# nubo_wayland_protocols(TARGET XML...): the client code wayland-scanner makes
# from protocol descriptions, compiled into TARGET, with its headers
# (NAME-client-protocol.h for NAME.xml) on TARGET's include path.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client wayland-cursor xkbcommon)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_SCANNER OR NOT WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-scanner and wayland-protocols are needed (apt-get install libwayland-dev wayland-protocols)")
endif()
# Those that Debian's wayland-protocols ships.
set(NUBO_XDG_SHELL_XML ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml)
set(NUBO_VIEWPORTER_XML ${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml)
set(NUBO_FRACTIONAL_SCALE_XML ${WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml)
set(NUBO_XDG_OUTPUT_XML ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml)
set(NUBO_XDG_DECORATION_XML ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml)
# Those it lacks, written by us.
set(NUBO_OWN_PROTOCOLS ${PROJECT_SOURCE_DIR}/platform/backend/wayland/protocols)
set(NUBO_LAYER_SHELL_XML ${NUBO_OWN_PROTOCOLS}/wlr-layer-shell-unstable-v1.xml)
set(NUBO_SCREENCOPY_XML ${NUBO_OWN_PROTOCOLS}/wlr-screencopy-unstable-v1.xml)
set(NUBO_VIRTUAL_POINTER_XML ${NUBO_OWN_PROTOCOLS}/wlr-virtual-pointer-unstable-v1.xml)
set(NUBO_VIRTUAL_KEYBOARD_XML ${NUBO_OWN_PROTOCOLS}/virtual-keyboard-unstable-v1.xml)

function(nubo_wayland_protocols target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_protocols)
  file(MAKE_DIRECTORY ${dir})
  foreach(xml ${ARGN})
    get_filename_component(name ${xml} NAME_WE)
    add_custom_command(OUTPUT ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${dir}/${name}-client-protocol.h
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}-protocol.c
      DEPENDS ${xml}
      COMMENT "wayland-scanner ${name}")
    target_sources(${target} PRIVATE ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c)
  endforeach()
  target_include_directories(${target} PUBLIC ${dir})
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
