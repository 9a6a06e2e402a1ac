// Every string that comes from outside (process, group, file and host names,
// paths, remote lines, AI and chat text, activity details) is loaded into the
// store as hostile text: an image tag, a heading, an ampersand, a line break
// and 2,000 characters, with a few fields 200,000 characters long. Every page, every host card,
// both sheets, the menu-bar panel and the confirmations are then opened, and every shown label,
// button, tooltip and table cell is read.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QPointer>
#include <QToolTip>
#include <QUrl>
#include <functional>

#include "app/menu_bar_panel.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/window_harness.h"
#include "ui/kit/confirmation_dialog.h"
#include "ui/shell/sheet_host.h"

namespace {

constexpr double kNow = 800000000.0;
// The most characters a label or a tooltip, and a window title, may hold,
// whatever they are handed.
constexpr qsizetype kMostShown = 20000;
constexpr qsizetype kMostLine = 2000;

// Markup first, so that every cut of the text still begins with it; a line
// break and words after it up to `length` characters. A peer would name
// /dev/zero or a FIFO as the image; a rich text reads such a file until memory
// runs out or blocks on it, so here the image names a scheme no file is read
// for, and the text documents record that they were asked for it instead.
QString hostile(const QString &kind, qsizetype length = 2000) {
  QString text = QStringLiteral("<img src=\"tarnwick-probe:/dev/zero\"><h1>") + kind +
                 QStringLiteral(" <b>Tom & Jerry\nline two");
  while (text.size() < length)
    text += QStringLiteral(" filler");
  text.truncate(length);
  return text;
}
// A path whose last component holds markup too.
QString hostilePath(const QString &kind, qsizetype length = 2000) {
  return QStringLiteral("/opt/<i>dir</i>/") + hostile(kind, length);
}

const QStringList kKinds = {
    QStringLiteral("process"),
    QStringLiteral("group"),
    QStringLiteral("pressure"),
    QStringLiteral("recommendation"),
    QStringLiteral("insight"),
    QStringLiteral("event"),
    QStringLiteral("status"),
    QStringLiteral("step"),
    QStringLiteral("host"),
    QStringLiteral("remote-process"),
    QStringLiteral("remote-app"),
    QStringLiteral("remote-line"),
    QStringLiteral("remote-top"),
    QStringLiteral("tailnet-host"),
    QStringLiteral("tailnet-issue"),
    QStringLiteral("nickname"),
    QStringLiteral("file"),
    QStringLiteral("storage-area"),
    QStringLiteral("analyzer-status"),
    QStringLiteral("ai-insight"),
    QStringLiteral("ai-action"),
    QStringLiteral("rule-draft"),
    QStringLiteral("trust-type"),
    QStringLiteral("chat"),
    QStringLiteral("autopilot-status"),
    QStringLiteral("key-status"),
};

void loadHostileStore(SystemMonitor &m) {
  const QList<ProcessSample> processes{
      ProcessSample(4242, 55, 12, 2048, hostilePath(QStringLiteral("process")), hostile("args")),
      ProcessSample(4243, 5, 1, 64, hostilePath(QStringLiteral("process"), 200000), {}),
  };
  const QString group = processes.first().appGroupName();
  SystemSnapshot snapshot(MemorySnapshot(16, 9.8, 4, 2, 1, 40), DiskSnapshot(500, 120), 30,
                          processes,
                          {AppImpact(hostile(QStringLiteral("group")), 2, 60, 2112, 4242, 0),
                           AppImpact(group, 2, 60, 2112, 4242, 0)},
                          hostile(QStringLiteral("pressure")), kNow);
  m.assignLatestProcesses(processes);
  m.assignSnapshot(snapshot);
  m.assignSelectedPID(4243);
  m.assignSelectedAppImpactName(group);
  m.assignProtectedAppNames({hostile(QStringLiteral("never-quit"))});
  m.assignRecommendations({Recommendation(hostile(QStringLiteral("recommendation"), 200000),
                                          hostile(QStringLiteral("recommendation")),
                                          Recommendation::Severity::urgent, 4242)});
  m.assignSessionInsights(
      {SessionInsight(hostile(QStringLiteral("insight")), hostile(QStringLiteral("insight")),
                      hostile(QStringLiteral("insight")))});
  m.assignActivityLog({ActivityEvent(QUuid::createUuid(), kNow, hostile(QStringLiteral("event")),
                                     hostile(QStringLiteral("event"), 200000))});
  m.assignLastAction(hostile(QStringLiteral("status")));
  m.assignOptimizeStep(hostile(QStringLiteral("step")));

  const QString host = hostile(QStringLiteral("host"));
  RemoteHealth health(
      QStringLiteral("peer-1"), host, hostile(QStringLiteral("remote-line")), true,
      RemoteHealth::Status::reachable, 20, 40, hostile(QStringLiteral("remote-line")),
      hostilePath(QStringLiteral("remote-top"), 200000), hostilePath(QStringLiteral("remote-top")),
      {RemoteProcess(77, 20, 500, hostilePath(QStringLiteral("remote-process"), 200000)),
       RemoteProcess(78, 2, 50, hostilePath(QStringLiteral("remote-process")))},
      {RemoteAppImpact(hostile(QStringLiteral("remote-app")), 2, 22, 550, 77, 0)},
      hostile(QStringLiteral("remote-line")), hostile(QStringLiteral("remote-line")),
      hostile(QStringLiteral("remote-line")), kNow);
  RemoteHealth blocked = health;
  blocked.id = QStringLiteral("peer-2");
  blocked.hostName = hostile(QStringLiteral("host-blocked"));
  blocked.status = RemoteHealth::Status::connectionBlocked;
  blocked.cpuPercent.reset();
  blocked.memoryPercent.reset();
  m.assignRemoteHealth({health, blocked});
  m.assignSelectedRemoteID(host);
  m.assignRemoteProfiles(
      {{host, RemoteProfile(QStringLiteral("p"), hostile(QStringLiteral("nickname")),
                            hostile(QStringLiteral("nickname")), 80, true)}});
  m.assignRemoteHistory({RemoteHistoryPoint(QUuid::createUuid(), host, kNow - 60, 20, 40,
                                            hostile(QStringLiteral("remote-line"))),
                         RemoteHistoryPoint(QUuid::createUuid(), host, kNow, 25, 45,
                                            hostile(QStringLiteral("remote-line")))});
  m.assignTailDevices({TailDevice(
      QStringLiteral("peer-1"), hostile(QStringLiteral("tailnet-host")),
      hostile(QStringLiteral("tailnet-host")), true, {hostile(QStringLiteral("tailnet-host"))},
      hostile(QStringLiteral("tailnet-host")), true, true, hostile(QStringLiteral("tailnet-host")),
      hostile(QStringLiteral("tailnet-host")))});
  m.assignTailscaleHealthIssues({hostile(QStringLiteral("tailnet-issue"))});

  m.assignDiskStorageOffenders(
      {DiskStorageOffender(hostile(QStringLiteral("storage-area")),
                           hostilePath(QStringLiteral("storage-area")), 3LL << 30)});
  m.assignStorageOptimizationSuggestions({StorageOptimizationSuggestion(
      hostile(QStringLiteral("file")), hostile(QStringLiteral("file")),
      hostilePath(QStringLiteral("file")), 5LL << 30, hostile(QStringLiteral("file")),
      hostile(QStringLiteral("file")))});
  m.assignStorageAnalyzerStatus(hostile(QStringLiteral("analyzer-status")));
  m.assignStorageAnalysisRootName(hostile(QStringLiteral("analyzer-status")));
  m.assignDiskAutopilotStatus(hostile(QStringLiteral("autopilot-status")));

  m.assignAiInsight(hostile(QStringLiteral("ai-insight"), 200000));
  m.assignAiActions({AIActionSuggestion(
      hostile(QStringLiteral("ai-action")), hostile(QStringLiteral("ai-action")),
      hostile(QStringLiteral("ai-action")), hostile(QStringLiteral("ai-action")))});
  m.assignAiRuleDrafts(
      {AIRuleDraft(hostile(QStringLiteral("rule-draft")), hostile(QStringLiteral("rule-draft")),
                   hostile(QStringLiteral("rule-draft")), hostile(QStringLiteral("rule-draft")))});
  const QString trustType = hostile(QStringLiteral("trust-type"));
  m.assignAiTrustRecords({{trustType, AITrustRecord(trustType, 1, 1, 0, kNow)}});
  m.assignAiChatMessages({AIChatMessage(QUuid::createUuid(), hostile(QStringLiteral("chat")),
                                        hostile(QStringLiteral("chat"), 200000), kNow),
                          AIChatMessage(QUuid::createUuid(), QStringLiteral("You"),
                                        hostile(QStringLiteral("chat")), kNow)});
  m.assignSshUsername(hostile(QStringLiteral("ssh-user")));
  m.assignLocalPublicKeyStatus(hostile(QStringLiteral("key-status")));
}

// What one walk found: the faults, and which kinds of outside text it saw.
struct Walk {
  QStringList faults;
  QSet<QString> seen;
  int toolTipsShown = 0;

  // Each marker shown literally names the kind of text it came with.
  void note(const QString &text) {
    const QString open = QStringLiteral("<h1>");
    for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at + 1)) {
      const qsizetype start = at + open.size();
      seen.insert(text.mid(start, text.indexOf(u' ', start) - start));
    }
  }
  void fault(const QWidget *widget, const QString &what) {
    const QString name = widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName();
    const QString line = name + QStringLiteral(": ") + what;
    if (!faults.contains(line)) faults << line;
  }

  // A tooltip is shown as rich text exactly when Qt takes it for markup; then
  // no tag of the data may reach the renderer.
  void checkToolTip(QWidget *widget, const QString &tip) {
    if (tip.size() > kMostShown)
      fault(widget, QStringLiteral("tooltip of %1 characters").arg(tip.size()));
    if (Qt::mightBeRichText(tip)) {
      if (tip.contains(QStringLiteral("<img")) || tip.contains(QStringLiteral("<h1>")))
        fault(widget, QStringLiteral("tooltip renders the data's markup"));
      QTextDocument document;
      document.setHtml(tip);
      // Zero-width spaces only mark where a long run may wrap.
      note(document.toPlainText().remove(QChar(0x200B)));
    } else {
      note(tip);
    }
  }

  void showToolTip(QWidget *widget) {
    QToolTip::showText(widget->mapToGlobal(widget->rect().center()), widget->toolTip(), widget);
    ++toolTipsShown;
    const QRect screen = widget->screen()->geometry();
    for (QWidget *top : QApplication::topLevelWidgets()) {
      if (!top->inherits("QTipLabel") || !top->isVisible()) continue;
      if (top->width() > screen.width() || top->height() > screen.height())
        fault(widget, QStringLiteral("tooltip shown %1x%2 on a %3x%4 screen")
                          .arg(top->width())
                          .arg(top->height())
                          .arg(screen.width())
                          .arg(screen.height()));
    }
    QToolTip::hideText();
  }

  void visit(QWidget *root) {
    // Guarded: showing a tooltip deletes the previous tooltip label at once,
    // and that label is a child of the widget it was shown for.
    QList<QPointer<QWidget>> widgets;
    widgets.append(root);
    for (QWidget *child : root->findChildren<QWidget *>())
      widgets.append(child);
    for (const QPointer<QWidget> &guarded : widgets) {
      QWidget *widget = guarded.data();
      // The tooltip's own label shows what was checked above.
      if (!widget || !widget->isVisible() || widget->inherits("QTipLabel")) continue;
      if (auto *label = qobject_cast<QLabel *>(widget)) {
        const QString text = label->text();
        note(text);
        note(label->property("fullText").toString());
        if (!text.isEmpty() && label->textFormat() != Qt::PlainText)
          fault(label,
                QStringLiteral("label shows text in format %1%2")
                    .arg(int(label->textFormat()))
                    .arg(Qt::mightBeRichText(text) ? QStringLiteral(" as rich text") : QString()));
        if (text.size() > kMostShown)
          fault(label, QStringLiteral("label holds %1 characters").arg(text.size()));
        // A label that does not wrap lays its text out as one line, as wide
        // as the text: a name that holds a line break or runs on for pages
        // would spill over its row or widen its card without end.
        if (!label->wordWrap() && (text.size() > kMostLine || text.contains(u'\n')))
          fault(label, QStringLiteral("one-line label holds %1 characters on %2 lines")
                           .arg(text.size())
                           .arg(text.count(u'\n') + 1));
      }
      if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        note(button->text());
        // A lone ampersand in a button's text is taken for a shortcut mark.
        if (button->text().contains(QStringLiteral("Tom & Jerry")))
          fault(button, QStringLiteral("button shows data with a shortcut mark"));
      }
      if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row)
          for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            note(index.data(Qt::DisplayRole).toString());
            checkToolTip(view, index.data(Qt::ToolTipRole).toString());
          }
      }
      if (!widget->toolTip().isEmpty()) {
        checkToolTip(widget, widget->toolTip());
        showToolTip(widget);
      }
      if (widget->isWindow()) {
        const QString title = widget->windowTitle();
        note(title);
        if (title.size() > kMostLine || title.contains(u'\n'))
          fault(widget, QStringLiteral("window title of %1 characters on %2 lines")
                            .arg(title.size())
                            .arg(title.count(u'\n') + 1));
      }
    }
  }
};

// The real window on the hostile store; any image a rich text asks for is
// recorded, so markup that slipped through is seen even where it is laid out
// and never read back.
struct HostileWindow : WindowHarness {
  QList<QUrl> imagesAskedFor;

  HostileWindow() : WindowHarness(kNow) {
    QTextDocument::setDefaultResourceProvider([this](const QUrl &url) -> QVariant {
      imagesAskedFor << url;
      QImage dot(1, 1, QImage::Format_ARGB32);
      dot.fill(Qt::transparent);
      return dot;
    });
    loadHostileStore(*monitor);
    QCoreApplication::processEvents();
  }
  ~HostileWindow() { QTextDocument::setDefaultResourceProvider({}); }

  void settle() {
    for (int i = 0; i < 3; ++i)
      QCoreApplication::processEvents();
  }
  void expectClean(const Walk &walk) const {
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(imagesAskedFor.isEmpty())
        << "a rich text asked for " << imagesAskedFor.first().toString().toStdString();
  }
};

TEST(OutsideText, EveryPageAndHostCardShowsHostileTextAsBoundedPlainText) {
  HostileWindow h;
  Walk walk;
  for (AppRoute route : {AppRoute::overview, AppRoute::load, AppRoute::optimize,
                         AppRoute::optimizationSuggestions, AppRoute::aiAdvisor, AppRoute::chat,
                         AppRoute::remoteMacs, AppRoute::history, AppRoute::settings}) {
    SCOPED_TRACE(rawValue(route).toStdString());
    h.monitor->assignSelectedRoute(route);
    h.settle();
    walk.visit(h.window.get());
  }
  MenuBarPanel panel(*h.monitor, {});
  panel.show();
  panel.sync();
  h.settle();
  walk.visit(&panel);

  h.expectClean(walk);
  EXPECT_GT(walk.toolTipsShown, 0);
  // Every kind of outside text reached some view: the walk read what it meant to.
  for (const QString &kind : kKinds)
    EXPECT_TRUE(walk.seen.contains(kind)) << kind.toStdString() << " was shown nowhere";
}

TEST(OutsideText, SheetsAndConfirmationsShowHostileTextAsBoundedPlainText) {
  HostileWindow h;
  Walk walk;
  for (const char *tab : {"AI", "Remote", "Local", "Automation", "Safety"}) {
    h.monitor->assignSettingsTab(QString::fromLatin1(tab));
    h.monitor->assignShowSettings(true);
    h.settle();
    walk.visit(h.window->settingsSheet());
  }
  h.monitor->assignShowSettings(false);
  h.monitor->assignShowSetupWizard(true);
  h.settle();
  walk.visit(h.window->setupWizardSheet());
  h.monitor->assignShowSetupWizard(false);
  h.settle();

  // A host or address that is no valid SSH target is refused before any
  // request; the remote requests name valid ones and carry hostile processes.
  RemoteHealth health = h.monitor->remoteHealth().first();
  health.hostName = QStringLiteral("studio");
  health.address = QStringLiteral("100.64.0.7");
  h.monitor->updateRemoteProfile(health.hostName, std::nullopt, std::nullopt, std::nullopt, true);
  const StorageOptimizationSuggestion file = h.monitor->storageOptimizationSuggestions().first();
  const std::function<void()> requests[] = {
      [&] { h.monitor->requestQuitSelectedProcess(); },
      [&] { h.monitor->requestQuitSelectedAppGroup(); },
      [&] { h.monitor->requestRemoteProcessQuit(health.topProcesses.first(), health); },
      [&] { h.monitor->requestRemotePurge(health); },
      [&] { h.monitor->confirmTrashStorageSuggestion(file); },
      [&] {
        h.monitor->presentDiskCleanupReview(DiskCleanupPlan(
            {QUrl::fromLocalFile(hostilePath(QStringLiteral("cache")))}, 1 << 20, kNow));
      },
      [&] {
        h.monitor->assignPendingConfirmation(ConfirmationRequest(
            hostile(QStringLiteral("confirmation"), 200000),
            hostile(QStringLiteral("confirmation"), 200000), QStringLiteral("Confirm"),
            QStringLiteral("remote_quit_process"), hostile(QStringLiteral("host")), 77));
      },
  };
  int shown = 0;
  for (const auto &request : requests) {
    request();
    h.settle();
    ConfirmationDialog *dialog = h.window->confirmationDialog();
    if (dialog->isVisible()) {
      ++shown;
      walk.visit(dialog);
    } else {
      ADD_FAILURE() << "no confirmation after: " << h.monitor->lastAction().left(200).toStdString();
    }
    h.monitor->cancelPendingConfirmation();
    h.settle();
  }

  h.expectClean(walk);
  EXPECT_EQ(shown, int(std::size(requests)));
  for (const char *kind : {"ssh-user", "key-status", "never-quit", "process", "file",
                           "remote-process", "confirmation"})
    EXPECT_TRUE(walk.seen.contains(QString::fromLatin1(kind))) << kind << " was shown nowhere";
}

} // namespace
