# Smoke run of a Google Benchmark program: BENCHMARK is run briefly with JSON output, and every
# benchmark it lists must report a positive, finite items_per_second (a benchmark that measures
# nothing, or fails, is an error).
#
#   cmake -DBENCHMARK=path -P check_rates.cmake
execute_process(
  COMMAND ${BENCHMARK} --benchmark_min_time=0.001 --benchmark_format=json
  OUTPUT_VARIABLE report
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BENCHMARK} failed (${status})")
endif()
string(JSON count LENGTH "${report}" benchmarks)
if(count EQUAL 0)
  message(FATAL_ERROR "${BENCHMARK} ran ${count} benchmarks")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${report}" benchmarks ${i} name)
  string(JSON rate ERROR_VARIABLE missing GET "${report}" benchmarks ${i} items_per_second)
  if(missing OR NOT rate GREATER 0 OR rate STREQUAL "inf")
    message(FATAL_ERROR "${name}: no positive rate (items_per_second: ${rate})")
  endif()
  message(STATUS "${name}: ${rate} per second")
endforeach()
