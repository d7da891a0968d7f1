// `velmora simulate`: the unit-step response of a transfer function with dead
// time, computed by the block's own model simulation.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace velmora {

// The most grid points a response may have: two single-precision lists of
// 400 MB each.
inline constexpr int kMaxPoints = 100'000'000;

struct TSimulateOptions {
  std::string Num, Den;  // coefficients from s^0 upwards, comma-separated
  std::string DeadTime = "0";
  int Points = 0;
  std::string Duration;
  std::optional<std::string> Out;
};

void AddSimulateOptions(CLI::App& command, TSimulateOptions& options);
// Prints or writes the response; returns the exit status.
int RunSimulate(const TSimulateOptions& options);

}  // namespace velmora
