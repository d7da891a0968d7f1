// velmora: the block's identification and model simulation from the command line.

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

#include "compare/VelmoraBestModel.h"
#include "components/OrbConfig.h"
#include "components/OrbFamily.h"
#include "design/VelmoraControllerText.h"
#include "tools/velmora/VelmoraCommandLine.h"
#include "tools/velmora/VelmoraCompareReport.h"
#include "tools/velmora/VelmoraOutputFile.h"
#include "tools/velmora/VelmoraTuneReport.h"
#include "views/qt/VelmoraControllerPlot.h"
#include "views/qt/VelmoraViewsQt.h"

namespace {

using velmora::TIdentifyOptions;

// One image as dir/name.png into the set, which keeps a failure to write.
void AddPng(const QImage& image, const std::string& dir, const std::string& name,
            velmora::TOutputSet& files) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull())
    throw velmora::EOutputError("cannot draw the plot " + name + ": out of memory");
  if (!image.save(&buffer, "PNG")) throw velmora::EOutputError("cannot encode the plot " + name);
  files.Add(velmora::PathInFolder(dir, name + ".png"),
            std::string_view(png.constData(), png.size()));
}

// Qt's own handler of its messages, passed everything but one note.
QtMessageHandler qtMessages = nullptr;

// Qt's note on a system without a runtime folder, which an offscreen run does not need.
void QuietRuntimeFolderNote(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
  if (!message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
    qtMessages(type, context, message);
}

// The plots are drawn by the window's own routines, which need a GUI
// application; without a display it runs offscreen. All of them are written,
// or none: a plot that cannot be drawn or written throws EOutputError. With a
// comparison, its plot follows, and with the controllers theirs.
void WritePlotImages(velmora::TBlockState& state, const std::string& dir,
                     const std::optional<std::vector<velmora::TCompareRow>>& comparison,
                     const std::optional<velmora::TTuneResult>& tuned) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qtMessages = qInstallMessageHandler(QuietRuntimeFolderNote);
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  velmora::TPlotViews views(state);
  velmora::TOutputSet files;
  for (int n = 1; n <= 4; ++n)
    AddPng(velmora::RenderPlot(views, n, velmora::kPlotImageSize), dir,
           "PaintBox" + std::to_string(n), files);
  if (comparison)
    AddPng(velmora::RenderComparePlot(state, *comparison, velmora::kPlotImageSize), dir,
           "Vergleich", files);
  if (comparison && tuned) {
    const auto selected = velmora::DefaultSelection(tuned->Rows);
    AddPng(velmora::RenderControllerPlot(tuned->Rows, selected, velmora::kPlotImageSize), dir,
           "Regler", files);
  }
  if (!files.Commit()) throw velmora::EOutputError(files.Error());
}

// The output folders exist before any work starts, so that a folder that cannot
// be made costs no run.
void CreateFolder(const std::optional<std::string>& dir) {
  std::error_code error;
  if (dir && !dir->empty()) std::filesystem::create_directories(*dir, error);
  if (error)
    throw std::invalid_argument("cannot create the folder " + *dir + ": " + error.message());
}

// The refined models on the second recording of --validate, normalised with
// the same options; its own method commands run unseen.
std::vector<velmora::TValidation> ValidateOn(const std::string& file,
                                             const TIdentifyOptions& options,
                                             const velmora::TBlockState& state,
                                             const std::vector<velmora::TCompareRow>& rows,
                                             velmora::TBlockState& second) {
  velmora::TRecordingFile recording(file);
  if (recording.Descriptor() < 0)
    throw std::invalid_argument("cannot read " + file + ": " + std::strerror(errno));
  TIdentifyOptions quiet = options;
  quiet.CurvesDir.reset();
  velmora::TMessageCollector messages;
  try {
    velmora::RunIdentify(
        second,
        [&](velmora::IRecordingSink& sink) {
          velmora::ReadRecording(recording.Descriptor(), sink);
        },
        quiet, messages);
  } catch (const velmora::ERecordingError& e) {
    throw std::invalid_argument(file + ": " + e.what());
  }
  return velmora::Validate(state, rows, second);
}

int Identify(const velmora::TCommandLine& line) {
  const std::string& file = line.File;
  const bool demo = line.Demo;
  const std::optional<std::string>& plots = line.Plots;
  const std::string name = demo ? std::string("demo") : velmora::QuotedName(file);
  const std::string demoText = demo ? velmora::DemoRecording() : std::string();
  velmora::TRecordingFile recording(demo ? std::string() : file);
  if (!demo && recording.Descriptor() < 0) {
    std::cerr << "velmora: cannot read " << velmora::QuotedName(file) << ": "
              << std::strerror(errno) << "\n";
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
    std::optional<std::vector<velmora::TCompareRow>> comparison;
    if (line.Compare || line.Refine || line.Tune || line.Validate)
      comparison = velmora::CompareAll(state, line.Refine || line.Tune || line.Validate);
    velmora::TBlockState second;
    std::optional<std::vector<velmora::TValidation>> validation;
    if (line.Validate)
      validation = ValidateOn(*line.Validate, resolved, state, *comparison, second);
    std::optional<velmora::TTuneResult> tuned;
    if (line.Tune) {
      tuned = velmora::TuneBestModel(*comparison, state, line.TauC);
      if (!tuned->Model) messages.Entries.push_back({"tune", velmora::kNoTuneModelText});
    }
    if (plots) WritePlotImages(state, *plots, comparison, tuned);
    if (line.Json) {
      auto report = velmora::JsonReport(state, messages);
      if (comparison) velmora::AddComparisonJson(report, *comparison);
      if (tuned) velmora::AddControllerJson(report, *tuned);
      if (validation) velmora::AddValidationJson(report, *validation, *comparison);
      // Typed field texts need not be UTF-8: they are printed with U+FFFD.
      std::cout << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                << "\n";
    } else {
      std::cout << velmora::TextReport(state, messages, resolved);
      if (comparison)
        std::cout << "\n"
                  << velmora::ComparisonTable(*comparison)
                  << velmora::NotSettledNote(state, *comparison);
      if (tuned) std::cout << "\n" << velmora::ControllerTable(*tuned);
      if (validation) std::cout << "\n" << velmora::ValidationTable(*validation, *comparison);
    }
  } catch (const velmora::ERecordingError& e) {
    std::cerr << "velmora: " << name << ": " << e.what() << "\n";
    return 2;
  } catch (const std::invalid_argument& e) {
    std::cerr << "velmora: " << e.what() << "\n";
    return 2;
  } catch (const velmora::EOutputError& e) {
    std::cerr << "velmora: " << e.what() << "\n";
    return 2;
  }
  return 0;
}

// A report that did not reach standard output (a full disk, a closed
// descriptor) is a failure like any other.
int CheckStandardOutput(int status) {
  errno = 0;
  std::cout.flush();
  if (status != 0 || std::cout) return status;
  std::cerr << "velmora: cannot write the standard output"
            << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
  return 2;
}

// The family settings and the string library, as the block library loads them.
struct TFamilyModules {
  TFamilyModules() {
    orb::InitFamilyModules();
    if (orb::FamilySettingsCut())
      std::cerr << "velmora: " << velmora::QuotedName(orb::FamilySettingsPath())
                << ": only the first " << orb::kMaxSettingsBytes / 1024 << " KiB are read\n";
  }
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
  if (*line.IdentifyCommand) return CheckStandardOutput(Identify(line));
  return CheckStandardOutput(velmora::RunSimulate(line.Simulate));
}

}  // namespace

int main(int argc, char** argv) {
  velmora::KeepStandardDescriptors();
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
