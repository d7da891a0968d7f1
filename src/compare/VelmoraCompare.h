// "Alle ermitteln" and "Optimieren": every method the analysis enabled run at
// once, its messages collected instead of shown, each model refined by least
// squares, and the rows ranked by their fit.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refine/RefineFit.h"
#include "refine/RefineModels.h"
#include "state/VelmoraState.h"

namespace velmora {

inline constexpr const char* kMethodDisabledText =
    "Für diesen Streckentyp nicht freigegeben: Ermitteln Sie zunächst den Streckentyp.";
inline constexpr const char* kNoModelText = "Kein Modell ermittelt.";
// Why a refined model should not be trusted as it stands.
inline constexpr const char* kBoundHitText =
    "Vorsicht: Ein Parameter des optimierten Modells liegt an seiner Schranke.";
inline constexpr const char* kWindowEdgeText =
    "Vorsicht: Die optimierte Totzeit liegt am Rand des Zeitfensters.";

// The P-T2S row's model where the method found no two swings but the record
// overshoots beyond its noise.
inline constexpr const char* kOvershootSeedText =
    "Startwerte aus dem ersten Überschwingen der Messung.";
// The start the solver came from where the ARX start beat the method's own.
inline constexpr const char* kArxMethod = "ARX";

struct TCompareRow {
  std::string Method;  // kArxMethod for the rows of the ARX start
  TStructureKind Structure{};
  bool HasModel = false;
  TStepModel Model;                         // the method's own model, as its fields hold it
  TFitMeasures Fit;                         // FQS and mean error as the method's fields show them
  std::optional<TRefineResult> Refinement;  // after "Optimieren"; Ok or refused
  std::vector<std::string> Messages;        // the method's message boxes, then the refinement's
  std::string Error;                        // why there is no model
  double StepHeight = 1;                    // u of the recording (InEdit) the models respond to
  bool ArxStartWon = false;                 // the refinement started from the ARX model
  // The models of the rows are driven by the recorded input (the ARX rows and
  // every row of a recording whose input is no single step), their gain per
  // unit of input; otherwise step responses with the gain of the step.
  bool Driven = false;

  bool Refined() const { return Refinement && Refinement->Ok; }
  // The model of the ranking: the refined one where there is one.
  const TStepModel& BestModel() const { return Refined() ? Refinement->Model : Model; }
  const TFitMeasures& BestFit() const { return Refined() ? Refinement->Fit : Fit; }
  // The models as plants, their gains per unit of input like KS (a driven
  // model's already is); a step model responds to the recorded step, as the
  // curves show it.
  TStepModel AsPlant(const TStepModel& m) const { return Driven ? m : PerUnitInput(m, StepHeight); }
  TStepModel MethodPlant() const { return AsPlant(Model); }
  TStepModel RefinedPlant() const { return AsPlant(Refinement->Model); }
  TStepModel BestPlant() const { return AsPlant(BestModel()); }
  // The refined parameters' 95 % half-widths, the gain's per unit of input.
  std::array<double, kMaxModelParams> RefinedCi95() const {
    TStepModel widths = Refinement->Model;
    widths.Params = Refinement->Ci95;
    return AsPlant(widths).Params;
  }
};

// The caption of the method's row: "Küpfmüller", "Tu/Tg", ...; an unknown
// name as it stands.
std::string MethodCaption(std::string_view method);

// Runs the analysis when no method is enabled yet, then every enabled method
// with its messages collected, and returns one row per method in the method
// order. The state ends as after the last method's button.
std::vector<TCompareRow> RunAllMethods(TBlockState& state);

// Refines the model of every row that has one against the normalised output;
// a refusal, a bound hit and a dead time at the window's edge add their text
// to the row's messages.
void RefineRows(const TBlockState& state, std::vector<TCompareRow>& rows);

// The row that fits a plant without self-regulation directly: none of the
// methods has a model of it on the raw output.
inline constexpr const char* kIntegratingFitMethod = "I-T1-Tt";

// An I-T1-Tt model seeded from the final asymptote of the normalised output
// and refined on it, with the step height of the analysis: for a plant marked
// "ohne Ausgleich", and for a response whose end still climbs like a ramp (at
// its final slope it gains over the window at least half its final value),
// which a noisy recording may have had classified otherwise. Nothing for any
// other response.
std::optional<TCompareRow> IntegratingRow(TBlockState& state);

// By the refined FQS where there is one, else by FQS; rows without a model
// last; ties keep the method order.
void SortRows(std::vector<TCompareRow>& rows);

// A model of a row as the response to an input held between samples, its gain
// per unit of input: a step model divided by the recording's step height, its
// dead time less the time of the step.
TStepModel DrivenModel(const TBlockState& state, const TCompareRow& row, const TStepModel& model);

// FQS and fit 100 (1 - |y - y^| / |y - mean y|) of a refined model on another
// recording's normalised samples, driven by its input.
struct TValidation {
  const TCompareRow* Row = nullptr;
  long double FQS = 0;
  double FitPercent = 0;
};
std::vector<TValidation> Validate(const TBlockState& state, const std::vector<TCompareRow>& rows,
                                  const TBlockState& validation);
// "Validierung laden…": reads a recording file into `validation` and
// normalises it with the time window, offsets and "I-Anteil herausziehen" of
// `state`; where the offsets in force are the working point `state`'s
// recording gives by itself (as "Arbeitspunkt automatisch" sets them), with
// the other recording's own instead, the input offset of `state` standing for
// a log without a baseline. Returns the reader's one-line error (validation
// then untouched), or "".
std::string LoadValidationRecording(TBlockState& state, const std::string& path,
                                    TBlockState& validation);

// The entry with the highest fit; nullptr for none.
const TValidation* BestValidation(const std::vector<TValidation>& validation);

// The whole command: RunAllMethods, with refine RefineRows and, where the
// output is not differenced, IntegratingRow, then SortRows; in measured mode an
// overshoot of a self-regulating plant refined as an oscillation, the short
// lags dropped and the simplest adequate model first.
std::vector<TCompareRow> CompareAll(TBlockState& state, bool refine);

// The normalised samples that FQS and the refinement are measured against.
std::span<const float> CompareTime(const TBlockState& state);
std::span<const float> CompareOutput(const TBlockState& state);
std::span<const float> CompareInput(const TBlockState& state);
// Whether the normalised input is one step (see IsSingleStep).
bool InputIsStep(const TBlockState& state);
// The normalised time of the first sample at the stepped level: where the
// plant's dead time starts when the window begins before the step; 0 for an
// input that is no single step.
double StepTime(const TBlockState& state);

}  // namespace velmora
