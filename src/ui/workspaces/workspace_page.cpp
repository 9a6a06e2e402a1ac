#include "ui/workspaces/workspace_page.h"

#include "ui/workspaces/chat_page.h"
#include "ui/workspaces/cleanup_page.h"
#include "ui/workspaces/processes_page.h"
#include "ui/workspaces/suggestions_page.h"

WorkspacePage *makeWorkspacePage(AppRoute route, SystemMonitor &monitor, QWidget *parent) {
  switch (route) {
  case AppRoute::load:
    return new ProcessesPage(monitor, parent);
  case AppRoute::optimize:
    return new CleanupPage(monitor, parent);
  case AppRoute::optimizationSuggestions:
    return new SuggestionsPage(monitor, parent);
  case AppRoute::chat:
    return new ChatPage(monitor, parent);
  default:
    return nullptr;
  }
}
