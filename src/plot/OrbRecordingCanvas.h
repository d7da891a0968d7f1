// A canvas that keeps every primitive instead of drawing, with fixed text
// metrics, so that layouts can be checked to the pixel without a display.
//
// Metrics: every character (code point) advances Size / 2 pixels; the cell is
// Size pixels high, three quarters of it above the baseline. With a CellHeight
// the cell is that high and a character advances CellHeight / 2.
#pragma once

#include <string>
#include <vector>

#include "plot/OrbCanvas.h"

namespace orb {

enum class TRecordedKind : uint8_t { MoveTo, LineTo, TextOut, FillRect };

struct TRecordedOp {
  TRecordedKind Kind = TRecordedKind::MoveTo;
  int32_t X0 = 0, Y0 = 0;  // LineTo: where the line starts
  int32_t X = 0, Y = 0;    // the point handed to the primitive
  TPen Pen;
  TBrush Brush;  // FillRect
  TFont Font;    // TextOut
  TTextAlign Align = TTextAlign::LeftTop;
  std::string Text;
  TRect Rect;
};

class TRecordingCanvas : public TCanvas {
 public:
  struct TDevice {
    int32_t Width = 1000;
    int32_t Height = 700;
    bool Printer = false;
    int32_t PixelsPerInchX = 96;
    int32_t PixelsPerInchY = 96;
    int32_t AspectX = 36;
    int32_t AspectY = 36;
  };

  TRecordingCanvas() = default;
  explicit TRecordingCanvas(const TDevice& device) : device_(device) {}

  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void TextOut(int32_t x, int32_t y, const std::string& text) override;
  void FillRect(const TRect& rect) override;
  TSize TextExtent(const std::string& text) override;
  TTextMetric TextMetrics() override;
  int32_t DeviceCaps(TDeviceCap cap) const override;
  bool IsPrinter() const override { return device_.Printer; }

  std::vector<TRecordedOp> Ops;
  // Only the operations of one kind, in order.
  std::vector<TRecordedOp> OfKind(TRecordedKind kind) const;

 private:
  TRecordedOp& Record(TRecordedKind kind);

  TDevice device_;
  int32_t x_ = 0, y_ = 0;
};

}  // namespace orb
