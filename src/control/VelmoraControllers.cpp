#include "control/VelmoraControllers.h"

#include <cmath>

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

TClosedLoopJson ClosedLoopJson(const TControllerRow& row) {
  const TRobustness& r = *row.Robustness;
  const TLoopResponse& response = *row.Response;
  TClosedLoopJson j;
  j.stable = r.Stable;
  if (!r.Stable) return j;
  j.overshoot = response.Overshoot;
  j.settling_time = response.SettlingTime;
  j.iae_setpoint = response.IaeSetpoint;
  j.iae_load = response.IaeLoad;
  j.Ms = r.Ms;
  j.Ms_worst = row.MsWorst;
  j.gain_margin = r.GainMargin;
  if (r.GainMargin) j.gain_margin_db = GainMarginDb(*r.GainMargin);
  j.phase_margin = r.PhaseMargin;
  j.u_peak = response.InputPeak;
  j.u_tv = response.InputVariation;
  return j;
}

}  // namespace

double GainMarginDb(double gainMargin) {
  return 20 * std::log10(gainMargin);
}

std::vector<TControllerRow> TuneControllers(const TPlant& plant, std::optional<double> tauC,
                                            const TUncertainty& box) {
  std::vector<TControllerRow> rows;
  for (const TTuningRow& t : TuningRows()) {
    TControllerRow row{t.Rule, t.Type, Tune(t.Rule, t.Type, plant, tauC), {}, {}, {}};
    if (row.Tuning.Controller && IsValidTransfer(plant.Transfer)) {
      const TController& c = *row.Tuning.Controller;
      row.Robustness = AnalyseLoop(plant.Transfer, c);
      row.Response = SimulateLoop(plant.Transfer, c, *row.Robustness);
      if (row.Robustness->Stable) row.MsWorst = WorstCornerMs(plant.Transfer, c, box);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TControllerJson> ControllerJson(std::span<const TControllerRow> rows) {
  std::vector<TControllerJson> out;
  for (const TControllerRow& row : rows) {
    TControllerJson j;
    j.rule = RuleName(row.Rule);
    j.type = ControllerTypeName(row.Type);
    j.purpose = RulePurpose(row.Rule);
    j.overshoot_design = RuleOvershootDesign(row.Rule);
    j.model = ModelJson(row.Tuning.Model);
    if (const auto& c = row.Tuning.Controller) {
      j.Kp = c->Kp;
      if (c->Type != TControllerType::kP) j.Tn = c->Tn;
      if (c->Type == TControllerType::kPID) j.Tv = c->Tv;
      j.tau_c = row.Tuning.TauC;
      if (row.Robustness && row.Response) j.closed_loop = ClosedLoopJson(row);
    } else {
      j.error = row.Tuning.Refusal;
    }
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace velmora
