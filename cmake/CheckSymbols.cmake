# cmake -DMODULE=Velmora.so -P CheckSymbols.cmake
cmake_policy(SET CMP0057 NEW)
# Fails unless the module's dynamic symbol table defines exactly the block's
# exports; every defined name counts, C++ names included, only the linker's own
# markers are left out.
execute_process(COMMAND nm -D --defined-only ${MODULE} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
set(expected CanSimulateDLL DisposeUserDLL EndSimulationDLL2 GetDLLName GetDialogEnableStruct
  GetNumberOfInputsOutputs GetParameterStruct HideWindowDLL InitSimulationDLL2 InitUserDLL
  IsUserDLL32 NumberOfLinesInSystemFile ReadFromFile SetInputChar ShowWindowDLL SimulateDLL2
  WriteToFile)
set(linker_markers _edata _end __bss_start _init _fini)
string(REPLACE "\n" ";" lines "${table}")
set(found)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]* *[A-Za-z] (.+)$")
    string(REGEX REPLACE "@.*$" "" name "${CMAKE_MATCH_1}")
    if(NOT name IN_LIST linker_markers)
      list(APPEND found ${name})
    endif()
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
