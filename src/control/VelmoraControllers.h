// Every tuning rule and controller type on one plant, each setting with its
// closed loop and robustness: the rows of the controller table, and the same
// rows as the plain records that the command line writes as JSON.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "control/VelmoraClosedLoop.h"
#include "control/VelmoraRobustness.h"
#include "control/VelmoraTuning.h"

namespace velmora {

struct TControllerRow {
  TTuningRule Rule;
  TControllerType Type;
  TTuning Tuning;
  // Only when the rule gave a setting and the transfer function is valid.
  std::optional<TRobustness> Robustness;
  std::optional<TLoopResponse> Response;
  // Ms at the worst corner of the uncertainty box, for a stable loop; nothing
  // when the loop is unstable at a corner.
  std::optional<double> MsWorst;
};

// 20 log10 of the gain margin.
double GainMarginDb(double gainMargin);

// Above this worst-case Ms a setting is marked as not robust enough.
inline constexpr double kMsWorstLimit = 2;

// The rows of TuningRows() in their order, each tuned on the plant's
// descriptions and evaluated on its full transfer function, and at the
// corners of the box.
std::vector<TControllerRow> TuneControllers(const TPlant& plant,
                                            std::optional<double> tauC = std::nullopt,
                                            const TUncertainty& box = {});

// ---- The JSON records; member names are the JSON keys ------------------------

// The description the rule used: K, T, L; KI, L without self-regulation; and
// T2 where SIMC's PID used the second lag (T is then T1).
struct TControllerModelJson {
  std::optional<double> K, KI, T, T2;
  double L = 0;
};

// All measures absent for an unstable loop. A margin is also absent where the
// loop has none to lose (no phase crossover, no gain crossover); Ms_worst
// where the loop is unstable at a corner of the box.
struct TClosedLoopJson {
  bool stable = false;
  std::optional<double> overshoot, settling_time, iae_setpoint, iae_load, Ms, Ms_worst, gain_margin,
      gain_margin_db, phase_margin, u_peak, u_tv;
};

// A refused rule has error and neither settings nor closed_loop; Tn is absent
// for P, Tv for P and PI; tau_c is SIMC's as used.
struct TControllerJson {
  std::string rule;
  std::string type;
  std::string purpose;
  std::optional<int> overshoot_design;
  TControllerModelJson model;
  std::optional<double> Kp, Tn, Tv, tau_c;
  std::optional<TClosedLoopJson> closed_loop;
  std::optional<std::string> error;
};

std::vector<TControllerJson> ControllerJson(std::span<const TControllerRow> rows);

}  // namespace velmora
