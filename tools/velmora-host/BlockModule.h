// The block library as the host sees it: loaded with dlopen, its seventeen
// exports resolved by name, and the host's records laid out byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef VELMORA_STDCALL
#if defined(__i386__)
#define VELMORA_STDCALL __attribute__((stdcall))
#else
#define VELMORA_STDCALL
#endif
#endif

namespace velmora::host {

// The export contract, one pointer type per entry point.
extern "C" {
using InitUserDLLProc = void(VELMORA_STDCALL*)(void* block);
using DisposeUserDLLProc = void(VELMORA_STDCALL*)(void* block);
using ShowWindowDLLProc = int32_t(VELMORA_STDCALL*)(void* block);
using HideWindowDLLProc = int32_t(VELMORA_STDCALL*)(void* block);
using GetDLLNameProc = const char*(VELMORA_STDCALL*)(void);
using GetNumberOfInputsOutputsProc = void(VELMORA_STDCALL*)(void* ioRecord);
using GetParameterStructProc = void(VELMORA_STDCALL*)(void* parameterRecord);
using GetDialogEnableStructProc = void(VELMORA_STDCALL*)(void* enableRecord, int32_t unused);
using CanSimulateDLLProc = int32_t(VELMORA_STDCALL*)(int32_t unused);
using InitSimulationDLL2Proc = void(VELMORA_STDCALL*)(long double stepWidth, void* block,
                                                      const void* inputs, void* unused);
using SimulateDLL2Proc = void(VELMORA_STDCALL*)(long double unused, long double stepWidth,
                                                void* block, const void* inputs, void* unused2);
using EndSimulationDLL2Proc = void(VELMORA_STDCALL*)(void* block);
using WriteToFileProc = void(VELMORA_STDCALL*)(uint32_t fileHandle, void* block);
using ReadFromFileProc = void(VELMORA_STDCALL*)(uint32_t fileHandle, void* block);
using NumberOfLinesInSystemFileProc = int32_t(VELMORA_STDCALL*)(void);
using SetInputCharProc = const char*(VELMORA_STDCALL*)(void);
using IsUserDLL32Proc = void(VELMORA_STDCALL*)(void);
}

struct TBlockExports {
  InitUserDLLProc InitUserDLL = nullptr;
  DisposeUserDLLProc DisposeUserDLL = nullptr;
  ShowWindowDLLProc ShowWindowDLL = nullptr;
  HideWindowDLLProc HideWindowDLL = nullptr;
  GetDLLNameProc GetDLLName = nullptr;
  GetNumberOfInputsOutputsProc GetNumberOfInputsOutputs = nullptr;
  GetParameterStructProc GetParameterStruct = nullptr;
  GetDialogEnableStructProc GetDialogEnableStruct = nullptr;
  CanSimulateDLLProc CanSimulateDLL = nullptr;
  InitSimulationDLL2Proc InitSimulationDLL2 = nullptr;
  SimulateDLL2Proc SimulateDLL2 = nullptr;
  EndSimulationDLL2Proc EndSimulationDLL2 = nullptr;
  WriteToFileProc WriteToFile = nullptr;
  ReadFromFileProc ReadFromFile = nullptr;
  NumberOfLinesInSystemFileProc NumberOfLinesInSystemFile = nullptr;
  SetInputCharProc SetInputChar = nullptr;
  IsUserDLL32Proc IsUserDLL32 = nullptr;
};

// The library could not be loaded, or an export is missing.
class EBlockModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One loaded block library; unloaded when destroyed.
class TBlockModule {
 public:
  explicit TBlockModule(const std::string& path);
  ~TBlockModule();
  TBlockModule(const TBlockModule&) = delete;
  TBlockModule& operator=(const TBlockModule&) = delete;

  const TBlockExports& Exports() const { return FExports; }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
  void* FHandle = nullptr;
  TBlockExports FExports;
};

// What the host asks of a block library before placing a block.
struct TBlockDescription {
  std::string Name;                     // GetDLLName
  int Inputs = 0, Outputs = 0;          // GetNumberOfInputsOutputs
  std::vector<std::string> InputNames;  // its name slots
  std::string InputChars;               // SetInputChar
  bool CanSimulate = false;             // CanSimulateDLL
};
TBlockDescription DescribeBlock(const TBlockExports& exports);

// "Velmora.so" in the folder of the running executable.
std::string DefaultLibraryPath();

// The host's per-block record. The block keeps a 32-bit handle of its window at
// offset 5571; the host puts its own window id (or 0) at offset 5579.
constexpr std::size_t kBlockRecordSize = 5583;
constexpr std::size_t kWindowSlotOffset = 5571;
constexpr std::size_t kHostWindowOffset = 5579;

struct TBlockRecord {
  std::array<std::uint8_t, kBlockRecordSize> Bytes{};

  void* Data() { return Bytes.data(); }
  std::uint32_t Read32(std::size_t offset) const;
  void Write32(std::size_t offset, std::uint32_t value);
};

// The three inputs (input signal, output signal, enable) as packed 10-byte x87
// extended values, as the block reads them.
constexpr std::size_t kExtendedSize = 10;
using TPackedInputs = std::array<std::uint8_t, 3 * kExtendedSize>;
TPackedInputs PackInputs(long double input, long double output, long double enable);
long double UnpackExtended(const void* bytes);

}  // namespace velmora::host
