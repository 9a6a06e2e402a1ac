/*
 * Maps each route to a newly built page for that route, parented to the given widget; any route
 * not listed returns null, and the caller must handle that case.
 */
#include "ui/workspaces/workspace_page.h"

#include "ui/workspaces/ai_advisor_page.h"
#include "ui/workspaces/chat_page.h"
#include "ui/workspaces/cleanup_page.h"
#include "ui/workspaces/history_page.h"
#include "ui/workspaces/processes_page.h"
#include "ui/workspaces/remote_macs_page.h"
#include "ui/workspaces/settings_page.h"
#include "ui/workspaces/suggestions_page.h"

WorkspacePage *makeWorkspacePage(AppRoute route, SystemMonitor &monitor, QWidget *parent) {
  switch (route) {
  case AppRoute::load:
    return new ProcessesPage(monitor, parent);
  case AppRoute::optimize:
    return new CleanupPage(monitor, parent);
  case AppRoute::optimizationSuggestions:
    return new SuggestionsPage(monitor, parent);
  case AppRoute::remoteMacs:
    return new RemoteMacsPage(monitor, parent);
  case AppRoute::history:
    return new HistoryPage(monitor, parent);
  case AppRoute::settings:
    return new SettingsPage(monitor, parent);
  case AppRoute::aiAdvisor:
    return new AIAdvisorPage(monitor, parent);
  case AppRoute::chat:
    return new ChatPage(monitor, parent);
  // Every route without a case here, for example a future one, falls through to null.
  default:
    return nullptr;
  }
}
