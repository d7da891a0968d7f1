#include "control/VelmoraControllers.h"

namespace velmora {

namespace {

TControllerModelJson ModelJson(const TTuningModel& m) {
  TControllerModelJson j;
  if (m.SecondOrder) {
    const TSecondOrder& s = *m.SecondOrder;
    (s.Integrating ? j.KI : j.K) = s.K;
    if (!s.Integrating) j.T = s.T1;
    j.T2 = s.T2;
    j.L = s.L;
    return j;
  }
  const TFirstOrder& f = m.FirstOrder;
  (f.Integrating ? j.KI : j.K) = f.K;
  if (!f.Integrating) j.T = f.T;
  j.L = f.L;
  return j;
}

TClosedLoopJson ClosedLoopJson(const TRobustness& r, const TLoopResponse& response) {
  TClosedLoopJson j;
  j.stable = r.Stable;
  if (!r.Stable) return j;
  j.overshoot = response.Overshoot;
  j.settling_time = response.SettlingTime;
  j.iae_setpoint = response.IaeSetpoint;
  j.iae_load = response.IaeLoad;
  j.Ms = r.Ms;
  j.gain_margin = r.GainMargin;
  j.phase_margin = r.PhaseMargin;
  return j;
}

}  // namespace

std::vector<TControllerRow> TuneControllers(const TPlant& plant, std::optional<double> tauC) {
  std::vector<TControllerRow> rows;
  for (const TTuningRow& t : TuningRows()) {
    TControllerRow row{t.Rule, t.Type, Tune(t.Rule, t.Type, plant, tauC), {}, {}};
    if (row.Tuning.Controller && IsValidTransfer(plant.Transfer)) {
      row.Robustness = AnalyseLoop(plant.Transfer, *row.Tuning.Controller);
      row.Response = SimulateLoop(plant.Transfer, *row.Tuning.Controller, *row.Robustness);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TControllerJson> ControllerJson(std::span<const TControllerRow> rows) {
  std::vector<TControllerJson> out;
  for (const TControllerRow& row : rows) {
    TControllerJson j{RuleName(row.Rule),
                      ControllerTypeName(row.Type),
                      ModelJson(row.Tuning.Model),
                      {},
                      {},
                      {},
                      {},
                      {}};
    if (const auto& c = row.Tuning.Controller) {
      j.Kp = c->Kp;
      if (c->Type != TControllerType::kP) j.Tn = c->Tn;
      if (c->Type == TControllerType::kPID) j.Tv = c->Tv;
      if (row.Robustness && row.Response)
        j.closed_loop = ClosedLoopJson(*row.Robustness, *row.Response);
    } else {
      j.error = row.Tuning.Refusal;
    }
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace velmora
