#include "app/menu_bar_panel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/overview_cards_model.h"
#include "ui/kit/palette_follower.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/theme.h"

namespace {

using Style = SystemStyle::TextStyle;

QLabel *panelLabel(QWidget *parent, const QString &name, const QFont &font, bool secondary) {
  auto *label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  if (secondary) setForeground(label, SystemStyle::secondary());
  return label;
}

void setText(QLabel *label, const QString &text) {
  setLabelText(label, text);
}

// A text of at most `lines` lines that ends in an ellipsis where it is cut.
ElidingLabel *elidedLabel(QWidget *parent, const QString &name, const QFont &font, int lines) {
  auto *label = new ElidingLabel(lines, parent);
  label->setObjectName(name);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Always its lines' height: the panel is measured before the label has
  // cut its text to its width, and a text not cut yet would ask for more.
  label->setFixedHeight(label->minimumSizeHint().height());
  return label;
}

QFrame *divider(QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QProgressBar *loadBar(QWidget *parent, const QString &name, const QString &title) {
  auto *bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setAccessibleName(title);
  bar->setRange(0, 1000); // tenths of a percent
  bar->setTextVisible(false);
  bar->setFixedHeight(6);
  return bar;
}

void setBar(QProgressBar *bar, double value, double threshold) {
  const int tenths = clampToInt(roundHalfAwayToInt64(std::clamp(value, 0.0, 100.0) * 10));
  if (bar->value() != tenths) bar->setValue(tenths);
  const bool warns = panelBarWarns(value, threshold);
  bar->setProperty("warns", warns);
  setFollowedColour(bar, {QPalette::Highlight},
                    warns ? SystemStyle::orange() : SystemStyle::green());
}

} // namespace

MenuBarPanel::MenuBarPanel(SystemMonitor &monitor, Hooks hooks, QWidget *parent)
    : QFrame(parent), monitor_(monitor), hooks_(std::move(hooks)), scroll_(new QScrollArea(this)),
      content_(new QWidget), sampling_(new QWidget(content_)), status_(new QWidget(content_)) {
  setObjectName(QStringLiteral("menuBar.panel"));
  connect(&pressWatch_, &PointerPressWatch::pressed, this, [this](QPoint global) {
    if (opened_ && isVisible() && !frameGeometry().contains(global)) dismiss();
  });
  // Named as its title reads, for a screen reader meeting the open panel.
  setWindowTitle(QStringLiteral("Tarnwick Vannic"));
  setAccessibleName(QStringLiteral("Tarnwick Vannic"));
  setFrameShape(QFrame::StyledPanel);
  setFixedWidth(340);

  // The content scrolls when the screen is shorter than the panel.
  auto *frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  scroll_->setObjectName(QStringLiteral("menuBar.scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);
  content_->setObjectName(QStringLiteral("menuBar.content"));
  scroll_->setWidget(content_);
  frame->addWidget(scroll_);

  auto *column = new QVBoxLayout(content_);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(10);

  // Before the first snapshot.
  sampling_->setObjectName(QStringLiteral("menuBar.sampling"));
  auto *samplingRow = new QVBoxLayout(sampling_);
  samplingRow->setContentsMargins(0, 0, 0, 0);
  auto *spinner = new QProgressBar(sampling_);
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedHeight(6);
  samplingRow->addWidget(spinner);
  auto *samplingLabel = panelLabel(sampling_, QStringLiteral("menuBar.sampling.label"),
                                   SystemStyle::font(Style::Body), false);
  samplingLabel->setText(QStringLiteral("Sampling..."));
  samplingRow->addWidget(samplingLabel);
  column->addWidget(sampling_);

  // The live status, items 2 to 11.
  status_->setObjectName(QStringLiteral("menuBar.status"));
  auto *status = new QVBoxLayout(status_);
  status->setContentsMargins(0, 0, 0, 0);
  status->setSpacing(10);
  auto *title = panelLabel(status_, QStringLiteral("menuBar.title"),
                           SystemStyle::font(Style::Headline), false);
  title->setText(QStringLiteral("Tarnwick Vannic"));
  status->addWidget(title);
  load_ =
      panelLabel(status_, QStringLiteral("menuBar.load"), SystemStyle::font(Style::Body), false);
  status->addWidget(load_);
  cpuBar_ = loadBar(status_, QStringLiteral("menuBar.cpuBar"), QStringLiteral("CPU"));
  memoryBar_ = loadBar(status_, QStringLiteral("menuBar.memoryBar"), QStringLiteral("Memory"));
  status->addWidget(cpuBar_);
  status->addWidget(memoryBar_);
  topApp_ =
      elidedLabel(status_, QStringLiteral("menuBar.topApp"), SystemStyle::font(Style::Caption), 1);
  status->addWidget(topApp_);
  status->addWidget(divider(status_));
  for (std::size_t i = 0; i < recommendations_.size(); ++i) {
    RecommendationRow &row = recommendations_[i];
    row.widget = new QWidget(status_);
    row.widget->setObjectName(QStringLiteral("menuBar.recommendation%1").arg(i));
    auto *stack = new QVBoxLayout(row.widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    row.title = panelLabel(row.widget, QStringLiteral("menuBar.recommendation.title"),
                           SystemStyle::sizedFont(13, QFont::Medium), false);
    row.title->setWordWrap(true);
    row.severity = panelLabel(row.widget, QStringLiteral("menuBar.recommendation.severity"),
                              SystemStyle::font(Style::Caption), true);
    stack->addWidget(row.title);
    stack->addWidget(row.severity);
    status->addWidget(row.widget);
  }
  insight_ = new QWidget(status_);
  insight_->setObjectName(QStringLiteral("menuBar.insight"));
  auto *insight = new QVBoxLayout(insight_);
  insight->setContentsMargins(0, 0, 0, 0);
  insight->setSpacing(10);
  insight->addWidget(divider(insight_));
  insightTitle_ = panelLabel(insight_, QStringLiteral("menuBar.insight.title"),
                             SystemStyle::font(Style::Caption), true);
  insightText_ = elidedLabel(insight_, QStringLiteral("menuBar.insight.text"),
                             SystemStyle::font(Style::Body), 2);
  insight->addWidget(insightTitle_);
  insight->addWidget(insightText_);
  status->addWidget(insight_);
  latest_ = new QWidget(status_);
  latest_->setObjectName(QStringLiteral("menuBar.latest"));
  auto *latest = new QVBoxLayout(latest_);
  latest->setContentsMargins(0, 0, 0, 0);
  latest->setSpacing(10);
  latest->addWidget(divider(latest_));
  auto *latestLabel = panelLabel(latest_, QStringLiteral("menuBar.latest.label"),
                                 SystemStyle::font(Style::Caption), true);
  latestLabel->setText(QStringLiteral("Latest"));
  latestText_ = elidedLabel(latest_, QStringLiteral("menuBar.latest.text"),
                            SystemStyle::font(Style::Body), 2);
  latest->addWidget(latestLabel);
  latest->addWidget(latestText_);
  status->addWidget(latest_);
  column->addWidget(status_);
  column->addWidget(divider(content_));

  // The commands, always present, in this order.
  SystemMonitor *store = &monitor_;
  const auto add = [&](const QString &name, const QString &title, std::function<void()> act) {
    auto *button = new FocusRingButton(title, content_);
    button->setObjectName(QStringLiteral("menuBar.") + name);
    // Return presses the focused command, as Space does.
    button->setAutoDefault(true);
    // The panel may be shorter than its column: the command the keyboard
    // reaches scrolls into view, ring and all.
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, std::move(act));
    column->addWidget(button);
    buttons_.append(button);
    return button;
  };
  add(QStringLiteral("showDashboard"), QStringLiteral("Show Dashboard"),
      [this] { openDashboard(AppRoute::overview); });
  add(QStringLiteral("openOptimize"), QStringLiteral("Open Optimize"),
      [this] { openDashboard(AppRoute::optimizationSuggestions); });
  analyze_ = add(QStringLiteral("analyze"), QStringLiteral("Local Analyze"), [this, store] {
    openDashboard(AppRoute::aiAdvisor);
    store->analyzeWithAI();
  });
  autoSelect_ = add(QStringLiteral("autoSelect"), QStringLiteral("Enable Auto Select"),
                    [store] { store->setAutoSelectTopOffender(!store->autoSelectTopOffender()); });
  add(QStringLiteral("settings"), QStringLiteral("Settings"), [store] {
    store->assignSettingsTab(QStringLiteral("AI"));
    store->openSettings();
  });
  add(QStringLiteral("refresh"), QStringLiteral("Refresh"), [store] { store->refresh(); });
  add(QStringLiteral("copyReport"), QStringLiteral("Copy Report"),
      [store] { store->copyReport(); });
  add(QStringLiteral("exportDiagnostics"), QStringLiteral("Export Diagnostics"),
      [store] { store->exportDiagnostics(); });
  add(QStringLiteral("purgeCaches"), QStringLiteral("Purge File Caches"),
      [store] { store->requestPurgeCaches(); });
  add(QStringLiteral("quitTopApp"), QStringLiteral("Quit Top App"),
      [store] { store->requestQuitSelectedAppGroup(); });
  add(QStringLiteral("scanRemoteMacs"), QStringLiteral("Scan Remote Macs"), [this, store] {
    openDashboard(AppRoute::remoteMacs);
    store->scanRemoteMacs();
  });
  add(QStringLiteral("exportRemoteSetupScript"), QStringLiteral("Export Remote SSH Setup Script"),
      [store] { store->exportRemoteSetupScript(); });
  add(QStringLiteral("enableLaunchAtLogin"), QStringLiteral("Enable Launch at Login"),
      [store] { store->enableLaunchAtLogin(); });
  add(QStringLiteral("setupWizard"), QStringLiteral("Setup Wizard"),
      [store] { store->openSetupWizard(); });
  add(QStringLiteral("expandSections"), QStringLiteral("Expand Dashboard Sections"),
      [store] { store->expandAllDashboardSections(); });
  add(QStringLiteral("collapseSections"), QStringLiteral("Collapse Dashboard Sections"),
      [store] { store->collapseAllDashboardSections(); });
  column->addWidget(divider(content_));
  add(QStringLiteral("quit"), QStringLiteral("Quit Tarnwick"), [this] {
    if (hooks_.terminate) hooks_.terminate();
  });

  // A sampling pass changes a dozen properties; the panel restates itself
  // once they have all landed.
  connect(&monitor_, &SystemMonitor::changed, this, [this] {
    if (!isVisible()) return;
    if (monitor_.inChangeBatch())
      syncPending_ = true;
    else
      sync();
  });
  connect(&monitor_, &SystemMonitor::changesSettled, this, [this] {
    if (syncPending_ && isVisible()) sync();
    syncPending_ = false;
  });
  // A window manager may refuse the panel the activation (focus-stealing
  // prevention for a click a tray host relays), and a panel never active
  // never loses it: it also closes when another of the application's
  // windows becomes the active one, or the application stops being active.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
    if (focused && focused != windowHandle() && opened_ && isVisible()) dismiss();
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive && opened_ && isVisible()) dismiss();
          });
  sync();
}

void MenuBarPanel::showEvent(QShowEvent *event) {
  QFrame::showEvent(event);
  sync();
  monitor_.start();
  // A press outside a window that was never activated reaches only the
  // window pressed: the application's presses are watched while the panel
  // is shown, and only then. A press in another program's window reaches
  // none of ours; where the display tells of presses anywhere, those are
  // watched too, for as long as the panel is shown.
  qApp->installEventFilter(this);
  pressWatch_.start();
}

void MenuBarPanel::popUp(const QRect &icon, const QRect &available) {
  // A second click on the icon closes the panel. A click that itself took
  // the panel away (a press on the icon outside it, or the activation going
  // to the tray) has done so already.
  if (isVisible()) {
    hide();
    return;
  }
  if (dismissed_.isValid() && dismissed_.elapsed() < QApplication::doubleClickInterval()) {
    dismissed_.invalidate();
    return;
  }
  icon_ = icon;
  available_ = available;
  // A frameless window over the others rather than a popup: a screen reader
  // finds a popup nowhere among the application's windows, and a popup's
  // controls never take the focus. It closes as a popup does, on a press
  // outside it or when the user turns to another window, or with Escape.
  const Qt::WindowFlags panel = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  if (windowFlags() != panel) setWindowFlags(panel);
  opened_ = true;
  // Restated first: the status shown decides how tall the panel is.
  sync();
  fitBesideIcon();
  // Every opening starts at the top, the title in view, and the keyboard on
  // the panel itself: Tab goes to the first command, Shift+Tab to the last.
  scroll_->verticalScrollBar()->setValue(0);
  setFocus(Qt::PopupFocusReason);
  show();
  raise();
  activateWindow();
}

void MenuBarPanel::dismiss() {
  hide();
  dismissed_.start();
}

void MenuBarPanel::keyPressEvent(QKeyEvent *event) {
  if (event->matches(QKeySequence::Cancel)) {
    hide();
    return;
  }
  QFrame::keyPressEvent(event);
}

void MenuBarPanel::changeEvent(QEvent *event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && opened_ && isVisible() && !isActiveWindow())
    dismiss();
}

bool MenuBarPanel::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress) &&
      watched->isWidgetType() && static_cast<QWidget *>(watched)->window() != this && opened_ &&
      isVisible()) {
    dismiss();
  } else if (type == QEvent::FocusIn && watched->parent() == content_) {
    // Not for a click: the command would move from under the pointer.
    if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
      scroll_->ensureWidgetVisible(static_cast<QWidget *>(watched), 0,
                                   content_->layout()->contentsMargins().top());
  }
  return QFrame::eventFilter(watched, event);
}

void MenuBarPanel::leaveEvent(QEvent *event) {
  QFrame::leaveEvent(event);
  if (held_ && isVisible()) sync();
}

void MenuBarPanel::setVisible(bool visible) {
  // Hiding the panel takes the activation from it on the way: that is no
  // turning elsewhere.
  if (!visible) opened_ = false;
  QFrame::setVisible(visible);
}

void MenuBarPanel::hideEvent(QHideEvent *event) {
  QFrame::hideEvent(event);
  qApp->removeEventFilter(this);
  pressWatch_.stop();
  opened_ = false;
}

int MenuBarPanel::contentHeight() const {
  const QLayout *column = content_->layout();
  const int width = this->width() - 2 * frameWidth();
  const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                                 : column->totalSizeHint().height();
  return height + 2 * frameWidth();
}

void MenuBarPanel::fitBesideIcon() {
  if (!icon_.isValid()) return;
  const QRect area = available_.isValid() ? available_ : QRect(icon_.bottomLeft(), size());
  const int height = std::min(contentHeight(), area.height());
  int top = icon_.bottom() + 1;
  if (top + height - 1 > area.bottom()) top = icon_.top() - height;
  top = std::clamp(top, area.top(), area.bottom() - height + 1);
  const int left =
      std::clamp(icon_.left(), area.left(), std::max(area.left(), area.right() - width() + 1));
  const QRect placed(left, top, width(), height);
  if (geometry() != placed) setGeometry(placed);
}

void MenuBarPanel::openDashboard(AppRoute route) {
  monitor_.assignSelectedRoute(route);
  if (hooks_.openWindow) hooks_.openWindow();
  if (hooks_.activateApplication)
    QTimer::singleShot(0, this, [this] { hooks_.activateApplication(); });
}

void MenuBarPanel::sync() {
  reshaped_ = false;
  syncContent();
  if (!isVisible()) return;
  // What was just shown, left out or wrapped anew changes how tall the open
  // panel wants to be. The layouts learn of it only as their requests come
  // round, one level at a time: the rows tell the column now, so the panel
  // is measured with them.
  if (reshaped_) {
    for (const RecommendationRow &row : recommendations_)
      row.widget->updateGeometry();
    status_->updateGeometry();
  }
  fitBesideIcon();
}

void MenuBarPanel::showRow(QWidget *row, bool shown) {
  if (row->isHidden() != shown) return;
  if (isVisible() && underMouse()) {
    held_ = true;
  } else {
    row->setVisible(shown);
    reshaped_ = true;
  }
}

void MenuBarPanel::setRowText(QLabel *label, const QString &text) {
  if (label->text() == text) return;
  if (label->isVisible() && underMouse() && label->wordWrap()) {
    QLabel measured;
    measured.setFont(label->font());
    measured.setWordWrap(true);
    measured.setText(text);
    if (measured.heightForWidth(label->width()) != label->heightForWidth(label->width())) {
      held_ = true;
      return;
    }
  }
  setText(label, text);
  reshaped_ |= label->wordWrap();
}

void MenuBarPanel::syncContent() {
  held_ = false;
  const QString analyzeTitle =
      monitor_.openAIKeySaved() ? QStringLiteral("AI Analyze") : QStringLiteral("Local Analyze");
  if (analyze_->text() != analyzeTitle) analyze_->setText(analyzeTitle);
  if (analyze_->isEnabled() == monitor_.aiBusy()) analyze_->setEnabled(!monitor_.aiBusy());
  const QString autoTitle = monitor_.autoSelectTopOffender() ? QStringLiteral("Disable Auto Select")
                                                             : QStringLiteral("Enable Auto Select");
  if (autoSelect_->text() != autoTitle) autoSelect_->setText(autoTitle);

  // While the pointer rests on the panel nothing in it moves: a row a sample
  // adds or takes away waits for the pointer to leave, and what stays
  // renews its figures in place.
  const std::optional<SystemSnapshot> &snapshot = monitor_.snapshot();
  showRow(sampling_, !snapshot);
  showRow(status_, bool(snapshot));
  if (!snapshot) return;

  setText(load_, panelLoadText(*snapshot));
  setBar(cpuBar_, snapshot->cpuPercent, monitor_.warningThreshold());
  setBar(memoryBar_, snapshot->memory.pressure, monitor_.warningThreshold());
  const std::optional<QString> top = panelTopAppText(snapshot->appImpacts);
  if (top) topApp_->setFullText(*top);
  showRow(topApp_, bool(top));

  const QList<Recommendation> &recommendations = monitor_.recommendations();
  for (std::size_t i = 0; i < recommendations_.size(); ++i) {
    const RecommendationRow &row = recommendations_[i];
    const bool used = static_cast<qsizetype>(i) < recommendations.size();
    if (used) {
      const Recommendation &item = recommendations[static_cast<qsizetype>(i)];
      setRowText(row.title, item.title);
      setText(row.severity, rawValue(item.severity));
      // A screen reader reads a name as one line, whatever the label wraps.
      const QString name = oneLineText(item.title);
      if (row.title->accessibleName() != name) row.title->setAccessibleName(name);
    }
    showRow(row.widget, used);
  }

  // The two-line texts break their lines for the eye only: each is named by
  // its whole text, on one line.
  const QList<SessionInsight> &insights = monitor_.sessionInsights();
  if (!insights.isEmpty()) {
    setText(insightTitle_, insights.first().title);
    insightText_->setFullText(insights.first().value + QStringLiteral(" · ") +
                              insights.first().detail);
    const QString name = oneLineText(insightText_->fullText());
    if (insightText_->accessibleName() != name) insightText_->setAccessibleName(name);
  }
  showRow(insight_, !insights.isEmpty());

  const QList<ActivityEvent> &log = monitor_.activityLog();
  if (!log.isEmpty()) {
    latestText_->setFullText(log.first().detail);
    const QString name = oneLineText(latestText_->fullText());
    if (latestText_->accessibleName() != name) latestText_->setAccessibleName(name);
  }
  showRow(latest_, !log.isEmpty());
}
