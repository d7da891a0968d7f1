// The canvas the plot object draws on: pen, brush and font as plain state that
// every primitive reads, and the few primitives a plot needs. Screen, image and
// printer differ only in the adapter behind this interface.
#pragma once

#include <cstdint>
#include <string>

namespace orb {

// A colour as 0x00BBGGRR.
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

enum class TPenStyle : uint8_t { Solid, Dash, Dot, Clear };
// Copy paints the pen colour; Xor combines it with what is already there, so
// drawing the same line twice removes it.
enum class TPenMode : uint8_t { Copy, Xor };

struct TPen {
  int32_t Width = 1;
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::Solid;
  TPenMode Mode = TPenMode::Copy;
  bool operator==(const TPen&) const = default;
};

struct TBrush {
  TColor Color = clWhite;
  bool operator==(const TBrush&) const = default;
};

struct TFont {
  std::string Name = "Arial";
  int32_t Size = 8;  // points
  TColor Color = clBlack;
  // Direction of the text's baseline in tenths of a degree, counter-clockwise.
  int32_t Escapement = 0;
  // When above 0, the font's cell height (ascent plus descent) in device pixels
  // instead of Size.
  int32_t CellHeight = 0;
  bool operator==(const TFont&) const = default;
};

// Where the point handed to TextOut lies on the text's cell (in the text's own
// turned frame).
enum class TTextAlign : uint8_t { LeftTop, LeftBottom };

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
};

struct TTextMetric {
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t Height = 0;  // ascent plus descent
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;   // exclusive
  int32_t Bottom = 0;  // exclusive
};

enum class TDeviceCap : uint8_t {
  HorzRes,     // drawable width in pixels
  VertRes,     // drawable height in pixels
  AspectX,     // relative width of a pixel
  AspectY,     // relative height of a pixel
  LogPixelsX,  // pixels per inch
  LogPixelsY,
};

// The pen, brush and font of a canvas, as put aside and restored by the plot.
struct TCanvasState {
  TPen Pen;
  TBrush Brush;
  TFont Font;
};

class TCanvas {
 public:
  virtual ~TCanvas() = default;

  TPen Pen;
  TBrush Brush;
  TFont Font;
  TTextAlign TextAlign = TTextAlign::LeftTop;

  // Sets the current position.
  virtual void MoveTo(int32_t x, int32_t y) = 0;
  // A line from the current position with Pen, leaving out its last pixel; the
  // end becomes the current position.
  virtual void LineTo(int32_t x, int32_t y) = 0;
  // Text in Font at (x, y) placed by TextAlign, turned by Font.Escapement, on a
  // transparent background.
  virtual void TextOut(int32_t x, int32_t y, const std::string& text) = 0;
  // Fills the rectangle with Brush.
  virtual void FillRect(const TRect& rect) = 0;
  // Extent of the unturned text in Font, device pixels.
  virtual TSize TextExtent(const std::string& text) = 0;
  virtual TTextMetric TextMetrics() = 0;
  virtual int32_t DeviceCaps(TDeviceCap cap) const = 0;
  virtual bool IsPrinter() const = 0;
  // Pixels per inch of the screen, against which printer fonts are sized.
  virtual int32_t ScreenPixelsPerInch() const { return 96; }

  TCanvasState State() const { return {Pen, Brush, Font}; }
  void SetState(const TCanvasState& state) {
    Pen = state.Pen;
    Brush = state.Brush;
    Font = state.Font;
  }
};

}  // namespace orb
