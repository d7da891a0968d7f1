// The block's entry points as the host calls them.
#pragma once

#include <cstdint>

#if defined(__i386__)
#define VELMORA_STDCALL __attribute__((stdcall))
#else
#define VELMORA_STDCALL
#endif
#define VELMORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace velmora {
// Byte offsets in the host's block record.
constexpr int kWindowSlotOffset = 5571;
constexpr int kHostWindowOffset = 5579;
constexpr int kBlockRecordSize = 5583;
}  // namespace velmora

VELMORA_EXPORT void VELMORA_STDCALL InitUserDLL(void* block);
VELMORA_EXPORT void VELMORA_STDCALL DisposeUserDLL(void* block);
VELMORA_EXPORT int32_t VELMORA_STDCALL ShowWindowDLL(void* block);
VELMORA_EXPORT int32_t VELMORA_STDCALL HideWindowDLL(void* block);
VELMORA_EXPORT const char* VELMORA_STDCALL GetDLLName(void);
VELMORA_EXPORT void VELMORA_STDCALL GetNumberOfInputsOutputs(void* ioRecord);
VELMORA_EXPORT void VELMORA_STDCALL GetParameterStruct(void* parameterRecord);
VELMORA_EXPORT void VELMORA_STDCALL GetDialogEnableStruct(void* enableRecord, int32_t unused);
VELMORA_EXPORT int32_t VELMORA_STDCALL CanSimulateDLL(int32_t unused);
VELMORA_EXPORT void VELMORA_STDCALL InitSimulationDLL2(long double stepWidth, void* block,
                                                       const void* inputs, void* unused);
VELMORA_EXPORT void VELMORA_STDCALL SimulateDLL2(long double unused, long double stepWidth,
                                                 void* block, const void* inputs, void* unused2);
VELMORA_EXPORT void VELMORA_STDCALL EndSimulationDLL2(void* block);
VELMORA_EXPORT void VELMORA_STDCALL WriteToFile(uint32_t fileHandle, void* block);
VELMORA_EXPORT void VELMORA_STDCALL ReadFromFile(uint32_t fileHandle, void* block);
VELMORA_EXPORT int32_t VELMORA_STDCALL NumberOfLinesInSystemFile(void);
VELMORA_EXPORT const char* VELMORA_STDCALL SetInputChar(void);
VELMORA_EXPORT void VELMORA_STDCALL IsUserDLL32(void);
