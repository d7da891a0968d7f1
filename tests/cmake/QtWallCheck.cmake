# Configures a tiny project four times: a GUI-free library alone, one that
# links Qt itself, one that reaches Qt through a Qt library, and one that
# includes a Qt library's header without linking it. Only the first may
# configure.
#   cmake -DTARGETS=<VelmoraTargets.cmake> -DWORK=<scratch folder> -P QtWallCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/src/a.cpp "int a() { return 1; }\n")
file(WRITE ${WORK}/src/gui/b.h "int b();\n")
file(WRITE ${WORK}/src/gui/b.cpp "#include \"gui/b.h\"\nint b() { return 2; }\n")
file(WRITE ${WORK}/src/core/c.h "#include \"gui/b.h\"\n")
file(WRITE ${WORK}/src/core/c.cpp "#include \"core/c.h\"\nint c() { return b(); }\n")
file(WRITE ${WORK}/src/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.25)
project(QtWall CXX)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport)
include(${TARGETS})
velmora_core_library(core SOURCES a.cpp)
if(CASE STREQUAL "direct")
  target_link_libraries(velmora_core PUBLIC Qt6::Core)
elseif(CASE STREQUAL "through")
  velmora_qt_library(gui SOURCES a.cpp)
  velmora_core_library(user SOURCES a.cpp DEPS Velmora::core Velmora::gui)
elseif(CASE STREQUAL "include")
  velmora_qt_library(gui SOURCES gui/b.cpp)
  velmora_core_library(user SOURCES core/c.cpp)
endif()
]])

function(configure case expected_rc expected_text)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/${case} -DCASE=${case}
            -DTARGETS=${TARGETS}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected_rc EQUAL 0 AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${case}: a GUI-free library alone was refused:\n${err}")
  endif()
  if(NOT expected_rc EQUAL 0 AND rc EQUAL 0)
    message(FATAL_ERROR "${case}: a GUI-free library linking Qt configured")
  endif()
  if(NOT "${err}" MATCHES "${expected_text}")
    message(FATAL_ERROR "${case}: expected '${expected_text}' in:\n${err}")
  endif()
endfunction()

configure(clean 0 "")
configure(direct 1 "velmora_core is GUI-free but links Qt: Qt6::Core")
configure(through 1 "velmora_user is GUI-free but links Qt: Velmora::gui -> Qt6::Widgets")
# The message names the chain of includes; CMake may wrap it anywhere.
configure(include 1 "velmora_user is GUI-free but includes[^@]*core/c\\.h[^@]*gui/b\\.h")
