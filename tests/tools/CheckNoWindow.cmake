# Fails when the command line executable carries a symbol of the block window.
execute_process(COMMAND nm -C ${EXECUTABLE} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${EXECUTABLE}")
endif()
if(table MATCHES "velmora::TForm1::[A-Za-z0-9_~]+")
  message(FATAL_ERROR "the command line links the window: ${CMAKE_MATCH_0}")
endif()
