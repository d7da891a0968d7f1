// `velmora identify --measured` on step-test logs as they come, run as a
// process: the best model against a least-squares optimum this test computes
// on its own, and the logs it must refuse or read with care.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "control/VelmoraPlant.h"
#include "control/VelmoraTuning.h"
#include "tools/VelmoraProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using velmora::LagPlant;
using velmora::TController;
using velmora::TControllerType;
using velmora::TPlant;
using velmora::TTuningRule;
using velmora::testing::Slurp;
using velmora::testing::TResult;

class MeasuredLog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velmora-logs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  TResult Run(const std::string& arguments) const {
    const std::string command = std::string(VELMORA_CLI) + " identify " + arguments + " >'" +
                                (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir_ / "out"), Slurp(dir_ / "err")};
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return "'" + path.string() + "'";
  }
  static std::string Fixture(const std::string& name) {
    return std::string("'") + VELMORA_LOGS + "/" + name + "'";
  }

  fs::path dir_;
};

// ---- An independent optimum ------------------------------------------------

// Unit step responses of the structures, tau the time after the dead time.
double StepPT1(double tau, const std::vector<double>& p) {
  return 1 - std::exp(-tau / p[0]);
}

double StepPT2(double tau, const std::vector<double>& p) {
  const double a = p[0], b = p[1];
  if (std::fabs(a - b) < 1e-9 * a) return 1 - (1 + tau / a) * std::exp(-tau / a);
  return 1 - (a * std::exp(-tau / a) - b * std::exp(-tau / b)) / (a - b);
}

// An oscillating pair: p = {D, w0}, 0 < D < 1.
double StepPT2S(double tau, const std::vector<double>& p) {
  const double d = p[0], w0 = p[1], wd = w0 * std::sqrt(1 - d * d);
  return 1 - std::exp(-d * w0 * tau) * (std::cos(wd * tau) + d * w0 / wd * std::sin(wd * tau));
}

struct TRows {
  std::vector<double> Time, Output;  // the time from the window's start
};

// The rows of a log with a header and "," between fields, t1 <= time <= t2,
// from the 1-based columns of time and output; the time counts from the
// first row, as the recording's does.
TRows ReadRows(const std::string& path, int time, int output, double t1, double t2) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the header
  TRows rows;
  std::optional<double> first;
  while (std::getline(in, line)) {
    std::vector<double> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(std::stod(field));
    if (!first) first = fields[time - 1];
    const double t = fields[time - 1] - *first;
    if (t < t1 - 1e-6) continue;
    if (t > t2 + 1e-6) break;
    rows.Time.push_back(t - t1);
    rows.Output.push_back(fields[output - 1]);
  }
  return rows;
}

// The sum of squares of y - offset - a * step(t - dead), a solved for.
struct TFit {
  double Fqs = INFINITY, Gain = 0;
};

// Without an offset, the offset is solved for as well.
TFit FitGain(const TRows& rows, std::optional<double> offset, double dead,
             const std::function<double(double)>& step) {
  double n = 0, sg = 0, sy = 0, sgg = 0, sgy = 0, syy = 0;
  for (size_t i = 0; i < rows.Time.size(); ++i) {
    const double g = rows.Time[i] > dead ? step(rows.Time[i] - dead) : 0;
    const double y = rows.Output[i] - offset.value_or(rows.Output[0]);
    n += 1;
    sg += g;
    sy += y;
    sgg += g * g;
    sgy += g * y;
    syy += y * y;
  }
  if (offset) return sgg == 0 ? TFit{} : TFit{syy - sgy * sgy / sgg, sgy / sgg};
  const double det = n * sgg - sg * sg;
  if (det == 0) return {};
  const double c = (sy * sgg - sg * sgy) / det, a = (n * sgy - sg * sy) / det;
  return {syy - c * sy - a * sgy, a};
}

// Nelder-Mead on the logarithms of the lags, from start.
std::vector<double> Minimise(const std::function<double(const std::vector<double>&)>& f,
                             std::vector<double> start) {
  const size_t n = start.size();
  std::vector<std::vector<double>> simplex(n + 1, start);
  for (size_t i = 0; i < n; ++i) simplex[i + 1][i] += 0.3;
  std::vector<double> value(n + 1);
  for (size_t i = 0; i <= n; ++i) value[i] = f(simplex[i]);
  for (int iteration = 0; iteration < 400; ++iteration) {
    std::vector<size_t> order(n + 1);
    for (size_t i = 0; i <= n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return value[a] < value[b]; });
    const size_t best = order[0], worst = order[n];
    if (value[worst] - value[best] < 1e-12 * (1 + value[best])) break;
    std::vector<double> centre(n, 0);
    for (size_t i = 0; i <= n; ++i)
      if (i != worst)
        for (size_t k = 0; k < n; ++k) centre[k] += simplex[i][k] / n;
    const auto along = [&](double factor) {
      std::vector<double> x(n);
      for (size_t k = 0; k < n; ++k) x[k] = centre[k] + factor * (simplex[worst][k] - centre[k]);
      return x;
    };
    const std::vector<double> reflected = along(-1);
    const double fr = f(reflected);
    if (fr < value[best]) {
      const std::vector<double> expanded = along(-2);
      const double fe = f(expanded);
      simplex[worst] = fe < fr ? expanded : reflected;
      value[worst] = std::min(fe, fr);
    } else if (fr < value[order[n - 1]]) {
      simplex[worst] = reflected;
      value[worst] = fr;
    } else {
      const std::vector<double> contracted = along(0.5);
      const double fc = f(contracted);
      if (fc < value[worst]) {
        simplex[worst] = contracted;
        value[worst] = fc;
      } else {
        for (size_t i = 0; i <= n; ++i)
          if (i != best) {
            for (size_t k = 0; k < n; ++k)
              simplex[i][k] = simplex[best][k] + 0.5 * (simplex[i][k] - simplex[best][k]);
            value[i] = f(simplex[i]);
          }
      }
    }
  }
  return *std::min_element(simplex.begin(), simplex.end(),
                           [&](const auto& a, const auto& b) { return f(a) < f(b); });
}

// The sum of squares of the log against a model with all its parameters given.
double ModelFqs(const TRows& rows, double offset, double gain, double dead,
                const std::function<double(double)>& step) {
  double sum = 0;
  for (size_t i = 0; i < rows.Time.size(); ++i) {
    const double g = rows.Time[i] > dead ? step(rows.Time[i] - dead) : 0;
    sum += std::pow(rows.Output[i] - offset - gain * g, 2);
  }
  return sum;
}

// A structure's unit step from its parameters' logarithms: the lags, or D and w0.
using TStep = std::function<double(double, const std::vector<double>&)>;
struct TStructure {
  TStep Step;
  std::vector<double> Start;  // the logarithms, in units of the window's span
  bool Oscillating = false;
};

TStructure StructureOf(const std::string& name, double span) {
  if (name == "P-T1-Tt") return {StepPT1, {std::log(span / 4)}};
  if (name == "P-T2-Tt") return {StepPT2, {std::log(span / 4), std::log(span / 12)}};
  return {StepPT2S, {std::log(0.5), std::log(20 / span)}, true};
}

double StepOf(const TStructure& s, const std::vector<double>& logs, double tau) {
  std::vector<double> p(logs.size());
  for (size_t k = 0; k < logs.size(); ++k) p[k] = std::exp(logs[k]);
  if (s.Oscillating && p[0] >= 1) return NAN;  // an oscillating pair needs D < 1
  return s.Step(tau, p);
}

// The least-squares optimum of a structure: the dead time on a grid of a
// tenth of the sample step up to a fifth of the window, the other parameters
// minimised at each point (from the previous point's), the gain solved for.
TFit Optimum(const TRows& rows, std::optional<double> offset, const std::string& structure) {
  const double span = rows.Time.back() - rows.Time.front();
  const double dt = rows.Time[1] - rows.Time[0];
  const TStructure s = StructureOf(structure, span);
  std::vector<double> logs = s.Start;
  TFit best;
  for (double dead = 0; dead <= span / 5; dead += dt / 10) {
    const auto fqs = [&](const std::vector<double>& x) {
      const TFit fit = FitGain(rows, offset, dead, [&](double tau) { return StepOf(s, x, tau); });
      return std::isfinite(fit.Fqs) ? fit.Fqs : INFINITY;
    };
    logs = Minimise(fqs, logs);
    const TFit fit = FitGain(rows, offset, dead, [&](double tau) { return StepOf(s, logs, tau); });
    if (fit.Fqs < best.Fqs) best = fit;
  }
  return best;
}

// ---- The fixtures ----------------------------------------------------------

// The parameters of a reported model, in the order its step takes them.
std::vector<double> ParamsOf(const std::string& structure, const json& params) {
  if (structure == "P-T1-Tt") return {params["T1"]};
  if (structure == "P-T2-Tt") return {params["T1"], params["T2"]};
  return {params["D"], params["w0"]};
}

TEST_F(MeasuredLog, BestModelReachesTheOptimumOnThePublicLogs) {
  struct TCase {
    const char* File;
    const char* Columns;
    int Time, Output;  // their columns in the file
  } const cases[] = {
      {"tclab-step.csv", "Time,Q1,T1", 2, 4},
      {"tclab-step.csv", "Time,Q1,T2", 2, 5},
      {"esp32-motor-step.csv", "'Tiempo (s),PWM,Velocidad (rad/s)'", 1, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Columns);
    const TResult run = Run(Fixture(c.File) + " --columns " + c.Columns + " --measured --json");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const json report = json::parse(run.Out);
    ASSERT_TRUE(report.contains("best")) << run.Out;
    const json& best = report["best"];
    const std::string structure = best["structure"];
    ASSERT_TRUE(structure == "P-T1-Tt" || structure == "P-T2-Tt" || structure == "P-T2S-Tt")
        << structure;
    const json& point = report["working_point"];
    EXPECT_EQ(point["source"], "auto");
    const TRows rows = ReadRows(std::string(VELMORA_LOGS) + "/" + c.File, c.Time, c.Output,
                                point["t1"], point["t2"]);
    const double offset = point["out_offset"];
    const TFit optimum = Optimum(rows, offset, structure);
    // The best model on the log as logged, times and all.
    const json& params = best["params"];
    const TStructure s = StructureOf(structure, 1);
    const std::vector<double> p = ParamsOf(structure, params);
    // The model's gain is per unit of input; the log's response is to the step height.
    const double height = std::stod(report["fields"]["InEdit"].get<std::string>());
    const double gain = params["K"].get<double>() * height;
    const double fqs =
        ModelFqs(rows, offset, gain, params["Tt"], [&](double tau) { return s.Step(tau, p); });
    std::printf(
        "%s %s: %s FQS %.6g (reported %.6g), optimum %.6g, ratio %.4f; K %.6g,"
        " optimum %.6g\n",
        c.File, c.Columns, structure.c_str(), fqs, best["fqs"].get<double>(), optimum.Fqs,
        fqs / optimum.Fqs, gain / height, optimum.Gain / height);
    EXPECT_LE(fqs, 1.02 * optimum.Fqs);
    EXPECT_NEAR(gain, optimum.Gain, 0.02 * std::abs(optimum.Gain));
  }
}

TEST_F(MeasuredLog, GermanExportGivesTheSameReport) {
  const TResult plain = Run(Fixture("tclab-step.csv") + " --columns Time,Q1,T1 --measured --json");
  const TResult german = Run(Fixture("tclab-step-de.csv") +
                             " --columns Zeit,Heizung,'Temperatur 1' --measured --json");
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  ASSERT_EQ(german.Status, 0) << german.Err;
  EXPECT_EQ(json::parse(plain.Out), json::parse(german.Out));
  // Columns by number, and the header's names in the text report.
  const TResult numbers = Run(Fixture("tclab-step-de.csv") + " --columns 2,3,4 --measured");
  EXPECT_NE(numbers.Out.find("Zeit = Zeit, Eingang = Heizung, Ausgang = Temperatur 1 "
                             "(Dezimalkomma)"),
            std::string::npos)
      << numbers.Out;
}

// ---- Logs of our own -------------------------------------------------------

// A first-order heater: baseline until tStep, a step of 40 % there, and
// optionally back at tBack; noise on input and output.
std::string HeaterLog(double tStep, double tBack, double inputNoise, double outputNoise,
                      double gain = 0.8, const char* separator = ",") {
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 1);
  std::string text =
      std::string("t") + separator + "power" + separator + "temp" + separator + "ambient\n";
  double y = 0;
  for (int i = 0; i < 1200; ++i) {
    const double t = 0.5 * i;
    const double u = (t >= tStep && t < tBack) ? 40 : 0;
    char line[160];
    std::snprintf(line, sizeof line, "%.2f%s%.4f%s%.4f%s21\n", t, separator,
                  u + inputNoise * noise(random), separator,
                  299.53 + y + outputNoise * noise(random), separator);
    text += line;
    y += (gain * u - y) * (1 - std::exp(-0.5 / 30));
  }
  return text;
}

// A logger's German export of a known plant, as it comes: a baseline, five
// columns, times that jitter by up to 3 % of the step, noise of 0.05 K. The
// best model must find the plant: gain, lag and dead time, and an FQS at the
// noise floor.
TEST_F(MeasuredLog, GermanExportOfAKnownPlant) {
  constexpr double K = 0.8, height = 40, lag = 30, dead = 5, sigma = 0.05, step = 50;
  std::mt19937 random(23);
  std::normal_distribution<double> noise(0, sigma);
  std::uniform_real_distribution<double> jitter(-0.015, 0.015);
  std::string text = "Nr;Zeit;Leistung;Temperatur;Umgebung\n";
  int samples = 0;
  for (int i = 0; i < 800; ++i) {
    const double t = 0.5 * i + (i % 3 == 0 ? jitter(random) : 0), tau = t - step - dead;
    const double y = 299.53 + (tau > 0 ? K * height * (1 - std::exp(-tau / lag)) : 0);
    char line[160];
    std::snprintf(line, sizeof line, "%d;%.3f;%d;%.4f;21,5\n", i, t, t >= step ? 40 : 0,
                  y + noise(random));
    std::string row = line;
    std::replace(row.begin(), row.end(), '.', ',');
    text += row;
    samples += t >= step;
  }
  const TResult run =
      Run(Write("export.csv", text) + " --columns Zeit,Leistung,Temperatur --measured --json");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json report = json::parse(run.Out);
  EXPECT_TRUE(report.contains("resampled"));
  const json& best = report["best"];
  const json& params = best["params"];
  std::printf("known plant: %s K %.5g Tt %.4g T1 %.4g FQS %.5g (noise floor %.5g)\n",
              best["structure"].get<std::string>().c_str(), params["K"].get<double>(),
              params["Tt"].get<double>(), params["T1"].get<double>(), best["fqs"].get<double>(),
              samples * sigma * sigma);
  EXPECT_NEAR(params["K"].get<double>(), K, 0.02 * K);  // per unit of input
  // The dead time counts from the window's start, the last sample before the step.
  EXPECT_NEAR(params["Tt"].get<double>(), dead + 0.5, 0.05);
  EXPECT_LE(best["fqs"].get<double>(), 1.2 * samples * sigma * sigma);
}

// A known plant K e^(-L s) / prod(1 + T s), logged as a logger writes it: a
// row number and an ambient column beside time, input and output, a step of
// `height` at tStep (and back at tBack), times that jitter on every third row.
struct TKnownLog {
  const char* Name;
  double K;
  std::vector<double> Lags;
  double L, Height, TStep, TBack, Dt;
  int Rows;
  double Noise;  // relative to the response's size
  bool German;
  double Jitter;  // relative to the sample step
};

std::string LogOf(const TKnownLog& c) {
  const auto response = [&](double tau) {
    if (tau <= 0) return 0.0;
    return c.Lags.size() == 1 ? StepPT1(tau, c.Lags) : StepPT2(tau, c.Lags);
  };
  std::mt19937 random(31);
  std::normal_distribution<double> noise(0, c.Noise * std::abs(c.K * c.Height));
  std::uniform_real_distribution<double> jitter(-c.Jitter, c.Jitter);
  const char separator = c.German ? ';' : ',';
  std::string text = std::string("row") + separator + "time" + separator + "cmd" + separator +
                     "value" + separator + "ambient\n";
  for (int i = 0; i < c.Rows; ++i) {
    const double t = c.Dt * (i + (i % 3 == 1 ? jitter(random) : 0));
    const double u = t >= c.TStep && t < c.TBack ? c.Height : 0;
    const double y = 20 +
                     c.K * c.Height * (response(t - c.TStep - c.L) - response(t - c.TBack - c.L)) +
                     noise(random);
    char line[200];
    std::snprintf(line, sizeof line, "%d%c%.5f%c%.6g%c%.7f%c21.5\n", i, separator, t, separator, u,
                  separator, y, separator);
    std::string row = line;
    if (c.German) std::replace(row.begin(), row.end(), '.', ',');
    text += row;
  }
  return text;
}

// The row of a rule and a controller type in the JSON of --tune.
const json& RowOf(const json& rows, const char* rule, const char* type) {
  for (const json& row : rows)
    if (row["rule"] == rule && row["type"] == type) return row;
  throw std::runtime_error(std::string("no row ") + rule + " " + type);
}

// Logs of known plants, typed nothing but the columns: the best model has the
// plant's structure and gain, and SIMC's and AMIGO's PI on it are the rule's
// on the true plant (a reverse-acting plant's carry its sign).
TEST_F(MeasuredLog, KnownPlantsAsLoggedGiveTheirModelAndController) {
  const TKnownLog cases[] = {
      {"exact P-T2-Tt, step of 50", 0.5, {4, 1}, 1, 50, 10, 1e9, 0.05, 1200, 0, false, 0},
      {"irregular times, step of 0.1", 2, {8, 2}, 3, 0.1, 20, 1e9, 0.1, 2000, 0.005, false, 0.03},
      {"German export", 1.5, {12}, 2, 25, 15, 1e9, 0.1, 1500, 0.01, true, 0},
      {"reverse-acting load cell", -0.8, {3}, 0.6, 40, 5, 1e9, 0.02, 2000, 0.005, false, 0.02},
      {"steps back before settling", 1.5, {30}, 5, 2.5, 50, 110, 0.1, 1500, 0.005, false, 0},
      {"ends at 1.2 T", 0.7, {30}, 3, 2, 10, 1e9, 0.1, 450, 0.01, false, 0},
  };
  for (const TKnownLog& c : cases) {
    SCOPED_TRACE(c.Name);
    const TResult run =
        Run(Write("known.csv", LogOf(c)) + " --columns time,cmd,value --measured --tune --json");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const json report = json::parse(run.Out);
    const json& best = report["best"];
    const json& params = best["params"];
    const std::string structure = c.Lags.size() == 1 ? "P-T1-Tt" : "P-T2-Tt";
    const double tolerance = c.Noise == 0 ? 0.02 : 0.1;
    const TPlant truth = *LagPlant(std::abs(c.K), c.Lags, c.L);
    const double sign = c.K < 0 ? -1 : 1;
    std::printf("%s: %s K %.5g Tt %.4g FQS %.4g", c.Name,
                best["structure"].get<std::string>().c_str(), params["K"].get<double>(),
                params["Tt"].get<double>(), best["fqs"].get<double>());
    EXPECT_EQ(best["structure"], structure);
    EXPECT_NEAR(params["K"].get<double>(), c.K, 0.02 * std::abs(c.K));
    for (const auto& [rule, name] :
         {std::pair{TTuningRule::kSimc, "SIMC"}, std::pair{TTuningRule::kAmigo, "AMIGO"}}) {
      SCOPED_TRACE(name);
      const TController expected = *velmora::Tune(rule, TControllerType::kPI, truth).Controller;
      const json& row = RowOf(report["controllers"], name, "PI");
      ASSERT_TRUE(row.contains("Kp")) << row.dump();
      std::printf("; %s PI Kp %.5g (rule on the plant %.5g)", name, row["Kp"].get<double>(),
                  sign * expected.Kp);
      EXPECT_NEAR(row["Kp"].get<double>(), sign * expected.Kp, tolerance * expected.Kp);
      EXPECT_NEAR(row["Tn"].get<double>(), expected.Tn, tolerance * expected.Tn);
    }
    std::printf("\n");
  }
}

TEST_F(MeasuredLog, FindsStepAndWindowOnItsOwn) {
  struct TCase {
    const char* Name;
    double TStep, TBack, InputNoise;
    double T1, T2;  // the window expected: from the last sample before the step
  } const cases[] = {
      {"baseline", 50, 1e9, 0, 49.5, 599.5},
      {"noise on the input", 50, 1e9, 2, 49.5, 599.5},
      {"step back", 50, 400, 0, 49.5, 399.5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Write("heater.csv", HeaterLog(c.TStep, c.TBack, c.InputNoise, 0.05));
    const TResult run = Run(file + " --columns t,power,temp --measured --json");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const json report = json::parse(run.Out);
    const json& point = report["working_point"];
    EXPECT_EQ(point["t_step"], c.TStep);
    EXPECT_EQ(point["t1"], c.T1);
    EXPECT_EQ(point["t2"], c.T2);
    EXPECT_NEAR(point["out_offset"].get<double>(), 299.53, 0.05);  // not rounded to 300
    EXPECT_NEAR(point["in_offset"].get<double>(), 0, 4 * c.InputNoise / 10 + 1e-12);
    if (c.InputNoise > 0)
      EXPECT_EQ(report["hints"], json::array({"verrauschter Eingang als Sprung gemittelt"}));
    else
      EXPECT_FALSE(report.contains("hints"));
    EXPECT_FALSE(report.contains("resampled"));
  }
}

TEST_F(MeasuredLog, RefusesBrokenLogsClearly) {
  struct TCase {
    const char* Name;
    std::string Text;
    const char* Options;
    const char* Error;
  } const cases[] = {
      {"time backwards", "t,u,y\n0,0,0\n1,1,1\n2,1,2\n1.5,1,3\n", "--measured",
       "line 5: the time goes backwards (1.500000)"},
      {"thousands separator", "Zeit;Eingang;Ausgang\n0;0;1,5\n1;1;1.234,5\n", "--measured",
       "line 3: '1.234,5' has a thousands separator; export without one"},
      {"thousands separator forced", "0;0;1234\n1;1;1.234\n", "--decimal-comma",
       "line 2: '1.234' has a thousands separator"},
      {"NaN", "0 0 0\n1 1 nan\n", "", "line 2: not a finite number"},
      {"too many columns", "a,b,c,d,e\n0,0,0,0,0\n", "--measured",
       "choose them with --columns TIME,INPUT,OUTPUT"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TResult run = Run(Write("log.csv", c.Text) + " " + c.Options + " --json");
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Out.empty()) << run.Out;
    EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  EXPECT_EQ(Run(Write("log.csv", "0,0,0\n") + " --columns 1,2").Status, 2);
}

// A noisy log that starts at its step: the output offset is a least-squares
// parameter like the model's, so best FQS and gain are those of the optimum
// with the offset free, not of the level the first samples show.
TEST_F(MeasuredLog, OffsetWithoutBaselineIsFittedWithTheModel) {
  constexpr double K = 1.5, sigma = 0.075;
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, sigma);
  std::string text = "t,u,y\n";
  for (int i = 0; i < 600; ++i) {
    const double t = 0.05 * i;
    char line[96];
    std::snprintf(line, sizeof line, "%.2f,1,%.6f\n", t,
                  10 + K * StepPT2(t, {2, 1}) + noise(random));
    text += line;
  }
  const std::string file = Write("baseless.csv", text);
  const TResult run = Run(file + " --measured --json");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json report = json::parse(run.Out);
  const json& best = report["best"];
  const json& point = report["working_point"];
  EXPECT_EQ(point["t1"], 0);
  EXPECT_EQ(point["source"], "auto");
  const TRows rows = ReadRows((dir_ / "baseless.csv").string(), 1, 3, 0, point["t2"]);
  const TFit optimum = Optimum(rows, std::nullopt, "P-T2-Tt");
  std::printf("without baseline: %s K %.5g FQS %.6g offset %.5g; optimum K %.5g FQS %.6g\n",
              best["structure"].get<std::string>().c_str(), best["params"]["K"].get<double>(),
              best["fqs"].get<double>(), point["out_offset"].get<double>(), optimum.Gain,
              optimum.Fqs);
  EXPECT_LE(best["fqs"].get<double>(), 1.002 * optimum.Fqs);
  EXPECT_NEAR(best["params"]["K"].get<double>(), optimum.Gain, 0.005 * optimum.Gain);
  EXPECT_NEAR(std::stod(report["fields"]["KSEdit"].get<std::string>()), K, 0.02 * K);
}

TEST_F(MeasuredLog, BaselessAndFlatLogsStillReport) {
  // The heater on from the first row: no baseline, a hint says how the offsets came.
  const TResult baseless = Run(Write("on.csv", HeaterLog(0, 1e9, 0, 0.05)) +
                               " --columns t,power,temp --measured --json");
  ASSERT_EQ(baseless.Status, 0) << baseless.Err;
  const json report = json::parse(baseless.Out);
  EXPECT_NEAR(report["working_point"]["out_offset"].get<double>(), 299.53, 0.1);
  ASSERT_EQ(report["hints"].size(), 1u);
  EXPECT_NE(report["hints"][0].get<std::string>().find("Kein Ruhewert"), std::string::npos);
  // A log that never rises: the commands say why, nothing breaks.
  const TResult flat = Run(Write("flat.csv", HeaterLog(50, 1e9, 0, 0.05, 0)) +
                           " --columns t,power,temp --measured --json");
  ASSERT_EQ(flat.Status, 0) << flat.Err;
  EXPECT_FALSE(json::parse(flat.Out)["messages"].empty());
}

TEST_F(MeasuredLog, IrregularTimesAreResampledAndSaidSo) {
  std::string text = "t,u,y\n";
  double t = 0;
  for (int i = 0; i < 400; ++i, t += i % 7 == 0 ? 0.7 : 0.5) {
    const double y = t < 20 ? 1 : 1 + 2 * (1 - std::exp(-(t - 20) / 15));
    text += std::to_string(t) + "," + (t < 20 ? "0" : "1") + "," + std::to_string(y) + "\n";
  }
  const TResult run = Run(Write("irregular.csv", text) + " --measured --json");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json report = json::parse(run.Out);
  EXPECT_EQ(report["resampled"]["dt"], 0.5);
  EXPECT_NEAR(report["resampled"]["max_step_deviation"].get<double>(), 0.4, 1e-9);
  EXPECT_NE(Run(Write("irregular.csv", text) + " --measured").Out.find("Zeitraster:"),
            std::string::npos);
}

TEST_F(MeasuredLog, ColumnsOnAPlainRecordingChangeNothing) {
  const std::string file = Write("plain.csv", HeaterLog(50, 1e9, 0, 0.05));
  const TResult plain = Run(file + " --json");  // four columns: the fourth is the enable input
  const TResult chosen = Run(file + " --columns 1,2,3,4 --json");
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  EXPECT_EQ(plain.Out, chosen.Out);
}

// A typed offset is used as typed, not as the field's three digits display it.
TEST_F(MeasuredLog, TypedOffsetsAreUsedAsGiven) {
  const std::string file = Write("heater.csv", HeaterLog(50, 1e9, 0, 0));
  for (const char* options : {"", " --measured"}) {
    SCOPED_TRACE(options);
    const TResult run =
        Run(file + " --columns t,power,temp --in-offset 0 --out-offset 299.53 --t1 49.5" + options +
            " --json");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const json report = json::parse(run.Out);
    EXPECT_EQ(report["fields"]["OutOffsetEdit"], "299.53");
    EXPECT_EQ(report["fields"]["Out1CursorEdit"], "299.53");
  }
  const json measured =
      json::parse(Run(file + " --columns t,power,temp --out-offset 299.53 --measured --json").Out);
  EXPECT_EQ(measured["working_point"]["out_offset"], 299.53);
  EXPECT_EQ(measured["working_point"]["source"], "given");
}

// An enable column chosen by name gates the rows, as --enable does: the rows
// before the logger was enabled are not recorded.
TEST_F(MeasuredLog, EnableColumnChosenGatesTheRows) {
  std::string text = "nr,t,u,y,ok\n";
  for (int i = 0; i < 400; ++i) {
    const double t = 0.5 * i, tau = t - 60;
    char line[96];
    std::snprintf(line, sizeof line, "%d,%.1f,%d,%.6f,%d\n", i, t, t >= 50 ? 2 : 0,
                  tau > 0 ? 2 * 0.7 * (1 - std::exp(-tau / 12)) : 0.0, i >= 40 ? 5 : 0);
    text += line;
  }
  const std::string file = Write("enabled.csv", text);
  const TResult gated = Run(file + " --columns t,u,y,ok --measured --json");
  ASSERT_EQ(gated.Status, 0) << gated.Err;
  const json report = json::parse(gated.Out);
  EXPECT_EQ(report["recorded"], 360);
  EXPECT_NEAR(report["best"]["params"]["K"].get<double>(), 0.7, 1e-3);
  EXPECT_EQ(json::parse(Run(file + " --columns t,u,y --measured --json").Out)["recorded"], 400);
}

TEST_F(MeasuredLog, SummaryHasOneRowPerFile) {
  const std::string a = Write("a.csv", HeaterLog(50, 1e9, 0, 0.05));
  const std::string b = Write("b.csv", HeaterLog(20, 1e9, 1, 0.1, 1.5));
  const std::string broken = Write("broken.csv", "t,power,temp\n0,0,0\n0,1,1\n");
  const TResult run =
      Run(a + " " + b + " " + broken + " --columns t,power,temp --measured --summary '" +
          (dir_ / "audit.csv").string() + "'");
  EXPECT_EQ(run.Status, 2);  // one file could not be read
  std::stringstream lines(run.Out);
  std::vector<json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]["file"], a.substr(1, a.size() - 2));
  EXPECT_TRUE(objects[0].contains("best"));
  EXPECT_NE(objects[2]["error"].get<std::string>().find("the time repeats"), std::string::npos);
  const std::string audit = Slurp(dir_ / "audit.csv");
  std::stringstream rows(audit);
  std::string header, row;
  std::getline(rows, header);
  EXPECT_EQ(header, "file,type,gain,best,parameters,fqs,hints");
  std::getline(rows, row);
  EXPECT_NE(row.find("mit Ausgleich"), std::string::npos) << row;
  EXPECT_NE(row.find("K="), std::string::npos) << row;
  EXPECT_EQ(std::count(audit.begin(), audit.end(), '\n'), 4) << audit;
}

}  // namespace
