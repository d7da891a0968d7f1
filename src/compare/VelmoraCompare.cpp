#include "compare/VelmoraCompare.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "components/OrbMessages.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethods.h"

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

std::vector<TCompareRow> RunAllMethods(TBlockState& state) {
  std::string disabledText = kMethodDisabledText;
  if (!AnyMethodEnabled(state)) {
    TRowSink sink(orb::MessageSink());
    orb::TScopedMessageSink scoped(&sink);
    AnalyzeButtonClick(state);
    if (!sink.Messages.empty()) disabledText = sink.Messages.front();
  }
  std::vector<TCompareRow> rows;
  for (const TMethod& method : Methods()) rows.push_back(RunMethod(state, method, disabledText));
  return rows;
}

void RefineRows(const TBlockState& state, std::vector<TCompareRow>& rows) {
  for (TCompareRow& row : rows) {
    if (!row.HasModel) continue;
    row.Messages.clear();  // a row with a model has only the texts of its last refinement
    row.Refinement = RefineRowModel(row.Model, CompareTime(state), CompareOutput(state));
    const TRefineResult& r = *row.Refinement;
    if (!r.Ok) row.Messages.push_back(r.Reason);
    if (r.Ok && r.BoundHit) row.Messages.push_back(kBoundHitText);
    if (r.Ok && r.AtWindowEdge) row.Messages.push_back(kWindowEdgeText);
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

std::vector<TCompareRow> CompareAll(TBlockState& state, bool refine) {
  std::vector<TCompareRow> rows = RunAllMethods(state);
  if (refine) RefineRows(state, rows);
  SortRows(rows);
  return rows;
}

}  // namespace velmora
