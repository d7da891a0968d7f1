// The block's commands on measured data: the noise estimate after every
// normalisation, the smoothed copy that the analysis and the methods read while
// "Glätten" is on, fit measures against the raw output, and the hints.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "components/OrbFileIO.h"

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethods.h"
#include "identification/VelmoraNoiseHints.h"
#include "measurement/MeasuredRecordings.h"
#include "state/VelmoraMeasured.h"
#include "state/VelmoraNorm.h"

namespace velmora {
namespace {

const test::TPlantKind& Plant(const char* name) {
  static const std::vector<test::TPlantKind> plants = test::PlantKinds();
  for (const test::TPlantKind& plant : plants)
    if (plant.Name == name) return plant;
  throw std::invalid_argument(name);
}

class MeasuredCommands : public test::TIdentFixture {
 protected:
  // A recording of the plant with the given noise, its step at the first sample.
  void Record(const char* plant, double noise, bool smooth, int32_t width = kAutoWidth,
              unsigned seed = 7) {
    state.SmoothCB = smooth;
    state.SmoothWidth = width;
    test::RunRecording(state, test::MakeRecording(Plant(plant), noise, 600, seed, {1, 1 << 20}));
  }
};

TEST_F(MeasuredCommands, EveryNormalisationEstimatesTheNoise) {
  Record("P-T2", 0.01, false);
  // White noise of 1 % of the step height 1.5.
  EXPECT_NEAR(static_cast<double>(state.FNoise.Sigma), 0.015, 0.002);
  EXPECT_NEAR(static_cast<double>(state.FNoise.Relative), 0.01, 0.0015);
  EXPECT_NEAR(static_cast<double>(state.NoiseEdit.GetValue()), 1.0, 0.15);
  EXPECT_TRUE(state.NoiseEdit.ReadOnly);
  EXPECT_EQ(state.FindField("NoiseEdit"), nullptr) << "not among the reported fields";
  EXPECT_EQ(state.FSmoothOutput.Count(), 0);
  EXPECT_EQ(&state.AnalysedOutput(), &state.FNormOutput);

  // A narrower window is a new normalisation, and a new estimate.
  const long double before = state.FNoise.Sigma;
  state.t2CursorEdit.SetValue(0.52);
  Button2Click(state, 2);
  EXPECT_EQ(state.FNormTime.Count(), 11);
  EXPECT_NE(state.FNoise.Sigma, before);
}

TEST_F(MeasuredCommands, GlaettenSmoothsACopyAndKeepsTheRawOutput) {
  Record("P-T2", 0.01, false);
  const orb::TSingleList raw = [&] {
    orb::TSingleList copy;
    copy.Assign(state.FNormOutput);
    return copy;
  }();
  state.SmoothCB = true;
  SmoothCBClick(state);
  ASSERT_EQ(state.FSmoothOutput.Count(), state.FNormOutput.Count());
  EXPECT_EQ(&state.AnalysedOutput(), &state.FSmoothOutput);
  EXPECT_GT(state.FSmoothing.Width, 1);
  for (int32_t i = 0; i < raw.Count(); ++i) ASSERT_EQ(state.FNormOutput[i], raw[i]) << i;

  state.SmoothCB = false;
  SmoothCBClick(state);
  EXPECT_EQ(state.FSmoothOutput.Count(), 0);
  EXPECT_EQ(&state.AnalysedOutput(), &state.FNormOutput);
}

TEST_F(MeasuredCommands, SmoothedAnalysisFindsTypeAndGainThroughTheBlock) {
  const test::TAnalysisRates rates = test::MeasureAnalysisRates(
      [](TBlockState& s) {
        s.SmoothCB = true;
        UpdateMeasurement(s);
      },
      2);
  EXPECT_GE(rates.TypeRate(), 0.95);
  EXPECT_GE(rates.GainRate(), 0.95);
}

// Each method's FQS and mean error compare its model with the raw normalised
// output, not with the smoothed copy it was computed from.
TEST_F(MeasuredCommands, FitMeasuresAgainstTheRawOutput) {
  Record("P-T2-Tt", 0.02, true);
  AnalyzeButtonClick(state);
  ASSERT_TRUE(state.Type1RB);
  int fitted = 0;
  for (const TMethod& method : Methods()) {
    SCOPED_TRACE(method.Name);
    sink.Messages.clear();
    method.Click(state);
    if (!sink.Messages.empty() || state.FModelOutput.Count() == 0) continue;
    ++fitted;
    long double raw = 0, smoothed = 0;
    for (int32_t i = 0; i < state.FModelOutput.Count(); ++i) {
      const long double m = state.FModelOutput[i];
      raw += (state.FNormOutput[i] - m) * (state.FNormOutput[i] - m);
      smoothed += (state.FSmoothOutput[i] - m) * (state.FSmoothOutput[i] - m);
    }
    EXPECT_EQ(CalcFit(state).Fqs, raw);
    EXPECT_GT(raw, smoothed) << "the noise itself is part of the raw FQS";
  }
  EXPECT_GE(fitted, 4);
}

TEST_F(MeasuredCommands, FailedAnalysisOfANoisyRecordingNamesTheNoise) {
  const char* notFound =
      "Unbekannter Streckentyp. Wiederholen Sie die Simulation mit kleinerer Schrittweite und/oder "
      "größerer Simulationsdauer oder wählen Sie den Streckentyp manuell.";
  struct TRow {
    const char* Name;
    bool Smooth;
    int32_t Width;
    size_t Messages;  // the command's own message, and with smoothing on the hint
  };
  for (const TRow& row :
       {TRow{"smoothing off", false, kAutoWidth, 1}, TRow{"smoothing on, width 1", true, 1, 2}}) {
    SCOPED_TRACE(row.Name);
    sink.Messages.clear();
    Record("P-T2", 0.01, row.Smooth, row.Width, 6);  // a draw on which the analysis fails
    AnalyzeButtonClick(state);
    ASSERT_EQ(sink.Messages.size(), row.Messages);
    EXPECT_EQ(sink.Messages[0], notFound);
    EXPECT_EQ(state.HintText.find("Die Messung ist verrauscht (Rauschen ≈ 1"), 0u)
        << state.HintText;
    EXPECT_NE(state.HintText.find(" % des Endwerts)"), std::string::npos) << state.HintText;
    if (row.Messages == 2) {
      EXPECT_EQ(sink.Messages[1], state.HintText);
    }
  }
  // Without smoothing a type found on noisy data keeps the hint, as it may be
  // a guess; a clean response that is found clears it.
  Record("P-T2", 0.01, false, kAutoWidth, 1);
  AnalyzeButtonClick(state);
  EXPECT_FALSE(state.HintText.empty());
  Record("P-T2", 0, false);
  AnalyzeButtonClick(state);
  EXPECT_TRUE(state.Type1RB);
  EXPECT_EQ(state.HintText, "");
}

// The status bar writes numbers as the fields show them.
TEST(NoiseHints, PercentTextHasTwoDigitsAndTheFieldsDecimalPoint) {
  EXPECT_EQ(PercentText(0.0123L), "1.2");
  EXPECT_EQ(PercentText(0.05L), "5");
  EXPECT_EQ(PercentText(0.002L), "0.2");
}

// With the type chosen by hand and no gain found, KS is 0 and every model a
// flat line at 0.
TEST_F(MeasuredCommands, ModelWithoutGainIsNamed) {
  const char* noGain =
      "Die Streckenverstärkung fehlt (KS = 0). Ermitteln Sie sie unter „Analyse“ oder tragen Sie "
      "In und Out ein.";
  const TMethod& strejc = *FindMethod("Strejc");
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smoothing on" : "smoothing off");
    sink.Messages.clear();
    Record("P-T1-Tt", 0.01, smooth, 1);
    AnalyzeButtonClick(state);
    state.CheckPlantType(1);
    sink.Messages.clear();
    strejc.Click(state);
    EXPECT_EQ(state.HintText, noGain);
    if (smooth) {
      EXPECT_EQ(sink.Messages, std::vector<std::string>{noGain});
      EXPECT_EQ(state.FModelOutput.Count(), 0);
    } else {
      EXPECT_TRUE(sink.Messages.empty())
          << "without smoothing the command draws the model as before";
      EXPECT_EQ(state.FModelOutput.Count(), state.FNormTime.Count());
    }
  }
}

// "Messung laden…" puts a file in place of a run as the host would feed it,
// and a bad file changes nothing.
class LoadMeasurement : public MeasuredCommands {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A run of two samples, and a result the load must clear.
  void Before() {
    InitSimulation(state, 1, {0, 0, 0});
    Simulate(state, 1, {1, 7, 0});
    EndSimulation(state);
    state.KSEdit.SetValue(5);
  }
};

TEST_F(LoadMeasurement, FileTakesThePlaceOfARun) {
  Before();
  const std::string path = Write("lag.csv",
                                 "# a lag\ntime;input;output;enable\n0;0;0.5;0\n0.5;1;0.75;5\n"
                                 "1.0;1;1.25;5\n1.5;1;1.5;0\n");
  EXPECT_EQ(LoadMeasurementFile(state, path), "");
  EXPECT_EQ(state.FRecTime.Count(), 4);
  EXPECT_EQ(state.FRecTime.GetValue(3), 1.5L);
  EXPECT_EQ(state.FRecOutput.GetValue(2), 1.25L);
  EXPECT_EQ(state.FNormTime.Count(), 4);
  EXPECT_EQ(state.tEndEdit.GetValue(), 1.5L);
  EXPECT_EQ(state.KSEdit.GetValue(), 0) << "results cleared as by a run";
  EXPECT_EQ(state.StatusText, "Fertig.");

  EXPECT_TRUE(state.HintText.empty());

  // Irregular times are resampled, and the hint panel says so.
  const std::string irregular =
      Write("irregular.csv", "0 0 0\n1 1 1\n2 1 2\n3.5 1 3.5\n4.5 1 4.5\n");
  EXPECT_EQ(LoadMeasurementFile(state, irregular), "");
  EXPECT_EQ(state.FRecTime.Count(), 5);
  EXPECT_EQ(state.FRecOutput.GetValue(3), 3);
  EXPECT_EQ(state.HintText,
            "Ungleichmäßiges Zeitraster (Abweichung bis 50 %): linear auf dt = 1 umgerechnet.");

  // With the enable option on, the low rows are left out as in a run.
  state.FEnableInput = true;
  EXPECT_EQ(LoadMeasurementFile(state, path), "");
  ASSERT_EQ(state.FRecTime.Count(), 2);
  EXPECT_EQ(state.FRecOutput.GetValue(1), 1.25L);
  EXPECT_EQ(state.FRecTime.GetValue(1), 0.5L);
}

TEST_F(LoadMeasurement, BadFileChangesNothing) {
  struct TRow {
    const char* Name;
    std::string Path;
    std::string Error;  // its beginning
  };
  const std::string missing = ::testing::TempDir() + "no-such-recording.csv";
  const std::string malformed = Write("bad.csv", "time,input,output\n0,0,0\n0.1,x,1\n");
  const std::string empty = Write("empty.csv", "# nothing\n\n");
  const std::string nan = Write("nan.csv", "time,input,output\n0,0,0\n0.1,1,nan\n");
  const std::string gap = Write("gap.csv", "Zeit;Eingang;Ausgang\n0;0;0\n0,1;1;\n");
  for (const TRow& row :
       {TRow{"missing", missing, missing + " kann nicht gelesen werden: "},
        TRow{"malformed", malformed, malformed + ": Zeile 3: „x“ ist keine Zahl. Prüfen Sie"},
        TRow{"no rows", empty, empty + ": Die Datei enthält keine Datenzeilen"},
        TRow{"NaN", nan, nan + ": Zeile 3: keine endliche Zahl (NaN oder unendlich). Korrigieren"},
        TRow{"gap", gap, gap + ": Zeile 3: die Spalte Ausgang ist leer, eine Lücke"}}) {
    SCOPED_TRACE(row.Name);
    Before();
    const std::string error = LoadMeasurementFile(state, row.Path);
    EXPECT_EQ(error.rfind(row.Error, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(state.FRecTime.Count(), 2);
    EXPECT_EQ(state.FRecOutput.GetValue(1), 7);
    EXPECT_EQ(state.KSEdit.GetValue(), 5);
  }
}

// Two curve files of the block, the input's and the output's, load as one
// recording.
class LoadCurveFiles : public LoadMeasurement {
 protected:
  std::string Save(const std::string& name, const orb::TSingleList& time,
                   const orb::TSingleList& values, const orb::TProjectInfo& info = {}) {
    const std::string path = ::testing::TempDir() + name;
    std::string error;
    EXPECT_TRUE(orb::WriteSimFile(path, time, values, info, error)) << error;
    return path;
  }
  static std::vector<float> Values(const orb::TSingleList& list) {
    return std::vector<float>(list.Data(), list.Data() + list.Count());
  }
};

TEST_F(LoadCurveFiles, SavedCurvesLoadBackAsTheRecording) {
  Record("P-T2", 0.01, false);
  TBlockState& saved = state;
  ASSERT_GT(saved.FRecTime.Count(), 100);
  orb::TProjectInfo info;
  info.Comments = {"Sprung 0 auf 1", "", "dritte", "", "fünfte"};
  info.ProjectName = "Anlage 7";
  info.Author = "M. Muster";
  info.Department = "";
  const std::string in = Save("curve-in.sim", saved.FRecTime, saved.FRecInput, info);
  const std::string out = Save("curve-out.SIM", saved.FRecTime, saved.FRecOutput);

  TSimCurve curve;
  ReadSimCurve(TRecordingFile(in).Descriptor(), curve);
  EXPECT_EQ(curve.Info.Comments, info.Comments);
  EXPECT_EQ(curve.Info.ProjectName, "Anlage 7");
  EXPECT_EQ(curve.Info.Author, "M. Muster");
  EXPECT_EQ(curve.Info.Department, "");
  EXPECT_EQ(curve.Values, Values(saved.FRecInput));

  TBlockState loaded;
  loaded.KSEdit.SetValue(5);
  EXPECT_EQ(LoadMeasurementFiles(loaded, in, out), "");
  EXPECT_EQ(Values(loaded.FRecTime), Values(saved.FRecTime));
  EXPECT_EQ(Values(loaded.FRecInput), Values(saved.FRecInput));
  EXPECT_EQ(Values(loaded.FRecOutput), Values(saved.FRecOutput));
  EXPECT_EQ(Values(loaded.FNormOutput), Values(saved.FNormOutput));
  EXPECT_EQ(loaded.tEndEdit.GetValue(), saved.tEndEdit.GetValue());
  EXPECT_EQ(loaded.KSEdit.GetValue(), 0) << "results cleared as by a run";

  // Swapped, the output's curve is read as the input; the curves passed the
  // enable gate when they were recorded, so the option lets every sample in.
  loaded.FEnableInput = true;
  EXPECT_EQ(LoadMeasurementFiles(loaded, out, in), "");
  EXPECT_EQ(Values(loaded.FRecInput), Values(saved.FRecOutput));
  EXPECT_EQ(Values(loaded.FRecTime), Values(saved.FRecTime));
}

// The step width comes back from the single-precision times, for step widths
// no single holds as well; times no step width gives take the first step.
TEST_F(LoadCurveFiles, TimesComeBackForAnyStepWidth) {
  for (const long double width : {0.1L, 1.0L / 3, 0.001L, 7.3L}) {
    SCOPED_TRACE(static_cast<double>(width));
    InitSimulation(state, width, {0, 0, 0});
    for (int i = 1; i < 5000; ++i) Simulate(state, width, {1, 0.5L * i, 0});
    EndSimulation(state);
    const std::string in = Save("width-in.sim", state.FRecTime, state.FRecInput);
    const std::string out = Save("width-out.sim", state.FRecTime, state.FRecOutput);
    TBlockState loaded;
    EXPECT_EQ(LoadMeasurementFiles(loaded, in, out), "");
    EXPECT_EQ(Values(loaded.FRecTime), Values(state.FRecTime));
  }
  const std::string header = "! \r\n! \r\n! \r\n! \r\n! \r\n! \r\n! \r\n! \r\n";
  const std::string uneven = Write("uneven.sim", header + "0 1\r\n0.5 2\r\n2 3\r\n");
  EXPECT_EQ(LoadMeasurementFiles(state, uneven, uneven), "");
  EXPECT_EQ(Values(state.FRecTime), (std::vector<float>{0, 0.5f, 1}));
}

TEST(ReadSimCurve, LenientLineEndsAndNonFiniteValues) {
  TSimCurve curve;
  ReadSimCurve("!\n! b\n!\n!\n!\n! P\n!\n! D\n 0.0 Nan\n\n 5.0E-0001   +Inf\r\n1 -Inf\n\n", curve);
  EXPECT_EQ(curve.Info.Comments[1], "b");
  EXPECT_EQ(curve.Info.ProjectName, "P");
  EXPECT_EQ(curve.Info.Department, "D");
  ASSERT_EQ(curve.Time, (std::vector<long double>{0, 0.5L, 1}));
  EXPECT_TRUE(std::isnan(curve.Values[0]));
  EXPECT_EQ(curve.Values[1], INFINITY);
  EXPECT_EQ(curve.Values[2], -INFINITY);
}

TEST_F(LoadCurveFiles, BadFilesChangeNothing) {
  const std::string header = "! \r\n! \r\n! \r\n! \r\n! \r\n! \r\n! \r\n! \r\n";
  const std::string good = Write("good.sim", header + "0 1\r\n0.5 2\r\n1 3\r\n");
  const std::string missing = ::testing::TempDir() + "no-such-curve.sim";
  struct TRow {
    const char* Name;
    std::string Input, Output;
    std::string Error;  // its beginning
  };
  const std::string shortHeader = Write("short.sim", "! a\r\n! b\r\n0 1\r\n");
  const std::string noHeader = Write("plain.sim", "0,0,0\n1,1,1\n");
  const std::string onlyHeader = Write("header.sim", header);
  const std::string letters = Write("letters.sim", header + "0 1\r\n0.5 x\r\n");
  const std::string columns = Write("columns.sim", header + "0 1 2\r\n");
  const std::string infinite = Write("inf.sim", header + "0 1\r\n+Inf 2\r\n");
  const std::string later = Write("later.sim", header + "0 1\r\n0.6 2\r\n1 3\r\n");
  const std::string shorter = Write("shorter.sim", header + "0 1\r\n0.5 2\r\n");
  for (const TRow& row : {
           TRow{"missing", good, missing, missing + " kann nicht gelesen werden: "},
           TRow{"short header", shortHeader, good,
                shortHeader + ": Zeile 3: erwartet werden 8 Zeilen Projektinformation"},
           TRow{"no header", good, noHeader,
                noHeader + ": Zeile 1: erwartet werden 8 Zeilen Projektinformation"},
           TRow{"no samples", good, onlyHeader,
                onlyHeader + ": Die Datei enthält keine Datenzeilen"},
           TRow{"not a number", letters, good, letters + ": Zeile 10: keine Zahl"},
           TRow{"three columns", columns, good,
                columns + ": Zeile 9: 3 Spalten, erwartet werden 2"},
           TRow{"infinite time", good, infinite,
                infinite + ": Zeile 10: die Zeit ist keine endliche Zahl"},
           TRow{"other times", good, later,
                good + ", " + later +
                    ": Die Zeiten der Kurven unterscheiden sich bei Wert 2 (Zeile 10)"},
           TRow{"other length", shorter, good,
                shorter + ", " + good + ": Die Kurven sind verschieden lang (2 und 3 Werte)"},
       }) {
    SCOPED_TRACE(row.Name);
    Before();
    const std::string error = LoadMeasurementFiles(state, row.Input, row.Output);
    EXPECT_EQ(error.rfind(row.Error, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(state.FRecTime.Count(), 2);
    EXPECT_EQ(state.FRecOutput.GetValue(1), 7);
    EXPECT_EQ(state.KSEdit.GetValue(), 5);
  }
}

TEST(IsSimFileName, TheEndingInAnyCase) {
  for (const char* name : {"a.sim", "/x/b.SIM", "c.Sim"}) EXPECT_TRUE(IsSimFileName(name)) << name;
  for (const char* name : {"a.csv", "/x/sim", ".sim", "d.sim/e.csv", "f.simx"})
    EXPECT_FALSE(IsSimFileName(name)) << name;
}

}  // namespace
}  // namespace velmora
