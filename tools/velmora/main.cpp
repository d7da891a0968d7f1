// velmora: the block's identification and model simulation from the command line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <QGuiApplication>

#include "design/VelmoraControllerText.h"
#include "tools/velmora/VelmoraCompareReport.h"
#include "tools/velmora/VelmoraIdentify.h"
#include "tools/velmora/VelmoraSimulate.h"
#include "tools/velmora/VelmoraTuneReport.h"
#include "views/qt/VelmoraControllerPlot.h"
#include "views/qt/VelmoraViewsQt.h"

namespace {

using velmora::TIdentifyOptions;

// Runs after the method commands: every method at once, optionally refined.
struct TCompareFlags {
  bool Compare = false, Refine = false;
};

// Runs after the comparison, which it implies with its refinement.
struct TTuneFlags {
  bool Tune = false;
  std::optional<std::string> TauC;
};

// CLI11 reads numbers with the C++ streams; values are checked with our parser instead.
CLI::Validator NumberText() {
  return CLI::Validator(
      [](std::string& text) {
        long double value;
        return velmora::ParseNumber(text, value) ? std::string() : "not a number: " + text;
      },
      "NUMBER");
}

// The plots are drawn by the window's own routines, which need a GUI
// application; without a display it runs offscreen.
void WritePlotImages(velmora::TBlockState& state, const std::string& dir,
                     const std::optional<std::vector<velmora::TCompareRow>>& comparison,
                     const std::optional<velmora::TTuneResult>& tuned,
                     velmora::TMessageCollector& messages) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  std::string error;
  if (!velmora::WritePlots(state, dir, error) ||
      (comparison && !velmora::WriteComparePlot(state, *comparison, dir, error)) ||
      (tuned && !velmora::WriteControllerPlot(tuned->Rows, velmora::DefaultSelection(tuned->Rows),
                                              dir, error)))
    messages.Entries.push_back({"plots", error});
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

velmora::TTuneResult TuneBest(const std::vector<velmora::TCompareRow>& comparison,
                              velmora::TBlockState& state, const TTuneFlags& tune,
                              velmora::TMessageCollector& messages) {
  std::optional<double> tauC;
  if (tune.TauC) {
    long double value;
    velmora::ParseNumber(*tune.TauC, value);
    tauC = static_cast<double>(value);
  }
  auto tuned = velmora::TuneBestModel(comparison, state, tauC);
  if (!tuned.Model) messages.Entries.push_back({"tune", velmora::kNoTuneModelText});
  return tuned;
}

int Identify(const std::string& file, bool demo, const TIdentifyOptions& options,
             const std::optional<std::string>& dtText, const std::optional<std::string>& plots,
             bool json, const TCompareFlags& compare, const TTuneFlags& tune) {
  std::string text;
  if (demo) {
    text = velmora::DemoRecording();
  } else if (!ReadFile(file, text)) {
    std::cerr << "velmora: cannot read " << file << "\n";
    return 2;
  }
  try {
    TIdentifyOptions resolved = options;
    if (dtText) {
      long double dt;
      velmora::ParseNumber(*dtText, dt);
      resolved.Dt = dt;
    }
    const auto rows = velmora::ParseRecording(text);
    velmora::TBlockState state;
    velmora::TMessageCollector messages;
    velmora::RunIdentify(state, rows, resolved, messages);
    std::optional<std::vector<velmora::TCompareRow>> comparison;
    if (compare.Compare || compare.Refine || tune.Tune)
      comparison = velmora::CompareAll(state, compare.Refine || tune.Tune);
    std::optional<velmora::TTuneResult> tuned;
    if (tune.Tune) tuned = TuneBest(*comparison, state, tune, messages);
    if (plots) WritePlotImages(state, *plots, comparison, tuned, messages);
    if (json) {
      auto report = velmora::JsonReport(state, messages);
      if (comparison) velmora::AddComparisonJson(report, *comparison);
      if (tuned) velmora::AddControllerJson(report, *tuned);
      // Typed field texts need not be UTF-8: they are printed with U+FFFD.
      std::cout << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                << "\n";
    } else {
      std::cout << velmora::TextReport(state, messages, resolved);
      if (comparison) std::cout << "\n" << velmora::ComparisonTable(*comparison);
      if (tuned) std::cout << "\n" << velmora::ControllerTable(*tuned);
    }
  } catch (const velmora::ERecordingError& e) {
    std::cerr << "velmora: " << (demo ? std::string("demo") : file) << ": " << e.what() << "\n";
    return 2;
  } catch (const std::invalid_argument& e) {
    std::cerr << "velmora: " << e.what() << "\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Velmora: plant identification from recorded step responses"};
  app.require_subcommand(1);

  auto* identify = app.add_subcommand("identify", "identify a recorded step response");
  std::string file;
  bool demo = false, json = false;
  TIdentifyOptions options;
  std::optional<std::string> dt, methods, plots;
  identify->add_option("FILE", file, "recording: time, input, output[, enable] per row");
  identify->add_flag("--demo", demo, "use the built-in demo recording instead of FILE");
  identify->add_option("--dt", dt, "step width (default: time[1] - time[0])")->check(NumberText());
  identify->add_flag("--enable", options.Enable, "record only while the enable column is > 2.5");
  identify->add_option("--t1", options.T1, "start of the time window")->check(NumberText());
  identify->add_option("--t2", options.T2, "end of the time window")->check(NumberText());
  identify->add_option("--in-offset", options.InOffset, "input offset")->check(NumberText());
  identify->add_option("--out-offset", options.OutOffset, "output offset")->check(NumberText());
  identify->add_flag("--integral", options.Integral,
                     "replace the output by its difference quotient");
  identify->add_option("--type", options.Type, "plant type by hand")
      ->check(CLI::IsMember({"mit", "ohne", "unbekannt"}));
  identify->add_option("--gain-in", options.GainIn, "text typed into InEdit");
  identify->add_option("--gain-out", options.GainOut, "text typed into OutEdit");
  identify->add_option("--methods", methods, "comma-separated method names");
  identify->add_flag("--json", json, "print one JSON object");
  identify->add_option("--curves", options.CurvesDir, "write the curves as .sim files here");
  identify->add_option("--plots", plots, "write the four plots as PNG files here");
  TCompareFlags compare;
  identify->add_flag("--compare", compare.Compare, "run every method and rank the models");
  identify->add_flag("--refine", compare.Refine,
                     "with --compare, refine each model by least squares");
  TTuneFlags tune;
  auto* tuneFlag = identify->add_flag(
      "--tune", tune.Tune, "with --compare --refine, tune controllers on the best model");
  identify->add_option("--tau-c", tune.TauC, "SIMC's closed-loop time constant (default: L)")
      ->check(NumberText())
      ->needs(tuneFlag);
  identify->callback([&] {
    if (!demo && file.empty()) throw CLI::RequiredError("FILE");
    if (methods) {
      std::stringstream list(*methods);
      for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) options.Methods.push_back(name);
    }
  });

  velmora::TSimulateOptions simulate;
  auto* simulateCommand =
      app.add_subcommand("simulate", "unit-step response of a transfer function");
  velmora::AddSimulateOptions(*simulateCommand, simulate);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (*identify) return Identify(file, demo, options, dt, plots, json, compare, tune);
  return velmora::RunSimulate(simulate);
}
