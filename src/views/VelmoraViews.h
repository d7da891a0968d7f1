// The four plots of the block window: the original signals with two
// measurement cursors (PaintBox1), and the normalised signals on "Signale
// normiert" with two markers (PaintBox2), "Analyse" (PaintBox3) and
// "Identifikation" with the model curve (PaintBox4). Everything is drawn on the
// abstract canvas, so screen, image, printer and tests share one routine.
//
// A view is drawn in two layers: the plot itself (axes, curves, window and
// offset lines, frame) and the overlay of cursors or markers. A full paint
// draws both; while a cursor or marker is dragged, the screen keeps the last
// painted plot and only the overlay is drawn again over it. Cursor and marker
// lines use the exclusive-or pen, which shows them navy and green on white.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "plot/OrbCanvas.h"
#include "plot/OrbGraphic.h"
#include "state/VelmoraState.h"

namespace velmora {

// Pen colours of the views (0x00BBGGRR).
constexpr orb::TColor kInputColor = 0x0000FF;   // red
constexpr orb::TColor kOutputColor = 0x000080;  // maroon
constexpr orb::TColor kModelColor = 0x800000;   // navy
constexpr orb::TColor kRawOutputColor =
    0xB4B4F0;                                  // pale red: the raw output under its smoothed copy
constexpr orb::TColor kSilver = 0xC0C0C0;      // time window and offsets
constexpr orb::TColor kWindowBand = 0xF8EEE4;  // the time window behind the curves
// Exclusive-or pens: navy and green on white.
constexpr orb::TColor kCursor1Pen = 0x7FFFFF;
constexpr orb::TColor kCursor2Pen = 0xFF7FFF;
// The joining line of the markers: the inverse of the background on screen.
constexpr orb::TColor kJoinPenScreen = 0xFFFFFF;
constexpr orb::TColor kJoinPenPrinter = 0x000000;

// Shown in a division field whose division fails.
constexpr long double kFailedDivision = 99999.99L;

enum class TMouseButton : uint8_t { Left, Right, Middle };

// A point in a paint box's client pixels.
struct TClientPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TClientPoint&) const = default;
};

// A screen canvas that draws nothing. The plot object points at it between
// paints (the canvas of a paint lives no longer than the paint), and mouse
// events target it to convert positions.
class TNullCanvas : public orb::TCanvas {
 public:
  void MoveTo(int32_t, int32_t) override {}
  void LineTo(int32_t, int32_t) override {}
  void TextOut(int32_t, int32_t, const std::string&) override {}
  void FillRect(const orb::TRect&) override {}
  orb::TSize TextExtent(const std::string&) override { return {}; }
  orb::TTextMetric TextMetrics() override { return {}; }
  int32_t DeviceCaps(orb::TDeviceCap) const override { return 1; }
  bool IsPrinter() const override { return false; }
};

// The paint box printed for a page of PageControl1 (0 to 3); any other
// index prints the original signals.
int PaintBoxOfPage(int pageIndex);

class TPlotViews {
 public:
  explicit TPlotViews(TBlockState& state);
  TPlotViews(const TPlotViews&) = delete;
  TPlotViews& operator=(const TPlotViews&) = delete;

  // A full paint of box 1 to 4 on the canvas; printing takes the printer page
  // as drawing area (the box rectangle is then only filled).
  void PrintPaint(int paintBox, orb::TCanvas& canvas, const orb::TRect& box, bool printing);

  // The two layers of a paint. PaintPlot draws the plot without the overlay and
  // returns whether there was a plot to draw. PaintOverlay then, on the canvas
  // it is handed, corrects cursors or markers onto the plot's edges, draws their
  // lines and fills their fields, as the end of a full paint does.
  bool PaintPlot(int paintBox, orb::TCanvas& canvas, const orb::TRect& box, bool printing);
  void PaintOverlay(int paintBox, orb::TCanvas& canvas, const orb::TRect& box, bool printing);
  // Only the overlay lines at their current places, with the scaling of the
  // box's last paint, for redrawing them over a kept image of the plot.
  void DrawOverlayLines(int paintBox, orb::TCanvas& canvas, const orb::TRect& box);
  // Whether the box's last screen paint drew a plot (its overlay can be drawn).
  bool HasPlot(int paintBox) const { return Snapshot(paintBox).Plotted; }

  // Fills the seven cursor fields from the cursor times.
  void UpdateCursorFields();
  // Fills the eight marker fields from the marker positions.
  void UpdateMarkerFields();

  // Mouse on PaintBox1. A press picks the nearer cursor and returns where the
  // pointer is to be put (onto the cursor); no value when nothing was taken.
  std::optional<TClientPoint> PaintBox1MouseDown(TMouseButton button, int32_t x,
                                                 const orb::TRect& box);
  // Moves the dragged cursor to x, limited to the plot area; true when one moved.
  bool PaintBox1MouseMove(int32_t x, const orb::TRect& box);
  void PaintBox1MouseUp();

  // Mouse on PaintBox2, as on PaintBox1 but for the markers, in both directions.
  std::optional<TClientPoint> PaintBox2MouseDown(TMouseButton button, int32_t x,
                                                 const orb::TRect& box);
  bool PaintBox2MouseMove(int32_t x, int32_t y, const orb::TRect& box);
  void PaintBox2MouseUp();

  bool Dragging() const {
    return state_.FDragCursor1 || state_.FDragCursor2 || state_.FDragMarker1 || state_.FDragMarker2;
  }

  TBlockState& State() { return state_; }
  // The one plot object of all four plots and the printer; after a print it
  // keeps the printer's scaling.
  const orb::TOrbGraphic& Graphic() const { return FGraphic; }

 private:
  // What a mouse event needs of a box's last screen paint.
  struct TSnapshot {
    bool Plotted = false;
    orb::TAxisScale XAxis, YAxis;
    float PlotX = 0, PlotY = 0, PlotWidth = 0, PlotHeight = 0;
  };
  bool PaintOriginal();
  bool PaintNormalised(int paintBox);
  void DrawOutput();
  void PrepareCanvas(orb::TCanvas& canvas, const orb::TRect& box);
  void SetPlotLayout();
  void DrawWindowBand();
  void DrawWindowAndOffsetLines();
  float AxisEndTime() const;
  void CorrectCursors();
  void CorrectMarkers();
  // On paper in the colours the exclusive-or pens give on white, copied.
  void DrawCursorLines(bool printing);
  // The same for the markers; the joining line black on paper.
  void DrawMarkerLines(bool printing);
  void VerticalLine(float time, orb::TColor color);
  void HorizontalLine(float value, orb::TColor color);
  void JoiningLine(orb::TColor color);
  // The plot object on the canvas, with the scaling of the box's last screen
  // paint, or when printing with that of the print; false without a plot.
  bool Target(int paintBox, orb::TCanvas& canvas, const orb::TRect& box, bool printing);
  // The plot object on the null canvas of the box with the scaling of its last
  // screen paint; false when that paint drew no plot.
  bool TargetForMouse(int paintBox, const orb::TRect& box);
  void KeepSnapshot(int paintBox, bool plotted);
  void Release();
  TSnapshot& Snapshot(int paintBox) { return snapshots_.at(static_cast<size_t>(paintBox - 1)); }
  const TSnapshot& Snapshot(int paintBox) const {
    return snapshots_.at(static_cast<size_t>(paintBox - 1));
  }

  TBlockState& state_;
  TNullCanvas null_;  // before FGraphic, which targets it from the start
  orb::TOrbGraphic FGraphic;
  std::array<TSnapshot, 4> snapshots_{};
};

}  // namespace velmora
