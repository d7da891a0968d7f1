// The options of `velmora identify` and `velmora simulate`, parsed into one value.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/velmora/VelmoraIdentify.h"
#include "tools/velmora/VelmoraSimulate.h"

namespace velmora {

struct TCommandLine {
  CLI::App* IdentifyCommand = nullptr;  // parsed when this subcommand was given
  std::string File;
  bool Demo = false, Json = false;
  TIdentifyOptions Identify;
  std::optional<std::string> Plots;
  TSimulateOptions Simulate;
};

// Adds both subcommands to the application; parsing fills the value.
void AddCommands(CLI::App& app, TCommandLine& line);

// A number as the options take it: the C locale, the whole text, finite.
bool ParseFiniteNumber(const std::string& text, long double& value);

}  // namespace velmora
