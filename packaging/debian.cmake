# The Debian package that `cpack` makes from an installed build:
# build/<preset>/kelovard_<version>-1_<architecture>.deb, installing under /usr.
set(KELOVARD_MAINTAINER "KeloVard maintainers <maintainers@kelovard.example>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelovard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "console calculator for stripline and microstrip printed-circuit lines")
set(CPACK_PACKAGE_DESCRIPTION
  "KeloVard asks a short series of questions on the console (line kind, units,
board thickness, copper weight, relative permittivity) and gives the strip
width for a wanted characteristic impedance or the impedance of a width, the
effective permittivity of a microstrip, the conductor and dielectric loss at a
frequency, and the conversion between line length and phase angle for a
terminated or an open line end.

It reads its answers line by line from standard input, so a design can be
kept in an answer file and run again. The manual page kelovard(1) describes
the whole dialogue; example answer files are in
/usr/share/doc/kelovard/examples.

kelovard-batch computes whole tables of cases and sweeps on the command line
(CSV, JSON lines or an aligned table out) with the dialogue's own numbers, and
adds differential pairs and coplanar lines from double-precision closed forms
and a 2-D field solver; see kelovard-batch(1).")
set(CPACK_PACKAGE_CONTACT "${KELOVARD_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELOVARD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libc6, libstdc++6, libgcc-s1) with their least versions,
# as dpkg-shlibdeps reads them off the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# What the package has beyond a plain `cmake --install`: the changelog of the
# Debian package, which Debian wants in its documentation folder, and the
# lintian overrides. They are in the component `debian`, left out of every
# install that names no component, and cpack installs it after the rest.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in
  ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian @ONLY)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
      > ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
    COMMENT "Compressing the package changelog")
  add_custom_target(kelovard_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME kelovard
  COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
# cpack strips the program; Debian also removes the compiler's .comment section.
set(CPACK_KELOVARD_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_comment.cmake)

include(CPack)
