#include "refine/RefineSampled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "RefineCases.h"

namespace velmora {
namespace {

using K = TStructureKind;

double Scale(const std::vector<double>& y) {
  double s = 0;
  for (double v : y) s = std::max(s, std::fabs(v));
  return s;
}

// A step at the first sample gives the closed-form response at the sample
// times, for every structure and dead times on and between the samples.
TEST(SampledResponseTest, StepAtTheFirstSampleIsTheClosedForm) {
  const double h = 0.05;
  for (double deadTime : {0.0, 0.5, 0.53, 1.2345}) {
    for (const auto& c : test::ModelCases(deadTime)) {
      SCOPED_TRACE(c.Name + " Tt " + std::to_string(deadTime));
      const std::vector<double> u(800, 1.0);
      const std::vector<double> y = SampledResponse(c.Model, u, h);
      const double scale = Scale(y);
      for (size_t k = 0; k < u.size(); ++k)
        ASSERT_NEAR(y[k], StepResponse(c.Model, k * h), 1e-9 * scale) << k;
    }
  }
}

// The same plants written as differential equations of their own, integrated
// with fine Runge-Kutta steps (the dead time a whole number of them).
using TDerivative =
    std::function<void(const std::vector<double>& x, double u, std::vector<double>& dx)>;

struct TOde {
  int States;
  TDerivative F;
  std::function<double(const std::vector<double>&)> Output;
};

TOde OdeOf(const TStepModel& m) {
  const auto& p = m.Params;
  switch (m.Kind) {
    case K::kPT1Tt:
      return {1, [=](auto& x, double u, auto& dx) { dx[0] = (u - x[0]) / p[1]; },
              [=](auto& x) { return p[0] * x[0]; }};
    case K::kPT2Tt:
      return {2,
              [=](auto& x, double u, auto& dx) {
                dx[0] = (u - x[0]) / p[1];
                dx[1] = (x[0] - x[1]) / p[2];
              },
              [=](auto& x) { return p[0] * x[1]; }};
    case K::kPT2STt:  // y'' + 2 D w0 y' + w0^2 y = w0^2 K u
      return {2,
              [=](auto& x, double u, auto& dx) {
                dx[0] = x[1];
                dx[1] = p[2] * p[2] * (p[0] * u - x[0]) - 2 * p[1] * p[2] * x[1];
              },
              [](auto& x) { return x[0]; }};
    case K::kIT1Tt:
      return {2,
              [=](auto& x, double u, auto& dx) {
                dx[0] = (u - x[0]) / p[1];
                dx[1] = p[0] * x[0];
              },
              [](auto& x) { return x[1]; }};
    default:
      return {0, nullptr, nullptr};
  }
}

std::vector<double> FineSimulation(const TStepModel& m, const std::vector<double>& u, double h,
                                   int substeps) {
  const TOde ode = OdeOf(m);
  const double dt = h / substeps;
  const long delaySteps = std::lround(m.DeadTime() / dt);
  const auto input = [&](long fine) {  // the delayed input on substep `fine`
    const long k = (fine - delaySteps) / substeps;
    return fine < delaySteps ? 0.0 : u[std::min<size_t>(k, u.size() - 1)];
  };
  std::vector<double> x(ode.States, 0.0), k1(x), k2(x), k3(x), k4(x), tmp(x), y;
  for (long fine = 0; y.size() < u.size(); ++fine) {
    if (fine % substeps == 0) y.push_back(ode.Output(x));
    const double v = input(fine);
    const auto stage = [&](const std::vector<double>& from, double w, std::vector<double>& k) {
      for (int i = 0; i < ode.States; ++i) tmp[i] = x[i] + w * dt * from[i];
      ode.F(tmp, v, k);
    };
    ode.F(x, v, k1);
    stage(k1, 0.5, k2);
    stage(k2, 0.5, k3);
    stage(k3, 1.0, k4);
    for (int i = 0; i < ode.States; ++i) x[i] += dt / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
  return y;
}

// A ramp, a step back down and a pseudo-random binary stretch.
std::vector<double> MixedInput(int n) {
  std::mt19937 rng(5);
  std::vector<double> u(n);
  for (int k = 0; k < n; ++k) {
    if (k < n / 4)
      u[k] = std::min(1.0, k / 5.0);
    else if (k < n / 2)
      u[k] = -0.5;
    else
      u[k] = (rng() & 1) ? 1.0 : -1.0;
  }
  return u;
}

TEST(SampledResponseTest, AnyInputAgreesWithAFinelySteppedSimulation) {
  const double h = 0.1;
  const std::vector<TStepModel> plants{{K::kPT1Tt, 1, {2, 3, 0.74}},
                                       {K::kPT2Tt, 1, {0.8, 2, 0.5, 1.13}},
                                       {K::kPT2Tt, 1, {1, 1, 1, 0}},
                                       {K::kPT2STt, 1, {1.5, 0.2, 1.5, 0.37}},
                                       {K::kIT1Tt, 1, {0.5, 2, 0.61}}};
  const std::vector<double> u = MixedInput(400);
  for (const TStepModel& plant : plants) {
    SCOPED_TRACE(StructureInfo(plant.Kind).Name);
    const std::vector<double> y = SampledResponse(plant, u, h);
    const std::vector<double> fine = FineSimulation(plant, u, h, 100);
    const double scale = Scale(fine);
    for (size_t k = 0; k < u.size(); ++k) ASSERT_NEAR(y[k], fine[k], 1e-9 * scale) << k;
  }
}

// The Jacobian against central differences, for every structure, with the
// dead time between two samples.
TEST(SampledResponseTest, JacobianMatchesDifferences) {
  const double h = 0.1;
  const std::vector<double> u = MixedInput(300);
  for (const auto& c : test::ModelCases(0.83)) {
    SCOPED_TRACE(c.Name);
    Eigen::MatrixXd jac;
    const std::vector<double> y = SampledResponse(c.Model, u, h, &jac);
    const double scale = Scale(y);
    for (int p = 0; p < c.Model.ParamCount(); ++p) {
      const double step = 1e-6 * std::max(1.0, std::fabs(c.Model.Params[p]));
      TStepModel up = c.Model, down = c.Model;
      up.Params[p] += step;
      down.Params[p] -= step;
      const auto yu = SampledResponse(up, u, h), yd = SampledResponse(down, u, h);
      for (size_t k = 0; k < u.size(); ++k)
        ASSERT_NEAR(jac(k, p), (yu[k] - yd[k]) / (2 * step), 1e-5 * scale) << p << " at " << k;
    }
  }
}

}  // namespace
}  // namespace velmora
