// Logs as they come: columns by name or number, German exports, irregular
// times, the one rule for values, and the working point found from them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "state/VelmoraLogFile.h"
#include "state/VelmoraNorm.h"
#include "state/VelmoraRun.h"
#include "state/VelmoraWorkingPoint.h"

namespace velmora {
namespace {

TLog Read(const std::string& text, std::vector<std::string> columns = {},
          bool decimalComma = false) {
  TLogOptions options;
  options.Columns = std::move(columns);
  options.DecimalComma = decimalComma;
  return ReadLog(text, options);
}

TEST(LogFile, PicksColumnsByNameOrNumber) {
  const std::string text =
      "# logger export\n,Time,Q1,T1,T2\n0,0.0,0,20.5,21\n1,1.0,50,20.5,21.5\n2,2.0,50,21.25,22\n";
  for (const std::vector<std::string>& columns :
       {std::vector<std::string>{"Time", "Q1", "T1"}, {"time", "q1", "t1"}, {"2", "3", "4"}}) {
    const TLog log = Read(text, columns);
    EXPECT_EQ(log.Header, (std::vector<std::string>{"", "Time", "Q1", "T1", "T2"}));
    EXPECT_EQ(log.Names, (std::vector<std::string>{"Time", "Q1", "T1"}));
    EXPECT_EQ(log.Time, (std::vector<long double>{0, 1, 2}));
    EXPECT_EQ(log.Input, (std::vector<long double>{0, 50, 50}));
    EXPECT_EQ(log.Output, (std::vector<long double>{20.5L, 20.5L, 21.25L}));
    EXPECT_TRUE(log.Enable.empty());
    EXPECT_FALSE(log.Resampled);
  }
}

TEST(LogFile, ReadsGermanExportsAsTheyAre) {
  const std::string german = "Zeit;Leistung;Temperatur\n0;0;20,5\n0,5;1,5;20,75\n1;1,5;-2,5e-1\n";
  for (const bool forced : {false, true}) {
    const TLog log = Read(german, {}, forced);
    EXPECT_TRUE(log.DecimalComma);
    EXPECT_EQ(log.Time, (std::vector<long double>{0, 0.5L, 1}));
    EXPECT_EQ(log.Output[2], -0.25L);
    EXPECT_EQ(log.Names[2], "Temperatur");
  }
  // ";" with decimal points is no German export.
  EXPECT_FALSE(Read("t;u;y\n0;1.5;2\n1;1.5;3\n").DecimalComma);
  EXPECT_TRUE(LooksLikeDecimalComma(german));
  EXPECT_FALSE(LooksLikeDecimalComma("0, 1, 2\n1, 1, 3\n"));
}

// Every value exactly as the extended parse gives it, however many digits.
TEST(LogFile, ValuesAsTheExtendedParseGivesThem) {
  std::mt19937_64 random(5);
  std::string text;
  std::vector<std::string> outputs;
  for (int row = 0; row < 2000; ++row) {
    const int digits = 1 + static_cast<int>(random() % 24), point = static_cast<int>(random() % 22);
    std::string value = random() % 2 ? "-" : "";
    for (int k = 0; k < digits; ++k) {
      if (k == point) value += '.';
      value += static_cast<char>('0' + random() % 10);
    }
    outputs.push_back(value);
    text += std::to_string(row) + " 0 " + value + "\n";
  }
  const TLog log = Read(text);
  ASSERT_EQ(log.Output.size(), outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i)
    EXPECT_EQ(log.Output[i], std::strtold(outputs[i].c_str(), nullptr)) << outputs[i];
  const TLog german = Read("0;0;-0,000123456789012345678\n1;1;12345678901234567,89\n");
  EXPECT_EQ(german.Output[0], std::strtold("-0.000123456789012345678", nullptr));
  EXPECT_EQ(german.Output[1], std::strtold("12345678901234567.89", nullptr));
}

TEST(LogFile, ResamplesIrregularTimesOntoTheMedianStep) {
  // Steps of 1 s except one of 1.5 s: the grid keeps 1 s and interpolates.
  const TLog log = Read("t u y\n0 0 0\n1 1 10\n2 1 20\n3.5 1 35\n4.5 1 45\n5.5 1 55\n");
  ASSERT_TRUE(log.Resampled);
  EXPECT_EQ(log.Resampled->Dt, 1);
  EXPECT_NEAR(static_cast<double>(log.Resampled->MaxStepDeviation), 0.5, 1e-15);
  EXPECT_EQ(log.StepWidth(), 1);
  ASSERT_EQ(log.Time.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(log.Time[k], k);
    EXPECT_NEAR(static_cast<double>(log.Output[k]), 10.0 * k, 1e-12) << k;
  }
  // Jitter within 1 % of the step leaves a log as it is.
  const TLog even = Read("0 0 0\n1.005 1 1\n2 1 2\n3.004 1 3\n");
  EXPECT_FALSE(even.Resampled);
  EXPECT_EQ(even.Time[1], 1.005L);
}

TEST(LogFile, ResampledGridPassesThroughTheLoggedStep) {
  // The input steps at the row of 3.3 s, between grid points of a grid from
  // 0: the grid runs through 3.3 s instead, so the step stays where it was
  // logged and the samples before it keep the level before it.
  const TLog log = Read("t u y\n0.2 0 0\n1.2 0 0\n2.4 0 0\n3.3 1 0\n4.2 1 1\n5.2 1 2\n6.2 1 3\n");
  ASSERT_TRUE(log.Resampled);
  ASSERT_EQ(log.Resampled->Dt, 1);
  const std::vector<long double> times{0.3L, 1.3L, 2.3L, 3.3L, 4.3L, 5.3L};
  ASSERT_EQ(log.Time.size(), times.size());
  for (size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(log.Time[k], times[k], 1e-15L) << k;
  EXPECT_EQ(log.Time[3], std::strtold("3.3", nullptr));
  EXPECT_EQ(log.Input[3], 1);
  EXPECT_EQ(log.Input[2], 0);
}

TEST(LogFile, RefusesWhatCannotBeReadNamingTheLine) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Columns;
    const char* English;
    const char* German;
  };
  const TCase cases[] = {
      {"time backwards",
       "t u y\n0 0 0\n1 1 1\n0.5 1 2\n",
       {},
       "line 4: the time goes backwards",
       "Zeile 4: die Zeit 0.500000 läuft rückwärts"},
      {"time repeats", "0 0 0\n1 1 1\n1 1 2\n", {}, "line 3: the time repeats", "wiederholt sich"},
      {"thousands separator",
       "Zeit;Eingang;Ausgang\n0;0;1,5\n1;1;1.234,5\n",
       {},
       "line 3: '1.234,5' has a thousands separator",
       "Tausendertrennzeichen"},
      {"NaN", "0,0,0\n1,1,nan\n", {}, "line 2: not a finite number", "keine endliche Zahl"},
      {"gap",
       "t;u;y\n0;0;0\n1;;1\n",
       {},
       "line 3: the column u is empty (a gap in the log)",
       "Lücke"},
      {"text", "0 0 0\n1 x 1\n", {}, "line 2: not a number: 'x'", "„x“ ist keine Zahl"},
      {"too many columns",
       "a b c d e\n0 0 0 0 0\n",
       {},
       "line 2: expected 3 or 4 columns",
       "Wählen Sie die Spalten aus"},
      {"short line",
       "a b c d e\n0 0 0 0 0\n1 1\n",
       {"1", "2", "5"},
       "line 3: expected 5 columns",
       "unvollständige Zeile"},
      {"unknown name",
       "a b c d\n0 0 0 0\n",
       {"a", "b", "x"},
       "no column named 'x'",
       "die Kopfzeile nennt a, b, c, d"},
      {"name without header",
       "0 0 0 0\n",
       {"t", "u", "y"},
       "the file has no header",
       "keine Kopfzeile"},
      {"number out of range",
       "0 0 0\n",
       {"1", "2", "4"},
       "column 4 does not exist",
       "Spalte 4 gibt es nicht"},
      {"no rows", "# nothing\nt u y\n", {}, "no data rows", "keine Datenzeilen"},
      {"gap beyond the grid",
       "0 0 0\n1e-9 0 0\n2e-9 0 0\n1 1 1\n",
       {},
       "the time steps vary too much",
       "Entfernen Sie die Lücken"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      Read(c.Text, c.Columns);
      ADD_FAILURE() << "no error";
    } catch (const ERecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.English), std::string::npos) << e.what();
      EXPECT_NE(e.German().find(c.German), std::string::npos) << e.German();
    }
  }
}

TEST(RecordingFile, RefusesNonFiniteValuesLikeTheLogReader) {
  for (const char* text : {"0 1 2\n1 nan 2\n", "0 1 2\n1 1 -inf\n", "0 1 2 0\n1 1 2 inf\n"}) {
    SCOPED_TRACE(text);
    TRecordingLists lists;
    try {
      ReadRecording(std::string_view(text), lists);
      ADD_FAILURE() << "no error";
    } catch (const ERecordingError& e) {
      EXPECT_STREQ(e.what(), "line 2: not a finite number");
      EXPECT_NE(e.German().find("Zeile 2: keine endliche Zahl"), std::string::npos);
    }
  }
  // A value beyond single precision is a finite number, read as before.
  TRecordingLists lists;
  ReadRecording(std::string_view("0 1 1e39\n"), lists);
  EXPECT_TRUE(std::isinf(lists.Output[0]));
}

// A step test: baseline until tStep, then a first-order rise of gain k.
struct TStepLog {
  std::vector<float> Time, Input, Output;
};

TStepLog StepLog(int n, double tStep, double inputNoise, double outputNoise, double backAt = 1e9) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 1);
  TStepLog log;
  for (int i = 0; i < n; ++i) {
    const double t = 0.5 * i;
    const bool on = t >= tStep && t < backAt;
    log.Time.push_back(static_cast<float>(t));
    log.Input.push_back(static_cast<float>(20 + (on ? 30 : 0) + inputNoise * noise(random)));
    const double rise = t >= tStep ? 1 - std::exp(-(t - tStep) / 8) : 0;
    log.Output.push_back(
        static_cast<float>(299.53 + 1.2 * 30 * rise + outputNoise * noise(random)));
  }
  return log;
}

TWorkingPoint Find(const TStepLog& log, long double givenIn = 0) {
  return FindWorkingPoint(log.Time.data(), log.Input.data(), log.Output.data(),
                          static_cast<int32_t>(log.Time.size()), givenIn);
}

TEST(WorkingPoint, FindsTheStepAndTheBaselineMeans) {
  const TStepLog clean = StepLog(200, 10, 0, 0);
  const TWorkingPoint point = Find(clean);
  EXPECT_TRUE(point.Baseline);
  EXPECT_EQ(point.TStep, 10);
  EXPECT_EQ(point.T1, 9.5L);  // the last sample before the step
  EXPECT_EQ(point.T2, 99.5L);
  EXPECT_EQ(point.InOffset, 20);
  EXPECT_EQ(point.OutOffset, 299.53L);  // the samples' precision, not a rounded display

  // Noise on the input (a tenth of the step) moves neither the step nor the window.
  const TWorkingPoint noisy = Find(StepLog(200, 10, 3, 0.2));
  EXPECT_EQ(noisy.TStep, 10);
  EXPECT_EQ(noisy.T2, 99.5L);
  EXPECT_NEAR(static_cast<double>(noisy.InOffset), 20, 3 * 3 / std::sqrt(20.0));
  EXPECT_NEAR(static_cast<double>(noisy.OutOffset), 299.53, 3 * 0.2 / std::sqrt(20.0));

  // The input steps back: the window ends before it does.
  const TWorkingPoint back = Find(StepLog(200, 10, 0, 0, 60));
  EXPECT_EQ(back.T2, 59.5L);
}

// A log without a baseline: the window from its first row to t2, the input
// offset given, the output's level before it responds.
void ExpectWithoutBaseline(const TWorkingPoint& point, long double t2, long double inOffset) {
  EXPECT_FALSE(point.Baseline);
  EXPECT_EQ(point.TStep, 0);
  EXPECT_EQ(point.T1, 0);
  EXPECT_EQ(point.T2, t2);
  EXPECT_EQ(point.InOffset, inOffset);
  EXPECT_NEAR(static_cast<double>(point.OutOffset), 299.53, 0.1);
}

TEST(WorkingPoint, WithoutBaselineTakesTheStartOfTheResponse) {
  // The log starts at the step: the input never changes.
  TStepLog log = StepLog(200, 0, 0, 0.05);
  for (float& u : log.Input) u = 50;
  ExpectWithoutBaseline(Find(log, 0), 99.5L, 0);
  EXPECT_EQ(Find(log, 20).InOffset, 20);
  // A noisy input that never leaves its level has no step either.
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0, 0.5f);
  for (float& u : log.Input) u = 50 + noise(random);
  EXPECT_FALSE(Find(log, 0).Baseline);
}

TEST(WorkingPoint, LogThatStartsAtItsStepEndsAtTheNextOne) {
  // On from the first row, off at 60 s (and, on a second log, up again by
  // as much): the response before the change is no baseline, the window ends
  // before the change, the offsets are those of a log without a baseline.
  for (const float after : {20.0f, 80.0f}) {
    SCOPED_TRACE(after);
    TStepLog log = StepLog(200, 0, 0, 0.05);
    for (size_t i = 0; i < log.Time.size(); ++i)
      if (log.Time[i] >= 60) log.Input[i] = after;
    ExpectWithoutBaseline(Find(log, 20), 59.5L, 20);
  }
  // A baseline that drifts by a tenth of the response is still one; so is one
  // that drifts by three quarters of it where the input rests at its offset before.
  for (const auto& [drift, inOffset] : {std::pair{3.6f, 0.0L}, std::pair{27.0f, 20.0L}}) {
    SCOPED_TRACE(drift);
    TStepLog drifting = StepLog(200, 40, 0, 0.05);
    for (size_t i = 0; i < drifting.Time.size(); ++i)
      if (drifting.Time[i] < 40) drifting.Output[i] += drift * drifting.Time[i] / 40;
    EXPECT_TRUE(Find(drifting, inOffset).Baseline);
    EXPECT_EQ(Find(drifting, inOffset).TStep, 40);
  }
}

// A step back through samples between the levels (a slow actuator, or rows
// put on a grid) ends the window before the first of them, with a baseline
// and without one.
TEST(WorkingPoint, WindowEndsBeforeAStepBackLeavesTheLevel) {
  for (const bool baseline : {true, false}) {
    SCOPED_TRACE(baseline ? "baseline" : "none");
    TStepLog log;
    for (int i = 0; i < 300; ++i) {
      const float input = i < 150 ? (i >= 20 || !baseline ? 40.0f : 0.0f)
                                  : (i == 150 ? 28.0f : (i == 151 ? 12.0f : 0.0f));
      log.Time.push_back(0.5f * static_cast<float>(i));
      log.Input.push_back(input);
      log.Output.push_back(i >= 20 || !baseline ? 300.0f + 0.1f * static_cast<float>(i) : 300.0f);
    }
    const TWorkingPoint point = Find(log);
    EXPECT_EQ(point.Baseline, baseline);
    EXPECT_EQ(point.T2, 74.5L);  // the last sample at 40
  }
  // A log whose last row is on its way back.
  TStepLog log;
  for (int i = 0; i < 151; ++i) {
    log.Time.push_back(0.5f * static_cast<float>(i));
    log.Input.push_back(i < 20 ? 0.0f : (i < 150 ? 40.0f : 28.0f));
    log.Output.push_back(300.0f + (i < 20 ? 0.0f : 0.1f * static_cast<float>(i)));
  }
  EXPECT_EQ(Find(log).T2, 74.5L);
}

TEST(WorkingPoint, WindowReadsAsTheTimesWereWritten) {
  // Times of 0.01 s steps as singles: the window holds its first and last
  // sample, and reads "5.96" and "9.99", not their singles' 20 digits.
  TStepLog log;
  for (int i = 0; i < 1000; ++i) {
    log.Time.push_back(0.01f * static_cast<float>(i));
    log.Input.push_back(i >= 597 ? 1.0f : 0.0f);
    log.Output.push_back(i >= 597 ? 1.0f : 0.0f);
  }
  const TWorkingPoint point = Find(log);
  EXPECT_EQ(point.T1, std::strtold("5.96", nullptr));
  EXPECT_EQ(point.T2, std::strtold("9.99", nullptr));
  EXPECT_LE(point.T1, log.Time[596]);
  EXPECT_GT(point.T1, log.Time[595]);
  EXPECT_GE(point.T2, log.Time[999]);
  EXPECT_EQ(static_cast<float>(point.T1), log.Time[596]);
}

TEST(WorkingPoint, ButtonSetsTheFieldsExactly) {
  TBlockState state;
  const TStepLog log = StepLog(200, 10, 0, 0);
  for (size_t i = 0; i < log.Time.size(); ++i) {
    const TStepInputs inputs{log.Input[i], log.Output[i], 0};
    if (i == 0)
      InitSimulation(state, 0.5L, inputs);
    else
      Simulate(state, 0.5L, inputs);
  }
  EndSimulation(state);
  WorkingPointButtonClick(state);
  EXPECT_EQ(static_cast<float>(state.OutOffsetEdit.GetValue()), 299.53f);
  EXPECT_EQ(state.OutOffsetEdit.Text(), "299.53");  // the samples' precision
  EXPECT_EQ(state.tStartEdit.Text(), "9.5");
  EXPECT_EQ(state.FNormTime.Count(), 181);
  EXPECT_NEAR(state.FNormOutput[0], 0, 2e-5f);  // within half a unit of the samples' last place
  EXPECT_TRUE(state.HintText.empty());

  // Without a baseline the hint panel says where the offsets came from.
  TBlockState baseless;
  for (int i = 0; i < 100; ++i) {
    const TStepInputs inputs{50, 20 + (i < 10 ? 0 : 0.1L * (i - 10)), 0};  // dead time 10
    if (i == 0)
      InitSimulation(baseless, 1, inputs);
    else
      Simulate(baseless, 1, inputs);
  }
  EndSimulation(baseless);
  WorkingPointButtonClick(baseless);
  EXPECT_EQ(baseless.HintText, kNoBaselineHint);
  EXPECT_EQ(baseless.InOffsetEdit.GetValue(), 0);
  EXPECT_EQ(baseless.OutOffsetEdit.GetValue(), 20);
}

TEST(WorkingPoint, ExactValuesReadBack) {
  for (const long double value : {0.0L, 0.1L, 299.53L, static_cast<long double>(299.53f), -1.0L / 3,
                                  1e-30L, 6.02214076e23L}) {
    orb::TRealEdit field("%8.3g");
    SetExactValue(field, value);
    EXPECT_EQ(field.GetValue(), value) << field.Text();
  }
}

}  // namespace
}  // namespace velmora
