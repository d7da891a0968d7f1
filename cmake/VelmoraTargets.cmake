# Helpers shared by the folders' CMake files.

# velmora_core_library(NAME SOURCES... [DEPS targets...])
# A GUI-free static library. Linking Qt into it, directly or through any of its
# dependencies, fails the configuration, so the numeric core and the block
# state stay usable headless.
function(velmora_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(velmora_${name} STATIC ${ARG_SOURCES})
  add_library(Velmora::${name} ALIAS velmora_${name})
  target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPS})
  set_property(TARGET velmora_${name} PROPERTY VELMORA_NO_QT ON)
  # Links added later count too: the check runs once every folder is read. A
  # deferred call expands its arguments when it runs, so they are fixed here.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] \
    CALL velmora_check_no_qt [[velmora_${name}]])")
endfunction()

# The first Qt library that target links, directly or through its dependencies,
# as "dependency -> ... -> Qt library" in out; empty when there is none.
function(_velmora_find_qt target out)
  set(path "")
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs interface)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "^Qt[0-9]*::")
      set(path "${lib}")
    elseif(TARGET ${lib} AND NOT lib MATCHES "::@")
      _velmora_find_qt(${lib} below)
      if(below)
        set(path "${lib} -> ${below}")
      endif()
    endif()
    if(path)
      break()
    endif()
  endforeach()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

function(velmora_check_no_qt target)
  _velmora_find_qt(${target} path)
  if(path)
    message(FATAL_ERROR "${target} is GUI-free but links Qt: ${path}")
  endif()
endfunction()

# velmora_qt_library(NAME SOURCES... [DEPS targets...])
function(velmora_qt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(velmora_${name} STATIC ${ARG_SOURCES})
  add_library(Velmora::${name} ALIAS velmora_${name})
  target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(velmora_${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPS} Qt6::Widgets Qt6::PrintSupport)
endfunction()

include(GoogleTest)

# Seconds before CTest stops a test as hung; the slowest takes a few seconds.
set(VELMORA_TEST_TIMEOUT 120)

# Gives every test of the current folder that has no timeout of its own the
# common one, once the folder is read. Each folder with GoogleTest executables
# schedules it; a folder with only other tests calls velmora_test_timeouts().
function(velmora_test_timeouts)
  get_property(scheduled DIRECTORY PROPERTY VELMORA_TIMEOUTS_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY VELMORA_TIMEOUTS_SCHEDULED ON)
    cmake_language(DEFER CALL _velmora_apply_test_timeouts)
  endif()
endfunction()

function(_velmora_apply_test_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${VELMORA_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()

# velmora_add_test(NAME SOURCES... LIBS targets... [QT])
# A GoogleTest executable whose tests CTest lists one by one. A test without QT
# must not pull Qt in through its libraries, like a GUI-free library.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] \
      CALL velmora_check_no_qt [[${name}]])")
  endif()
  # The listing of the tests at build time needs the same headless environment
  # as their runs, so both go through env.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
  # Parameterised cases keep the names their suites give them, without the
  # printed parameter bytes.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 30
    NO_PRETTY_VALUES NO_PRETTY_TYPES PROPERTIES TIMEOUT ${VELMORA_TEST_TIMEOUT})
  velmora_test_timeouts()
endfunction()
