# Runs of the real game binary: a child process with its output, the game's
# log, a virtual X server of the caller's own with input through the X
# server's test extension, and a run folder with the shipped assets. Included
# by the test support and by the release harness in benchmarks/main, whichever
# of the two a build has first.
if(NOT TARGET vantorq_gamerun)
  set(support ${CMAKE_CURRENT_LIST_DIR})
  add_library(vantorq_childprocess STATIC ${support}/logcapture.cpp ${support}/childprocess.cpp)
  target_include_directories(vantorq_childprocess PUBLIC ${support})
  target_link_libraries(vantorq_childprocess PUBLIC log4cplus::log4cplus)
  target_compile_definitions(vantorq_childprocess PRIVATE
    VANTORQ_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VANTORQ_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  vantorq_warnings(vantorq_childprocess)

  add_library(vantorq_xsession STATIC ${support}/xsession.cpp)
  target_include_directories(vantorq_xsession PUBLIC ${support})
  target_link_libraries(vantorq_xsession PRIVATE X11::Xtst X11::X11)
  vantorq_warnings(vantorq_xsession)

  add_library(vantorq_gamerun STATIC ${support}/gamerun.cpp)
  target_link_libraries(vantorq_gamerun PUBLIC vantorq_childprocess vantorq_xsession)
  vantorq_warnings(vantorq_gamerun)
endif()
