#include "tools/velmora/VelmoraIdentifyCommand.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "compare/VelmoraBestModel.h"
#include "tools/velmora/VelmoraCompareReport.h"
#include "tools/velmora/VelmoraOutputFile.h"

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

// The refined models on the second recording of --validate, normalised with
// the same options; its own method commands run unseen.
std::vector<TValidation> ValidateOn(const std::string& file, const TIdentifyOptions& options,
                                    const TBlockState& state, const std::vector<TCompareRow>& rows,
                                    TBlockState& second) {
  TRecordingFile recording(file);
  if (recording.Descriptor() < 0)
    throw std::invalid_argument("cannot read " + file + ": " + std::strerror(errno));
  TIdentifyOptions quiet = options;
  quiet.CurvesDir.reset();
  TMessageCollector messages;
  try {
    RunIdentify(
        second, [&](IRecordingSink& sink) { ReadRecording(recording.Descriptor(), sink); }, quiet,
        messages);
  } catch (const ERecordingError& e) {
    throw std::invalid_argument(file + ": " + e.what());
  }
  return Validate(state, rows, second);
}

// The report in JSON or as text, with the comparison, the controllers and the
// validation where they ran.
void WriteReport(const TCommandLine& line, const TBlockState& state,
                 const TMessageCollector& messages,
                 const std::optional<std::vector<TCompareRow>>& comparison,
                 const std::optional<TTuneResult>& tuned,
                 const std::optional<std::vector<TValidation>>& validation, std::ostream& out) {
  if (line.Json) {
    auto report = JsonReport(state, messages);
    if (comparison) AddComparisonJson(report, *comparison);
    if (tuned) AddControllerJson(report, *tuned);
    if (validation) AddValidationJson(report, *validation, *comparison);
    // Typed field texts need not be UTF-8: they are printed with U+FFFD.
    out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  } else {
    out << TextReport(state, messages, line.Identify);
    if (comparison)
      out << "\n" << ComparisonTable(*comparison) << NotSettledNote(state, *comparison);
    if (tuned) out << "\n" << ControllerTable(*tuned);
    if (validation) out << "\n" << ValidationTable(*validation, *comparison);
  }
}

}  // namespace

int RunIdentifyCommand(const TCommandLine& line, const TPlotWriter& writePlots, std::ostream& out,
                       std::ostream& err) {
  const std::string& file = line.File;
  const bool demo = line.Demo;
  const std::optional<std::string>& plots = line.Plots;
  const std::string name = demo ? std::string("demo") : QuotedName(file);
  const std::string demoText = demo ? DemoRecording() : std::string();
  TRecordingFile recording(demo ? std::string() : file);
  if (!demo && recording.Descriptor() < 0) {
    err << "velmora: cannot read " << QuotedName(file) << ": " << std::strerror(errno) << "\n";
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
    if (line.Compare || line.Refine || line.Tune || line.Validate)
      comparison = CompareAll(state, line.Refine || line.Tune || line.Validate);
    TBlockState second;
    std::optional<std::vector<TValidation>> validation;
    if (line.Validate)
      validation = ValidateOn(*line.Validate, resolved, state, *comparison, second);
    std::optional<TTuneResult> tuned;
    if (line.Tune) {
      tuned = TuneBestModel(*comparison, state, line.TauC);
      if (!tuned->Model) messages.Entries.push_back({"tune", kNoTuneModelText});
    }
    if (plots) writePlots(state, *plots, comparison, tuned);
    WriteReport(line, state, messages, comparison, tuned, validation, out);
  } catch (const ERecordingError& e) {
    err << "velmora: " << name << ": " << e.what() << "\n";
    return 2;
  } catch (const std::invalid_argument& e) {
    err << "velmora: " << e.what() << "\n";
    return 2;
  } catch (const EOutputError& e) {
    err << "velmora: " << e.what() << "\n";
    return 2;
  }
  return 0;
}

}  // namespace velmora
