#include "app/recording_alert_presenter.h"
#include "app/vannic_updater.h"
#include "platform/clock.h"
#include "platform/memory_preferences.h"
#include "platform/opener.h"
#include "platform/recording_opener.h"
#include "platform/settable_clock.h"
#include "platform/xdg_paths.h"
#include "support/home_by_bytes.h"
#include "support/scratch_file_system.h"
#include "support/update_feed_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>
#include <unistd.h>

extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

namespace {

const QString kFeed = QStringLiteral("/feed.json");
const QString kDownload = QStringLiteral("/files/Tarnwick.AppImage");
const QByteArray kInstaller = QByteArray("installer bytes ").repeated(5000);

QString digestOf(const QByteArray &data) {
  return hexDigest(QCryptographicHash::hash(data, QCryptographicHash::Sha256));
}

class Updater : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server_.isListening());
    ASSERT_TRUE(dir_.isValid());
  }

  using Tweak = std::function<void(VannicUpdater::Configuration &)>;
  VannicUpdater &make(const QString &runningBuild = "5", bool withFeed = true,
                      const Tweak &tweak = {}) {
    VannicUpdater::Configuration configuration;
    if (withFeed) configuration.feedURL = server_.url(kFeed);
    configuration.downloadHost = server_.host();
    configuration.requiredScheme = QStringLiteral("http");
    configuration.runningBuild = runningBuild;
    configuration.runningVersion = QStringLiteral("1.0");
    configuration.downloadFolder = folder_;
    if (tweak) tweak(configuration);
    updater_ =
        std::make_unique<VannicUpdater>(preferences_, clock_, opener_, alerts_, configuration);
    return *updater_;
  }
  QString folder() const { return folder_; }

  void serveFeed(qint64 build, const QString &sha, bool withNotes = false,
                 std::optional<qint64> size = std::nullopt) {
    QString body = QStringLiteral(R"({"version":"2.0","build":%1,"downloadURL":"%2","sha256":"%3")")
                       .arg(build)
                       .arg(server_.url(kDownload).toString(), sha);
    if (withNotes)
      body += QStringLiteral(R"(,"releaseNotesURL":"%1")").arg(server_.url("/notes").toString());
    if (size) body += QStringLiteral(R"(,"size":%1)").arg(*size);
    server_.serve(kFeed, 200, (body + "}").toUtf8());
  }

  // Bounds only: a loaded machine may take long, a passing run never waits them out.
  void waitUntilIdle(int milliseconds = 30000) {
    EXPECT_TRUE(QTest::qWaitFor([this] { return updater_->state() == VannicUpdater::State::idle; },
                                milliseconds));
  }
  // Checks, accepts the offer and waits for the download's end.
  void downloadOffered(int milliseconds = 30000) {
    const qsizetype before = alerts_->alerts().size();
    updater_->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts_->alerts().size() > before; }, 30000));
    ASSERT_EQ(alerts_->alerts().last().buttons.first(), "Download and Verify");
    alerts_->answer(0);
    waitUntilIdle(milliseconds);
  }
  QStringList titles() const {
    QStringList list;
    for (const UpdateAlert &alert : alerts_->alerts())
      list.append(alert.title);
    return list;
  }
  bool dateStored() const { return preferences_->contains(VannicUpdater::defaultLastCheckKey()); }

  UpdateFeedServer server_;
  QTemporaryDir dir_;
  QString folder_ = dir_.path() + QStringLiteral("/cache/tarnwick/updates");
  std::shared_ptr<MemoryPreferences> preferences_ = std::make_shared<MemoryPreferences>();
  std::shared_ptr<SettableClock> clock_ = std::make_shared<SettableClock>();
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
  std::shared_ptr<RecordingAlertPresenter> alerts_ = std::make_shared<RecordingAlertPresenter>();
  std::unique_ptr<VannicUpdater> updater_;
};

TEST_F(Updater, ABuildThatIsNotNewerIsNotOffered) {
  // Only builds count: a higher version with a lower build stays unoffered.
  for (qint64 feedBuild : {5, 4}) {
    serveFeed(feedBuild, digestOf(kInstaller));
    VannicUpdater &updater = make("5");
    updater.checkForUpdates();
    waitUntilIdle();
    ASSERT_EQ(alerts_->alerts().size(), 1);
    const UpdateAlert alert = alerts_->alerts().first();
    EXPECT_EQ(alert.title, "Tarnwick Vannic is up to date");
    EXPECT_EQ(alert.text, "You\u2019re running version 1.0 (build 5).");
    EXPECT_EQ(alert.buttons, QStringList{"OK"});
    EXPECT_EQ(preferences_->value(updater.lastCheckKey()), QVariant(clock_->now()));
    *alerts_ = RecordingAlertPresenter();
  }
  // The automatic check says nothing when there is nothing new.
  make("5").checkForUpdates(false);
  waitUntilIdle();
  EXPECT_TRUE(alerts_->alerts().isEmpty());
}

TEST_F(Updater, ANewerBuildIsOfferedWithTwoOrThreeButtons) {
  serveFeed(6, digestOf(kInstaller));
  make("1.2").checkForUpdates(false); // a build text that is not an integer counts as 0
  ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_->alerts().isEmpty(); }, 10000));
  const UpdateAlert offer = alerts_->alerts().first();
  EXPECT_EQ(offer.title, "Tarnwick Vannic 2.0 is available");
  EXPECT_EQ(offer.text, "Build 6 is newer than build 0. Tarnwick will verify the installer\u2019s "
                        "SHA-256 checksum from the update feed before opening it.");
  EXPECT_EQ(offer.buttons, (QStringList{"Download and Verify", "Later"}));
  // The open offer keeps the updater busy; "Later" ends it with nothing fetched.
  EXPECT_EQ(updater_->state(), VannicUpdater::State::checking);
  alerts_->answer(1);
  EXPECT_EQ(updater_->state(), VannicUpdater::State::idle);
  EXPECT_EQ(server_.requests(kDownload), 0);

  serveFeed(6, digestOf(kInstaller), true);
  make("5").checkForUpdates();
  ASSERT_TRUE(QTest::qWaitFor([this] { return alerts_->alerts().size() == 2; }, 10000));
  EXPECT_EQ(alerts_->alerts().last().buttons,
            (QStringList{"Download and Verify", "Later", "Release Notes"}));
  alerts_->answer(2);
  EXPECT_EQ(opener_->opened(), QList<QUrl>{server_.url("/notes")});
  EXPECT_EQ(updater_->state(), VannicUpdater::State::idle);
  EXPECT_EQ(server_.requests(kDownload), 0);
}

TEST_F(Updater, AVerifiedDownloadReplacesAnEarlierOneAndIsOpened) {
  server_.serve(kDownload, 200, kInstaller);
  // The feed's digest in upper case matches the lower-case one computed, and
  // an announced size that is right is no obstacle.
  serveFeed(6, digestOf(kInstaller).toUpper(), false, kInstaller.size());
  const QString installer = folder() + QStringLiteral("/Tarnwick-Vannic-2.0-build6.AppImage");
  QDir().mkpath(folder());
  QFile earlier(installer);
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("earlier download");
  earlier.close();

  make("5").checkForUpdates();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_->alerts().isEmpty(); }, 10000));
  alerts_->answer(0);
  EXPECT_EQ(updater_->state(), VannicUpdater::State::downloading);
  waitUntilIdle();

  EXPECT_EQ(titles(), QStringList{"Tarnwick Vannic 2.0 is available"});
  EXPECT_EQ(opener_->opened(), QList<QUrl>{QUrl::fromLocalFile(installer)});
  QFile file(installer);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), kInstaller);
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"Tarnwick-Vannic-2.0-build6.AppImage"});
  EXPECT_EQ(QFileInfo(folder()).permissions() & 0x0077, QFile::Permissions())
      << "only the owner may enter the download folder";
}

TEST_F(Updater, AFileThatFailsItsDigestIsNeverOpened) {
  struct Case {
    int status;
    QByteArray body;
  };
  for (const Case &c : {Case{200, "tampered bytes"}, Case{404, kInstaller}}) {
    server_.serve(kDownload, c.status, c.body);
    serveFeed(6, digestOf(kInstaller));
    make("5").checkForUpdates(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_->alerts().isEmpty(); }, 10000));
    alerts_->answer(0);
    waitUntilIdle();
    ASSERT_EQ(alerts_->alerts().size(), 2);
    const UpdateAlert failure = alerts_->alerts().last();
    EXPECT_EQ(failure.title, "Update verification failed");
    EXPECT_TRUE(failure.text.startsWith("The installer was not opened because it could not be "
                                        "downloaded and verified.\n\n"))
        << failure.text.toStdString();
    EXPECT_TRUE(opener_->opened().isEmpty());
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no unverified file is kept";
    *alerts_ = RecordingAlertPresenter();
  }
}

TEST_F(Updater, BadRecordsFailTheCheckBeforeAnyDownload) {
  const QString good = digestOf(kInstaller);
  const QList<QString> digests{good.left(63), good + "a", good.left(63) + "g"};
  for (const QString &sha : digests) {
    serveFeed(6, sha);
    make("5").checkForUpdates();
    waitUntilIdle();
    ASSERT_EQ(titles(), QStringList{"Couldn\u2019t check for updates"}) << sha.toStdString();
    EXPECT_TRUE(alerts_->alerts().first().text.startsWith(
        "Tarnwick Vannic could not verify the update feed. Try again later.\n\n"));
    *alerts_ = RecordingAlertPresenter();
  }
  // A server error may pass, so a later try can help; in a build without a
  // feed address no try ever can. (These updaters fetch their local server
  // over http.)
  server_.serve(kFeed, 500, "oops");
  make("5").checkForUpdates();
  waitUntilIdle();
  make("5", false).checkForUpdates();
  waitUntilIdle();
  ASSERT_EQ(alerts_->alerts().size(), 2);
  EXPECT_TRUE(alerts_->alerts()[0].text.startsWith(
      "Tarnwick Vannic could not verify the update feed. Try again later.\n\n"))
      << alerts_->alerts()[0].text.toStdString();
  EXPECT_EQ(alerts_->alerts()[1].text,
            "Tarnwick Vannic could not verify the update feed. Trying again will not help in "
            "this build.\n\nThe update feed address is missing or is not an http address.");
  EXPECT_EQ(server_.requests(kDownload), 0);
  EXPECT_FALSE(dateStored()) << "a failed check leaves the next one due";

  // Automatic checks fail silently, with a feed address or without one.
  make("5").checkForUpdates(false);
  waitUntilIdle();
  make("5", false).checkForUpdates(false);
  waitUntilIdle();
  EXPECT_EQ(alerts_->alerts().size(), 2);
}

TEST_F(Updater, RequestsWhileBusyAreDropped) {
  // Held: the feed and the download answer only when released.
  const QString body =
      QStringLiteral(R"({"version":"2.0","build":6,"downloadURL":"%1","sha256":"%2"})")
          .arg(server_.url(kDownload).toString(), digestOf(kInstaller));
  server_.serve(kFeed, 200, body.toUtf8(), true);
  server_.serve(kDownload, 200, kInstaller, true);

  VannicUpdater &updater = make("5");
  updater.checkForUpdates();
  ASSERT_TRUE(QTest::qWaitFor([this] { return server_.requests(kFeed) == 1; }, 10000));
  updater.checkForUpdates();
  updater.checkAutomaticallyIfDue();
  server_.release(kFeed);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_->alerts().isEmpty(); }, 10000));
  updater.checkForUpdates(); // while the offer is open
  alerts_->answer(0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return server_.requests(kDownload) == 1; }, 10000));
  updater.checkForUpdates(); // while downloading
  server_.release(kDownload);
  waitUntilIdle();
  EXPECT_EQ(server_.requests(kFeed), 1);
  EXPECT_EQ(alerts_->alerts().size(), 1);
  EXPECT_EQ(opener_->opened().size(), 1);
}

TEST_F(Updater, TheAutomaticCheckRunsOncePerDayOfTheLastSuccess) {
  serveFeed(5, digestOf(kInstaller));
  const double now = clock_->now();
  struct Case {
    const char *name;
    QVariant stored;
    bool checks;
  };
  const QList<Case> cases{
      {"never checked", QVariant(), true},
      {"a day ago", QVariant(now - 86400.0), true},
      {"just under a day ago", QVariant(now - 86399.0), false},
      {"in the future", QVariant(now + 3600.0), false},
      {"not a date", QVariant(QStringLiteral("yesterday")), true},
  };
  for (const Case &c : cases) {
    preferences_->setValue(VannicUpdater::defaultLastCheckKey(), c.stored);
    VannicUpdater &updater = make("5");
    updater.checkAutomaticallyIfDue();
    EXPECT_EQ(updater.state() == VannicUpdater::State::checking, c.checks) << c.name;
    waitUntilIdle();
  }
  // A future date keeps suppressing until a day after it.
  preferences_->setValue(VannicUpdater::defaultLastCheckKey(), now + 3600.0);
  clock_->advance(3600.0 + 86400.0);
  make("5").checkAutomaticallyIfDue();
  EXPECT_EQ(updater_->state(), VannicUpdater::State::checking);
  waitUntilIdle();
  EXPECT_TRUE(alerts_->alerts().isEmpty());

  qputenv("XCTestConfigurationFilePath", "");
  preferences_->remove(VannicUpdater::defaultLastCheckKey());
  make("5").checkAutomaticallyIfDue();
  EXPECT_EQ(updater_->state(), VannicUpdater::State::idle);
  qunsetenv("XCTestConfigurationFilePath");
}

// Every way a download could run on for ever ends with its own reason; no
// partial file stays behind, and the same updater checks again afterwards.
TEST_F(Updater, ADownloadThatWouldNeverEndFailsWithItsReason) {
  using Pace = UpdateFeedServer::Pace;
  const QByteArray block(64 * 1024, 'x');
  auto route = [](int status, const QByteArray &body, Pace pace, int interval = 0,
                  std::optional<qint64> announced = std::nullopt) {
    UpdateFeedServer::Route r;
    r.status = status;
    r.body = body;
    r.pace = pace;
    r.intervalMilliseconds = interval;
    r.announcedLength = announced;
    return r;
  };
  struct Case {
    const char *name;
    UpdateFeedServer::Route route;
    std::optional<qint64> feedSize;
    QString reason;
    // Only the case about the deadline meets it; the others get one that no
    // loaded machine comes near, so only what they test can end them.
    int deadlineMilliseconds = 120000;
  };
  const QList<Case> cases{
      {"endless", route(200, block, Pace::endless), {}, "The download is larger than 4 MiB."},
      {"announced beyond the cap",
       route(200, block, Pace::endless, 0, qint64(64) << 20),
       {},
       "The download is larger than 4 MiB."},
      {"beyond the feed's size", route(200, block, Pace::endless), 100000,
       "The download is larger than the 100000 bytes the update feed announced."},
      {"short of the feed's size", route(200, kInstaller, Pace::whole), kInstaller.size() + 1,
       "The download ended after 80000 of the 80001 bytes the update feed announced."},
      {"endless error page",
       route(404, block, Pace::endless),
       {},
       "The server answered with status 404."},
      {"trickle",
       route(200, "x", Pace::trickle, 100),
       {},
       "The download was too slow: less than 1 KiB arrived in 1 second."},
      {"steady but endless",
       route(200, QByteArray(4096, 'x'), Pace::trickle, 20),
       {},
       "The download did not finish within 3 seconds.",
       3000},
  };
  int checks = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    make("5", true, [&c](VannicUpdater::Configuration &configuration) {
      configuration.downloadSizeLimit = qint64(4) << 20;
      configuration.downloadDeadlineMilliseconds = c.deadlineMilliseconds;
      configuration.rateWindowMilliseconds = 1000;
      configuration.minimumBytesPerWindow = 1024;
    });
    server_.serve(kDownload, c.route);
    serveFeed(6, digestOf(kInstaller), false, c.feedSize);
    downloadOffered();
    EXPECT_EQ(server_.requests(kFeed), ++checks) << "a later check is not dropped";
    ASSERT_EQ(titles().last(), "Update verification failed");
    EXPECT_EQ(alerts_->alerts().last().text,
              "The installer was not opened because it could not be downloaded and verified.\n\n" +
                  c.reason);
    EXPECT_TRUE(opener_->opened().isEmpty());
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }
}

// Under AddressSanitizer freed blocks wait in a quarantine that the resident
// size counts, so there the allocator's own count of live bytes is the
// measure; elsewhere the resident size.
std::int64_t heldBytes() {
  if (__sanitizer_get_current_allocated_bytes)
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

qint64 threadMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A download streamed as fast as the loopback carries it passes through
// memory in small pieces, and the event loop keeps turning meanwhile. A turn
// is measured by what this thread itself spent in it, so a busy machine
// that merely schedules the thread late does not count as a stall.
TEST_F(Updater, AnEndlessDownloadHoldsNeitherMemoryNorTheEventLoop) {
  UpdateFeedServer::Route endless;
  endless.body = QByteArray(64 * 1024, 'x');
  endless.pace = UpdateFeedServer::Pace::endless;
  server_.serve(kDownload, endless);
  serveFeed(6, digestOf(kInstaller));
  make("5", true, [](VannicUpdater::Configuration &c) { c.downloadSizeLimit = qint64(192) << 20; });

  const std::int64_t baseline = heldBytes();
  std::int64_t peak = baseline;
  qint64 longestTurn = 0;
  qint64 lastTick = threadMilliseconds();
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = threadMilliseconds();
    longestTurn = std::max(longestTurn, now - lastTick);
    lastTick = now;
    peak = std::max(peak, heldBytes());
  });
  ticker.start(10);
  downloadOffered(120000);
  ticker.stop();

  EXPECT_EQ(alerts_->alerts().last().text,
            "The installer was not opened because it could not be downloaded and verified.\n\n"
            "The download is larger than 192 MiB.");
  EXPECT_LT(peak - baseline, std::int64_t(100) << 20)
      << "held " << ((peak - baseline) >> 20) << " MiB above the baseline";
  // Taking the whole download in one turn costs seconds of this thread's
  // time; a loaded machine stretches an ordinary turn to about a tenth of one.
  EXPECT_LT(longestTurn, 500) << "one turn of the event loop took " << longestTurn << " ms";
}

// A full disk ends the download with the system's own reason, and the
// partial file goes.
TEST_F(Updater, AFullDiskFailsTheDownloadWithItsReason) {
  ScratchFileSystem scratch;
  ASSERT_TRUE(scratch.isValid());
  folder_ = scratch.filePath(QStringLiteral("updates"));
  ASSERT_TRUE(QDir().mkpath(folder_));
  server_.serve(kDownload, 200, kInstaller);
  serveFeed(6, digestOf(kInstaller));
  make("5");
  scratch.fill();
  downloadOffered();
  scratch.release();
  ASSERT_EQ(titles().last(), "Update verification failed");
  const QString text = alerts_->alerts().last().text;
  EXPECT_TRUE(text.endsWith(": " + qt_error_string(ENOSPC)) ||
              text.endsWith(": " + qt_error_string(EFBIG)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(folder_)) << text.toStdString();
  EXPECT_TRUE(opener_->opened().isEmpty());
  EXPECT_TRUE(QDir(folder_).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Where the caches folder's path is not valid text, verified installers have
// no folder: the download is refused before it starts, with the reason, and
// nothing is made beside the home (as text the folder would lie there).
TEST_F(Updater, AnInstallerFolderNamedInNoValidTextRefusesTheDownload) {
  const struct {
    QByteArray home;
    QByteArray cacheHome;
    const char *reason;
  } cases[] = {
      {"home\xff", {}, "the home folder's path (HOME) is not valid UTF-8 text"},
      {"home", "cache\xfe", "the path in XDG_CACHE_HOME is not valid UTF-8 text"},
  };
  server_.serve(kDownload, 200, kInstaller);
  serveFeed(6, digestOf(kInstaller));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason);
    const HomeByBytes home(c.home, {}, {}, c.cacheHome);
    ASSERT_TRUE(home.isValid());
    *alerts_ = RecordingAlertPresenter();
    const QString downloads = VannicUpdater::buildConfiguration(homeFolderPath()).downloadFolder;
    make("5", true, [&](VannicUpdater::Configuration &configuration) {
      configuration.downloadFolder = downloads;
    });
    downloadOffered();
    ASSERT_EQ(titles().last(), "Update verification failed");
    EXPECT_EQ(alerts_->alerts().last().text,
              QStringLiteral("The installer was not opened because it could not be downloaded "
                             "and verified.\n\nThe folder for downloaded installers cannot be "
                             "named, because ") +
                  c.reason + u'.');
    EXPECT_EQ(home.besideTheHome(), QList<QByteArray>{c.home});
    EXPECT_TRUE(opener_->opened().isEmpty());
  }
  EXPECT_EQ(server_.requests(kDownload), 0);
}

// The feed is bounded too. A user's check during a stuck automatic one is
// not dropped: the user hears how the running check ended.
TEST_F(Updater, TheFeedIsBoundedAndAUserHearsAboutAStuckCheck) {
  UpdateFeedServer::Route trickle;
  trickle.body = "{";
  trickle.pace = UpdateFeedServer::Pace::trickle;
  trickle.intervalMilliseconds = 100;
  server_.serve(kFeed, trickle);
  VannicUpdater &updater =
      make("5", true, [](VannicUpdater::Configuration &c) { c.feedDeadlineMilliseconds = 1000; });
  updater.checkForUpdates(false);
  ASSERT_TRUE(QTest::qWaitFor([this] { return server_.requests(kFeed) == 1; }, 10000));
  updater.checkForUpdates();
  waitUntilIdle();
  EXPECT_EQ(server_.requests(kFeed), 1);
  ASSERT_EQ(titles(), QStringList{"Couldn\u2019t check for updates"});
  EXPECT_TRUE(
      alerts_->alerts().last().text.endsWith("\n\nThe update feed did not finish within 1 second."))
      << alerts_->alerts().last().text.toStdString();

  UpdateFeedServer::Route endless;
  endless.body = QByteArray(64 * 1024, ' ');
  endless.pace = UpdateFeedServer::Pace::endless;
  server_.serve(kFeed, endless);
  // A deadline no loaded machine comes near, so only the size can end it.
  VannicUpdater &patient =
      make("5", true, [](VannicUpdater::Configuration &c) { c.feedDeadlineMilliseconds = 120000; });
  patient.checkForUpdates();
  waitUntilIdle();
  EXPECT_EQ(server_.requests(kFeed), 2);
  EXPECT_TRUE(alerts_->alerts().last().text.endsWith("\n\nThe update feed is larger than 1 MiB."))
      << alerts_->alerts().last().text.toStdString();
  EXPECT_FALSE(dateStored());
}

TEST_F(Updater, TheCheckSaysWhatThisBuildDoes) {
  EXPECT_EQ(make("5", false).checkDescription(),
            "This build of Tarnwick Vannic has no update feed address, so every check for "
            "updates fails: a check you start says so, the automatic one stays silent.");
  EXPECT_EQ(make("5").checkDescription(),
            "Tarnwick Vannic checks its update feed once a day and opens a new installer only "
            "after its SHA-256 checksum matches the feed\u2019s.");
}

} // namespace
