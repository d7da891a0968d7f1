// Everything a block knows except its widgets: the eight sample lists, every
// numeric field, the radio and check states, the toolbar toggles, cursors and
// markers, and the status text. The window shows this state; the commands and
// the command line work on it directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "components/OrbList.h"
#include "components/OrbProjInfo.h"
#include "components/orbcomps.h"
#include "measurement/VelmoraNoise.h"
#include "measurement/VelmoraSmooth.h"

namespace velmora {

// The four plots, as a bit mask for repaint requests.
enum : unsigned {
  kPaintBox1 = 1u << 0,  // "Signale original"
  kPaintBox2 = 1u << 1,  // "Signale normiert"
  kPaintBox3 = 1u << 2,  // "Analyse"
  kPaintBox4 = 1u << 3,  // "Identifikation"
  kAllPaintBoxes = kPaintBox1 | kPaintBox2 | kPaintBox3 | kPaintBox4,
};

// What the window does when the state asks for it; the command line needs none.
class IBlockView {
 public:
  virtual ~IBlockView() = default;
  virtual void Repaint(unsigned paintBoxes) = 0;
  // Radio buttons, check box, button enabling, captions or the status text changed.
  virtual void StateChanged() = 0;
  // A new recording or analysis: what the window derived from the old one (the
  // comparison and everything that follows from it) no longer holds.
  virtual void ResultsCleared() {}
};

struct TResultField;

struct TButtonState {
  bool Enabled = true;
};

struct TBlockState {
  TBlockState();
  TBlockState(const TBlockState&) = delete;
  TBlockState& operator=(const TBlockState&) = delete;

  // View state of the plots.
  float FCursor1Time = 0, FCursor2Time = 1000;
  float FMarker1Time = 0, FMarker2Time = 1000;
  float FMarker1Value = 0, FMarker2Value = 1000;
  uint8_t FDragCursor1 = 0, FDragCursor2 = 0, FDragMarker1 = 0, FDragMarker2 = 0;

  // Signals.
  orb::TSingleList FRecInput, FRecOutput, FRecTime;
  orb::TSingleList FNormInput, FNormOutput, FNormTime;
  orb::TSingleList FModelOutput, FModelTime;
  int32_t FSampleCount = 0;
  bool FRecordingFull = false;  // memory ran out during this run's recording
  bool FEnableInput = false;
  // Where the recording came from: the files "Messung laden…" read, empty for
  // the host's run; and the unit of its time column.
  std::string RecordingSource;
  std::string TimeUnit = "s";

  // Page "Signale original": cursor values and the "Norm." buttons' sources.
  orb::TRealEdit t1CursorEdit, t2CursorEdit, In1CursorEdit, In2CursorEdit, Out1CursorEdit,
      Out2CursorEdit, dtCursorEdit;

  // Page "Signale normiert": time window, offsets and marker read-outs.
  orb::TRealEdit tStartEdit, tEndEdit, InOffsetEdit, OutOffsetEdit;
  orb::TRealEdit t1CursorNormEdit, y1CursorNormEdit, t2CursorNormEdit, y2CursorNormEdit, dtNormEdit,
      dyNormEdit, dydtNormEdit, y2y1NormEdit;

  // Page "Signale normiert", beyond the recorded fields: the measurement noise
  // of the normalised output and the opt-in smoothing ("Glätten") that the
  // analysis and the methods then read. NoiseEdit shows percent of the final
  // value; it is not among Fields(), so the reported fields stay as they were.
  orb::TRealEdit NoiseEdit;
  bool SmoothCB = false;
  int32_t SmoothWidth = kAutoWidth;  // samples, or kAutoWidth
  TNoiseEstimate FNoise;
  TSmoothResult FSmoothing;
  orb::TSingleList FSmoothOutput;  // the smoothed copy of FNormOutput while SmoothCB is on
  // Measured mode, for real logs: the analysis takes a response that has not
  // settled as self-regulating and mirrors a reverse-acting one. Off, every
  // result is the recorded plant's as before.
  bool MeasuredMode = false;
  // In measured mode, a response that falls: FSmoothOutput holds it mirrored,
  // and the gains carry the sign back.
  bool FMirrored = false;

  // Page "Analyse".
  bool Type1RB = false, Type2RB = false, Type3RB = true;  // mit / ohne Ausgleich / unbekannt
  bool Type4RB = false, Type5RB = false;                  // aperiodisch / schwingfähig
  bool ICB = false;                                       // "I-Anteil herausziehen"
  orb::TRealEdit InEdit, OutEdit, KSEdit, KISEdit;
  TButtonState AnalyzeButton;

  // Page "Identifikation".
  orb::TRealEdit TuEdit, TgEdit, FQSKuepfEdit, MeanErrorKuepfEdit;
  orb::TRealEdit TtEdit, T1Edit, FQSStrejcEdit, MeanErrorStrejcEdit;
  orb::TRealEdit TuTuTgEdit, TgTuTgEdit, TgTuEdit, T1TuTgEdit, T2TuTgEdit, FQSTuTgEdit,
      MeanErrorTuTgEdit;
  orb::TRealEdit T1NaslinEdit, T2NaslinEdit, FQSNaslinEdit, MeanErrorNaslinEdit;
  orb::TRealEdit TtOrmannEdit, T1OrmannEdit, T2OrmannEdit, FQSOrmannEdit, MeanErrorOrmannEdit;
  orb::TRealEdit T10Edit, T50Edit, T90Edit, TaEdit;
  orb::TIntegerEdit nEdit;
  orb::TRealEdit FQSPTnEdit, MeanErrorPTnEdit;
  orb::TRealEdit MP1Edit, MP2Edit, TauEdit, DEdit, w0Edit, FQSPT2SEdit, MeanErrorPT2SEdit;
  orb::TRealEdit T10TLEdit, T40TLEdit, T80TLEdit, MueTLEdit, T1TLEdit, T2TLEdit, TtTLEdit,
      FQSTLEdit, MeanErrorTLEdit;
  TButtonState KuepfmuellerButton, OrmannsButton, StrejcButton, NaslinButton, PT1T2TuTgButton,
      PTnButton, PT2SButton, ThalLarsenButton;
  // Captions of the sub-pages of PageControl2, in page order.
  std::array<std::string, 5> PageControl2Captions{"P-T1-Tt", "P-T1-T2-(Tt)", "P-Tn", "P-T2S",
                                                  "P-T3-Tt"};

  // Toolbar check buttons, all down at start.
  bool ToolButton6Down = true;   // common ordinate of the original signals
  bool ToolButton4Down = true;   // input in the normalised views
  bool ToolButton5Down = true;   // output in the normalised views
  bool ToolButton11Down = true;  // measurement cursors

  // The project information of the curve files this window saves, kept from
  // one save to the next.
  orb::TProjectInfo ProjectInfo;

  // Status bar panel 0.
  std::string StatusText = "Fertig.";
  // A further panel: what the commands advise on a noisy measurement or a missing gain.
  std::string HintText;
  // Short notes on a measured response for the reports ("nicht eingeschwungen").
  std::vector<std::string> FHints;

  // The window, when there is one.
  IBlockView* View = nullptr;

  // The normalised output as the analysis and the methods read it: the
  // smoothed or mirrored copy while smoothing is on or the response falls in
  // measured mode, else FNormOutput itself.
  const orb::TSingleList& AnalysedOutput() const {
    return (SmoothCB || FMirrored) && FSmoothOutput.Count() == FNormOutput.Count() ? FSmoothOutput
                                                                                   : FNormOutput;
  }

  void Repaint(unsigned paintBoxes) const;
  void Changed() const;
  // Checks one button of the plant-type group (1, 2 or 3) and clears the others.
  void CheckPlantType(int type);
  // Checks one of the oscillation buttons (4 or 5) and clears the other.
  void CheckOscillation(int type);
  // The "Ermitteln" buttons of the identification methods.
  std::vector<TButtonState*> MethodButtons();

  // Every numeric field with its name, in the order of the window's pages; the
  // methods' fields come from their table.
  const std::vector<std::pair<const char*, orb::TNumericEdit*>>& Fields() const { return fields_; }
  orb::TNumericEdit* FindField(std::string_view name) const;

 private:
  void AddMethodField(const TResultField& result, bool readOnly);
  std::vector<std::pair<const char*, orb::TNumericEdit*>> fields_;
};

}  // namespace velmora
