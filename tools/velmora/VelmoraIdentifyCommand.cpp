#include "tools/velmora/VelmoraIdentifyCommand.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <Eigen/Dense>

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
// moved by a Gauss-Newton step of the least-squares fit of model and offset
// to the normalised output, until the step vanishes (where the offset is a
// least-squares parameter like the model's), at most this many times.
constexpr int kOffsetPasses = 4;

// One run of the recording through the block, with its comparison.
struct TPass {
  std::unique_ptr<TBlockState> State = std::make_unique<TBlockState>();
  TMessageCollector Messages;
  std::optional<TUsedWorkingPoint> Point;
  std::optional<std::vector<TCompareRow>> Rows;
};

bool FitsOutOffset(const TIdentifyOptions& options, const TPass& pass) {
  return options.Measured && options.OffsetsAuto && !options.OutOffset && pass.Point &&
         !pass.Point->Baseline && !options.Integral && pass.Rows && !pass.Rows->empty() &&
         pass.Rows->front().HasModel;
}

// The offset's part of the Gauss-Newton step for the best model's curve m:
// y ~ a m + c + sum b_j dm/dp_j, with the derivatives by the parameters
// besides the gain of a step model (a driven one moves only gain and offset),
// since the offset trades against the dead time and the lags. A dead time the
// step would take below 0 stays at its bound. None once c is below a
// millionth of the curve's size, or the step is not determined.
std::optional<long double> OutOffsetShift(const TBlockState& state, const TCompareRow& best) {
  const std::span<const float> time = CompareTime(state), output = CompareOutput(state);
  const TStepModel& model = best.BestModel();
  const Eigen::Index shape = best.Driven ? 0 : model.ParamCount() - 1;
  const auto n = static_cast<Eigen::Index>(time.size());
  Eigen::MatrixXd a(n, 2 + shape);
  if (best.Driven) {
    const std::vector<double> m = ModelOutput(model, time, CompareInput(state));
    for (Eigen::Index i = 0; i < n; ++i) a(i, 0) = m[static_cast<size_t>(i)];
  }
  for (Eigen::Index i = 0; i < n; ++i) {
    std::array<double, kMaxModelParams> grad{};
    if (!best.Driven) a(i, 0) = StepResponse(model, time[static_cast<size_t>(i)], grad.data());
    a(i, 1) = 1;
    for (Eigen::Index j = 0; j < shape; ++j) a(i, 2 + j) = grad[static_cast<size_t>(j + 1)];
  }
  const Eigen::VectorXd y = Eigen::Map<const Eigen::VectorXf>(output.data(), n).cast<double>();
  const auto solve = [&](Eigen::Index columns) -> std::optional<Eigen::VectorXd> {
    const auto qr = a.leftCols(columns).colPivHouseholderQr();
    if (qr.rank() < columns) return std::nullopt;
    return qr.solve(y);
  };
  if (!a.allFinite()) return std::nullopt;
  std::optional<Eigen::VectorXd> step = solve(a.cols());
  if (step && shape > 0 && model.DeadTime() + (*step)(a.cols() - 1) < 0) step = solve(a.cols() - 1);
  if (!step) return std::nullopt;
  const long double c = (*step)(1);
  if (!std::isfinite(c) || std::fabs(c) <= 1e-6 * a.col(0).cwiseAbs().maxCoeff())
    return std::nullopt;
  return c;
}

// The best row's FQS; none for a run without a model.
long double BestFqs(const TPass& pass) {
  if (!pass.Rows || pass.Rows->empty() || !pass.Rows->front().HasModel) return INFINITY;
  return pass.Rows->front().BestFit().FQS;
}

// The run, repeated with the output offset fitted where a log has no
// baseline; a step that fits worse than the run before is not taken.
TPass RunPasses(const TIdentifyOptions& resolved, bool compare, bool refine,
                const TRecordingSource& recording) {
  TIdentifyOptions options = resolved;
  const auto runOnce = [&] {
    TPass pass;
    pass.Point = RunIdentify(*pass.State, recording, options, pass.Messages);
    if (compare) pass.Rows = CompareAll(*pass.State, refine);
    return pass;
  };
  TPass current = runOnce();
  for (int step = 0; step < kOffsetPasses && FitsOutOffset(options, current); ++step) {
    const std::optional<long double> shift = OutOffsetShift(*current.State, current.Rows->front());
    if (!shift) break;
    options.FittedOutOffset = current.Point->OutOffset + *shift;
    TPass next = runOnce();
    if (!(BestFqs(next) < BestFqs(current))) break;
    current = std::move(next);
  }
  return current;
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
    TPass run = RunPasses(resolved, compare, line.Refine || line.Tune || line.Validate,
                          [&](IRecordingSink& sink) {
                            if (log)
                              SendLog(*log, sink);
                            else if (demo)
                              ReadRecording(demoText, sink);
                            else
                              ReadRecording(recording.Descriptor(), sink);
                          });
    TBlockState& state = *run.State;
    TMessageCollector& messages = run.Messages;
    const std::optional<TUsedWorkingPoint>& point = run.Point;
    const std::optional<std::vector<TCompareRow>>& comparison = run.Rows;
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
