#pragma once

// The panel that opens from the status-area icon: a compact live status (CPU
// and memory pressure with two bars, the busiest app group, the first
// recommendations, the first insight and the newest event) over a column of
// commands that open the dashboard on a page or call the store directly. It
// keeps no state: it restates itself from the store whenever it is in view.
// It opens beside the icon inside the free area of the icon's screen, and
// scrolls when it is taller than that area.

#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <QRect>
#include <array>
#include <functional>

#include "monitor/app_route.h"
#include "platform/pointer_press_watch.h"

class ElidingLabel;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class SystemMonitor;

class MenuBarPanel : public QFrame {
  Q_OBJECT
public:
  struct Hooks {
    // Opens (or brings up) a dashboard window.
    std::function<void()> openWindow;
    // Brings the application in front of the one the user was in.
    std::function<void()> activateApplication;
    // Ends the program.
    std::function<void()> terminate;
  };

  MenuBarPanel(SystemMonitor &monitor, Hooks hooks, QWidget *parent = nullptr);

  // Selects the page, opens the dashboard window, then activates the
  // application on the next turn of the event loop.
  void openDashboard(AppRoute route);
  // Restates the panel from the store.
  void sync();
  // Shows the panel beside the tray icon at `icon` (global coordinates),
  // inside `available`, the free area of the icon's screen: below the icon
  // where it fits, else above it, as tall as its content or the area,
  // whichever is less; scrolled to its top, with the keyboard focus. On a
  // shown panel it closes it instead, as a second click on the icon does.
  // The panel closes with Escape, on a press outside it, and when another
  // window, of this application or another, becomes the active one.
  void popUp(const QRect &icon, const QRect &available);
  // The seventeen commands, top to bottom.
  const QList<QPushButton *> &buttons() const { return buttons_; }

  void setVisible(bool visible) override;

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void changeEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct RecommendationRow {
    QWidget *widget;
    QLabel *title;
    QLabel *severity;
  };

  void syncContent();
  int contentHeight() const;
  void fitBesideIcon();
  // Closes the panel because the user turned elsewhere.
  void dismiss();
  // Shows or hides a row of the status, unless the pointer rests on the panel:
  // then the row keeps its place until the pointer leaves.
  void showRow(QWidget *row, bool shown);
  // Sets a label's text unless that would change its height under a resting
  // pointer.
  void setRowText(QLabel *label, const QString &text);

  SystemMonitor &monitor_;
  Hooks hooks_;
  // Presses in other programs' windows, which reach no window of ours.
  PointerPressWatch pressWatch_;
  QScrollArea *scroll_;
  QWidget *content_;
  QRect icon_;
  QRect available_;
  QWidget *sampling_;
  QWidget *status_;
  QLabel *load_;
  QProgressBar *cpuBar_;
  QProgressBar *memoryBar_;
  ElidingLabel *topApp_;
  std::array<RecommendationRow, 3> recommendations_{};
  QWidget *insight_;
  QLabel *insightTitle_;
  ElidingLabel *insightText_;
  QWidget *latest_;
  ElidingLabel *latestText_;
  QList<QPushButton *> buttons_;
  QPushButton *analyze_ = nullptr;
  QPushButton *autoSelect_ = nullptr;
  bool syncPending_ = false;
  // A row to show or hide, or a text to set, waits for the pointer to leave.
  bool held_ = false;
  // This restatement showed or hid a row, or rewrapped a text.
  bool reshaped_ = false;
  // Opened beside the tray icon, and not closed since.
  bool opened_ = false;
  // When the user last closed the panel by turning elsewhere: a click on the
  // tray icon is such a turn, and the same click then asks to open it again.
  QElapsedTimer dismissed_;
};
