// The views through Qt, offscreen: the plots on the window's paint boxes with a
// cursor drag, printing into PDF files, and the plot images. Writes screenshots
// of the four pages and the four plot images after a demo run to
// <build>/views-screenshots for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTabWidget>
#include <cmath>
#include <stdexcept>
#include <string>

#include "components/OrbMessages.h"
#include "identification/VelmoraIdent.h"
#include "state/VelmoraNorm.h"
#include "state/VelmoraRun.h"
#include "views/qt/VelmoraPrint.h"
#include "views/qt/VelmoraViewsQt.h"
#include "window/VelmoraFm.h"
#include "window/VelmoraViewsBinding.h"

namespace velmora {
namespace {

const QString kShots = "views-screenshots";

struct TQuietSink : orb::IMessageSink {
  std::vector<std::string> texts;
  void ShowMessageBox(const std::string& text, const std::string&, unsigned) override {
    texts.push_back(text);
  }
};

// A demo run: a unit step at 1 s into a plant 2 / (1 + 1.2 s)^3, 2001 samples
// over 20 s; then the window from the step on, the analysis and the P-Tn model,
// and cursors and markers moved off the axes, where the exclusive-or pen would
// show them in their pen colours over the black lines.
void DemoRun(TBlockState& state) {
  TQuietSink sink;
  orb::TScopedMessageSink scoped(&sink);
  const TStepInputs first{0, 0, 0};
  InitSimulation(state, 0.01L, first);
  for (int i = 1; i <= 2000; ++i) {
    const long double t = 0.01L * i, u = t >= 1 ? 1 : 0;
    const long double x = (t - 1) / 1.2L;
    const long double y = t >= 1 ? 2 * (1 - std::exp(-x) * (1 + x + x * x / 2)) : 0;
    Simulate(state, 0.01L, {u, y, 0});
  }
  EndSimulation(state);
  state.tStartEdit.SetValue(1);
  Normalise(state);
  AnalyzeButtonClick(state);
  Button15Click(state);
  ASSERT_GT(state.FModelOutput.Count(), 0) << (sink.texts.empty() ? "" : sink.texts[0]);
  state.FCursor1Time = 4, state.FCursor2Time = 12;
  state.FMarker1Time = 2, state.FMarker1Value = 0.5f;
  state.FMarker2Time = 9, state.FMarker2Value = 1.8f;
}

int CountColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
  return n;
}

constexpr QRgb kNavy = qRgb(0, 0, 128);
constexpr QRgb kGreen = qRgb(0, 128, 0);

TEST(VelmoraViewsQt, PlotImagesAfterADemoRun) {
  TBlockState state;
  DemoRun(state);
  std::string error;
  ASSERT_TRUE(WritePlots(state, kShots.toStdString(), error)) << error;
  QImage images[4];
  for (int n = 0; n < 4; ++n) {
    images[n].load(QDir(kShots).filePath(QString("PaintBox%1.png").arg(n + 1)));
    ASSERT_EQ(images[n].size(), kPlotImageSize) << n + 1;
  }
  // Cursors on the original page and markers on "Signale normiert" in navy and
  // green; the model curve navy on "Identifikation" alone.
  EXPECT_GT(CountColour(images[0], kNavy), 300);
  EXPECT_GT(CountColour(images[0], kGreen), 300);
  EXPECT_GT(CountColour(images[1], kNavy), 800);
  EXPECT_GT(CountColour(images[1], kGreen), 800);
  EXPECT_EQ(CountColour(images[2], kNavy), 0);
  EXPECT_GT(CountColour(images[3], kNavy), 500);
  EXPECT_EQ(CountColour(images[3], kGreen), 0);
}

TEST(VelmoraViewsQt, WritePlotsReportsAFolderItCannotMake) {
  TBlockState state;
  std::string error;
  QFile blocker(QDir(kShots).filePath("not-a-folder"));
  QDir().mkpath(kShots);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(WritePlots(state, blocker.fileName().toStdString() + "/x", error));
  EXPECT_NE(error.find("not-a-folder"), std::string::npos) << error;
}

// A PDF printer whose printable area is 4800 x 6600 pixels, portrait.
void PortraitPdf(QPrinter& printer, const QString& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setResolution(600);
  printer.setPageLayout(QPageLayout(QPageSize(QSizeF(8, 11), QPageSize::Inch),
                                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  printer.setFullPage(true);
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(VelmoraViewsQt, PrintingIntoAPdfTakesTheTopOfAPortraitPage) {
  TBlockState state;
  DemoRun(state);
  TPlotViews views(state);
  QDir().mkpath(kShots);
  for (int page = 0; page < 4; ++page) {
    const QString path = QDir(kShots).filePath(QString("print-page%1.pdf").arg(page + 1));
    QPrinter printer(QPrinter::HighResolution);
    PortraitPdf(printer, path);
    ASSERT_EQ(printer.width(), 4800);
    ASSERT_EQ(printer.height(), 6600);
    std::string error;
    ASSERT_TRUE(PrintPage(views, page, {0, 0, 800, 500}, printer, error)) << error;
    EXPECT_EQ(views.Graphic().FDeviceWidth, 4800);
    EXPECT_EQ(views.Graphic().FDeviceHeight, 3491);
    EXPECT_TRUE(views.Graphic().FIsPrinter);
    const QByteArray pdf = Contents(path);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.contains("/Count 1")) << "one page";
  }
}

TEST(VelmoraViewsQt, AnEmptyRecordingPrintsAnEmptyPage) {
  TBlockState empty, full;
  DemoRun(full);
  qint64 sizes[2];
  for (int i = 0; i < 2; ++i) {
    TPlotViews views(i == 0 ? empty : full);
    const QString path = QDir(kShots).filePath(QString("print-empty%1.pdf").arg(i));
    QPrinter printer(QPrinter::HighResolution);
    PortraitPdf(printer, path);
    std::string error;
    ASSERT_TRUE(PrintPage(views, 0, {0, 0, 800, 500}, printer, error)) << error;
    sizes[i] = QFileInfo(path).size();
  }
  // Neither text nor curves: no font is embedded and the page is a fraction of a plot's.
  EXPECT_FALSE(Contents(QDir(kShots).filePath("print-empty0.pdf")).contains("/FontFile"));
  EXPECT_LT(sizes[0] * 4, sizes[1]);
}

TEST(VelmoraViewsQt, AFailureWhileDrawingAbortsTheJob) {
  TBlockState state;
  DemoRun(state);
  state.t1CursorEdit.OnChange = [] { throw std::runtime_error("kaputt"); };
  TPlotViews views(state);
  QPrinter printer(QPrinter::HighResolution);
  const QString path = QDir(kShots).filePath("print-aborted.pdf");
  QFile::remove(path);  // left by an earlier run
  PortraitPdf(printer, path);
  std::string error;
  EXPECT_FALSE(PrintPage(views, 0, {0, 0, 800, 500}, printer, error));
  EXPECT_NE(error.find("kaputt"), std::string::npos) << error;
  EXPECT_FALSE(QFile::exists(path)) << "no file of a part of a page";
}

TEST(VelmoraViewsQt, WithoutAPrinterThePageGoesIntoAPdfAndTheStatusSaysWhere) {
  TBlockState state;
  DemoRun(state);
  TPlotViews views(state);
  const QString dir = QDir(kShots).absoluteFilePath("fallback/Dokumente");
  QDir(dir).removeRecursively();
  PrintActivePage(views, 3, {0, 0, 800, 500}, dir);
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is configured";
  // The made folder holds a file named after the page and the time.
  const QStringList files = QDir(dir).entryList({"Velmora-Druck-Identifikation-*.pdf"});
  ASSERT_EQ(files.size(), 1);
  EXPECT_NE(state.StatusText.find(QDir(dir).filePath(files[0]).toStdString()), std::string::npos)
      << state.StatusText;
  // Printed at 150 dpi, where pens of 1 and 2 printer pixels and the model
  // curve's 10-pixel dashes can be seen: a page of 8 to 11 inches is 1200 to
  // 1650 pixels wide.
  EXPECT_GE(views.Graphic().FDeviceWidth, 1000);
  EXPECT_LE(views.Graphic().FDeviceWidth, 1650);
}

// ---- On the window ------------------------------------------------------------

void Send(QWidget* box, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), box->mapToGlobal(QPointF(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(box, &event);
}

TEST(VelmoraViewsQt, TheWindowShowsThePlotsAndACursorFollowsADrag) {
  TForm1 form;
  AttachViews(form);
  TQuietSink sink;
  orb::TScopedMessageSink scoped(&sink);
  form.resize(900, 700);
  form.show();
  DemoRun(form.State());
  QDir().mkpath(kShots);
  for (int page = 0; page < 4; ++page) {
    form.PageControl1->setCurrentIndex(page);
    EXPECT_TRUE(
        form.grab().save(QDir(kShots).filePath(QString("window-page%1.png").arg(page + 1))));
  }
  form.PageControl1->setCurrentIndex(0);
  TPaintBox* box = form.PaintBox(1);
  QImage before = box->grab().toImage();
  ASSERT_GT(CountColour(before, kGreen), 50);
  const int width = box->width();
  // Press at the left: cursor 1 (at 4 s) is taken; drag it to the middle.
  Send(box, QEvent::MouseButtonPress, {width / 10, box->height() / 2}, Qt::LeftButton);
  EXPECT_TRUE(form.State().FDragCursor1);
  Send(box, QEvent::MouseMove, {width / 2, 10}, Qt::LeftButton);
  const QImage after = box->grab().toImage();
  Send(box, QEvent::MouseButtonRelease, {width / 2, 10}, Qt::NoButton);
  EXPECT_FALSE(form.State().FDragCursor1);
  EXPECT_NEAR(form.State().FCursor1Time, 10, 0.1);
  EXPECT_EQ(form.State().t1CursorEdit.Text(), "10");
  const int mid = box->height() / 3;  // above the input curve
  // The frame's width decides how the plot's columns round: look one either side.
  const auto navyNear = [&](const QImage& image, int x) {
    return image.pixel(x - 1, mid) == kNavy || image.pixel(x, mid) == kNavy ||
           image.pixel(x + 1, mid) == kNavy;
  };
  EXPECT_TRUE(navyNear(after, width / 2));
  const int at4s = width / 10 + width * 8 / 10 * 4 / 20;
  EXPECT_TRUE(navyNear(before, at4s));
  EXPECT_FALSE(navyNear(after, at4s));
  EXPECT_TRUE(after.save(QDir(kShots).filePath("window-drag.png")));
}

}  // namespace
}  // namespace velmora
