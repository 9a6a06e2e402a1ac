/*
 * Builds the first-run wizard sheet. A static step table yields six cards laid out two per row.
 * Only three cards have details that depend on this machine; their labels are kept and rewritten
 * by `sync` from the store's SSH user name, applications folder, reports folder and reports
 * problem. The Copy Public Key, Launch at Login and Done buttons only forward to the store. The
 * store's changes then decide whether the sheet stays open.
 */
#include "ui/settings/setup_wizard_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/home_path.h"
#include "monitor/system_monitor.h"
#include "ui/kit/app_badge.h"
#include "ui/kit/kit_widgets.h"

// An empty user name still gives a whole sentence, ending "Current value: .".
QString sshUserStepDetail(const QString &sshUsername) {
  return QStringLiteral("Set the remote Mac short name. Current value: ") + sshUsername +
         QLatin1Char('.');
}

QString installStepDetail(const QString &shownInstallFolder) {
  // An empty folder name stands for a folder that cannot be shown. It gives the cannot-install
  // text instead of a path.
  if (shownInstallFolder.isEmpty())
    return QStringLiteral("Tarnwick cannot be installed here: the home folder's path is not "
                          "valid UTF-8 text.");
  return QStringLiteral("Use the File menu to copy Tarnwick to ") + shownInstallFolder +
         QStringLiteral(" and enable launch at login.");
}

QString diagnosticsStepDetail(const QString &shownReportsFolder,
                              const std::optional<QString> &reportsProblem) {
  // A reports problem takes precedence: the folder name is then left out entirely.
  if (reportsProblem) return QStringLiteral("Reports cannot be exported: ") + *reportsProblem;
  return QStringLiteral("Use Export to save reports in ") + shownReportsFolder + QLatin1Char('.');
}

namespace {

struct Step {
  const char *name;
  const char *title;
  const char *detail;
};

// The table order sets the grid placement. An empty detail is filled by `sync` after construction.
constexpr Step kSteps[] = {
    // The Install and Diagnostics details name this machine's folders; sync
    // fills them in.
    {"install", "Install", ""},
    {"sshUser", "SSH User", ""},
    {"tailscale", "Tailscale", "Scan remote Macs after Tailscale is healthy and SSH is connected."},
    {"neverQuit", "Never Quit",
     "Protect app groups like Docker, audio tools, or browsers before using quit actions."},
    {"autoRules", "Auto Rules",
     "Auto-select is safe. Auto-purge and auto-scan are optional and off by default."},
    {"diagnostics", "Diagnostics", ""},
};

// One step: its title and a wrapping detail on the text background; it
// informs and does not react to clicks.
QLabel *addStepCard(const Step &step, QGridLayout *grid, int index, QWidget *parent) {
  auto *card = innerPanel(14, parent);
  card->setObjectName(QStringLiteral("setupWizard.step.") + QLatin1String(step.name));
  card->setMinimumHeight(108);
  auto *stack = new QVBoxLayout(card);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);
  auto *title = new QLabel(QString::fromUtf8(step.title), card);
  title->setObjectName(QStringLiteral("setupWizard.step.title"));
  title->setTextFormat(Qt::PlainText);
  title->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  stack->addWidget(title);
  auto *detail =
      wrappingLabel(QString::fromUtf8(step.detail), SystemStyle::TextStyle::Body, true, card);
  detail->setObjectName(QStringLiteral("setupWizard.step.detail"));
  stack->addWidget(detail);
  stack->addStretch(1);
  // With `index / 2` as the row and `index % 2` as the column, index 3 lands at row 1, column 1.
  // The six steps fill three rows.
  grid->addWidget(card, index / 2, index % 2);
  return detail;
}

} // namespace

SetupWizardView::SetupWizardView(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("setupWizard.view"));
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(18);

  auto *header = new QHBoxLayout;
  auto *greeting = new QVBoxLayout;
  greeting->setSpacing(4);
  auto *title = new QLabel(QStringLiteral("Set Up Tarnwick"), this);
  title->setObjectName(QStringLiteral("setupWizard.title"));
  title->setTextFormat(Qt::PlainText);
  title->setFont(SystemStyle::sizedFont(26, QFont::DemiBold));
  greeting->addWidget(title);
  auto *subtitle = wrappingLabel(
      QStringLiteral("A quick pass through the settings that make this useful every day."),
      SystemStyle::TextStyle::Body, true, this);
  subtitle->setObjectName(QStringLiteral("setupWizard.subtitle"));
  greeting->addWidget(subtitle);
  header->addLayout(greeting, 1);
  auto *version = new QLabel(versionBadgeText(), this);
  version->setObjectName(QStringLiteral("setupWizard.version"));
  version->setTextFormat(Qt::PlainText);
  QFont versionFont = SystemStyle::font(SystemStyle::TextStyle::Caption);
  versionFont.setWeight(QFont::DemiBold);
  version->setFont(versionFont);
  setForeground(version, SystemStyle::secondary());
  header->addWidget(version, 0, Qt::AlignVCenter);
  stack->addLayout(header);

  auto *steps = new QGridLayout;
  steps->setHorizontalSpacing(18);
  steps->setVerticalSpacing(14);
  steps->setColumnStretch(0, 1);
  steps->setColumnStretch(1, 1);
  int index = 0;
  for (const Step &step : kSteps) {
    QLabel *detail = addStepCard(step, steps, index++, this);
    // Labels are picked out by step name so `sync` can rewrite them. The other three cards keep
    // their fixed text.
    if (QLatin1String(step.name) == QLatin1String("sshUser")) sshDetail_ = detail;
    if (QLatin1String(step.name) == QLatin1String("install")) installDetail_ = detail;
    if (QLatin1String(step.name) == QLatin1String("diagnostics")) diagnosticsDetail_ = detail;
  }
  stack->addLayout(steps);

  // The two actions wrap under each other when the sheet is narrow; Done
  // keeps the trailing edge.
  auto *buttons = new QHBoxLayout;
  auto *actions = new QWidget(this);
  auto *flow = new FlowLayout(actions, 8);
  QPushButton *copyKey =
      labelledButton(QStringLiteral("Copy Public Key"), QStringLiteral("key.horizontal"), actions);
  QPushButton *launch =
      labelledButton(QStringLiteral("Launch at Login"), QStringLiteral("power"), actions);
  for (QPushButton *button : {copyKey, launch}) {
    // Return belongs to Done even while one of these has the focus.
    button->setAutoDefault(false);
    flow->addWidget(button);
  }
  buttons->addWidget(actions, 1);
  auto *done = new QPushButton(QStringLiteral("Done"), this);
  // Return goes to Done, since the two action buttons turn auto-default off above.
  done->setDefault(true);
  buttons->addWidget(done, 0, Qt::AlignBottom);
  stack->addLayout(buttons);
  stack->addStretch(1);

  connect(copyKey, &QPushButton::clicked, this, [this] { monitor_.copyLocalPublicKey(); });
  connect(launch, &QPushButton::clicked, this, [this] { monitor_.enableLaunchAtLogin(); });
  // Completing lowers showSetupWizard, which withdraws the sheet without a
  // second completion.
  connect(done, &QPushButton::clicked, this, [this] { monitor_.completeSetupWizard(); });
  // Only sshUsername and reportsFolder changes rewrite the details. Every other property leaves
  // the labels as they are.
  connect(&monitor_, &SystemMonitor::changed, this, [this](SystemMonitor::Property property) {
    if (property == SystemMonitor::Property::sshUsername ||
        property == SystemMonitor::Property::reportsFolder)
      sync();
  });
  // This first call fills the three details that start empty in the table.
  sync();
}

void SetupWizardView::sync() {
  setLabelText(sshDetail_, sshUserStepDetail(monitor_.sshUsername()));
  // One home path is used for both folders, so each is shown with "~" when it lies under home.
  const QString home = monitor_.services().homePath;
  setLabelText(installDetail_,
               installStepDetail(abbreviatingHome(monitor_.applicationsFolder(), home)));
  setLabelText(diagnosticsDetail_,
               diagnosticsStepDetail(abbreviatingHome(monitor_.reportsFolder(), home),
                                     monitor_.reportsFolderProblem()));
}
