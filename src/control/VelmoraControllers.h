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
};

// The rows of TuningRows() in their order, each tuned on the plant's
// descriptions and evaluated on its full transfer function.
std::vector<TControllerRow> TuneControllers(const TPlant& plant,
                                            std::optional<double> tauC = std::nullopt);

// ---- The JSON records; member names are the JSON keys ------------------------

// The description the rule used: K, T, L; KI, L without self-regulation; and
// T2 where SIMC's PID used the second lag (T is then T1).
struct TControllerModelJson {
  std::optional<double> K, KI, T, T2;
  double L = 0;
};

// All measures absent for an unstable loop. A margin is also absent where the
// loop has none to lose (no phase crossover, no gain crossover).
struct TClosedLoopJson {
  bool stable = false;
  std::optional<double> overshoot, settling_time, iae_setpoint, iae_load, Ms, gain_margin,
      phase_margin;
};

// A refused rule has error and neither settings nor closed_loop; Tn is absent
// for P, Tv for P and PI.
struct TControllerJson {
  std::string rule;
  std::string type;
  TControllerModelJson model;
  std::optional<double> Kp, Tn, Tv;
  std::optional<TClosedLoopJson> closed_loop;
  std::optional<std::string> error;
};

std::vector<TControllerJson> ControllerJson(std::span<const TControllerRow> rows);

}  // namespace velmora
