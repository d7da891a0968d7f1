#include "compare/VelmoraCompare.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compare/VelmoraBestModel.h"
#include "components/OrbMessages.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethods.h"
#include "refine/RefineArx.h"
#include "refine/RefineIntegrating.h"
#include "state/VelmoraMeasured.h"
#include "state/VelmoraNorm.h"
#include "state/VelmoraWorkingPoint.h"

namespace velmora {

namespace {

// Keeps the message boxes of one method for its row; the busy cursor still
// reaches the sink that was in force.
class TRowSink : public orb::IMessageSink {
 public:
  explicit TRowSink(orb::IMessageSink& outer) : outer_(outer) {}
  void ShowMessageBox(const std::string& text, const std::string&, unsigned) override {
    Messages.push_back(text);
  }
  void SetBusyCursor(bool busy) override { outer_.SetBusyCursor(busy); }
  std::vector<std::string> Messages;

 private:
  orb::IMessageSink& outer_;
};

bool AnyMethodEnabled(TBlockState& state) {
  const auto buttons = state.MethodButtons();
  return std::any_of(buttons.begin(), buttons.end(), [](auto* b) { return b->Enabled; });
}

// The fit fields of every method are real fields.
long double FitValue(TBlockState& state, const TResultField& field) {
  return static_cast<orb::TRealEdit&>(field.Field.Get(state)).GetValue();
}

// disabledText: why a disabled method gives no model.
TCompareRow RunMethod(TBlockState& state, const TMethod& method, const std::string& disabledText) {
  TCompareRow row;
  row.Method = method.Name;
  row.Structure = method.Structure;
  row.StepHeight = static_cast<double>(state.InEdit.GetValue());
  if (!(state.*method.Fields.Button).Enabled) {
    row.Error = disabledText;
    return row;
  }
  TRowSink sink(orb::MessageSink());
  {
    orb::TScopedMessageSink scoped(&sink);
    state.FModelOutput.Clear();
    state.FModelTime.Clear();
    method.Click(state);
  }
  row.Messages = sink.Messages;
  row.HasModel = sink.Messages.empty() && state.FModelOutput.Count() > 0;
  if (!row.HasModel) {
    row.Error = sink.Messages.empty() ? kNoModelText : sink.Messages.front();
    return row;
  }
  row.Model = method.Seed(state);
  row.Structure = row.Model.Kind;
  row.Fit = {FitValue(state, method.Fields.Fqs), FitValue(state, method.Fields.MeanError)};
  return row;
}

// The P-Tn method's model has no dead time, so its n also stands for the
// delay; with a continuous dead time a lower order may fit better. Lower
// orders are refined in turn, each seeded with the method's lag sum, as long
// as the fit improves.
TRefineResult RefineRowModel(const TStepModel& seed, std::span<const float> time,
                             std::span<const float> output) {
  TRefineResult best = RefineModel(seed, time, output);
  if (seed.Kind != TStructureKind::kPTnTt) return best;
  for (int32_t n = seed.Order - 1; n >= 1; --n) {
    TStepModel lower = seed;
    lower.Order = n;
    lower.Params[1] = seed.Params[1] * seed.Order / n;
    TRefineResult r = RefineModel(lower, time, output);
    if (!r.Ok || (best.Ok && !(r.Fit.FQS < best.Fit.FQS))) break;
    r.Iterations += best.Iterations;
    best = r;
  }
  return best;
}

// The step of a recording whose input is one: its height against the first
// sample (against 0 for an input that does not change) and its time.
struct TStepShape {
  double Height = 1;
  double Time = 0;
};

TStepShape StepShape(const TBlockState& state) {
  const std::span<const float> input = CompareInput(state), time = CompareTime(state);
  TStepShape shape;
  int32_t index = 0;
  if (input.empty() || !IsSingleStep(input, index)) return shape;
  shape.Height = static_cast<double>(input.back()) - (index > 0 ? input.front() : 0.0f);
  if (index > 0 && time.size() > 1)
    shape.Time = index * (static_cast<double>(time.back()) - time.front()) /
                 static_cast<double>(time.size() - 1);
  return shape;
}

// The ARX rows of a recording whose input is no single step.
void AddArxRows(const TBlockState& state, std::vector<TCompareRow>& rows) {
  const auto starts = ArxStarts(CompareTime(state), CompareInput(state), CompareOutput(state));
  for (size_t i = 0; i < starts.size(); ++i) {
    TCompareRow row;
    row.Method = kArxMethod;
    row.Structure = kArxStructures[i];
    row.Driven = true;
    row.HasModel = starts[i].has_value();
    if (!row.HasModel) {
      row.Error = kNoModelText;
    } else {
      row.Model = *starts[i];
      row.Fit =
          MeasureFit(row.Model, CompareTime(state), CompareInput(state), CompareOutput(state));
    }
    rows.push_back(row);
  }
}

// The ARX starts of a step response, the input read from its level before the
// step as the classic seeds read it; a recording that starts at its step then
// holds no change of the input and gets none.
std::vector<std::optional<TStepModel>> StepArxStarts(const TBlockState& state) {
  const std::span<const float> input = CompareInput(state);
  std::vector<float> change(input.begin(), input.end());
  for (float& u : change) u -= input.empty() ? 0.0f : input.front();
  return ArxStarts(CompareTime(state), change, CompareOutput(state));
}

// A refined model shorter of what a white residual needs; residuals at the
// rounding of single precision say nothing about the structure.
bool StructureIncomplete(const TRefineResult& r, std::span<const float> output) {
  if (r.Whiteness.White() || output.empty()) return false;
  const auto [lo, hi] = std::minmax_element(output.begin(), output.end());
  const double floor = 1e-6 * (static_cast<double>(*hi) - *lo);
  return static_cast<double>(r.Fit.FQS) / static_cast<double>(output.size()) > floor * floor;
}

// A refinement from the ARX start of the row's structure, in the step model's
// terms, replaces the row's own where it finds a clearly lower FQS: another
// optimum, not the same one to a few more digits (a long recording is fitted
// on a subset, so two starts in one basin may differ in FQS by a few 1e-4).
constexpr long double kArxMargin = 0.01L;
void CompeteWithArx(const TBlockState& state, const std::vector<std::optional<TStepModel>>& starts,
                    TCompareRow& row) {
  const TStepShape shape = StepShape(state);
  for (size_t i = 0; i < starts.size(); ++i) {
    if (kArxStructures[i] != row.Model.Kind || !starts[i]) continue;
    TStepModel seed = *starts[i];
    seed.Params[0] *= shape.Height;
    seed.DeadTime() += shape.Time;
    TRefineResult r = RefineModel(seed, CompareTime(state), CompareOutput(state));
    const TRefineResult& own = *row.Refinement;
    if (r.Ok && (!own.Ok || r.Fit.FQS < (1 - kArxMargin) * own.Fit.FQS)) {
      row.Refinement = r;
      row.ArxStartWon = true;
    }
  }
}

// Whether the offsets in force are the working point the recording gives by
// itself, as "Arbeitspunkt automatisch" sets them. Offsets of 0 are the ones
// of a run nobody normalised, and stay as they are.
bool OffsetsFound(TBlockState& state) {
  if (state.FRecTime.Count() == 0) return false;
  const long double in = state.InOffsetEdit.GetValue(), out = state.OutOffsetEdit.GetValue();
  if (in == 0 && out == 0) return false;
  const TWorkingPoint point = FindWorkingPoint(state);
  return in == point.InOffset && out == point.OutOffset;
}

}  // namespace

std::string MethodCaption(std::string_view method) {
  const TMethod* row = FindMethod(method);
  return row ? row->Caption : std::string(method);
}

std::span<const float> CompareTime(const TBlockState& state) {
  const int32_t n = std::min(state.FNormTime.Count(), state.FNormOutput.Count());
  return {state.FNormTime.Data(), static_cast<size_t>(n)};
}

std::span<const float> CompareOutput(const TBlockState& state) {
  return {state.FNormOutput.Data(), CompareTime(state).size()};
}

std::span<const float> CompareInput(const TBlockState& state) {
  const size_t n = std::min<size_t>(CompareTime(state).size(), state.FNormInput.Count());
  return {state.FNormInput.Data(), n};
}

bool InputIsStep(const TBlockState& state) {
  int32_t index = 0;
  return IsSingleStep(CompareInput(state), index);
}

double StepTime(const TBlockState& state) {
  return StepShape(state).Time;
}

TStepModel DrivenModel(const TBlockState& state, const TCompareRow& row, const TStepModel& model) {
  if (row.Driven) return model;
  const TStepShape shape = StepShape(state);
  TStepModel driven = model;
  driven.Params[0] /= shape.Height;
  driven.DeadTime() = std::max(0.0, driven.DeadTime() - shape.Time);
  return driven;
}

std::vector<TValidation> Validate(const TBlockState& state, const std::vector<TCompareRow>& rows,
                                  const TBlockState& validation) {
  const auto time = CompareTime(validation), output = CompareOutput(validation);
  const auto input = CompareInput(validation);
  std::vector<TValidation> result;
  if (time.size() < 2 || input.size() != time.size()) return result;
  double mean = 0;
  for (const float y : output) mean += y;
  mean /= static_cast<double>(output.size());
  long double spread = 0;
  for (const float y : output) spread += (y - mean) * (y - mean);
  for (const TCompareRow& row : rows) {
    if (!row.Refined()) continue;
    const TStepModel model = DrivenModel(state, row, row.Refinement->Model);
    const long double fqs = MeasureFit(model, time, input, output).FQS;
    const double fit = spread > 0 ? 100 * (1 - std::sqrt(static_cast<double>(fqs / spread)))
                                  : std::numeric_limits<double>::quiet_NaN();
    result.push_back({&row, fqs, fit});
  }
  return result;
}

std::string LoadValidationRecording(TBlockState& state, const std::string& path,
                                    TBlockState& validation) {
  const bool found = OffsetsFound(state);
  std::string error = LoadMeasurementFile(validation, path);
  if (!error.empty()) return error;
  validation.tStartEdit.SetValue(state.tStartEdit.GetValue());
  // A window to the end of the run ends at the end of the other recording too.
  const bool wholeRun = state.FRecTime.Count() == 0 ||
                        state.tEndEdit.GetValue() >= state.FRecTime.GetMax() * (1 - 1e-6L);
  if (!wholeRun) validation.tEndEdit.SetValue(state.tEndEdit.GetValue());
  validation.InOffsetEdit.SetValue(state.InOffsetEdit.GetValue());
  validation.OutOffsetEdit.SetValue(state.OutOffsetEdit.GetValue());
  validation.ICB = state.ICB;
  if (found) {
    const TWorkingPoint own = FindWorkingPoint(validation);
    SetExactValue(validation.InOffsetEdit, own.InOffset);
    SetExactValue(validation.OutOffsetEdit, own.OutOffset);
  }
  Normalise(validation);
  return "";
}

const TValidation* BestValidation(const std::vector<TValidation>& validation) {
  const TValidation* best = nullptr;
  for (const TValidation& v : validation)
    if (std::isfinite(v.FitPercent) && (!best || v.FitPercent > best->FitPercent)) best = &v;
  return best;
}

std::vector<TCompareRow> RunAllMethods(TBlockState& state) {
  std::string disabledText = kMethodDisabledText;
  if (!AnyMethodEnabled(state)) {
    TRowSink sink(orb::MessageSink());
    orb::TScopedMessageSink scoped(&sink);
    AnalyzeButtonClick(state);
    if (!sink.Messages.empty()) disabledText = sink.Messages.front();
  }
  // The methods read a step response; for any other input only the ARX start
  // gives a model.
  const bool step = InputIsStep(state);
  if (!step) disabledText = kNotSingleStepText;
  std::vector<TCompareRow> rows;
  for (const TMethod& method : Methods()) {
    if (step) {
      rows.push_back(RunMethod(state, method, disabledText));
      continue;
    }
    TCompareRow& row = rows.emplace_back();
    row.Method = method.Name;
    row.Structure = method.Structure;
    row.Error = disabledText;
  }
  if (!step) AddArxRows(state, rows);
  return rows;
}

void RefineRows(const TBlockState& state, std::vector<TCompareRow>& rows) {
  std::optional<std::vector<std::optional<TStepModel>>> arx;  // once, for the first row
  for (TCompareRow& row : rows) {
    if (!row.HasModel) continue;
    row.Messages.clear();  // a row with a model has only the texts of its last refinement
    if (row.Driven) {
      TRefineOptions options;
      options.Input = CompareInput(state);
      row.Refinement = RefineModel(row.Model, CompareTime(state), CompareOutput(state), options);
    } else {
      row.Refinement = RefineRowModel(row.Model, CompareTime(state), CompareOutput(state));
      if (!arx) arx = StepArxStarts(state);
      CompeteWithArx(state, *arx, row);
    }
    const TRefineResult& r = *row.Refinement;
    if (!r.Ok) row.Messages.push_back(r.Reason);
    if (r.Ok && r.BoundHit) row.Messages.push_back(kBoundHitText);
    if (r.Ok && r.AtWindowEdge) row.Messages.push_back(kWindowEdgeText);
    if (r.Ok && StructureIncomplete(r, CompareOutput(state)))
      row.Messages.push_back(kStructureIncompleteText);
  }
}

void SortRows(std::vector<TCompareRow>& rows) {
  // A fit without a value ranks after every finite one.
  const auto key = [](const TCompareRow& row) {
    const long double fqs = row.BestFit().FQS;
    return std::isfinite(fqs) ? fqs : std::numeric_limits<long double>::infinity();
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const TCompareRow& a, const TCompareRow& b) {
    if (a.HasModel != b.HasModel) return a.HasModel;
    return key(a) < key(b);
  });
}

std::optional<TCompareRow> IntegratingRow(TBlockState& state) {
  const auto time = CompareTime(state), output = CompareOutput(state);
  const auto seed = IntegratingSeed(time, output);
  const bool ramp =
      seed && seed->Params[0] * (time.back() - time.front()) > 0.5 * std::abs(output.back());
  if (!state.Type2RB && !ramp) return std::nullopt;
  TCompareRow row;
  row.Method = kIntegratingFitMethod;
  row.Structure = TStructureKind::kIT1Tt;
  row.StepHeight = static_cast<double>(state.InEdit.GetValue());
  if (!seed) {
    row.Error = kNoModelText;
    return row;
  }
  row.HasModel = true;
  row.Model = *seed;
  row.Fit = MeasureFit(*seed, time, output);
  row.Refinement = RefineModel(*seed, time, output);
  if (!row.Refinement->Ok) row.Messages.push_back(row.Refinement->Reason);
  return row;
}

std::vector<TCompareRow> CompareAll(TBlockState& state, bool refine) {
  std::vector<TCompareRow> rows = RunAllMethods(state);
  if (refine) RefineRows(state, rows);
  if (refine && !state.ICB)
    if (auto row = IntegratingRow(state)) rows.push_back(std::move(*row));
  if (refine && state.MeasuredMode && state.Type1RB && InputIsStep(state))
    RefineOvershoot(rows, CompareTime(state), CompareOutput(state), state.FNoise.Sigma);
  if (state.MeasuredMode)
    DropShortLags(rows, CompareTime(state), CompareInput(state), CompareOutput(state));
  SortRows(rows);
  if (state.MeasuredMode)
    PutSimplestAdequateFirst(rows, CompareTime(state).size(), state.FNoise.Sigma);
  return rows;
}

}  // namespace velmora
