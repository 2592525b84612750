# What `cmake --install` puts under the prefix: the program, its manual page
# and, in the documentation folder, the README and the answer files of examples/.
include(GNUInstallDirs)

install(TARGETS kelovard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian keeps manual pages gzip-compressed; -n leaves the name and time out of
# the header, so the same page always gives the same bytes.
set(KELOVARD_MANUAL ${CMAKE_CURRENT_SOURCE_DIR}/man/kelovard.1)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  set(KELOVARD_INSTALLED_MANUAL ${CMAKE_CURRENT_BINARY_DIR}/kelovard.1.gz)
  add_custom_command(OUTPUT ${KELOVARD_INSTALLED_MANUAL}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${KELOVARD_MANUAL} > ${KELOVARD_INSTALLED_MANUAL}
    DEPENDS ${KELOVARD_MANUAL}
    COMMENT "Compressing the manual page")
  add_custom_target(kelovard_manual ALL DEPENDS ${KELOVARD_INSTALLED_MANUAL})
else()
  set(KELOVARD_INSTALLED_MANUAL ${KELOVARD_MANUAL})
endif()
install(FILES ${KELOVARD_INSTALLED_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.txt")
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.sh"
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
              WORLD_READ WORLD_EXECUTE)
# The licence, as a machine-readable Debian copyright file.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
