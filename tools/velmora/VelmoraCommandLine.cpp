#include "tools/velmora/VelmoraCommandLine.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace velmora {

namespace {
// CLI11 reads numbers with the C++ streams; values are checked with our parser instead.
CLI::Validator NumberText() {
  return CLI::Validator(
      [](std::string& text) {
        long double value;
        return ParseFiniteNumber(text, value) ? std::string() : "not a finite number: " + text;
      },
      "NUMBER");
}

// A text typed into a field: anything, but not a number the field cannot hold.
CLI::Validator FieldText() {
  return CLI::Validator(
      [](std::string& text) {
        long double value;
        return ParseNumber(text, value) && !std::isfinite(value) ? "not a finite number: " + text
                                                                 : std::string();
      },
      "TEXT");
}

// A time constant: 0 or more, within double precision.
CLI::Validator Seconds() {
  return CLI::Validator(
      [](std::string& text) {
        long double value;
        return ParseFiniteNumber(text, value) && value >= 0 &&
                       std::isfinite(static_cast<double>(value))
                   ? std::string()
                   : "not a time of 0 s or more: " + text;
      },
      "SECONDS");
}
}  // namespace

// --columns, --decimal-comma, --offsets, --window, --measured and --summary.
void AddLogOptions(CLI::App& identify, TCommandLine& line) {
  TIdentifyOptions& options = line.Identify;
  identify
      .add_option_function<std::string>(
          "--columns",
          [&options](const std::string& text) {
            options.Columns.clear();
            std::stringstream list(text);
            for (std::string entry; std::getline(list, entry, ',');)
              options.Columns.push_back(entry);
            // An enable column is chosen to gate the samples, as --enable does.
            if (options.Columns.size() == 4) options.Enable = true;
          },
          "TIME,INPUT,OUTPUT[,ENABLE]: the columns by header name or 1-based number; an ENABLE "
          "column gates the samples as --enable")
      ->check(CLI::Validator(
          [](std::string& text) {
            size_t entries = 1;
            for (const char c : text) entries += c == ',';
            const bool empty = text.empty() || text.front() == ',' || text.back() == ',' ||
                               text.find(",,") != std::string::npos;
            return (entries == 3 || entries == 4) && !empty
                       ? std::string()
                       : "three or four columns TIME,INPUT,OUTPUT[,ENABLE]: " + text;
          },
          "TIME,INPUT,OUTPUT[,ENABLE]"));
  identify.add_flag("--decimal-comma", options.DecimalComma,
                    "read the file as a German export: ';' between fields, ',' as decimal mark");
  const auto autoOnly = CLI::IsMember({"auto"});
  identify
      .add_option_function<std::string>(
          "--offsets", [&options](const std::string&) { options.OffsetsAuto = true; },
          "auto: the offsets are the means before the step")
      ->check(autoOnly);
  identify
      .add_option_function<std::string>(
          "--window", [&options](const std::string&) { options.WindowAuto = true; },
          "auto: the window from the step to where the input changes again")
      ->check(autoOnly);
  identify.add_flag("--measured", options.Measured,
                    "a measured log: --offsets auto --window auto --smooth auto --compare "
                    "--refine, in measured mode (an unsettled response is self-regulating, a "
                    "falling one is mirrored)");
  identify.add_option("--summary", line.Summary,
                      "write one row per file (type, gain, best model, FQS, hints) as CSV here");
}

void ApplyMeasured(TCommandLine& line, bool smoothGiven) {
  line.Identify.OffsetsAuto = line.Identify.WindowAuto = true;
  if (!smoothGiven) line.Identify.Smooth = kAutoWidth;
  line.Compare = line.Refine = true;
}

bool ParseFiniteNumber(const std::string& text, long double& value) {
  return ParseNumber(text, value) && std::isfinite(value);
}

bool ParseSmoothing(const std::string& text, std::optional<int32_t>& smooth) {
  if (text == "off") {
    smooth.reset();
    return true;
  }
  if (text == "auto") {
    smooth = kAutoWidth;
    return true;
  }
  int32_t width = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
  if (error != std::errc() || end != text.data() + text.size() || width < 1) return false;
  smooth = width;
  return true;
}

void AddCommands(CLI::App& app, TCommandLine& line) {
  app.require_subcommand(1);
  auto* identify = line.IdentifyCommand =
      app.add_subcommand("identify", "identify a recorded step response");
  TIdentifyOptions& options = line.Identify;
  identify->add_option("FILE", line.Files,
                       "recordings: time, input, output[, enable] per row; several give one "
                       "JSON object per line");
  identify->add_flag("--demo", line.Demo, "use the built-in demo recording instead of FILE");
  identify
      ->add_option_function<std::string>(
          "--dt",
          [&options](const std::string& text) {
            long double dt = 0;
            ParseFiniteNumber(text, dt);
            options.Dt = dt;
          },
          "step width (default: time[1] - time[0])")
      ->check(NumberText());
  identify->add_flag("--enable", options.Enable, "record only while the enable column is > 2.5");
  identify->add_option("--t1", options.T1, "start of the time window")->check(NumberText());
  identify->add_option("--t2", options.T2, "end of the time window")->check(NumberText());
  identify->add_option("--in-offset", options.InOffset, "input offset")->check(NumberText());
  identify->add_option("--out-offset", options.OutOffset, "output offset")->check(NumberText());
  identify->add_flag("--integral", options.Integral,
                     "replace the output by its difference quotient");
  identify->add_option("--type", options.Type, "plant type by hand")
      ->check(CLI::IsMember({"mit", "ohne", "unbekannt"}));
  identify->add_option("--gain-in", options.GainIn, "text typed into InEdit")->check(FieldText());
  identify->add_option("--gain-out", options.GainOut, "text typed into OutEdit")
      ->check(FieldText());
  identify->add_option_function<std::string>(
      "--methods",
      [&options](const std::string& text) {
        std::stringstream list(text);
        for (std::string name; std::getline(list, name, ',');)
          if (!name.empty()) options.Methods.push_back(name);
      },
      "comma-separated method names");
  identify->add_flag("--json", line.Json, "print one JSON object");
  identify->add_option("--curves", options.CurvesDir, "write the curves as .sim files here");
  identify->add_option("--plots", line.Plots, "write the four plots as PNG files here");
  identify
      ->add_option_function<std::string>(
          "--smooth", [&options](const std::string& text) { ParseSmoothing(text, options.Smooth); },
          "smooth the normalised output: auto, off or a width in samples (default off)")
      ->check(CLI::Validator(
          [](std::string& text) {
            std::optional<int32_t> smooth;
            return ParseSmoothing(text, smooth) ? std::string()
                                                : "auto, off or a width >= 1: " + text;
          },
          "auto|off|WIDTH"));
  identify->add_flag("--compare", line.Compare, "run every method and rank the models");
  identify->add_flag("--refine", line.Refine, "with --compare, refine each model by least squares");
  auto* tune = identify->add_flag("--tune", line.Tune,
                                  "with --compare --refine, tune controllers on the best model");
  identify
      ->add_option_function<std::string>(
          "--tau-c",
          [&line](const std::string& text) {
            long double tauC = 0;
            ParseFiniteNumber(text, tauC);
            line.TauC = static_cast<double>(tauC);
          },
          "SIMC's closed-loop time constant (default: L)")
      ->check(Seconds())
      ->needs(tune);
  identify->add_option("--validate", line.Validate,
                       "validate the refined models on this second recording");
  AddLogOptions(*identify, line);
  identify->callback([&line, identify] {
    if (!line.Demo && line.Files.empty()) throw CLI::RequiredError("FILE");
    if (line.Demo && !line.Files.empty()) throw CLI::ExcludesError("--demo", "FILE");
    if (!line.Files.empty()) line.File = line.Files.front();
    if (line.Identify.Measured) ApplyMeasured(line, identify->count("--smooth") > 0);
  });

  auto* simulate = app.add_subcommand("simulate", "unit-step response of a transfer function");
  AddSimulateOptions(*simulate, line.Simulate);
}

}  // namespace velmora
