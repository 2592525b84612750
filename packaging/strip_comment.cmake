# Run by cpack on its staging tree before it makes the package: removes the
# compiler's identification (.comment) and the .note section from every
# program, as Debian's own package builds strip them; cpack's strip keeps both.
set(bindir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin")
file(GLOB programs "${bindir}/*")
if(NOT programs)
  message(FATAL_ERROR "no program in ${bindir}")
endif()
foreach(program IN LISTS programs)
  execute_process(
    COMMAND "${CPACK_KELOVARD_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
