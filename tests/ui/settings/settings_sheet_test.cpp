/*
 * Drives the real main window's settings sheet with clicks, key presses and direct store calls.
 * Each test checks two directions: a widget writes through to the store (SystemMonitor) and its
 * preference, secret, clipboard and trash doubles, and the widget redraws when the store changes.
 * Harness, built on WindowHarness, opens the sheet on a chosen tab and finds widgets by object
 * name, so every test depends on those names. Keychain tests wait on openAIKeyBusy because the
 * secret double answers on later event-loop turns. The layout tests size the window, or a bare
 * SettingsView, and use layout_checks to catch clipped, overlapping or overflowing widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/layout_checks.h"
#include "support/window_harness.h"
#include "ui/kit/kit_widgets.h"
#include "ui/settings/settings_tabs.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sheet_host.h"

namespace {

// The same fixed time value is handed to every harness, so no test reads the real clock.
constexpr double kNow = 800000000.0;

// The real window and its settings sheet on a store built from doubles.
struct Harness : WindowHarness {
  // The tab defaults to the AI tab. The configure callback edits the doubles before the window
  // uses them. The lambda captures configure by reference, which holds because WindowHarness calls
  // it during this constructor.
  explicit Harness(const QString &tab = QStringLiteral("AI"),
                   const std::function<void(MonitorDoubles &)> &configure = {})
      : WindowHarness(kNow, [&configure](MonitorDoubles &doubles, MonitorServices &services) {
          // Without a callback, the services WindowHarness prepared are left as they are.
          if (!configure) return;
          configure(doubles);
          // Services are taken again after configure runs, so fields it changed, such as
          // applicationFilePath or userCaches.path, are the ones the monitor gets.
          services = doubles.services();
        }) {
    // The sheet builds its view when it first opens.
    open(tab);
  }

  SheetHost *sheet() const { return window->settingsSheet(); }
  // qobject_cast yields null if the sheet's content is not a SettingsView, for example before the
  // sheet has first opened.
  SettingsView *view() const { return qobject_cast<SettingsView *>(sheet()->content()); }
  // The tab is assigned before the sheet is shown, so the sheet appears already on that tab.
  // processEvents lets the show request reach the sheet host.
  void open(const QString &tab) {
    monitor->assignSettingsTab(tab);
    monitor->assignShowSettings(true);
    QCoreApplication::processEvents();
  }
  // This uses EXPECT rather than ASSERT because a function returning a value cannot use ASSERT.
  // Callers use the pointer at once, so a missing name is reported before the call on null.
  template <typename T = QWidget> T *find(const QString &name) const {
    T *widget = sheet()->findChild<T *>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }
  QString text(const QString &name) const { return find<QLabel>(name)->text(); }
  // Lets the keychain's answers, handed over on later turns, arrive.
  void settleKeychain() const {
    // An ASSERT here ends only this helper, not the calling test. qWaitFor gives up after its
    // default five seconds if the store stays busy.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !monitor->openAIKeyBusy(); }));
  }
  void click(const QString &name) const {
    QAbstractButton *button = find<QAbstractButton>(name);
    // A button on a hidden tab fails here, instead of receiving a click no user could make.
    ASSERT_TRUE(button->isVisibleTo(sheet())) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Replaces the field's whole text as one edit, as a paste would.
  void replaceText(const QString &name, const QString &text) const {
    QLineEdit *field = find<QLineEdit>(name);
    field->setFocus();
    // Selecting all first means the insert, or the Delete key for empty text, replaces everything
    // in one edit. The store therefore sees the final value once, not each character.
    field->selectAll();
    if (text.isEmpty())
      QTest::keyClick(field, Qt::Key_Delete);
    else
      field->insert(text);
  }
  // Only QFrames named "settings.card." and visible relative to the sheet are counted. They come
  // in findChildren order, which the expected lists in the tests rely on.
  QStringList shownCards() const {
    QStringList names;
    for (const QWidget *card : view()->findChildren<QFrame *>())
      if (card->objectName().startsWith(QStringLiteral("settings.card.")) &&
          card->isVisibleTo(sheet()))
        names << card->objectName();
    return names;
  }
  // Reads the preference double directly, so tests can confirm a value was persisted and not only
  // held in the store.
  QVariant preference(const QString &key) const { return doubles.preferences->value(key); }
};

// The cases run in order, each click starting from the tab the previous one left. For each tab the
// test checks the stored tag, the exact visible cards and the checked segment.
TEST(SettingsSheet, TheTabPickerWritesTagsAndShowsThatTabsCards) {
  Harness h;
  const struct {
    const char *segment;
    const char *tag;
    QStringList cards;
  } cases[] = {
      {"settings.tab.local", "Local", {"settings.card.local"}},
      {"settings.tab.remote", "Remote", {"settings.card.remote"}},
      {"settings.tab.automation",
       "Automation",
       {"settings.card.auto-rules", "settings.card.disk-autopilot"}},
      {"settings.tab.safety", "Safety", {"settings.card.safety"}},
      {"settings.tab.ai", "AI", {"settings.card.ai"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tag);
    h.click(c.segment);
    EXPECT_EQ(h.monitor->settingsTab(), c.tag);
    EXPECT_EQ(h.shownCards(), c.cards);
    EXPECT_TRUE(h.find<QToolButton>(c.segment)->isChecked());
  }
  // The Local segment's label differs from its stored tag, "Local".
  EXPECT_EQ(h.find<QToolButton>("settings.tab.local")->text(), "Local Mac");

  // A value that names no tab (the match is case-sensitive) shows nothing.
  h.monitor->assignSettingsTab(QStringLiteral("ai"));
  EXPECT_TRUE(h.shownCards().isEmpty());
  EXPECT_EQ(h.find<SegmentedPicker>("settings.tabs")->currentIndex(), -1);
}

TEST(SettingsSheet, ReopensOnTheTabLastChosen) {
  Harness h;
  h.click("settings.tab.safety");
  // Done both clears the store's showSettings flag and hides the sheet.
  h.click("sheet.done");
  EXPECT_FALSE(h.monitor->showSettings());
  EXPECT_FALSE(h.sheet()->isVisible());

  // openSettings reopens the sheet and does not reset the tab, so the last choice, Safety, is
  // kept.
  h.monitor->openSettings();
  QCoreApplication::processEvents();
  ASSERT_TRUE(h.sheet()->isVisible());
  EXPECT_EQ(h.monitor->settingsTab(), "Safety");
  EXPECT_EQ(h.shownCards(), QStringList{"settings.card.safety"});
}

TEST(SettingsSheetAI, ASavedKeyReachesTheSecretStoreAndIsShownNowhere) {
  Harness h;
  const QString key = QStringLiteral("sk-proj-Abc123secret");
  QLineEdit *field = h.find<QLineEdit>("settings.ai.key-field");
  QPushButton *save = h.find<QPushButton>("settings.ai.save-key");
  QPushButton *remove = h.find<QPushButton>("settings.ai.remove-key");
  // The key field masks its text, so a typed key is never drawn in the clear.
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_EQ(h.text("settings.ai.key-status"), "No OpenAI key saved");
  EXPECT_FALSE(remove->isEnabled());

  // Blanks and line breaks alone do not enable saving.
  h.replaceText("settings.ai.key-field", QStringLiteral("  \n\t "));
  EXPECT_FALSE(save->isEnabled());

  h.replaceText("settings.ai.key-field", QString());
  field->setFocus();
  // The key is typed one character at a time, and the store mirrors the field on every keystroke.
  QTest::keyClicks(field, key);
  EXPECT_EQ(h.monitor->openAIKeyInput(), key);
  EXPECT_TRUE(save->isEnabled());
  h.click("settings.ai.save-key");
  // The save finishes only after the keychain double answers on a later turn.
  h.settleKeychain();

  // The secret is looked up under the store's own service and account names, so the test fails if
  // the save used any other.
  EXPECT_EQ(
      h.doubles.secrets->read(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount()),
      key);
  // A successful save empties the field and disables Save. Remove is enabled because a key now
  // exists.
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(save->isEnabled());
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_EQ(h.text("settings.ai.key-status"), "OpenAI key saved in the keyring");
  // A distinctive fragment of the key is searched for in every label, the last action and each
  // activity detail.
  for (const QLabel *label : h.window->findChildren<QLabel *>())
    EXPECT_FALSE(label->text().contains(QStringLiteral("Abc123")))
        << label->objectName().toStdString();
  EXPECT_FALSE(h.monitor->lastAction().contains(QStringLiteral("Abc123")));
  for (const ActivityEvent &event : h.monitor->activityLog())
    EXPECT_FALSE(event.detail.contains(QStringLiteral("Abc123")));

  // Removing asks nothing and takes effect once the keychain answers.
  h.click("settings.ai.remove-key");
  h.settleKeychain();
  // After removal the secret double holds no items at all.
  EXPECT_EQ(h.doubles.secrets->itemCount(), 0);
  EXPECT_EQ(h.text("settings.ai.key-status"), "No OpenAI key saved");
  EXPECT_FALSE(remove->isEnabled());
}

TEST(SettingsSheetAI, ASlowKeychainLeavesTheWindowFreeAndShowsTheWait) {
  Harness h;
  // The secret double now keeps each answer until releaseAnswer is called.
  h.doubles.secrets->setHoldingAnswers(true);
  QLineEdit *field = h.find<QLineEdit>("settings.ai.key-field");
  QPushButton *save = h.find<QPushButton>("settings.ai.save-key");
  QPushButton *remove = h.find<QPushButton>("settings.ai.remove-key");
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("sk-slow-Secret42"));

  h.click("settings.ai.save-key");

  // The window goes on handling events while the keychain says nothing.
  bool ticked = false;
  // A zero-delay timer firing proves the event loop keeps running while the save is still waiting
  // for its answer.
  QTimer::singleShot(0, h.window.get(), [&] { ticked = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }));
  ASSERT_EQ(h.doubles.secrets->heldAnswers(), 1);
  // While an answer is pending, the field, Save and Remove are all disabled. The typed text stays
  // in the field but appears in no label.
  EXPECT_EQ(h.text("settings.ai.key-status"), "Waiting for the keyring…");
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_FALSE(field->isEnabled());
  EXPECT_EQ(field->text(), "sk-slow-Secret42");
  for (const QLabel *label : h.window->findChildren<QLabel *>())
    EXPECT_FALSE(label->text().contains(QStringLiteral("Secret42")))
        << label->objectName().toStdString();

  // Releasing the one held answer completes the save. The field is re-enabled and cleared.
  h.doubles.secrets->releaseAnswer();
  h.settleKeychain();
  EXPECT_EQ(h.text("settings.ai.key-status"), "OpenAI key saved in the keyring");
  EXPECT_TRUE(field->isEnabled());
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_EQ(h.monitor->aiInsight(),
            "OpenAI key saved in the keyring. AI recommendations are ready.");

  // A failed save keeps what was typed, for another try.
  h.doubles.secrets->setHoldingAnswers(false);
  h.doubles.secrets->setFailing(true);
  // keyClicks types into the field emptied by the save, so it holds exactly "sk-next". That value
  // passes the key check, so the error that follows comes from the keychain.
  QTest::keyClicks(field, QStringLiteral("sk-next"));
  h.click("settings.ai.save-key");
  h.settleKeychain();
  // After a failed save the field keeps its text and Save stays enabled, so the user can try
  // again.
  EXPECT_EQ(field->text(), "sk-next");
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(h.monitor->aiInsight(), "Could not save the key in the keyring.");
}

TEST(SettingsSheetAI, AKeyringThatDoesNotAnswerIsNotShownAsHoldingNoKey) {
  Harness h(QStringLiteral("AI"), [](MonitorDoubles &doubles) {
    // Answers are delayed by 20 seconds. The status must change within qWaitFor's five-second
    // default, so the sheet has to report "did not answer" well before any answer arrives.
    doubles.secrets->setAnswerDelay(std::chrono::seconds(20), std::chrono::milliseconds(100));
  });
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return h.text("settings.ai.key-status") == "The keyring did not answer"; }));
  // Remove stays disabled, because an unanswered keyring does not show whether a key exists.
  EXPECT_FALSE(h.find<QPushButton>("settings.ai.remove-key")->isEnabled());
  // Where the key is kept, as it is on this system.
  EXPECT_EQ(h.text("settings.ai.key-note"),
            "Default model is gpt-5.6-luna for efficient analysis. The key is stored in the "
            "desktop keyring (the Secret Service) and is never included in reports.");
}

TEST(SettingsSheetAI, ARefusedKeyStaysInTheFieldAndStoresNothing) {
  Harness h;
  // This text fails the key-format check. The store refuses it before any keychain call, so
  // nothing is written and the status still reads "no key".
  h.replaceText("settings.ai.key-field", QStringLiteral("not-a-key"));
  h.click("settings.ai.save-key");
  EXPECT_EQ(h.doubles.secrets->itemCount(), 0);
  EXPECT_EQ(h.find<QLineEdit>("settings.ai.key-field")->text(), "not-a-key");
  EXPECT_EQ(h.monitor->aiInsight(), "That does not look like an OpenAI API key.");
  EXPECT_EQ(h.text("settings.ai.key-status"), "No OpenAI key saved");
}

TEST(SettingsSheetAI, ModelFieldShowsTheTrimmedStoredName) {
  Harness h;
  QLineEdit *model = h.find<QLineEdit>("settings.ai.model");
  // The field starts from the model name in the store's defaults.
  EXPECT_EQ(model->text(), "gpt-5.6-luna");
  h.replaceText("settings.ai.model", QString());
  // Clearing the field stores an empty name rather than falling back to a default.
  EXPECT_EQ(h.monitor->openAIModel(), "");
  QTest::keyClicks(model, QStringLiteral("gpt-x "));
  // The typed trailing space is trimmed in the store and in the preference. The field is redrawn
  // with the trimmed text even while being typed in.
  EXPECT_EQ(h.monitor->openAIModel(), "gpt-x");
  EXPECT_EQ(model->text(), "gpt-x");
  EXPECT_EQ(h.preference(SystemMonitor::openAIModelKey()).toString(), "gpt-x");
}

TEST(SettingsSheetAI, TogglesWriteThroughTheStore) {
  Harness h;
  const struct {
    const char *name;
    QString key;
    std::function<bool(const SystemMonitor &)> read;
  } cases[] = {
      {"settings.ai.safe-actions", SystemMonitor::aiSafeActionsKey(),
       [](const SystemMonitor &m) { return m.aiSafeActionsEnabled(); }},
      {"settings.ai.redact", SystemMonitor::aiRedactProcessDetailsKey(),
       [](const SystemMonitor &m) { return m.aiRedactProcessDetails(); }},
      {"settings.ai.require-preview", SystemMonitor::aiRequirePreviewKey(),
       [](const SystemMonitor &m) { return m.aiRequirePreview(); }},
  };
  // For each checkbox the test checks that it starts as the store reads it. One click then flips
  // the store value, the saved preference and the checkbox together.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QCheckBox *toggle = h.find<QCheckBox>(c.name);
    const bool before = c.read(*h.monitor);
    EXPECT_EQ(toggle->isChecked(), before);
    h.click(c.name);
    EXPECT_EQ(c.read(*h.monitor), !before);
    EXPECT_EQ(h.preference(c.key).toBool(), !before);
    EXPECT_EQ(toggle->isChecked(), !before);
  }
}

TEST(SettingsSheetAI, AutonomyPickerStaysOnApprenticeUnderTheEmergencyStop) {
  Harness h;
  // Choosing trusted updates both the store's mode and the explanation under the picker.
  h.click("settings.ai.autonomy.trusted");
  EXPECT_EQ(h.monitor->aiAutonomyMode(), AIAutonomyMode::trusted);
  EXPECT_EQ(h.text("settings.ai.autonomy-detail"),
            "AI may auto-approve trusted low-risk actions, but you still run them.");

  // The emergency stop forces the mode to apprentice, and the picker follows.
  h.monitor->engageEmergencyStop();
  EXPECT_TRUE(h.find<QToolButton>("settings.ai.autonomy.apprentice")->isChecked());
  // While stopped, clicking autopilot is refused. The picker springs back to apprentice, and the
  // last action says why.
  h.click("settings.ai.autonomy.autopilot");
  EXPECT_EQ(h.monitor->aiAutonomyMode(), AIAutonomyMode::apprentice);
  EXPECT_TRUE(h.find<QToolButton>("settings.ai.autonomy.apprentice")->isChecked());
  EXPECT_FALSE(h.find<QToolButton>("settings.ai.autonomy.autopilot")->isChecked());
  EXPECT_EQ(h.text("settings.ai.autonomy-detail"),
            "AI suggests actions. You approve and run them.");
  EXPECT_EQ(h.monitor->lastAction(),
            "AI remains in Apprentice mode while Emergency Stop is engaged.");
}

TEST(SettingsSheetAI, PayloadPreviewBeforeTheFirstSampleCopiesNothing) {
  Harness h;
  // With no sample taken yet there is nothing to preview, so the clipboard double records zero
  // writes.
  h.click("settings.ai.copy-preview");
  EXPECT_EQ(h.doubles.clipboard->writes(), 0);
  EXPECT_EQ(h.monitor->lastAction(), "No AI payload preview is available yet.");
}

TEST(SettingsSheetRemote, TheSSHUserFieldShowsWhatTheStoreKept) {
  Harness h(QStringLiteral("Remote"));
  QLineEdit *field = h.find<QLineEdit>("settings.remote.ssh-user");
  // The field starts from the username the doubles supply.
  EXPECT_EQ(field->text(), "tester");
  const QString refusal =
      QStringLiteral("SSH usernames may contain only letters, numbers, period, underscore, and "
                     "hyphen.");
  // The cases run in order, and each refused value leaves the last accepted one, "carol", in the
  // store and in the field. For example, "  carol  " is trimmed to "carol". "bob@host", "bob
  // smith", "1bob" and ".bob" are then refused. 32 letters are accepted and 33 are refused. An
  // empty name is accepted.
  const struct {
    QString typed;
    QString kept;
    bool refused;
  } cases[] = {
      {"alice", "alice", false},
      {"  carol  ", "carol", false},
      {"bob@host", "carol", true},
      {"bob smith", "carol", true},
      {"1bob", "carol", true},
      {".bob", "carol", true},
      {QString(33, u'a'), "carol", true},
      {QString(32, u'a'), QString(32, u'a'), false},
      {"", "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // The last action is reset on each pass, so a refusal message can only come from this pass's
    // edit.
    h.monitor->assignLastAction(QStringLiteral("Monitoring started."));
    h.replaceText("settings.remote.ssh-user", c.typed);
    EXPECT_EQ(h.monitor->sshUsername(), c.kept);
    EXPECT_EQ(field->text(), c.kept);
    EXPECT_EQ(h.monitor->lastAction() == refusal, c.refused);
  }
  // The last case stored an empty name, and the preference holds exactly that.
  EXPECT_EQ(h.preference(SystemMonitor::sshUsernameKey()).toString(), "");
}

TEST(SettingsSheetRemote, ARefreshLeavesAFieldBeingEditedAloneButAStoreChangeReplacesIt) {
  Harness h(QStringLiteral("Remote"));
  QLineEdit *field = h.find<QLineEdit>("settings.remote.ssh-user");
  h.replaceText("settings.remote.ssh-user", QStringLiteral("alice"));
  // A cursor in the middle of the field shows whether a refresh rewrote the text.
  field->setCursorPosition(2);

  // Store changes that do not touch the username leave the text and cursor as the user left them.
  h.monitor->assignLastAction(QStringLiteral("Something else happened."));
  h.monitor->assignHistory({HistoryPoint()});
  EXPECT_EQ(field->text(), "alice");
  EXPECT_EQ(field->cursorPosition(), 2);

  // A change to the username itself replaces the field's text.
  h.monitor->assignSshUsername(QStringLiteral("zed"));
  EXPECT_EQ(field->text(), "zed");
}

TEST(SettingsSheetRemote, CopyPublicKeyAndTheKeyStatus) {
  Harness h(QStringLiteral("Remote"));
  EXPECT_EQ(h.text("settings.remote.key-status"), h.monitor->localPublicKeyStatus());
  // Copying puts a key-generation command on the clipboard double rather than any key material.
  h.click("settings.remote.copy-public-key");
  EXPECT_EQ(h.doubles.clipboard->text(), "ssh-keygen -t ed25519 -C \"tarnwick@$(hostname)\"");
  EXPECT_EQ(h.monitor->lastAction(), "Copied SSH key generation command.");
  // The key-status label follows the store's status whenever it changes.
  h.monitor->assignLocalPublicKeyStatus(QStringLiteral("Local SSH public key found."));
  EXPECT_EQ(h.text("settings.remote.key-status"), "Local SSH public key found.");
}

// Return answers only the sheet's Done: a button just clicked keeps the
// focus, and Return must not press it a second time.
TEST(SettingsSheet, ReturnAfterAnyButtonPressesDoneAndNothingElse) {
  Harness h;
  const struct {
    const char *tab;
    const char *button;
  } cases[] = {
      {"Safety", "settings.safety.stop-button"},
      {"Local", "settings.local.check-updates"},
      {"Local", "settings.local.expand-sections"},
      {"AI", "settings.ai.copy-preview"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    // The sheet is reopened each pass, because the previous pass's Return closed it.
    h.open(QString::fromLatin1(c.tab));

    // The sheet must be the active window for the key press to be delivered.
    h.sheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.sheet()));
    // Stop state, update-check count and last action are recorded so the test can prove the click
    // took effect.
    const bool stopped = h.monitor->automationEmergencyStopEngaged();
    const int checks = h.updates.checks();
    const QString status = h.monitor->lastAction();
    h.click(c.button);
    const bool stoppedAfterClick = h.monitor->automationEmergencyStopEngaged();
    const int checksAfterClick = h.updates.checks();
    EXPECT_TRUE(stoppedAfterClick != stopped || checksAfterClick != checks ||
                h.monitor->lastAction() != status)
        << "the click reached the store";

    // The clicked button still has the focus, and Return is sent to it.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Return);
    // Return must close the sheet through Done, and it must not press the focused button a second
    // time.
    EXPECT_FALSE(h.monitor->showSettings()) << "Return pressed Done";
    EXPECT_EQ(h.monitor->automationEmergencyStopEngaged(), stoppedAfterClick);
    EXPECT_EQ(h.updates.checks(), checksAfterClick);
    // The hide is flushed before the next pass opens the sheet again.
    QCoreApplication::processEvents();
  }
}

TEST(SettingsSheetLocal, ButtonsCallTheStoreAndTheUpdater) {
  Harness h(QStringLiteral("Local"));
  h.click("settings.local.collapse-sections");
  EXPECT_EQ(h.monitor->lastAction(), "Collapsed all dashboard sections.");
  // Collapsing marks sections as collapsed, and expanding clears them all.
  EXPECT_FALSE(h.monitor->collapsedSections().isEmpty());
  h.click("settings.local.expand-sections");
  EXPECT_EQ(h.monitor->lastAction(), "Expanded all dashboard sections.");
  EXPECT_TRUE(h.monitor->collapsedSections().isEmpty());

  h.click("settings.local.check-updates");
  // The recording checker counts each check, so one click gives exactly one.
  EXPECT_EQ(h.updates.checks(), 1);
  // The tooltip says what a check does in this build, as the checker tells it.
  EXPECT_EQ(h.find<QPushButton>("settings.local.check-updates")->toolTip(),
            h.updates.checkDescription());

  // With the harness's default doubles, install reports it cannot find the running program.
  h.click("settings.local.install");
  EXPECT_EQ(h.monitor->lastAction(), "Could not locate the running program.");

  // The wizard opens over the sheet, which stays.
  h.click("settings.local.setup-wizard");
  EXPECT_TRUE(h.monitor->showSetupWizard());
  EXPECT_TRUE(h.monitor->showSettings());
  QCoreApplication::processEvents();
  EXPECT_TRUE(h.window->setupWizardSheet()->isVisible());
  EXPECT_TRUE(h.sheet()->isVisible());
}

TEST(SettingsSheetLocal, LaunchAtLoginButtonsWriteAndRemoveTheEntry) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  // XDG_CONFIG_HOME is pointed at a temporary directory, so the login entry is written there. The
  // old value is kept so it can be restored.
  const QByteArray before = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  {
    // The inner block destroys the harness before the variable is restored. The program path lies
    // inside the temporary directory.
    Harness h(QStringLiteral("Local"), [&](MonitorDoubles &doubles) {
      doubles.applicationFilePath = config.filePath(QStringLiteral("bin/tarnwick"));
    });
    h.click("settings.local.enable-login");
    // If the entry was not written, the store's last action is printed to explain why.
    EXPECT_TRUE(QFile::exists(h.monitor->launchAgentPath()))
        << h.monitor->lastAction().toStdString();
    h.click("settings.local.disable-login");
    // The entry goes to the Trash, a recording one here.
    EXPECT_EQ(h.doubles.trash->requests(), QStringList{h.monitor->launchAgentPath()});
    EXPECT_EQ(h.monitor->lastAction(), "Disabled launch at login.");
  }
  // isNull tells a variable that was unset apart from one set to empty, so each is restored as it
  // was.
  if (before.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", before);
}

TEST(SettingsSheetLocal, NotificationToggleFollowsTheStore) {
  Harness h(QStringLiteral("Local"));
  QCheckBox *toggle = h.find<QCheckBox>("settings.local.notification-actions");
  // The toggle starts checked from the store's default.
  EXPECT_TRUE(toggle->isChecked());
  h.click("settings.local.notification-actions");
  EXPECT_FALSE(h.monitor->notificationsIncludeActions());
  EXPECT_FALSE(h.preference(SystemMonitor::notificationActionsKey()).toBool());
  EXPECT_EQ(h.monitor->lastAction(), "Notification action buttons disabled.");
  // A store-side change re-checks the box without any click.
  h.monitor->setNotificationsIncludeActions(true);
  EXPECT_TRUE(toggle->isChecked());
}

TEST(SettingsSheetAutomation, RuleTogglesCallTheSettersAndSpringBackUnderTheStop) {
  Harness h(QStringLiteral("Automation"));
  const struct {
    const char *name;
    std::function<bool(const SystemMonitor &)> read;
    const char *refusal;
  } cases[] = {
      {"settings.automation.auto-select",
       [](const SystemMonitor &m) { return m.autoSelectTopOffender(); },
       "Auto-select remains off while Emergency Stop is engaged."},
      {"settings.automation.auto-purge",
       [](const SystemMonitor &m) { return m.autoPurgeSustainedMemory(); },
       "Auto-purge remains off while Emergency Stop is engaged."},
      {"settings.automation.auto-scan",
       [](const SystemMonitor &m) { return m.autoScanRemoteMacs(); },
       "Remote auto-scan remains off while Emergency Stop is engaged."},
      {"settings.autopilot.enabled",
       [](const SystemMonitor &m) { return m.diskAutopilotEnabled(); },
       "Disk Autopilot remains off while Emergency Stop is engaged."},
  };
  // First, each automation toggle flips freely, and the store and checkbox agree after each click.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QCheckBox *toggle = h.find<QCheckBox>(c.name);
    const bool before = c.read(*h.monitor);
    h.click(c.name);
    EXPECT_EQ(c.read(*h.monitor), !before);
    EXPECT_EQ(toggle->isChecked(), !before);
  }

  // Engaging the stop turns every automation off; switching one on springs back.
  h.monitor->engageEmergencyStop();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QCheckBox *toggle = h.find<QCheckBox>(c.name);
    EXPECT_FALSE(toggle->isChecked());
    h.click(c.name);
    EXPECT_FALSE(c.read(*h.monitor));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(h.monitor->lastAction(), c.refusal);
  }
}

TEST(SettingsSheetAutomation, SlidersWriteEachStepAndShowTheStoredValue) {
  Harness h(QStringLiteral("Automation"));
  const struct {
    const char *name;
    QString key;
    std::function<double(const SystemMonitor &)> read;
    int positions;
    QString firstText, lastText;
    double firstValue, lastValue;
  } cases[] = {
      {"settings.autopilot.act-below", SystemMonitor::diskMinimumFreeKey(),
       [](const SystemMonitor &m) { return m.diskMinimumFreeGB(); }, 20, "5 GB free", "100 GB free",
       5, 100},
      {"settings.autopilot.cache-age", SystemMonitor::diskCleanupAgeKey(),
       [](const SystemMonitor &m) { return m.diskCleanupAgeDays(); }, 84, "7 days", "90 days", 7,
       90},
      {"settings.autopilot.max-per-run", SystemMonitor::diskMaxCleanupKey(),
       [](const SystemMonitor &m) { return m.diskMaxCleanupGB(); }, 4, "0.5 GB", "2.0 GB", 0.5,
       2.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QSlider *slider = h.find<QSlider>(c.name);
    QLabel *value = h.find<QLabel>(QString::fromUtf8(c.name) + "-value");
    // A slider's position count is maximum minus minimum plus one. For example, cache-age has 84
    // positions covering 7 to 90 days.
    EXPECT_EQ(slider->maximum() - slider->minimum() + 1, c.positions);
    slider->setFocus();
    // Home and End move to the two ends. Each step writes the store value and the preference, and
    // the label shows the stored value.
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(c.read(*h.monitor), c.firstValue);
    EXPECT_DOUBLE_EQ(h.preference(c.key).toDouble(), c.firstValue);
    EXPECT_EQ(value->text(), c.firstText);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_DOUBLE_EQ(c.read(*h.monitor), c.lastValue);
    EXPECT_EQ(value->text(), c.lastText);
  }

  // A knob the user holds is not moved by the store; it follows on release.
  QSlider *age = h.find<QSlider>("settings.autopilot.cache-age");
  // setSliderDown acts as a user holding the knob. While held, a store change must not move the
  // knob.
  age->setSliderDown(true);
  const int held = age->value();
  h.monitor->setDiskCleanupAgeDays(30);
  EXPECT_EQ(age->value(), held);
  age->setSliderDown(false);
  // On release the knob follows the store. Its position is days minus 7, so 30 days gives 23.
  EXPECT_EQ(age->value(), 30 - 7);
  EXPECT_EQ(h.text("settings.autopilot.cache-age-value"), "30 days");
}

// The two label texts take only the whole-number part. For example, 20.9 gives "20" and -0.5 gives
// "0". NaN and infinity are printed as "nan" and "inf" rather than failing. The count is not made
// singular, so 1 gives "1 days".
TEST(SettingsSheetAutomation, SliderTextsTruncateAndSurviveValuesThatAreNotNumbers) {
  const struct {
    double value;
    const char *free, *age;
  } cases[] = {
      {20.0, "20 GB free", "20 days"},
      {20.9, "20 GB free", "20 days"},
      {1.0, "1 GB free", "1 days"},
      {-0.5, "0 GB free", "0 days"},
      {std::numeric_limits<double>::quiet_NaN(), "nan GB free", "nan days"},
      {std::numeric_limits<double>::infinity(), "inf GB free", "inf days"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(AutomationSettingsTab::minimumFreeText(c.value), c.free);
    EXPECT_EQ(AutomationSettingsTab::cacheAgeText(c.value), c.age);
  }
  // The per-run text follows the default locale's decimal sign. The locale is process-wide, and
  // the test leaves it at US English.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(AutomationSettingsTab::maxPerRunText(1.5), "1,5 GB");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(AutomationSettingsTab::maxPerRunText(1.5), "1.5 GB");

  // A stored free-space limit that is no number leaves the knob at an end.
  Harness h(QStringLiteral("Automation"));
  // A stored infinite limit puts the knob at its maximum, while the label still shows the raw
  // value.
  h.monitor->assignDiskMinimumFreeGB(std::numeric_limits<double>::infinity());
  EXPECT_EQ(h.find<QSlider>("settings.autopilot.act-below")->value(),
            h.find<QSlider>("settings.autopilot.act-below")->maximum());
  EXPECT_EQ(h.text("settings.autopilot.act-below-value"), "inf GB free");
}

TEST(SettingsSheetAutomation, ReviewStartsAScanAndReportsWhatItFound) {
  Harness h(QStringLiteral("Automation"));
  h.click("settings.autopilot.review");
  // The status changes at once when the scan starts.
  EXPECT_EQ(h.monitor->diskAutopilotStatus(), "Scanning old user cache files…");
  // The scan's result arrives only after the background work ends and its queued events are
  // handled. The doubles offer no eligible files.
  h.monitor->waitForBackgroundWork();
  QCoreApplication::processEvents();
  EXPECT_EQ(h.monitor->diskAutopilotStatus(), "No eligible cache files were found.");
}

TEST(SettingsSheetSafety, EmergencyStopPanelAndNeverQuitList) {
  Harness h(QStringLiteral("Safety"));
  QPushButton *button = h.find<QPushButton>("settings.safety.stop-button");
  EXPECT_EQ(h.text("settings.safety.stop-title"), "Automation Emergency Stop");
  EXPECT_EQ(button->text(), "Emergency Stop");
  EXPECT_EQ(h.text("settings.safety.never-quit"), "No custom app groups are protected yet.");

  // Trusted mode is set first, to show that stopping and resuming does not bring it back.
  h.monitor->setAIAutonomyMode(AIAutonomyMode::trusted);
  h.click("settings.safety.stop-button");
  EXPECT_TRUE(h.monitor->automationEmergencyStopEngaged());
  EXPECT_EQ(h.text("settings.safety.stop-title"), "Emergency Stop Engaged");
  EXPECT_EQ(button->text(), "Resume Manual Mode");

  h.click("settings.safety.stop-button");
  // After resuming, autonomy stays at apprentice and auto-select stays off, because resuming
  // restores nothing the stop turned off.
  EXPECT_FALSE(h.monitor->automationEmergencyStopEngaged());
  EXPECT_EQ(h.monitor->aiAutonomyMode(), AIAutonomyMode::apprentice);
  EXPECT_FALSE(h.monitor->autoSelectTopOffender());
  EXPECT_EQ(button->text(), "Emergency Stop");

  // The list is sorted case-sensitively, capitals first, and names differing only in case both
  // stay. So "notes" comes last, after "Notes".
  h.monitor->assignProtectedAppNames({"Safari", "Mail", "notes", "Notes", "Zoom"});
  EXPECT_EQ(h.text("settings.safety.never-quit"), "Mail, Notes, Safari, Zoom, notes");
}

TEST(SettingsSheetSafety, TheGuardrailsNameTheCachesFolderReallyCleaned) {
  Harness h(QStringLiteral("Safety"), [](MonitorDoubles &doubles) {
    // The caches folder is moved under home, and the guardrail text names it with "~" in place of
    // the home path.
    doubles.userCaches.path = doubles.homePath + QStringLiteral("/.cache/apps");
  });
  EXPECT_EQ(h.text("settings.safety.guardrails"),
            "AI cannot quit local or remote processes. Disk Autopilot is restricted to old "
            "regular files in ~/.cache/apps, moves them to Trash, and cannot touch Documents, "
            "Desktop, Downloads, app data, or symlinks. Remote purge is disabled per Mac until "
            "enabled in that Mac's profile.");
}

TEST(SettingsSheetLayout, EveryTabFitsTheSheetAtTheWindowsMinimumSize) {
  Harness h;
  // Every tab is checked at the window's minimum size. Long protected names are set so the
  // never-quit list is at its widest.
  h.window->resize(h.window->minimumSize());
  h.monitor->assignProtectedAppNames({"Safari", "Mail", "Notes", "Visual Studio Code", "Xcode"});
  for (const SettingsView::Tab &tab : SettingsView::tabs()) {
    SCOPED_TRACE(tab.tag.toStdString());
    h.monitor->assignSettingsTab(tab.tag);
    layout_checks::settleLayout();
    SheetHost *sheet = h.sheet();
    // At the window's minimum size the sheet is exactly 760 by 680.
    EXPECT_EQ(sheet->size(), QSize(760, 680));
    layout_checks::saveShot(sheet, QStringLiteral("settings-") + tab.tag.toLower());

    QWidget *viewport = h.view()->scrollArea()->viewport();
    QWidget *body = h.view()->scrollArea()->widget();
    EXPECT_LE(body->width(), viewport->width()) << "the cards are wider than the sheet";
    // The checked area spans the viewport's width and the taller of the body and the viewport.
    // Content below the fold counts as reachable by scrolling, not as cut.
    const QRect shown(body->mapTo(sheet, QPoint(0, 0)),
                      QSize(viewport->width(), std::max(body->height(), viewport->height())));
    layout_checks::expectNothingCutOrOverlapping(body, sheet, shown);
    // The header and the tab picker outside the scroll area.
    const QRect sheetRect(QPoint(0, 0), sheet->size());
    // The title, subtitle and tab buttons sit outside the scroll area, so each must fit inside the
    // sheet itself.
    for (const char *name : {"settings.title", "settings.subtitle"})
      EXPECT_TRUE(sheetRect.contains(layout_checks::textRect(h.find<QLabel>(name), sheet)));
    for (const QAbstractButton *button :
         h.find<QWidget>("settings.tabs")->findChildren<QAbstractButton *>())
      EXPECT_TRUE(sheetRect.contains(layout_checks::windowRect(button, sheet)));
  }
}

TEST(SettingsSheetLayout, ButtonRowsWrapInsteadOfWideningTheCard) {
  MonitorDoubles doubles;
  // The view is built alone from doubles and a bare store, without the main window, so it can be
  // made narrower than the window allows.
  doubles.arguments << QStringLiteral("--ui-testing");
  SystemMonitor monitor(doubles.services());
  monitor.assignSettingsTab(QStringLiteral("Local"));
  RecordingUpdateCheck checker;
  SettingsView view(
      monitor, [] {}, checker);
  // At 480 wide, the Local card must fit the viewport rather than push past it.
  view.resize(480, 680);
  view.show();
  layout_checks::settleLayout();
  layout_checks::saveShot(&view, QStringLiteral("settings-local-narrow"));

  const QWidget *card = view.findChild<QWidget *>("settings.card.local");
  const QRect cardRect(card->mapTo(&view, QPoint(0, 0)), card->size());
  const QWidget *viewport = view.scrollArea()->viewport();
  EXPECT_LE(cardRect.right(), viewport->mapTo(&view, QPoint(0, 0)).x() + viewport->width());
  layout_checks::expectNothingCutOrOverlapping(card, &view, cardRect);
  const QWidget *install = view.findChild<QWidget *>("settings.local.install");
  const QWidget *updates = view.findChild<QWidget *>("settings.local.check-updates");
  // The check-updates button sitting lower than install shows the button row wrapped onto a second
  // line.
  EXPECT_GT(updates->mapTo(&view, QPoint(0, 0)).y(), install->mapTo(&view, QPoint(0, 0)).y());
}

} // namespace
