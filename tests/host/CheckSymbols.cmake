# Fails unless the module's dynamic symbol table defines exactly the block's exports.
execute_process(COMMAND nm -D --defined-only ${MODULE} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
set(expected CanSimulateDLL DisposeUserDLL EndSimulationDLL2 GetDLLName GetDialogEnableStruct
  GetNumberOfInputsOutputs GetParameterStruct HideWindowDLL InitSimulationDLL2 InitUserDLL
  IsUserDLL32 NumberOfLinesInSystemFile ReadFromFile SetInputChar ShowWindowDLL SimulateDLL2
  WriteToFile)
string(REPLACE "\n" ";" lines "${table}")
set(found)
foreach(line IN LISTS lines)
  # The linker's own markers (_edata, _end, __bss_start) are not ours.
  if(line MATCHES "^[0-9a-f]+ [TDBRWVui] ([^_].*)$")
    list(APPEND found ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
