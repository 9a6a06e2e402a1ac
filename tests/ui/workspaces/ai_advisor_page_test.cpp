/*
 * Tests for the AI Advisor page of the real main window, covering the trust card, rule drafts, the
 * suggested-actions queue, a key saved through the settings sheet, and the page's layout at the
 * window's minimum size. AdvisorWindow builds a SystemMonitor from MonitorDoubles, lets a test
 * swap services before the monitor takes them, and opens the window on the aiAdvisor route. Each
 * test then drives the monitor's setters or clicks widgets, and reads the page back by object
 * name. Pure helpers such as trustCountsLine and riskColor are checked against tables. One test
 * answers the page's analyze request from a LocalHttpServer and keeps its key under a keychain
 * service of its own.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/keychain_secret_store.h"
#include "support/layout_checks.h"
#include "support/local_http_server.h"
#include "support/store_steps.h"
#include "support/window_harness.h"
#include "ui/kit/confirmation_dialog.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/recording_update_check.h"
#include "ui/kit/theme.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sheet_host.h"
#include "ui/workspaces/advisor_cards.h"
#include "ui/workspaces/ai_advisor_page.h"

using namespace std::chrono_literals;

namespace {

// The doubles' clock is set to this, and the samples and trust records carry it, so every time the
// page sees agrees.
constexpr double kNow = 800000000.0;

// One process and one app impact share pid 4242, so recommendations and suggestions can point at a
// real row. The pressure is the last MemorySnapshot argument. It defaults to 40, and the analyze
// test raises it to 95.
SystemSnapshot sample(double pressure = 40.0) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = 30;
  snapshot.memory = MemorySnapshot(16, 9.8, 4, 2, 1, pressure);
  snapshot.disk = DiskSnapshot(500, 120);
  snapshot.topProcesses = {ProcessSample(4242, 30, 5, 800, "/usr/bin/stress-ng", "")};
  snapshot.appImpacts = {AppImpact("Stress Tools", 1, 30, 800, 4242, 0)};
  snapshot.sampledAt = kNow;
  return snapshot;
}

// The real window on the AI Advisor route, fed by doubles.
struct AdvisorWindow {
  MonitorDoubles doubles;
  RecordingUpdateCheck updates;
  // Both are held by pointer so the monitor is built only after adjust has changed the services,
  // and so the destructor can drop the window before the monitor.
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<MainWindow> window;

  // adjust edits a copy of the doubles' services before the monitor is built from it. The key test
  // uses it to swap in its keychain and an OpenAI client aimed at the local server.
  explicit AdvisorWindow(std::function<void(MonitorServices &)> adjust = {}) {
    doubles.arguments << QStringLiteral("--ui-testing");
    doubles.clock->set(kNow);
    MonitorServices services = doubles.services();
    if (adjust) adjust(services);
    monitor = std::make_unique<SystemMonitor>(services);
    QCoreApplication::sendPostedEvents(); // the start-up key probe
    window = std::make_unique<MainWindow>(*monitor, updates);
    window->resize(kTestWindowSize);
    window->show();
    // The snapshot and route are assigned after show, and processEvents then lets the page build
    // and lay out its cards before any test reads them.
    monitor->assignSnapshot(sample());
    monitor->assignSelectedRoute(AppRoute::aiAdvisor);
    QCoreApplication::processEvents();
  }
  // The window is destroyed while the monitor still exists. Only then is the monitor's background
  // work waited on, before the members destroy the monitor, the update check and the doubles in
  // reverse order.
  ~AdvisorWindow() {
    window.reset();
    monitor->waitForBackgroundWork();
  }

  // Every lookup below searches only this workspace page, not the settings sheet or other routes.
  // Tests that need the sheet search it directly.
  QWidget *page() const { return window->detailPane()->workspacePage(AppRoute::aiAdvisor); }
  template <typename T = QWidget> T *find(const QString &name) const {
    return page()->findChild<T *>(name);
  }
  // A missing label yields a placeholder naming it, so a failed EXPECT_EQ reports which label was
  // absent instead of dereferencing null.
  QString text(const QString &name) const {
    const auto *label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
  }
  // isVisibleTo(page) asks whether the widget would show when the page does, so the answer does
  // not depend on scrolling or on the page itself being on screen.
  bool shown(const QString &name) const {
    const QWidget *widget = find(name);
    return widget && widget->isVisibleTo(page());
  }
  // Cards may keep hidden row widgets, so only visible ones count. They come in findChildren's
  // tree order, which the sorting test compares against.
  QList<QWidget *> rows(const QString &name) const {
    QList<QWidget *> visible;
    for (QWidget *row : page()->findChildren<QWidget *>(name))
      if (row->isVisibleTo(page())) visible << row;
    return visible;
  }
  // This searches the whole window rather than the page, so the key test also covers labels
  // outside the advisor page.
  QStringList labelTexts() const {
    QStringList texts;
    for (const QLabel *label : window->findChildren<QLabel *>())
      texts << label->text();
    return texts;
  }
};

// Returns null when the row lacks the button, and callers dereference it at once.
QPushButton *rowButton(QWidget *row, const char *name) {
  return row->findChild<QPushButton *>(QString::fromLatin1(name));
}

TEST(AdvisorTrust, ScoreLabelBandAndCountsLine) {
  // The sum 20 + 8a + 14r - 20b is always even, so 74/76 and 44/46 are the
  // closest records on either side of the 75 and 45 boundaries.
  const struct {
    std::int64_t approved, run, blocked;
    const char *line;
    const char *label;
    bool green;
  } cases[] = {
      {1, 0, 0, "28% trust · 1 approved · 0 run · 0 blocked", "New", false},
      {2, 1, 0, "50% trust · 2 approved · 1 run · 0 blocked", "Learning", false},
      {5, 1, 0, "74% trust · 5 approved · 1 run · 0 blocked", "Learning", false},
      {7, 0, 0, "76% trust · 7 approved · 0 run · 0 blocked", "Trusted", true},
      {3, 0, 0, "44% trust · 3 approved · 0 run · 0 blocked", "New", false},
      {4, 1, 1, "46% trust · 4 approved · 1 run · 1 blocked", "Learning", false},
      {0, 5, 0, "90% trust · 0 approved · 5 run · 0 blocked", "Trusted", true},
      {0, 8, 0, "100% trust · 0 approved · 8 run · 0 blocked", "Trusted", true},
      {1, 0, 3, "0% trust · 1 approved · 0 run · 3 blocked", "New", false},
      {0, 0, 1000000, "0% trust · 0 approved · 0 run · 1000000 blocked", "New", false},
  };
  // Counts past the range are clamped. {0, 8, 0} sums to 132 and shows 100. {1, 0, 3} sums to -32
  // and shows 0, as does a million blocked runs. The colour is green only for the Trusted band, 75
  // and up. New is below 45.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const AITrustRecord record("select_top", c.approved, c.run, c.blocked, kNow);
    EXPECT_EQ(trustCountsLine(record), c.line);
    EXPECT_EQ(record.trustLabel(), c.label);
    EXPECT_EQ(trustBandColor(record), c.green ? TarnTheme::good() : TarnTheme::warning());
  }
}

TEST(AdvisorTrust, ActionTypeNamesAndRiskTexts) {
  const struct {
    const char *type, *name;
  } names[] = {
      {"select_top", "Select top app"},
      {"disk_cleanup", "Disk cache cleanup"},
      {"export_diagnostics", "Export diagnostics"},
      {"none", "None"},
      {"my_custom_type", "My Custom Type"},
      {"MIXED_case", "Mixed Case"},
      {"", ""},
  };
  // Known types map to fixed names. Any other type is split at underscores and each word
  // title-cased with the rest lowered, so "MIXED_case" becomes "Mixed Case". An empty type stays
  // empty.
  for (const auto &n : names)
    EXPECT_EQ(trustActionTypeName(QString::fromLatin1(n.type)), n.name) << n.type;

  EXPECT_EQ(capitalizedWords("medium"), "Medium");
  EXPECT_EQ(capitalizedWords("high"), "High");
  // Only a low risk shows in the reassuring colour: the word is the model's,
  // and anything it did not call low is shown as not low.
  const struct {
    const char *risk;
    bool low;
  } risks[] = {
      {"low", true},   {"Low", true}, {" low\n", true},   {"medium", false},   {"Medium", false},
      {"high", false}, {"", false},   {"unknown", false}, {"critical", false}, {"lowest", false},
  };
  // The table requires the risk word to be trimmed and compared without case: " low\n" and "Low"
  // count as low, and "lowest" does not.
  for (const auto &r : risks)
    EXPECT_EQ(riskColor(QString::fromLatin1(r.risk)),
              r.low ? TarnTheme::good() : TarnTheme::warning())
        << r.risk;

  EXPECT_EQ(payloadModeLine(true, true),
            "AI payload mode: process details redacted · confirmation required");
  EXPECT_EQ(payloadModeLine(false, false),
            "AI payload mode: process details included · direct analyze enabled");
}

TEST(AdvisorTrust, CardListsSortedRowsAndResetEmptiesIt) {
  AdvisorWindow w;
  EXPECT_TRUE(w.shown("ai.trust.empty"));
  auto *reset = w.find<QPushButton>("ai.trust.reset");
  EXPECT_FALSE(reset->isEnabled());

  w.monitor->assignAiTrustRecords({{"select_top", AITrustRecord("select_top", 0, 5, 0, kNow)},
                                   {"copy_report", AITrustRecord("copy_report", 1, 0, 0, kNow)},
                                   {"none", AITrustRecord("none", 2, 1, 0, kNow)}});
  // Rows come out sorted by their shown name, not in the order given and not by score. select_top
  // has the highest score (90) and is last.
  const auto rows = w.rows("ai.trust.row");
  ASSERT_EQ(rows.size(), 3);
  QStringList names;
  for (QWidget *row : rows)
    names << row->findChild<QLabel *>("ai.trust.name")->text();
  EXPECT_EQ(names, (QStringList{"Copy report", "None", "Select top app"}));
  EXPECT_EQ(rows[0]->findChild<QLabel *>("ai.trust.counts")->text(),
            "28% trust · 1 approved · 0 run · 0 blocked");
  EXPECT_EQ(rows[2]->findChild<QLabel *>("ai.trust.label")->text(), "Trusted");
  // The bar shows the same score as the counts line: 20 + 14 × 5 = 90 for five runs.
  EXPECT_EQ(rows[2]->findChild<QProgressBar *>("ai.trust.bar")->value(), 90);
  EXPECT_FALSE(w.shown("ai.trust.empty"));
  EXPECT_TRUE(reset->isEnabled());

  // Reset clears the monitor's store as well as the card, and the empty note and disabled button
  // come back together.
  reset->click();
  EXPECT_TRUE(w.monitor->aiTrustRecords().isEmpty());
  EXPECT_TRUE(w.rows("ai.trust.row").isEmpty());
  EXPECT_TRUE(w.shown("ai.trust.empty"));
  EXPECT_FALSE(reset->isEnabled());
}

// Reset turns its own button off. The button then looks off, and the focus
// stays in the card rather than moving on to the next control (a rule draft
// that the next Space would switch), and comes back once there is a history
// to reset again.
TEST(AdvisorTrust, ResetKeepsTheFocusInItsCardAndDimsItsButton) {
  AdvisorWindow w;
  w.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
  // A disabled rule draft is the control that follows the card, so a focus that moved on would
  // land on its toggle.
  w.monitor->assignAiRuleDrafts(
      {AIRuleDraft(QStringLiteral("Select the top app"), QStringLiteral("CPU is high"),
                   QStringLiteral("select it"), QStringLiteral("low"), false)});
  w.monitor->assignAiTrustRecords({{"select_top", AITrustRecord("select_top", 1, 0, 0, kNow)}});
  QCoreApplication::processEvents();
  auto *card = w.find<QWidget>("ai.trust");
  auto *reset = w.find<QPushButton>("ai.trust.reset");
  // While it can act, the reset button is drawn in red. After the reset it must lose that look
  // along with being disabled.
  EXPECT_TRUE(layout_checks::paintsRed(reset));
  // The scroll position is noted so the focus handling below can be shown not to scroll the page.
  const int scrolled =
      w.window->detailPane()->routePage(AppRoute::aiAdvisor)->verticalScrollBar()->value();
  // Tab focus and Space act as a keyboard user would, so the reset goes through the button's own
  // key handling rather than click().
  reset->setFocus(Qt::TabFocusReason);
  QTest::keyClick(reset, Qt::Key_Space);
  ASSERT_TRUE(w.monitor->aiTrustRecords().isEmpty());
  EXPECT_FALSE(reset->isEnabled());
  EXPECT_FALSE(layout_checks::paintsRed(reset));

  QWidget *focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(card->isAncestorOf(focus)) << focus->objectName().toStdString();
  EXPECT_EQ(qobject_cast<QAbstractButton *>(focus), nullptr) << "Space would act on it";
  EXPECT_EQ(w.window->detailPane()->routePage(AppRoute::aiAdvisor)->verticalScrollBar()->value(),
            scrolled);
  // Space on whatever now has focus must leave the draft off, which shows the focus did not land
  // on the draft's toggle.
  QTest::keyClick(focus, Qt::Key_Space);
  EXPECT_FALSE(w.monitor->aiRuleDrafts().first().enabled);

  // With a history again, the button is enabled and takes the focus back.
  w.monitor->assignAiTrustRecords({{"select_top", AITrustRecord("select_top", 1, 0, 0, kNow)}});
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), reset);
}

TEST(AdvisorTrust, TrustedUnderTheEmergencyStopSpringsBackToApprentice) {
  AdvisorWindow w;
  auto *picker = w.find<SegmentedPicker>("ai.autonomy");
  ASSERT_NE(picker, nullptr);
  auto *card = w.find<WorkspaceCard>("ai.trust");
  const QString apprentice = "Apprentice: AI suggests actions. You approve and run them.";
  EXPECT_EQ(card->sentence()->text(), apprentice);
  EXPECT_EQ(picker->currentIndex(), 0);

  // Under the stop, a click on Trusted is refused. The monitor stays in Apprentice, the picker
  // returns to segment 0 in the same call, and the refusal is reported as the last action.
  w.monitor->engageEmergencyStop();
  picker->findChild<QToolButton *>("ai.autonomy.trusted")->click();
  EXPECT_EQ(w.monitor->aiAutonomyMode(), AIAutonomyMode::apprentice);
  EXPECT_EQ(picker->currentIndex(), 0) << "the refused choice springs back at once";
  EXPECT_TRUE(picker->segment(0)->isChecked());
  EXPECT_EQ(card->sentence()->text(), apprentice);
  EXPECT_EQ(w.monitor->lastAction(),
            "AI remains in Apprentice mode while Emergency Stop is engaged.");

  w.monitor->clearEmergencyStop();
  // Index 2 is Autopilot. With the stop cleared, the click is accepted and the card's sentence
  // changes with it.
  picker->findChild<QToolButton *>("ai.autonomy.autopilot")->click();
  EXPECT_EQ(w.monitor->aiAutonomyMode(), AIAutonomyMode::autopilot);
  EXPECT_EQ(picker->currentIndex(), 2);
  EXPECT_EQ(card->sentence()->text(),
            "Autopilot: AI may run trusted low-risk reversible actions automatically.");
  // A change made elsewhere (the stop) moves the picker too.
  w.monitor->engageEmergencyStop();
  EXPECT_EQ(picker->currentIndex(), 0);
}

TEST(AIRuleDrafts, EnableRuleSentenceAndTogglesThatSpringBack) {
  AdvisorWindow w;
  auto *card = w.find<WorkspaceCard>("ai.rules");
  auto *draft = w.find<QPushButton>("ai.rules.draft");
  EXPECT_EQ(card->sentence()->text(),
            "Run AI Analyze to draft optional automation rules from current patterns.");
  // Drafting needs a saved key and an idle advisor. Each condition alone turns the button off.
  EXPECT_FALSE(draft->isEnabled()) << "no key";
  w.monitor->assignOpenAIKeySaved(true);
  EXPECT_TRUE(draft->isEnabled());
  w.monitor->assignAiBusy(true);
  EXPECT_FALSE(draft->isEnabled());
  w.monitor->assignAiBusy(false);

  const AIRuleDraft rule("Purge after pressure", "Memory pressure above 85% for 10 minutes",
                         "Ask to purge caches", "medium");
  w.monitor->assignAiRuleDrafts({rule});
  EXPECT_EQ(card->sentence()->text(), "Drafts are suggestions only. Enable them here when they "
                                      "match how you want this Mac to behave.");
  // Once drafts exist, the draft button is hidden and the card shows one row per draft.
  EXPECT_FALSE(w.shown("ai.rules.draft"));
  const auto rows = w.rows("ai.rule.row");
  ASSERT_EQ(rows.size(), 1);
  QWidget *row = rows.first();
  EXPECT_EQ(row->findChild<QLabel *>("ai.rule.risk")->text(), "Medium");
  EXPECT_EQ(row->findChild<QLabel *>("ai.rule.when")->text(),
            "When: Memory pressure above 85% for 10 minutes");
  EXPECT_EQ(row->findChild<QLabel *>("ai.rule.then")->text(), "Then: Ask to purge caches");

  auto *toggle = row->findChild<QCheckBox *>("ai.rule.toggle");
  // Each toggle records an Action event, so two clicks must add exactly two to this count.
  const qsizetype before = eventDetails(*w.monitor, "Action").size();
  toggle->click();
  EXPECT_TRUE(w.monitor->aiRuleDrafts().first().enabled);
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_EQ(w.monitor->lastAction(), "Enabled AI rule draft: Purge after pressure.");
  toggle->click();
  EXPECT_FALSE(w.monitor->aiRuleDrafts().first().enabled);
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_EQ(eventDetails(*w.monitor, "Action").size(), before + 2);

  // The draft left the store before the row was redrawn: the store ignores
  // the toggle and the box shows the stored state again at once.
  {
    // The blocker keeps the page from hearing that the drafts were cleared, so the row and its box
    // stay on screen while the store no longer holds the draft.
    const QSignalBlocker quiet(w.monitor.get());
    w.monitor->assignAiRuleDrafts({});
  }
  toggle->click();
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_TRUE(w.monitor->aiRuleDrafts().isEmpty());
}

TEST(AIAdvisorPage, ConnectionStateQueueAndPayloadLine) {
  AdvisorWindow w;
  // Without a saved key, the page reports on-device guidance and shows the key symbol. Saving a
  // key later switches both the text and the symbol.
  EXPECT_EQ(w.text("ai.connection-state"), "On-device guidance active");
  EXPECT_EQ(w.find("ai.connection-symbol")->property("symbolName"), "key");
  auto *analyze = w.find<QPushButton>("ai.analyze");
  EXPECT_EQ(analyze->text(), "Analyze Now");
  EXPECT_TRUE(analyze->isEnabled());
  EXPECT_FALSE(w.shown("ai.suggested-actions")) << "no queue without suggestions";
  EXPECT_TRUE(w.shown("ai.safe-actions"));
  EXPECT_EQ(w.text("ai.payload-mode"),
            "AI payload mode: process details redacted · confirmation required");
  w.monitor->assignAiRedactProcessDetails(false);
  w.monitor->assignAiRequirePreview(false);
  EXPECT_EQ(w.text("ai.payload-mode"),
            "AI payload mode: process details included · direct analyze enabled");

  // The settings button opens the sheet but keeps whichever tab was chosen before, here Remote.
  w.monitor->assignSettingsTab(QStringLiteral("Remote"));
  w.find<QPushButton>("ai.settings")->click();
  EXPECT_TRUE(w.monitor->showSettings());
  EXPECT_EQ(w.monitor->settingsTab(), "Remote");
  w.monitor->assignShowSettings(false);

  w.monitor->assignOpenAIKeySaved(true);
  EXPECT_EQ(w.text("ai.connection-state"), "Enhanced AI connected");
  EXPECT_EQ(w.find("ai.connection-symbol")->property("symbolName"), "checkmark.seal.fill");
  w.monitor->assignAiBusy(true);
  EXPECT_EQ(analyze->text(), "Analyzing");
  EXPECT_EQ(analyze->property("symbolName"), "hourglass");
  EXPECT_FALSE(analyze->isEnabled());

  // The recommendations card lists one row per recommendation and hides itself entirely when the
  // list is empty.
  w.monitor->assignRecommendations(
      {Recommendation("Busy", "Short.", Recommendation::Severity::caution, 4242)});
  EXPECT_EQ(w.rows("recommendation.row").size(), 1);
  w.monitor->assignRecommendations({});
  EXPECT_FALSE(w.shown("ai.recommendations"));
}

TEST(AIAdvisorPage, UnsupportedSuggestionIsApprovedByAllButSkippedByRunApproved) {
  AdvisorWindow w;
  const AIActionSuggestion report("copy_report", "Copy the report", "For a second look.", "low");
  // The type "none" has nothing to run, so its row's own Approve is disabled. Approve All still
  // counts it, and Run Approved passes over it.
  const AIActionSuggestion info("none", "Keep an eye on Chrome", "Nothing to run.", "high");
  w.monitor->assignAiActions({report, info});
  ASSERT_TRUE(w.shown("ai.suggested-actions"));
  auto rows = w.rows("ai.action.row");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[1]->findChild<QLabel *>("ai.action.risk")->text(), "High");
  EXPECT_EQ(rows[1]->findChild<QLabel *>("ai.action.risk")->palette().color(QPalette::WindowText),
            TarnTheme::warning());
  EXPECT_EQ(rows[0]->findChild<QLabel *>("ai.action.risk")->palette().color(QPalette::WindowText),
            TarnTheme::good());
  EXPECT_TRUE(rowButton(rows[0], "ai.action.approve")->isEnabled());
  EXPECT_FALSE(rowButton(rows[1], "ai.action.approve")->isEnabled());
  EXPECT_EQ(rows[0]->findChild<QLabel *>("ai.action.mark")->property("symbolName"), "circle");

  w.find<QPushButton>("ai.approve-all")->click();
  EXPECT_EQ(w.monitor->lastAction(), "Approved 2 AI suggested actions.");
  for (QWidget *row : rows) {
    EXPECT_FALSE(rowButton(row, "ai.action.approve")->isVisibleTo(row));
    EXPECT_TRUE(rowButton(row, "ai.action.run")->isVisibleTo(row));
    EXPECT_EQ(row->findChild<QLabel *>("ai.action.mark")->property("symbolName"),
              "checkmark.circle.fill");
  }
  // The run button is named after its action where one exists. Otherwise it reads Run and stays
  // disabled.
  EXPECT_EQ(rowButton(rows[0], "ai.action.run")->text(), "Copy Report");
  EXPECT_EQ(rowButton(rows[1], "ai.action.run")->text(), "Run");
  EXPECT_FALSE(rowButton(rows[1], "ai.action.run")->isEnabled());

  // Run Approved runs copy_report, which copies the report to the doubles' clipboard and counts a
  // run. The none suggestion keeps only its approval.
  w.find<QPushButton>("ai.run-approved")->click();
  EXPECT_TRUE(w.doubles.clipboard->text().startsWith("Tarnwick")) << "the report was copied";
  const AITrustRecord none = w.monitor->aiTrustRecords().value("none");
  EXPECT_EQ(none.approvedCount, 1);
  EXPECT_EQ(none.runCount + none.blockedCount, 0) << "Run Approved skipped it";
  EXPECT_EQ(w.monitor->aiTrustRecords().value("copy_report").runCount, 1);

  // Busy disables every row button but neither queue button.
  w.monitor->assignAiBusy(true);
  EXPECT_FALSE(rowButton(rows[0], "ai.action.run")->isEnabled());
  EXPECT_TRUE(w.find<QPushButton>("ai.approve-all")->isEnabled());
  EXPECT_TRUE(w.find<QPushButton>("ai.run-approved")->isEnabled());
}

// The page's view of the keychain: the Secret Service of the test harness
// under an item of its own, so no other test's key is touched; an in-memory
// store where no harness runs.
class PageTestKeychain final : public SecretStore {
public:
  // Every method drops the service it is given and uses service() instead, keeping the account, so
  // the page's key lands under an item no other test shares.
  std::optional<QString> read(const QString &, const QString &account) override {
    return inner_->read(service(), account);
  }
  void readInBackground(const QString &, const QString &account, QObject *context,
                        ReadDone done) override {
    inner_->readInBackground(service(), account, context, std::move(done));
  }
  bool save(const QString &, const QString &account, const QString &secret,
            QString *error) override {
    return inner_->save(service(), account, secret, error);
  }
  bool remove(const QString &, const QString &account, QString *error) override {
    return inner_->remove(service(), account, error);
  }
  void saveInBackground(const QString &, const QString &account, const QString &secret,
                        QObject *context, ChangeDone done, ChangeDone late) override {
    inner_->saveInBackground(service(), account, secret, context, std::move(done), std::move(late));
  }
  void removeInBackground(const QString &, const QString &account, QObject *context,
                          ChangeDone done, ChangeDone late) override {
    inner_->removeInBackground(service(), account, context, std::move(done), std::move(late));
  }
  // The harness is taken to be running when the session bus is connected and XDG_DATA_HOME names
  // the harness keyring directory. Otherwise each instance falls back to an in-memory store.
  static bool harnessRunning() {
    return QDBusConnection::sessionBus().isConnected() &&
           qEnvironmentVariable("XDG_DATA_HOME").contains(QLatin1String("tarnwick-keyring."));
  }

private:
  static QString service() { return SystemMonitor::keychainService() + ".advisor-page-test"; }
  // The store is chosen once, when the object is built, and every call goes to that same store.
  std::shared_ptr<SecretStore> inner_ =
      harnessRunning() ? std::shared_ptr<SecretStore>(std::make_shared<KeychainSecretStore>())
                       : std::shared_ptr<SecretStore>(std::make_shared<MemorySecretStore>());
};

TEST(AIAdvisorPage, SavedKeyAnalyzeApproveAndRunThroughTheConfirmation) {
  const QString key = QStringLiteral("sk-advisor-page-secret");
  const QString summary = QStringLiteral("Stress Tools holds memory under high pressure.");
  // The second action has no detail or risk, so the page must cope with a suggestion missing those
  // fields.
  const QJsonObject answer{
      {"summary", summary},
      {"actions", QJsonArray{QJsonObject{{"type", "local_purge"},
                                         {"title", "Purge file caches"},
                                         {"detail", "Pressure is high."},
                                         {"risk", "medium"}},
                             QJsonObject{{"type", "watch_trend"}, {"title", "Watch the trend"}}}}};
  // The reply nests the answer as a compact JSON string under output_text, not as an object.
  const QByteArray body =
      QJsonDocument(QJsonObject{{"output_text", QString::fromUtf8(QJsonDocument(answer).toJson(
                                                    QJsonDocument::Compact))}})
          .toJson(QJsonDocument::Compact);
  LocalHttpServer server;
  server.setReply(CannedReply{200, "OK", {}, body});
  auto keychain = std::make_shared<PageTestKeychain>();
  // Any key left under this test's service by an earlier run is removed first, so the saved-key
  // checks start from none.
  keychain->remove({}, SystemMonitor::openAIKeyAccount(), nullptr);
  AdvisorWindow w([&](MonitorServices &services) {
    services.secrets = keychain;
    services.openAI = std::make_shared<OpenAIClient>(server.baseUrl(), 5s);
  });
  w.monitor->assignSnapshot(sample(95.0));

  // The key is typed into the settings sheet and saved with its button.
  w.monitor->openSettings();
  QCoreApplication::processEvents();
  SheetHost *sheet = w.window->settingsSheet();
  ASSERT_TRUE(sheet->isVisible());
  auto *aiTab = sheet->findChild<QAbstractButton *>("settings.tab.ai");
  ASSERT_NE(aiTab, nullptr);
  QTest::mouseClick(aiTab, Qt::LeftButton);
  auto *field = sheet->findChild<QLineEdit *>("settings.ai.key-field");
  auto *save = sheet->findChild<QPushButton *>("settings.ai.save-key");
  ASSERT_NE(field, nullptr);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(field->isVisibleTo(sheet));
  field->setFocus();
  // Two spaces are typed before the key, yet the keychain later holds the bare key, so the save
  // must trim it.
  QTest::keyClicks(field, QStringLiteral("  ") + key);
  ASSERT_TRUE(save->isEnabled());
  QTest::mouseClick(save, Qt::LeftButton);
  // Saving runs in the background, and the test waits up to 40 seconds for the monitor to leave
  // its busy state.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.monitor->openAIKeyBusy(); }, 40000));
  ASSERT_TRUE(w.monitor->openAIKeySaved()) << w.monitor->aiInsight().toStdString();
  EXPECT_TRUE(field->text().isEmpty());
  auto *done = sheet->findChild<QAbstractButton *>("sheet.done");
  ASSERT_NE(done, nullptr);
  QTest::mouseClick(done, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_FALSE(sheet->isVisible());
  EXPECT_EQ(keychain->read({}, SystemMonitor::openAIKeyAccount()), key);
  EXPECT_EQ(w.text("ai.connection-state"), "Enhanced AI connected");

  // The confirmation dialog already exists under the window before anything asks for confirmation,
  // and it becomes visible once a confirmation is pending.
  auto *dialog = w.window->findChild<ConfirmationDialog *>();
  ASSERT_NE(dialog, nullptr);
  w.find<QPushButton>("ai.analyze")->click();
  // With confirmation required, Analyze sends nothing until the user confirms. The request is held
  // as a pending confirmation.
  ASSERT_TRUE(w.monitor->pendingConfirmation().has_value());
  EXPECT_EQ(w.monitor->pendingConfirmation()->title, "Send diagnostics to OpenAI?");
  QTRY_VERIFY(dialog->isVisible());
  dialog->confirmButton()->click();
  // After confirming, the guidance shows a waiting line and Analyze stays disabled until the store
  // settles with the reply.
  EXPECT_EQ(w.text("ai.guidance"), "Asking OpenAI for a performance recommendation...");
  EXPECT_FALSE(w.find<QPushButton>("ai.analyze")->isEnabled());
  settleStore(*w.monitor);
  QCoreApplication::processEvents();

  // Exactly one request reached the server, carrying the saved key as a bearer token.
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer " + key.toUtf8());
  EXPECT_EQ(w.text("ai.guidance"), summary);
  EXPECT_TRUE(w.find<QPushButton>("ai.analyze")->isEnabled());
  const auto rows = w.rows("ai.action.row");
  ASSERT_EQ(rows.size(), 2);
  // The rows keep the order of the actions in the answer, so the purge is first.
  QWidget *purge = rows[0];
  EXPECT_EQ(purge->findChild<QLabel *>("ai.action.title")->text(), "Purge file caches");

  rowButton(purge, "ai.action.approve")->click();
  EXPECT_EQ(w.monitor->lastAction(), "Approved AI action: Purge file caches.");
  auto *run = rowButton(purge, "ai.action.run");
  ASSERT_TRUE(run->isVisibleTo(purge));
  EXPECT_EQ(run->text(), "Purge");
  run->click();
  ASSERT_TRUE(w.monitor->pendingConfirmation().has_value());
  // Running an approved action goes through a confirmation of its own type. The purge count below
  // proves nothing ran before the click.
  EXPECT_EQ(w.monitor->pendingConfirmation()->kind, "local_purge");
  EXPECT_EQ(w.doubles.systemActions->purgeCount(), 0) << "nothing runs before the user confirms";
  QTRY_VERIFY(dialog->isVisible());
  dialog->confirmButton()->click();
  settleStore(*w.monitor);
  EXPECT_EQ(w.doubles.systemActions->purgeCount(), 1);
  EXPECT_EQ(w.monitor->aiTrustRecords().value("local_purge").runCount, 1);

  QCoreApplication::processEvents();
  // After the whole flow, no label anywhere in the window shows the key.
  for (const QString &text : w.labelTexts())
    EXPECT_FALSE(text.contains(key)) << text.toStdString();
  // The key is removed at the end so the keychain keeps no test secret, and the test waits for the
  // background removal.
  w.monitor->removeOpenAIKey();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.monitor->openAIKeyBusy(); }, 40000));
}

TEST(AIAdvisorPageLayout, EveryPartFilledAtTheMinimumSize) {
  AdvisorWindow w;
  SystemMonitor &m = *w.monitor;
  m.assignOpenAIKeySaved(true);
  // Every card is filled with text long enough to wrap, so the layout is checked at its fullest
  // rather than empty.
  m.assignAiInsight(QStringLiteral(
      "Memory pressure has stayed high for the last ten minutes while Stress Tools keeps growing. "
      "Review the heaviest process first, then purge caches if the pressure stays above your "
      "threshold; nothing here quits an app for you."));
  QList<AIActionSuggestion> actions;
  for (const char *type : {"select_top", "local_purge", "export_diagnostics", "none"})
    actions << AIActionSuggestion(type,
                                  QStringLiteral("A long suggested action title for %1 that "
                                                 "needs more than one line at this width")
                                      .arg(type),
                                  "Detail that explains why this suggestion came up, long "
                                  "enough to wrap onto a second line in a narrow window.",
                                  "medium");
  m.assignAiActions(actions);
  // Approving the first and last actions puts rows with Approve buttons and rows with Run buttons
  // in the same card.
  m.assignApprovedAIActionIDs({actions[0].id, actions[3].id});
  TrustRecordMap records;
  // Seven records, one with a long custom type name, so the trust card's rows must wrap their
  // names.
  for (const char *type : {"select_top", "local_purge", "scan_remote", "copy_report",
                           "export_diagnostics", "disk_cleanup", "a_very_long_custom_type_name"})
    records.insert(type, AITrustRecord(type, 3, 2, 1, kNow));
  m.assignAiTrustRecords(records);
  m.assignAiRuleDrafts(
      {AIRuleDraft("Purge caches after sustained memory pressure above the threshold",
                   "Memory pressure above 85% for ten minutes in a row while on battery power",
                   "Raise the purge confirmation and log the outcome", "medium"),
       AIRuleDraft("Scan remotes", "Every morning", "Scan the tailnet Macs", "low", true)});
  m.assignRecommendations({Recommendation("Memory pressure is elevated", "Review the top process.",
                                          Recommendation::Severity::urgent, 4242),
                           Recommendation("Disk is fine", "Nothing to do.",
                                          Recommendation::Severity::info, std::nullopt)});

  // The window is shrunk to its minimum, where the page is narrowest and its rows and buttons must
  // wrap.
  w.window->resize(w.window->minimumSize());
  layout_checks::settleLayout();
  layout_checks::saveShot(w.window.get(), QStringLiteral("ai-advisor-minimum"));
  QWidget *page = w.page();
  QScrollArea *area = w.window->detailPane()->routePage(AppRoute::aiAdvisor);
  const QRect shown(area->viewport()->mapTo(w.window.get(), QPoint(0, 0)),
                    area->viewport()->size());
  const QRect pageRect(page->mapTo(w.window.get(), QPoint(0, 0)), page->size());
  // A page wider than its viewport would need horizontal scrolling and would cut its right edge.
  EXPECT_LE(pageRect.right(), shown.right()) << "the page is wider than its scroll area";
  layout_checks::expectNothingCutOrOverlapping(page, w.window.get(), pageRect);

  // The header's buttons and the queue's buttons sit inside the panel, on
  // more than one line where the row is too narrow for them.
  const QWidget *panel = w.find("ai.guidance-panel");
  const QRect panelRect(panel->mapTo(w.window.get(), QPoint(0, 0)), panel->size());
  for (const char *name :
       {"ai.analyze", "ai.settings", "ai.preview-payload", "ai.approve-all", "ai.run-approved"}) {
    const QWidget *button = w.find(name);
    EXPECT_TRUE(
        panelRect.contains(QRect(button->mapTo(w.window.get(), QPoint(0, 0)), button->size())))
        << name;
  }
  // Scrolling to the later cards saves pictures of parts the first shot cannot show.
  area->ensureWidgetVisible(w.find("ai.rules"));
  layout_checks::settleLayout();
  layout_checks::saveShot(w.window.get(), QStringLiteral("ai-advisor-minimum-cards"));
  area->ensureWidgetVisible(w.find("ai.recommendations"));
  layout_checks::settleLayout();
  layout_checks::saveShot(w.window.get(), QStringLiteral("ai-advisor-minimum-end"));
  // The connection label must end at or before the x where the header buttons begin, so the two
  // never overlap sideways.
  const QWidget *state = w.find("ai.connection-state");
  EXPECT_LE(state->mapTo(w.window.get(), QPoint(0, 0)).x() + state->width(),
            w.find("ai.header-buttons")->mapTo(w.window.get(), QPoint(0, 0)).x());
}

} // namespace
