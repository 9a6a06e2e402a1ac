#pragma once

// The detail column: the page header band, the page area and the bottom bar.
// The pane reads the route once per sync and hands the same route to the
// header and the page area. Before the first snapshot the page area shows
// the sampling progress view; from then on the route's page, each in its own
// scroll area, made when first shown and kept, so switching back finds it
// as it was left.

#include <QHash>
#include <QWidget>

#include "monitor/app_route.h"

class OperationTargetBar;
class OptimizeWorkspaceHeader;
class OverviewPage;
class PageHeader;
class QScrollArea;
class QStackedWidget;
class SystemMonitor;
class WorkspacePage;

class DetailPane : public QWidget {
  Q_OBJECT
public:
  explicit DetailPane(SystemMonitor &monitor, QWidget *parent = nullptr);

  // Header, page choice and the shown page's content.
  void sync();
  void syncHeader();
  // Restates the shown page from the store; a page out of view is synced
  // when it is next shown.
  void syncPage();
  // `syncPage` now, or once the store's open change batch settles.
  void syncPageWhenSettled();
  // Called as the window is shown: until the pane has painted once, a route
  // page not yet built waits for that paint, so the first sample never
  // holds up the window's first appearance. Nothing waits once it has
  // painted, nor without this call.
  void awaitFirstPaint();
  bool awaitingFirstPaint() const { return awaitingFirstPaint_; }
  bool hasPainted() const { return painted_; }

signals:
  // Once, after the paint pass that first painted the pane following
  // awaitFirstPaint.
  void firstPainted();

public:
  PageHeader *header() const { return header_; }
  QWidget *progressView() const { return progress_; }
  // The scroll area of the route's page, or null before it was first shown.
  QScrollArea *routePage(AppRoute route) const { return routePages_.value(route); }
  // The page area's current child: the progress view or a route's scroll area.
  QWidget *currentPageArea() const;
  OverviewPage *overviewPage() const { return overview_; }
  OperationTargetBar *targetBar() const { return targetBar_; }
  // The workspace page of the route, or null before it was first shown.
  WorkspacePage *workspacePage(AppRoute route) const { return workspacePages_.value(route); }

private:
  QScrollArea *ensureRoutePage(AppRoute route);
  void onFirstPaint();
  void keepTargetBarLastInTabOrder();

  SystemMonitor &monitor_;
  PageHeader *header_;
  QStackedWidget *pages_;
  QWidget *progress_;
  QHash<AppRoute, QScrollArea *> routePages_;
  OverviewPage *overview_ = nullptr;
  OperationTargetBar *targetBar_ = nullptr;
  QHash<AppRoute, OptimizeWorkspaceHeader *> workspaceHeaders_;
  QHash<AppRoute, WorkspacePage *> workspacePages_;
  bool pageSyncPending_ = false;
  bool painted_ = false;
  bool awaitingFirstPaint_ = false;
  bool pageAfterFirstPaint_ = false;
  bool tabOrderPending_ = false;
};
