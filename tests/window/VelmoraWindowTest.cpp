#include <gtest/gtest.h>

#include <QApplication>

#include "window/VelmoraFm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

TEST(VelmoraWindow, Builds) {
  velmora::TForm1 form;
  EXPECT_EQ(form.windowTitle(), "Velmora");
}
