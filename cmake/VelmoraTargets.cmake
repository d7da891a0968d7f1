# Helpers shared by the folders' CMake files.

# velmora_core_library(NAME SOURCES... [DEPS targets...])
# A GUI-free static library. Linking Qt into it is refused, so the numeric core
# and the block state stay usable headless.
function(velmora_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(velmora_${name} STATIC ${ARG_SOURCES})
  add_library(Velmora::${name} ALIAS velmora_${name})
  target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPS})
  set_property(TARGET velmora_${name} PROPERTY VELMORA_NO_QT ON)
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

# velmora_add_test(NAME SOURCES... LIBS targets... [QT])
# One GoogleTest executable registered with CTest. A test without QT must not
# pull Qt in through its libraries: the link line is checked at generate time.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    foreach(lib IN LISTS ARG_LIBS)
      if(TARGET ${lib})
        get_target_property(noqt ${lib} VELMORA_NO_QT)
        if(NOT noqt)
          message(FATAL_ERROR "${name}: ${lib} is not a GUI-free library; declare the test QT")
        endif()
      endif()
    endforeach()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
