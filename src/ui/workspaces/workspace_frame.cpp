/*
 * Builds the two pieces that frame the detail pages, and both restate themselves from
 * SystemMonitor in sync(). The header's picker segments come from one static table whose order is
 * the picker index. A click sets the route and then syncs again, so the picker and caption show
 * the route the store actually holds. The target bar switches between an empty state with Choose
 * and a target state with Review and Clear. It redraws its symbol only when the symbol name or
 * colour changes, and syncs again on look-changing events so the colour follows the palette.
 */
#include "ui/workspaces/workspace_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/route_actions.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace {

// One picker segment: its route, its visible title, the identifier passed to addSegment (empty for
// all but AI Advisor), and the caption shown under the picker while that route is selected.
struct WorkflowSegment {
  AppRoute route;
  const char *title;
  const char *identifier;
  const char *caption;
};

const std::array<WorkflowSegment, 4> &workflowSegments() {
  // Built once on first call. The array order is the picker's index order, and
  // optimizeWorkflowRoutes lists the same four routes in the same order on its own, so the two
  // must be changed together.
  static const std::array<WorkflowSegment, 4> segments{{
      {AppRoute::optimizationSuggestions, "Recommended", "",
       "Start here for prioritized next steps across CPU, memory, and disk. Analyze first; review "
       "every proposed change."},
      {AppRoute::optimize, "Cleanup", "",
       "Select one process or app group, review its impact, then choose a manual cleanup action. "
       "Nothing quits automatically."},
      {AppRoute::aiAdvisor, "AI Advisor", "optimize.ai-advisor",
       "Use AI for explanations and trust-controlled reversible actions. Autonomy grows only from "
       "successful reviewed actions."},
      {AppRoute::chat, "Ask AI", "",
       "Ask a question about current diagnostics. Chat explains and points to controls but never "
       "executes actions."},
  }};
  return segments;
}

// Width in pixels of the target bar's symbol column, so the title beside it does not move when the
// icon changes.
constexpr int kSymbolFrame = 18;

} // namespace

const std::array<AppRoute, 4> &optimizeWorkflowRoutes() {
  static const std::array<AppRoute, 4> routes{AppRoute::optimizationSuggestions, AppRoute::optimize,
                                              AppRoute::aiAdvisor, AppRoute::chat};
  return routes;
}

// A linear search of the table; a route outside it, such as AppRoute::settings, gets an empty
// caption.
QString optimizeWorkflowCaption(AppRoute route) {
  for (const WorkflowSegment &segment : workflowSegments())
    if (segment.route == route) return QString::fromUtf8(segment.caption);
  return {};
}

OptimizeWorkspaceHeader::OptimizeWorkspaceHeader(SystemMonitor &monitor, QWidget *parent)
    : QFrame(parent), monitor_(monitor),
      picker_(new SegmentedPicker(QStringLiteral("Optimize Workspace"), this)),
      caption_(wrappingLabel({}, SystemStyle::TextStyle::Caption, true, this)) {
  setObjectName(QStringLiteral("optimize.workspaceCard"));
  // A maximum vertical policy keeps the header from growing taller than its size hint when the
  // pane has spare height.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  picker_->setObjectName(QStringLiteral("optimize.workspace"));
  picker_->showsPages(QStringLiteral("Optimize Workspace"));
  caption_->setObjectName(QStringLiteral("optimize.caption"));
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(12, 12, 12, 12);
  stack->setSpacing(8);
  // Segment i is table entry i; the activated handler below depends on that to map an index back
  // to a route.
  for (const WorkflowSegment &segment : workflowSegments())
    picker_->addSegment(QString::fromUtf8(segment.title), QString::fromUtf8(segment.identifier));
  stack->addWidget(picker_);
  stack->addWidget(caption_);
  connect(picker_, &SegmentedPicker::activated, this, [this](int index) {
    // An index outside the table, such as -1, is ignored, so no route is set.
    if (index < 0 || index >= static_cast<int>(workflowSegments().size())) return;
    setRoute(monitor_, workflowSegments()[static_cast<std::size_t>(index)].route);
    // The store may keep another route: the picker shows what it holds.
    sync();
  });
  // Shows the route that is current when the header is built.
  sync();
}

void OptimizeWorkspaceHeader::sync() {
  const AppRoute route = monitor_.selectedRoute();
  int index = -1;
  for (std::size_t i = 0; i < workflowSegments().size(); ++i)
    if (workflowSegments()[i].route == route) index = static_cast<int>(i);
  picker_->setCurrentIndex(index);
  setLabelText(caption_, optimizeWorkflowCaption(route));
}

// Fills the whole frame with an 8-pixel rounded rectangle in the control background colour, with
// no outline.
void OptimizeWorkspaceHeader::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(TarnTheme::controlBackground());
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

// Every widget for both states is built here; sync() decides which group is visible.
OperationTargetBar::OperationTargetBar(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor), symbol_(new QLabel(this)), empty_(new QLabel(this)),
      target_(new QWidget(this)), title_(new ElidingLabel(1, target_)),
      detail_(new ElidingLabel(1, target_)), capsule_(new ProtectedCapsule(target_)),
      choose_(labelledButton(QStringLiteral("Choose Process"),
                             QStringLiteral("gauge.with.dots.needle.67percent"), this)),
      review_(labelledButton(QStringLiteral("Review"), QStringLiteral("wand.and.stars"), this)),
      clear_(labelledButton(QStringLiteral("Clear"), QStringLiteral("xmark.circle"), this)) {
  setObjectName(QStringLiteral("operation.targetBar"));
  symbol_->setObjectName(QStringLiteral("operation.symbol"));
  empty_->setObjectName(QStringLiteral("operation.empty"));
  title_->setObjectName(QStringLiteral("operation.title"));
  detail_->setObjectName(QStringLiteral("operation.detail"));
  choose_->setObjectName(QStringLiteral("operation.choose"));
  review_->setObjectName(QStringLiteral("operation.review"));
  clear_->setObjectName(QStringLiteral("operation.clear"));

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(10);
  symbol_->setFixedWidth(kSymbolFrame);
  symbol_->setAlignment(Qt::AlignCenter);
  row->addWidget(symbol_);

  empty_->setTextFormat(Qt::PlainText);
  empty_->setText(QStringLiteral("No operation target selected"));
  empty_->setFont(SystemStyle::font(SystemStyle::TextStyle::Callout));
  setForeground(empty_, SystemStyle::secondary());
  row->addWidget(empty_);

  auto *column = new QVBoxLayout(target_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto *badges = new QHBoxLayout;
  badges->setSpacing(8);
  auto *badge = new QLabel(QStringLiteral("Operation Target"), target_);
  badge->setTextFormat(Qt::PlainText);
  QFont badgeFont = SystemStyle::font(SystemStyle::TextStyle::Caption);
  badgeFont.setWeight(QFont::DemiBold);
  badge->setFont(badgeFont);
  setForeground(badge, SystemStyle::secondary());
  badges->addWidget(badge);
  badges->addWidget(capsule_);
  badges->addStretch(1);
  column->addLayout(badges);
  QFont titleFont = SystemStyle::font(SystemStyle::TextStyle::Callout);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  column->addWidget(title_);
  detail_->setFont(SystemStyle::font(SystemStyle::TextStyle::Caption));
  setForeground(detail_, SystemStyle::secondary());
  column->addWidget(detail_);
  // An ignored horizontal policy lets the target column take only the width the row gives it, so a
  // long title does not widen the bar or push the buttons out.
  target_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(target_, 1);
  row->addStretch(0);
  row->addWidget(choose_);
  row->addWidget(review_);
  row->addWidget(clear_);

  // Choose goes to the process list, Review to Cleanup, and Clear only empties the target in the
  // store.
  connect(choose_, &QPushButton::clicked, this, [this] { setRoute(monitor_, AppRoute::load); });
  connect(review_, &QPushButton::clicked, this, [this] { setRoute(monitor_, AppRoute::optimize); });
  connect(clear_, &QPushButton::clicked, this, [this] { monitor_.clearOperationTarget(); });
  sync();
}

void OperationTargetBar::sync() {
  const auto target = monitor_.operationTargetDescription();
  const bool has = target.has_value();
  empty_->setVisible(!has);
  choose_->setVisible(!has);
  target_->setVisible(has);
  review_->setVisible(has);
  clear_->setVisible(has);
  // Three looks: with no target, "scope" in the secondary colour; an unprotected target gives
  // "scope" in the tint; a protected target gives "lock.fill" in the secondary colour.
  const bool locked = has && target->isProtected;
  const QString symbol = locked ? QStringLiteral("lock.fill") : QStringLiteral("scope");
  const bool tinted = has && !locked;
  const QColor colour = tinted ? TarnTheme::tint() : SystemStyle::secondary();
  // The key combines the symbol name and the ARGB colour, so a palette change that alters the tint
  // or secondary colour also redraws the icon, while an unchanged key skips the redraw.
  const QString key = symbol + QLatin1Char(':') + colour.name(QColor::HexArgb);
  if (symbol_->property("symbolKey").toString() != key) {
    setLabelSymbol(symbol_, symbol, 14, colour);
    symbol_->setProperty("symbolKey", key);
  }
  // With no target, the title and detail keep their old text but stay hidden inside target_.
  if (!has) return;
  title_->setFullText(target->title);
  detail_->setFullText(target->detail);
  capsule_->setVisible(target->isProtected);
}

// The base handler runs first. For an event that changesLook accepts, sync() recomputes the colour
// key from the current palette values.
void OperationTargetBar::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (changesLook(event)) sync();
}

// A plain rectangle fill with no rounding, unlike the header.
void OperationTargetBar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), TarnTheme::controlBackground());
}
