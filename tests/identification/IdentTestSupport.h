// A block state filled with a synthetic normalised recording, and a message
// sink that keeps what the commands show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/OrbMessages.h"
#include "state/VelmoraState.h"

namespace velmora::test {

class TCollectingSink : public orb::IMessageSink {
 public:
  struct TBox {
    std::string Caption;
    unsigned Flags;
  };
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      unsigned flags) override {
    Messages.push_back(text);
    Boxes.push_back({caption, flags});
  }
  void SetBusyCursor(bool busy) override { Busy = busy; }

  std::vector<std::string> Messages;
  std::vector<TBox> Boxes;  // caption and flags of each message, in the same order
  bool Busy = false;
};

class TIdentFixture : public ::testing::Test {
 protected:
  // Samples t = t0 + i dt, input u and output y(i).
  void Fill(int n, const std::function<long double(int)>& y, long double dt = 1, long double t0 = 0,
            long double u = 1) {
    state.FNormTime.Clear();
    state.FNormInput.Clear();
    state.FNormOutput.Clear();
    for (int i = 0; i < n; ++i) {
      state.FNormTime.Add(t0 + i * dt);
      state.FNormInput.Add(u);
      state.FNormOutput.Add(y(i));
    }
  }
  void Fill(const std::vector<float>& y, long double dt = 1) {
    Fill(
        static_cast<int>(y.size()), [&](int i) { return y[i]; }, dt);
  }
  // The gain fields as an analysis of a settled response would leave them.
  void SetGain(long double in, long double out) {
    state.CheckPlantType(1);
    state.InEdit.SetValue(in);
    state.OutEdit.SetValue(out);
  }
  std::string LastMessage() const { return sink.Messages.empty() ? "" : sink.Messages.back(); }
  // The commands' messages are information boxes with an OK button.
  void ExpectInformationBoxes() const {
    for (const TCollectingSink::TBox& box : sink.Boxes) {
      EXPECT_EQ(box.Caption, "Information");
      EXPECT_EQ(box.Flags, unsigned{orb::kMbIconInformation});
    }
  }

  TBlockState state;
  TCollectingSink sink;
  orb::TScopedMessageSink scoped{&sink};
};

inline constexpr const char* kTooFewValuesText =
    "Parameter konnten nicht ermittelt werden: Nicht genügend Werte für Streckenanalyse "
    "vorhanden.";
inline constexpr const char* kNegativeGainText =
    "Parameter konnten nicht ermittelt werden: Strecke besitzt vermutlich negative Verstärkung.";
inline constexpr const char* kUnsuitableTypeText =
    "Parameter konnten nicht ermittelt werden: Unbekannter Streckentyp. Ermitteln Sie zunächst "
    "den Streckentyp bzw. wählen Sie ihn manuell.";
inline constexpr const char* kNumericalText =
    "Parameter konnten nicht ermittelt werden: Numerischer Fehler.";

}  // namespace velmora::test
