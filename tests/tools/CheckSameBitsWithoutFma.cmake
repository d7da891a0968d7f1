# `velmora identify --smooth auto --compare --refine --tune --json` writes the
# same bytes with glibc's AVX2 and FMA variants switched off as with the
# processor's own choice: the refined models and the controllers do not depend
# on the processor. Each recording in RECORDINGS is run both ways.
function(identify recording tunables out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env GLIBC_TUNABLES=${tunables} ${EXECUTABLE} identify ${recording}
            --smooth auto --compare --refine --tune --json
    RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "identify ${recording} with GLIBC_TUNABLES='${tunables}' failed (${rc}): ${err}")
  endif()
  if(NOT report MATCHES "\"refined\"" OR NOT report MATCHES "\"controllers\"")
    message(FATAL_ERROR "identify ${recording} refined no model or tuned no controller:\n${report}")
  endif()
  set(${out} "${report}" PARENT_SCOPE)
endfunction()

foreach(recording IN LISTS RECORDINGS)
  identify(${recording} "" own)
  identify(${recording} "glibc.cpu.hwcaps=-AVX2,-FMA" withoutFma)
  if(NOT own STREQUAL withoutFma)
    get_filename_component(name ${recording} NAME_WE)
    file(WRITE ${DIR}/${name}.json "${own}")
    file(WRITE ${DIR}/${name}-without-fma.json "${withoutFma}")
    message(FATAL_ERROR "identify ${recording} differs without AVX2 and FMA: see ${DIR}/${name}*.json")
  endif()
endforeach()
