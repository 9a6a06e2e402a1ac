#include <QApplication>
#include <QLocale>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// What every test of the program shares through the application object. A
// test that changes it puts it back, or the tests after it run in another
// setting than they were written for, depending on the order they run in.
class SharedSettingsGuard final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    cursorFlashTime_ = QApplication::cursorFlashTime();
    palette_ = QApplication::palette();
  }
  void OnTestEnd(const ::testing::TestInfo &) override {
    EXPECT_EQ(QApplication::cursorFlashTime(), cursorFlashTime_)
        << "the test left the cursor flash time changed";
    EXPECT_TRUE(QApplication::palette() == palette_) << "the test left the palette changed";
  }
  int cursorFlashTime_ = 0;
  QPalette palette_;
};

} // namespace

// Every test binary runs inside a QApplication (offscreen unless told
// otherwise) with a pinned locale, so formatting never depends on the machine.
int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SharedSettingsGuard);
  return RUN_ALL_TESTS();
}
