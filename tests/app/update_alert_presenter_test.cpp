#include "app/update_alert_presenter.h"
#include "app/vannic_updater.h"
#include "app_harness.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sheet_host.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QMessageBox *openBox() {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) return box;
  return nullptr;
}

// The alert opens without blocking, sits window-modal on the active window,
// and answers with the index of the pressed button.
TEST(UpdateAlertPresenter, OpensWindowModalAndAnswersWithTheButtonIndex) {

  struct Case {
    int pressed; // -1: closed with Escape
    int answer;
  };
  for (const Case &c : {Case{2, 2}, Case{0, 0}, Case{-1, 1}}) {
    QMainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MessageBoxAlertPresenter presenter;
    int answered = -99;
    presenter.present(UpdateAlert{"Tarnwick Vannic 2.0 is available",
                                  "Build 6 is newer.",
                                  {"Download and Verify", "Later", "Release Notes"}},
                      [&answered](int index) { answered = index; });
    QMessageBox *box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(answered, -99) << "presenting returns before any answer";
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    const QList<QAbstractButton *> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 3);
    if (c.pressed < 0) {
      QTest::keyClick(box, Qt::Key_Escape);
    } else {
      for (QAbstractButton *button : buttons)
        if (button->text() ==
            QStringList{"Download and Verify", "Later", "Release Notes"}[c.pressed])
          button->click();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered != -99; }, 5000));
    EXPECT_EQ(answered, c.answer);
    QTest::qWait(0);
  }
}

// The title comes from the feed's version and the text can carry a failure's
// description: both are shown as written, in the box and in its details.
TEST(UpdateAlertPresenter, ShowsTheFeedsTextAsPlainText) {
  QMainWindow window;
  window.show();
  MessageBoxAlertPresenter presenter;
  const QString title = QStringLiteral("<b>Tarnwick Vannic 2.0</b> is available");
  const QString text = QStringLiteral("<h1>Build 6</h1> & <a href=\"x\">notes</a>");
  presenter.present(UpdateAlert{title, text, {"OK"}}, nullptr);
  QMessageBox *box = openBox();
  ASSERT_NE(box, nullptr);
  int shown = 0;
  for (const QLabel *label : box->findChildren<QLabel *>()) {
    if (label->text() != title && label->text() != text) continue;
    ++shown;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
  EXPECT_EQ(shown, 2);
  box->close();
  QTest::qWait(0);
}

// The application's updater keeps its date in the application's own
// preferences, and every window it opens asks that updater.
TEST(UpdateAlertPresenter, TheApplicationHandsItsOwnUpdaterToItsWindows) {
  AppHarness harness;
  VannicUpdater &updater = harness.app->updater();
  // With no feed configured the daily check ends silently and stays due.
  updater.checkAutomaticallyIfDue();
  EXPECT_TRUE(QTest::qWaitFor([&] { return updater.state() == VannicUpdater::State::idle; }, 5000));
  EXPECT_FALSE(harness.doubles.preferences->contains(VannicUpdater::defaultLastCheckKey()));

  MainWindow *window = harness.app->openMainWindow();
  harness.monitor().assignSettingsTab(QStringLiteral("Local"));
  harness.monitor().assignShowSettings(true);
  // The sheet is built when it first opens, after the window's first paint.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->settingsSheet()->isVisible(); }, 5000));
  const auto *button = window->settingsSheet()->findChild<QPushButton *>(
      QStringLiteral("settings.local.check-updates"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), updater.checkDescription());
  // Test builds have no update feed, and the tooltip says what that means.
  EXPECT_EQ(button->toolTip(),
            "This build of Tarnwick Vannic has no update feed address, so every check for "
            "updates fails: a check you start says so, the automatic one stays silent.");
}

} // namespace
