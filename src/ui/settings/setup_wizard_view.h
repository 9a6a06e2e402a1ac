#pragma once

// The first-run wizard's content: a greeting with the version, six step
// cards that only inform, and the Copy Public Key, Launch at Login and Done
// buttons. Done completes the first run; the other two report through the
// status line and leave the wizard open.

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class SystemMonitor;

// The SSH User step's detail for the current user name.
QString sshUserStepDetail(const QString &sshUsername);
// The Install and Diagnostics steps' details, naming the folders really
// used ("~" for the home folder); an empty install folder is one that cannot
// be named, and `reportsProblem` says why the reports folder cannot be used.
QString installStepDetail(const QString &shownInstallFolder);
QString diagnosticsStepDetail(const QString &shownReportsFolder,
                              const std::optional<QString> &reportsProblem);

class SetupWizardView : public QWidget {
  Q_OBJECT
public:
  static constexpr int sheetWidth = 720;

  explicit SetupWizardView(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync();

private:
  SystemMonitor &monitor_;
  QLabel *sshDetail_ = nullptr;
  QLabel *installDetail_ = nullptr;
  QLabel *diagnosticsDetail_ = nullptr;
};
