// `velmora identify --measured` on step-test logs as they come, run as a
// process: the best model against a least-squares optimum this test computes
// on its own, and the logs it must refuse or read with care.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/VelmoraProcess.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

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

struct TRows {
  std::vector<double> Time, Output;
};

// The log's rows with t <= tEnd: column 1 is the time, `output` the output.
TRows ReadRows(const std::string& path, int output, double tEnd) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the header
  TRows rows;
  while (std::getline(in, line)) {
    std::vector<double> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(std::stod(field));
    if (fields[1] > tEnd) break;
    rows.Time.push_back(fields[1]);
    rows.Output.push_back(fields[output]);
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

// The least-squares optimum of a structure with `lags` lags: the dead time on
// a grid of a tenth of a sample step up to a fifth of the window, the lags
// minimised at each point (from the previous point's), the gain solved for.
TFit Optimum(const TRows& rows, std::optional<double> offset, int lags) {
  const auto step = lags == 1 ? StepPT1 : StepPT2;
  const double span = rows.Time.back() - rows.Time.front();
  std::vector<double> logs(lags);
  for (int k = 0; k < lags; ++k) logs[k] = std::log(span / (4 + 8 * k));
  TFit best;
  for (double dead = 0; dead <= span / 5; dead += 0.1) {
    const auto fqs = [&](const std::vector<double>& x) {
      std::vector<double> p(x.size());
      for (size_t k = 0; k < x.size(); ++k) p[k] = std::exp(x[k]);
      return FitGain(rows, offset, dead, [&](double tau) { return step(tau, p); }).Fqs;
    };
    logs = Minimise(fqs, logs);
    std::vector<double> p(lags);
    for (int k = 0; k < lags; ++k) p[k] = std::exp(logs[k]);
    const TFit fit = FitGain(rows, offset, dead, [&](double tau) { return step(tau, p); });
    if (fit.Fqs < best.Fqs) best = fit;
  }
  return best;
}

// ---- The fixtures ----------------------------------------------------------

TEST_F(MeasuredLog, BestModelReachesTheOptimumOnTheHeaterLogs) {
  struct TCase {
    const char* Columns;
    int Output;  // its column in the file
  } const cases[] = {{"Time,Q1,T1", 3}, {"Time,Q1,T2", 4}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Columns);
    const TResult run =
        Run(Fixture("tclab-step.csv") + " --columns " + c.Columns + " --measured --json");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const json report = json::parse(run.Out);
    ASSERT_TRUE(report.contains("best")) << run.Out;
    const json& best = report["best"];
    const std::string structure = best["structure"];
    const int lags = structure == "P-T1-Tt" ? 1 : structure == "P-T2-Tt" ? 2 : 0;
    if (lags == 0) GTEST_SKIP() << "no independent optimum for " << structure;
    const json& point = report["working_point"];
    EXPECT_EQ(point["source"], "auto");
    EXPECT_EQ(point["t_step"], 0);  // the heater is on from the first row
    const TRows rows = ReadRows(std::string(VELMORA_LOGS) + "/tclab-step.csv", c.Output,
                                point["t2"].get<double>());
    const double offset = point["out_offset"];
    const TFit optimum = Optimum(rows, offset, lags);
    // The best model on the log as logged, times and all.
    const json& params = best["params"];
    std::vector<double> lagsOf{params["T1"].get<double>()};
    if (lags == 2) lagsOf.push_back(params["T2"]);
    // The model's gain is per unit of input; the log's response is to the step height.
    const double height = std::stod(report["fields"]["InEdit"].get<std::string>());
    const double gain = params["K"].get<double>() * height;
    const double fqs = ModelFqs(rows, offset, gain, params["Tt"], [&](double tau) {
      return lags == 1 ? StepPT1(tau, lagsOf) : StepPT2(tau, lagsOf);
    });
    // The optimum with the offset solved for too, for the report.
    const TFit free = Optimum(rows, std::nullopt, lags);
    std::printf(
        "%s: %s FQS %.6g (reported %.6g), optimum %.6g, ratio %.4f; K %.6g, optimum %.6g;"
        " offset free: FQS %.6g, K %.6g\n",
        c.Columns, structure.c_str(), fqs, best["fqs"].get<double>(), optimum.Fqs,
        fqs / optimum.Fqs, gain, optimum.Gain, free.Fqs, free.Gain);
    EXPECT_LE(fqs, 1.02 * optimum.Fqs);
    EXPECT_NEAR(gain, optimum.Gain, 0.02 * optimum.Gain);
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
    samples += t >= step - 0.5;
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
  EXPECT_NEAR(params["Tt"].get<double>(), dead + 0.5, 1.0);  // the window starts a sample early
  EXPECT_LE(best["fqs"].get<double>(), 1.2 * samples * sigma * sigma);
}

TEST_F(MeasuredLog, FindsStepAndWindowOnItsOwn) {
  struct TCase {
    const char* Name;
    double TStep, TBack, InputNoise;
    double T1, T2;  // the window expected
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
