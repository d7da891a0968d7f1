// The plot object: maps world values onto a page and the page onto a device,
// scales axes to round limits, and draws axes, labels, the frame and curves on
// whatever canvas it is pointed at. It owns no window; one object serves every
// plot and the printer, re-targeted with SetCanvas before each paint or mouse
// event. The axis scaling of the last paint stays in the object, so mouse
// positions are converted with what was drawn.
//
// Coordinates: world (data units), page (1 x 1 by default, origin lower left,
// y up) and device (pixels, origin upper left, y down). Stored coordinates and
// factors are single precision; they are computed in extended precision.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "components/OrbList.h"
#include "plot/OrbCanvas.h"
#include "plot/OrbGraphicMath.h"

namespace orb {

// The scaling of one axis. After every scaling AxisMin = FirstTick and
// AxisMax = LastTick.
struct TAxisScale {
  float AxisMin = 0;
  float AxisMax = 0;
  float Step = 0;  // distance of major ticks
  float FirstTick = 0;
  float LastTick = 0;
  float DataMin = 0;  // the range the axis was scaled for
  float DataMax = 0;
  float Scale = 0;  // page units per world unit
  // Bits 8-15: subdivisions of a major interval; bits 0-7: every how many
  // subdivisions a medium tick stands (0: none).
  int32_t Division = 0;
};

enum class TAxis : uint8_t { X, Y };
enum class TAxisSide : uint8_t { Left, Right };
// The values of FLineStyle.
enum class TLineStyle : uint8_t { Solid = 0, Dashed = 1 };
enum class TTickKind : uint8_t { Minor = 0, Medium = 1, Major = 2 };

struct TTick {
  float Position;  // page units along the axis
  TTickKind Kind;
};

// The ticks of an axis in ascending order; the last one is the major tick of
// LastTick.
struct TTicks {
  std::vector<TTick> Ticks;
  std::vector<float> MajorValues;     // world values
  std::vector<float> MajorPositions;  // page units
  int32_t Intervals = 0;              // major intervals
};

// x rounded to n decimals (n outside 0..5 counts as 5), halves away from zero.
float RoundTo(int32_t n, float x);
// The decimals that show x with about six significant digits and no more
// decimals than it needs (0..5).
int32_t DecimalsNeeded(float x);
// The common label format of count values from low to high: field width in
// bits 8-15, decimals in bits 0-7.
int32_t LabelFormat(int32_t count, float low, float high);
// The multiple of 3 by which labels of the range a..b are factored out.
int32_t EngineeringExponent(float a, float b);

class TOrbGraphic {
 public:
  TOrbGraphic(TCanvas& canvas, const TRect& rect);
  TOrbGraphic(const TOrbGraphic&) = delete;
  TOrbGraphic& operator=(const TOrbGraphic&) = delete;

  // Targeting and layout.
  void SetCanvas(TCanvas& canvas, const TRect& rect, float pageWidth, float pageHeight);
  // Device size from the rectangle, or from the printer's printable area (the
  // rectangle is then ignored); the clip area becomes the whole page.
  void SetDevice(const TRect& rect, float pageWidth, float pageHeight);
  // Clip rectangle from the lower-left and upper-right corner in page units.
  void SetClipArea(float x1, float y1, float x2, float y2);
  void SetPlotArea(bool autoFont, float x, float y, float width, float height);
  void GetPlotArea(float& x, float& y, float& width, float& height) const;
  void SetMinFontSize(int32_t size);
  void SaveCanvasState();
  void RestoreCanvasState();

  // Mappings. World-to-pixel saturates at +-2147483647.
  float WorldToPageX(float w) const;
  float WorldToPageY(float w) const;
  float PageToWorldX(float p) const;
  float PageToWorldY(float p) const;
  int32_t PageToPixelX(float p) const;
  int32_t PageToPixelY(float p) const;
  int32_t WorldToPixelX(float w) const;
  int32_t WorldToPixelY(float w) const;
  float PixelToPageX(int32_t i) const;
  float PixelToPageY(int32_t i) const;
  float PixelToWorldX(int32_t i) const;
  float PixelToWorldY(int32_t i) const;

  // Text measurement in page units, in the canvas font at the given size.
  float TextWidth(int32_t size, const std::string& text);
  // The height of the text at angle 0, its length at any other angle.
  float TextExtentY(int32_t size, const std::string& text, int32_t angle);
  float DigitWidth(int32_t size);
  float TextHeight(int32_t size);

  // Lines in page units, clipped to the clip rectangle. The pen position is
  // always the unclipped end point.
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  // LineTo with a solid pen of this width and colour; the pen mode is kept and
  // pen, brush and font are as before afterwards.
  void ColorLineTo(int32_t width, TColor color, float x, float y);

  // Automatic scaling.
  void ScaleX(const TSingleList& list);
  void ScaleY(const TSingleList& list);
  // Scales the y axis to the two values as if the plot were axisHeight high.
  void SetYRange(float yMin, float yMax, float axisHeight);
  void ScaleFromList(TAxis axis, const TSingleList& list);
  void ScaleFromValues(TAxis axis, const float* values, int32_t count);
  // Round limits, step and tick division for A.DataMin .. A.DataMax.
  void NiceScale(TAxis axis, TAxisScale& a);

  // Axes, labels, frame and curves.
  TTicks MakeTicks(TAxis axis) const;
  void DrawXAxis(const std::string& title);
  void DrawYAxis(const std::string& title, TAxisSide side);
  void DrawPlotBorder();
  // Text with its cell's bottom-left corner at (x, y) (angle 0), or running
  // upwards from (x, y) with the cell's top on the left (angle 90).
  void DrawText(const std::string& text, int32_t angle, float x, float y, int32_t size);
  // Samples first .. last (0, 0: all) with the canvas pen, solid or dashed by
  // FLineStyle, clipped to the plot area.
  void DrawCurve(const TSingleList& xList, const TSingleList& yList, int32_t first, int32_t last);
  // The whole curve in this colour and line style; the pen keeps the colour,
  // FLineStyle is solid afterwards.
  void DrawCurve(const TSingleList& xList, const TSingleList& yList, TColor color,
                 TLineStyle style);

  TCanvas* FCanvas;
  TCanvasState FStateCanvas;
  int32_t FMaxIntervalsX = 10;
  int32_t FMaxIntervalsY = 10;
  int32_t FPenX = 0;
  int32_t FPenY = 0;
  float FPageWidth = 1.0f;
  float FPageHeight = 1.0f;
  float FPlotX = 0;
  float FPlotY = 0;
  float FPlotWidth = 0;
  float FPlotHeight = 0;
  uint8_t FLineStyle = 0;
  int32_t FLabelFontSize = 12;
  int32_t FExponentFontSize = 10;
  int32_t FTitleFontSize = 14;
  int32_t FMinFontSize = 8;
  bool FUseMinFontSize = false;
  // The least automatic font size; SetPlotArea takes it from FMinFontSize once
  // the minimum is in force, and it stays after that.
  int32_t FFontFloor = 0;
  TColor FXTitleColor = clBlack;
  TColor FYTitleColor = clBlack;
  TAxisScale FXAxis;
  TAxisScale FYAxis;
  int32_t FClipLeft = 0;
  int32_t FClipRight = 0;
  int32_t FClipTop = 0;
  int32_t FClipBottom = 0;
  float FClampX = 20.0f;
  float FClampY = 20.0f;
  bool FIsPrinter = false;
  bool FLandscapeShape = true;
  int32_t FDeviceWidth = 1;
  int32_t FDeviceHeight = 1;
  float FPixelsPerUnitX = 1;
  float FPixelsPerUnitY = 1;
  float FUnitsPerPixelX = 1;
  float FUnitsPerPixelY = 1;

 private:
  struct TPixel {
    int32_t X;
    int32_t Y;
  };
  struct TPagePoint {
    float X;
    float Y;
  };
  // Limited to the clamp and mapped, as MoveTo and LineTo map their points.
  TPixel PageToPixel(float x, float y) const;
  // Sample i of a curve in page units.
  TPagePoint CurvePoint(const float* xs, const float* ys, int32_t i) const;
  int32_t OutCode(int32_t x, int32_t y) const;
  // Cohen-Sutherland on device pixels; false when nothing is visible.
  bool ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;
  void LineToPixel(TPixel end);
  void DrawSolid(const float* xs, const float* ys, int32_t first, int32_t last);
  void DrawReduced(const float* xs, const float* ys, int32_t first, int32_t last);
  void DrawDashed(const float* xs, const float* ys, int32_t first, int32_t last);
  // Extent of the text in the canvas font at this size, device pixels.
  TSize ExtentAt(int32_t size, const std::string& text);
  // How many major intervals fit the axis: x labels of digits + 2 characters,
  // y labels three text heights apart; at least 2 for a range across zero.
  int32_t MajorIntervals(TAxis axis, int32_t digits, int32_t side);

  // What the steps of DrawYAxis share.
  struct TYAxisLayout {
    bool Left = true;
    float AxisX = 0;         // page x of the axis line
    int32_t Exponent = 0;    // the labels show the values times 10^-Exponent
    int32_t LabelChars = 0;  // the labels' common field width
    int32_t Decimals = 0;
    float LastLabelX = 0;  // left edge of the topmost label
  };
  struct TYTitle {
    float X = 0;
    float Y = 0;
    int32_t Angle = 0;
    float Height = 0;       // of the unturned title
    float TurnedWidth = 0;  // across the turned title, in x page units
    float TopInterval = 0;  // text y in the middle of the topmost interval
  };
  void DrawYAxisLine(const TTicks& t, const TYAxisLayout& y);
  void DrawYLabels(const TTicks& t, TYAxisLayout& y);
  TYTitle PlaceYTitle(const std::string& title, const TTicks& t, const TYAxisLayout& y);
  void DrawYExponent(const TTicks& t, const TYAxisLayout& y, const TYTitle& title);
};

// The page-to-pixel mappings are inline: a reduced curve maps every one of its
// samples, and a call per sample costs more than the mapping itself.
inline int32_t TOrbGraphic::PageToPixelX(float p) const {
  return RoundProduct(p, FPixelsPerUnitX);
}

inline int32_t TOrbGraphic::PageToPixelY(float p) const {
  constexpr int64_t kLimit = 2147483647;
  const int64_t fromTop = FDeviceHeight - static_cast<int64_t>(RoundProduct(p, FPixelsPerUnitY));
  return static_cast<int32_t>(fromTop < -kLimit ? -kLimit : (fromTop > kLimit ? kLimit : fromTop));
}

inline TOrbGraphic::TPixel TOrbGraphic::PageToPixel(float x, float y) const {
  return {PageToPixelX(LimitTo(x, FClampX)), PageToPixelY(LimitTo(y, FClampY))};
}

}  // namespace orb
