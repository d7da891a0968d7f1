# Helpers shared by the folders' CMake files.

# velmora_core_library(NAME SOURCES... [DEPS targets...])
# A GUI-free static library. Linking Qt into it, directly or through any of its
# dependencies, or including a header of a Qt library, fails the configuration,
# so the numeric core and the block state stay usable headless.
function(velmora_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(velmora_${name} STATIC ${ARG_SOURCES})
  add_library(Velmora::${name} ALIAS velmora_${name})
  target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPS})
  set_property(TARGET velmora_${name} PROPERTY VELMORA_NO_QT ON)
  _velmora_register_sources(CORE ${ARG_SOURCES})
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

# Where the sources of the libraries lie, so that a header can be told to
# belong to a Qt library: the one whose source has its name (B.h beside B.cpp),
# else the libraries of its folder when all of them are Qt libraries.
function(_velmora_register_sources kind)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    get_filename_component(dir ${path} DIRECTORY)
    get_filename_component(stem ${path} NAME_WE)
    set_property(GLOBAL PROPERTY "VELMORA_KIND_${dir}/${stem}" ${kind})
    set_property(GLOBAL APPEND PROPERTY "VELMORA_FOLDER_KINDS_${dir}" ${kind})
  endforeach()
endfunction()

function(_velmora_is_qt_header header out)
  get_filename_component(dir ${header} DIRECTORY)
  get_filename_component(stem ${header} NAME_WE)
  get_property(kind GLOBAL PROPERTY "VELMORA_KIND_${dir}/${stem}")
  if(NOT kind)
    get_property(kinds GLOBAL PROPERTY "VELMORA_FOLDER_KINDS_${dir}")
    if(kinds AND NOT CORE IN_LIST kinds)
      set(kind QT)
    endif()
  endif()
  if(kind STREQUAL QT)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The project files that file includes by a quoted name, found beside it, under
# src/ or at the top of the project.
function(_velmora_includes file out)
  get_property(known GLOBAL PROPERTY "VELMORA_INCLUDES_${file}" SET)
  if(known)
    get_property(result GLOBAL PROPERTY "VELMORA_INCLUDES_${file}")
    set(${out} "${result}" PARENT_SCOPE)
    return()
  endif()
  set(result "")
  get_filename_component(dir ${file} DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    foreach(base ${dir} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
      if(EXISTS ${base}/${name} AND NOT IS_DIRECTORY ${base}/${name})
        get_filename_component(path ${base}/${name} ABSOLUTE)
        list(APPEND result ${path})
        break()
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY "VELMORA_INCLUDES_${file}" "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The first header of a Qt library that the target's sources include, directly
# or through the project's other headers, as "source -> ... -> header" in out;
# empty when there is none.
function(_velmora_find_qt_include target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(queue "")
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    if(EXISTS ${path})
      list(APPEND queue ${path})
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${path})
      set_property(GLOBAL PROPERTY "VELMORA_VIA_${target}_${path}" "${shown}")
    endif()
  endforeach()
  set(seen ${queue})
  while(queue)
    list(POP_FRONT queue file)
    get_property(via GLOBAL PROPERTY "VELMORA_VIA_${target}_${file}")
    _velmora_includes(${file} headers)
    foreach(header IN LISTS headers)
      if(header IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${header})
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${header})
      _velmora_is_qt_header(${header} qt)
      if(qt)
        set(${out} "${via} -> ${shown}" PARENT_SCOPE)
        return()
      endif()
      set_property(GLOBAL PROPERTY "VELMORA_VIA_${target}_${header}" "${via} -> ${shown}")
      list(APPEND queue ${header})
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(velmora_check_no_qt target)
  _velmora_find_qt(${target} path)
  if(path)
    message(FATAL_ERROR "${target} is GUI-free but links Qt: ${path}")
  endif()
  _velmora_find_qt_include(${target} chain)
  if(chain)
    message(FATAL_ERROR "${target} is GUI-free but includes a Qt library's header: ${chain}")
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
  _velmora_register_sources(QT ${ARG_SOURCES})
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
# QT links Qt's widgets; QT_APP also runs the tests inside a widget
# application, made by the one main of tests/QtTestMain.cpp.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "QT;QT_APP" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_QT_APP)
    if(NOT TARGET velmora_qt_test_main)
      add_library(velmora_qt_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/QtTestMain.cpp)
      target_link_libraries(velmora_qt_test_main PRIVATE GTest::gtest Qt6::Widgets)
    endif()
    target_link_libraries(${name} PRIVATE velmora_qt_test_main)
    set(ARG_QT TRUE)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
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
