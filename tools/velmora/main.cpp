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

#include "components/OrbFamily.h"
#include "design/VelmoraControllerText.h"
#include "tools/velmora/VelmoraCommandLine.h"
#include "tools/velmora/VelmoraCompareReport.h"
#include "tools/velmora/VelmoraOutputFile.h"
#include "tools/velmora/VelmoraRecordingLog.h"
#include "tools/velmora/VelmoraTuneReport.h"
#include "views/qt/VelmoraControllerPlot.h"
#include "views/qt/VelmoraViewsQt.h"

namespace {

using velmora::TIdentifyOptions;

// One image as dir/name.png under the command line's write policy; the error, or "".
std::string WritePng(const QImage& image, const std::string& dir, const std::string& name,
                     const std::string& plot) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  std::string error;
  if (!image.save(&buffer, "PNG"))
    error = "cannot encode plot " + plot;
  else
    velmora::WriteOutputFile(velmora::PathInFolder(dir, name + ".png"),
                             std::string_view(png.constData(), png.size()), error);
  return error;
}

// The plots are drawn by the window's own routines, which need a GUI
// application; without a display it runs offscreen. Returns the error of the
// first image that could not be written. With a comparison, its plot follows,
// and with the controllers theirs.
std::string WritePlotImages(velmora::TBlockState& state, const std::string& dir,
                            const std::optional<std::vector<velmora::TCompareRow>>& comparison,
                            const std::optional<velmora::TTuneResult>& tuned) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  velmora::TPlotViews views(state);
  for (int n = 1; n <= 4; ++n) {
    const std::string error = WritePng(velmora::RenderPlot(views, n, velmora::kPlotImageSize), dir,
                                       "PaintBox" + std::to_string(n), std::to_string(n));
    if (!error.empty()) return error;
  }
  if (!comparison) return "";
  const std::string error =
      WritePng(velmora::RenderComparePlot(state, *comparison, velmora::kPlotImageSize), dir,
               "Vergleich", "Vergleich");
  if (!error.empty() || !tuned) return error;
  const auto selected = velmora::DefaultSelection(tuned->Rows);
  return WritePng(velmora::RenderControllerPlot(tuned->Rows, selected, velmora::kPlotImageSize),
                  dir, "Regler", "Regler");
}

// The output folders exist before any work starts, so that a folder that cannot
// be made costs no run.
void CreateFolder(const std::optional<std::string>& dir) {
  std::error_code error;
  if (dir && !dir->empty()) std::filesystem::create_directories(*dir, error);
  if (error)
    throw std::invalid_argument("cannot create the folder " + *dir + ": " + error.message());
}

// One file's report, as JSON or as text; the one-line error of a file that
// could not be run ("" when it ran).
struct TFileRun {
  nlohmann::ordered_json Json;
  std::string Text;
};

std::string RunFile(const velmora::TCommandLine& line, const std::string& file, bool json,
                    TFileRun& out) {
  const bool demo = line.Demo;
  const std::optional<std::string>& plots = line.Plots;
  const std::string name = demo ? std::string("demo") : file;
  const std::string demoText = demo ? velmora::DemoRecording() : std::string();
  velmora::TRecordingFile recording(demo ? std::string() : file);
  if (!demo && recording.Descriptor() < 0)
    return "cannot read " + file + ": " + std::strerror(errno);
  try {
    const TIdentifyOptions& resolved = line.Identify;
    CreateFolder(resolved.CurvesDir);
    CreateFolder(plots);
    std::optional<velmora::TLog> log;
    if (!demo && velmora::UsesLogReader(resolved, recording.Descriptor()))
      log = velmora::ReadLogDescriptor(recording.Descriptor(), resolved);
    velmora::TBlockState state;
    velmora::TMessageCollector messages;
    const auto point = velmora::RunIdentify(
        state,
        [&](velmora::IRecordingSink& sink) {
          if (log)
            velmora::SendLog(*log, sink);
          else if (demo)
            velmora::ReadRecording(demoText, sink);
          else
            velmora::ReadRecording(recording.Descriptor(), sink);
        },
        resolved, messages);
    std::optional<std::vector<velmora::TCompareRow>> comparison;
    if (line.Compare || line.Refine || line.Tune)
      comparison = velmora::CompareAll(state, line.Refine || line.Tune);
    std::optional<velmora::TTuneResult> tuned;
    if (line.Tune) {
      tuned = velmora::TuneBestModel(*comparison, state, line.TauC);
      if (!tuned->Model) messages.Entries.push_back({"tune", velmora::kNoTuneModelText});
    }
    const std::string plotError = plots ? WritePlotImages(state, *plots, comparison, tuned) : "";
    const velmora::TLog* read = log ? &*log : nullptr;
    if (json) {
      out.Json = velmora::JsonReport(state, messages);
      velmora::AddLogJson(out.Json, read, point);
      if (comparison) velmora::AddComparisonJson(out.Json, *comparison);
      if (tuned) velmora::AddControllerJson(out.Json, *tuned);
    } else {
      out.Text =
          velmora::LogReportLines(read, point) + velmora::TextReport(state, messages, resolved);
      if (comparison) out.Text += "\n" + velmora::ComparisonTable(*comparison);
      if (tuned) out.Text += "\n" + velmora::ControllerTable(*tuned);
    }
    return plotError;
  } catch (const velmora::ERecordingError& e) {
    return name + ": " + e.what();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
}

// Typed field texts need not be UTF-8: they are printed with U+FFFD.
std::string Dump(const nlohmann::ordered_json& json, int indent) {
  return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int Identify(const velmora::TCommandLine& line) {
  TFileRun run;
  const std::string error = RunFile(line, line.File, line.Json, run);
  // A report that was made is printed, even when its plots could not be written.
  if (line.Json && !run.Json.is_null()) std::cout << Dump(run.Json, 2) << "\n";
  if (!line.Json) std::cout << run.Text;
  if (error.empty()) return 0;
  std::cerr << "velmora: " << error << "\n";
  return 2;
}

// Several files, or an audit: one JSON object per line, each with its file
// first, and the summary table of them all.
int IdentifyAll(const velmora::TCommandLine& line) {
  int status = 0;
  std::vector<velmora::TSummaryRow> rows;
  for (const std::string& file : line.Files) {
    TFileRun run;
    const std::string error = RunFile(line, file, true, run);
    nlohmann::ordered_json object{{"file", file}};
    if (!run.Json.is_null()) object.update(run.Json);
    if (!error.empty()) {
      object["error"] = error;
      std::cerr << "velmora: " << error << "\n";
      status = 2;
    }
    std::cout << Dump(object, -1) << "\n";
    rows.push_back(run.Json.is_null() ? velmora::SummaryErrorRow(file, error)
                                      : velmora::SummaryRow(file, run.Json));
  }
  std::string error;
  if (line.Summary && !velmora::WriteOutputFile(*line.Summary, velmora::SummaryCsv(rows), error)) {
    std::cerr << "velmora: " << error << "\n";
    return 2;
  }
  return status;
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
  if (*line.IdentifyCommand)
    return line.Files.size() > 1 || line.Summary ? IdentifyAll(line) : Identify(line);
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
