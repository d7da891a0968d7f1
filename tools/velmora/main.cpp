// velmora: the block's identification and model simulation from the command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <sstream>

#include <CLI/CLI.hpp>
#include <QBuffer>
#include <QGuiApplication>

#include "components/OrbFamily.h"
#include "tools/velmora/VelmoraIdentify.h"
#include "tools/velmora/VelmoraOutputFile.h"
#include "tools/velmora/VelmoraSimulate.h"
#include "views/qt/VelmoraViewsQt.h"

namespace {

using velmora::TIdentifyOptions;

// CLI11 reads numbers with the C++ streams; values are checked with our parser
// instead, and only finite ones are taken.
CLI::Validator NumberText() {
  return CLI::Validator(
      [](std::string& text) {
        long double value;
        return velmora::ParseNumber(text, value) && std::isfinite(value)
                   ? std::string()
                   : "not a finite number: " + text;
      },
      "NUMBER");
}

// The plots are drawn by the window's own routines, which need a GUI
// application; without a display it runs offscreen. Returns the error of the
// first image that could not be written.
std::string WritePlotImages(velmora::TBlockState& state, const std::string& dir) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  velmora::TPlotViews views(state);
  for (int n = 1; n <= 4; ++n) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    std::string error;
    if (!velmora::RenderPlot(views, n, velmora::kPlotImageSize).save(&buffer, "PNG"))
      error = "cannot encode plot " + std::to_string(n);
    else
      velmora::WriteOutputFile(velmora::PathInFolder(dir, "PaintBox" + std::to_string(n) + ".png"),
                               std::string_view(png.constData(), png.size()), error);
    if (!error.empty()) return error;
  }
  return "";
}

// The output folders exist before any work starts, so that a folder that cannot
// be made costs no run.
void CreateFolder(const std::optional<std::string>& dir) {
  std::error_code error;
  if (dir && !dir->empty()) std::filesystem::create_directories(*dir, error);
  if (error)
    throw std::invalid_argument("cannot create the folder " + *dir + ": " + error.message());
}

// An open recording file, closed again at the end.
class TRecordingFile {
 public:
  explicit TRecordingFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TRecordingFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Descriptor() const { return fd_; }

 private:
  int fd_;
};

int Identify(const std::string& file, bool demo, const TIdentifyOptions& options,
             const std::optional<std::string>& dtText, const std::optional<std::string>& plots,
             bool json) {
  const std::string name = demo ? std::string("demo") : file;
  const std::string demoText = demo ? velmora::DemoRecording() : std::string();
  TRecordingFile recording(demo ? std::string() : file);
  if (!demo && recording.Descriptor() < 0) {
    std::cerr << "velmora: cannot read " << file << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  try {
    TIdentifyOptions resolved = options;
    if (dtText) {
      long double dt;
      velmora::ParseNumber(*dtText, dt);
      resolved.Dt = dt;
    }
    CreateFolder(resolved.CurvesDir);
    CreateFolder(plots);
    velmora::TBlockState state;
    velmora::TMessageCollector messages;
    velmora::RunIdentify(
        state,
        [&](velmora::IRecordingSink& sink) {
          if (demo)
            velmora::ReadRecording(demoText, sink);
          else
            velmora::ReadRecording(recording.Descriptor(), sink);
        },
        resolved, messages);
    const std::string plotError = plots ? WritePlotImages(state, *plots) : "";
    if (json)
      // Typed field texts need not be UTF-8: they are printed with U+FFFD.
      std::cout << velmora::JsonReport(state, messages)
                       .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                << "\n";
    else
      std::cout << velmora::TextReport(state, messages, resolved);
    if (!plotError.empty()) {
      std::cerr << "velmora: " << plotError << "\n";
      return 2;
    }
  } catch (const velmora::ERecordingError& e) {
    std::cerr << "velmora: " << name << ": " << e.what() << "\n";
    return 2;
  } catch (const std::invalid_argument& e) {
    std::cerr << "velmora: " << e.what() << "\n";
    return 2;
  }
  return 0;
}

// The family settings and the string library, as the block library loads them.
struct TFamilyModules {
  TFamilyModules() { orb::InitFamilyModules(); }
  ~TFamilyModules() { orb::DoneFamilyModules(); }
};

int Main(int argc, char** argv) {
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
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    std::cerr << "velmora: " << e.what() << "\n";  // one line, without CLI11's hint
    return 2;
  }
  const TFamilyModules family;
  velmora::RemoveTemporariesOnSignals();
  if (*identify) return Identify(file, demo, options, dt, plots, json);
  return velmora::RunSimulate(simulate);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "velmora: out of memory\n";
    return 2;
  }
}
