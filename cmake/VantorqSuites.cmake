# Registers the GoogleTest cases of a test program whose cases each need a
# fresh process (vantorq_test's ISOLATED) with CTest, one CTest test per case.
# Other programs are one CTest test each and need no listing.
#
# Run by the build once the program is linked (cmake -DVANTORQ_LIST_ONLY=ON
# -P), and included by
# CTest, which makes the registrations itself when they are missing or older
# than the program, its settings or this script.
# In: VANTORQ_SETTINGS_FILE, which sets VANTORQ_PROGRAM, VANTORQ_SUITES_FILE,
# VANTORQ_WORKDIR, VANTORQ_LABELS and VANTORQ_ENVIRONMENT.

include("${VANTORQ_SETTINGS_FILE}")

if(NOT EXISTS "${VANTORQ_SUITES_FILE}" OR "${VANTORQ_PROGRAM}" IS_NEWER_THAN "${VANTORQ_SUITES_FILE}"
   OR "${VANTORQ_SETTINGS_FILE}" IS_NEWER_THAN "${VANTORQ_SUITES_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VANTORQ_SUITES_FILE}")
  get_filename_component(program_name "${VANTORQ_PROGRAM}" NAME)
  # The listing runs with the tests' own settings (leak suppressions above all).
  foreach(variable IN LISTS VANTORQ_ENVIRONMENT)
    if(variable MATCHES "^([^=]+)=(.*)$")
      set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  # A filter the user gave for one run must not leave cases out of the registrations.
  unset(ENV{GTEST_FILTER})
  # Listing the tests of a sanitized program on a busy machine can take a
  # while; a slow listing is no failure.
  execute_process(COMMAND "${VANTORQ_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${VANTORQ_WORKDIR}" TIMEOUT 120
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  set(content "")
  set(groups "")
  if(NOT result EQUAL 0)
    # A program that cannot list its cases fails as a test of its own.
    set(group "${program_name}.LISTING")
    list(APPEND groups "${group}")
    string(APPEND content "add_test([==[${group}]==] [==[${VANTORQ_PROGRAM}]==] --gtest_list_tests)\n")
  else()
    string(REPLACE ";" "," listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suite "")
    foreach(line IN LISTS lines)
      # Parameterised cases carry a comment with their value: not part of the name.
      string(REGEX REPLACE "  #.*$" "" line "${line}")
      if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  (.+)$" AND NOT suite STREQUAL "")
        set(case "${CMAKE_MATCH_1}")
        if(suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
          continue()
        endif()
        list(APPEND groups "${suite}.${case}")
      endif()
    endforeach()
    foreach(group IN LISTS groups)
      string(APPEND content
             "add_test([==[${group}]==] [==[${VANTORQ_PROGRAM}]==] [==[--gtest_filter=${group}]==])\n")
    endforeach()
  endif()
  foreach(group IN LISTS groups)
    string(APPEND content "set_tests_properties([==[${group}]==] PROPERTIES\n"
           "  TIMEOUT 300\n" # five minutes for each case
           "  WORKING_DIRECTORY [==[${VANTORQ_WORKDIR}]==]\n"
           "  LABELS [==[${VANTORQ_LABELS}]==]\n"
           "  ENVIRONMENT [==[${VANTORQ_ENVIRONMENT}]==])\n")
  endforeach()
  file(WRITE "${VANTORQ_SUITES_FILE}" "${content}")
endif()
if(NOT VANTORQ_LIST_ONLY)
  include("${VANTORQ_SUITES_FILE}")
endif()
