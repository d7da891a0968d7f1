// velmora: the block's identification and model simulation from the command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

#include <CLI/CLI.hpp>
#include <QBuffer>
#include <QGuiApplication>

#include "components/OrbFamily.h"
#include "tools/velmora/VelmoraCommandLine.h"
#include "tools/velmora/VelmoraOutputFile.h"
#include "views/qt/VelmoraViewsQt.h"

namespace {

using velmora::TIdentifyOptions;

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

int Identify(const velmora::TCommandLine& line) {
  const std::string& file = line.File;
  const bool demo = line.Demo;
  const std::optional<std::string>& plots = line.Plots;
  const std::string name = demo ? std::string("demo") : file;
  const std::string demoText = demo ? velmora::DemoRecording() : std::string();
  TRecordingFile recording(demo ? std::string() : file);
  if (!demo && recording.Descriptor() < 0) {
    std::cerr << "velmora: cannot read " << file << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  try {
    const TIdentifyOptions& resolved = line.Identify;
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
    if (line.Json)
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
  velmora::TCommandLine line;
  velmora::AddCommands(app, line);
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
  if (*line.IdentifyCommand) return Identify(line);
  return velmora::RunSimulate(line.Simulate);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "velmora: out of memory\n";
    return 2;
  } catch (const std::system_error& e) {  // a resource the system refused, such as a thread
    std::cerr << "velmora: " << e.what() << "\n";
    return 2;
  }
}
