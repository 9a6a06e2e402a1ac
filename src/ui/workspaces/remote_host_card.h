#pragma once

// The card of one scanned remote Mac in the Remote Health list: its name and
// reachability, profile editor, figures, busiest processes and app groups,
// and the actions on that Mac. The list keys cards by the record's id and
// hands each card its record on every refresh; the card reads everything
// else from the store and acts only through store operations.

#include <QList>
#include <QSet>
#include <QWidget>

#include "model/remote_records.h"

class DisclosureGroup;
class ElidingLabel;
class QCheckBox;
class ColorDot;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class SystemMonitor;

// Texts of the card that depend only on the record or the profile.
namespace remote_host_card {
// "CPU 13% · Memory 41%"; a figure that is not finite reads "unknown".
QString metricsLine(double cpuPercent, double memoryPercent);
// "Studio · Warn at 82%": the role ("Mac" when empty) and the threshold with
// its fraction cut off.
QString profileLine(const RemoteProfile &profile);
// The test the store applies before a remote quit: a built-in protected name
// or path, or an app group on the Never Quit list.
bool quitRefused(const RemoteProcess &process, const QSet<QString> &neverQuit);
} // namespace remote_host_card

class RemoteHostCard : public QWidget {
  Q_OBJECT
public:
  RemoteHostCard(SystemMonitor &monitor, QWidget *parent = nullptr);

  // Restates the card for `health` (the record as of this refresh) in place.
  // The Profile disclosure keeps whatever state the user left it in.
  void sync(const RemoteHealth &health);
  const RemoteHealth &health() const { return health_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  struct ProcessRow {
    QWidget *row;
    ElidingLabel *name;
    QLabel *cpu;
    QLabel *memory;
    QPushButton *copy;
    QPushButton *quit;
    RemoteProcess process;
  };
  struct AppRow {
    QWidget *row;
    ElidingLabel *name;
    QLabel *cpu;
    QLabel *memory;
    QPushButton *copy;
    QPushButton *neverQuit;
    RemoteAppImpact impact;
  };

  void buildTitleRow();
  void buildProfileEditor();
  void buildMetrics();
  void buildActions();
  // Redraws every part from health_, the profile in effect and the store's
  // Never Quit list.
  void render();
  void renderEditor(const RemoteProfile &profile, bool hostChanged);
  void renderMetrics();

  SystemMonitor &monitor_;
  RemoteHealth health_;

  ColorDot *dot_ = nullptr;
  ElidingLabel *title_ = nullptr;
  QLabel *badge_ = nullptr;
  QLabel *profileLine_ = nullptr;
  DisclosureGroup *profileGroup_ = nullptr;
  QLineEdit *nickname_ = nullptr;
  QLineEdit *role_ = nullptr;
  QSlider *threshold_ = nullptr;
  QCheckBox *allowPurge_ = nullptr;

  QWidget *metrics_ = nullptr;
  QLabel *figures_ = nullptr;
  QLabel *osVersion_ = nullptr;
  ElidingLabel *topCPU_ = nullptr;
  ElidingLabel *topMemory_ = nullptr;
  QWidget *processList_ = nullptr;
  QList<ProcessRow> processRows_;
  QWidget *appList_ = nullptr;
  QList<AppRow> appRows_;
  QLabel *summary_ = nullptr;

  QLabel *address_ = nullptr;
  QLabel *recommendation_ = nullptr;

  QPushButton *copyHostKeyFix_ = nullptr;
  QPushButton *copyKeyInstall_ = nullptr;
  QPushButton *remotePurge_ = nullptr;
  QPushButton *remoteSafe_ = nullptr;
};
