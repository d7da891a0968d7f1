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
#include "tools/velmora/VelmoraRecordingLog.h"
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
    std::optional<velmora::TLog> log;  // a log is read as the first one is
    if (velmora::UsesLogReader(options, recording.Descriptor()))
      log = velmora::ReadLogDescriptor(recording.Descriptor(), options);
    velmora::RunIdentify(
        second,
        [&](velmora::IRecordingSink& sink) {
          if (log)
            velmora::SendLog(*log, sink);
          else
            velmora::ReadRecording(recording.Descriptor(), sink);
        },
        quiet, messages);
  } catch (const velmora::ERecordingError& e) {
    throw std::invalid_argument(file + ": " + e.what());
  }
  return velmora::Validate(state, rows, second);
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
  const std::string name = demo ? std::string("demo") : velmora::QuotedName(file);
  const std::string demoText = demo ? velmora::DemoRecording() : std::string();
  velmora::TRecordingFile recording(demo ? std::string() : file);
  if (!demo && recording.Descriptor() < 0)
    return "cannot read " + velmora::QuotedName(file) + ": " + std::strerror(errno);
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
    const velmora::TLog* read = log ? &*log : nullptr;
    if (json) {
      out.Json = velmora::JsonReport(state, messages);
      velmora::AddLogJson(out.Json, read, point);
      if (comparison) velmora::AddComparisonJson(out.Json, *comparison);
      if (tuned) velmora::AddControllerJson(out.Json, *tuned);
      if (validation) velmora::AddValidationJson(out.Json, *validation, *comparison);
    } else {
      out.Text =
          velmora::LogReportLines(read, point) + velmora::TextReport(state, messages, resolved);
      if (comparison)
        out.Text += "\n" + velmora::ComparisonTable(*comparison) +
                    velmora::NotSettledNote(state, *comparison);
      if (tuned) out.Text += "\n" + velmora::ControllerTable(*tuned);
      if (validation) out.Text += "\n" + velmora::ValidationTable(*validation, *comparison);
    }
  } catch (const velmora::ERecordingError& e) {
    return name + ": " + e.what();
  } catch (const std::invalid_argument& e) {
    return e.what();
  } catch (const velmora::EOutputError& e) {
    return e.what();
  }
  return "";
}

// Typed field texts need not be UTF-8: they are printed with U+FFFD.
std::string Dump(const nlohmann::ordered_json& json, int indent) {
  return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int Identify(const velmora::TCommandLine& line) {
  TFileRun run;
  const std::string error = RunFile(line, line.File, line.Json, run);
  if (!error.empty()) {
    std::cerr << "velmora: " << error << "\n";
    return 2;
  }
  if (line.Json)
    std::cout << Dump(run.Json, 2) << "\n";
  else
    std::cout << run.Text;
  return 0;
}

// Several files, or an audit: one JSON object per line, each with its file
// first, and the summary table of them all. A file that fails is a line with
// its error, and the status 2 at the end.
int IdentifyAll(const velmora::TCommandLine& line) {
  int status = 0;
  std::vector<velmora::TSummaryRow> rows;
  for (const std::string& file : line.Files) {
    TFileRun run;
    const std::string error = RunFile(line, file, true, run);
    nlohmann::ordered_json object{{"file", file}};
    if (error.empty()) {
      object.update(run.Json);
      rows.push_back(velmora::SummaryRow(file, run.Json));
    } else {
      object["error"] = error;
      rows.push_back(velmora::SummaryErrorRow(file, error));
      std::cerr << "velmora: " << error << "\n";
      status = 2;
    }
    std::cout << Dump(object, -1) << "\n";
  }
  std::string error;
  if (line.Summary && !velmora::WriteOutputFile(*line.Summary, velmora::SummaryCsv(rows), error)) {
    std::cerr << "velmora: " << error << "\n";
    return 2;
  }
  return status;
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
  if (*line.IdentifyCommand)
    return CheckStandardOutput(line.Files.size() > 1 || line.Summary ? IdentifyAll(line)
                                                                     : Identify(line));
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
