// The command line's option parser on fuzzed argument lists (NUL-separated):
// it parses or refuses with CLI11's own error, nothing else; an accepted list
// names exactly one command, and every number option it accepted is a finite
// number in the C locale.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tools/velmora/VelmoraCommandLine.h"

namespace {

void CheckNumber(const std::optional<std::string>& text, const char* name) {
  long double value;
  if (text) FUZZ_CHECK(velmora::ParseFiniteNumber(*text, value), "%s took %s", name, text->c_str());
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments = {"velmora"};
  std::string current;
  for (size_t i = 0; i < size && arguments.size() < 24; ++i) {
    if (data[i] != 0) {
      current += static_cast<char>(data[i]);
      continue;
    }
    arguments.push_back(current);
    current.clear();
  }
  if (!current.empty()) arguments.push_back(current);
  std::vector<char*> argv;
  argv.reserve(arguments.size());
  for (std::string& argument : arguments) argv.push_back(argument.data());

  CLI::App app;
  velmora::TCommandLine line;
  velmora::AddCommands(app, line);
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError&) {
    return 0;
  }
  FUZZ_CHECK(app.get_subcommands().size() == 1, "%zu commands", app.get_subcommands().size());
  const velmora::TIdentifyOptions& options = line.Identify;
  if (options.Dt) FUZZ_CHECK(std::isfinite(*options.Dt), "--dt is not finite");
  CheckNumber(options.T1, "--t1");
  CheckNumber(options.T2, "--t2");
  CheckNumber(options.InOffset, "--in-offset");
  CheckNumber(options.OutOffset, "--out-offset");
  for (const std::string& name : options.Methods) FUZZ_CHECK(!name.empty(), "an empty method");
  if (options.Type)
    FUZZ_CHECK(*options.Type == "mit" || *options.Type == "ohne" || *options.Type == "unbekannt",
               "type %s", options.Type->c_str());
  return 0;
}
