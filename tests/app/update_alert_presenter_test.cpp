#include "app/update_alert_presenter.h"
#include "app/vannic_updater.h"
#include "app_harness.h"

#include <QApplication>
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

// The application shell makes the shared updater one over its own services.
TEST(UpdateAlertPresenter, TheApplicationInstallsTheSharedUpdater) {
  AppHarness harness;
  EXPECT_EQ(VannicUpdater::shared().parent(), harness.app.get());
  // With no feed configured the daily check ends silently and stays due.
  VannicUpdater::shared().checkAutomaticallyIfDue();
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return VannicUpdater::shared().state() == VannicUpdater::State::idle; }, 5000));
  EXPECT_FALSE(harness.doubles.preferences->contains(VannicUpdater::defaultLastCheckKey()));
}

} // namespace
