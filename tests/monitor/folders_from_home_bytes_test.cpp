// The store over the production services, started where HOME or an XDG base
// variable names a folder whose name is not valid UTF-8. Decoded as text such
// a name reads U+FFFD, which encodes again as another folder's name, beside
// the one meant: every action that would make something there refuses with
// one sentence that says why, and nothing is made beside the home.

#include "monitor/monitor_services.h"
#include "monitor/system_monitor.h"
#include "platform/memory_secret_store.h"
#include "platform/recording_opener.h"
#include "support/home_by_bytes.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct Outcome {
  const char *action;
  std::function<void(SystemMonitor &)> run;
  // The sentence the action ends with, as the newest activity event; one
  // that ends in "…" is matched up to there.
  QString sentence;
};

QString newestDetail(const SystemMonitor &monitor) {
  return monitor.activityLog().isEmpty() ? QString() : monitor.activityLog().first().detail;
}

std::unique_ptr<SystemMonitor> productionStore() {
  MonitorServices services = MonitorServices::production({QStringLiteral("tarnwick")});
  services.secrets = std::make_shared<MemorySecretStore>();
  services.opener = std::make_shared<RecordingOpener>();
  auto monitor = std::make_unique<SystemMonitor>(services);
  // A report to export, without sampling this machine.
  monitor->assignSnapshot(SystemSnapshot{});
  return monitor;
}

void runAll(SystemMonitor &monitor, const std::vector<Outcome> &outcomes) {
  for (const Outcome &outcome : outcomes) {
    SCOPED_TRACE(outcome.action);
    outcome.run(monitor);
    monitor.waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
    const std::string said = newestDetail(monitor).toStdString();
    if (outcome.sentence.endsWith(u'…'))
      EXPECT_TRUE(newestDetail(monitor).startsWith(outcome.sentence.chopped(1))) << said;
    else
      EXPECT_EQ(said, outcome.sentence.toStdString());
  }
}

const auto exportDiagnostics = [](SystemMonitor &m) { m.exportDiagnostics(); };
const auto exportSetupScript = [](SystemMonitor &m) { m.exportRemoteSetupScript(); };
const auto install = [](SystemMonitor &m) { m.installToApplications(); };
const auto enableLaunch = [](SystemMonitor &m) { m.enableLaunchAtLogin(); };
const auto disableLaunch = [](SystemMonitor &m) { m.disableLaunchAtLogin(); };
const auto reviewCaches = [](SystemMonitor &m) { m.reviewEligibleCacheFiles(); };
const auto analyzeStorage = [](SystemMonitor &m) { m.analyzeStorage(); };

} // namespace

TEST(FoldersFromHomeBytes, AHomeNamedInNoValidTextGetsNothingMadeAndEveryActionSaysWhy) {
  HomeByBytes home("home\xff");
  ASSERT_TRUE(home.isValid());
  std::unique_ptr<SystemMonitor> monitor = productionStore();
  EXPECT_EQ(monitor->services().homePath.toStdString(), "");

  const QString why = QStringLiteral("the home folder's path (HOME) is not valid UTF-8 text");
  runAll(
      *monitor,
      {
          {"diagnostics", exportDiagnostics,
           "Could not export diagnostics: " + why +
               ", so the reports folder in it cannot be named."},
          {"setup script", exportSetupScript,
           "Could not export remote setup script: " + why +
               ", so the reports folder in it cannot be named."},
          {"install", install,
           "Install did not complete. The folders to install into cannot be named, because " + why +
               "."},
          {"launch at login", enableLaunch,
           "Could not enable launch at login: the autostart folder cannot be named, because " +
               why + "."},
          {"no launch at login", disableLaunch,
           "Could not disable launch at login: the autostart folder cannot be named, because " +
               why + "."},
          {"cache review", reviewCaches,
           "Disk Autopilot cleans nothing: the caches folder cannot be named, because " + why +
               "."},
          {"large files", analyzeStorage, "The personal folders cannot be analyzed: " + why + "."},
      });
  EXPECT_EQ(monitor->storageAnalyzerStatus().toStdString(), newestDetail(*monitor).toStdString());
  EXPECT_TRUE(monitor->diskAutopilotStatus().startsWith("Disk Autopilot cleans nothing: "))
      << monitor->diskAutopilotStatus().toStdString();

  EXPECT_EQ(home.besideTheHome(), QList<QByteArray>{"home\xff"});
  EXPECT_EQ(home.inTheHome(), QList<QByteArray>{});
}

// With a home that is valid text, only the folders named by the variables
// that are not are refused; the caches folder set in no valid text is passed
// over for ~/.cache, and the activity log says why.
TEST(FoldersFromHomeBytes, XdgFoldersNamedInNoValidTextAreRefusedOrPassedOver) {
  HomeByBytes home("home", "config\xfe", "data\xfd", "cache\xfc");
  ASSERT_TRUE(home.isValid());
  std::unique_ptr<SystemMonitor> monitor = productionStore();
  const QString homePath = QFile::decodeName(home.home());
  EXPECT_EQ(monitor->services().homePath.toStdString(), homePath.toStdString());

  runAll(*monitor,
         {
             {"diagnostics", exportDiagnostics,
              "Exported diagnostics to " + homePath + "/Documents/Tarnwick Reports/…"},
             {"setup script", exportSetupScript, "Exported remote SSH setup script."},
             {"install", install,
              "Install did not complete. The folders to install into cannot be named, because "
              "the path in XDG_DATA_HOME is not valid UTF-8 text."},
             {"launch at login", enableLaunch,
              "Could not enable launch at login: the autostart folder cannot be named, because "
              "the path in XDG_CONFIG_HOME is not valid UTF-8 text."},
             {"cache review", reviewCaches, "Disk review found no cache files older than 30 days."},
         });
  QStringList details;
  for (const ActivityEvent &event : monitor->activityLog())
    details.append(event.detail);
  EXPECT_TRUE(details.contains("Disk Autopilot does not clean XDG_CACHE_HOME (" +
                               QFile::decodeName(home.home().chopped(4) + "cache\xfc") +
                               ") because its path is not valid UTF-8 text; it cleans ~/.cache "
                               "instead."))
      << details.join('\n').toStdString();

  EXPECT_EQ(home.besideTheHome(), QList<QByteArray>{"home"});
}

// What is said where a folder cannot be named is all that happened: switched
// on, Disk Autopilot says at once that it cannot clean and why, and its status
// keeps saying so; an export refuses rather than put its file elsewhere; and a
// home that cannot be named is still found, by its bytes, in the texts the AI
// is sent.
TEST(FoldersFromHomeBytes, SentencesSayNoMoreThanHappened) {
  struct Case {
    const char *name;
    QByteArray home;
    // A user-dirs.dirs written into the config folder, if any.
    QByteArray userDirs;
    std::function<void(SystemMonitor &, const HomeByBytes &)> check;
  };
  const QString homeWhy = QStringLiteral("the home folder's path (HOME) is not valid UTF-8 text");
  const std::vector<Case> cases{
      {"enable with an unnamed home",
       "home\xff",
       {},
       [&](SystemMonitor &m, const HomeByBytes &) {
         m.setDiskAutopilotEnabled(true);
         EXPECT_EQ(m.lastAction().toStdString(),
                   ("Disk Autopilot enabled in Apprentice mode, but it cleans nothing: the caches "
                    "folder cannot be named, because " +
                    homeWhy + ".")
                       .toStdString());
         const QString status =
             "Disk Autopilot cleans nothing: the caches folder cannot be named, because " +
             homeWhy + ".";
         EXPECT_EQ(m.diskAutopilotStatus().toStdString(), status.toStdString());
         // A pass with free space to spare is no reason to call it healthy.
         SystemSnapshot plenty;
         plenty.disk = DiskSnapshot(500, 400);
         m.checkDiskAutopilot(plenty);
         EXPECT_EQ(m.diskAutopilotStatus().toStdString(), status.toStdString());
       }},
      {"export with an unnamed Documents", "home",
       "XDG_DOCUMENTS_DIR=\"$HOME/Dok\xfc"
       "mente\"\n",
       [](SystemMonitor &m, const HomeByBytes &home) {
         for (const auto &[what, run] : std::vector<std::pair<const char *, std::function<void()>>>{
                  {"diagnostics", [&] { m.exportDiagnostics(); }},
                  {"remote setup script", [&] { m.exportRemoteSetupScript(); }}}) {
           SCOPED_TRACE(what);
           run();
           EXPECT_TRUE(m.lastAction().endsWith(
               ": the Documents folder's path (XDG_DOCUMENTS_DIR in user-dirs.dirs) is not "
               "valid UTF-8 text, so the reports folder in it cannot be named."))
               << m.lastAction().toStdString();
         }
         EXPECT_EQ(home.inTheHome(), QList<QByteArray>{}) << "nothing made in the home";
       }},
      {"redaction of a home outside the usual parents",
       "home\xff",
       {},
       [](SystemMonitor &m, const HomeByBytes &home) {
         const QString under = QFile::decodeName(home.home() + "/Private Projects/plan.txt");
         m.recordActivity(QStringLiteral("Note"), QStringLiteral("Opened ") + under);
         const std::optional<QString> sent = m.buildReport(true);
         ASSERT_TRUE(sent);
         EXPECT_TRUE(sent->contains(u"Opened plan.txt")) << sent->toStdString();
         EXPECT_FALSE(sent->contains(u"Private Projects")) << sent->toStdString();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const HomeByBytes home(c.home, c.userDirs.isEmpty() ? QByteArray() : "config");
    ASSERT_TRUE(home.isValid());
    if (!c.userDirs.isEmpty()) {
      const QByteArray config = home.home().chopped(c.home.size()) + "config";
      ASSERT_EQ(::mkdir(config.constData(), 0700), 0);
      QFile file(QFile::decodeName(config + "/user-dirs.dirs"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.userDirs);
    }
    std::unique_ptr<SystemMonitor> monitor = productionStore();
    c.check(*monitor, home);
  }
}
