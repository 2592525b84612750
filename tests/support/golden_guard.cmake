# Runs the golden test script GOLDEN_SCRIPT (with the variables given to this
# one), but refuses where CI is set and so is KELOVARD_REGENERATE: in CI the
# expected files are compared, never rewritten from the run under test.
if(NOT "$ENV{CI}" STREQUAL "" AND DEFINED ENV{KELOVARD_REGENERATE})
  message(FATAL_ERROR "KELOVARD_REGENERATE is set under CI (CI=$ENV{CI}): the expected files "
                      "are not rewritten in CI. Unset KELOVARD_REGENERATE.")
endif()
include("${GOLDEN_SCRIPT}")
