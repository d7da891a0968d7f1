#include "BlockModule.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <limits>

namespace velmora::host {

static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "long double must be the x87 80-bit extended type");

namespace {
template <typename Proc>
void Resolve(void* handle, const char* name, Proc& slot, const std::string& path) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) throw EBlockModuleError(path + ": die Funktion " + name + " fehlt");
  slot = reinterpret_cast<Proc>(symbol);
}
}  // namespace

TBlockModule::TBlockModule(const std::string& path) : FPath(path) {
  FHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FHandle == nullptr)
    throw EBlockModuleError(std::string("kann nicht geladen werden: ") + dlerror());
  try {
    TBlockExports& e = FExports;
#define VELMORA_RESOLVE(name) Resolve(FHandle, #name, e.name, FPath)
    VELMORA_RESOLVE(InitUserDLL);
    VELMORA_RESOLVE(DisposeUserDLL);
    VELMORA_RESOLVE(ShowWindowDLL);
    VELMORA_RESOLVE(HideWindowDLL);
    VELMORA_RESOLVE(GetDLLName);
    VELMORA_RESOLVE(GetNumberOfInputsOutputs);
    VELMORA_RESOLVE(GetParameterStruct);
    VELMORA_RESOLVE(GetDialogEnableStruct);
    VELMORA_RESOLVE(CanSimulateDLL);
    VELMORA_RESOLVE(InitSimulationDLL2);
    VELMORA_RESOLVE(SimulateDLL2);
    VELMORA_RESOLVE(EndSimulationDLL2);
    VELMORA_RESOLVE(WriteToFile);
    VELMORA_RESOLVE(ReadFromFile);
    VELMORA_RESOLVE(NumberOfLinesInSystemFile);
    VELMORA_RESOLVE(SetInputChar);
    VELMORA_RESOLVE(IsUserDLL32);
#undef VELMORA_RESOLVE
  } catch (...) {
    dlclose(FHandle);
    throw;
  }
}

TBlockModule::~TBlockModule() {
  dlclose(FHandle);
}

TBlockDescription DescribeBlock(const TBlockExports& exports) {
  // Counts at bytes 0 and 1, then 41-byte name slots.
  constexpr std::size_t kSlot = 41, kSlots = 3;
  std::array<char, 1024> io{};  // room for more slots than the host reads
  exports.GetNumberOfInputsOutputs(io.data());
  TBlockDescription d;
  d.Name = exports.GetDLLName();
  d.Inputs = static_cast<unsigned char>(io[0]);
  d.Outputs = static_cast<unsigned char>(io[1]);
  for (std::size_t i = 0; i < kSlots && i < static_cast<std::size_t>(d.Inputs); ++i) {
    const char* slot = io.data() + 2 + i * kSlot;
    d.InputNames.emplace_back(slot, strnlen(slot, kSlot));
  }
  d.InputChars = exports.SetInputChar();
  d.CanSimulate = exports.CanSimulateDLL(0) == 1;
  return d;
}

std::string DefaultLibraryPath() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "Velmora.so";
  return (exe.parent_path() / "Velmora.so").string();
}

std::uint32_t TBlockRecord::Read32(std::size_t offset) const {
  std::uint32_t value = 0;
  std::memcpy(&value, Bytes.data() + offset, sizeof value);
  return value;
}

void TBlockRecord::Write32(std::size_t offset, std::uint32_t value) {
  std::memcpy(Bytes.data() + offset, &value, sizeof value);
}

TPackedInputs PackInputs(long double input, long double output, long double enable) {
  TPackedInputs packed{};
  const long double values[] = {input, output, enable};
  for (std::size_t i = 0; i < 3; ++i)
    std::memcpy(packed.data() + i * kExtendedSize, &values[i], kExtendedSize);
  return packed;
}

long double UnpackExtended(const void* bytes) {
  long double value = 0;
  std::memcpy(&value, bytes, kExtendedSize);
  return value;
}

}  // namespace velmora::host
