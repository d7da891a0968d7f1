# The fuzz targets and the libraries each one exercises; shared by the libFuzzer
# build, the replay tests and fuzz/run.sh (through the build's fuzz-targets.txt).
set(VELMORA_FUZZ_TARGETS SysFile Config Parse Format Recording Pipeline CurveFile Simulate Options
  Exports)
set(VELMORA_FUZZ_LIBS_SysFile Velmora::sysfile)
set(VELMORA_FUZZ_LIBS_Config Velmora::components)
set(VELMORA_FUZZ_LIBS_Parse Velmora::components)
set(VELMORA_FUZZ_LIBS_Format Velmora::components)
set(VELMORA_FUZZ_LIBS_Recording Velmora::cli)
set(VELMORA_FUZZ_LIBS_Pipeline Velmora::cli)
set(VELMORA_FUZZ_LIBS_CurveFile Velmora::cli)
set(VELMORA_FUZZ_LIBS_Simulate Velmora::cli)
set(VELMORA_FUZZ_LIBS_Options Velmora::cli)
# The settings' library first, so that they are initialised before the exports' start.
set(VELMORA_FUZZ_LIBS_Exports Velmora::components Velmora::host)
# Targets that drive the window need Qt in their replay test.
set(VELMORA_FUZZ_QT_Exports QT)
set(VELMORA_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
