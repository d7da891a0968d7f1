#include "tools/velmora/VelmoraIdentifyCommand.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "compare/VelmoraBestModel.h"
#include "tools/velmora/VelmoraCompareReport.h"
#include "tools/velmora/VelmoraOutputFile.h"
#include "tools/velmora/VelmoraRecordingLog.h"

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
    std::optional<TLog> log;  // a log is read as the first one is
    if (UsesLogReader(options, recording.Descriptor()))
      log = ReadLogDescriptor(recording.Descriptor(), options);
    RunIdentify(
        second,
        [&](IRecordingSink& sink) {
          if (log)
            SendLog(*log, sink);
          else
            ReadRecording(recording.Descriptor(), sink);
        },
        quiet, messages);
  } catch (const ERecordingError& e) {
    throw std::invalid_argument(file + ": " + e.what());
  }
  return Validate(state, rows, second);
}

// A log without a baseline gives its output offset only as the level before
// the response leaves its noise band, which the rising response pulls along
// at high noise, and which moves KS and every gain with it. There the offset
// is fitted together with the best model: the run is repeated with the offset
// moved by the constant of a least-squares fit of scale and constant of the
// best model's curve to the normalised output, until the constant vanishes
// (where the offset is a least-squares parameter like the model's), at most
// this many times.
constexpr int kOffsetPasses = 4;

bool FitsOutOffset(const TIdentifyOptions& options, const std::optional<TUsedWorkingPoint>& point,
                   const std::optional<std::vector<TCompareRow>>& rows) {
  return options.Measured && options.OffsetsAuto && !options.OutOffset && point &&
         !point->Baseline && !options.Integral && rows && !rows->empty() && rows->front().HasModel;
}

// The constant c of  y ~ a m + c  for the best model's curve m; none once it
// is below a millionth of the curve's size, or the curve is flat.
std::optional<long double> OutOffsetShift(const TBlockState& state, const TCompareRow& best) {
  const std::span<const float> time = CompareTime(state), output = CompareOutput(state);
  const std::vector<double> m = ModelOutput(
      best.BestModel(), time, best.Driven ? CompareInput(state) : std::span<const float>());
  long double sm = 0, smm = 0, sy = 0, smy = 0, size = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    sm += m[i];
    smm += m[i] * m[i];
    sy += output[i];
    smy += m[i] * output[i];
    size = std::max<long double>(size, std::fabs(m[i]));
  }
  const long double n = static_cast<long double>(m.size()), det = n * smm - sm * sm;
  if (!(det > 0)) return std::nullopt;
  const long double c = (smm * sy - sm * smy) / det;
  if (!std::isfinite(c) || std::fabs(c) <= 1e-6L * size) return std::nullopt;
  return c;
}

// One file's report, as JSON or as text; the one-line error of a file that
// could not be run ("" when it ran).
struct TFileRun {
  nlohmann::ordered_json Json;
  std::string Text;
};

std::string RunFile(const TCommandLine& line, const TPlotWriter& writePlots,
                    const std::string& file, bool json, TFileRun& out) {
  const bool demo = line.Demo;
  const std::optional<std::string>& plots = line.Plots;
  const std::string name = demo ? std::string("demo") : QuotedName(file);
  const std::string demoText = demo ? DemoRecording() : std::string();
  TRecordingFile recording(demo ? std::string() : file);
  if (!demo && recording.Descriptor() < 0)
    return "cannot read " + QuotedName(file) + ": " + std::strerror(errno);
  try {
    const TIdentifyOptions& resolved = line.Identify;
    CreateFolder(resolved.CurvesDir);
    CreateFolder(plots);
    std::optional<TLog> log;
    if (!demo && UsesLogReader(resolved, recording.Descriptor()))
      log = ReadLogDescriptor(recording.Descriptor(), resolved);
    const bool compare = line.Compare || line.Refine || line.Tune || line.Validate;
    const bool refine = line.Refine || line.Tune || line.Validate;
    TIdentifyOptions options = resolved;
    std::optional<TBlockState> run;
    TMessageCollector messages;
    std::optional<TUsedWorkingPoint> point;
    std::optional<std::vector<TCompareRow>> comparison;
    for (int pass = 0;; ++pass) {
      run.emplace();
      messages.Entries.clear();
      point = RunIdentify(
          *run,
          [&](IRecordingSink& sink) {
            if (log)
              SendLog(*log, sink);
            else if (demo)
              ReadRecording(demoText, sink);
            else
              ReadRecording(recording.Descriptor(), sink);
          },
          options, messages);
      if (compare) comparison = CompareAll(*run, refine);
      if (pass == kOffsetPasses || !FitsOutOffset(options, point, comparison)) break;
      const std::optional<long double> shift = OutOffsetShift(*run, comparison->front());
      if (!shift) break;
      options.FittedOutOffset = point->OutOffset + *shift;
    }
    TBlockState& state = *run;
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
    const TLog* read = log ? &*log : nullptr;
    if (json) {
      out.Json = JsonReport(state, messages);
      AddLogJson(out.Json, read, point);
      if (comparison) AddComparisonJson(out.Json, *comparison);
      if (tuned) AddControllerJson(out.Json, *tuned);
      if (validation) AddValidationJson(out.Json, *validation, *comparison);
    } else {
      out.Text = LogReportLines(read, point) + TextReport(state, messages, resolved);
      if (comparison)
        out.Text += "\n" + ComparisonTable(*comparison) + NotSettledNote(state, *comparison);
      if (tuned) out.Text += "\n" + ControllerTable(*tuned);
      if (validation) out.Text += "\n" + ValidationTable(*validation, *comparison);
    }
  } catch (const ERecordingError& e) {
    return name + ": " + e.what();
  } catch (const std::invalid_argument& e) {
    return e.what();
  } catch (const EOutputError& e) {
    return e.what();
  }
  return "";
}

// Typed field texts need not be UTF-8: they are printed with U+FFFD.
std::string Dump(const nlohmann::ordered_json& json, int indent) {
  return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int Identify(const TCommandLine& line, const TPlotWriter& writePlots, std::ostream& out,
             std::ostream& err) {
  TFileRun run;
  const std::string error = RunFile(line, writePlots, line.File, line.Json, run);
  if (!error.empty()) {
    err << "velmora: " << error << "\n";
    return 2;
  }
  if (line.Json)
    out << Dump(run.Json, 2) << "\n";
  else
    out << run.Text;
  return 0;
}

// Several files, or an audit: one JSON object per line, each with its file
// first, and the summary table of them all. A file that fails is a line with
// its error, and the status 2 at the end.
int IdentifyAll(const TCommandLine& line, const TPlotWriter& writePlots, std::ostream& out,
                std::ostream& err) {
  int status = 0;
  std::vector<TSummaryRow> rows;
  for (const std::string& file : line.Files) {
    TFileRun run;
    const std::string error = RunFile(line, writePlots, file, true, run);
    nlohmann::ordered_json object{{"file", file}};
    if (error.empty()) {
      object.update(run.Json);
      rows.push_back(SummaryRow(file, run.Json));
    } else {
      object["error"] = error;
      rows.push_back(SummaryErrorRow(file, error));
      err << "velmora: " << error << "\n";
      status = 2;
    }
    out << Dump(object, -1) << "\n";
  }
  std::string error;
  if (line.Summary && !WriteOutputFile(*line.Summary, SummaryCsv(rows), error)) {
    err << "velmora: " << error << "\n";
    return 2;
  }
  return status;
}

}  // namespace

int RunIdentifyCommand(const TCommandLine& line, const TPlotWriter& writePlots, std::ostream& out,
                       std::ostream& err) {
  if (line.Files.size() > 1 || line.Summary) return IdentifyAll(line, writePlots, out, err);
  return Identify(line, writePlots, out, err);
}

}  // namespace velmora
