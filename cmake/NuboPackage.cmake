# `cpack -G DEB` in the build folder: nubo_VERSION_amd64.deb, the install of
# cmake/NuboInstall.cmake under /usr, stripped, its Depends found by
# dpkg-shlibdeps (dpkg-dev), as Debian's policy wants it.
set(NUBO_PACKAGE_MAINTAINER "the Nubo authors <nubo@example.org>" CACHE STRING
  "The Maintainer of the .deb: whoever builds and ships it")

set(CPACK_PACKAGE_NAME nubo)
set(CPACK_PACKAGE_VENDOR "the Nubo authors")
set(CPACK_PACKAGE_CONTACT "${NUBO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cartoon creature screen saver from the Windows 3.1 era")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock")
# The long description; cpack puts the summary above it and indents it as
# debian/control does.
set(CPACK_PACKAGE_DESCRIPTION "Nubo is a screen saver for 16-bit Windows 3.1, rebuilt for Linux over a
Windows 3.1 layer of its own: a cartoon creature with big jaws roams the
screen, walking, squatting, riding a small bicycle and leaving marks, white
ones on a black screen or black ones over the desktop as it was.

It runs on its own on X11 and Wayland displays (nubo /s), as a hack of
xscreensaver or xsecurelock, under swayidle, and without a display, where it
records itself to a GIF.")

# Debian wants the manual page and the change log compressed (gzip -9n):
# done in the package's staging tree, after the install, before dpkg-deb.
configure_file(${CMAKE_CURRENT_LIST_DIR}/NuboDebianDocs.cmake.in ${PROJECT_BINARY_DIR}/NuboDebianDocs.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/NuboDebianDocs.cmake)

include(CPack)
