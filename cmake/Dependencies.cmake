# Every library comes from Debian's -dev packages (see scripts/setup.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(log4cplus CONFIG REQUIRED)
find_package(fmt 9 CONFIG REQUIRED)
find_package(Boost 1.74 CONFIG REQUIRED COMPONENTS filesystem serialization random stacktrace_backtrace)
find_package(glm CONFIG REQUIRED)
find_package(utf8cpp CONFIG REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(tinyxml2 CONFIG REQUIRED)
find_package(RapidJSON CONFIG REQUIRED)
find_package(cpptoml CONFIG REQUIRED)
find_package(nlohmann_json 3 CONFIG REQUIRED)
find_package(box2d CONFIG REQUIRED)
find_package(glfw3 3.3 CONFIG REQUIRED)
find_package(OpenGL REQUIRED)
find_package(X11 REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(TCLAP REQUIRED IMPORTED_TARGET tclap)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
# The embedded browser: WPE WebKit with the FDO backend's shared-memory export;
# the interface's files are served from descriptors (gio-unix) with response
# headers (libsoup).
pkg_check_modules(WPE REQUIRED IMPORTED_TARGET wpe-webkit-1.1 wpe-1.0 wpebackend-fdo-1.0 wayland-server
  gio-unix-2.0 libsoup-3.0)

if(VANTORQ_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
  include(GoogleTest)
endif()
if(VANTORQ_BUILD_BENCHMARKS)
  find_package(benchmark CONFIG REQUIRED)
endif()

# RapidJSON ships no target.
if(NOT TARGET vantorq_rapidjson)
  add_library(vantorq_rapidjson INTERFACE)
  target_include_directories(vantorq_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})
endif()

# The OpenGL loader is generated offline from the XML bundled with python3-glad.
set(GLAD_OUT ${CMAKE_BINARY_DIR}/glad)
add_custom_command(
  OUTPUT ${GLAD_OUT}/src/gl.c ${GLAD_OUT}/include/glad/gl.h ${GLAD_OUT}/include/KHR/khrplatform.h
  COMMAND /usr/bin/python3 -m glad --quiet --reproducible --api gl:compatibility=3.3
          --extensions GL_KHR_debug,GL_NVX_gpu_memory_info --out-path ${GLAD_OUT} c
  COMMENT "Generating the OpenGL loader"
  VERBATIM)
# One copy of the entry points for the whole process, also when our libraries
# are shared objects (each would otherwise load its own, most never filled).
if(VANTORQ_SHARED_LIBS)
  add_library(vantorq_glad SHARED ${GLAD_OUT}/src/gl.c)
else()
  add_library(vantorq_glad STATIC ${GLAD_OUT}/src/gl.c)
endif()
target_include_directories(vantorq_glad SYSTEM PUBLIC ${GLAD_OUT}/include)
set_target_properties(vantorq_glad PROPERTIES POSITION_INDEPENDENT_CODE ON)
