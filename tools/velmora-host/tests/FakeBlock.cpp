// A stand-in block library with the seventeen exports of the real one. It
// records every call, so a test can check what the host passes and in which
// order. FAKE_WITHOUT_EXPORT leaves one export out.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FakeBlock.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::vector<TFakeCall> calls;
std::string lines;  // the last section read, lines joined with '|'

constexpr std::size_t kSlot = 5571, kHostWindow = 5579;
constexpr std::uint32_t kHandle = 0x5EC0FFEE;

std::uint32_t Read32(const void* record, std::size_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, static_cast<const char*>(record) + offset, 4);
  return v;
}

long double Extended(const void* inputs, int index) {
  long double v = 0;
  std::memcpy(&v, static_cast<const char*>(inputs) + 10 * index, 10);
  return v;
}

void Log(const char* name, const void* block, long double dt = 0, const void* inputs = nullptr,
         long double first = 0) {
  TFakeCall call{};
  std::strncpy(call.Name, name, sizeof call.Name - 1);
  if (block) call.Slot = Read32(block, kSlot), call.HostWindow = Read32(block, kHostWindow);
  call.StepWidth = dt;
  call.First = first;
  if (inputs)
    for (int i = 0; i < 3; ++i) call.Inputs[i] = Extended(inputs, i);
  calls.push_back(call);
}
}  // namespace

FAKE_EXPORT std::size_t FakeCallCount() {
  return calls.size();
}
FAKE_EXPORT const TFakeCall* FakeCalls() {
  return calls.data();
}
FAKE_EXPORT const char* FakeLinesRead() {
  return lines.c_str();
}
FAKE_EXPORT void FakeReset() {
  calls.clear(), lines.clear();
}

FAKE_EXPORT void InitUserDLL(void* block) {
  Log("InitUserDLL", block);
  std::memcpy(static_cast<char*>(block) + kSlot, &kHandle, 4);
}
FAKE_EXPORT void DisposeUserDLL(void* block) {
  Log("DisposeUserDLL", block);
}
FAKE_EXPORT int32_t ShowWindowDLL(void* block) {
  return Log("ShowWindowDLL", block), 1;
}
FAKE_EXPORT int32_t HideWindowDLL(void* block) {
  return Log("HideWindowDLL", block), 1;
}
FAKE_EXPORT const char* GetDLLName() {
  return "Fake";
}
FAKE_EXPORT void GetNumberOfInputsOutputs(void* io) {
  auto* bytes = static_cast<char*>(io);
  bytes[0] = 3, bytes[1] = 0;
  std::strcpy(bytes + 2, "Eingangssignal");
  std::strcpy(bytes + 43, "Ausgangssignal");
  std::strcpy(bytes + 84, "Enable-Eingang");
}
FAKE_EXPORT void GetParameterStruct(void*) {}
FAKE_EXPORT void GetDialogEnableStruct(void*, int32_t) {}
FAKE_EXPORT int32_t CanSimulateDLL(int32_t) {
  return 1;
}
FAKE_EXPORT void InitSimulationDLL2(long double dt, void* block, const void* inputs, void*) {
  Log("InitSimulationDLL2", block, dt, inputs);
}
FAKE_EXPORT void SimulateDLL2(long double first, long double dt, void* block, const void* inputs,
                              void*) {
  Log("SimulateDLL2", block, dt, inputs, first);
}
FAKE_EXPORT void EndSimulationDLL2(void* block) {
  Log("EndSimulationDLL2", block);
}

// Twelve lines, each a number and CR LF, one write per line.
FAKE_EXPORT void WriteToFile(uint32_t handle, void* block) {
  Log("WriteToFile", block);
  for (int i = 1; i <= 12; ++i) {
    const std::string line = std::to_string(i == 1 ? 20 : i * 11 - 100) + "\r\n";
    if (::write(handle & 0xFFFF, line.data(), line.size()) < 0) return;
  }
}

// Reads exactly twelve CR LF lines, byte by byte.
FAKE_EXPORT void ReadFromFile(uint32_t handle, void* block) {
  Log("ReadFromFile", block);
  lines.clear();
  for (int i = 0; i < 12; ++i) {
    std::string line;
    char c = 0;
    while (::read(handle & 0xFFFF, &c, 1) == 1) {
      line += c;
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) break;
    }
    if (line.size() >= 2) line.resize(line.size() - 2);
    lines += (i ? "|" : "") + line;
  }
}
FAKE_EXPORT int32_t NumberOfLinesInSystemFile() {
  return 0;
}
FAKE_EXPORT const char* SetInputChar() {
  return "IOE";
}
#ifndef FAKE_WITHOUT_EXPORT
FAKE_EXPORT void IsUserDLL32() {}
#endif
