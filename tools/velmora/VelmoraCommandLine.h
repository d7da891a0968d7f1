// The options of `velmora identify` and `velmora simulate`, parsed into one value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/velmora/VelmoraIdentify.h"
#include "tools/velmora/VelmoraSimulate.h"

namespace velmora {

struct TCommandLine {
  CLI::App* IdentifyCommand = nullptr;  // parsed when this subcommand was given
  std::string File;                     // the first of Files
  std::vector<std::string> Files;       // several: one JSON object per line
  std::optional<std::string> Summary;   // the audit table of every file, as CSV
  bool Demo = false, Json = false;
  TIdentifyOptions Identify;
  std::optional<std::string> Plots;
  // After the method commands: every method at once, ranked, with Refine refined.
  bool Compare = false, Refine = false;
  // After the comparison, which it implies with its refinement: the controllers
  // of every tuning rule, with SIMC's tc when given.
  bool Tune = false;
  std::optional<double> TauC;
  // A second recording the refined models are validated on; implies the
  // comparison with its refinement.
  std::optional<std::string> Validate;
  TSimulateOptions Simulate;
};

// Adds both subcommands to the application; parsing fills the value.
void AddCommands(CLI::App& app, TCommandLine& line);

// The options of real logs, read before the run like FILE.
void AddLogOptions(CLI::App& identify, TCommandLine& line);

// --measured: the offsets and the window found, smoothing on unless --smooth
// says otherwise, every method compared and refined.
void ApplyMeasured(TCommandLine& line, bool smoothGiven);

// A number as the options take it: the C locale, the whole text, finite.
bool ParseFiniteNumber(const std::string& text, long double& value);

// The value of --smooth: "off", "auto" or a width of at least 1 sample.
// Returns false for anything else.
bool ParseSmoothing(const std::string& text, std::optional<int32_t>& smooth);

}  // namespace velmora
