# Pipes <TRANSCRIPT>.in (or the file ANSWERS, when given) into PROGRAM and
# compares what it writes, byte for byte:
#   <TRANSCRIPT>.out     standard output (required)
#   <TRANSCRIPT>.err     standard error (optional; without it, it must stay empty)
#   <TRANSCRIPT>.status  exit status (optional; 0 without it)
# With the environment variable KELOVARD_REGENERATE=1 the expected files are
# rewritten from this run instead (review the change with git diff).

get_filename_component(name "${TRANSCRIPT}" NAME)
if(NOT DEFINED ANSWERS)
  set(ANSWERS "${TRANSCRIPT}.in")
endif()
set(actual_out "${CMAKE_CURRENT_BINARY_DIR}/transcript-${name}.out")
set(actual_err "${CMAKE_CURRENT_BINARY_DIR}/transcript-${name}.err")

execute_process(
  COMMAND "${PROGRAM}"
  INPUT_FILE "${ANSWERS}"
  OUTPUT_FILE "${actual_out}"
  ERROR_FILE "${actual_err}"
  RESULT_VARIABLE status
  TIMEOUT 20)

set(expected_status 0)
if(EXISTS "${TRANSCRIPT}.status")
  file(STRINGS "${TRANSCRIPT}.status" expected_status LIMIT_COUNT 1)
endif()

if("$ENV{KELOVARD_REGENERATE}" STREQUAL "1")
  file(COPY_FILE "${actual_out}" "${TRANSCRIPT}.out")
  file(SIZE "${actual_err}" err_size)
  if(err_size GREATER 0)
    file(COPY_FILE "${actual_err}" "${TRANSCRIPT}.err")
  endif()
  if(NOT status EQUAL 0)
    file(WRITE "${TRANSCRIPT}.status" "${status}\n")
  endif()
  message(STATUS "regenerated ${name} (exit status ${status})")
  return()
endif()

set(failed FALSE)
if(NOT "${status}" STREQUAL "${expected_status}")
  message(SEND_ERROR "${name}: exit status ${status}, expected ${expected_status}")
  set(failed TRUE)
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${actual_out}" "${TRANSCRIPT}.out"
                RESULT_VARIABLE out_differs)
if(out_differs)
  message(SEND_ERROR "${name}: standard output differs from ${TRANSCRIPT}.out")
  set(failed TRUE)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND "${DIFF}" -u "${TRANSCRIPT}.out" "${actual_out}")
  endif()
endif()

if(EXISTS "${TRANSCRIPT}.err")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${actual_err}" "${TRANSCRIPT}.err"
                  RESULT_VARIABLE err_differs)
  if(err_differs)
    file(READ "${actual_err}" err_text)
    message(SEND_ERROR "${name}: standard error differs from ${TRANSCRIPT}.err:\n${err_text}")
    set(failed TRUE)
  endif()
else()
  file(SIZE "${actual_err}" err_size)
  if(err_size GREATER 0)
    file(READ "${actual_err}" err_text)
    message(SEND_ERROR "${name}: unexpected standard error output:\n${err_text}")
    set(failed TRUE)
  endif()
endif()

if(failed)
  message(FATAL_ERROR "transcript ${name} failed")
endif()
