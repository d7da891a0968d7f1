// Renders every page of the block window offscreen into PNG files under
// <build>/screenshots, so a person can look at the layout:
//   ctest --test-dir <build> -R VelmoraWindowScreenshots
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTabWidget>

#include "window/VelmoraFm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {
QString Save(QWidget& widget, const QString& name) {
  QDir().mkpath("screenshots");
  const QString path = QDir("screenshots").absoluteFilePath(name + ".png");
  widget.grab().save(path);
  return path;
}
}  // namespace

TEST(VelmoraWindowScreenshots, EveryPageAndSubPage) {
  velmora::TForm1 form;
  form.show();
  for (int page = 0; page < form.PageControl1->count(); ++page) {
    form.PageControl1->setCurrentIndex(page);
    const QString path = Save(form, QString("page%1").arg(page + 1));
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(565, 527)) << path.toStdString();
  }
  form.PageControl1->setCurrentIndex(3);
  for (int sub = 1; sub < form.PageControl2->count(); ++sub) {
    form.PageControl2->setCurrentIndex(sub);
    EXPECT_FALSE(QImage(Save(form, QString("page4-%1").arg(sub + 1))).isNull());
  }
}
