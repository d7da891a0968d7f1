#include "views/VelmoraPrintTitle.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PrintTitle, NamesThePageTheRecordingAndTheDate) {
  TBlockState state;
  EXPECT_EQ(PrintTitleLines(state, "Analyse", "31.12.2026 23:00", kNoMethodPage),
            std::vector<std::string>{"Velmora – Analyse – Simulationslauf – 31.12.2026 23:00"});
  state.RecordingSource = "ofen.csv";
  EXPECT_EQ(PrintTitleLines(state, "Vergleich", "1.1.2027 00:00", kNoMethodPage).front(),
            "Velmora – Vergleich – ofen.csv – 1.1.2027 00:00");
}

// Each method of the shown sub-page with its fields as they read on screen.
TEST(PrintTitle, ListsTheFieldsOfTheMethodsOnTheSubPage) {
  TBlockState state;
  state.TuEdit.SetValue(2.5);
  state.FQSKuepfEdit.SetValue(0.0123);
  const std::vector<std::string> lines = PrintTitleLines(state, "Identifikation", "heute", 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1],
            "Küpfmüller:  Tt = Tu = 2.5  T1 = Tg = 0.00  FQS = 0.0123  Mittl. Fehler = 0.00");
  EXPECT_EQ(lines[2].rfind("Strejc:  Tt = 0.00  T1 = 0.00", 0), 0u) << lines[2];
  EXPECT_EQ(PrintTitleLines(state, "Identifikation", "heute", 2).size(), 2u);  // P-Tn alone
}

}  // namespace
}  // namespace velmora
