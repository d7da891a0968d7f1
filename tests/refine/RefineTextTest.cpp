#include "refine/RefineText.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using K = TStructureKind;

TEST(ModelTextTest, EveryNotationOfEveryStructure) {
  struct TRow {
    TStepModel Model;
    const char* Formula;
    const char* Plain;
    const char* Octave;
    const char* Scipy;
  };
  const TRow rows[] = {
      {{K::kPT1Tt, 1, {2, 3, 0.5}},
       "2·e^(−0.50 s) / (1 + 3.00 s)",
       "G(s) = 2*exp(-0.5*s)/(1 + 3*s)",
       "G = tf([2], [3 1], 'InputDelay', 0.5);",
       "G = scipy.signal.lti([2], [3, 1]); delay = 0.5"},
      {{K::kPT2Tt, 1, {1.5, 2, 1, 0}},
       "1.5 / ((1 + 2.00 s)(1 + 1.00 s))",
       "G(s) = 1.5/(1 + 3*s + 2*s^2)",
       "G = tf([1.5], [2 3 1], 'InputDelay', 0);",
       "G = scipy.signal.lti([1.5], [2, 3, 1]); delay = 0"},
      {{K::kPTnTt, 3, {-1, 0.05, 0.25}},
       "−1·e^(−0.25 s) / (1 + 0.05 s)^3",
       "G(s) = -1*exp(-0.25*s)/(1 + 0.15*s + 0.0075*s^2 + 0.000125*s^3)",
       "G = tf([-1], [0.000125 0.0075 0.15 1], 'InputDelay', 0.25);",
       "G = scipy.signal.lti([-1], [0.000125, 0.0075, 0.15, 1]); delay = 0.25"},
      {{K::kPTnTt, 1, {2, 3, 0.5}},  // a P-Tn refined down to one lag
       "2·e^(−0.50 s) / (1 + 3.00 s)",
       "G(s) = 2*exp(-0.5*s)/(1 + 3*s)",
       "G = tf([2], [3 1], 'InputDelay', 0.5);",
       "G = scipy.signal.lti([2], [3, 1]); delay = 0.5"},
      {{K::kPT3Tt, 1, {1, 3, 1, 2}},
       "1·e^(−2.00 s) / ((1 + 3.00 s)(1 + 1.00 s)^2)",
       "G(s) = 1*exp(-2*s)/(1 + 5*s + 7*s^2 + 3*s^3)",
       "G = tf([1], [3 7 5 1], 'InputDelay', 2);",
       "G = scipy.signal.lti([1], [3, 7, 5, 1]); delay = 2"},
      {{K::kPT2STt, 1, {2, 0.2, 0.5, 0.5}},
       "2·e^(−0.50 s) / (1 + 0.80 s + 4.00 s^2)",
       "G(s) = 2*exp(-0.5*s)/(1 + 0.8*s + 4*s^2)",
       "G = tf([2], [4 0.8 1], 'InputDelay', 0.5);",
       "G = scipy.signal.lti([2], [4, 0.8, 1]); delay = 0.5"},
      {{K::kIT1Tt, 1, {0.5, 2, 0.5}},
       "0.5·e^(−0.50 s) / (s (1 + 2.00 s))",
       "G(s) = 0.5*exp(-0.5*s)/(1*s + 2*s^2)",
       "G = tf([0.5], [2 1 0], 'InputDelay', 0.5);",
       "G = scipy.signal.lti([0.5], [2, 1, 0]); delay = 0.5"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Formula);
    EXPECT_EQ(ModelFormula(row.Model), row.Formula);
    EXPECT_EQ(ModelPlainLine(row.Model), row.Plain);
    EXPECT_EQ(ModelOctave(row.Model), row.Octave);
    EXPECT_EQ(ModelScipy(row.Model), row.Scipy);
  }
}

}  // namespace
}  // namespace velmora
