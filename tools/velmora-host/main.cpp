// velmora-host: loads the block library, places one block, drives it with a
// simulated plant or a replayed measurement, and shows its window.
#include <CLI/CLI.hpp>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

#include "BlockModule.h"
#include "HostSession.h"
#include "HostWindow.h"
#include "Scenario.h"
#include "plot/qt/OrbOffscreen.h"
#include "plot/qt/OrbPlainStyle.h"
#include "tools/velmora/VelmoraOutputFile.h"

using namespace velmora::host;

namespace {
// The demo: a third-order lag with dead time answering a unit step from a working point.
constexpr const char* kDemoPlant = "K=1.5,T=2,1,0.5,Tt=1";

struct TOptions {
  std::string Library = DefaultLibraryPath();
  bool Demo = false, Headless = false;
  std::string Plant, Replay, Save, Load, WriteData, EnablePattern;
  std::vector<std::string> Steps;
  std::optional<long double> InOffset, OutOffset, Noise, Dt, Duration, EnableFrom;
  std::optional<std::uint64_t> Seed;
};

void AddOptions(CLI::App& app, TOptions& o) {
  app.add_option("--library", o.Library, "path of the block library")->capture_default_str();
  auto* demo = app.add_flag("--demo", o.Demo, "built-in demo plant " + std::string(kDemoPlant));
  auto* plant = app.add_option("--plant", o.Plant, "plant, e.g. \"K=2,T=1,1.5,2,Tt=0.5\"");
  auto* replay = app.add_option("--replay", o.Replay,
                                "recording to replay: time, input, output[, enable] per row");
  std::vector<CLI::Option*> plantOnly = {
      app.add_option("--step", o.Steps, "step HEIGHT@TIME, may be repeated"),
      app.add_option("--in-offset", o.InOffset, "working point of the input"),
      app.add_option("--out-offset", o.OutOffset, "working point of the output"),
      app.add_option("--noise", o.Noise, "standard deviation of the measurement noise"),
      app.add_option("--seed", o.Seed, "seed of the noise"),
      app.add_option("--duration", o.Duration, "duration in s"),
      app.add_option("--enable-from", o.EnableFrom, "enable input high from this time on"),
      app.add_option("--enable-pattern", o.EnablePattern,
                     "enable per step, 1 high 0 low, repeated")};
  plantOnly[6]->excludes(plantOnly[7]);
  for (CLI::Option* option : plantOnly) option->excludes(replay);
  app.add_option("--dt", o.Dt, "step width in s");
  demo->excludes(plant)->excludes(replay);
  plant->excludes(replay);
  app.add_option("--save", o.Save, "write the system file after the run and read it back");
  app.add_option("--load", o.Load, "load the system file before the run");
  app.add_option("--write-data", o.WriteData, "write the values driven as a recording");
  app.add_flag("--headless", o.Headless, "run without windows and end after the run");
}

// The demo's values, or a plain step test; given options override either.
TScenario MakeScenario(const TOptions& o) {
  const bool demo = o.Plant.empty();
  TScenario s;
  s.Plant = ParsePlant(demo ? kDemoPlant : o.Plant);
  s.InOffset = o.InOffset.value_or(demo ? 2 : 0);
  s.OutOffset = o.OutOffset.value_or(demo ? 1 : 0);
  s.NoiseSigma = o.Noise.value_or(demo ? 0.002L : 0);
  s.Seed = o.Seed.value_or(1);
  s.StepWidth = o.Dt.value_or(demo ? 0.05L : 0.01L);
  s.Duration = o.Duration.value_or(demo ? 30 : 20);
  s.EnableFrom = o.EnableFrom;
  s.EnablePattern = o.EnablePattern;
  for (const std::string& step : o.Steps) s.Steps.push_back(ParseStep(step));
  if (o.Steps.empty()) s.Steps.push_back({1, 1});
  CheckScenario(s);
  return s;
}

std::string Describe(const TOptions& o) {
  if (!o.Replay.empty()) return "Messdatei " + o.Replay;
  std::string text = "Strecke " + (o.Plant.empty() ? std::string(kDemoPlant) : o.Plant);
  for (const std::string& step : o.Steps.empty() ? std::vector<std::string>{"1@1"} : o.Steps)
    text += ", Sprung " + step;
  return text;
}

THostSession::TSourceFactory MakeFactory(const TOptions& o) {
  if (!o.Replay.empty()) {
    auto rows = std::make_shared<std::vector<TSample>>(ReadMeasurementFile(o.Replay));
    const std::optional<long double> dt = o.Dt;
    return [rows, dt] { return std::make_unique<TReplaySource>(*rows, dt); };
  }
  const TScenario scenario = MakeScenario(o);
  return [scenario] { return std::make_unique<TScenarioSource>(scenario); };
}

// Runs once, optionally writing what was fed (by the command line's policy: a
// file replaced only once complete); prints what the host knows.
std::uint64_t RunAndReport(THostSession& session, const TOptions& o) {
  velmora::TOutputFile data;
  std::string chunk;
  bool written = true;
  if (!o.WriteData.empty()) {
    if (!data.Open(o.WriteData))
      throw EPlantError(o.WriteData + ": die Datei kann nicht angelegt werden");
    chunk = "# time input output enable\n";
  }
  const std::uint64_t steps = session.Run([&](const TSample& s) {
    if (o.WriteData.empty()) return;
    chunk += FormatSample(s) + '\n';
    if (chunk.size() >= (1 << 16)) {
      written = written && data.Write(chunk);
      chunk.clear();
    }
  });
  std::cout << "Lauf: " << steps << " Schritte an den Block gegeben" << std::endl;
  if (!o.WriteData.empty() && !(written && data.Write(chunk) && data.Commit()))
    throw EPlantError(o.WriteData + ": die Datei konnte nicht geschrieben werden");
  return steps;
}

// A result on standard output, a failure on standard error.
bool Report(const TSystemFileResult& result) {
  if (result.Ok)
    std::cout << result.Message << std::endl;
  else
    std::cerr << "velmora-host: " << result.Message << std::endl;
  return result.Ok;
}

int Host(int argc, char** argv, const TOptions& o) {
  const auto factory = MakeFactory(o);
  TBlockModule module(o.Library);
  const TBlockDescription block = DescribeBlock(module.Exports());
  std::cout << "Block \"" << block.Name << "\" aus " << module.Path() << ", " << block.Inputs
            << " Eingänge (" << block.InputChars << ")\n"
            << Describe(o) << '\n';
  if (block.Inputs != 3 || !block.CanSimulate)
    throw EBlockModuleError(o.Library +
                            ": der Block hat nicht drei Eingänge oder rechnet nicht mit");

  // The block uses the host's application object when there is one.
  std::unique_ptr<QApplication> application;
  std::unique_ptr<THostWindow> window;
  std::uint32_t windowId = 0;
  if (!o.Headless) {
    application = std::make_unique<QApplication>(argc, argv);
    orb::UsePlainStyle();
    window = std::make_unique<THostWindow>(QString::fromStdString(Describe(o)));
    window->show();
    windowId = static_cast<std::uint32_t>(window->winId());
  }
  bool ok = true;
  {
    THostSession session(module.Exports(), windowId, factory);
    if (!o.Load.empty()) ok = Report(session.Load(o.Load)) && ok;
    const std::uint64_t steps = RunAndReport(session, o);
    if (!o.Save.empty()) ok = Report(session.SaveAndVerify(o.Save)) && ok;
    if (window) {
      window->Attach(&session);
      window->ShowMessage(QStringLiteral("%1 Schritte gerechnet.").arg(steps));
      session.Show();
      window->MoveBesideOtherWindows();
      application->exec();
      window->Attach(nullptr);
    }
  }
  window.reset();
  application.reset();
  return ok ? 0 : 2;
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"velmora-host: loads Velmora.so, places one block and drives it with a plant"};
  TOptions options;
  AddOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  if (platform == "offscreen") options.Headless = true;
  if (!options.Headless && orb::OffscreenWithoutDisplay()) {
    std::cout << "Keine Anzeige gefunden: der Lauf wird ohne Fenster gerechnet." << std::endl;
    options.Headless = true;
  }
  // Without a window the block still makes its own application object: keep it off screen.
  if (options.Headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  velmora::RemoveTemporariesOnSignals();
  try {
    return Host(argc, argv, options);
  } catch (const std::bad_alloc&) {
    std::cerr << "velmora-host: out of memory\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "velmora-host: " << e.what() << '\n';
    return 2;
  }
}
