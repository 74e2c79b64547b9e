# Build helpers shared by every folder: compile flags, libraries, unit tests,
# benchmarks and fuzz targets. Folders declare their files through these.

# Flags for every target of the project (not for imported third-party code).
add_library(krt_flags INTERFACE)
target_compile_options(krt_flags INTERFACE -Wall -Wextra)
if(KRT_WERROR)
  target_compile_options(krt_flags INTERFACE -Werror)
endif()
if(KRT_SANITIZE)
  set(_krt_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # A target marked KRT_ADDRESS_CHECKS_ONLY compiles its own sources with the
  # address checks alone (see krt_program_sanitizers).
  set(_krt_only_address $<BOOL:$<TARGET_PROPERTY:KRT_ADDRESS_CHECKS_ONLY>>)
  target_compile_options(krt_flags INTERFACE
    $<IF:${_krt_only_address},-fsanitize=address,-fsanitize=address$<COMMA>undefined>
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(krt_flags INTERFACE ${_krt_san})
endif()

# The test and benchmark programs' own sources in the sanitizer build: the
# undefined-behaviour checks stay on the code under test, while the many
# assertion expansions of a test file get the address checks only, which
# halves their compile time. The programs still link both runtimes.
function(krt_program_sanitizers name)
  set_target_properties(${name} PROPERTIES KRT_ADDRESS_CHECKS_ONLY ON)
endfunction()

# add_project_library(<name> SOURCES ... [DEPS ...])
# A static, position-independent library of the project. Headers are found
# from the repository root ("raster/core/RstRoot.h").
function(add_project_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC krt_flags ${A_DEPS})
endfunction()

# add_platform_library(<name> SOURCES ... [DEPS ...])
# One folder of the platform layer. Its objects go into the one shared
# library krtplatform (libkrtplatform.so), so that a program and the driver
# libraries it loads share one state; <name> is an alias of that library, so
# users keep naming the folder they need. DEPS other than platform folders
# (system libraries) are linked by the shared library.
function(add_platform_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name}_objects OBJECT ${A_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC krt_flags)
  foreach(dep IN LISTS A_DEPS)
    if(NOT dep MATCHES "^platform_")
      target_link_libraries(krtplatform PUBLIC ${dep})
    endif()
  endforeach()
  target_sources(krtplatform PRIVATE $<TARGET_OBJECTS:${name}_objects>)
  add_library(${name} ALIAS krtplatform)
endfunction()

# Test and benchmark programs link with gold, which takes half the time of
# the default linker over the large static libraries of a sanitizer build;
# and a sanitizer program starts faster when it is not position independent,
# having no half a million relocations to apply at every start.
function(krt_quick_program name)
  target_link_options(${name} PRIVATE -fuse-ld=gold)
  if(KRT_SANITIZE)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
endfunction()

# The precompiled header of the test programs: GoogleTest and the standard
# headers most tests include, compiled once with the test programs' flags.
function(krt_test_headers)
  if(TARGET krt_test_pch)
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/krt_test_pch.cpp")
  if(NOT EXISTS "${source}")
    file(WRITE "${source}" "// The precompiled header's own translation unit.\n")
  endif()
  add_library(krt_test_pch OBJECT "${source}")
  target_link_libraries(krt_test_pch PRIVATE krt_flags GTest::gtest GTest::gmock Threads::Threads)
  # Compiled as the programs' own objects are, position independent for an
  # executable: a header made with other settings is refused.
  set_target_properties(krt_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(krt_test_pch PRIVATE $<$<CONFIG:Debug>:-O0 -g1> -fPIE)
  krt_program_sanitizers(krt_test_pch)
  target_precompile_headers(krt_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <cstdint> <cstring> <filesystem> <fstream> <functional> <memory>
    <random> <string> <vector>)
endfunction()

# The main of the test programs (cmake/unit_test_main.cpp): GoogleTest's run,
# ending with exit code 77 when a test was skipped and none failed, so that
# ctest shows the suite as skipped.
function(krt_unit_test_main)
  if(TARGET krt_unit_test_main)
    return()
  endif()
  add_library(krt_unit_test_main OBJECT ${PROJECT_SOURCE_DIR}/cmake/unit_test_main.cpp)
  target_link_libraries(krt_unit_test_main PRIVATE krt_flags GTest::gtest)
  krt_program_sanitizers(krt_unit_test_main)
endfunction()

# add_unit_test(<name> [OPTIMISED] SOURCES ... [DEPS ...])
# A GoogleTest program; each test suite becomes one ctest entry, shown as
# skipped when a case of it was skipped and none failed. OPTIMISED keeps the
# build's optimisation for test programs that compare whole pages pixel by
# pixel.
function(add_unit_test name)
  cmake_parse_arguments(A "OPTIMISED" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  krt_unit_test_main()
  target_link_libraries(${name} PRIVATE krt_flags ${A_DEPS} GTest::gtest GTest::gmock
                                        krt_unit_test_main Threads::Threads)
  # The test program's own sources are compiled unoptimised in the sanitizer
  # build, and with line tables only (all a sanitizer report needs): the code
  # under test keeps its optimisation level, while the many assertion
  # expansions of a test file no longer dominate a cold build.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-g1>)
  krt_program_sanitizers(${name})
  if(NOT A_OPTIMISED)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
    # GoogleTest's headers are most of what a test file's compiler reads:
    # every test program takes them from one precompiled header.
    krt_test_headers()
    target_precompile_headers(${name} REUSE_FROM krt_test_pch)
  endif()
  krt_quick_program(${name})
  # Each test suite becomes one ctest entry, listed when ctest starts and the
  # program or the listing script is newer than its list (or its last listing
  # failed). Listing starts the sanitizer runtime, which takes seconds on a
  # loaded machine, hence the generous timeout.
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include}" CONTENT
"if(NOT EXISTS [=[${suites}]=] OR EXISTS [=[${suites}.failed]=] OR
   [=[$<TARGET_FILE:${name}>]=] IS_NEWER_THAN [=[${suites}]=] OR
   [=[${PROJECT_SOURCE_DIR}/cmake/KrtTestSuites.cmake]=] IS_NEWER_THAN [=[${suites}]=])
  execute_process(COMMAND [=[${CMAKE_COMMAND}]=]
                  -D [=[TEST_EXECUTABLE=$<TARGET_FILE:${name}>]=] -D [=[CTEST_FILE=${suites}]=]
                  -D [=[TEST_NAME=${name}]=] -D [=[SOURCE_DIR=${PROJECT_SOURCE_DIR}]=] -D TIMEOUT=120
                  -P [=[${PROJECT_SOURCE_DIR}/cmake/KrtTestSuites.cmake]=])
endif()
include([=[${suites}]=])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# add_benchmark(<name> SOURCES ... [DEPS ...])
# A Google Benchmark program. `make test` runs every one once with a tiny
# minimum time through the run_benchmarks target.
function(add_benchmark name)
  if(NOT KRT_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE krt_flags ${A_DEPS} benchmark::benchmark
                                        benchmark::benchmark_main)
  # In the sanitizer build a benchmark only runs once to prove it works.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0 -g1>)
  krt_program_sanitizers(${name})
  krt_quick_program(${name})
  set_property(GLOBAL APPEND PROPERTY KRT_BENCHMARKS ${name})
endfunction()

# add_fuzzer(<name> SOURCES ... [DEPS ...])
# A fuzz target: with -DKRT_FUZZ=ON (clang) a libFuzzer program; in any other
# build a replay program of the same name, the target's sources with a small
# main (fuzz/replay_main.cpp) that feeds the empty input and each file of the
# target's seeds folder to LLVMFuzzerTestOneInput, built with the build's own
# compiler and sanitizers over the libraries the build has made anyway. The
# test <name>.Seeds runs it (in the fuzz build the fuzzer itself runs the
# seeds once, without fuzzing); it fails when the folder is missing or, in the
# replay, empty.
function(add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE krt_flags ${A_DEPS})
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
  if(KRT_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}.Seeds COMMAND ${name} -runs=0 ${seeds})
  else()
    target_link_libraries(${name} PRIVATE krt_fuzz_replay)
    krt_quick_program(${name})
    add_test(NAME ${name}.Seeds COMMAND ${name} ${seeds})
  endif()
  set_tests_properties(${name}.Seeds PROPERTIES TIMEOUT 120)
endfunction()

# Called once at the end of the top-level list: a target that runs every
# benchmark once, briefly, so that they keep compiling and running; it fails
# when a benchmark could not run (cmake/run-benchmark.cmake).
function(krt_finish_benchmarks)
  get_property(benches GLOBAL PROPERTY KRT_BENCHMARKS)
  set(cmds)
  foreach(b IN LISTS benches)
    list(APPEND cmds COMMAND ${CMAKE_COMMAND} -D BENCHMARK=$<TARGET_FILE:${b}>
                             -D REPORT=${CMAKE_BINARY_DIR}/benchmark_runs/${b}.json
                             -P ${PROJECT_SOURCE_DIR}/cmake/run-benchmark.cmake)
  endforeach()
  add_custom_target(run_benchmarks ${cmds} DEPENDS ${benches} VERBATIM)
endfunction()

# add_driver_folder(<model> NAME <driver name> DRIVER <target or file name>
#                   [CONFIG <target>] [DATA <file>] [HELP <name>] [FILES <targets>...]
#                   [COPY <paths>...] [COPY_DIRS <folders>...] [DEPENDS <targets>...])
# The driver folder of a printer model, assembled in the build tree at
# drivers/<model>: the driver library target's file (a DRIVER that is no
# target of this build is only named), the user-interface library of CONFIG,
# the files of the other targets (the libraries it loads), the files of COPY
# and the folders of COPY_DIRS (built by the DEPENDS targets), and
# driver.txt, which names the driver, its library, and the printer's data
# file, user-interface library and help file, for the routine that installs
# a printer from the folder. The folder's path is in KRT_DRIVER_FOLDER_<model>
# (in the parent scope); the target driver_folder_<model> builds it.
function(add_driver_folder model)
  cmake_parse_arguments(A "" "NAME;DRIVER;CONFIG;DATA;HELP" "FILES;COPY;COPY_DIRS;DEPENDS" ${ARGN})
  set(folder ${CMAKE_BINARY_DIR}/drivers/${model})
  set(copies)
  set(targets ${A_FILES} ${A_CONFIG})
  if(TARGET ${A_DRIVER})
    list(APPEND targets ${A_DRIVER})
    set(driver_line "driver=$<TARGET_FILE_NAME:${A_DRIVER}>\n")
  else()
    set(driver_line "driver=${A_DRIVER}\n")
  endif()
  foreach(t IN LISTS targets)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${t}> ${folder}/)
  endforeach()
  foreach(f IN LISTS A_COPY)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${folder}/)
  endforeach()
  foreach(d IN LISTS A_COPY_DIRS)
    get_filename_component(base ${d} NAME)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_directory ${d} ${folder}/${base})
  endforeach()
  set(lines "name=${A_NAME}\n${driver_line}")
  if(A_CONFIG)
    string(APPEND lines "config=$<TARGET_FILE_NAME:${A_CONFIG}>\n")
  endif()
  if(A_DATA)
    string(APPEND lines "data=${A_DATA}\n")
  endif()
  if(A_HELP)
    string(APPEND lines "help=${A_HELP}\n")
  endif()
  foreach(t IN LISTS A_FILES)
    string(APPEND lines "file=$<TARGET_FILE_NAME:${t}>\n")
  endforeach()
  foreach(f IN LISTS A_COPY)
    get_filename_component(base ${f} NAME)
    if(NOT base STREQUAL "${A_DATA}")
      string(APPEND lines "file=${base}\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${folder}/driver.txt CONTENT "${lines}")
  add_custom_target(driver_folder_${model} ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    ${copies}
    DEPENDS ${targets} ${A_DEPENDS}
    COMMENT "Driver folder ${model}")
  set(KRT_DRIVER_FOLDER_${model} ${folder} PARENT_SCOPE)
endfunction()

# add_export_library(<name> SOURCES ... EXPORTS ... [DEPS ...])
# One of the page libraries the graphics library loads by name:
# lib<name>.so with its own copy of the static libraries in DEPS, built with
# hidden visibility and a version script that leaves only the EXPORTS (the
# library's extern "C" functions) global; every symbol of the static archives
# stays local. A generated test, <name>.ExportedSymbols, checks that
# `nm -D --defined-only` lists exactly the EXPORTS.
# EXPORTS_FROM_DEPS: some EXPORTS are defined in the DEPS archives (with
# default visibility there); the archives' symbols are then not hidden
# wholesale, and the version script alone keeps every other symbol local.
function(add_export_library name)
  cmake_parse_arguments(A "EXPORTS_FROM_DEPS" "" "SOURCES;EXPORTS;DEPS" ${ARGN})
  if(NOT A_EXPORTS)
    message(FATAL_ERROR "add_export_library(${name}): no EXPORTS")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}.version")
  list(JOIN A_EXPORTS ";\n    " globals)
  file(CONFIGURE OUTPUT "${script}" CONTENT "{\n  global:\n    ${globals};\n  local: *;\n};\n")
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${script}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE krt_flags ${A_DEPS})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${script}"
                      "LINKER:--no-undefined" "LINKER:-z,nodelete")
  if(NOT A_EXPORTS_FROM_DEPS)
    target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL")
  endif()
  add_test(NAME ${name}.ExportedSymbols
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${name}> "-DEXPORTS=${A_EXPORTS}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/check-exports.cmake)
endfunction()
