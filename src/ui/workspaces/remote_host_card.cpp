/*
 * Shows one remote Mac as a card: a status dot and badge, its profile line and an editor for the
 * profile, CPU and memory figures with fixed pools of process and app rows, the address, a
 * recommendation and a row of actions. The constructor builds every widget once, in layout order.
 * sync stores the RemoteHealth and calls render, which rereads the host's profile from the monitor
 * and refills the widgets in place. Profile edits write straight through to the monitor, and the
 * monitor's changed signal re-renders the card. Row and action buttons read health_ and each row's
 * stored process or impact at click time.
 */
#include "ui/workspaces/remote_host_card.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <functional>

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/plain_tool_tip.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace remote_host_card {

namespace {
QString wholePercent(double value) {
  // NaN or an infinity, such as a figure that could not be measured, reads as "unknown" rather
  // than as a number.
  if (!std::isfinite(value)) return QStringLiteral("unknown");
  return QString::number(roundHalfAwayToInt64(value)) + u'%';
}
} // namespace

// For example, metricsLine(12.4, NaN) joins "CPU ", the percent for 12.4, " · Memory " and
// "unknown".
QString metricsLine(double cpuPercent, double memoryPercent) {
  return QStringLiteral("CPU ") + wholePercent(cpuPercent) + QStringLiteral(" · Memory ") +
         wholePercent(memoryPercent);
}

QString profileLine(const RemoteProfile &profile) {
  // An empty role reads as "Mac".
  const QString role = profile.role.isEmpty() ? QStringLiteral("Mac") : profile.role;
  // The threshold goes through truncateToInt64, the same call renderEditor uses for the slider, so
  // the line and the knob show the same whole number.
  return role + QStringLiteral(" · Warn at ") +
         QString::number(truncateToInt64(profile.warningThreshold)) + u'%';
}

bool quitRefused(const RemoteProcess &process, const QSet<QString> &neverQuit) {
  // Matched on the process's app-group name, the same kind of name the app rows add to and remove
  // from the Never Quit set through toggleNeverQuit.
  return process.isProtected() || neverQuit.contains(process.appGroupName());
}

} // namespace remote_host_card

namespace {

// The slider's bounds. QSlider clamps any value it is given into this range, so a stored threshold
// outside 65 to 95 shows at the nearer end.
constexpr int kThresholdMinimum = 65;
constexpr int kThresholdMaximum = 95;
// Fixed row pools: renderMetrics loops over these rows, not over the lists, so processes beyond
// the fifth and app groups beyond the fourth are never shown.
constexpr int kProcessRows = 5;
constexpr int kAppRows = 4;
// The address text that means the host has none; render compares against it to turn the key
// buttons off.
const QString kNoAddress = QStringLiteral("no address");

// Reachable hosts get the good tint and key or login trouble the warning tint. Every other status,
// including a value outside the enum, falls through to critical.
QColor statusColor(RemoteHealth::Status status) {
  switch (status) {
  case RemoteHealth::Status::reachable:
    return TarnTheme::good();
  case RemoteHealth::Status::hostKeyIssue:
  case RemoteHealth::Status::authNeeded:
    return TarnTheme::warning();
  case RemoteHealth::Status::noTailnetPath:
  case RemoteHealth::Status::noAddress:
  case RemoteHealth::Status::connectionBlocked:
  case RemoteHealth::Status::unknown:
    break;
  }
  return TarnTheme::critical();
}

// A wheel turned to scroll the page passes the slider by instead of
// rewriting the profile; once the slider has focus the wheel moves it.
class ThresholdSlider : public QSlider {
public:
  explicit ThresholdSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {
    // StrongFocus takes focus by Tab or click but not by the wheel, so a wheel passing over the
    // slider cannot give it focus and start moving it.
    setFocusPolicy(Qt::StrongFocus);
  }

protected:
  void wheelEvent(QWheelEvent *event) override {
    if (!hasFocus()) {
      // An ignored wheel event goes on to the parent widgets, so the page scrolls as if the slider
      // were not there.
      event->ignore();
      return;
    }
    QSlider::wheelEvent(event);
  }
};

QLabel *plainLabel(SystemStyle::TextStyle style, bool secondary, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(SystemStyle::font(style));
  if (secondary) setForeground(label, SystemStyle::secondary());
  return label;
}

ElidingLabel *oneLine(SystemStyle::TextStyle style, bool secondary, QWidget *parent) {
  auto *label = new ElidingLabel(1, parent);
  label->setFont(SystemStyle::font(style));
  if (secondary) setForeground(label, SystemStyle::secondary());
  return label;
}

QLabel *listHeading(const QString &text, QWidget *parent) {
  QLabel *heading = plainLabel(SystemStyle::TextStyle::Caption, true, parent);
  QFont font = heading->font();
  font.setWeight(QFont::DemiBold);
  heading->setFont(font);
  heading->setText(text);
  return heading;
}

// The mini buttons of the process and app-group rows, and the small buttons
// of the action row.
QPushButton *sizedButton(const QString &title, const QString &symbol, SystemStyle::TextStyle style,
                         int iconSize, QWidget *parent) {
  QPushButton *button = labelledButton(title, symbol, parent);
  button->setFont(SystemStyle::font(style));
  button->setIconSize(QSize(iconSize, iconSize));
  return button;
}
QPushButton *miniButton(const QString &title, const QString &symbol, QWidget *parent) {
  return sizedButton(title, symbol, SystemStyle::TextStyle::Caption, 11, parent);
}
QPushButton *smallButton(const QString &title, const QString &symbol, QWidget *parent) {
  return sizedButton(title, symbol, SystemStyle::TextStyle::Callout, 13, parent);
}

void setFieldText(QLineEdit *field, const QString &text) {
  // Calling setText with unchanged text would still move the cursor to the end and clear the undo
  // history, so equal text is skipped.
  if (field->text() != text) field->setText(text);
}

void setToolTipText(QWidget *widget, const QString &text) {
  if (widget->toolTip() != text) widget->setToolTip(text);
}

void setShown(QWidget *widget, bool shown) {
  // isVisibleTo(parent) reads the widget's own shown state even while the card or its window is
  // hidden; isVisible would be false then, and the widget would be shown again needlessly.
  if (widget->isVisibleTo(widget->parentWidget()) != shown) widget->setVisible(shown);
}

} // namespace

RemoteHostCard::RemoteHostCard(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("remote-host.card"));
  // The build methods below reach this layout through layout(), so it must be installed before
  // they run. Their calls follow the top-to-bottom order of the card.
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(12, 12, 12, 12);
  stack->setSpacing(8);
  stack->setAlignment(Qt::AlignTop);
  setMinimumHeight(112);

  buildTitleRow();
  profileLine_ = wrappingLabel({}, SystemStyle::TextStyle::Caption, true, this);
  profileLine_->setObjectName(QStringLiteral("remote-host.profile-line"));
  stack->addWidget(profileLine_);
  buildProfileEditor();
  buildMetrics();
  address_ = wrappingLabel({}, SystemStyle::TextStyle::Caption, true, this);
  address_->setObjectName(QStringLiteral("remote-host.address"));
  stack->addWidget(address_);
  recommendation_ = wrappingLabel({}, SystemStyle::TextStyle::Caption, false, this);
  recommendation_->setObjectName(QStringLiteral("remote-host.recommendation"));
  stack->addWidget(recommendation_);
  buildActions();

  // The profile, the Never Quit list and the global threshold (the default
  // profile's) show at once, whether or not the list syncs the card.
  connect(&monitor_, &SystemMonitor::changed, this, [this](SystemMonitor::Property property) {
    using P = SystemMonitor::Property;
    // Only these properties re-render at once; any other change waits for the next sync.
    if (property == P::remoteProfiles || property == P::protectedAppNames ||
        property == P::warningThreshold)
      render();
  });
  // The first render runs before any sync, with health_ still default-constructed.
  render();
}

void RemoteHostCard::buildTitleRow() {
  auto *row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  dot_ = new ColorDot(10, QColor(), this);
  dot_->setObjectName(QStringLiteral("remote-host.dot"));
  title_ = oneLine(SystemStyle::TextStyle::Body, false, this);
  title_->setObjectName(QStringLiteral("remote-host.title"));
  QFont font = title_->font();
  font.setWeight(QFont::Medium);
  title_->setFont(font);
  badge_ = new CapsuleLabel(this);
  badge_->setObjectName(QStringLiteral("remote-host.status"));
  row->addWidget(dot_, 0, Qt::AlignVCenter);
  row->addWidget(title_, 1);
  row->addWidget(badge_, 0, Qt::AlignVCenter);
  // This cast holds because the constructor installed a QVBoxLayout before calling this method.
  static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void RemoteHostCard::buildProfileEditor() {
  auto *content = new QWidget;
  auto *stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 4, 0, 0);
  stack->setSpacing(8);
  const QFont caption = SystemStyle::font(SystemStyle::TextStyle::Caption);

  nickname_ = new QLineEdit(content);
  nickname_->setObjectName(QStringLiteral("remote-host.nickname"));
  nickname_->setPlaceholderText(QStringLiteral("Nickname"));
  nickname_->setAccessibleName(QStringLiteral("Nickname"));
  role_ = new QLineEdit(content);
  role_->setObjectName(QStringLiteral("remote-host.role"));
  role_->setPlaceholderText(QStringLiteral("Role"));
  role_->setAccessibleName(QStringLiteral("Role"));
  threshold_ = new ThresholdSlider(content);
  threshold_->setObjectName(QStringLiteral("remote-host.threshold"));
  threshold_->setAccessibleName(QStringLiteral("Warning threshold"));
  threshold_->setRange(kThresholdMinimum, kThresholdMaximum);
  threshold_->setSingleStep(1);
  // A page step of 1 makes Page Up and Page Down move one percent, the same as the arrow keys.
  threshold_->setPageStep(1);
  allowPurge_ = new QCheckBox(QStringLiteral("Allow remote purge on this Mac"), content);
  allowPurge_->setObjectName(QStringLiteral("remote-host.allow-purge"));
  for (QWidget *control : {static_cast<QWidget *>(nickname_), static_cast<QWidget *>(role_),
                           static_cast<QWidget *>(threshold_), static_cast<QWidget *>(allowPurge_)})
    stack->addWidget(control);

  profileGroup_ = new DisclosureGroup(QStringLiteral("Profile"), content, this);
  profileGroup_->setObjectName(QStringLiteral("remote-host.profile"));
  profileGroup_->toggle()->setObjectName(QStringLiteral("remote-host.profile-toggle"));
  profileGroup_->setFont(caption);
  static_cast<QVBoxLayout *>(layout())->addWidget(profileGroup_);

  // Only the user's own edits write; the store trims the text, and the
  // trimmed value is shown once the field is left, so a space between two
  // words survives the typing.
  connect(nickname_, &QLineEdit::textEdited, this, [this](const QString &text) {
    // The host name is read when the edit happens, so the write goes to the host shown now; only
    // the nickname is passed and the other parts are nullopt. If the store then signals
    // remoteProfiles, render runs, and renderEditor leaves the focused field's text as typed.
    monitor_.updateRemoteProfile(health_.hostName, text, std::nullopt, std::nullopt, std::nullopt);
  });
  connect(role_, &QLineEdit::textEdited, this, [this](const QString &text) {
    monitor_.updateRemoteProfile(health_.hostName, std::nullopt, text, std::nullopt, std::nullopt);
  });
  // Return or leaving the field shows the value as stored.
  connect(nickname_, &QLineEdit::editingFinished, this,
          [this] { setFieldText(nickname_, monitor_.remoteProfile(health_.hostName).nickname); });
  connect(role_, &QLineEdit::editingFinished, this,
          [this] { setFieldText(role_, monitor_.remoteProfile(health_.hostName).role); });
  // valueChanged also fires on programmatic changes; renderEditor blocks the slider's signals, so
  // only the user's moves reach this write.
  connect(threshold_, &QSlider::valueChanged, this, [this](int value) {
    monitor_.updateRemoteProfile(health_.hostName, std::nullopt, std::nullopt,
                                 static_cast<double>(value), std::nullopt);
  });
  // clicked, unlike toggled, is not emitted by setChecked, so showing the stored flag in
  // renderEditor writes nothing.
  connect(allowPurge_, &QCheckBox::clicked, this, [this](bool on) {
    monitor_.updateRemoteProfile(health_.hostName, std::nullopt, std::nullopt, std::nullopt, on);
  });
}

void RemoteHostCard::buildMetrics() {
  auto *stack = static_cast<QVBoxLayout *>(layout());
  metrics_ = new QWidget(this);
  metrics_->setObjectName(QStringLiteral("remote-host.metrics"));
  auto *items = new QVBoxLayout(metrics_);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(8);
  figures_ = wrappingLabel({}, SystemStyle::TextStyle::Body, false, metrics_);
  figures_->setObjectName(QStringLiteral("remote-host.figures"));
  osVersion_ = wrappingLabel({}, SystemStyle::TextStyle::Caption, true, metrics_);
  osVersion_->setObjectName(QStringLiteral("remote-host.os"));
  topCPU_ = oneLine(SystemStyle::TextStyle::Caption, true, metrics_);
  topCPU_->setObjectName(QStringLiteral("remote-host.top-cpu"));
  topMemory_ = oneLine(SystemStyle::TextStyle::Caption, true, metrics_);
  topMemory_->setObjectName(QStringLiteral("remote-host.top-memory"));
  items->addWidget(figures_);
  items->addWidget(osVersion_);
  items->addWidget(topCPU_);
  items->addWidget(topMemory_);

  // Captures locals by reference; it is only called within this method, while they are alive.
  auto makeList = [&](const QString &name, const QString &heading) {
    auto *list = new QWidget(metrics_);
    list->setObjectName(name);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(4);
    rows->addWidget(listHeading(heading, list));
    items->addWidget(list);
    return list;
  };
  // Returns the row's line so the caller can add buttons after the name and figure labels; the
  // line's parentWidget is the row widget.
  auto makeRow = [&](QWidget *list, const QString &name, ElidingLabel *&title, QLabel *&cpu,
                     QLabel *&memory) {
    auto *row = new QWidget(list);
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    title = oneLine(SystemStyle::TextStyle::Caption, false, row);
    title->setObjectName(QStringLiteral("remote-host.row-name"));
    cpu = plainLabel(SystemStyle::TextStyle::Caption, false, row);
    cpu->setObjectName(QStringLiteral("remote-host.row-cpu"));
    memory = plainLabel(SystemStyle::TextStyle::Caption, false, row);
    memory->setObjectName(QStringLiteral("remote-host.row-memory"));
    line->addWidget(title, 1);
    line->addWidget(cpu);
    line->addWidget(memory);
    list->layout()->addWidget(row);
    return line;
  };

  processList_ =
      makeList(QStringLiteral("remote-host.processes"), QStringLiteral("Remote Processes"));
  for (int i = 0; i < kProcessRows; ++i) {
    // The slots capture the index i, not r, because r is copied into processRows_. At click time
    // they read the process that renderMetrics last stored in that slot.
    ProcessRow r{};
    QHBoxLayout *line = makeRow(processList_, QStringLiteral("remote-host.process-%1").arg(i),
                                r.name, r.cpu, r.memory);
    r.row = line->parentWidget();
    r.copy = miniButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), r.row);
    r.copy->setObjectName(QStringLiteral("remote-host.process-copy"));
    r.quit = miniButton(QStringLiteral("Quit"), QStringLiteral("xmark.circle"), r.row);
    r.quit->setObjectName(QStringLiteral("remote-host.process-quit"));
    markDestructive(r.quit);
    line->addWidget(r.copy);
    line->addWidget(r.quit);
    processRows_.append(r);
    connect(r.copy, &QPushButton::clicked, this,
            [this, i] { monitor_.copyRemoteProcessReport(processRows_.at(i).process, health_); });
    connect(r.quit, &QPushButton::clicked, this,
            [this, i] { monitor_.requestRemoteProcessQuit(processRows_.at(i).process, health_); });
  }

  appList_ = makeList(QStringLiteral("remote-host.apps"), QStringLiteral("Remote App Impact"));
  // Built like the process rows, but the second button toggles the app group's name on the Never
  // Quit list rather than quitting anything.
  for (int i = 0; i < kAppRows; ++i) {
    AppRow r{};
    QHBoxLayout *line =
        makeRow(appList_, QStringLiteral("remote-host.app-%1").arg(i), r.name, r.cpu, r.memory);
    r.row = line->parentWidget();
    r.copy = miniButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), r.row);
    r.copy->setObjectName(QStringLiteral("remote-host.app-copy"));
    r.neverQuit = miniButton(QStringLiteral("Protect"), QStringLiteral("lock"), r.row);
    r.neverQuit->setObjectName(QStringLiteral("remote-host.app-never-quit"));
    line->addWidget(r.copy);
    line->addWidget(r.neverQuit);
    appRows_.append(r);
    connect(r.copy, &QPushButton::clicked, this,
            [this, i] { monitor_.copyRemoteAppReport(appRows_.at(i).impact, health_); });
    connect(r.neverQuit, &QPushButton::clicked, this,
            [this, i] { monitor_.toggleNeverQuit(appRows_.at(i).impact.name); });
  }
  stack->addWidget(metrics_);

  // Shown in place of metrics_ when the health lacks figures; renderMetrics shows exactly one of
  // the two.
  summary_ = wrappingLabel({}, SystemStyle::TextStyle::Body, false, this);
  summary_->setObjectName(QStringLiteral("remote-host.summary"));
  QFont medium = summary_->font();
  medium.setWeight(QFont::Medium);
  summary_->setFont(medium);
  stack->addWidget(summary_);
}

void RemoteHostCard::buildActions() {
  auto *row = new QWidget(this);
  row->setObjectName(QStringLiteral("remote-host.actions"));
  // A flow layout, so the nine buttons wrap onto more lines when the card is narrow.
  auto *flow = new FlowLayout(row, 6);
  // Returns the button so render can later enable, disable or annotate the ones it keeps.
  auto add = [&](const QString &title, const QString &symbol, const QString &name,
                 std::function<void()> run) {
    QPushButton *button = smallButton(title, symbol, row);
    button->setObjectName(name);
    flow->addWidget(button);
    connect(button, &QPushButton::clicked, this, std::move(run));
    return button;
  };
  add(QStringLiteral("Copy Ping"), QStringLiteral("dot.radiowaves.left.and.right"),
      QStringLiteral("remote-host.copy-ping"),
      [this] { monitor_.copyTailscalePingCommand(health_); });
  add(QStringLiteral("Copy Port Test"), QStringLiteral("network"),
      QStringLiteral("remote-host.copy-port-test"),
      [this] { monitor_.copyPortTestCommand(health_); });
  add(QStringLiteral("Copy Test"), QStringLiteral("stethoscope"),
      QStringLiteral("remote-host.copy-test"),
      [this] { monitor_.copySSHDiagnosticCommand(health_); });
  copyHostKeyFix_ = add(QStringLiteral("Copy Host Key Fix"), QStringLiteral("checkmark.shield"),
                        QStringLiteral("remote-host.copy-host-key-fix"),
                        [this] { monitor_.copyHostKeyRepairCommand(health_); });
  copyKeyInstall_ = add(QStringLiteral("Copy Key Install"), QStringLiteral("key"),
                        QStringLiteral("remote-host.copy-key-install"),
                        [this] { monitor_.copyKeyInstallCommand(health_); });
  add(QStringLiteral("Copy Report"), QStringLiteral("doc.on.doc"),
      QStringLiteral("remote-host.copy-report"), [this] { monitor_.copyRemoteReport(health_); });
  add(QStringLiteral("Inspect"), QStringLiteral("sidebar.right"),
      QStringLiteral("remote-host.inspect"),
      [this] { monitor_.assignSelectedRemoteID(health_.hostName); });
  remotePurge_ = add(QStringLiteral("Remote Purge"), QStringLiteral("sparkles"),
                     QStringLiteral("remote-host.remote-purge"),
                     [this] { monitor_.requestRemotePurge(health_); });
  markDestructive(remotePurge_);
  remoteSafe_ = add(QStringLiteral("Remote Safe"), QStringLiteral("wand.and.stars"),
                    QStringLiteral("remote-host.remote-safe"),
                    [this] { monitor_.remoteOptimizeSafely(health_); });
  static_cast<QVBoxLayout *>(layout())->addWidget(row);
}

void RemoteHostCard::sync(const RemoteHealth &health) {
  // Compared before health_ is overwritten, since afterwards the old name is gone.
  const bool hostChanged = health.hostName != health_.hostName;
  health_ = health;
  render();
  // On a change of host, the editor is refilled again with force, so a focused field does not keep
  // text typed for the previous host.
  if (hostChanged) renderEditor(monitor_.remoteProfile(health_.hostName), true);
}

void RemoteHostCard::render() {
  // Read from the monitor on every render, so profile edits show without a new health.
  const RemoteProfile profile = monitor_.remoteProfile(health_.hostName);
  const bool reachable = health_.status == RemoteHealth::Status::reachable;

  dot_->setColor(statusColor(health_.status));
  title_->setFullText(profile.nickname.isEmpty() ? health_.hostName : profile.nickname);
  setLabelText(badge_, rawValue(health_.status));
  // The foreground is only set when the badge's text colour differs, which avoids a needless
  // palette change on every render.
  if (badge_->palette().color(QPalette::WindowText) != statusColor(health_.status))
    setForeground(badge_, statusColor(health_.status));
  setLabelText(profileLine_, remote_host_card::profileLine(profile));
  renderEditor(profile, false);
  renderMetrics();
  setLabelText(address_, health_.address + QStringLiteral(" · ") + health_.setupHint);
  setLabelText(recommendation_, QStringLiteral("Recommendation: ") + health_.recommendation);

  // The key-fix and key-install commands need an address; a host whose address is the placeholder
  // text gets both buttons disabled.
  const bool hasAddress = health_.address != kNoAddress;
  copyHostKeyFix_->setEnabled(hasAddress);
  copyKeyInstall_->setEnabled(hasAddress);
  // The reason a button is off is told where the button is: the status badge
  // and the profile's switch are out of sight from the action row.
  const bool purge = reachable && profile.allowRemotePurge;
  remotePurge_->setEnabled(purge);
  // The tooltip names the first missing condition: an unreachable Mac is reported even when purge
  // is also disallowed.
  setToolTipText(remotePurge_,
                 purge        ? QString()
                 : !reachable ? QStringLiteral("Remote Purge needs a reachable Mac.")
                              : QStringLiteral("Turn on \"Allow remote purge on this Mac\" under "
                                               "Profile to purge this Mac."));
  remoteSafe_->setEnabled(reachable);
  setToolTipText(remoteSafe_,
                 reachable ? QString() : QStringLiteral("Remote Safe needs a reachable Mac."));
}

void RemoteHostCard::renderEditor(const RemoteProfile &profile, bool hostChanged) {
  // A field being typed in keeps the user's text; the stored (trimmed) value
  // shows once the field is left.
  for (const auto &[field, value] :
       {std::pair{nickname_, profile.nickname}, std::pair{role_, profile.role}})
    if (hostChanged || !field->hasFocus()) setFieldText(field, value);
  {
    // Showing the profile is not an edit: no write, so no profile is made.
    // The knob stands on the whole part, the number the profile line shows.
    const QSignalBlocker blocker(threshold_);
    // The whole part is used: 80.9 shows as 80. A stored 50 truncates to 50 and the slider clamps
    // it to 65, and with signals blocked that clamped value is not written back.
    threshold_->setValue(clampToInt(truncateToInt64(profile.warningThreshold)));
  }
  allowPurge_->setChecked(profile.allowRemotePurge);
}

void RemoteHostCard::renderMetrics() {
  // Both percentages must be present. If either is missing, the whole metrics block is hidden and
  // the summary text shows instead.
  const bool hasFigures = health_.cpuPercent && health_.memoryPercent;
  setShown(metrics_, hasFigures);
  setShown(summary_, !hasFigures);
  if (!hasFigures) {
    setLabelText(summary_, health_.summary);
    return;
  }
  setLabelText(figures_,
               remote_host_card::metricsLine(*health_.cpuPercent, *health_.memoryPercent));
  setLabelText(osVersion_,
               QStringLiteral("macOS ") + health_.osVersion.value_or(QStringLiteral("unknown")));
  setShown(topCPU_, health_.topCPUProcess.has_value());
  if (health_.topCPUProcess)
    topCPU_->setFullText(QStringLiteral("Top CPU: ") + *health_.topCPUProcess);
  setShown(topMemory_, health_.topMemoryProcess.has_value());
  if (health_.topMemoryProcess)
    topMemory_->setFullText(QStringLiteral("Top Memory: ") + *health_.topMemoryProcess);

  // Read once per render and used for every process and app row below.
  const QSet<QString> neverQuit = monitor_.protectedAppNames();
  setShown(processList_, !health_.topProcesses.isEmpty());
  for (int i = 0; i < processRows_.size(); ++i) {
    ProcessRow &r = processRows_[i];
    // With three top processes, rows 0 to 2 are filled and rows 3 and 4 are hidden.
    const bool used = i < health_.topProcesses.size();
    setShown(r.row, used);
    if (!used) continue;
    r.process = health_.topProcesses.at(i);
    r.name->setFullText(r.process.displayName());
    setLabelText(r.cpu, formatFixed(r.process.cpu, 1) + u'%');
    setLabelText(r.memory, formatFixed(r.process.rssMB, 0) + QStringLiteral(" MB"));
    // A refused quit disables the button and its tooltip gives the reason, a protected system
    // process first, then the Never Quit list.
    const bool refused = remote_host_card::quitRefused(r.process, neverQuit);
    r.quit->setEnabled(!refused);
    setPlainToolTip(r.quit,
                    !refused ? QString()
                    : r.process.isProtected()
                        ? QStringLiteral("Tarnwick never quits this system process.")
                        : r.process.appGroupName() + QStringLiteral(" is on the Never Quit list."));
  }

  setShown(appList_, !health_.appImpacts.isEmpty());
  for (int i = 0; i < appRows_.size(); ++i) {
    AppRow &r = appRows_[i];
    const bool used = i < health_.appImpacts.size();
    setShown(r.row, used);
    if (!used) continue;
    r.impact = health_.appImpacts.at(i);
    r.name->setFullText(r.impact.name);
    setLabelText(r.cpu, formatFixed(r.impact.totalCPU, 1) + u'%');
    // Totals are in MB and shown in GB with one decimal: 1536 MB gives "1.5 GB".
    setLabelText(r.memory, formatFixed(r.impact.totalMemoryMB / 1024.0, 1) + QStringLiteral(" GB"));
    const bool isProtected = neverQuit.contains(r.impact.name);
    const QString symbol = isProtected ? QStringLiteral("lock.open") : QStringLiteral("lock");
    // The symbolName property records which symbol the button shows, so text and icon are reset
    // only when the protected state flips, not on every render.
    if (r.neverQuit->property("symbolName").toString() != symbol) {
      r.neverQuit->setText(isProtected ? QStringLiteral("Allow") : QStringLiteral("Protect"));
      r.neverQuit->setIcon(symbolIcon(symbol));
      r.neverQuit->setProperty("symbolName", symbol);
    }
  }
}

// Paints the card's rounded background with no outline; the child widgets draw over it.
void RemoteHostCard::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(TarnTheme::textBackground());
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
