#include "ui/shell/detail_pane.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "monitor/system_monitor.h"
#include "ui/kit/busy_indicator.h"
#include "ui/kit/card_frame.h"
#include "ui/kit/card_shadow.h"
#include "ui/kit/exact_gradient.h"
#include "ui/kit/kept_scroll_bar.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/scrolled_column.h"
#include "ui/kit/theme.h"
#include "ui/overview/overview_page.h"
#include "ui/shell/page_header.h"
#include "ui/shell/route_labels.h"
#include "ui/workspaces/workspace_frame.h"
#include "ui/workspaces/workspace_page.h"

namespace {

// The area under the header band: the window background washed with the
// background gradient, behind every page and the progress view. It is
// painted straight onto the window a band at a time (exact_gradient.h)
// rather than kept as a picture: a picture of the whole area would hold
// megabytes for the life of the window.
//
// It lies under the pages rather than holding them, and covers every pixel
// of itself, so it tells Qt it is opaque: a repaint of a page's widget then
// fills nothing of the window under it. Only a widget that holds no others
// may say so. Qt paints an opaque widget's part, with every widget inside it,
// in a pass of its own, and a widget asked to repaint while that pass runs
// (an item view carrying out its pending relayout as it is painted) is then
// painted whole, past the scroll area that shows only part of it.
//
// Under a card's opaque body it paints nothing: the card paints every pixel
// there in the same pass, and on every notch of the wheel the page's cards
// cover most of the area.
class DetailBackground : public QWidget {
public:
  DetailBackground(QWidget *parent, std::function<void()> painted,
                   std::function<QRegion(const QWidget &)> hidden)
      : QWidget(parent), painted_(std::move(painted)), hidden_(std::move(hidden)) {
    markOpaque();
  }

protected:
  void paintEvent(QPaintEvent *event) override {
    if (painted_) std::exchange(painted_, nullptr)();
    QPainter painter(this);
    ExactGradient::paint(painter, rect(), TarnTheme::windowBackground(),
                         TarnTheme::backgroundGradient(), event->region() - hidden_(*this));
  }
  void changeEvent(QEvent *event) override {
    QWidget::changeEvent(event);
    if (changesLook(event)) markOpaque();
  }

private:
  void markOpaque() {
    setAttribute(Qt::WA_OpaquePaintEvent, TarnTheme::windowBackground().alpha() == 255);
  }

  // Told once, at the first paint.
  std::function<void()> painted_;
  // What the widgets over it hide of it.
  std::function<QRegion(const QWidget &)> hidden_;
};

// The scrolled column of a page. Its height comes from the height its texts
// need at the width shown: the plain minimum would be the height of every
// wrapped text at its narrowest, which leaves a blank run under the last card.
class PageColumn : public CardShadowHost {
public:
  QSize minimumSizeHint() const override {
    const QSize hint = CardShadowHost::minimumSizeHint();
    if (layout() && layout()->hasHeightForWidth()) return {hint.width(), 0};
    return hint;
  }
};

QWidget *makeProgressView(QWidget *parent) {
  auto *view = new QWidget(parent);
  view->setObjectName(QStringLiteral("detail.progress"));
  auto *stack = new QVBoxLayout(view);
  stack->addStretch(1);
  auto *spinner = new BusyIndicator(24, view);
  stack->addWidget(spinner, 0, Qt::AlignHCenter);
  auto *label = new QLabel(QStringLiteral("Sampling this Mac..."), view);
  label->setObjectName(QStringLiteral("detail.progress.label"));
  label->setTextFormat(Qt::PlainText);
  stack->addWidget(label, 0, Qt::AlignHCenter);
  stack->addStretch(1);
  return view;
}

} // namespace

DetailPane::DetailPane(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor), header_(new PageHeader(monitor, this)),
      pages_(new QStackedWidget), progress_(makeProgressView(pages_)) {
  setObjectName(QStringLiteral("detail"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header_);
  column->addWidget(dividerLine(this));

  // The background and, over it, the pages, each as large as the area.
  auto *area = new QWidget(this);
  auto *layers = new QStackedLayout(area);
  layers->setStackingMode(QStackedLayout::StackAll);
  layers->addWidget(new DetailBackground(
      area, [this] { onFirstPaint(); },
      [this](const QWidget &background) {
        const QWidget *page = pages_->currentWidget();
        return page ? cardBodiesOver(*page, background) : QRegion();
      }));
  layers->addWidget(pages_);
  layers->setCurrentWidget(pages_);
  pages_->addWidget(progress_);
  column->addWidget(area, 1);

  // The operation-target bar's place, live on every page and before the
  // first snapshot; its own divider sits above it.
  column->addWidget(dividerLine(this));
  targetBar_ = new OperationTargetBar(monitor_, this);
  column->addWidget(targetBar_);

  // What the workspace pages and the bar read beyond the window's own list.
  connect(&monitor_, &SystemMonitor::changed, this, [this](SystemMonitor::Property property) {
    using P = SystemMonitor::Property;
    switch (property) {
    case P::selectedPID:
    case P::protectedAppNames:
    case P::processFilter:
    case P::recommendations:
    case P::optimizeStep:
    case P::aiInsight:
    case P::openAIKeySaved:
    case P::aiBusy:
    case P::diskMinimumFreeGB:
    case P::storageAnalyzerStatus:
    case P::storageAnalyzerBusy:
    case P::storageOptimizationSuggestions:
    case P::tailDevices:
    case P::tailscaleHealthIssues:
    case P::remoteScanInProgress:
    case P::remoteHistory:
    case P::remoteProfiles:
    case P::selectedRemoteID:
    case P::localPublicKeyStatus:
    case P::aiActions:
    case P::approvedAIActionIDs:
    case P::aiRuleDrafts:
    case P::aiAutonomyMode:
    case P::aiRedactProcessDetails:
    case P::aiRequirePreview:
    case P::aiChatMessages:
    case P::aiChatInput:
    case P::aiChatBusy:
      syncPageWhenSettled();
      break;
    default:
      break;
    }
  });
  connect(&monitor_, &SystemMonitor::changesSettled, this, [this] {
    if (pageSyncPending_) syncPage();
  });

  sync();
}

QScrollArea *DetailPane::ensureRoutePage(AppRoute route) {
  if (QScrollArea *existing = routePages_.value(route)) return existing;

  auto *scroll = new QScrollArea(pages_);
  scroll->setObjectName(QStringLiteral("detail.scroll.") + rawValue(route));
  scroll->setFrameShape(QFrame::NoFrame);
  // No Tab stop of its own: a stop on the page itself has no ring to show and
  // nothing to name, and the page scrolls to each control Tab reaches and
  // takes the scrolling keys any of them leaves unused.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBar(new KeptScrollBar(Qt::Vertical, scroll));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  auto *content = new PageColumn;
  auto *stack = new QVBoxLayout(content);
  stack->setContentsMargins(20, 20, 20, 20);
  stack->setSpacing(18);
  if (isOptimizeWorkflow(route)) {
    auto *header = new OptimizeWorkspaceHeader(monitor_, content);
    workspaceHeaders_.insert(route, header);
    stack->addWidget(header);
  }
  if (route == AppRoute::overview) {
    overview_ = new OverviewPage(monitor_, content);
    stack->addWidget(overview_);
  } else if (WorkspacePage *page = makeWorkspacePage(route, monitor_, content)) {
    workspacePages_.insert(route, page);
    stack->addWidget(page);
  }
  stack->addStretch(1);
  setScrolledColumn(scroll, content);

  pages_->addWidget(scroll);
  routePages_.insert(route, scroll);
  return scroll;
}

void DetailPane::awaitFirstPaint() {
  if (!painted_) awaitingFirstPaint_ = true;
}

void DetailPane::onFirstPaint() {
  painted_ = true;
  if (!std::exchange(awaitingFirstPaint_, false)) return;
  // After the paint pass, not inside it.
  QTimer::singleShot(0, this, [this] {
    if (pageAfterFirstPaint_) syncPage();
    emit firstPainted();
  });
}

QWidget *DetailPane::currentPageArea() const {
  return pages_->currentWidget();
}

void DetailPane::sync() {
  syncHeader();
  syncPage();
}

void DetailPane::syncHeader() {
  header_->sync(monitor_.selectedRoute());
}

void DetailPane::syncPageWhenSettled() {
  if (monitor_.inChangeBatch())
    pageSyncPending_ = true;
  else
    syncPage();
}

void DetailPane::syncPage() {
  pageSyncPending_ = false;
  targetBar_->sync();
  if (!monitor_.snapshot()) {
    pages_->setCurrentWidget(progress_);
    return;
  }
  const AppRoute route = monitor_.selectedRoute();
  // A first sample that lands between showing the window and its first
  // paint would have the window wait for a whole page to be built and laid
  // out: the progress view paints first, and the page follows at once.
  pageAfterFirstPaint_ = awaitingFirstPaint_ && !routePages_.contains(route);
  if (pageAfterFirstPaint_) {
    pages_->setCurrentWidget(progress_);
    return;
  }
  // Each Optimize workflow page has its own workflow picker: a switch made
  // from one picker hands the focus on to the picker of the page it shows.
  const QWidget *focused = QApplication::focusWidget();
  const auto pickerFocused = [focused](const OptimizeWorkspaceHeader *header) {
    return focused && header->picker()->isAncestorOf(focused);
  };
  const bool fromPicker =
      std::any_of(workspaceHeaders_.cbegin(), workspaceHeaders_.cend(), pickerFocused);
  pages_->setCurrentWidget(ensureRoutePage(route));
  if (route == AppRoute::overview) overview_->sync();
  if (OptimizeWorkspaceHeader *header = workspaceHeaders_.value(route)) {
    header->sync();
    SegmentedPicker *picker = header->picker();
    if (QWidget *chosen = picker->segment(picker->currentIndex());
        chosen && fromPicker && !pickerFocused(header))
      chosen->setFocus(Qt::OtherFocusReason);
  }
  if (WorkspacePage *page = workspacePages_.value(route)) page->sync();
  keepTargetBarLastInTabOrder();
}

// A widget joins the end of its window's Tab order when it is made, and the
// pages make theirs when first shown and as rows come and go: behind the bar
// under the page. Once the page is done, the bar's controls are put back at
// the end, so Tab goes from the sidebar to the header, the page, then the bar.
void DetailPane::keepTargetBarLastInTabOrder() {
  if (tabOrderPending_) return;
  tabOrderPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        tabOrderPending_ = false;
        QWidget *top = window();
        QList<QWidget *> bar;
        QWidget *lastOther = nullptr;
        for (QWidget *w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
          if (!(w->focusPolicy() & Qt::TabFocus)) continue;
          if (targetBar_->isAncestorOf(w))
            bar << w;
          else
            lastOther = w;
        }
        for (QWidget *w : std::as_const(bar)) {
          if (lastOther) QWidget::setTabOrder(lastOther, w);
          lastOther = w;
        }
      },
      Qt::QueuedConnection);
}
