// The plot canvas over QPainter: an image (also a widget's backing image), a
// widget or a printer. Lines are aliased like the platform's pen lines; the
// exclusive-or pen mode is a raster operation where the device has one and is
// emulated as the inverse colour on white paper where it has not (printers).
// Nothing it draws goes through Qt's thread pool.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPoint>
#include <memory>

#include "plot/OrbCanvas.h"

namespace orb {

class TQtCanvas : public TCanvas {
 public:
  // Draws with a painter of its own on the device, ended with this canvas.
  explicit TQtCanvas(QPaintDevice& device);
  // Draws with an active painter that the caller owns (a print job, a widget's paint event).
  explicit TQtCanvas(QPainter& painter);
  ~TQtCanvas() override;

  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void TextOut(int32_t x, int32_t y, const std::string& text) override;
  void FillRect(const TRect& rect) override;
  TSize TextExtent(const std::string& text) override;
  TTextMetric TextMetrics() override;
  int32_t DeviceCaps(TDeviceCap cap) const override;
  bool IsPrinter() const override;
  int32_t ScreenPixelsPerInch() const override;

  QPainter& Painter() { return *painter_; }

 private:
  void ApplyPen();
  void XorLine(const QPoint& end);
  const QFont& CurrentFont();

  std::unique_ptr<QPainter> own_;
  QPainter* painter_;
  QPaintDevice* device_;
  bool rasterOps_;
  QPoint position_;
  bool penApplied_ = false;
  TPen appliedPen_;
  bool fontMade_ = false;
  TFont fontFor_;
  QFont font_;
};

// A colour of the canvas (0x00BBGGRR) as Qt's.
QColor ToQColor(TColor color);

}  // namespace orb
