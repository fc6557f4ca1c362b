# Helpers shared by every module, test and benchmark folder.

# qo_tolua_binding: script bindings generated from .pkg files.
include(${CMAKE_CURRENT_LIST_DIR}/QoBinding.cmake)

# qo_module(NAME SOURCES ... [DEPS ...] [INCLUDES ...])
# A static library of the runtime; folded whole into libqoruntime.so.
function(qo_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${M_INCLUDES})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  set_property(GLOBAL APPEND PROPERTY QO_RUNTIME_MODULES ${name})
endfunction()

# qo_test(NAME SOURCES ... [LIBS ...] [INCLUDES ...] [THREADED] [NO_TRACKER_MAIN])
# A GoogleTest program registered with ctest. THREADED marks programs whose
# code starts threads: only those are built in the ThreadSanitizer build.
# The default main creates the memory tracker before the tests run.
function(qo_test name)
  cmake_parse_arguments(T "THREADED;NO_TRACKER_MAIN" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(QO_SANITIZE STREQUAL "thread" AND NOT T_THREADED)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${T_INCLUDES})
  if(T_NO_TRACKER_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} qo_test_support GTest::gmock GTest::gtest_main)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} qo_test_support qo_test_main GTest::gmock GTest::gtest)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(environment "QO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Tells a test it runs under the emulator, for the few values an emulator
    # cannot give as a device would (the process's own /proc figures).
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
    list(APPEND environment "QO_EMULATOR=${emulator}")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# qo_bench(NAME SOURCES ... [LIBS ...])
# A Google Benchmark program on the shared main (bench/BenchMain.h: the
# program describes its ratios and set-up); ctest runs it once, briefly, as a
# smoke run.
function(qo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} qo_bench_main)
  add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.001)
  set_tests_properties(${name} PROPERTIES LABELS bench)
endfunction()

# qo_fuzz(NAME SOURCES ... [LIBS ...] [CORPUS dir])
# A libFuzzer target (clang sanitizer build only); ctest runs it for a few
# seconds from its seed corpus. New inputs go to a folder in the build tree,
# never into the source tree's seeds.
function(qo_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${work_corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=5 -rss_limit_mb=2048 ${work_corpus} ${F_CORPUS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
