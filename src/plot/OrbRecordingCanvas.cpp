#include "plot/OrbRecordingCanvas.h"

#include <algorithm>

namespace orb {

namespace {

int32_t CodePoints(const std::string& text) {
  return static_cast<int32_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

int32_t CellOf(const TFont& font) {
  return font.CellHeight > 0 ? font.CellHeight : font.Size;
}

}  // namespace

TRecordedOp& TRecordingCanvas::Record(TRecordedKind kind) {
  TRecordedOp& op = Ops.emplace_back();
  op.Kind = kind;
  op.Pen = Pen;
  return op;
}

void TRecordingCanvas::MoveTo(int32_t x, int32_t y) {
  TRecordedOp& op = Record(TRecordedKind::MoveTo);
  op.X = x_ = x;
  op.Y = y_ = y;
}

void TRecordingCanvas::LineTo(int32_t x, int32_t y) {
  TRecordedOp& op = Record(TRecordedKind::LineTo);
  op.X0 = x_;
  op.Y0 = y_;
  op.X = x_ = x;
  op.Y = y_ = y;
}

void TRecordingCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
  TRecordedOp& op = Record(TRecordedKind::TextOut);
  op.X = x;
  op.Y = y;
  op.Font = Font;
  op.Align = TextAlign;
  op.Text = text;
}

void TRecordingCanvas::FillRect(const TRect& rect) {
  TRecordedOp& op = Record(TRecordedKind::FillRect);
  op.Rect = rect;
  op.Brush = Brush;
}

TSize TRecordingCanvas::TextExtent(const std::string& text) {
  const int32_t cell = CellOf(Font);
  return {CodePoints(text) * (cell / 2), cell};
}

TTextMetric TRecordingCanvas::TextMetrics() {
  const int32_t cell = CellOf(Font);
  return {cell - cell / 4, cell / 4, cell};
}

int32_t TRecordingCanvas::DeviceCaps(TDeviceCap cap) const {
  switch (cap) {
    case TDeviceCap::HorzRes:
      return device_.Width;
    case TDeviceCap::VertRes:
      return device_.Height;
    case TDeviceCap::AspectX:
      return device_.AspectX;
    case TDeviceCap::AspectY:
      return device_.AspectY;
    case TDeviceCap::LogPixelsX:
      return device_.PixelsPerInchX;
    case TDeviceCap::LogPixelsY:
      return device_.PixelsPerInchY;
  }
  return 0;
}

std::vector<TRecordedOp> TRecordingCanvas::OfKind(TRecordedKind kind) const {
  std::vector<TRecordedOp> result;
  std::copy_if(Ops.begin(), Ops.end(), std::back_inserter(result),
               [kind](const TRecordedOp& op) { return op.Kind == kind; });
  return result;
}

}  // namespace orb
