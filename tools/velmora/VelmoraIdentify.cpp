#include "tools/velmora/VelmoraIdentify.h"

#include <algorithm>
#include <stdexcept>

#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethods.h"
#include "state/VelmoraCurves.h"
#include "state/VelmoraNorm.h"
#include "state/VelmoraRun.h"
#include "state/VelmoraWorkingPoint.h"
#include "tools/velmora/VelmoraOutputFile.h"

namespace velmora {

void TMessageCollector::ShowMessageBox(const std::string& text, const std::string&, unsigned) {
  Entries.push_back({Command, text});
}

namespace {
// Runs each row through the block as a host step, the first one starting the run.
class TRunSink : public IRecordingSink {
 public:
  TRunSink(TBlockState& state, const TIdentifyOptions& options)
      : state_(state), options_(options) {}
  void Start(long double stepWidth) override { dt_ = options_.Dt.value_or(stepWidth); }
  void Rows(const TRecordingSample* rows, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      // Any enable value above 2.5 lets the row through, so 5 stands for them all.
      const TStepInputs inputs{rows[i].Input, rows[i].Output, rows[i].Enabled ? 5.0L : 0.0L};
      if (started_)
        Simulate(state_, dt_, inputs);
      else
        InitSimulation(state_, dt_, inputs);
      started_ = true;
    }
  }
  bool Started() const { return started_; }

 private:
  TBlockState& state_;
  const TIdentifyOptions& options_;
  long double dt_ = 0;
  bool started_ = false;
};

void RunRecording(TBlockState& state, const TRecordingSource& recording,
                  const TIdentifyOptions& options) {
  state.FEnableInput = options.Enable;
  TRunSink run(state, options);
  recording(run);
  if (run.Started()) EndSimulation(state);
}

// Types a value into a field and presses the "Norm." button beside it.
void PressNorm(TBlockState& state, const std::optional<std::string>& text, orb::TRealEdit& field,
               int tag) {
  if (!text) return;
  field.SetText(*text);
  Button2Click(state, tag);
}

// The same for an offset, used as typed: the button would take the value the
// offset field displays in three digits, so 299.53 would shift the output by
// 0.47. The field shows the value in the digits it takes to read it back.
void PressNormExactly(TBlockState& state, const std::optional<std::string>& text,
                      orb::TRealEdit& cursorField, orb::TRealEdit& offsetField) {
  if (!text) return;
  cursorField.SetText(*text);
  SetExactValue(offsetField, cursorField.GetValue());
  NormaliseAndShow(state);
}

void SelectType(TBlockState& state, const std::string& type) {
  if (type == "mit")
    state.CheckPlantType(1);
  else if (type == "ohne")
    state.CheckPlantType(2);
  else if (type == "unbekannt")
    state.CheckPlantType(3);
  else
    throw std::invalid_argument("unknown plant type '" + type + "' (mit, ohne or unbekannt)");
}

// A value typed into a cursor field, read back through it: the number the
// field takes, at full precision.
long double Typed(orb::TRealEdit& field, const std::string& text) {
  field.SetText(text);
  return field.GetValue();
}

// The normalisation of a measured log: the window and the offsets found, any
// of them replaced by a value given, each used exactly.
TUsedWorkingPoint NormaliseFound(TBlockState& state, const TIdentifyOptions& options) {
  const long double givenIn = options.InOffset ? Typed(state.In1CursorEdit, *options.InOffset) : 0;
  state.InOffsetEdit.SetValue(givenIn);
  const TWorkingPoint found = FindWorkingPoint(state);
  TUsedWorkingPoint used{found.TStep, givenIn, 0, 0, 0, false};
  if (options.WindowAuto) {
    used.T1 = found.T1;
    used.T2 = found.T2;
  } else {
    used.T1 = state.tStartEdit.GetValue();
    used.T2 = state.tEndEdit.GetValue();
  }
  if (options.T1) used.T1 = Typed(state.t1CursorEdit, *options.T1);
  if (options.T2) used.T2 = Typed(state.t2CursorEdit, *options.T2);
  if (options.OffsetsAuto) {
    used.InOffset = options.InOffset ? givenIn : found.InOffset;
    used.OutOffset = options.FittedOutOffset.value_or(found.OutOffset);
    used.Auto = !options.InOffset && !options.OutOffset;
    used.Baseline = found.Baseline;
    if (!found.Baseline) state.FHints.emplace_back(kNoBaselineHint);
  }
  if (options.OutOffset) used.OutOffset = Typed(state.Out1CursorEdit, *options.OutOffset);
  SetExactValue(state.tStartEdit, used.T1);
  SetExactValue(state.tEndEdit, used.T2);
  SetExactValue(state.InOffsetEdit, used.InOffset);
  SetExactValue(state.OutOffsetEdit, used.OutOffset);
  state.ICB = options.Integral;
  NormaliseAndShow(state);
  return used;
}

std::vector<const TMethod*> SelectedMethods(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (!FindMethod(name)) throw std::invalid_argument("unknown method '" + name + "'");
  std::vector<const TMethod*> selected;
  for (const TMethod& method : Methods())
    if (names.empty() || std::find(names.begin(), names.end(), method.Name) != names.end())
      selected.push_back(&method);
  return selected;
}

void AddMenuCurves(const TBlockState& state, const std::string& dir, TOutputSet& curves) {
  for (int item = 0; item < kCurveCount; ++item) {
    const TCurve curve = CurveMenuItem(state, item);
    curves.AddCurve(PathInFolder(dir, std::string(curve.Name) + ".sim"), curve.Time, curve.Values);
  }
}
}  // namespace

std::optional<TUsedWorkingPoint> RunIdentify(TBlockState& state, const TRecordingSource& recording,
                                             const TIdentifyOptions& options,
                                             TMessageCollector& messages) {
  const auto methods = SelectedMethods(options.Methods);
  if (options.Type) SelectType(state, *options.Type);  // validates before anything runs

  state.SmoothCB = options.Smooth.has_value();
  state.SmoothWidth = options.Smooth.value_or(kAutoWidth);
  state.MeasuredMode = options.Measured;
  orb::TScopedMessageSink sink(&messages);
  messages.Command = "run";
  RunRecording(state, recording, options);
  messages.Command = "normalisation";
  std::optional<TUsedWorkingPoint> used;
  if ((options.OffsetsAuto || options.WindowAuto) && state.FRecTime.Count() > 0) {
    used = NormaliseFound(state, options);
  } else {
    PressNorm(state, options.T1, state.t1CursorEdit, 1);
    PressNorm(state, options.T2, state.t2CursorEdit, 2);
    PressNormExactly(state, options.InOffset, state.In1CursorEdit, state.InOffsetEdit);
    PressNormExactly(state, options.OutOffset, state.Out1CursorEdit, state.OutOffsetEdit);
    if (options.Integral) {
      state.ICB = true;
      Button2Click(state, 0);
    }
  }
  messages.Command = "analysis";
  AnalyzeButtonClick(state);
  if (options.Type) SelectType(state, *options.Type);
  if (options.GainIn) state.InEdit.SetText(*options.GainIn);
  if (options.GainOut) state.OutEdit.SetText(*options.GainOut);
  TOutputSet curves;  // all of them or none
  for (const TMethod* method : methods) {
    messages.Command = method->Name;
    const size_t before = messages.Entries.size();
    method->Click(state);
    const bool succeeded = messages.Entries.size() == before && state.FModelOutput.Count() > 0;
    if (options.CurvesDir && succeeded)
      curves.AddCurve(
          PathInFolder(*options.CurvesDir, "model-" + std::string(method->Name) + ".sim"),
          state.FModelTime, state.FModelOutput);
  }
  if (!options.CurvesDir) return used;
  AddMenuCurves(state, *options.CurvesDir, curves);
  if (!curves.Commit()) throw EOutputError(curves.Error());
  return used;
}

nlohmann::ordered_json JsonReport(const TBlockState& state, const TMessageCollector& messages) {
  nlohmann::ordered_json report;
  report["recorded"] = state.FRecTime.Count();
  report["normalised"] = state.FNormTime.Count();
  report["model_points"] = state.FModelOutput.Count();
  report["messages"] = nlohmann::ordered_json::array();
  for (const auto& entry : messages.Entries)
    report["messages"].push_back({{"command", entry.Command}, {"text", entry.Text}});
  report["radio"] = {{"Type1RB", state.Type1RB}, {"Type2RB", state.Type2RB},
                     {"Type3RB", state.Type3RB}, {"Type4RB", state.Type4RB},
                     {"Type5RB", state.Type5RB}, {"ICB", state.ICB}};
  auto& fields = report["fields"] = nlohmann::ordered_json::object();
  for (const auto& [name, field] : state.Fields()) fields[name] = field->Text();
  report["noise"] = {{"sigma", state.FNoise.Sigma}, {"relative", state.FNoise.Relative}};
  report["smoothing"] = {{"on", state.SmoothCB}, {"width", state.FSmoothing.Width}};
  if (!state.FHints.empty()) report["hints"] = state.FHints;
  return report;
}

namespace {
std::string FieldText(const TBlockState& state, const char* name) {
  const orb::TNumericEdit* field = state.FindField(name);
  return field ? field->Text() : "";
}

std::string PlantTypeText(const TBlockState& state) {
  std::string text = state.Type1RB   ? "mit Ausgleich"
                     : state.Type2RB ? "ohne Ausgleich"
                                     : "unbekannt";
  if (state.Type5RB) text += ", schwingfähig";
  if (state.Type4RB) text += ", aperiodisch";
  return text;
}

// Only with --smooth, so the report of a run without it stays as it was. The
// noise is given as its field shows it (the fields format in the C locale).
std::string SmoothingLine(const TBlockState& state) {
  std::string noise = state.NoiseEdit.Text();
  noise.erase(0, noise.find_first_not_of(' '));
  return "Rauschen:      " + noise + " % des Endwerts, geglättet mit Breite " +
         std::to_string(state.FSmoothing.Width) + "\n";
}
}  // namespace

std::string TextReport(const TBlockState& state, const TMessageCollector& messages,
                       const TIdentifyOptions& options) {
  std::string out;
  out += "Aufgezeichnet: " + std::to_string(state.FRecTime.Count()) +
         " Werte, normiert: " + std::to_string(state.FNormTime.Count()) + "\n";
  out += "Streckentyp:   " + PlantTypeText(state) + "\n";
  out += "Verstärkung:   In = " + FieldText(state, "InEdit") +
         ", Out = " + FieldText(state, "OutEdit") + ", KS = " + FieldText(state, "KSEdit") +
         ", KIS = " + FieldText(state, "KISEdit") + "\n\n";
  for (const TMethod* method : SelectedMethods(options.Methods)) {
    std::string row = method->Name;
    row.resize(14, ' ');
    for (const TResultField& result : method->Fields.Results) {
      std::string name = result.Field.Name;
      name.erase(name.size() - 4);  // drop "Edit"
      row += name + "=" + FieldText(state, result.Field.Name) + "  ";
    }
    row += "FQS=" + FieldText(state, method->Fields.Fqs.Field.Name) +
           "  Mittl. Fehler=" + FieldText(state, method->Fields.MeanError.Field.Name);
    out += row + "\n";
  }
  if (options.Smooth) out += "\n" + SmoothingLine(state);
  for (const std::string& hint : state.FHints) out += "Hinweis:       " + hint + "\n";
  if (!messages.Entries.empty()) out += "\nMeldungen:\n";
  for (const auto& entry : messages.Entries)
    out += "  [" + entry.Command + "] " + entry.Text + "\n";
  return out;
}

}  // namespace velmora
