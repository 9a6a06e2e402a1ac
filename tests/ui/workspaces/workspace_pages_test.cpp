#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>

#include "monitor/monitor_doubles.h"
#include "monitor/recommendations.h"
#include "monitor/system_monitor.h"
#include "platform/linux_process_launcher.h"
#include "sampling/ps_output_parser.h"
#include "support/layout_checks.h"
#include "support/system_palettes.h"
#include "support/window_harness.h"
#include "ui/kit/card_summary.h"
#include "ui/kit/confirmation_dialog.h"
#include "ui/kit/kit_widgets.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "ui/workspaces/process_table_model.h"
#include "ui/workspaces/processes_page.h"
#include "ui/workspaces/suggestions_page.h"
#include "ui/workspaces/workspace_frame.h"

namespace {

constexpr double kNow = 800000000.0;

ProcessSample process(std::int64_t pid, double cpu, double memoryPercent, double rssMB,
                      const QString &command) {
  return ProcessSample(pid, cpu, memoryPercent, rssMB, command, {});
}

// `sample` as a later pass measures it, at `cpu` percent.
ProcessSample atCpu(ProcessSample sample, double cpu) {
  sample.cpu = cpu;
  return sample;
}

// Two processes, and the same two in the next pass, where the second has
// overtaken the first.
struct Overtaking {
  ProcessSample alpha = process(501, 60, 1, 100, "/opt/alpha/alpha");
  ProcessSample bravo = process(502, 40, 1, 100, "/opt/bravo/bravo");
  ProcessSample calmer = atCpu(alpha, 30);
  ProcessSample busier = atCpu(bravo, 70);
};

SystemSnapshot snapshotOf(const QList<ProcessSample> &processes) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = 30;
  snapshot.memory = MemorySnapshot(16, 9.8, 4, 2, 1, 40);
  snapshot.disk = DiskSnapshot(500, 120);
  snapshot.topProcesses = processes;
  snapshot.sampledAt = kNow;
  return snapshot;
}

// Routes /bin/kill to the real launcher so a confirmed quit really signals
// the child; everything else (ps, the tailnet client) answers from script.
class KillingLauncher final : public ProcessLauncher {
public:
  explicit KillingLauncher(std::shared_ptr<ScriptedProcessLauncher> scripted)
      : scripted_(std::move(scripted)) {}
  LaunchResult run(const QString &executable, const QStringList &arguments,
                   double deadlineSeconds) override {
    if (executable == QStringLiteral("/bin/kill"))
      return real_.run(executable, arguments, deadlineSeconds);
    return scripted_->run(executable, arguments, deadlineSeconds);
  }

private:
  std::shared_ptr<ScriptedProcessLauncher> scripted_;
  LinuxProcessLauncher real_;
};

// The row buttons as the table's viewport draws them at construction.
struct DrawnRowButtons {
  explicit DrawnRowButtons(QTableView *table)
      : table(table), shown(table->viewport()->grab().toImage()) {}
  QImage operator()(int row, ProcessRowDelegate::Button which) const {
    const QRect cell = table->visualRect(table->model()->index(row, ProcessTableModel::action));
    return shown.copy(ProcessRowDelegate::buttonRect(cell, which));
  }
  QTableView *table;
  QImage shown;
};

// The real window on a store fed by recorded sources, shown offscreen.
struct Harness : WindowHarness {
  explicit Harness(bool realKill = false)
      : WindowHarness(kNow, [realKill](MonitorDoubles &doubles, MonitorServices &services) {
          if (realKill) services.launcher = std::make_shared<KillingLauncher>(doubles.launcher);
        }) {
    QCoreApplication::processEvents();
  }
  void publish(const QList<ProcessSample> &processes) {
    monitor->assignLatestProcesses(processes);
    monitor->assignSnapshot(snapshotOf(processes));
  }
  ProcessesPage *processesPage() {
    monitor->assignSelectedRoute(AppRoute::load);
    return qobject_cast<ProcessesPage *>(window->detailPane()->workspacePage(AppRoute::load));
  }
  QStringList tablePids(QTableView *table) const {
    QStringList pids;
    for (int row = 0; row < table->model()->rowCount(); ++row)
      pids << table->model()->index(row, ProcessTableModel::pid).data().toString();
    return pids;
  }
  // Publishes `processes` and returns the Processes page's table drawn with them.
  QTableView *showProcesses(const QList<ProcessSample> &processes) {
    publish(processes);
    QTableView *table = processesPage()->table();
    QCoreApplication::processEvents();
    return table;
  }
  static QPoint rowButton(QTableView *table, int row, ProcessRowDelegate::Button button) {
    const QRect cell = table->visualRect(table->model()->index(row, ProcessTableModel::action));
    return ProcessRowDelegate::buttonRect(cell, button).center();
  }
  void clickRowButton(QTableView *table, int row, ProcessRowDelegate::Button button) {
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowButton(table, row, button));
  }
};

TEST(ProcessFilter, TrimsLowerCasesAndMatchesNameCommandOrPid) {
  const QList<ProcessSample> all{process(1234, 1, 1, 10, "/Applications/Safari"),
                                 process(77, 2, 1, 10, "/usr/bin/mdworker"),
                                 process(5230, 0, 0, 1, "/opt/tool23/run")};
  const struct {
    const char *filter;
    QList<std::int64_t> pids;
  } cases[] = {
      {"   ", {77, 1234, 5230}}, {"SAFARI", {1234}},      {"  safari \n", {1234}},
      {"23", {1234, 5230}}, // a run of digits in a pid, or in the command
      {"usr/bin", {77}},         {"nothing-matches", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.filter);
    QList<std::int64_t> pids;
    for (const ProcessSample &p : visibleProcesses(all, QString::fromUtf8(c.filter)))
      pids << p.pid;
    EXPECT_EQ(pids, c.pids);
  }
}

TEST(ProcessTable, ImpactCellsAndEqualScoresKeepSampleOrder) {
  const QLocale c(QLocale::C);
  const ProcessSample big = process(9, 0, 5, 20000, "/usr/bin/big");
  EXPECT_EQ(ProcessTableModel::cellText(big, ProcessTableModel::impact, c), "60");
  EXPECT_EQ(ProcessTableModel::cellText(big, ProcessTableModel::memory, c), "19.53 GB");
  EXPECT_EQ(ProcessTableModel::cellText(big, ProcessTableModel::cpu, c), "0.0%");
  EXPECT_EQ(ProcessTableModel::cellText(big, ProcessTableModel::memPercent, c), "5.0%");

  const QList<ProcessSample> tied{process(3, 10, 0, 0, "/a"), process(1, 10, 0, 0, "/b"),
                                  process(2, 20, 0, 0, "/c"), process(4, 10, 0, 0, "/d")};
  QList<std::int64_t> pids;
  for (const ProcessSample &p : visibleProcesses(tied, {}))
    pids << p.pid;
  EXPECT_EQ(pids, (QList<std::int64_t>{2, 3, 1, 4}));
}

TEST(ProcessesPage, NeverQuitGroupShowsProtectedWithQuitRefusedAndReviewWorking) {
  Harness h;
  const ProcessSample guarded = process(501, 50, 2, 300, "/opt/guarded/guardian");
  const ProcessSample free = process(502, 10, 1, 100, "/opt/free/runner");
  h.monitor->assignProtectedAppNames({guarded.appGroupName()});
  h.publish({guarded, free});
  ProcessesPage *page = h.processesPage();
  ASSERT_NE(page, nullptr);
  auto *table = h.find<QTableView>("processes.table");
  ASSERT_EQ(table, page->table());
  ASSERT_EQ(h.tablePids(table), (QStringList{"501", "502"}));
  EXPECT_TRUE(table->model()->index(0, 0).data(ProcessTableModel::protectedRole).toBool());
  EXPECT_FALSE(table->model()->index(1, 0).data(ProcessTableModel::protectedRole).toBool());
  EXPECT_EQ(h.text("processes.sort-status"), "Sorted by Impact ↓");
  EXPECT_TRUE(h.text("processes.count").startsWith("2 visible processes · updated "));

  h.clickRowButton(table, 0, ProcessRowDelegate::Button::quit);
  EXPECT_FALSE(h.monitor->pendingConfirmation().has_value()) << "a disabled Quit does nothing";
  EXPECT_FALSE(h.monitor->selectedAppImpactName().has_value());

  const QString lastAction = h.monitor->lastAction();
  h.clickRowButton(table, 0, ProcessRowDelegate::Button::review);
  EXPECT_EQ(h.monitor->selectedPID(), 501);
  EXPECT_EQ(h.monitor->selectedAppImpactName(), guarded.appGroupName());
  EXPECT_EQ(h.monitor->optimizeStep(),
            "2. guardian is selected for review from CPU + Memory Processes.");
  EXPECT_EQ(h.monitor->lastAction(), lastAction);
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::load);

  // The bar names the protected target and still offers Review and Clear.
  EXPECT_EQ(h.text("operation.title"), "guardian");
  EXPECT_TRUE(h.find("protected.capsule")->isVisibleTo(h.window->detailPane()->targetBar()));
  EXPECT_EQ(h.find("operation.symbol")->property("symbolName").toString(), "lock.fill");
}

// A row's Quit that cannot act looks like a disabled button, its title
// dimmed against its face, in a light and a dark palette: never like the
// row's working Review, and never red.
TEST(ProcessesPage, ARefusedQuitLooksDisabledInLightAndDarkPalettes) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    std::optional<system_palettes::Scoped> palette;
    if (dark) palette.emplace(system_palettes::dark());
    Harness h;
    // Refused by the Never Quit list alone: no built-in protection holds it.
    const ProcessSample guarded = process(501, 50, 2, 300, "/opt/guarded/guardian");
    const ProcessSample free = process(502, 10, 1, 100, "/opt/free/runner");
    h.monitor->assignProtectedAppNames({guarded.appGroupName()});
    QTableView *table = h.showProcesses({guarded, free});
    const DrawnRowButtons button(table);
    const int working = system_palettes::inkContrast(button(0, ProcessRowDelegate::Button::review));
    const QImage refused = button(0, ProcessRowDelegate::Button::quit);
    // The style greys a disabled icon less than it dims a title.
    EXPECT_LT(system_palettes::inkContrast(refused), working * 2 / 3);
    EXPECT_FALSE(layout_checks::paintsRed(refused));
    EXPECT_TRUE(layout_checks::paintsRed(button(1, ProcessRowDelegate::Button::quit)));
  }
}

TEST(ProcessesPage, SelectionScrollAndHiddenSelectionSurviveARefresh) {
  Harness h;
  QList<ProcessSample> rows;
  for (int i = 0; i < 120; ++i)
    rows << process(1000 + i, 120 - i, 0.1, 10, QStringLiteral("/opt/app%1/bin").arg(i));
  h.publish(rows);
  ProcessesPage *page = h.processesPage();
  ASSERT_NE(page, nullptr);
  QTableView *table = page->table();
  QCoreApplication::processEvents();

  table->selectRow(60);
  EXPECT_EQ(h.monitor->selectedPID(), 1060) << "selecting a row writes selectedPID";
  EXPECT_EQ(h.monitor->optimizeStep(),
            "1. Select an offender to review. No optimization has run yet.");
  table->verticalScrollBar()->setValue(900);

  // The next sample ranks the selected process first; its row follows it.
  QList<ProcessSample> next = rows;
  next[60].cpu = 500;
  int writes = 0;
  QObject::connect(h.monitor.get(), &SystemMonitor::changed, [&](SystemMonitor::Property p) {
    if (p == SystemMonitor::Property::selectedPID) ++writes;
  });
  h.publish(next);
  EXPECT_EQ(writes, 0) << "restoring the selection writes nothing";
  EXPECT_EQ(h.tablePids(table).first(), "1060");
  ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 0);
  EXPECT_EQ(table->verticalScrollBar()->value(), 900);

  // A filter that hides the selected row keeps selectedPID.
  auto *filter = h.find<QLineEdit>("processes.filter");
  QTest::keyClicks(filter, "app7");
  EXPECT_EQ(h.monitor->processFilter(), "app7");
  EXPECT_EQ(h.monitor->selectedPID(), 1060);
  EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
  EXPECT_TRUE(h.text("processes.count").startsWith("11 visible processes"));

  page->selectTopRow();
  EXPECT_EQ(h.monitor->selectedPID(), 1007);
  EXPECT_EQ(h.monitor->lastAction(),
            "Selected bin from CPU + Memory Processes. No action has run yet.");
  h.monitor->assignProcessFilter(QStringLiteral("zzz"));
  page->selectTopRow();
  EXPECT_EQ(h.monitor->lastAction(), "No process is available to select.");
  EXPECT_EQ(h.monitor->selectedPID(), 1007);
}

// A row's Review and Quit act on the process the row showed as the pointer
// came to rest on it: while the pointer is over the table, a refresh renews
// the figures in place and moves no process to another row.
TEST(ProcessesPage, ARefreshUnderARestingPointerMovesNoProcess) {
  using Button = ProcessRowDelegate::Button;
  for (const Button button : {Button::review, Button::quit}) {
    SCOPED_TRACE(button == Button::review ? "Review" : "Quit");
    Harness h;
    const ProcessSample compiler = process(14453, 98.1, 1.3, 300, "/usr/lib/gcc/cc1plus");
    const ProcessSample spinner = process(8784, 97.4, 0, 10, "/opt/spin/busy_spinner");
    const ProcessSample worker = process(23544, 31.8, 0, 10, "/opt/render/render_worker");
    QTableView *table = h.showProcesses({compiler, spinner, worker});
    ASSERT_EQ(h.tablePids(table), (QStringList{"14453", "8784", "23544"}));

    // The pointer rests on the spinner's button; the next sample ranks the
    // spinner first.
    const QPoint aim = Harness::rowButton(table, 1, button);
    QTest::mouseMove(table->viewport(), aim);
    const ProcessSample calmer = atCpu(compiler, 12);
    const ProcessSample busier = atCpu(spinner, 99.5);
    h.publish({calmer, busier, worker});
    EXPECT_EQ(h.tablePids(table), (QStringList{"14453", "8784", "23544"}));
    EXPECT_EQ(table->model()->index(1, ProcessTableModel::cpu).data().toString(), "99.5%")
        << "the figures are the new sample's";
    EXPECT_TRUE(h.text("processes.count").startsWith("3 visible processes"));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, aim);
    EXPECT_EQ(h.monitor->selectedPID(), 8784);
    if (button == Button::quit) {
      ASSERT_TRUE(h.monitor->pendingConfirmation().has_value());
      EXPECT_EQ(h.monitor->pendingConfirmation()->title, "Quit busy_spinner?");
      h.monitor->cancelPendingConfirmation();
    } else {
      EXPECT_EQ(h.monitor->optimizeStep(),
                "2. busy_spinner is selected for review from CPU + Memory Processes.");
    }

    // The keyboard walks the rows as they stand.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(h.monitor->selectedPID(), 14453);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(h.monitor->selectedPID(), 8784);

    // Select Top Row still takes the busiest process.
    h.processesPage()->selectTopRow();
    EXPECT_EQ(h.monitor->selectedPID(), 8784);

    // Once the pointer leaves the table, the ranking comes back, and the
    // selection stays with its process. (The Quit dialog held the rows; a
    // move within the table keeps them.)
    QTest::mouseMove(table->viewport(), aim + QPoint(0, 3));
    QTest::mouseMove(h.find("processes.filter"));
    EXPECT_EQ(h.tablePids(table), (QStringList{"8784", "23544", "14453"}));
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 0);
  }
}

// Under a resting pointer, a process that ended keeps its row, greyed, with
// a Quit that does nothing, and so does one whose number another program
// took; a process that joins the list waits for the pointer to leave.
TEST(ProcessesPage, AnEndedProcessKeepsItsRowUntilThePointerLeaves) {
  const ProcessSample first = process(501, 60, 1, 100, "/opt/a/alpha");
  const ProcessSample ended = process(502, 40, 1, 100, "/opt/b/bravo");
  const ProcessSample last = process(503, 20, 1, 100, "/opt/c/charlie");
  const ProcessSample newcomer = process(504, 50, 1, 100, "/opt/d/delta");
  const struct {
    const char *name;
    QList<ProcessSample> next;
  } cases[] = {
      {"ended", {first, last, newcomer}},
      {"number taken by another program",
       {first, process(502, 45, 1, 100, "/opt/e/echo"), last, newcomer}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    QTableView *table = h.showProcesses({first, ended, last});
    const QPoint aim = Harness::rowButton(table, 1, ProcessRowDelegate::Button::quit);
    QTest::mouseMove(table->viewport(), aim);
    h.publish(c.next);
    EXPECT_EQ(h.tablePids(table), (QStringList{"501", "502", "503"}));
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), "bravo");
    EXPECT_TRUE(table->model()->index(1, 0).data(ProcessTableModel::endedRole).toBool());
    EXPECT_FALSE(table->model()->index(0, 0).data(ProcessTableModel::endedRole).toBool());
    EXPECT_TRUE(h.text("processes.count").startsWith("3 visible processes · "))
        << "the count counts the rows shown";
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, aim);
    EXPECT_FALSE(h.monitor->pendingConfirmation().has_value());

    QTest::mouseMove(h.find("processes.filter"));
    EXPECT_EQ(h.tablePids(table).size(), c.next.size());
    EXPECT_TRUE(h.text("processes.count")
                    .startsWith(QString::number(c.next.size()) + " visible processes · "));
    EXPECT_EQ(h.tablePids(table).first(), "501");
    EXPECT_TRUE(h.tablePids(table).contains("504"));
    EXPECT_FALSE(table->model()->index(1, 0).data(ProcessTableModel::endedRole).toBool());
  }
}

// A greyed row acts on nothing: its Review and Quit look disabled, and no
// click on it (either button, or the row itself) changes the selection, the
// operation target or the step text, or raises a confirmation.
TEST(ProcessesPage, AGreyedRowTakesNoClick) {
  const ProcessSample first = process(501, 60, 1, 100, "/opt/a/alpha");
  const ProcessSample ended = process(502, 40, 1, 100, "/opt/b/bravo");
  const ProcessSample last = process(503, 20, 1, 100, "/opt/c/charlie");
  const struct {
    const char *name;
    std::function<QPoint(QTableView *)> at;
  } clicks[] = {
      {"Review",
       [](QTableView *t) { return Harness::rowButton(t, 1, ProcessRowDelegate::Button::review); }},
      {"Quit",
       [](QTableView *t) { return Harness::rowButton(t, 1, ProcessRowDelegate::Button::quit); }},
      {"the row's name",
       [](QTableView *t) { return t->visualRect(t->model()->index(1, 0)).center(); }},
      {"the row's PID",
       [](QTableView *t) {
         return t->visualRect(t->model()->index(1, ProcessTableModel::pid)).center();
       }},
  };
  for (const auto &c : clicks) {
    SCOPED_TRACE(c.name);
    Harness h;
    QTableView *table = h.showProcesses({first, ended, last});
    const QString step = h.monitor->optimizeStep();
    const QString lastAction = h.monitor->lastAction();
    QTest::mouseMove(table->viewport(), c.at(table));
    h.publish({first, last});
    ASSERT_TRUE(table->model()->index(1, 0).data(ProcessTableModel::endedRole).toBool());

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, c.at(table));
    EXPECT_FALSE(h.monitor->selectedPID().has_value());
    EXPECT_FALSE(h.monitor->selectedAppImpactName().has_value());
    EXPECT_EQ(h.monitor->optimizeStep(), step);
    EXPECT_EQ(h.monitor->lastAction(), lastAction);
    EXPECT_FALSE(h.monitor->pendingConfirmation().has_value());
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(h.find("operation.empty")->isVisible()) << "the bar has no target";
  }

  // Drawn: the greyed row's Review is as dim as a refused Quit, and its Quit
  // is not red; the live rows' buttons are as they were.
  Harness h;
  QTableView *table = h.showProcesses({first, ended, last});
  QTest::mouseMove(table->viewport(),
                   Harness::rowButton(table, 0, ProcessRowDelegate::Button::review));
  h.publish({first, last});
  QCoreApplication::processEvents();
  const DrawnRowButtons button(table);
  const int working = system_palettes::inkContrast(button(0, ProcessRowDelegate::Button::review));
  EXPECT_LT(system_palettes::inkContrast(button(1, ProcessRowDelegate::Button::review)),
            working * 2 / 3);
  EXPECT_FALSE(layout_checks::paintsRed(button(1, ProcessRowDelegate::Button::quit)));
  EXPECT_TRUE(layout_checks::paintsRed(button(2, ProcessRowDelegate::Button::quit)));
}

// The arrow keys pass over a greyed row; a row that was selected before its
// process ended keeps its selection (the target stays), until the keys move on.
TEST(ProcessesPage, TheArrowKeysPassOverAGreyedRow) {
  const ProcessSample first = process(501, 60, 1, 100, "/opt/a/alpha");
  const ProcessSample ended = process(502, 40, 1, 100, "/opt/b/bravo");
  const ProcessSample last = process(503, 20, 1, 100, "/opt/c/charlie");
  for (const bool endedWasSelected : {false, true}) {
    SCOPED_TRACE(endedWasSelected ? "the ended row was selected" : "the first row was selected");
    Harness h;
    QTableView *table = h.showProcesses({first, ended, last});
    table->setFocus();
    table->selectRow(endedWasSelected ? 1 : 0);
    QTest::mouseMove(table->viewport(), table->visualRect(table->model()->index(2, 0)).center());
    h.publish({first, last});
    ASSERT_TRUE(table->model()->index(1, 0).data(ProcessTableModel::endedRole).toBool());
    if (endedWasSelected) {
      EXPECT_EQ(h.monitor->selectedPID(), 502);
      ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
      EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 1);
      QTest::keyClick(table, Qt::Key_Up);
      EXPECT_EQ(h.monitor->selectedPID(), 501);
    }
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(h.monitor->selectedPID(), 503);
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(h.monitor->selectedPID(), 501);
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(h.monitor->selectedPID(), 503);
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(h.monitor->selectedPID(), 501);
    // Typing the greyed row's name does not select it.
    QTest::keyClicks(table, "bravo");
    EXPECT_EQ(h.monitor->selectedPID(), 501);
  }
}

// A confirmation raised while the rows are held (a row's Quit, or a menu
// command while the pointer rests on the table) holds them as the resting
// pointer does: the window-modal dialog takes the pointer's entry from the
// table, yet the pointer is still where it was. After the dialog closes the
// rows stay while the pointer is over the table, so a second click at the
// same spot acts on the same process; the ranking returns once it is off.
TEST(ProcessesPage, AConfirmationHoldsTheRowsWhileThePointerStaysOnTheTable) {
  const auto [alpha, bravo, calmer, busier] = Overtaking();
  const ProcessSample charlie = process(503, 20, 1, 100, "/opt/charlie/charlie");
  enum class Raise { rowQuit, quitSelectedProcess, quitSelectedAppGroup };
  const struct {
    const char *name;
    Raise raise;
    const char *title;
  } cases[] = {
      {"a row's Quit", Raise::rowQuit, "Quit bravo?"},
      {"Quit Selected Process", Raise::quitSelectedProcess, "Quit bravo?"},
      {"Quit Selected App Group", Raise::quitSelectedAppGroup, "Quit bravo?"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    QTableView *table = h.showProcesses({alpha, bravo, charlie});
    auto *dialog = h.window->findChild<ConfirmationDialog *>();
    ASSERT_NE(dialog, nullptr);
    const QPoint aim = Harness::rowButton(table, 1, ProcessRowDelegate::Button::quit);
    const auto raise = [&](Raise how) {
      if (how == Raise::rowQuit) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, aim);
      } else {
        // What the menu commands call (Ctrl+Backspace for the first), with
        // the pointer resting on the table.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          Harness::rowButton(table, 1, ProcessRowDelegate::Button::review));
        QTest::mouseMove(table->viewport(), aim);
        if (how == Raise::quitSelectedProcess)
          h.monitor->requestQuitSelectedProcess();
        else
          h.monitor->requestQuitSelectedAppGroup();
      }
    };
    QTest::mouseMove(table->viewport(), aim);
    raise(c.raise);
    ASSERT_TRUE(h.monitor->pendingConfirmation().has_value());
    EXPECT_EQ(h.monitor->pendingConfirmation()->title, c.title);
    QTRY_VERIFY(dialog->isVisible());

    // While the dialog is open, a sample swaps the first two processes.
    h.publish({calmer, busier, charlie});
    EXPECT_EQ(h.tablePids(table), (QStringList{"501", "502", "503"}));
    EXPECT_EQ(table->model()->index(1, ProcessTableModel::cpu).data().toString(), "70.0%");
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(h.monitor->pendingConfirmation().has_value());
    EXPECT_TRUE(h.monitor->lastAction().startsWith(QStringLiteral("Canceled: %1").arg(c.title)));
    QTRY_VERIFY(!dialog->isVisible());

    // Closed, with the pointer where it was: a refresh still holds the rows,
    // and a click at the same spot names the same process.
    h.publish({calmer, busier, charlie});
    EXPECT_EQ(h.tablePids(table), (QStringList{"501", "502", "503"}));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, aim);
    ASSERT_TRUE(h.monitor->pendingConfirmation().has_value());
    EXPECT_EQ(h.monitor->pendingConfirmation()->title, "Quit bravo?");
    EXPECT_EQ(h.monitor->pendingConfirmation()->pid, 502);
    QTRY_VERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog->isVisible());

    // A move within the table leaves the pointer over it: still held. Off
    // the table, the busiest-first order returns at once.
    QTest::mouseMove(table->viewport(), aim + QPoint(0, 3));
    h.publish({calmer, busier, charlie});
    EXPECT_EQ(h.tablePids(table), (QStringList{"501", "502", "503"}));
    QTest::mouseMove(h.find("processes.filter"));
    EXPECT_EQ(h.tablePids(table), (QStringList{"502", "501", "503"}));
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 0)
        << "the selection stays with its process";
  }
}

// After a confirmation the ranking returns as soon as the pointer is off the
// table: when it moves off without first crossing the table, when it leaves
// the window, and when the dialog closes with the pointer elsewhere (it went
// to the dialog's buttons). A confirmation raised with the pointer away from
// the table holds nothing.
TEST(ProcessesPage, AfterAConfirmationTheRankingReturnsOnceThePointerIsOffTheTable) {
  const auto [alpha, bravo, calmer, busier] = Overtaking();
  enum class Away { moveOffTheTable, leaveTheWindow, movedDuringTheDialog, neverOnTheTable };
  const struct {
    const char *name;
    Away away;
  } cases[] = {
      {"moved off the table", Away::moveOffTheTable},
      {"left the window", Away::leaveTheWindow},
      {"moved while the dialog was open", Away::movedDuringTheDialog},
      {"raised with the pointer away from the table", Away::neverOnTheTable},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    QTableView *table = h.showProcesses({alpha, bravo});
    auto *dialog = h.window->findChild<ConfirmationDialog *>();
    ASSERT_NE(dialog, nullptr);
    const QPoint aim = Harness::rowButton(table, 1, ProcessRowDelegate::Button::quit);
    QTest::mouseMove(table->viewport(), aim);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, aim);
    if (c.away == Away::neverOnTheTable) {
      h.monitor->cancelPendingConfirmation();
      QTRY_VERIFY(!dialog->isVisible());
      QTest::mouseMove(h.find("processes.filter"));
      h.monitor->requestQuitSelectedProcess();
    }
    ASSERT_TRUE(h.monitor->pendingConfirmation().has_value());
    QTRY_VERIFY(dialog->isVisible());
    if (c.away == Away::movedDuringTheDialog) QTest::mouseMove(h.find("processes.filter"));
    h.publish({calmer, busier});
    if (c.away == Away::neverOnTheTable) {
      EXPECT_EQ(h.tablePids(table), (QStringList{"502", "501"}));
      continue;
    }
    EXPECT_EQ(h.tablePids(table), (QStringList{"501", "502"}));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog->isVisible());
    switch (c.away) {
    case Away::moveOffTheTable:
      EXPECT_EQ(h.tablePids(table), (QStringList{"501", "502"}));
      QTest::mouseMove(h.find("processes.filter"));
      break;
    case Away::leaveTheWindow:
      EXPECT_EQ(h.tablePids(table), (QStringList{"501", "502"}));
      QCursor::setPos(h.window->frameGeometry().bottomRight() + QPoint(40, 40));
      QCoreApplication::processEvents();
      break;
    default:
      break;
    }
    EXPECT_EQ(h.tablePids(table), (QStringList{"502", "501"}));
    EXPECT_TRUE(h.text("processes.count").startsWith("2 visible processes · "));
  }
}

// A filter typed while the pointer rests over the table is the user's own
// change: its matches show at once.
TEST(ProcessesPage, AFilterTypedUnderARestingPointerAppliesAtOnce) {
  Harness h;
  QTableView *table = h.showProcesses(
      {process(501, 60, 1, 100, "/opt/a/alpha"), process(502, 40, 1, 100, "/opt/b/bravo")});
  QTest::mouseMove(table->viewport(),
                   Harness::rowButton(table, 0, ProcessRowDelegate::Button::quit));
  QTest::keyClicks(h.find<QLineEdit>("processes.filter"), "bra");
  EXPECT_EQ(h.tablePids(table), (QStringList{"502"}));
}

// With the page and the table scrolled to their ends, a filter brings its
// first matches, and the field it was typed in, into the page's view; a
// page that already shows them stays where it is.
TEST(ProcessesPage, TheFiltersFirstMatchesAreInThePagesView) {
  QList<ProcessSample> rows;
  for (int i = 0; i < 120; ++i)
    rows << process(
        1000 + i, 120 - i, 0.1, 10,
        QString::fromLatin1(i % 40 == 7 ? "/opt/render%1/bin" : "/opt/app%1/bin").arg(i));
  const struct {
    const char *filter;
    int matches;
    bool scrolled;
  } cases[] = {{"render", 3, true}, {"app1", 31, true}, {"render", 3, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.filter) + (c.scrolled ? " scrolled" : " at the top"));
    Harness h;
    h.publish(rows);
    QTableView *table = h.processesPage()->table();
    QScrollArea *page = h.window->detailPane()->routePage(AppRoute::load);
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    QScrollBar *pageScroll = page->verticalScrollBar();
    if (c.scrolled) {
      pageScroll->setValue(pageScroll->maximum());
      table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
      QCoreApplication::processEvents();
    }
    const int before = pageScroll->value();
    const auto inView = [&](QWidget *widget, QRect rect) {
      rect.moveTopLeft(widget->mapTo(page->viewport(), rect.topLeft()));
      return page->viewport()->rect().contains(rect);
    };
    ASSERT_EQ(inView(table->viewport(), table->visualRect(table->model()->index(0, 0))),
              !c.scrolled);

    auto *filter = h.find<QLineEdit>("processes.filter");
    QTest::keyClicks(filter, c.filter);
    QCoreApplication::processEvents();
    ASSERT_EQ(table->model()->rowCount(), c.matches);
    for (int row = 0; row < 3; ++row)
      EXPECT_TRUE(inView(table->viewport(), table->visualRect(table->model()->index(row, 0))))
          << "row " << row;
    EXPECT_TRUE(inView(filter, filter->rect()));
    if (!c.scrolled) {
      EXPECT_EQ(pageScroll->value(), before);
    }
  }
}

TEST(OperationTargetBar, EmptyAbsentAndClearedTargets) {
  Harness h; // before the first sample: the bar is already there
  auto *bar = h.window->detailPane()->targetBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(h.find("operation.empty")->isVisibleTo(bar));
  EXPECT_EQ(h.text("operation.empty"), "No operation target selected");
  EXPECT_TRUE(h.find("operation.choose")->isVisibleTo(bar));
  EXPECT_FALSE(h.find("operation.review")->isVisibleTo(bar));

  h.monitor->assignSelectedAppImpactName(QStringLiteral("Safari"));
  EXPECT_TRUE(h.find("operation.empty")->isVisibleTo(bar)) << "a group alone is no target";

  h.publish({process(10, 1, 1, 10, "/usr/bin/tool")});
  h.monitor->assignSelectedPID(4242);
  EXPECT_EQ(h.text("operation.title"), "PID 4242");
  EXPECT_EQ(h.find<ElidingLabel>("operation.detail")->fullText(),
            "Selected for review. Process details are not in the latest sample.");
  EXPECT_FALSE(h.find("protected.capsule")->isVisibleTo(bar));
  EXPECT_EQ(h.find("operation.symbol")->property("symbolName").toString(), "scope");

  h.monitor->assignSelectedRoute(AppRoute::optimize);
  h.find<QPushButton>("operation.clear")->click();
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::optimize);
  EXPECT_FALSE(h.monitor->selectedPID().has_value());
  EXPECT_TRUE(h.find("operation.empty")->isVisibleTo(bar));
  h.find<QPushButton>("operation.choose")->click();
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::load);
}

// Underscores sit below the baseline, where a caption-size line is cut
// first: what is painted is checked, not only the text that is kept.
TEST(CaptionLines, UnderscoresArePainted) {
  Harness h;
  h.window->resize(1440, 900);
  h.publish(
      {process(10, 40, 1, 900, "/opt/x/tests_model"), process(11, 30, 1, 800, "[rcu_preempt]")});
  h.monitor->assignSelectedPID(10);
  h.monitor->assignSelectedRoute(AppRoute::load);
  layout_checks::settleLayout();

  for (const char *name : {"operation.title", "operation.detail"}) {
    auto *line = h.find<ElidingLabel>(name);
    ASSERT_TRUE(line->text().startsWith("tests_model")) << line->text().toStdString();
    EXPECT_TRUE(layout_checks::underscorePainted(line, line->text().indexOf('_'))) << name;
  }

  // The group line that the table paints under each process name.
  auto *table = h.find<QTableView>("processes.table");
  const QImage picture = table->viewport()->grab().toImage();
  for (int row = 0; row < table->model()->rowCount(); ++row) {
    const QModelIndex cell = table->model()->index(row, ProcessTableModel::process);
    const QString group = cell.data(ProcessTableModel::groupRole).toString();
    SCOPED_TRACE(group.toStdString());
    ASSERT_TRUE(group.contains('_'));
    const QRect rect = table->visualRect(cell);
    EXPECT_TRUE(layout_checks::underscorePainted(
        picture, SystemStyle::font(SystemStyle::TextStyle::Caption), group, group.indexOf('_'),
        rect.left() + 6, rect.adjusted(0, rect.height() / 2, 0, 0)));
  }
}

TEST(OptimizeWorkspaceHeader, PickerFollowsAndWritesTheRoute) {
  Harness h;
  h.publish({process(10, 1, 1, 10, "/usr/bin/tool")});
  h.monitor->assignSelectedRoute(AppRoute::optimize);
  auto *page = h.window->detailPane()->routePage(AppRoute::optimize);
  ASSERT_NE(page, nullptr);
  auto *picker = page->findChild<SegmentedPicker *>("optimize.workspace");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->currentIndex(), 1);
  EXPECT_NE(picker->findChild<QToolButton *>("optimize.ai-advisor"), nullptr);
  picker->segment(3)->click();
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::chat);
  auto *chatPage = h.window->detailPane()->routePage(AppRoute::chat);
  EXPECT_EQ(chatPage->findChild<QLabel *>("optimize.caption")->text(),
            optimizeWorkflowCaption(AppRoute::chat));
  for (AppRoute route : {AppRoute::load, AppRoute::history}) {
    h.monitor->assignSelectedRoute(route);
    EXPECT_EQ(h.window->detailPane()->routePage(route)->findChild<QWidget *>("optimize.workspace"),
              nullptr);
  }
}

TEST(Recommended, NextStepCaseAndTiles) {
  const struct {
    double freeGB, pressure, cpu;
    NextStepCase step;
    const char *cpuText, *diskDetail;
  } cases[] = {
      {20.0, 40, 82.5, NextStepCase::stable, "83%", "Above Disk Autopilot threshold."},
      {19.99, 40, 82.4, NextStepCase::disk, "82%", "Storage analysis recommended."},
      {25.0, 82.0, 10, NextStepCase::memory, "10%", "Above Disk Autopilot threshold."},
      {5.0, 95.0, 10, NextStepCase::disk, "10%", "Storage analysis recommended."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.freeGB);
    SystemSnapshot snapshot = snapshotOf({});
    snapshot.disk = DiskSnapshot(500, c.freeGB);
    snapshot.memory.pressure = c.pressure;
    snapshot.cpuPercent = c.cpu;
    EXPECT_EQ(nextStepCase(snapshot, 82.0, 20.0), c.step);
    const auto tiles = optimizationStatusTiles(snapshot, 82.0, 20.0);
    EXPECT_EQ(tiles[0].value, c.cpuText);
    EXPECT_EQ(tiles[2].detail, c.diskDetail);
    EXPECT_EQ(tiles[1].detail, c.pressure >= 82.0 ? "Memory pressure needs review."
                                                  : "Memory pressure is manageable.");
  }
}

TEST(Recommended, PageShowsTheCaseButtonAndReviewTopAlwaysOpensCleanup) {
  Harness h;
  const ProcessSample top = process(77, 90, 2, 100, "/usr/libexec/guarded"); // protected
  h.publish({top});
  SystemSnapshot snapshot = snapshotOf({top});
  snapshot.memory.pressure = 90;
  h.monitor->assignSnapshot(snapshot);
  h.monitor->assignSelectedRoute(AppRoute::optimizationSuggestions);
  EXPECT_EQ(h.find<SummaryCard>("suggestions.memory")->value(), "90%");
  auto *review = h.find<QPushButton>("suggestions.review-top");
  auto *ai = h.find<QPushButton>("suggestions.analyze-ai");
  EXPECT_TRUE(review->isVisible());
  EXPECT_FALSE(ai->isVisible());
  review->click();
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::optimize);
  EXPECT_FALSE(h.monitor->selectedPID().has_value()) << "the store refused the protected top";

  snapshot.memory.pressure = 30;
  h.monitor->assignSnapshot(snapshot);
  h.monitor->assignSelectedRoute(AppRoute::optimizationSuggestions);
  EXPECT_TRUE(ai->isVisible());
  EXPECT_EQ(ai->text(), "Analyze On Device");
  h.monitor->assignAiBusy(true);
  EXPECT_FALSE(ai->isEnabled());
}

TEST(Cleanup, RecommendationRowsAreKeyedAndSelectOnlyThePid) {
  Harness h;
  h.publish({process(10, 5, 1, 200, "/opt/app/Safari"), process(11, 1, 1, 50, "/opt/x/helper")});
  const Recommendation withPid(QStringLiteral("Busy"), QStringLiteral("Short."),
                               Recommendation::Severity::caution, 999);
  const Recommendation plain(QStringLiteral("Fine"), QStringLiteral("All good."),
                             Recommendation::Severity::info, std::nullopt);
  h.monitor->assignRecommendations({withPid, plain});
  h.monitor->assignSelectedRoute(AppRoute::optimize);
  QWidget *page = h.window->detailPane()->routePage(AppRoute::optimize)->widget();
  auto rows = page->findChildren<QWidget *>("recommendation.row");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_GE(rows.first()->height(), 132);
  auto *select = rows.first()->findChild<QPushButton *>("recommendation.select");
  EXPECT_TRUE(select->isVisibleTo(rows.first()));
  EXPECT_FALSE(
      rows.last()->findChild<QPushButton *>("recommendation.select")->isVisibleTo(rows.last()));

  const QString step = h.monitor->optimizeStep();
  const QString last = h.monitor->lastAction();
  select->click();
  EXPECT_EQ(h.monitor->selectedPID(), 999);
  EXPECT_EQ(h.monitor->optimizeStep(), step);
  EXPECT_EQ(h.monitor->lastAction(), last);
  // The selection is not in the sample: the panel explains the busiest process.
  EXPECT_EQ(page->findChild<QLabel *>("offender.explanation")->text(),
            "Safari is using 5.0% CPU and 200 MB memory. Review before quitting; unsaved work "
            "may be lost if the app does not exit cleanly.");
  EXPECT_EQ(page->findChild<SummaryCard *>("offender.group")->detail(), "No group summary");

  // A refresh with the same records updates the rows in place.
  QWidget *first = rows.first();
  Recommendation changed = withPid;
  changed.detail = QStringLiteral("Longer detail now.");
  h.monitor->assignRecommendations({changed, plain});
  EXPECT_EQ(page->findChildren<QWidget *>("recommendation.row").first(), first);
  EXPECT_EQ(first->findChild<QLabel *>("recommendation.detail")->text(), "Longer detail now.");
  h.monitor->assignRecommendations({});
  EXPECT_TRUE(page->findChildren<QWidget *>("recommendation.row").isEmpty());
}

// Every pass makes its advice anew, each item with a fresh identifier. A row
// that speaks of the same thing as before must stay the same widget, so the
// keyboard focus in it and a press held across the pass survive.
TEST(RecommendationRows, APassWithFreshIdentifiersKeepsRowsFocusAndAHeldPress) {
  Harness h;
  h.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
  const QList<ProcessSample> processes{process(10, 5, 1, 3000, "/opt/app/Heavy"),
                                       process(11, 1, 1, 50, "/opt/x/helper")};
  h.publish(processes);
  const auto pass = [&] {
    h.monitor->assignRecommendations(makeRecommendations(processes, 100, 40, 30));
    QCoreApplication::processEvents();
  };
  pass();
  ASSERT_EQ(h.monitor->recommendations().size(), 1);
  const QUuid firstId = h.monitor->recommendations().first().id;

  for (AppRoute route : {AppRoute::optimize, AppRoute::aiAdvisor}) {
    SCOPED_TRACE(rawValue(route).toStdString());
    h.monitor->assignSelectedPID(std::nullopt);
    h.monitor->assignSelectedRoute(route);
    QWidget *page = h.window->detailPane()->routePage(route)->widget();
    QWidget *row = page->findChild<QWidget *>("recommendation.row");
    ASSERT_NE(row, nullptr);
    auto *select = row->findChild<QPushButton *>("recommendation.select");
    select->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), select);

    pass();
    ASSERT_NE(h.monitor->recommendations().first().id, firstId);
    ASSERT_EQ(page->findChild<QWidget *>("recommendation.row"), row);
    EXPECT_EQ(QApplication::focusWidget(), select);

    // Pressed before the pass, released after it: still a click.
    QTest::mousePress(select, Qt::LeftButton);
    pass();
    QTest::mouseRelease(select, Qt::LeftButton);
    EXPECT_EQ(h.monitor->selectedPID(), 10);
  }

  h.monitor->assignSelectedRoute(AppRoute::optimizationSuggestions);
  QWidget *advice = h.find("suggestions.advice");
  ASSERT_NE(advice, nullptr);
  QWidget *row = advice->findChild<QWidget *>("advice.row");
  ASSERT_NE(row, nullptr);
  pass();
  EXPECT_EQ(advice->findChild<QWidget *>("advice.row"), row);
}

TEST(Cleanup, DiskAutopilotCardFollowsTheRefreshAndStaysApartFromTheOverview) {
  Harness h;
  h.publish({process(10, 5, 1, 200, "/opt/app/Safari")});
  h.monitor->assignSelectedRoute(AppRoute::optimize);
  QWidget *page = h.window->detailPane()->routePage(AppRoute::optimize)->widget();
  QWidget *card = page->findChild<QWidget *>("workspace.diskAutopilot");
  ASSERT_NE(card, nullptr);
  auto text = [card](const char *name) {
    return card->findChild<QLabel *>(QStringLiteral("workspace.diskAutopilot.") + name)->text();
  };
  EXPECT_EQ(text("free"), "120.0 GB free");

  SystemSnapshot fuller = snapshotOf({process(10, 5, 1, 200, "/opt/app/Safari")});
  fuller.disk = DiskSnapshot(500, 42.5);
  h.monitor->assignSnapshot(fuller);
  h.monitor->assignDiskAutopilotStatus(QStringLiteral("Scanning old user cache files…"));
  EXPECT_EQ(text("free"), "42.5 GB free");
  EXPECT_EQ(text("status"), "Scanning old user cache files…");

  // With every page built, the Overview's card is still the only one by its name.
  h.monitor->assignSelectedRoute(AppRoute::optimizationSuggestions);
  h.monitor->assignSelectedRoute(AppRoute::overview);
  EXPECT_EQ(h.window->findChildren<QLabel *>("overview.diskAutopilot.free").size(), 1);
}

TEST(ProcessesPage, QuitConfirmedInTheDialogEndsARealChild) {
  Harness h(true);
  QProcess child;
  child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 pid = child.processId();
  h.publish({process(pid, 0.5, 0.1, 2, "/bin/sleep"), process(1, 0, 0.1, 12, "/sbin/init")});
  ProcessesPage *page = h.processesPage();
  ASSERT_NE(page, nullptr);
  const int row = page->model()->rowOf(pid);
  ASSERT_GE(row, 0);
  page->table()->selectRow(row);
  EXPECT_EQ(h.monitor->selectedPID(), pid);
  h.clickRowButton(page->table(), row, ProcessRowDelegate::Button::quit);
  ASSERT_TRUE(h.monitor->pendingConfirmation().has_value());
  auto *dialog = h.window->findChild<ConfirmationDialog *>();
  ASSERT_NE(dialog, nullptr);
  QTRY_VERIFY(dialog->isVisible());
  dialog->confirmButton()->click();
  EXPECT_TRUE(child.waitForFinished(10000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended by a signal";
  h.monitor->waitForBackgroundWork();
  QTRY_COMPARE(h.monitor->lastAction(), QStringLiteral("Asked process %1 to quit.").arg(pid));
}

} // namespace

namespace {

TEST(StorageAnalyzerCard, PrivacyNoteBusyStateAndRows) {
  Harness h;
  h.publish({process(10, 1, 1, 10, "/usr/bin/tool")});
  h.monitor->assignSelectedRoute(AppRoute::optimizationSuggestions);
  auto *analyze = h.find<QPushButton>("storage.analyze");
  ASSERT_NE(analyze, nullptr);
  EXPECT_EQ(analyze->text(), "Analyze Large Personal Files");
  EXPECT_TRUE(h.find("storage.privacy")->isVisible());
  EXPECT_EQ(h.find<QLabel>("storage.privacy")->text(),
            "The analyzer reviews accessible files in Downloads, Desktop, Documents, Videos, and "
            "Pictures. File contents and paths stay on this Mac. OpenAI receives only the existing "
            "redacted system diagnostics when AI Advisor is enabled.");
  EXPECT_FALSE(h.find("storage.busy")->isVisible());
  EXPECT_EQ(h.find("suggestions.storage")->findChild<QLabel *>("card.sentence")->text(),
            "Run the analyzer to find large personal files worth backing up or reviewing.");

  h.monitor->assignStorageAnalyzerBusy(true);
  EXPECT_EQ(analyze->text(), "Analyzing…");
  EXPECT_FALSE(analyze->isEnabled());
  EXPECT_TRUE(h.find("storage.busy")->isVisible());

  const StorageOptimizationSuggestion review(
      QStringLiteral("setup.dmg"), QStringLiteral("~/Downloads"), QStringLiteral("/h/setup.dmg"),
      1610612736, QStringLiteral("Review for removal"), QStringLiteral("Old installer."));
  const StorageOptimizationSuggestion keep(
      QStringLiteral("movie.mov"), QStringLiteral("~/Movies"), QStringLiteral("/h/movie.mov"),
      104857600, QStringLiteral("Back up or archive"), QStringLiteral("Large media."));
  h.monitor->assignStorageOptimizationSuggestions({review, keep});
  EXPECT_FALSE(h.find("storage.privacy")->isVisible());
  const auto rows = h.find("storage.rows")->findChildren<QWidget *>("storage.row");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->findChild<ElidingLabel *>("storage.row.size")->fullText(),
            QLocale().toString(1.5, 'f', 2) + " GB · ~/Downloads");
  EXPECT_EQ(rows[1]->findChild<ElidingLabel *>("storage.row.size")->fullText(),
            QLocale().toString(0.1, 'f', 2) + " GB · ~/Movies");
  EXPECT_EQ(rows[0]->findChild<QLabel *>("storage.row.symbol")->property("symbolName"),
            "trash.circle");
  EXPECT_EQ(rows[1]->findChild<QLabel *>("storage.row.symbol")->property("symbolName"),
            "externaldrive.badge.checkmark");
}

// A control the user pressed stays where it was on the page while the work
// it started turns it off and the content around it grows, and the focus
// comes back to it when it is done.
TEST(StorageAnalyzerCard, AnalyzeLeavesThePageWhereItWasAndGetsTheFocusBack) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  for (const char *name : {"setup.dmg", "movie.mov", "disk.iso"}) {
    QDir(home.path()).mkpath("Downloads");
    QFile file(home.filePath(QStringLiteral("Downloads/") + QLatin1String(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(200LL * 1024 * 1024)) << "sparse, nothing is written";
  }
  WindowHarness h(
      kNow, [&](MonitorDoubles &, MonitorServices &services) { services.homePath = home.path(); });
  h.window->resize(1040, 660);
  h.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
  h.monitor->assignSnapshot(snapshotOf({process(10, 1, 1, 10, "/usr/bin/tool")}));
  h.monitor->assignSelectedRoute(AppRoute::optimizationSuggestions);
  QCoreApplication::processEvents();

  QScrollArea *page = h.window->detailPane()->routePage(AppRoute::optimizationSuggestions);
  auto *analyze = h.find<QPushButton>("storage.analyze");
  page->ensureWidgetVisible(analyze, 0, 200);
  QCoreApplication::processEvents();
  const auto place = [&] { return analyze->mapTo(page->viewport(), QPoint(0, 0)).y(); };
  const int before = place();
  ASSERT_GT(before, 0);
  ASSERT_LT(before, page->viewport()->height());

  QTest::mouseClick(analyze, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(h.monitor->storageAnalyzerBusy());
  EXPECT_FALSE(analyze->isEnabled());
  EXPECT_EQ(place(), before);

  ASSERT_TRUE(QTest::qWaitFor([&] {
    h.monitor->waitForBackgroundWork();
    return !h.monitor->storageAnalyzerBusy();
  }));
  QCoreApplication::processEvents();
  ASSERT_EQ(h.monitor->storageOptimizationSuggestions().size(), 3);
  EXPECT_EQ(place(), before);
  EXPECT_EQ(QApplication::focusWidget(), analyze);
}

} // namespace

namespace {

// Writes one picture per page and size into $TARNWICK_SCREENSHOTS for a
// person to look at; skipped when the variable is not set.
TEST(WorkspaceScreens, WritePagesAtMinimumAndLargeSizes) {
  const QString folder = qEnvironmentVariable("TARNWICK_SCREENSHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "set TARNWICK_SCREENSHOTS to a folder";
  Harness h;
  QList<ProcessSample> rows;
  for (int i = 0; i < 40; ++i)
    rows << process(2000 + i, 80.0 / (i + 1), 0.5 + i % 4, 120.0 + 37 * i,
                    QStringLiteral("/opt/Some Long Application Name %1/Contents/worker").arg(i));
  rows << process(99, 3, 1, 900, "/usr/libexec/protectedd");
  h.publish(rows);
  h.monitor->assignSelectedPID(2001);
  h.monitor->assignRecommendations(
      {Recommendation(QStringLiteral("Memory pressure is elevated and a long title that wraps "
                                     "onto a second line and then is cut"),
                      QStringLiteral("Review the top process before purging caches."),
                      Recommendation::Severity::caution, 2000),
       Recommendation(QStringLiteral("Disk is fine"), QStringLiteral("Nothing to do."),
                      Recommendation::Severity::info, std::nullopt)});
  for (const QSize size : {QSize(1040, 660), QSize(1440, 900)}) {
    h.window->resize(size);
    for (AppRoute route : {AppRoute::load, AppRoute::optimize, AppRoute::optimizationSuggestions,
                           AppRoute::aiAdvisor, AppRoute::chat, AppRoute::remoteMacs,
                           AppRoute::history, AppRoute::settings}) {
      h.monitor->assignSelectedRoute(route);
      QCoreApplication::processEvents();
      const QString name = QStringLiteral("%1/%2-%3x%4.png")
                               .arg(folder, rawValue(route))
                               .arg(size.width())
                               .arg(size.height());
      EXPECT_TRUE(h.window->grab().save(name)) << name.toStdString();
      // The page scrolled to its end shows the lower cards too.
      if (auto *area = h.window->detailPane()->routePage(route)) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        h.window->grab().save(QString(name).replace(".png", "-end.png"));
        area->verticalScrollBar()->setValue(0);
      }
    }
  }
}

} // namespace
