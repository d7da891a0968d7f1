#include "tools/velmora/VelmoraIdentifyCommand.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/velmora/VelmoraCompareReport.h"

namespace velmora {

namespace {

// The output folders exist before any work starts, so that a folder that cannot
// be made costs no run.
void CreateFolder(const std::optional<std::string>& dir) {
  std::error_code error;
  if (dir && !dir->empty()) std::filesystem::create_directories(*dir, error);
  if (error)
    throw std::invalid_argument("cannot create the folder " + *dir + ": " + error.message());
}

// The report in JSON or as text, with the comparison and the controllers where
// they ran.
void WriteReport(const TCommandLine& line, const TBlockState& state,
                 const TMessageCollector& messages,
                 const std::optional<std::vector<TCompareRow>>& comparison,
                 const std::optional<TTuneResult>& tuned, std::ostream& out) {
  if (line.Json) {
    auto report = JsonReport(state, messages);
    if (comparison) AddComparisonJson(report, *comparison);
    if (tuned) AddControllerJson(report, *tuned);
    // Typed field texts need not be UTF-8: they are printed with U+FFFD.
    out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  } else {
    out << TextReport(state, messages, line.Identify);
    if (comparison) out << "\n" << ComparisonTable(*comparison);
    if (tuned) out << "\n" << ControllerTable(*tuned);
  }
}

}  // namespace

int RunIdentifyCommand(const TCommandLine& line, const TPlotWriter& writePlots, std::ostream& out,
                       std::ostream& err) {
  const std::string& file = line.File;
  const bool demo = line.Demo;
  const std::optional<std::string>& plots = line.Plots;
  const std::string name = demo ? std::string("demo") : file;
  const std::string demoText = demo ? DemoRecording() : std::string();
  TRecordingFile recording(demo ? std::string() : file);
  if (!demo && recording.Descriptor() < 0) {
    err << "velmora: cannot read " << file << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  try {
    const TIdentifyOptions& resolved = line.Identify;
    CreateFolder(resolved.CurvesDir);
    CreateFolder(plots);
    TBlockState state;
    TMessageCollector messages;
    RunIdentify(
        state,
        [&](IRecordingSink& sink) {
          if (demo)
            ReadRecording(demoText, sink);
          else
            ReadRecording(recording.Descriptor(), sink);
        },
        resolved, messages);
    std::optional<std::vector<TCompareRow>> comparison;
    if (line.Compare || line.Refine || line.Tune)
      comparison = CompareAll(state, line.Refine || line.Tune);
    std::optional<TTuneResult> tuned;
    if (line.Tune) {
      tuned = TuneBestModel(*comparison, state, line.TauC);
      if (!tuned->Model) messages.Entries.push_back({"tune", kNoTuneModelText});
    }
    const std::string plotError = plots ? writePlots(state, *plots, comparison, tuned) : "";
    WriteReport(line, state, messages, comparison, tuned, out);
    if (!plotError.empty()) {
      err << "velmora: " << plotError << "\n";
      return 2;
    }
  } catch (const ERecordingError& e) {
    err << "velmora: " << name << ": " << e.what() << "\n";
    return 2;
  } catch (const std::invalid_argument& e) {
    err << "velmora: " << e.what() << "\n";
    return 2;
  }
  return 0;
}

}  // namespace velmora
