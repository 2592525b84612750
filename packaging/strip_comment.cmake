# Run by cpack on its staging tree before it makes the package: removes the
# compiler's identification (.comment) and the .note section from the program,
# as Debian's own package builds strip them; cpack's strip keeps both.
set(program "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/kelovard")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "no program at ${program}")
endif()
execute_process(
  COMMAND "${CPACK_KELOVARD_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
  COMMAND_ERROR_IS_FATAL ANY)
