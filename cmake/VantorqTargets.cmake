# Warnings are errors for our own code; Debian's headers are system includes.
function(vantorq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# vantorq_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(vantorq_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  vantorq_warnings(${name})
endfunction()

# vantorq_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [GL])
# One GoogleTest executable; its cases are registered with CTest one by one.
# GL tests open a real window and need a display (Xvfb in CI).
function(vantorq_test name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vantorq_testsupport GTest::gtest_main GTest::gmock)
  vantorq_warnings(${name})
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
  # List-valued properties are unescaped three times on their way to the
  # discovered tests (our call, the generated include file, the discovery
  # script); escape the separators so that every element arrives.
  string(REPLACE ";" "\\\\\\\\\\\\\\;" labels "${labels}")
  set(environment "VANTORQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VANTORQ_BINARY_DIR=${PROJECT_BINARY_DIR}")
  string(REPLACE ";" "\\\\\\\\\\\\\\;" environment "${environment}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" TIMEOUT 300
    ENVIRONMENT "${environment}")
endfunction()
