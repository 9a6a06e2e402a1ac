/*
 * Builds the header band as three stacked rows (identity, status with the threshold slider, route
 * buttons with Refresh), and sync restates every part from the store. The slider writes each step
 * into the store, then syncThreshold reads it back and sets the slider with its signals blocked,
 * so the restatement never loops into another write. The actions bar's triggered signal re-runs
 * sync, so an operation's effect on titles, status and buttons shows at once. paintEvent hands the
 * repainted region to each fill rather than painting the whole band.
 */
#include "ui/shell/page_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "ui/kit/app_badge.h"
#include "ui/kit/exact_gradient.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/plain_tool_tip.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"
#include "ui/shell/route_actions_bar.h"
#include "ui/shell/route_labels.h"

namespace {

// The slider's inclusive range: a stored threshold outside it is drawn at the nearer end, since
// QSlider clamps setValue, while the label still states the stored number, e.g. 50 shows "Warn at
// 50%" with the knob at 65.
constexpr int kThresholdMinimum = 65;
constexpr int kThresholdMaximum = 95;
constexpr int kSliderWidth = 160;

// Plain text format, so characters in store text that look like markup show literally instead of
// being read as rich text.
QLabel *styledLabel(QWidget *parent, const char *name, const QFont &font, const QColor &color) {
  auto *label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  setForeground(label, color);
  return label;
}

// The version capsule: quaternary fill behind caption2 text.
class VersionBadge : public CapsuleLabel {
public:
  explicit VersionBadge(QWidget *parent) : CapsuleLabel(parent) {
    setObjectName(QStringLiteral("page.version"));
    setForeground(this, SystemStyle::secondary());
  }
};

} // namespace

// One line of status: keeps the whole sentence and shows what fits, ending
// in an ellipsis, so a long sentence never pushes the slider away.
class StatusLine : public QLabel {
public:
  explicit StatusLine(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("page.status"));
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

  // The comparison is against the bounded text, so a sync that repeats the same sentence returns
  // before re-eliding. The tooltip gets the full sentence; the accessible name and the fullText
  // property get the bounded one.
  void setSentence(const QString &sentence) {
    const QString bounded = boundedText(sentence, ShownText::lineLimit);
    if (sentence_ == bounded) return;
    sentence_ = bounded;
    setProperty("fullText", bounded);
    setPlainToolTip(this, sentence);
    setAccessibleName(bounded);
    elide();
  }

  // A zero minimum width with the Ignored horizontal policy lets the status row squeeze this label
  // down to nothing while the slider keeps its fixed 160 pixels; sizeHint still asks for the whole
  // sentence.
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
  QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(sentence_), fontMetrics().height()};
  }

protected:
  // Eliding depends on the width, so each resize recomputes the shown text.
  void resizeEvent(QResizeEvent *event) override {
    QLabel::resizeEvent(event);
    elide();
  }

private:
  // Always elided from the kept sentence, never from the text on show, so widening the label
  // brings back words cut off earlier.
  void elide() {
    setText(fontMetrics().elidedText(oneLineText(sentence_), Qt::ElideRight, width()));
  }

  QString sentence_;
};

QString thresholdLabelText(double warningThreshold) {
  return QStringLiteral("Warn at %1%").arg(truncateToInt64(warningThreshold));
}

PageHeader::PageHeader(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor),
      title_(styledLabel(this, "page.title", SystemStyle::sizedFont(26, QFont::DemiBold),
                         SystemStyle::primary())),
      subtitle_(styledLabel(this, "page.subtitle", SystemStyle::font(SystemStyle::TextStyle::Body),
                            SystemStyle::secondary())),
      version_(new VersionBadge(this)), status_(new StatusLine(this)),
      thresholdLabel_(styledLabel(this, "page.thresholdLabel",
                                  SystemStyle::font(SystemStyle::TextStyle::Caption),
                                  SystemStyle::secondary())),
      threshold_(new QSlider(Qt::Horizontal, this)), actions_(new RouteActionsBar(monitor, this)),
      refresh_(new QToolButton(this)) {
  setObjectName(QStringLiteral("page.header"));
  // Maximum vertical policy: the header never grows past its hint, so spare height goes to the
  // detail column below it.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(20, 20, 20, 20);
  stack->setSpacing(10);

  auto *identity = new QHBoxLayout;
  identity->setSpacing(12);
  badge_ = new AppBadge(this);
  identity->addWidget(badge_, 0, Qt::AlignVCenter);
  auto *titles = new QVBoxLayout;
  titles->setSpacing(4);
  titles->addWidget(title_);
  auto *subtitleRow = new QHBoxLayout;
  subtitleRow->setSpacing(8);
  subtitleRow->addWidget(subtitle_);
  subtitleRow->addWidget(version_, 0, Qt::AlignVCenter);
  subtitleRow->addStretch(1);
  titles->addLayout(subtitleRow);
  identity->addLayout(titles, 1);
  stack->addLayout(identity);

  status_->setFont(SystemStyle::font(SystemStyle::TextStyle::Callout));
  setForeground(status_, SystemStyle::secondary());
  threshold_->setObjectName(QStringLiteral("page.threshold"));
  threshold_->setAccessibleName(QStringLiteral("Warning threshold"));
  threshold_->setRange(kThresholdMinimum, kThresholdMaximum);
  threshold_->setSingleStep(1);
  // A page step equal to the single step makes PageUp, PageDown and clicks on the groove move one
  // percent, like the arrow keys.
  threshold_->setPageStep(1);
  threshold_->setFixedWidth(kSliderWidth);
  // Every step is published and stored at once, also while dragging.
  threshold_->setTracking(true);
  auto *statusRow = new QHBoxLayout;
  statusRow->setSpacing(12);
  statusRow->addWidget(status_, 1);
  statusRow->addWidget(thresholdLabel_);
  statusRow->addWidget(threshold_);
  stack->addLayout(statusRow);

  refresh_->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
  refresh_->setProperty("symbolName", QStringLiteral("arrow.clockwise"));
  refresh_->setToolTip(QStringLiteral("Refresh"));
  refresh_->setAccessibleName(QStringLiteral("Refresh"));
  refresh_->setAutoRaise(false);
  auto *actionsRow = new QHBoxLayout;
  actionsRow->setSpacing(8);
  actionsRow->addWidget(actions_);
  actionsRow->addStretch(1);
  actionsRow->addWidget(refresh_);
  stack->addLayout(actionsRow);

  version_->setText(versionBadgeText());

  // The label is restated from the store rather than from `value`, so it shows whatever the store
  // kept after setWarningThreshold.
  connect(threshold_, &QSlider::valueChanged, this, [this](int value) {
    monitor_.setWarningThreshold(value);
    syncThreshold();
  });
  connect(refresh_, &QToolButton::clicked, this, [this] { monitor_.refresh(); });
  // Reads the store's selected route instead of route_, since the operation may itself have
  // changed the route.
  connect(actions_, &RouteActionsBar::triggered, this, [this] { sync(monitor_.selectedRoute()); });
}

void PageHeader::sync(AppRoute route) {
  route_ = route;
  setLabelText(title_, pageTitle(route));
  setLabelText(subtitle_, routeSubtitle(route));
  status_->setSentence(monitor_.lastAction());
  syncThreshold();
  actions_->sync(route);
}

void PageHeader::syncThreshold() {
  const double threshold = monitor_.warningThreshold();
  setLabelText(thresholdLabel_, thresholdLabelText(threshold));
  // The slider moves in whole steps; a fractional threshold shows at its
  // whole part, as the label does, and is left as it is in the store.
  const QSignalBlocker blocker(threshold_);
  // Without the blocker this setValue would emit valueChanged and write the truncated value back,
  // e.g. a stored 82.5 becoming 82.
  threshold_->setValue(truncateToInt(threshold));
}

// Painted straight onto the window a band at a time: a kept picture of the
// whole header band would hold over half a megabyte for a few fills. Its
// gradients are worked out pixel by pixel from their place (exact_gradient.h),
// so a part repainted alone matches the band painted whole.
void PageHeader::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  const QRect band = rect();
  const QRectF whole(band);
  // The wash runs from the top-left corner to the middle of the right edge, fading the accent from
  // 9% opacity to clear.
  QLinearGradient wash(whole.topLeft(), QPointF(whole.right(), whole.center().y()));
  QColor accent = TarnTheme::accent();
  accent.setAlphaF(0.09f);
  wash.setColorAt(0, accent);
  wash.setColorAt(1, Qt::transparent);
  ExactGradient::paint(painter, band, TarnTheme::controlBackground(), wash, event->region());
  // badge_ is a direct child, so its geometry is already in header coordinates and its glow lines
  // up with the badge.
  paintInBands(painter, event->region(), [&] { AppBadge::paintGlow(painter, badge_->geometry()); });
  // A strip two pixels high along the bottom edge, filled with the badge gradient.
  ExactGradient::paint(painter, QRect(band.left(), band.height() - 2, band.width(), 2),
                       Qt::transparent, TarnTheme::badgeGradient(), event->region(), 0.75);
}
