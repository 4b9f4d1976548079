// The entry of the test programs that run the real main window: one application object that
// outlives hidden windows, the program's resources prepared, then every test.

#include <gtest/gtest.h>

#include <QApplication>

#include "shell/gui_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  zova::shell::PrepareResources();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
