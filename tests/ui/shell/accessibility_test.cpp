// The window as a screen reader and a keyboard user meet it: walked through
// QAccessible from the window down on every route, the settings sheet on
// every tab, the wizard and a confirmation, every shown control has a name
// and the role that fits it, names and descriptions are plain text, the
// gauges tell their value, and Tab reaches every control that can be pressed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "app/menu_bar_panel.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/window_harness.h"
#include "ui/kit/confirmation_dialog.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/kit_widgets.h"
#include "ui/overview/gauge_card.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "ui/shell/page_header.h"
#include "ui/shell/sheet_host.h"
#include "ui/shell/sidebar.h"
#include "ui/workspaces/workspace_frame.h"

namespace {

constexpr double kNow = 800000000.0;

SystemSnapshot sample() {
  SystemSnapshot s;
  s.cpuPercent = 8.2;
  s.memory = MemorySnapshot(16, 9.8, 4, 2, 1, 61.4);
  s.disk = DiskSnapshot(500, 120);
  s.sampledAt = kNow;
  s.pressureText = QStringLiteral("The system has 4.0 GB of memory available.");
  s.topProcesses = {ProcessSample(10, 40, 3, 2400, QStringLiteral("/opt/app/Heavy"), {}),
                    ProcessSample(11, 5, 1, 300, QStringLiteral("/usr/bin/tests_model"), {})};
  s.appImpacts = {AppImpact(QStringLiteral("Heavy"), 1, 40, 2400, 10, 0)};
  return s;
}

RemoteHealth reachableMac() {
  RemoteHealth h;
  h.id = QStringLiteral("peer-studio");
  h.hostName = QStringLiteral("studio");
  h.address = QStringLiteral("100.64.0.7");
  h.online = true;
  h.status = RemoteHealth::Status::reachable;
  h.cpuPercent = 12.5;
  h.memoryPercent = 41.5;
  h.topProcesses = {RemoteProcess(501, 31.0, 812.4, QStringLiteral("/opt/tools/builder"))};
  h.appImpacts = {RemoteAppImpact(QStringLiteral("Builder"), 1, 31.0, 812, 501, 0)};
  h.recommendation = QStringLiteral("Builder is the heaviest app group on this Mac.");
  h.summary = QStringLiteral("Reachable with a healthy load.");
  h.setupHint = QStringLiteral("SSH over Tailscale works for this Mac.");
  h.sampledAt = kNow;
  return h;
}

// A store with something on every card, so every control is shown.
void fill(SystemMonitor &m) {
  const SystemSnapshot snapshot = sample();
  m.assignLatestProcesses(snapshot.topProcesses);
  m.assignSnapshot(snapshot);
  m.assignRecommendations({Recommendation(
      QStringLiteral("Heavy is using 2.3 GB"), QStringLiteral("Select it to review."),
      Recommendation::Severity::caution, 10, QStringLiteral("heavy_process"))});
  m.assignSelectedPID(10);
  m.assignRemoteHealth({reachableMac()});
  m.assignTailDevices(
      {TailDevice(QStringLiteral("studio"), QStringLiteral("studio"), QStringLiteral("studio.tail"),
                  true, {QStringLiteral("100.64.0.7")}, QStringLiteral("macOS"), true, true,
                  QStringLiteral("100.64.0.7:41641"), QString())});
  m.assignTailscaleHealthIssues({QStringLiteral("Key expiry is near.")});
  m.assignRemoteHistory({RemoteHistoryPoint(QUuid::createUuid(), QStringLiteral("studio"),
                                            kNow - 60, 10, 40, QStringLiteral("Reachable")),
                         RemoteHistoryPoint(QUuid::createUuid(), QStringLiteral("studio"), kNow, 12,
                                            42, QStringLiteral("Reachable"))});
  m.assignAiActions(
      {AIActionSuggestion(QStringLiteral("select_top"), QStringLiteral("Select the top process"),
                          QStringLiteral("It is the busiest."), QStringLiteral("low"))});
  m.assignAiRuleDrafts(
      {AIRuleDraft(QStringLiteral("Select the top app"), QStringLiteral("CPU is high"),
                   QStringLiteral("select it"), QStringLiteral("low"), false)});
  m.assignAiTrustRecords({{"select_top", AITrustRecord("select_top", 1, 1, 0, kNow)}});
  m.assignAiChatMessages(
      {AIChatMessage(QUuid::createUuid(), QStringLiteral("You"), QStringLiteral("Why slow?"), kNow),
       AIChatMessage(QUuid::createUuid(), QStringLiteral("Tarnwick"),
                     QStringLiteral("Heavy is busy.\n\nQuit it from the Processes page."), kNow)});
  m.assignAiInsight(QStringLiteral("Memory is tight.\nHeavy holds most of it."));
  m.assignStorageOptimizationSuggestions({StorageOptimizationSuggestion(
      QStringLiteral("setup.dmg"), QStringLiteral("~/Downloads"), QStringLiteral("/h/setup.dmg"),
      1610612736, QStringLiteral("Review for removal"), QStringLiteral("Old installer."))});
  m.recordActivity(QStringLiteral("Action"), QStringLiteral("Monitoring started."));
}

bool interactive(QAccessible::Role role) {
  switch (role) {
  case QAccessible::Button:
  case QAccessible::CheckBox:
  case QAccessible::RadioButton:
  case QAccessible::ComboBox:
  case QAccessible::EditableText:
  case QAccessible::Slider:
  case QAccessible::SpinBox:
  case QAccessible::PageTab:
  case QAccessible::ButtonMenu:
  case QAccessible::ButtonDropDown:
  case QAccessible::Link:
  case QAccessible::ListItem:
  case QAccessible::Table:
    return true;
  default:
    return false;
  }
}

QString describe(QAccessibleInterface *iface) {
  const QObject *object = iface->object();
  return QStringLiteral("%1 role %2 \"%3\"")
      .arg(object ? QString::fromLatin1(object->metaObject()->className()) + u' ' +
                        object->objectName()
                  : QStringLiteral("<child>"))
      .arg(int(iface->role()))
      .arg(iface->text(QAccessible::Name));
}

// A tag or an entity: what a screen reader would read out letter by letter
// where the text was meant.
bool holdsMarkup(const QString &text) {
  static const QRegularExpression markup(
      QStringLiteral(R"(<\s*/?\s*[A-Za-z!?][^<>]*>|&(?:[A-Za-z]+|#[0-9]+|#[xX][0-9A-Fa-f]+);)"));
  return markup.match(text).hasMatch();
}

// Every shown element, depth first; hidden subtrees are left out as a screen
// reader leaves them out.
void walk(QAccessibleInterface *iface, const std::function<void(QAccessibleInterface *)> &visit) {
  if (!iface || !iface->isValid() || iface->state().invisible) return;
  visit(iface);
  for (int i = 0; i < iface->childCount(); ++i)
    walk(iface->child(i), visit);
}

// What a screen reader could not use in `window`: a shown control without a
// name, shown yet without a place, a toggle that is not told as one, a bar
// or gauge without a value, a name or description that holds markup.
QStringList screenReaderProblems(QWidget *window) {
  QStringList problems;
  walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *iface) {
    const QAccessible::Role role = iface->role();
    for (const auto &[which, what] : {std::pair{QAccessible::Name, "name"},
                                      std::pair{QAccessible::Description, "description"}}) {
      const QString text = iface->text(which);
      if (holdsMarkup(text))
        problems << QStringLiteral("markup in the %1 \"%2\": ").arg(what, text) + describe(iface);
    }
    const bool named = !iface->text(QAccessible::Name).trimmed().isEmpty();
    // A name is read as one line: a break inside it is read as a pause, or
    // by some readers as a new element.
    if (iface->text(QAccessible::Name)
            .contains(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"))))
      problems << QStringLiteral("a name of several lines: ") + describe(iface);
    if (interactive(role)) {
      if (!named) problems << QStringLiteral("no name: ") + describe(iface);
      if (iface->rect().isEmpty())
        problems << QStringLiteral("shown but empty: ") + describe(iface);
    }
    if (role == QAccessible::ProgressBar || role == QAccessible::Slider) {
      QAccessibleValueInterface *value = iface->valueInterface();
      if (!named) problems << QStringLiteral("no name: ") + describe(iface);
      if (!value || !value->currentValue().isValid())
        problems << QStringLiteral("no value: ") + describe(iface);
    }
    // What draws a figure as a bar or a ring is told as a bar, so the value
    // above is asked of it.
    const QObject *object = iface->object();
    const bool drawsAFigure =
        object && (object->inherits("QProgressBar") || object->inherits("AppMemoryBar") ||
                   object->objectName() == QLatin1String("gauge.ring"));
    if (drawsAFigure && role != QAccessible::ProgressBar)
      problems << QStringLiteral("a bar not told as one: ") + describe(iface);
    const auto *button = qobject_cast<const QAbstractButton *>(object);
    if (button && button->isCheckable()) {
      const QAccessible::State state = iface->state();
      const bool told = role == QAccessible::PageTab ? state.selected : state.checked;
      // The roles a screen reader reads with their state: a plain button
      // that happens to stay down is read as a push button only.
      const bool toggle = role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
                          role == QAccessible::PageTab;
      if (!toggle || told != button->isChecked())
        problems << QStringLiteral("not told as a toggle: ") + describe(iface);
      // One of an exclusive group (a segmented picker) is one exclusive
      // choice: a radio button or a page tab, in a named group of them.
      const QButtonGroup *group = button->group();
      if (group && group->exclusive() && group->buttons().size() > 1) {
        QAccessibleInterface *holder = iface->parent();
        const bool grouped = holder &&
                             (holder->role() == QAccessible::Grouping ||
                              holder->role() == QAccessible::PageTabList) &&
                             !holder->text(QAccessible::Name).trimmed().isEmpty();
        if (role == QAccessible::CheckBox || !grouped)
          problems << QStringLiteral("not one choice of a named group: ") + describe(iface);
      }
    }
  });
  return problems;
}

struct TabWalk {
  QList<QWidget *> stops;
  QStringList problems;
};

// Tab pressed from the window's first control once round the window.
TabWalk walkTab(QWidget *window) {
  TabWalk walked;
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) {
    walked.problems << QStringLiteral("the window never became active");
    return walked;
  }
  window->setFocus(Qt::TabFocusReason);
  QWidget *current = window;
  for (int i = 0; i < 1000; ++i) {
    QTest::keyClick(current, Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    if (!next) break;
    if (next == current) {
      walked.problems << QStringLiteral("Tab stays in ") + next->objectName();
      break;
    }
    if (walked.stops.contains(next)) break;
    walked.stops << next;
    current = next;
  }
  return walked;
}

// The shown, enabled controls a person can press, type into or move, which
// Tab did not reach.
QStringList keyboardProblems(QWidget *window) {
  const TabWalk walked = walkTab(window);
  QStringList problems = walked.problems;
  // A stop a screen reader cannot name is a Tab press that says nothing.
  for (QWidget *stop : walked.stops) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
    if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
      problems << QStringLiteral("Tab stops at the nameless %1 %2")
                      .arg(QString::fromLatin1(stop->metaObject()->className()),
                           stop->objectName());
  }
  for (QWidget *widget : window->findChildren<QWidget *>()) {
    if (widget->window() != window || !widget->isVisible() || !widget->isEnabled()) continue;
    const bool control =
        qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
        qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QAbstractItemView *>(widget);
    if (!control || qobject_cast<QScrollBar *>(widget)) continue;
    // A view's own parts (its corner button) are reached through the view.
    if (qobject_cast<QAbstractItemView *>(widget->parentWidget())) continue;
    // Tab stops at the chosen one of a group; the arrow keys choose the rest.
    const auto *button = qobject_cast<QAbstractButton *>(widget);
    const QButtonGroup *group = button ? button->group() : nullptr;
    const QList<QAbstractButton *> members = group ? group->buttons() : QList<QAbstractButton *>();
    const bool groupReached = group && group->exclusive() &&
                              std::any_of(members.begin(), members.end(),
                                          [&](QWidget *m) { return walked.stops.contains(m); });
    if (!walked.stops.contains(widget) && !groupReached)
      problems << QStringLiteral("Tab never reaches %1 %2 \"%3\"")
                      .arg(QString::fromLatin1(widget->metaObject()->className()),
                           widget->objectName(), button ? button->text() : QString());
  }
  return problems;
}

// The window's parts in the order Tab should meet them.
int region(MainWindow *window, QWidget *widget) {
  const QWidget *parts[] = {window->sidebar(), window->detailPane()->header(),
                            window->detailPane()->currentPageArea(),
                            window->detailPane()->targetBar()};
  for (int i = 0; i < 4; ++i)
    if (parts[i]->isAncestorOf(widget)) return i;
  return -1;
}

struct Harness : WindowHarness {
  Harness() : WindowHarness(kNow) {
    window->resize(1440, 900);
    fill(*monitor);
    QCoreApplication::processEvents();
  }
};

TEST(Accessibility, EveryRouteNamesItsControlsAndTabReachesThemInOrder) {
  Harness h;
  for (AppRoute route : allAppRoutes) {
    SCOPED_TRACE(rawValue(route).toStdString());
    h.monitor->assignSelectedRoute(route);
    QCoreApplication::processEvents();
    EXPECT_EQ(screenReaderProblems(h.window.get()).join('\n').toStdString(), "");
    EXPECT_EQ(keyboardProblems(h.window.get()).join('\n').toStdString(), "");

    // The sidebar, the header, the page, then the bar under it.
    QStringList order;
    int last = 0;
    for (QWidget *stop : walkTab(h.window.get()).stops) {
      const int part = region(h.window.get(), stop);
      if (part < last)
        order << QStringLiteral("%1 after the part that follows it").arg(stop->objectName());
      last = std::max(last, part);
    }
    EXPECT_EQ(order.join('\n').toStdString(), "");
  }
}

// The gauges are progress bars named by their titles, with their figure as
// the value; the routes are page tabs, the shown page's selected.
TEST(Accessibility, GaugesTellTheirValueAndTheRoutesTheCurrentPage) {
  Harness h;
  h.monitor->assignSelectedRoute(AppRoute::overview);
  QCoreApplication::processEvents();
  for (const char *name :
       {"overview.gauges.cpu", "overview.gauges.memory", "overview.gauges.free"}) {
    SCOPED_TRACE(name);
    auto *card = h.find<GaugeCard>(QString::fromLatin1(name));
    ASSERT_NE(card, nullptr);
    QAccessibleInterface *ring =
        QAccessible::queryAccessibleInterface(card->findChild<QWidget *>("gauge.ring"));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->role(), QAccessible::ProgressBar);
    EXPECT_EQ(ring->text(QAccessible::Name).toStdString(),
              card->findChild<QLabel *>("gauge.title")->text().toStdString());
    ASSERT_NE(ring->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(ring->valueInterface()->currentValue().toDouble(), card->drawnValue());
    EXPECT_DOUBLE_EQ(ring->valueInterface()->maximumValue().toDouble(), 100);
  }

  for (AppRoute shown : {AppRoute::overview, AppRoute::aiAdvisor, AppRoute::history}) {
    h.monitor->assignSelectedRoute(shown);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(h.window->sidebar());
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_FALSE(list->text(QAccessible::Name).isEmpty());
    for (AppRoute route : {AppRoute::overview, AppRoute::load, AppRoute::optimize,
                           AppRoute::remoteMacs, AppRoute::history, AppRoute::settings}) {
      QAccessibleInterface *row =
          QAccessible::queryAccessibleInterface(h.window->sidebar()->row(route));
      EXPECT_EQ(row->role(), QAccessible::PageTab);
      const bool current =
          route == shown || (route == AppRoute::optimize && shown == AppRoute::aiAdvisor);
      EXPECT_EQ(row->state().selected, current) << rawValue(route).toStdString();
    }
  }
}

// The sheet on every tab (its tabs told as page tabs), the wizard and each
// kind of confirmation: named controls, and Tab reaches each of them.
TEST(Accessibility, SheetsWizardAndConfirmationAreNamedAndReachable) {
  Harness h;
  h.monitor->assignSelectedRoute(AppRoute::settings);
  for (const char *tab : {"AI", "Local", "Remote", "Automation", "Safety"}) {
    SCOPED_TRACE(tab);
    h.monitor->assignSettingsTab(QString::fromLatin1(tab));
    h.monitor->assignShowSettings(true);
    QCoreApplication::processEvents();
    SheetHost *sheet = h.window->settingsSheet();
    ASSERT_TRUE(sheet->isVisible());
    QAccessibleInterface *segment =
        QAccessible::queryAccessibleInterface(sheet->findChild<QWidget *>(
            QStringLiteral("settings.tab.") + QString::fromLatin1(tab).toLower()));
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->role(), QAccessible::PageTab);
    EXPECT_TRUE(segment->state().selected);
    EXPECT_EQ(screenReaderProblems(sheet).join('\n').toStdString(), "");
    EXPECT_EQ(keyboardProblems(sheet).join('\n').toStdString(), "");
  }
  h.monitor->assignShowSettings(false);

  h.monitor->assignShowSetupWizard(true);
  QCoreApplication::processEvents();
  SheetHost *wizard = h.window->setupWizardSheet();
  ASSERT_TRUE(wizard->isVisible());
  EXPECT_EQ(screenReaderProblems(wizard).join('\n').toStdString(), "");
  EXPECT_EQ(keyboardProblems(wizard).join('\n').toStdString(), "");
  h.monitor->assignShowSetupWizard(false);
  QCoreApplication::processEvents();

  // Each kind of confirmation a page can raise.
  const RemoteHealth mac = reachableMac();
  h.monitor->updateRemoteProfile(mac.hostName, std::nullopt, std::nullopt, std::nullopt, true);
  const std::pair<const char *, std::function<void()>> confirmations[] = {
      {"purge", [&] { h.monitor->requestPurgeCaches(); }},
      {"quit process", [&] { h.monitor->requestQuitSelectedProcess(); }},
      {"quit app group", [&] { h.monitor->requestQuitSelectedAppGroup(); }},
      {"remote purge", [&] { h.monitor->requestRemotePurge(mac); }},
      {"remote quit", [&] { h.monitor->requestRemoteProcessQuit(mac.topProcesses.first(), mac); }},
  };
  for (const auto &[what, raise] : confirmations) {
    SCOPED_TRACE(what);
    raise();
    QCoreApplication::processEvents();
    ConfirmationDialog *dialog = h.window->confirmationDialog();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(screenReaderProblems(dialog).join('\n').toStdString(), "");
    EXPECT_EQ(keyboardProblems(dialog).join('\n').toStdString(), "");
    dialog->reject();
    QCoreApplication::processEvents();
  }
}

// The focus as a keyboard user and a screen reader meet it after a key:
// on `expected`, shown, with its ring and a place on the screen.
std::string focusProblems(QWidget *expected) {
  QWidget *focus = QApplication::focusWidget();
  if (!focus) return "no focus";
  QStringList problems;
  if (focus != expected)
    problems << QStringLiteral("the focus is on %1, not %2")
                    .arg(focus->objectName() + u' ' + focus->property("text").toString(),
                         expected->objectName() + u' ' + expected->property("text").toString());
  if (!focus->isVisible()) problems << QStringLiteral("the focus is hidden");
  if (!showsFocusRing(focus)) problems << QStringLiteral("no ring shows");
  QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(focus);
  if (!iface || !iface->state().focused || iface->rect().isEmpty())
    problems << QStringLiteral("a screen reader finds no place for the focus");
  return problems.join(u'\n').toStdString();
}

// Tab pressed from `from` until the focus is on `target`.
bool tabTo(QWidget *from, QWidget *target) {
  from->setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < 200 && QApplication::focusWidget() != target; ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  return QApplication::focusWidget() == target;
}

// Return and Space open the focused sidebar row's page; the arrow keys move
// the choice of each segmented picker with the focus, and its ring, on the
// chosen segment of the picker in view, also where the choice switched the
// page the picker stood on, and where the store refused it.
TEST(Accessibility, TheKeysChooseRowsAndSegmentsWithTheFocusInView) {
  Harness h;
  h.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
  Sidebar *sidebar = h.window->sidebar();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    for (const AppRoute row : {AppRoute::history, AppRoute::load, AppRoute::overview}) {
      SCOPED_TRACE(
          (QKeySequence(key).toString() + QStringLiteral(" on ") + rawValue(row)).toStdString());
      sidebar->row(row)->setFocus(Qt::TabFocusReason);
      QTest::keyClick(sidebar->row(row), key);
      EXPECT_EQ(h.monitor->selectedRoute(), row);
    }
  }

  // The Optimize Workspace picker: each workflow page shows its own.
  DetailPane *pane = h.window->detailPane();
  const auto shownPicker = [&] {
    return pane->currentPageArea()->findChild<SegmentedPicker *>("optimize.workspace");
  };
  const auto chosen = [](SegmentedPicker *picker) -> QWidget * {
    return picker ? picker->segment(picker->currentIndex()) : nullptr;
  };
  h.monitor->assignSelectedRoute(AppRoute::optimizationSuggestions);
  QCoreApplication::processEvents();
  ASSERT_TRUE(tabTo(sidebar->row(AppRoute::optimize), chosen(shownPicker())));
  const std::pair<Qt::Key, AppRoute> workflowSteps[] = {
      {Qt::Key_Right, AppRoute::optimize}, {Qt::Key_Right, AppRoute::aiAdvisor},
      {Qt::Key_Right, AppRoute::chat},     {Qt::Key_Right, AppRoute::chat},
      {Qt::Key_Left, AppRoute::aiAdvisor}, {Qt::Key_Up, AppRoute::optimize},
  };
  for (const auto &[key, route] : workflowSteps) {
    SCOPED_TRACE(
        (QKeySequence(key).toString() + QStringLiteral(" to ") + rawValue(route)).toStdString());
    QTest::keyClick(QApplication::focusWidget(), key);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.monitor->selectedRoute(), route);
    EXPECT_EQ(focusProblems(chosen(shownPicker())), "");
  }

  // A picker that stays in place: the Autonomy picker follows the store,
  // which refuses any mode but Apprentice while the emergency stop holds.
  h.monitor->assignSelectedRoute(AppRoute::aiAdvisor);
  QCoreApplication::processEvents();
  auto *autonomy = h.find<SegmentedPicker>(QStringLiteral("ai.autonomy"));
  ASSERT_NE(autonomy, nullptr);
  ASSERT_TRUE(tabTo(chosen(shownPicker()), chosen(autonomy)));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(h.monitor->aiAutonomyMode(), AIAutonomyMode::trusted);
  EXPECT_EQ(focusProblems(autonomy->segment(1)), "");
  h.monitor->engageEmergencyStop();
  QCoreApplication::processEvents();
  ASSERT_EQ(h.monitor->aiAutonomyMode(), AIAutonomyMode::apprentice);
  autonomy->segment(0)->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(h.monitor->aiAutonomyMode(), AIAutonomyMode::apprentice);
  EXPECT_EQ(focusProblems(autonomy->segment(0)), "");

  // The settings sheet's tabs, in a window of their own.
  h.monitor->assignSettingsTab(QStringLiteral("AI"));
  h.monitor->assignShowSettings(true);
  QCoreApplication::processEvents();
  SheetHost *sheet = h.window->settingsSheet();
  sheet->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
  auto *tabs = sheet->findChild<SegmentedPicker *>(QStringLiteral("settings.tabs"));
  ASSERT_NE(tabs, nullptr);
  ASSERT_TRUE(tabTo(sheet->findChild<QWidget *>(QStringLiteral("sheet.done")), chosen(tabs)));
  for (const auto &[key, tag] :
       {std::pair{Qt::Key_Right, "Local"}, std::pair{Qt::Key_Right, "Remote"},
        std::pair{Qt::Key_Left, "Local"}}) {
    SCOPED_TRACE(tag);
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(h.monitor->settingsTab().toStdString(), tag);
    EXPECT_EQ(focusProblems(chosen(tabs)), "");
  }
}

// The remote tiles' figures are read as the figures themselves: the whole
// value as a plain description (the tile may cut what it shows).
TEST(Accessibility, RemoteTilesTellTheirValuesAsPlainText) {
  Harness h;
  h.monitor->assignSelectedRoute(AppRoute::remoteMacs);
  QCoreApplication::processEvents();
  for (const char *name : {"remote.reachable", "remote.known-peers", "remote.highest-memory"}) {
    SCOPED_TRACE(name);
    auto *tile = h.find<QWidget>(QString::fromLatin1(name));
    ASSERT_NE(tile, nullptr);
    auto *value = tile->findChild<QLabel *>(QStringLiteral("summary.value"));
    ASSERT_NE(value, nullptr);
    const QString full = value->property("fullText").toString();
    ASSERT_FALSE(full.isEmpty());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(value);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Description).toStdString(), full.toStdString());
    EXPECT_FALSE(holdsMarkup(iface->text(QAccessible::Name)));
  }
}

// The tray's panel as it opens beside the icon: a screen reader finds it
// among the application's windows, named as its title reads, with every
// command named and reached by Tab, its load bars named, with their value,
// and every name one line, even where the panel shows a text on two.
TEST(Accessibility, TheTrayPanelNamesItsBarsAndControls) {
  Harness h;
  MenuBarPanel panel(*h.monitor, {[] {}, [] {}, [] {}});
  panel.popUp(QRect(1380, 3, 22, 22), QRect(0, 28, 1440, 872));
  // Shown, the panel starts the store's sampling, whose passes would replace
  // the published state mid-test: the loop ends, its pass lands, and the
  // state goes in again.
  h.monitor->stop();
  h.monitor->waitForBackgroundWork();
  QCoreApplication::processEvents();
  fill(*h.monitor);
  h.monitor->assignSessionInsights({SessionInsight(
      QStringLiteral("Recurring Top App"), QStringLiteral("Heavy"),
      QStringLiteral("the busiest app group in 12 of the last 14 passes, most of them while "
                     "building"))});
  h.monitor->recordActivity(
      QStringLiteral("Action"),
      QStringLiteral("Asked the Heavy app group to quit its 4 processes after "
                     "memory pressure stayed above the warning threshold."));
  QCoreApplication::processEvents();
  QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
  ASSERT_NE(application, nullptr);
  QAccessibleInterface *open = nullptr;
  QStringList windows;
  for (int i = 0; i < application->childCount(); ++i) {
    QAccessibleInterface *child = application->child(i);
    if (!child) continue;
    windows << describe(child);
    if (child->object() == &panel) open = child;
  }
  ASSERT_NE(open, nullptr) << "the application's windows: "
                           << windows.join(QStringLiteral("; ")).toStdString();
  EXPECT_FALSE(open->state().invisible);
  EXPECT_EQ(open->text(QAccessible::Name).toStdString(), "Tarnwick Vannic");
  EXPECT_EQ(screenReaderProblems(&panel).join('\n').toStdString(), "");
  EXPECT_EQ(keyboardProblems(&panel).join('\n').toStdString(), "");
  QStringList broken;
  walk(QAccessible::queryAccessibleInterface(&panel), [&](QAccessibleInterface *iface) {
    const QString name = iface->text(QAccessible::Name);
    if (name.contains(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]"))))
      broken << describe(iface);
  });
  EXPECT_EQ(broken.join('\n').toStdString(), "") << "names read as one line";
  EXPECT_EQ(QAccessible::queryAccessibleInterface(panel.findChild<QWidget *>("menuBar.latest.text"))
                ->text(QAccessible::Name)
                .toStdString(),
            "Asked the Heavy app group to quit its 4 processes after memory pressure stayed above "
            "the warning threshold.")
      << "the whole newest event, as the panel cuts it nowhere for a screen reader";
  QAccessibleInterface *cpu =
      QAccessible::queryAccessibleInterface(panel.findChild<QWidget *>("menuBar.cpuBar"));
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->text(QAccessible::Name).toStdString(), "CPU");
  QAccessibleValueInterface *value = cpu->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_NEAR(value->currentValue().toDouble() * 100 / value->maximumValue().toDouble(), 8.2, 0.1);
}

} // namespace
