#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Every test binary runs inside a QApplication (offscreen unless told
// otherwise) with a pinned locale, so formatting never depends on the machine.
int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
