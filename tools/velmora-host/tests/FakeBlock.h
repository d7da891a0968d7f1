// What the stand-in block records of each call it receives.
#pragma once

#include <cstdint>

struct TFakeCall {
  char Name[32];
  std::uint32_t Slot, HostWindow;  // the record's 32-bit fields at 5571 and 5579
  long double StepWidth, First;    // First: SimulateDLL2's first argument
  long double Inputs[3];           // decoded from the packed 10-byte values
};
