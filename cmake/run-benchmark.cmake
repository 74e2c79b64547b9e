# Runs one benchmark program once, briefly, for the run_benchmarks target, and
# fails, naming the program, when it fails, when its report lists no benchmark
# (none was registered, or a filter left none), or when one of its benchmarks
# could not run (it ended with SkipWithError: "error_occurred" in the
# program's JSON report), naming each such benchmark and its message.
#
#   cmake -D BENCHMARK=<program> -D REPORT=<json file> -P run-benchmark.cmake
get_filename_component(folder "${REPORT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(REMOVE "${REPORT}")
execute_process(COMMAND "${BENCHMARK}" --benchmark_min_time=0.001 "--benchmark_out=${REPORT}"
                        --benchmark_out_format=json
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BENCHMARK} ended with ${result}")
endif()
if(NOT EXISTS "${REPORT}")
  message(FATAL_ERROR "${BENCHMARK} wrote no report")
endif()
file(READ "${REPORT}" json)
string(JSON count ERROR_VARIABLE error LENGTH "${json}" benchmarks)
if(error)
  message(FATAL_ERROR "${BENCHMARK}: the report ${REPORT} lists no benchmarks: ${error}")
endif()
if(NOT count GREATER 0)
  message(FATAL_ERROR "${BENCHMARK}: the report ${REPORT} lists no benchmark")
endif()
set(failed "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON occurred ERROR_VARIABLE none GET "${json}" benchmarks ${i} error_occurred)
  if(NOT none AND occurred)
    string(JSON name GET "${json}" benchmarks ${i} name)
    string(JSON why ERROR_VARIABLE none GET "${json}" benchmarks ${i} error_message)
    string(APPEND failed "\n  ${name}: ${why}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${BENCHMARK}: benchmarks that could not run:${failed}")
endif()
