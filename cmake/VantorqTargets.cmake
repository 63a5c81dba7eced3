# Warnings for our own code; Debian's headers are system includes. They are
# errors only where VANTORQ_WERROR is on (our scripts and CI): a compiler's
# false warning at another optimisation level must not stop a user's build.
function(vantorq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # g++ 12's -Wrestrict fires on "literal" + std::string once inlined at -O2
  # and above (GCC bug 105329, mended in 13); it finds nothing true there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VANTORQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Each library's files are compiled as one (a unity build): the headers they
# share (the standard library, Box2D, glm, the engine's own) are then parsed,
# and their templates and inline functions compiled, once per library instead
# of once per file, which saves about half of the engine's compile time in
# every configuration. Batches hold at most 16 files: the compiler's work grows
# faster than the size of a very large unity file (measured on the largest
# libraries), and a 2-core build waits less for its longest step. The files
# of one library need distinct names for what each keeps to itself
# (scripts/unity-clashes.py lists shared ones).
# OFF compiles file by file, so that editing one file recompiles only it.
option(VANTORQ_UNITY_BUILD "Compile each engine library's files as one" ON)

# Precompiled headers for the sanitized clang builds: the standard library,
# glm and GoogleTest are parsed there once per build instead of once per
# library batch and test program, and their templates instantiated once
# (-fpch-instantiate-templates): a fifth less compile time for both.
# One header serves all the engine's libraries and one all the test programs:
# a header of its own costs each target seconds to build and eats the gain.
# A precompiled header must be built with the same language settings as the
# files that load it (clang refuses it otherwise) and hands them the macros it
# was built with, so its owner has no definitions that a user lacks. g++
# gains nothing measurable from them, so they are left off there.
set(vantorq_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND VANTORQ_SANITIZE)
  set(vantorq_pch_default ON)
endif()
option(VANTORQ_PRECOMPILED_HEADERS "Precompile the headers every engine library and test uses"
       ${vantorq_pch_default})

# vantorq_precompiled_headers(<target> ENGINE|TESTS DEPS ...)
# Gives <target> the engine's or the tests' precompiled header (built once, by
# the owner target made at first use). <target>'s direct link items are given
# so that a target with -pthread (WebKit's settings) keeps its own parse: a
# header compiled without thread support does not load there.
function(vantorq_precompiled_headers target kind)
  if(NOT VANTORQ_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  foreach(dep ${ARG_DEPS})
    if(TARGET ${dep})
      get_target_property(options ${dep} INTERFACE_COMPILE_OPTIONS)
      if(options AND "-pthread" IN_LIST options)
        return()
      endif()
    endif()
  endforeach()
  if(kind STREQUAL "ENGINE")
    set(owner vantorq_engine_pch)
    if(NOT TARGET ${owner})
      add_library(${owner} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/pch.cpp)
      # The engine's objects are position independent only in a shared build.
      set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE ${VANTORQ_SHARED_LIBS})
      vantorq_pch_owner(${owner} ${PROJECT_SOURCE_DIR}/cmake/pch/engine.h)
    endif()
  else()
    set(owner vantorq_tests_pch)
    if(NOT TARGET ${owner})
      add_library(${owner} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/pch.cpp)
      # Every test program links these, so it has their definitions too.
      target_link_libraries(${owner} PRIVATE GTest::gtest GTest::gmock)
      target_compile_options(${owner} PRIVATE $<$<CONFIG:Debug>:-g1>)
      vantorq_pch_owner(${owner} ${PROJECT_SOURCE_DIR}/cmake/pch/tests.h)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# No build time stamp inside clang's precompiled header: ccache hashes the
# header into the key of every file that loads it, so a rebuilt but equal
# header must come out byte for byte the same.
function(vantorq_pch_owner owner header)
  target_precompile_headers(${owner} PRIVATE ${header})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${owner} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  vantorq_warnings(${owner})
endfunction()

# vantorq_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One folder's library: static, or shared with VANTORQ_SHARED_LIBS. The
# libraries only call down (no cycle among their links, which the test command
# checks), so each is a plain library of either kind that links what it uses.
function(vantorq_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(VANTORQ_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  vantorq_warnings(${name})
  vantorq_precompiled_headers(${name} ENGINE DEPS ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  if(VANTORQ_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # g++ takes the included files for headers and warns of a class that
    # holds a type of its file's anonymous namespace, which is sound in a
    # source file; a build file by file still checks real headers.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Leak checking in every test and in the programs it starts: only the
# third-party allocations listed in the suppressions file are forgiven.
set(VANTORQ_LSAN_OPTIONS "suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/lsan.supp:print_suppressions=0")
# No record of dynamic thread-local blocks: with this glibc it goes stale and
# crashes the leak check at exit (see scripts/test.sh).
set(VANTORQ_ASAN_OPTIONS "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0")
# The same for races inside uninstrumented libraries in a ThreadSanitizer build.
set(VANTORQ_TSAN_OPTIONS "halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/tsan.supp")
# Undefined behaviour fails a test at its first report, also when ctest runs
# by hand without the test command's settings.
set(VANTORQ_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1")

# vantorq_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [GL] [ISOLATED] [HEAVY])
# One GoogleTest executable, run by CTest as one test named after the program:
# all its cases share one start, since a sanitized program takes more than a
# second to start (--gtest_filter on the program picks cases). With ISOLATED
# each case runs in a process of its own (cmake/VantorqSuites.cmake).
# The timeout is for the whole program: 1200 s, twenty times what most take
# under a sanitizer on a busy machine. HEAVY programs (about 45 s and more under
# ASan or TSan on 8 cores) get 3000 s and start first, so that none of them
# starts last and holds up the end of a parallel run.
# GL tests open a real window and need a display (Xvfb in CI).
function(vantorq_test name)
  cmake_parse_arguments(ARG "GL;ISOLATED;HEAVY" "" "SOURCES;DEPS;LABELS" ${ARGN})
  # The process settings of every test program (SIGPIPE ignored) come in as a
  # source of its own, so the linker cannot leave them out.
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/processsetup.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vantorq_testsupport GTest::gtest_main GTest::gmock)
  vantorq_warnings(${name})
  # Line tables are enough for the sanitizers' stack traces and cost less to
  # make than full debug information (about a tenth of a test file's build).
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-g1>)
  vantorq_precompiled_headers(${name} TESTS DEPS ${ARG_DEPS})
  # The program's files are compiled together, so the headers they share
  # (GoogleTest, Box2D, the JSON and TOML readers, the engine's) are parsed and
  # their templates instantiated and compiled once per program, not per file.
  # Helpers of a test file therefore need names no other file of its program uses.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  set(labels unit ${ARG_LABELS})
  # Threaded suites also run in a ThreadSanitizer build, which builds only them.
  if("tsan" IN_LIST ARG_LABELS)
    if(NOT TARGET vantorq_tsan_tests)
      add_custom_target(vantorq_tsan_tests)
    endif()
    add_dependencies(vantorq_tsan_tests ${name})
  endif()
  if(ARG_GL)
    list(APPEND labels gl)
  endif()
  # Message boxes would wait for a click nobody makes.
  set(environment "VANTORQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VANTORQ_BINARY_DIR=${PROJECT_BINARY_DIR}"
      "VANTORQ_NO_DIALOGS=1" "ASAN_OPTIONS=${VANTORQ_ASAN_OPTIONS}" "LSAN_OPTIONS=${VANTORQ_LSAN_OPTIONS}"
      "TSAN_OPTIONS=${VANTORQ_TSAN_OPTIONS}" "UBSAN_OPTIONS=${VANTORQ_UBSAN_OPTIONS}")
  if(NOT ARG_ISOLATED)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200 WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                         LABELS "${labels}" ENVIRONMENT "${environment}")
    if(ARG_HEAVY)
      set_tests_properties(${name} PROPERTIES TIMEOUT 3000 COST 1000)
    endif()
    return()
  endif()
  # The cases of an isolated program are listed once it is built (in parallel
  # with the rest of the build), or when CTest runs if a build of single
  # targets left that out.
  set(settings "${CMAKE_CURRENT_BINARY_DIR}/${name}_settings.cmake")
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(script "${PROJECT_SOURCE_DIR}/cmake/VantorqSuites.cmake")
  file(GENERATE OUTPUT "${settings}" CONTENT
"set(VANTORQ_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(VANTORQ_SUITES_FILE [==[${suites}]==])
set(VANTORQ_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VANTORQ_LABELS [==[${labels}]==])
set(VANTORQ_ENVIRONMENT [==[${environment}]==])
")
  add_custom_command(OUTPUT "${suites}"
    COMMAND ${CMAKE_COMMAND} -DVANTORQ_SETTINGS_FILE=${settings} -DVANTORQ_LIST_ONLY=ON -P ${script}
    DEPENDS ${name} "${settings}" "${script}"
    COMMENT "Listing the cases of ${name}" VERBATIM)
  add_custom_target(${name}_suites ALL DEPENDS "${suites}")
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(vantorq_tsan_tests ${name}_suites)
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(VANTORQ_SETTINGS_FILE [==[${settings}]==])
include([==[${script}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# vantorq_fuzzer(<name> SOURCES ... [DEPS ...])
# A reader of outside input under libFuzzer. The source defines
# LLVMFuzzerTestOneInput. In a clang build with VANTORQ_BUILD_FUZZERS it is a
# libFuzzer program for scripts/fuzz.sh. In every test build it replays the
# inputs kept in corpus/<name>/ (seeds and fixed crashes) as a test: in
# clang's AddressSanitizer build (the test command's) as a libFuzzer program
# too, so that the test command builds and runs each target as fuzz.sh does;
# elsewhere linked with a small driver.
function(vantorq_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  vantorq_warnings(${name})
  if(VANTORQ_BUILD_FUZZERS)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND VANTORQ_SANITIZE MATCHES "address")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # With no run of its own (-runs=0) libFuzzer runs each kept input once and
    # adds nothing to the folder.
    set(replay ${name} -runs=0 -rss_limit_mb=2048 -timeout=60 ${corpus})
  else()
    # The driver is compiled once for all replayers.
    if(NOT TARGET vantorq_replaydriver)
      add_library(vantorq_replaydriver OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replaydriver.cpp)
      vantorq_warnings(vantorq_replaydriver)
    endif()
    target_link_libraries(${name} PRIVATE vantorq_replaydriver)
    set(replay ${name} ${corpus})
  endif()
  add_test(NAME ${name}.replay COMMAND ${replay})
  set_tests_properties(${name}.replay PROPERTIES LABELS "unit;fuzzreplay" TIMEOUT 300
                       ENVIRONMENT "ASAN_OPTIONS=${VANTORQ_ASAN_OPTIONS};LSAN_OPTIONS=${VANTORQ_LSAN_OPTIONS};UBSAN_OPTIONS=${VANTORQ_UBSAN_OPTIONS}")
endfunction()

# vantorq_benchmark(<name> SOURCES ... [DEPS ...] [GL])
# A Google Benchmark program; scripts/bench.sh builds them in Release and runs
# each one (GL ones under a virtual display when there is none).
function(vantorq_benchmark name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/benchmarks/support)
  vantorq_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY VANTORQ_BENCHMARKS ${name})
endfunction()
