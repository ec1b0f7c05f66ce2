# Where `cmake --install` puts nubo: as xscreensaver's own hacks are
# installed.  The program goes to bin/, a link to it among the hacks
# (libexec/xscreensaver/), its description for xscreensaver-settings to
# share/xscreensaver/config/, a desktop entry beside those xscreensaver-data
# ships (share/applications/screensavers/), the manual page to man6/ and the
# licence as the copyright file of its documentation folder.  Each folder is
# GNUInstallDirs', relative to the prefix or absolute, as Nix and others
# pass them.
include(GNUInstallDirs)
get_filename_component(nubo_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

install(TARGETS nubo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${nubo_root}/saver/res/xscreensaver/nubo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${nubo_root}/docs/nubo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${nubo_root}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The hack's link and the desktop entry name the installed program, so they
# are made at install time, when the prefix is known for sure (`--prefix`
# may change it then): the link relative, from the full folders, so that it
# resolves wherever the tree is unpacked; both in install_manifest.txt.
configure_file(${CMAKE_CURRENT_LIST_DIR}/NuboInstallHack.cmake.in ${CMAKE_BINARY_DIR}/NuboInstallHack.cmake @ONLY)
install(SCRIPT ${CMAKE_BINARY_DIR}/NuboInstallHack.cmake)
